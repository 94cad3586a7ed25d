#pragma once
// The editor's "URL and File" page: the product's addresses and the local
// files to upload, each with a chooser.
#include <string>

#include "ui/ProductEditorPage.h"

namespace quillon {
struct FileChooser;
struct Settings;
} // namespace quillon

class QLineEdit;

class ProductUrlsPage : public ProductEditorPage {
    Q_OBJECT
public:
    explicit ProductUrlsPage(const Context& context, QWidget* parent = nullptr);

private:
    // Lets the user choose the file for edit, starting in (and remembering)
    // the folder of the setting dir.
    void ChooseLocalFile(QLineEdit* edit, const quillon::FileChooser& chooser,
                         std::string quillon::Settings::*dir);
};
