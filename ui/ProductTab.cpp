/*
 * Shows the product tab: the company list beside the product tree and its action buttons. The
 * selection and the lists live in app_.catalogue. The Show methods rebuild the widgets from it
 * with filling_ set, so selection changes made by the program are not sent back. Each action runs
 * its catalogue, import, generator or upload call inside MessageBoxes::Guard, then refreshes the
 * lists, shows the outcome's message and emits a signal for the main window. The dialogs go
 * through the replaceable function members set in the constructor.
 */
#include "ui/ProductTab.h"

#include "core/text/CodePage.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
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

#include "application/Application.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadImport.h"
#include "catalogue/PadUpload.h"
#include "core/AppCore.h"
#include "engine/EngineConfig.h"
#include "engine/SubmissionRun.h"
#include "ui/MessageBoxes.h"
#include "ui/PadGenerationWindow.h"
#include "ui/PadUploadWindow.h"
#include "ui/ProductEditor.h"
#include "ui/PromptDialog.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

Ask AskYesNo(QWidget* parent) {
    // Wraps the parent into an Ask callback. The catalogue's code-page question is converted and
    // passed to MessageBoxes::Question, whose answer is returned.
    return [parent](const std::string& question) {
        return MessageBoxes::Question(parent, FromCodePage(question));
    };
}

// "Name (*.ext)|*.ext" -> "Name (*.ext)".
QString QtFilter(std::string_view filter) {
    // Keeps only the part before the bar. "PAD files (*.xml)|*.xml" becomes "PAD files (*.xml)",
    // and a filter without a bar is returned whole.
    const QString f = FromCodePage(filter);
    const int bar = f.indexOf('|');
    return bar < 0 ? f : f.left(bar);
}

// toStdString gives the name's UTF-8 bytes for the path.
std::filesystem::path PathOf(const QString& file) { return std::filesystem::path(file.toStdString()); }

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
    auto* importCompany = AddButton(FromCodePage(PadImport::kImportCompanyAction), "importCompany",
                                    FromCodePage(PadImport::kImportCompanyHint));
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
    // Column 0 takes all extra width, and the other three size to their contents, because the last
    // column must not stretch.
    products_->header()->setStretchLastSection(false);
    for (int c = 1; c < 4; ++c) products_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    auto* newProduct = AddButton(tr("New"), "newProduct", tr("New Product"));
    auto* importPad = AddButton(FromCodePage(PadImport::kImportPadAction), "importPad",
                                FromCodePage(PadImport::kImportPadHint));
    auto* importPadAddress = AddButton(tr("Import PAD from Address"), "importPadAddress",
                                       tr("Import product information from the address of a PAD file"));
    auto* deleteProduct = AddButton(tr("Delete"), "deleteProduct", tr("Delete Product"));
    auto* editProduct = AddButton(tr("Edit"), "editProduct", tr("Edit the selected product"));
    auto* createPad = AddButton(FromCodePage(PadGenerator::kCreatePadAction), "createPad",
                                FromCodePage(PadGenerator::kCreatePadHint));
    auto* uploadPad =
        AddButton(FromCodePage(PadUpload::kActionName), "uploadPad", FromCodePage(PadUpload::kActionHint));
    auto* stats =
        AddButton(tr("Stats"), "stats", tr("Collect the selected product's stats from the download sites"));
    auto* retrieve = AddButton(tr("Retrieve"), "retrieve",
                               tr("Retrieve forgotten passwords of the selected product's accounts"));
    auto* productButtons = new QVBoxLayout;
    for (auto* b : {newProduct, importPad, importPadAddress, deleteProduct, editProduct})
        productButtons->addWidget(b);
    productButtons->addSpacing(12);
    for (auto* b : {createPad, uploadPad, stats, retrieve}) productButtons->addWidget(b);
    productButtons->addStretch(1);
    auto* productLayout = new QHBoxLayout(productBox);
    productLayout->addWidget(products_, 1);
    productLayout->addLayout(productButtons);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(companyBox);
    splitter->addWidget(productBox);
    // The product side gets three times the company side's share of any extra width.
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
    connect(stats, &QPushButton::clicked, this, &ProductTab::statsRequested);
    connect(retrieve, &QPushButton::clicked, this, &ProductTab::retrieveRequested);
    connect(importCompany, &QPushButton::clicked, this, &ProductTab::ImportCompany);
    connect(importPad, &QPushButton::clicked, this, &ProductTab::ImportPad);
    connect(importPadAddress, &QPushButton::clicked, this, &ProductTab::ImportPadFromAddress);
    askAddress = [this](const QString& title, const QString& label) {
        return QInputDialog::getText(this, title, label, QLineEdit::Normal, QStringLiteral("https://"));
    };
    connect(createPad, &QPushButton::clicked, this, &ProductTab::CreatePad);
    connect(uploadPad, &QPushButton::clicked, this, &ProductTab::UploadPad);
    chooseOpenFile = [this](const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, folder, filter);
    };
    chooseSaveFile = [this](const QString& title, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, path, filter);
    };
    connect(companies_, &QListWidget::currentRowChanged, this, [this] {
        if (!filling_) CompanyClicked();
    });
    connect(products_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_) return;
        // With no current item, indexOfTopLevelItem returns -1, which is passed on as "no
        // product".
        app_.catalogue.SelectProduct(products_->indexOfTopLevelItem(products_->currentItem()));
    });
    // Activating a row, by double-click or Enter, acts like the Edit button.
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
    // Without auto-default, Enter in the tab's lists does not press one of these buttons.
    button->setAutoDefault(false);
    return button;
}

