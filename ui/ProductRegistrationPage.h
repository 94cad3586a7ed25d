#pragma once
// The editor's "Registration code" page: the kind of registration code
// (single, personal, complex) with its fields, and the codes for reviewers.
#include "ui/ProductEditorPage.h"

class QRadioButton;

class ProductRegistrationPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductRegistrationPage(const Context& context, QWidget* parent = nullptr);

    void Load() override;
    void Store(QStringList& refusals) override;

private:
    QRadioButton* codeSingle_ = nullptr;
    QRadioButton* codePersonal_ = nullptr;
    QRadioButton* codeComplex_ = nullptr;
};
