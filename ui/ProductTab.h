#pragma once
// The Product tab: the company list and the selected company's product
// list, with the company and product actions. The lists and the actions
// are the catalogue's; this page shows them and forwards the clicks.
#include <QWidget>

class QListWidget;
class QPushButton;
class QTreeWidget;

namespace quillon {

class Application;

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

    QListWidget* CompanyList() const { return companies_; }
    QTreeWidget* ProductList() const { return products_; }

signals:
    // The status line text an action left.
    void statusChanged(const QString& text);
    // "Edit" (or a double click on a product): open the selected product.
    void editRequested();
    // A new product was created and opened: show it for editing.
    void productCreated();

private:
    void ShowCompanies();
    void ShowProducts();
    void CompanyClicked();
    QPushButton* AddButton(const QString& text, const char* name, const QString& tip);

    Application& app_;
    QListWidget* companies_;
    QTreeWidget* products_;
    bool filling_ = false;
};

} // namespace quillon