void ProductTab::ShowCompanies() {
    // filling_ keeps the clear and setCurrentRow from reaching CompanyClicked. ShowProducts sets
    // the flag again for its own rebuild.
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
    // A negative selection leaves the tree with no current item.
    if (selected >= 0) products_->setCurrentItem(products_->topLevelItem(selected));
    filling_ = false;
}

void ProductTab::ShowTab() {
    std::string hint;
    // If the call fails inside Guard, the hint stays empty, but the lists are still redrawn from
    // the catalogue.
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
    QString refusal;
    // The dialog's label without its colon names the field in a refusal.
    const auto name = ToCodePageChecked(dialog.Value(0),
                                        FromCodePage(Catalogue::kCompanyDialogLabel).remove(':'), &refusal);
    if (!name) {
        MessageBoxes::Information(this, refusal);
        return;
    }
    Outcome outcome;
    const bool ok = MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.NewCompany(*name); });
    // The list is redrawn even after a failure so it matches the catalogue. The status changes
    // only when the call both succeeded and was done.
    ShowCompanies();
    if (!outcome.message.empty()) MessageBoxes::Information(this, FromCodePage(outcome.message));
    if (ok && outcome.done) emit statusChanged(FromCodePage(app_.catalogue.Status()));
}

void ProductTab::DeleteCompany() {
    Outcome outcome;
    // The catalogue asks for confirmation through the callback. Nothing is redrawn unless the
    // deletion was done.
    MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.DeleteCompany(AskOkCancel(this)); });
    if (!outcome.done) return;
    ShowCompanies();
    emit statusChanged(FromCodePage(app_.catalogue.Status()));
}

void ProductTab::NewProduct() {
    // A product belongs to the selected company, so with no company selected nothing is asked.
    if (app_.catalogue.SelectedCompany() < 0) {
        MessageBoxes::Information(this, FromCodePage(Catalogue::kCompanyFirst));
        return;
    }
    PromptDialog dialog(
        FromCodePage(Catalogue::kProductDialogTitle),
        {FromCodePage(Catalogue::kProductNameLabel), FromCodePage(Catalogue::kProductVersionLabel)}, this);
    dialog.setObjectName("productDialog");
    if (dialog.exec() != QDialog::Accepted) return;
    QString refusal;
    const auto name =
        ToCodePageChecked(dialog.Value(0), FromCodePage(Catalogue::kProductNameLabel).remove(':'), &refusal);
    // The version is checked only when the name passed, so the refusal always names the first
    // field that failed.
    const auto version =
        name ? ToCodePageChecked(dialog.Value(1), FromCodePage(Catalogue::kProductVersionLabel).remove(':'),
                                 &refusal)
             : std::nullopt;
    if (!name || !version) {
        MessageBoxes::Information(this, refusal);
        return;
    }
    Outcome outcome;
    const bool ok = MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.NewProduct(*name, *version); });
    ShowProducts();
    if (!outcome.message.empty()) MessageBoxes::Information(this, FromCodePage(outcome.message));
    if (ok && outcome.done) emit productCreated();
}

void ProductTab::DeleteProduct() {
    Outcome outcome;
    MessageBoxes::Guard(this, [&] { outcome = app_.catalogue.DeleteProduct(AskYesNo(this)); });
    if (outcome.done) ShowProducts();
}

// Searches the whole top-level window for the first ProductEditor. The result is null when there
// is none.
ProductEditor* ProductTab::Editor() const { return window()->findChild<ProductEditor*>(); }

