#pragma once
// The editor's "Program" page: name, version, type, release, prices, expiry,
// file size, the supported systems and languages, requirements; its "Save
// Changes" button saves the product.
#include "ui/ProductEditorPage.h"

namespace quillon {
class ChoiceList;
}

class QListWidget;
class QLineEdit;

class ProductProgramPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductProgramPage(const Context& context, QWidget* parent = nullptr);

    void Load() override;
    void Store(QStringList& refusals) override;

private:
    void ChooseFileSize();
    void AddNewLanguage();
    static void FillChoiceList(QListWidget* list, const quillon::ChoiceList& choice);
    static void StoreChoiceList(QListWidget* list, quillon::ChoiceList& choice);

    QLineEdit* fileSize_ = nullptr;
    QListWidget* osList_ = nullptr;
    QListWidget* languageList_ = nullptr;
};
