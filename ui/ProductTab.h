#pragma once
// The Product tab: the company list and the selected company's product
// list, with the company and product actions. The lists and the actions
// are the catalogue's; this page shows them and forwards the clicks.
#include <QString>
#include <QWidget>
#include <functional>

class QListWidget;
class QPushButton;
class QTreeWidget;
class ProductEditor;

namespace quillon {

class Application;
struct PadImportOutcome;
class PadGenerationWindow;
class PadUploadWindow;

class ProductTab : public QWidget {
    Q_OBJECT
public:
    explicit ProductTab(Application& app, QWidget* parent = nullptr);

    // Showing the tab: both lists rebuilt from disk and selected again.
    void ShowTab();

    // The actions, as their buttons run them.
    void NewCompany();
    void DeleteCompany();
    void NewProduct();
    void DeleteProduct();
    // Import (a company from a PAD file) and Import PAD (product, company
    // and descriptions from a PAD file).
    void ImportCompany();
    void ImportPad();
    // Import PAD from an address: asks for the address of a PAD file
    // (http:// or https://), fetches it through the configured proxy and
    // imports it as Import PAD imports a file.
    void ImportPadFromAddress();
    // Create PAD: the selected product written as a PAD file.
    void CreatePad();
    // Upload PAD: the upload window for the selected product.
    void UploadPad();
    // The upload window, created on first use and reused.
    PadUploadWindow* UploadWindow();
    // A PAD File Generation window whose buttons run Create PAD and Upload
    // PAD; the caller adds its message and shows it.
    PadGenerationWindow* NewGenerationWindow(QWidget* parent);

    // The file choosers (open, save); replaceable so that tests give the
    // answer. The filter is in Qt's form; empty means cancelled.
    std::function<QString(const QString& title, const QString& folder, const QString& filter)> chooseOpenFile;
    std::function<QString(const QString& title, const QString& path, const QString& filter)> chooseSaveFile;
    // The address input of Import PAD from an address; empty means cancelled.
    std::function<QString(const QString& title, const QString& label)> askAddress;

    QListWidget* CompanyList() const { return companies_; }
    QTreeWidget* ProductList() const { return products_; }

private:
    // Shows what an Import PAD left (boxes, status line, the editor).
    void FinishPadImport(const PadImportOutcome& outcome, bool ok);

signals:
    // The status line text an action left.
    void statusChanged(const QString& text);
    // "Edit" (or a double click on a product): open the selected product.
    void editRequested();
    // "Stats" and "Retrieve": the window's product stats and password
    // retrieval commands, for the product selected in the list.
    void statsRequested();
    void retrieveRequested();
    // A new product was created and opened: show it for editing.
    void productCreated();
    // Import PAD left the imported product in the record.
    void padImported();

private:
    void ShowCompanies();
    void ShowProducts();
    void CompanyClicked();
    // The product editor of the window this tab is in, if any.
    ProductEditor* Editor() const;
    QPushButton* AddButton(const QString& text, const char* name, const QString& tip);

    Application& app_;
    QListWidget* companies_;
    QTreeWidget* products_;
    bool filling_ = false;
    PadUploadWindow* uploadWindow_ = nullptr;
    // The folder the company import's chooser showed last.
    QString companyImportFolder_;
    // The folder the import dialogs open in: last, unless it is missing or
    // in the data folder; then the home folder.
    QString ImportFolder(const QString& last) const;
};

} // namespace quillon