QString ProductTab::ImportFolder(const QString& last) const {
    // The user's own files are not kept in the data folder: a last folder
    // inside it (the default) gives the home folder.
    const QString dataFolder =
        QDir(QString::fromStdString(app_.core.Folder().Root().string())).canonicalPath();
    // canonicalPath is empty for a folder that does not exist. The added '/' keeps a sibling such
    // as Root2 from counting as inside Root.
    const QString folder = last.isEmpty() ? QString() : QDir(last).canonicalPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || folder == dataFolder ||
        (!dataFolder.isEmpty() && folder.startsWith(dataFolder + QLatin1Char('/'))))
        return QDir::homePath();
    return folder;
}

void ProductTab::ImportCompany() {
    const QString file =
        chooseOpenFile(FromCodePage(PadImport::kDialogTitle), ImportFolder(companyImportFolder_),
                       QtFilter(PadImport::kDialogFilter));
    if (file.isEmpty()) return;
    // Remembered only in this member, so the next company import starts from the same folder.
    companyImportFolder_ = QFileInfo(file).absolutePath();
    PadImport import(app_.files, app_.record, app_.catalogue);
    PadImportOutcome outcome;
    MessageBoxes::Guard(this, [&] { outcome = import.ImportCompany(PathOf(file)); });
    // This refusal is already UTF-8, hence fromStdString. Nothing is redrawn after it.
    if (!outcome.refusedUtf8.empty()) {
        MessageBoxes::Error(this, QString::fromStdString(outcome.refusedUtf8));
        return;
    }
    ShowCompanies();
    if (auto* editor = Editor()) editor->LoadFromRecord();
    if (!outcome.message.empty()) {
        const QString text = FromCodePage(outcome.message);
        // The "not a PAD file" message is shown as an error and any other message as information.
        if (outcome.message == PadImport::kNotPad)
            MessageBoxes::Error(this, text);
        else
            MessageBoxes::Information(this, text);
    }
    if (!outcome.status.empty()) emit statusChanged(FromCodePage(outcome.status));
}

void ProductTab::ImportPad() {
    auto& prefs = app_.core.Prefs();
    const QString file = chooseOpenFile(FromCodePage(PadImport::kDialogTitle),
                                        ImportFolder(QString::fromStdString(CodePageToUtf8(prefs.XML_Dir))),
                                        QtFilter(PadImport::kDialogFilter));
    if (file.isEmpty()) return;
    // The folder is stored in the code page and saved to the INI file at once, before the import
    // runs.
    prefs.XML_Dir = ToCodePage(QString::fromStdString(PadImport::XmlDirOf(PathOf(file))));
    MessageBoxes::Guard(this, [&] { app_.core.SaveINI(); });

    PadImport import(app_.files, app_.record, app_.catalogue);
    import.importAccounts = [this](const std::filesystem::path& submission) {
        return app_.accounts.ImportSubmissionFile(submission);
};
PadImportOutcome outcome;
const bool ok = MessageBoxes::Guard(this, [&] { outcome = import.ImportPad(PathOf(file), AskYesNo(this)); });
FinishPadImport(outcome, ok);
} // namespace quillon

void ProductTab::ImportPadFromAddress() {
    const QString url =
        askAddress(tr("Import PAD from Address"), tr("Address of the PAD file (XML_URL):")).trimmed();
    if (url.isEmpty() || url.compare(QStringLiteral("https://"), Qt::CaseInsensitive) == 0) return;
    if (!PadDownload::IsAddress(url.toStdString())) {
        MessageBoxes::Error(this, tr("A PAD file's address begins with http:// or https://."));
        return;
    }
    PadImport import(app_.files, app_.record, app_.catalogue);
    PadImportOutcome outcome;
    // The wait cursor is restored after Guard returns, whether or not the import failed.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = MessageBoxes::Guard(this, [&] {
        outcome = import.ImportPadFromAddress(url.toStdString(), AskYesNo(this),
                                              SubmissionRun::HttpConfig(app_.core.Prefs()));
    });
    QApplication::restoreOverrideCursor();
    // A download failure's message is UTF-8 text and ends the import here.
    if (outcome.downloadFailed) {
        MessageBoxes::Error(this, QString::fromStdString(outcome.message));
        return;
    }
    FinishPadImport(outcome, ok);
}

