#include "ui/ProductTab.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/common/Application.h"
#include "ui/MessageBoxes.h"
#include "ui/PromptDialog.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// The buttons of actions that later versions add.
const char* const kLater = "Not available in this version.";

Ask AskYesNo(QWidget* parent) {
    return [parent](const std::string& question) {
        return MessageBoxes::Question(parent, FromCodePage(question));
    };
}

Ask AskOkCancel(QWidget* parent) {
    return [parent](const std::string& question) {
        return MessageBoxes::Confirm(parent, FromCodePage(question));
    };
}

} // namespace

ProductTab::ProductTab(Application& app, QWidget* parent) : QWidget(parent), app_(app) {
    setObjectName("productTab");

    // Companies.
    auto* companyBox = new QGroupBox(tr("Companies"), this);
    companies_ = new QListWidget(companyBox);
    companies_->setObjectName("companyList");
    companies_->setSelectionMode(QAbstractItemView::SingleSelection);
    companies_->setMinimumWidth(180);
    auto* companyButtons = new QHBoxLayout;
    auto* newCompany = AddButton(tr("New"), "newCompany", tr("New Company"));
    auto* deleteCompany = AddButton(tr("Delete"), "deleteCompany", tr("Delete Company"));
    auto* importCompany = AddButton(tr("Import"), "importCompany", tr(kLater));
    importCompany->setEnabled(false);
    companyButtons->addWidget(newCompany);
    companyButtons->addWidget(deleteCompany);
    companyButtons->addWidget(importCompany);
    auto* companyLayout = new QVBoxLayout(companyBox);
    companyLayout->addWidget(companies_);
    companyLayout->addLayout(companyButtons);

    // Products.
    auto* productBox = new QGroupBox(tr("Products"), this);
    products_ = new QTreeWidget(productBox);
    products_->setObjectName("productList");
    products_->setRootIsDecorated(false);
    products_->setUniformRowHeights(true);
    products_->setAllColumnsShowFocus(true);
    products_->setSelectionMode(QAbstractItemView::SingleSelection);
    products_->setHeaderLabels(
        {tr("Product Name"), tr("Version"), tr("Last Saved"), tr("Version Submitted")});
    products_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    products_->header()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c)
        products_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    auto* newProduct = AddButton(tr("New"), "newProduct", tr("New Product"));
    auto* importPad = AddButton(tr("Import PAD"), "importPad", tr(kLater));
    auto* deleteProduct = AddButton(tr("Delete"), "deleteProduct", tr("Delete Product"));
    auto* editProduct = AddButton(tr("Edit"), "editProduct", tr("Edit the selected product"));
    auto* createPad = AddButton(tr("Create PAD"), "createPad", tr(kLater));
    auto* uploadPad = AddButton(tr("Upload PAD"), "uploadPad", tr(kLater));
    auto* stats = AddButton(tr("Stats"), "stats", tr(kLater));
    auto* retrieve = AddButton(tr("Retrieve"), "retrieve", tr(kLater));
    for (auto* later : {importPad, createPad, uploadPad, stats, retrieve}) later->setEnabled(false);
    auto* productButtons = new QVBoxLayout;
    for (auto* b : {newProduct, importPad, deleteProduct, editProduct}) productButtons->addWidget(b);
    productButtons->addSpacing(12);
    for (auto* b : {createPad, uploadPad, stats, retrieve}) productButtons->addWidget(b);
    productButtons->addStretch(1);
    auto* productLayout = new QHBoxLayout(productBox);
    productLayout->addWidget(products_, 1);
    productLayout->addLayout(productButtons);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(companyBox);
    splitter->addWidget(productBox);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 3);
    splitter->setChildrenCollapsible(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);

    connect(newCompany, &QPushButton::clicked, this, &ProductTab::NewCompany);
    connect(deleteCompany, &QPushButton::clicked, this, &ProductTab::DeleteCompany);
    connect(newProduct, &QPushButton::clicked, this, &ProductTab::NewProduct);
    connect(deleteProduct, &QPushButton::clicked, this, &ProductTab::DeleteProduct);
    connect(editProduct, &QPushButton::clicked, this, &ProductTab::editRequested);
    connect(companies_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) CompanyClicked();
    });
    connect(products_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_) return;
        app_.catalogue.SelectProduct(products_->indexOfTopLevelItem(products_->currentItem()));
    });
    connect(products_, &QTreeWidget::itemActivated, this, [this] { emit editRequested(); });

    setTabOrder(companies_, newCompany);
    setTabOrder(newCompany, deleteCompany);
    setTabOrder(deleteCompany, products_);
    setTabOrder(products_, newProduct);
    setTabOrder(newProduct, deleteProduct);
    setTabOrder(deleteProduct, editProduct);
}

