/*
 * Builds the main window around six tab pages in a fixed order (Product, Product Information,
 * Accounts, Category, Sites and Submit), with the File, Tools and Help menus and a status line. It
 * wires the pages and the application's catalogue and file hooks to this window. Every tab change
 * passes through TabChanged: LeaveTab uses DecideTabLeave and the pages' own CanLeave to decide
 * whether the change is allowed and whether the selected product is opened or saved first.
 * EnterTab then prepares the new page and the caption. current_ holds the page last accepted,
 * while switching_ and productAlreadyOpen_ mark changes the window makes itself. The site database
 * update, start-up and close run from here, and the pages' busy states decide what may start.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/AccountsTab.h"
#include "ui/CategoryTab.h"
#include "ui/LoadingWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PreferencesDialog.h"
#include "ui/ProductTab.h"
#include "ui/QtText.h"
#include "ui/SiteUpdateReportWindow.h"
#include "ui/SiteUpdateWindow.h"
#include "ui/SitesTab.h"
#include "ui/StatsWindow.h"
#include "ui/CaptchaPage.h"
#include "ui/PadGenerationWindow.h"
#include "ui/SubmitTab.h"
#include "ui/UiDispatcher.h"
#include "ui/UserGuideWindow.h"
#include "ui/ProductEditor.h"

namespace quillon {

namespace {

// Makes every page set between top and widget show the page that holds
// widget.
void RevealInTabs(QWidget* widget, QWidget* top) {
    // QTabWidget keeps its pages under an internal stacked widget, so a page's tab widget is its
    // grandparent; each step up selects the child there when it is one of that widget's pages.
    for (QWidget* child = widget; child && child != top; child = child->parentWidget()) {
        QWidget* parent = child->parentWidget();
        if (!parent) break;
        if (auto* pages = qobject_cast<QTabWidget*>(parent->parentWidget()))
            if (pages->indexOf(child) >= 0) pages->setCurrentWidget(child);
    }
}

// Gives null for any other page; infoPage_ is set to the editor in the constructor.
ProductEditor* EditorOf(QWidget* page) { return qobject_cast<ProductEditor*>(page); }

} // namespace

MainWindow::MainWindow(Application& app, QWidget* parent)
    : QMainWindow(parent), app_(app), dispatcher_(new UiDispatcher(this)) {
    setObjectName("mainWindow");
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("mainTabs");
    tabs_->setDocumentMode(true);

    productTab_ = new ProductTab(app_, tabs_);
    auto* editor = new ProductEditor(app_, tabs_);
    editor->setObjectName("productEditor");
    infoPage_ = editor;
    accountsTab_ = new AccountsTab(app_, tabs_);
    categoryTab_ = new CategoryTab(app_, tabs_);
    // The order of these addTab calls fixes the tab indices, which must match the kTabs table in
    // LeaveTab.
    tabs_->addTab(productTab_, tr("&Product"));
    tabs_->addTab(infoPage_, tr("Product &Information"));
    tabs_->addTab(accountsTab_, tr("&Accounts"));
    tabs_->addTab(categoryTab_, tr("&Category"));
    tabs_->addTab(new SitesTab(app_, tabs_), tr("&Sites"));
    submitTab_ = new SubmitTab(app_, *dispatcher_, tabs_);
    // Password retrieval shares the busy flag of the network jobs.
    accountsTab_->networkBusy = [this] { return submitTab_->Wizard().busy; };
    accountsTab_->setBusy = [this](bool on) { submitTab_->Wizard().busy = on; };
    accountsTab_->downloadSiteDatabase = [this] { UpdateSiteDatabase(); };
    // The product is opened here, so productAlreadyOpen_ makes LeaveTab only reload the editor
    // instead of opening it again. The switch can still be refused, hence the check of current_
    // afterwards.
    accountsTab_->openSelectedProduct = [this] {
        if (!OpenSelectedProduct()) return false;
        productAlreadyOpen_ = true;
        tabs_->setCurrentIndex(kAccountsTab);
        productAlreadyOpen_ = false;
        if (current_ != kAccountsTab) return false;
        accountsTab_->ShowTab();
        return true;
    };
    tabs_->addTab(submitTab_, tr("S&ubmit"));
    connect(submitTab_, &SubmitTab::statusChanged, this, &MainWindow::SetStatus);
    submitTab_->showPadGeneration = [this](const QString& text) {
        auto* window = productTab_->NewGenerationWindow(this);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->AddMessage(text);
        window->exec();
    };
    connect(submitTab_, &SubmitTab::tabRequested, this, [this](int index) {
        // Deferred so the change happens after the Submit tab's own signal handling has returned.
        QTimer::singleShot(0, this, [this, index] { tabs_->setCurrentIndex(index); });
    });
    setCentralWidget(tabs_);

    status_ = new QLabel(this);
    status_->setObjectName("statusText");
    statusBar()->addWidget(status_, 1);

    BuildMenus();

    // Hooks of the catalogue and the product files that concern this window.
    app_.catalogue.siteTableEmpty = [this] { return app_.sites.Count() == 0; };
    app_.catalogue.resumeSubmission = [this] { resumeChosen_ = true; };
    // Asked while a tab changes: the update runs once the change is over.
    app_.catalogue.startDatabaseUpdate = [this] {
        QTimer::singleShot(0, this, [this] { UpdateSiteDatabase(); });
    };
    app_.files.hooks.captionChanged = [this](const std::string& name) {
        app_.core.selectedProduct = name;
        UpdateCaption();
    };
    // Any hook already installed is kept.
    if (!app_.catalogue.removeFlashMarks)
        app_.catalogue.removeFlashMarks = [editor] { editor->ClearFlashing(); };
    connect(editor, &ProductEditor::captionChanged, this, [this](const QString& name) {
        app_.core.selectedProduct = ToCodePage(name);
        UpdateCaption();
    });
    // The editor's messages go through the same boxes as every other.
    editor->information = [this](const QString& text) { MessageBoxes::Information(this, text); };
    editor->question = [this](const QString& text) { return MessageBoxes::Question(this, text); };
    connect(editor, &ProductEditor::proceedToNextTab, this, [this] { tabs_->setCurrentIndex(kAccountsTab); });

    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::TabChanged);
    connect(productTab_, &ProductTab::statusChanged, this, &MainWindow::SetStatus);
    // The Edit request reaches the editor through the normal tab change, so LeaveTab decides on
    // opening the selected product.
    connect(productTab_, &ProductTab::editRequested, this, [this] { tabs_->setCurrentIndex(kInfoTab); });
    connect(productTab_, &ProductTab::statsRequested, this, [this] { CollectProductStats(); });
    connect(productTab_, &ProductTab::retrieveRequested, accountsTab_, &AccountsTab::RetrieveCommand);
    connect(productTab_, &ProductTab::productCreated, this, [this] {
        // The new product is already open, so the tab change only reloads the editor.
        productAlreadyOpen_ = true;
        tabs_->setCurrentIndex(kInfoTab);
        productAlreadyOpen_ = false;
    });
    connect(accountsTab_, &AccountsTab::saveRequested, this, [this] { SaveProduct(); });

    setMinimumSize(780, 520);
    QSize size(1100, 720);
    // The default size is kept to 95% of the primary screen. For example, an available 1280 by 720
    // gives a bound of 1216 by 684, so the window opens at 1100 by 684.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableSize() * 0.95);
    resize(size);
    UpdateCaption();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(tr("&File"));
    // The Product tab's commands, run on that tab (it holds the lists they
    // work on).
    const auto onProductTab = [this](void (ProductTab::*command)()) {
        return [this, command] {
            if (current_ != kProductTab) tabs_->setCurrentIndex(kProductTab);
            if (current_ == kProductTab) (productTab_->*command)();
        };
    };
    QAction* newProduct = file->addAction(tr("&New Product..."), this, onProductTab(&ProductTab::NewProduct));
    newProduct->setObjectName("newProductAction");
    newProduct->setShortcut(QKeySequence::New);
    QAction* importPad = file->addAction(tr("&Import PAD..."), this, onProductTab(&ProductTab::ImportPad));
    importPad->setObjectName("importPadAction");
    importPad->setShortcut(QKeySequence::Open);
    QAction* createPad = file->addAction(tr("&Create PAD"), this, onProductTab(&ProductTab::CreatePad));
    createPad->setObjectName("createPadAction");
    file->addSeparator();
    QAction* save = file->addAction(tr("&Save"), this, [this] { SaveCommand(); });
    save->setObjectName("saveAction");
    save->setShortcut(QKeySequence::Save);
    file->addSeparator();
    QAction* exit = file->addAction(tr("E&xit"), this, &QWidget::close);
    exit->setShortcut(QKeySequence::Quit);
    exit->setObjectName("exitAction");

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    updateAction_ = tools->addAction(tr("&Update Site Database"), this, [this] { UpdateSiteDatabase(); });
    updateAction_->setObjectName("updateSiteDatabaseAction");
    tools->addSeparator();
    QAction* prefs = tools->addAction(tr("&Preferences..."), this, &MainWindow::ShowPreferences);
    prefs->setObjectName("preferencesAction");
    prefs->setShortcut(QKeySequence::Preferences);
    QAction* stats = tools->addAction(tr("&Collect Product Stats"), this, [this] { CollectProductStats(); });
    stats->setObjectName("collectStatsAction");
    QAction* retrieve = tools->addAction(tr("Retrieve"), accountsTab_, &AccountsTab::RetrieveCommand);
    retrieve->setObjectName("retrieveAction");

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* guide = help->addAction(tr("&User Guide"), this, &MainWindow::ShowUserGuide);
    guide->setObjectName("userGuideAction");
    guide->setShortcut(QKeySequence::HelpContents);
    help->addSeparator();
    quickTips_ = help->addAction(tr("Quick Tips"));
    quickTips_->setObjectName("quickTipsAction");
    quickTips_->setCheckable(true);
    quickTips_->setChecked(app_.core.Prefs().Quick_Tips);
    connect(quickTips_, &QAction::toggled, this, [this](bool on) { ToggleTip(&Settings::Quick_Tips, on); });
    popupTips_ = help->addAction(tr("Popup tips"));
    popupTips_->setObjectName("popupTipsAction");
    popupTips_->setCheckable(true);
    popupTips_->setChecked(app_.core.Prefs().Popup_Tips);
    connect(popupTips_, &QAction::toggled, this, [this](bool on) { ToggleTip(&Settings::Popup_Tips, on); });
    help->addSeparator();
    QAction* about = help->addAction(tr("&About Quillon"), this, &MainWindow::ShowAbout);
    about->setObjectName("aboutAction");
}

// Sets the chosen preference flag through the member pointer and writes the settings file at once.
void MainWindow::ToggleTip(bool Settings::*flag, bool on) {
    app_.core.Prefs().*flag = on;
    MessageBoxes::Guard(this, [this] { app_.core.SaveINI(); });
}

void MainWindow::ShowPreferences() {
    // The settings stay as they are while a submission runs.
    if (submitTab_->Running() || submitTab_->Captcha()->Active()) return;
    // Created on first use and then reused; the flag opens it on the Sites page's settings when
    // called from that tab.
    if (!preferences_) preferences_ = new PreferencesDialog(app_, this);
    preferences_->Open(tabs_->currentIndex() == kSitesTab);
}

void MainWindow::CollectProductStats() {
    // A running submission, an active captcha or a site update all count as busy; StatsWindow
    // receives this as well.
    const bool busy = submitTab_->Running() || submitTab_->Captcha()->Active() || updating_;
    // On the Product page: "Stats", for the product selected in the list.
    if (current_ == kProductTab && app_.sites.Count() > 0 && !busy) {
        // The selected product's program data is reloaded only on the Product tab; other tabs keep
        // the product already open.
        app_.record.ClearProgramData();
        if (app_.catalogue.SelectedProduct() < 0) {
            MessageBoxes::Information(this, tr("Please, select the product first."));
            return;
        }
        MessageBoxes::Guard(this, [this] {
            app_.catalogue.RequestSelectedProduct();
            app_.files.OpenProgramData(app_.record);
        });
    }
    if (!StatsWindow::CollectProductStats(app_, this, busy, [this] { UpdateSiteDatabase(); })) return;
    // What the run found shows on the Sites page.
    MessageBoxes::Guard(this, [this] { app_.siteList.RefreshSites(); });
}

// Refused while another update, a submission or a captcha is under way; updating_ stays set until
// the end so stats and repeated calls are held off.
bool MainWindow::UpdateSiteDatabase() {
    if (updating_ || submitTab_->Running() || submitTab_->Captcha()->Active()) return false;
    // The product is saved and closed by the reload that follows; the
    // Product tab is where the user takes it up again.
    if (current_ != kProductTab) {
        tabs_->setCurrentIndex(kProductTab);
        // Leaving the current tab goes through LeaveTab, which can refuse; then no update runs.
        if (current_ != kProductTab) return false; // the tab may not be left now
    }
    const SiteUpdateConfig config = SiteDatabaseUpdate::ConfigFrom(app_.core.Prefs());
    if (config.server.empty()) {
        MessageBoxes::Information(this, tr("No site database server is set. Enter the server's address, your "
                                           "account name and account key under \"Site Database\" in "
                                           "Preferences, then choose \"Update Site Database\" again."));
        if (!preferences_) preferences_ = new PreferencesDialog(app_, this);
        preferences_->Open(false, PreferencesDialog::kGeneralPage);
        return false;
    }
    updating_ = true;
    SiteUpdateResult result;
    {
        // The scope closes the update window before the loading window appears.
        SiteUpdateWindow window(app_.core.Folder(), app_.core.TempFolder(), config, this);
        result = window.Run();
    }
    // Everything as at start-up: the site table, the site list, the accounts
    // and the fast categories.
    LoadingWindow loading(this);
    loading.show();
    loading.raise();
    // The reload rebuilds the site table and its dependants from the files the update left.
    MessageBoxes::Guard(this, [&] { app_.ReloadSiteDatabase(loading); });
    loading.close();
    // current_ is already the Product tab, so no tab change fires; EnterTab is called directly to
    // refresh that page and the caption.
    EnterTab(kProductTab, kProductTab);
    if (SiteUpdateReportWindow::Wanted(result, app_.core.Prefs().Skip_Update_Report)) {
        SiteUpdateReportWindow report(result, this);
        report.exec();
        if (report.DoNotShowAgain()) {
            app_.core.Prefs().Skip_Update_Report = true;
            MessageBoxes::Guard(this, [this] { app_.core.SaveINI(); });
        }
    }
    SetStatus(FromCodePage(result.StatusText()));
    updating_ = false;
    return result.successful;
}

void MainWindow::ShowUserGuide() {
    // guideFile, when set, replaces the installed guide's path.
    const QString file = guideFile.isEmpty() ? UserGuideWindow::InstalledGuide() : guideFile;
    if (!QFileInfo::exists(file)) {
        MessageBoxes::Error(this,
                            tr("The user guide is not installed (%1).").arg(QDir::toNativeSeparators(file)));
        return;
    }
    // Kept after the first opening and shown modelessly, so it can stay open beside the main
    // window.
    if (!userGuide_) userGuide_ = new UserGuideWindow(file, this);
    userGuide_->show();
    userGuide_->raise();
    userGuide_->activateWindow();
}

void MainWindow::ShowAbout() {
    MessageBoxes::Information(
        this, tr("%1\n\nKeeps your product catalogue and submits your programs to download "
                 "sites.\n\nData folder: %2")
                  .arg(FromCodePage(AppCore::kAppTitle),
                       QDir::toNativeSeparators(QString::fromStdString(app_.core.Folder().Root().string()))));
}

QString MainWindow::StatusText() const { return status_->text(); }

void MainWindow::SetStatus(const QString& text) { status_->setText(text); }

void MainWindow::UpdateCaption() {
    // The Product tab shows no product; the other tabs show the current one.
    const std::string caption =
        current_ == kProductTab ? std::string(AppCore::kAppTitle) : app_.core.Caption();
    setWindowTitle(FromCodePage(caption));
}

bool MainWindow::RunStartup(LoadingWindow& window) {
    // switching_ stops TabChanged from running LeaveTab during start-up, so current_ is set by
    // hand afterwards.
    switching_ = true;
    tabs_->setCurrentIndex(kProductTab);
    switching_ = false;
    current_ = kProductTab;
    window.show();
    window.raise();
    bool ok = false;
    MessageBoxes::Guard(this, [&] { ok = app_.RunStartup(window); });
    window.close();
    // As after a site update, the Product page is refreshed without a tab change.
    EnterTab(kProductTab, kProductTab);
    return ok;
}

void MainWindow::FirstActivation() {
    switch (app_.core.Activate()) {
    case AppCore::FirstActivation::AskFirstRun:
        if (MessageBoxes::Question(this, FromCodePage(AppCore::kFirstRunQuestion))) ShowPreferences();
        break;
    case AppCore::FirstActivation::UpdateOnStart: UpdateSiteDatabase(); break;
    case AppCore::FirstActivation::Nothing: break;
    }
}

bool MainWindow::SaveProduct() {
    std::string message;
    // The save succeeds only when Guard reports success and Save returns no message; any message
    // is still shown to the user.
    const bool written = MessageBoxes::Guard(this, [&] { message = app_.files.Save(app_.record); });
    if (!message.empty()) MessageBoxes::Information(this, FromCodePage(message));
    return written && message.empty();
}

void MainWindow::SaveCommand() {
    // Only an open product is saved; the Product tab has none open.
    if (current_ == kProductTab || app_.record.Program_Name.empty()) return;
    if (submitTab_->Running()) return;
    // The editor takes its fields first and saves (or says what is wrong).
    if (current_ == kInfoTab) {
        EditorOf(infoPage_)->CanLeave();
        return;
    }
    SaveProduct();
}

bool MainWindow::OpenSelectedProduct() {
    // Reset here because EditProduct may call the resumeSubmission hook, which sets it.
    resumeChosen_ = false;
    Outcome outcome;
    MessageBoxes::Guard(this, [&] {
        outcome = app_.catalogue.EditProduct([this](const std::string& question) {
            return MessageBoxes::Question(this, FromCodePage(question));
        });
    });
    // The editor is reloaded whatever the outcome, so it always matches the record.
    EditorOf(infoPage_)->LoadFromRecord();
    if (resumeChosen_) {
        // The tab change is cancelled; the submission is taken up on the
        // Submit tab instead.
        QTimer::singleShot(0, this, [this] {
            if (!submitTab_->ResumeInterrupted()) return;
            productAlreadyOpen_ = true;
            tabs_->setCurrentIndex(kSubmitTab);
            productAlreadyOpen_ = false;
        });
        return false;
    }
    if (!outcome.done) return false;
    SetStatus(FromCodePage(app_.catalogue.Status()));
    return true;
}

bool MainWindow::LeaveTab(int from) {
    // Maps a tab index to MainTab in the addTab order; from must be one of the six indices.
    static constexpr MainTab kTabs[] = {MainTab::Product,  MainTab::ProductInformation,
                                        MainTab::Accounts, MainTab::Category,
                                        MainTab::Sites,    MainTab::Submit};
    TabLeaveSituation situation;
    situation.from = kTabs[from];
    using Page = SubmissionWizard::Page;
    const Page page = submitTab_->Wizard().page;
    situation.networkJobRunning = submitTab_->Running() || submitTab_->Captcha()->Active();
    // These four wizard pages count as the later stage.
    situation.wizardInLaterStage = page == Page::NewPasswords || page == Page::FinalSubmit ||
                                   page == Page::ErrorReport || page == Page::SubmissionReport;
    // The wizard keeps the user on the Submit tab while a submission runs
    // and on its later pages.
    if (from == kSubmitTab && !submitTab_->CanLeave()) return false;
    // A password retrieval keeps the user on the Accounts tab while it runs.
    if (from == kAccountsTab && !accountsTab_->CanLeave()) return false;
    const TabLeaveSteps steps = DecideTabLeave(situation);
    if (steps.refuse) return false;
    if (steps.openSelectedProduct) {
        // When the caller has already opened the product, only the editor is reloaded.
        if (!productAlreadyOpen_) return OpenSelectedProduct();
        EditorOf(infoPage_)->LoadFromRecord();
        return true;
    }
    // The editor stores its fields and saves; it refuses when that fails.
    if (from == kInfoTab) return EditorOf(infoPage_)->CanLeave();
    // Saves either when DecideTabLeave asks for it or when the record's change state calls for a
    // save on page change.
    if (steps.save || SavesOnPageChange(app_.record.changed)) SaveProduct();
    return true;
}

void MainWindow::EnterTab(int index, int from) {
    switch (index) {
    case kProductTab: productTab_->ShowTab(); break;
    case kInfoTab:
        // Coming from the Product tab (Edit, New): the first pages.
        if (from == kProductTab) {
            EditorOf(infoPage_)->ShowProgramPage();
            EditorOf(infoPage_)->ShowEnglishDescription();
        }
        break;
    case kAccountsTab: accountsTab_->ShowTab(); break;
    case kCategoryTab: categoryTab_->ShowTab(); break;
    case kSubmitTab: submitTab_->Entered(); break;
    case kSitesTab:
        // The Sites page is reached by index, since no member holds it.
        if (auto* sites = qobject_cast<SitesTab*>(tabs_->widget(kSitesTab))) sites->Entered();
        break;
    default: break;
    }
    UpdateCaption();
}

void MainWindow::TabChanged(int index) {
    // Changes made while switching_ is set (reverting a refusal, start-up) skip both leave and
    // enter.
    if (switching_) return;
    const int from = current_;
    if (index == from) return;
    if (!LeaveTab(from)) {
        switching_ = true;
        // Puts the old page back; switching_ keeps this from entering TabChanged as a new change.
        tabs_->setCurrentIndex(from);
        switching_ = false;
        return;
    }
    // current_ is set before EnterTab so that UpdateCaption sees the new tab.
    current_ = index;
    EnterTab(index, from);
}

void MainWindow::CloseSequence() {
    // closed_ makes the sequence run once, however many close events arrive.
    if (closed_) return;
    closed_ = true;
    // The editor's unsaved fields go into the record before the application decides whether to
    // save.
    if (current_ == kInfoTab) EditorOf(infoPage_)->StoreToRecord();
    CloseHooks hooks;
    hooks.onOtherTab = [this] { return current_ != kProductTab && current_ != kSubmitTab; };
    hooks.saveProduct = [this] { SaveProduct(); };
    app_.Close(hooks);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    CloseSequence();
    // The close is always accepted; CloseSequence runs to the end first.
    event->accept();
}

QStringList MainWindow::SaveTabShots(const QString& folder) {
    QDir().mkpath(folder);
    QStringList files;
    int number = 1;
    auto shoot = [&](const QString& name) {
        // Lets the page just selected paint before it is grabbed.
        QApplication::processEvents();
        QString clean = name;
        clean.remove(QLatin1Char('&'));
        // Example: the Product Information tab shot second gives 02-product-information.png. The &
        // is removed, the name is lowercased, and each run of other characters becomes one dash.
        clean = clean.toLower().replace(QRegularExpression("[^a-z0-9]+"), "-");
        const QString file = QDir(folder).filePath(
            QStringLiteral("%1-%2.png").arg(number++, 2, 10, QLatin1Char('0')).arg(clean));
        if (grab().save(file)) files << file;
    };
    for (int i = 0; i < tabs_->count(); ++i) {
        tabs_->setCurrentIndex(i);
        // A refused change leaves another tab in front, so that tab is not pictured.
        if (tabs_->currentIndex() != i) continue; // refused
        const QString tabName = tabs_->tabText(i);
        // A tab with pages of its own (the product editor's) gives one
        // picture per page.
        const auto inner = tabs_->widget(i)->findChildren<QTabWidget*>();
        if (inner.isEmpty()) shoot(tabName);
        for (QTabWidget* pages : inner) {
            // A page set inside a page (the description languages): shown
            // on the page that holds it, and only when it has a choice.
            if (pages->count() < 2 && pages->parentWidget() != tabs_->widget(i)) {
                bool nested = false;
                for (QWidget* w = pages->parentWidget(); w && w != tabs_->widget(i); w = w->parentWidget())
                    nested = nested || qobject_cast<QTabWidget*>(w);
                if (nested) continue;
            }
            RevealInTabs(pages, tabs_->widget(i));
            // Pages that cannot be shown now (the wizard's later steps, the
            // pages inside them) would only repeat the page in front.
            if (!pages->isVisibleTo(tabs_->widget(i))) continue;
            for (int p = 0; p < pages->count(); ++p) {
                // Disabled pages cannot be selected, so they give no picture.
                if (!pages->isTabEnabled(p)) continue;
                pages->setCurrentIndex(p);
                shoot(tabName + " " + pages->tabText(p));
            }
        }
    }
    return files;
}

} // namespace quillon