void ProductTab::FinishPadImport(const PadImportOutcome& outcome, bool ok) {
    if (!outcome.refusedUtf8.empty()) {
        MessageBoxes::Error(this, QString::fromStdString(outcome.refusedUtf8));
        return;
    }
    ShowCompanies();
    if (!outcome.message.empty()) {
        const QString text = FromCodePage(outcome.message);
        // A message is an error when the file was not a PAD file or the import was not done, and
        // information otherwise.
        if (outcome.message == PadImport::kNotPad || !outcome.done)
            MessageBoxes::Error(this, text);
        else
            MessageBoxes::Information(this, text);
    }
    // Each lost value adds a line under the introduction, and all of them appear in one box.
    if (!outcome.lost.empty()) {
        QString text = FromCodePage(PadImport::kLostIntro);
        for (const PadLoss& loss : outcome.lost)
            text += QLatin1Char('\n') + QString::fromStdString(PadImport::LossLine(loss));
        MessageBoxes::Information(this, text);
    }
    if (!outcome.status.empty()) emit statusChanged(FromCodePage(outcome.status));
    // The editor is reloaded and switched to the Program page only after a guarded success on a
    // real PAD file.
    if (!ok || outcome.message == PadImport::kNotPad) return;
    if (auto* editor = Editor()) {
        editor->LoadFromRecord();
        editor->ShowProgramPage();
    }
    emit padImported();
}

void ProductTab::CreatePad() {
    PadGenerator generator(app_.files, app_.record, app_.catalogue);
    app_.SetUpPadGenerator(generator);
    // The editor's own flagging: the fields blink and carry their hints.
    if (auto* editor = Editor()) {
        // The generator's check runs through the editor. The record is loaded into the fields, and
        // when ExamineErrors passes, the fields are written back and an empty list is returned.
        // Otherwise each flagged message becomes an entry with an empty field name.
        generator.examineErrors = [editor](ProductRecord&) {
            std::vector<FlaggedField> flagged;
            editor->LoadFromRecord();
            if (editor->ExamineErrors()) {
                // The checks may have corrected the price and the file size.
                editor->StoreToRecord();
                return flagged;
            }
            for (const QString& error : editor->FlaggedErrors())
                flagged.push_back({std::string(), ToCodePage(error)});
            return flagged;
        };
    }
    PadGenerator::Prepared prepared;
    // A failed Prepare ends here. Its message is shown even when the generator is not ready.
    if (!MessageBoxes::Guard(this, [&] { prepared = generator.Prepare(); })) return;
    if (!prepared.message.empty()) MessageBoxes::Information(this, FromCodePage(prepared.message));
    if (!prepared.ready) return;
    // The suggestion joins the initial folder and the suggested name, e.g. "pads" and "tool.xml"
    // give "pads/tool.xml".
    const QString suggested = QString::fromStdString(
        (prepared.initialFolder / std::filesystem::path(prepared.suggestedName)).string());
    const QString chosen = chooseSaveFile(FromCodePage(PadGenerator::kCreatePadAction), suggested,
                                          QtFilter(PadGenerator::kSaveFilter));
    if (chosen.isEmpty()) return;
    MessageBoxes::Guard(this, [&] { generator.Write(PathOf(chosen)); });
}

PadUploadWindow* ProductTab::UploadWindow() {
    // Created on first use and parented to the tab, so the same window is reused afterwards.
    if (!uploadWindow_) uploadWindow_ = new PadUploadWindow(app_, this);
    return uploadWindow_;
}

void ProductTab::UploadPad() {
    // The window shows the selected product's PAD file location.
    if (app_.catalogue.SelectedProduct() >= 0) {
        // The selected product's data is reloaded into a cleared record. Program data is opened
        // only when the catalogue names a current product.
        MessageBoxes::Guard(this, [&] {
            app_.record.ClearProgramData();
            app_.catalogue.RequestSelectedProduct();
            if (!app_.files.currentProduct.empty()) app_.files.OpenProgramData(app_.record);
        });
    }
    // The flag is reset before Open, so afterwards it reflects only changes made while the window
    // ran.
    app_.record.changed = false;
    UploadWindow()->Open();
    // A location chosen in the window is kept with the product.
    if (app_.record.changed && !app_.files.currentProduct.empty())
        MessageBoxes::Guard(this, [&] {
            const std::string message = app_.files.Save(app_.record);
            if (!message.empty()) MessageBoxes::Information(this, FromCodePage(message));
        });
    // The record may have been replaced above, so the editor is refilled from it.
    if (auto* editor = Editor()) editor->LoadFromRecord();
}

PadGenerationWindow* ProductTab::NewGenerationWindow(QWidget* parent) {
    // Without a parent, the window is owned by the tab. Its generate and upload actions run this
    // tab's CreatePad and UploadPad.
    auto* w = new PadGenerationWindow(parent ? parent : this);
    w->generate = [this] { CreatePad(); };
    w->upload = [this] { UploadPad(); };
    return w;
}

} // namespace quillon