QPushButton* ProductTab::AddButton(const QString& text, const char* name, const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

void ProductTab::ShowCompanies() {
    filling_ = true;
    companies_->clear();
    for (const auto& name : app_.catalogue.Companies()) companies_->addItem(FromCodePage(name));
    companies_->setCurrentRow(app_.catalogue.SelectedCompany());
    filling_ = false;
    ShowProducts();
}

void ProductTab::ShowProducts() {
    filling_ = true;
    products_->clear();
    for (const auto& row : app_.catalogue.Products()) {
        auto* item = new QTreeWidgetItem(products_);
        item->setText(0, FromCodePage(row.name));
        item->setText(1, FromCodePage(row.version));
        item->setText(2, FromCodePage(row.editDate));
        item->setText(3, FromCodePage(row.versionSubmitted));
    }
    const int selected = app_.catalogue.SelectedProduct();
    if (selected >= 0) products_->setCurrentItem(products_->topLevelItem(selected));
    filling_ = false;
}

void ProductTab::ShowTab() {
    std::string hint;
    MessageBoxes::Guard(this, [&] { hint = app_.catalogue.ShowProductTab(); });
    ShowCompanies();
    emit statusChanged(FromCodePage(hint));
}

void ProductTab::CompanyClicked() {
    app_.catalogue.SelectCompany(companies_->currentRow());
    ShowProducts();
}

void ProductTab::NewCompany() {
    PromptDialog dialog(FromCodePage(Catalogue::kCompanyDialogTitle),
                        {FromCodePage(Catalogue::kCompanyDialogLabel)}, this);
    dialog.setObjectName("companyDialog");
    dialog.setTrimTrailingBlanks(true);
    if (dialog.exec() != QDialog::Accepted) return;
    Outcome outcome;
    const bool ok = MessageBoxes::Guard(
        this, [&] { outcome = app_.catalogue.NewCompany(ToCodePage(dialog.Value(0))); });
    ShowCompanies();
    if (!outcome.message.empty()) MessageBoxes::Information(this, FromCodePage(outcome.message));
    if (ok && outcome.done) emit statusChanged(FromCodePage(app_.catalogue.Status()));
}

void ProductTab::DeleteCompany() {
    Outcome outcome;
    MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.DeleteCompany(AskOkCancel(this)); });
    if (!outcome.done) return;
    ShowCompanies();
    emit statusChanged(FromCodePage(app_.catalogue.Status()));
}

void ProductTab::NewProduct() {
    if (app_.catalogue.SelectedCompany() < 0) {
        MessageBoxes::Information(this, FromCodePage(Catalogue::kCompanyFirst));
        return;
    }
    PromptDialog dialog(FromCodePage(Catalogue::kProductDialogTitle),
                        {FromCodePage(Catalogue::kProductNameLabel),
                         FromCodePage(Catalogue::kProductVersionLabel)},
                        this);
    dialog.setObjectName("productDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    Outcome outcome;
    const bool ok = MessageBoxes::Guard(this, [&] {
        outcome = app_.catalogue.NewProduct(ToCodePage(dialog.Value(0)), ToCodePage(dialog.Value(1)));
    });
    ShowProducts();
    if (!outcome.message.empty()) MessageBoxes::Information(this, FromCodePage(outcome.message));
    if (ok && outcome.done) emit productCreated();
}

void ProductTab::DeleteProduct() {
    Outcome outcome;
    MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.DeleteProduct(AskYesNo(this)); });
    if (outcome.done) ShowProducts();
}

} // namespace quillon
