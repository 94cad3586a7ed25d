#pragma once
// The editor's "Affiliates" page: the product's IDs and commission rates at
// four affiliate programs, the support each ID implies, and the sites that
// demand an affiliate program, marked ready or not.
#include "ui/ProductEditorPage.h"

class QCheckBox;
class QLineEdit;
class QTreeWidget;

class ProductAffiliatesPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductAffiliatesPage(const Context& context, QWidget* parent = nullptr);

    void Load() override;
    void Shown() override;

    // Marks each listed site ready or missing by the support shown.
    void MarkSites();

private:
    // The support boxes follow the IDs.
    void DeriveSupport();
    void FillSites();

    QLineEdit* regNowId_ = nullptr;
    QLineEdit* regSoftId_ = nullptr;
    QLineEdit* shareItId_ = nullptr;
    QLineEdit* shareItCompany_ = nullptr;
    QLineEdit* eSellerateCompany_ = nullptr;
    QLineEdit* eSellerateId_ = nullptr;
    QCheckBox* regNowSupport_ = nullptr;
    QCheckBox* regSoftSupport_ = nullptr;
    QCheckBox* shareItSupport_ = nullptr;
    QCheckBox* eSellerateSupport_ = nullptr;
    QTreeWidget* sites_ = nullptr;
};
