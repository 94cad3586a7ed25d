/*
 * Shows the product's account rows in a list and lets the user edit the default logins, one site's
 * login and password, and run a password retrieval. Edits go through an AccountPanel built over
 * app.accounts. FillList, FillRow and ShowPanel then redraw the list and side panel from the
 * store, and they set filling_ so the list's own change signals are ignored during a redraw. A
 * retrieval runs a PasswordRequester whose events TabEvents posts back to the tab through a
 * UiDispatcher. While it runs, list redraws take the shared_ mutex that is also handed to the
 * requester's environment. Retrieval mode hides the editing controls and shows ticks, results and
 * progress until the run ends or is cancelled.
 */
#include "ui/AccountsTab.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "accounts/AccountPanel.h"
#include "accounts/AccountStore.h"
#include "application/Application.h"
#include "application/RetrievalSetup.h"
#include "catalogue/ProductChecks.h"
#include "engine/PasswordRequester.h"
#include "ui/AccountDialog.h"
#include "ui/CodePageValidator.h"
#include "ui/ErrorHint.h"
#include "ui/MessageBoxes.h"
#include "ui/PasswordField.h"
#include "ui/QtText.h"
#include "ui/UiDispatcher.h"

namespace quillon {

namespace {

// Column indices of the account list, in the same order as the header labels. kColumns is the
// count used when colouring every column of a row.
enum Column {
    kSite,
    kLogin,
    kPassword,
    kLoginIs,
    kRequested,
    kUnique,
    kColumns
};

// Auto-default is turned off, so the button never becomes the default button when it takes focus.
QPushButton* Button(std::string_view text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(FromCodePage(text), parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

// The retrieval's events, posted to the tab's thread with copies of their
// values.
class TabEvents : public RequesterEvents {
public:
    // Every override below posts its callback through the dispatcher instead of calling it
    // directly. The stored functions therefore run on the tab's side, not in the requester's call.
    TabEvents(UiDispatcher& dispatcher, std::function<void(const QString&)> started,
              std::function<void(const QString&, const QString&)> finished, std::function<void()> stored,
              std::function<void(int)> progress, std::function<void(bool)> ended)
        : dispatcher_(dispatcher),
          started_(std::move(started)),
          finished_(std::move(finished)),
          stored_(std::move(stored)),
          progress_(std::move(progress)),
          ended_(std::move(ended)) {}

    void SiteStarted(const std::string& site) override {
        // The site name is converted now and captured by value. The posted call therefore does not
        // refer to the requester's string after this returns.
        dispatcher_.Post([f = started_, s = FromCodePage(site)] { f(s); });
    }
    void SiteFinished(const std::string& site, const std::string& result) override {
        dispatcher_.Post([f = finished_, s = FromCodePage(site), r = FromCodePage(result)] { f(s, r); });
    }
    // The account's name is dropped; the tab only needs to redraw its list.
    void AccountStored(const std::string&) override { dispatcher_.Post(stored_); }
    void Progress(int percent) override {
        dispatcher_.Post([f = progress_, percent] { f(percent); });
    }
    void Finished(bool aborted) override {
        dispatcher_.Post([f = ended_, aborted] { f(aborted); });
    }

private:
    // Held by reference, so the dispatcher must outlive this object. It is a child of the tab, and
    // events_ is reset in the tab's destructor body, before children are deleted.
    UiDispatcher& dispatcher_;
    std::function<void(const QString&)> started_;
    std::function<void(const QString&, const QString&)> finished_;
    std::function<void()> stored_;
    std::function<void(int)> progress_;
    std::function<void(bool)> ended_;
};

} // namespace

// panel_ works directly on app.accounts, so its changes are what FillList later reads back from
// the store.
AccountsTab::AccountsTab(Application& app, QWidget* parent)
    : QWidget(parent), app_(app), panel_(std::make_unique<AccountPanel>(app.accounts)) {
    setObjectName("accountsTab");
    panel_->saveProduct = [this] { emit saveRequested(); };
    // Clearing the product record empties the panel as well.
    app_.record.onClear = [previous = std::move(app_.record.onClear), this] {
        if (previous) previous();
        panel_->ClearFields();
    };

    // Defaults.
    dispatcher_ = new UiDispatcher(this);
    auto* defaultsBox = new QGroupBox(FromCodePage(AccountPanel::kDefaultsGroup), this);
    defaultsBox_ = defaultsBox;
    defaultLogin_ = new QLineEdit(defaultsBox);
    CodePageValidator::Install(defaultLogin_, tr("Default login"));
    defaultLogin_->setObjectName("defaultLogin");
    defaultEMail_ = new QLineEdit(defaultsBox);
    CodePageValidator::Install(defaultEMail_, tr("Default e-mail login"));
    defaultEMail_->setObjectName("defaultEMailLogin");
    defaultPassword_ = new PasswordField(defaultsBox);
    defaultPassword_->setObjectName("defaultPassword");
    auto* defaultsForm = new QFormLayout(defaultsBox);
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultLoginLabel), defaultLogin_);
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultEMailLoginLabel), defaultEMail_);
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultPasswordLabel), defaultPassword_);

    // The account list.
    list_ = new QTreeWidget(this);
    list_->setObjectName("accountList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setHeaderLabels(
        {FromCodePage(AccountPanel::kColumnSiteName), FromCodePage(AccountPanel::kColumnLogin),
         FromCodePage(AccountPanel::kColumnPassword), FromCodePage(AccountPanel::kColumnLoginIs),
         FromCodePage(AccountPanel::kColumnRequested), FromCodePage(AccountPanel::kColumnUnique)});
    // Site and login share the spare width. The remaining columns size to their contents.
    list_->header()->setSectionResizeMode(kSite, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(kLogin, QHeaderView::Stretch);
    list_->header()->setStretchLastSection(false);
    for (int c : {kPassword, kLoginIs, kRequested, kUnique})
        list_->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    list_->setMinimumHeight(160);

    // The "Site" panel.
    siteBox_ = new QGroupBox(FromCodePage(AccountPanel::kSitePanel), this);
    siteBox_->setObjectName("sitePanel");
    loginLabel_ = new QLabel(FromCodePage(AccountPanel::kLoginLabel), siteBox_);
    login_ = new QLineEdit(siteBox_);
    CodePageValidator::Install(login_, tr("Login"));
    login_->setObjectName("siteLogin");
    loginLabel_->setBuddy(login_);
    auto* passwordLabel = new QLabel(FromCodePage(AccountPanel::kPasswordLabel), siteBox_);
    password_ = new PasswordField(siteBox_);
    password_->setObjectName("sitePassword");
    passwordLabel->setBuddy(password_->Edit());
    auto* apply = Button(AccountPanel::kApply, "applyAccount", siteBox_);
    auto* prev = Button(AccountPanel::kPrevSite, "prevSite", siteBox_);
    auto* next = Button(AccountPanel::kNextSite, "nextSite", siteBox_);
    auto* siteForm = new QFormLayout;
    siteForm->addRow(loginLabel_, login_);
    siteForm->addRow(passwordLabel, password_);
    auto* siteButtons = new QHBoxLayout;
    siteButtons->addWidget(prev);
    siteButtons->addWidget(next);
    siteButtons->addStretch(1);
    siteButtons->addWidget(apply);
    auto* siteLayout = new QVBoxLayout(siteBox_);
    siteLayout->addLayout(siteForm);
    siteLayout->addLayout(siteButtons);

    // List actions.
    auto* editButton = Button(AccountPanel::kEditSelected, "editAccount", this);
    auto* clear = Button(AccountPanel::kClearAll, "clearAccounts", this);
    auto* selectAll = Button(AccountPanel::kSelectAll, "selectAllAccounts", this);
    auto* deselectAll = Button(AccountPanel::kDeselectAll, "deselectAllAccounts", this);
    auto* selectUndefined = Button(AccountPanel::kSelectUndefined, "selectUndefinedAccounts", this);
    // Kept together because these three buttons are shown only while ticks are shown, and disabled
    // while a retrieval runs.
    tickButtons_ = {selectAll, deselectAll, selectUndefined};
    editButton_ = editButton;
    clearButton_ = clear;
    applyButton_ = apply;
    nextButton_ = next;
    prevButton_ = prev;
    retrieveForgotten_ = Button(kRetrieveForgotten, "retrieveForgotten", this);
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(editButton);
    listButtons->addWidget(clear);
    listButtons->addStretch(1);
    for (auto* b : tickButtons_) {
        listButtons->addWidget(b);
        // Hidden until SetTicksShown(true).
        b->setVisible(false);
    }

    // The retrieval panel.
    retrievalBox_ = new QGroupBox(this);
    retrievalBox_->setObjectName("retrievalPanel");
    auto* hint = new QLabel(FromCodePage(kRetrievalHint), retrievalBox_);
    hint->setWordWrap(true);
    results_ = new QTreeWidget(retrievalBox_);
    results_->setObjectName("retrievalResults");
    results_->setRootIsDecorated(false);
    results_->setHeaderLabels({FromCodePage(kResultSite), FromCodePage(kResultColumn)});
    results_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    progress_ = new QProgressBar(retrievalBox_);
    progress_->setObjectName("retrievalProgress");
    progress_->setRange(0, 100);
    retrieveButton_ = Button(kRetrievePasswords, "retrievePasswords", retrievalBox_);
    cancelButton_ = Button(kCancel, "cancelRetrieval", retrievalBox_);
    auto* retrievalButtons = new QHBoxLayout;
    retrievalButtons->addStretch(1);
    retrievalButtons->addWidget(retrieveButton_);
    retrievalButtons->addWidget(cancelButton_);
    auto* retrievalLayout = new QVBoxLayout(retrievalBox_);
    retrievalLayout->addWidget(hint);
    retrievalLayout->addWidget(results_, 1);
    retrievalLayout->addWidget(progress_);
    retrievalLayout->addLayout(retrievalButtons);
    // Hidden until EnterRetrievalMode shows it.
    retrievalBox_->setVisible(false);

    auto* right = new QVBoxLayout;
    right->addWidget(defaultsBox);
    right->addWidget(siteBox_);
    right->addWidget(retrieveForgotten_, 0, Qt::AlignLeft);
    right->addWidget(retrievalBox_, 1);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(list_, 1);
    left->addLayout(listButtons);
    auto* layout = new QHBoxLayout(this);
    // The list side takes three parts of the width and the panels two.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Defaults belong to the product: an edit is a change of the product.
    // A flagged default is examined again at each change, any default when
    // it is left.
    auto defaultField = [this](QLineEdit* edit, std::string AccountDefaults::*member,
                               std::optional<FieldRule> rule) {
        // textEdited fires only for user edits, not for setText. ShowDefaults filling the fields
        // therefore never marks the record changed. A rule is re-examined on each keystroke only
        // if the field already shows a hint, so a first hint appears only when editing finishes.
        connect(edit, &QLineEdit::textEdited, this, [this, edit, member, rule](const QString& text) {
            app_.accounts.Defaults().*member = ToCodePage(text);
            app_.record.changed = true;
            if (rule && HasErrorHint(edit)) SetErrorHint(edit, ExamineTextOnly(*rule, ToCodePage(text)));
        });
        // Fields passed without a rule, the e-mail login here, never get an error hint.
        if (rule)
            connect(edit, &QLineEdit::editingFinished, this,
                    [edit, rule] { SetErrorHint(edit, ExamineTextOnly(*rule, ToCodePage(edit->text()))); });
    };
    defaultField(defaultLogin_, &AccountDefaults::login, FieldRule::DefaultLogin);
    defaultField(defaultEMail_, &AccountDefaults::emailLogin, std::nullopt);
    defaultField(defaultPassword_->Edit(), &AccountDefaults::password, FieldRule::DefaultPassword);

    // Changes made while filling come from the tab's own code and are skipped. Otherwise the panel
    // selects the new row, which is -1 when there is no current item, and the side panel is
    // redrawn.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_) return;
        panel_->Select(list_->indexOfTopLevelItem(list_->currentItem()));
        ShowPanel();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // Only a change in the site column can be a tick. The tick is written straight into the store
    // row, and rows outside the store's range are ignored.
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != kSite) return;
        const int row = list_->indexOfTopLevelItem(item);
        auto& rows = app_.accounts.Rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            rows[static_cast<size_t>(row)].ticked = item->checkState(kSite) == Qt::Checked;
    });
    // After the panel takes the typed login, only the row matching the panel's title is redrawn.
    // FillRow does nothing if that index is outside the list.
    connect(login_, &QLineEdit::textEdited, this, [this](const QString& text) {
        panel_->TypeLogin(ToCodePage(text));
        FillRow(app_.accounts.RowIndex(panel_->Title()));
    });
    connect(password_, &PasswordField::textEdited, this, [this](const QString& text) {
        panel_->TypePassword(ToCodePage(text));
        FillRow(app_.accounts.RowIndex(panel_->Title()));
    });
    connect(apply, &QPushButton::clicked, this, &AccountsTab::Apply);
    connect(next, &QPushButton::clicked, this, &AccountsTab::NextSite);
    connect(prev, &QPushButton::clicked, this, &AccountsTab::PrevSite);
    connect(editButton, &QPushButton::clicked, this, &AccountsTab::EditSelected);
    connect(clear, &QPushButton::clicked, this, &AccountsTab::ClearAll);
    connect(selectAll, &QPushButton::clicked, this, [this] {
        panel_->SelectAll();
        FillList();
    });
    connect(deselectAll, &QPushButton::clicked, this, [this] {
        panel_->DeselectAll();
        FillList();
    });
    connect(selectUndefined, &QPushButton::clicked, this, [this] {
        panel_->SelectUndefined();
        FillList();
    });
    connect(retrieveForgotten_, &QPushButton::clicked, this, &AccountsTab::EnterRetrievalMode);
    connect(retrieveButton_, &QPushButton::clicked, this, &AccountsTab::StartRetrieval);
    connect(cancelButton_, &QPushButton::clicked, this, &AccountsTab::CancelOrStop);

    // Tab order runs from the list and its buttons, through the defaults, to the site fields and
    // the site buttons.
    setTabOrder(list_, editButton);
    setTabOrder(editButton, clear);
    setTabOrder(clear, defaultLogin_);
    setTabOrder(defaultLogin_, defaultEMail_);
    setTabOrder(defaultEMail_, defaultPassword_->Edit());
    setTabOrder(defaultPassword_->Edit(), login_);
    setTabOrder(login_, password_->Edit());
    setTabOrder(password_->Edit(), prev);
    setTabOrder(prev, next);
    setTabOrder(next, apply);
}

// requester_ was given events_.get(), so it is stopped and destroyed before events_.
AccountsTab::~AccountsTab() {
    // A retrieval still going ends before the list it writes goes.
    if (requester_) requester_->Stop();
    requester_.reset();
    events_.reset();
}

// Writes one list item from the store row at the same index. It returns if the index is outside
// either the store or the list. filling_ is saved and restored rather than cleared, so a call from
// FillList, which has already set it, does not end the guard early. The password is written
// masked.
void AccountsTab::FillRow(int row) {
    const auto& rows = app_.accounts.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size()) || row >= list_->topLevelItemCount()) return;
    const AccountRow& r = rows[static_cast<size_t>(row)];
    QTreeWidgetItem* item = list_->topLevelItem(row);
    const bool wasFilling = filling_;
    filling_ = true;
    item->setText(kSite, FromCodePage(r.siteName));
    item->setText(kLogin, FromCodePage(r.login));
    item->setText(kPassword, PasswordField::Masked(FromCodePage(r.password)));
    item->setText(kLoginIs, FromCodePage(r.loginIs));
    item->setText(kRequested, FromCodePage(r.requested));
    item->setText(kUnique, FromCodePage(r.unique));
    // With ticks shown, the row becomes checkable and mirrors the stored tick. Otherwise the
    // check-state data is removed, so no box is drawn.
    if (panel_->ticksShown) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kSite, r.ticked ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(kSite, Qt::CheckStateRole, QVariant());
    }
    // Greyed rows use the palette's disabled text brush in every column.
    const QBrush text = panel_->Greyed(row) ? palette().brush(QPalette::Disabled, QPalette::Text)
                                            : palette().brush(QPalette::Active, QPalette::Text);
    for (int c = 0; c < kColumns; ++c) item->setForeground(c, text);
    filling_ = wasFilling;
}

// Makes the item count match the store's rows, then refills them all. For example, with 5 items
// and 3 rows, items 3 and 4 are taken and deleted and rows 0 to 2 are refilled. With 2 items and 4
// rows, two empty items are appended first.
void AccountsTab::FillList() {
    filling_ = true;
    const int rows = static_cast<int>(app_.accounts.Rows().size());
    while (list_->topLevelItemCount() > rows) delete list_->takeTopLevelItem(rows);
    while (list_->topLevelItemCount() < rows) new QTreeWidgetItem(list_);
    for (int row = 0; row < rows; ++row) FillRow(row);
    // The current item is restored to the panel's selection under filling_, so the handler does
    // not send the selection back to the panel.
    if (panel_->Selected() >= 0 && panel_->Selected() < rows)
        list_->setCurrentItem(list_->topLevelItem(panel_->Selected()));
    filling_ = false;
}

// An empty title means no site is selected. The box then gets the generic title and both fields
// are disabled. setText does not emit textEdited, so filling the fields does not feed them back
// into the panel.
void AccountsTab::ShowPanel() {
    const bool has = !panel_->Title().empty();
    siteBox_->setTitle(has ? FromCodePage(panel_->Title()) : FromCodePage(AccountPanel::kSitePanel));
    loginLabel_->setText(FromCodePage(panel_->LoginLabel()));
    login_->setText(FromCodePage(panel_->LoginField()));
    password_->setText(FromCodePage(panel_->PasswordField()));
    login_->setEnabled(has);
    password_->setEnabled(has);
    filling_ = true;
    if (panel_->Selected() >= 0 && panel_->Selected() < list_->topLevelItemCount())
        list_->setCurrentItem(list_->topLevelItem(panel_->Selected()));
    filling_ = false;
}

// Clears any earlier hint on the two fields that have rules, then shows the store's defaults
// without marking a change.
void AccountsTab::ShowDefaults() {
    const auto& defaults = app_.accounts.Defaults();
    // Another product (or the same one again): no hint from before.
    for (QWidget* field :
         {static_cast<QWidget*>(defaultLogin_), static_cast<QWidget*>(defaultPassword_->Edit())})
        SetErrorHint(field, {});
    defaultLogin_->setText(FromCodePage(defaults.login));
    defaultEMail_->setText(FromCodePage(defaults.emailLogin));
    defaultPassword_->setText(FromCodePage(defaults.password));
}

// While a retrieval runs, only the list is refreshed, under the shared lock. Defaults, panel and
// focus are left as they are.
void AccountsTab::ShowTab() {
    if (requester_) {
        FillListLocked();
        return;
    }
    ShowDefaults();
    panel_->Show();
    FillList();
    ShowPanel();
    list_->setFocus();
}

// Also redraws the list, since FillRow reads ticksShown to decide whether rows are checkable.
void AccountsTab::SetTicksShown(bool shown) {
    panel_->ticksShown = shown;
    for (auto* b : tickButtons_) b->setVisible(shown);
    FillList();
}

void AccountsTab::Apply() {
    panel_->Apply();
    FillList();
}

void AccountsTab::NextSite() {
    panel_->NextSite();
    ShowPanel();
}

void AccountsTab::PrevSite() {
    panel_->PrevSite();
    ShowPanel();
}

// Edits the selected row in a dialog that starts from the store's values. Without a valid
// selection nothing happens, and Cancel changes nothing. On OK both texts go to the panel before
// the list and panel are redrawn.
void AccountsTab::EditSelected() {
    const int row = panel_->Selected();
    const auto& rows = app_.accounts.Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    const AccountRow& r = rows[static_cast<size_t>(row)];
    AccountDialog dialog(FromCodePage(r.siteName), FromCodePage(AccountPanel::LoginLabelFor(r)),
                         FromCodePage(r.login), FromCodePage(r.password), this);
    if (dialog.exec() != QDialog::Accepted) return;
    panel_->DialogOk(ToCodePage(dialog.LoginText()), ToCodePage(dialog.PasswordText()));
    FillList();
    ShowPanel();
}

// Clears only after the user answers yes to the question.
void AccountsTab::ClearAll() {
    if (!MessageBoxes::Question(this, FromCodePage(AccountPanel::kClearAllQuestion))) return;
    panel_->ClearAll();
    FillList();
    ShowPanel();
}

} // namespace quillon

namespace quillon {

// --- Password retrieval ---------------------------------------------------------

void AccountsTab::RetrieveCommand() {
    // Without any site in the database there is nothing to retrieve. The download callback runs
    // only if the user agrees and the callback is set, and the command ends in either case.
    if (app_.sites.Count() == 0) {
        if (MessageBoxes::Question(this, FromCodePage(kNeedDatabase)) && downloadSiteDatabase)
            downloadSiteDatabase();
        return;
    }
    // Does nothing while a retrieval is running or networkBusy reports the network as busy.
    if (requester_ || (networkBusy && networkBusy())) return;
    if (app_.catalogue.SelectedProduct() < 0) {
        MessageBoxes::Information(this, FromCodePage(kSelectProductFirst));
        return;
    }
    // openSelectedProduct may refuse, for example by failing to open; retrieval mode is then not
    // entered.
    if (openSelectedProduct && !openSelectedProduct()) return;
    EnterRetrievalMode();
}

// Ignored when already in retrieval mode or while a requester exists. Otherwise earlier results
// and progress are cleared before the mode's controls are shown.
void AccountsTab::EnterRetrievalMode() {
    if (retrievalMode_ || requester_) return;
    retrievalMode_ = true;
    results_->clear();
    progress_->setValue(0);
    if (setBusy) setBusy(true);
    ShowRetrievalMode(true);
}

void AccountsTab::LeaveRetrievalMode() {
    if (!retrievalMode_) return;
    retrievalMode_ = false;
    if (setBusy) setBusy(false);
    ShowRetrievalMode(false);
}

// Hides the editing controls and disables navigation and defaults while the mode is on. List and
// tick buttons are re-enabled because SetRunning may have disabled them. SetTicksShown redraws the
// list, which reads the store the requester writes, so the shared lock is held for that call.
void AccountsTab::ShowRetrievalMode(bool on) {
    for (QWidget* w : {static_cast<QWidget*>(editButton_), static_cast<QWidget*>(clearButton_),
                       static_cast<QWidget*>(defaultsBox_), static_cast<QWidget*>(siteBox_),
                       static_cast<QWidget*>(retrieveForgotten_)})
        w->setVisible(!on);
    for (QWidget* w : {static_cast<QWidget*>(nextButton_), static_cast<QWidget*>(prevButton_),
                       static_cast<QWidget*>(applyButton_), static_cast<QWidget*>(defaultLogin_),
                       static_cast<QWidget*>(defaultEMail_), static_cast<QWidget*>(defaultPassword_)})
        w->setEnabled(!on);
    retrievalBox_->setVisible(on);
    retrieveButton_->setEnabled(on);
    cancelButton_->setEnabled(on);
    cancelButton_->setText(FromCodePage(kCancel));
    list_->setEnabled(true);
    for (auto* b : tickButtons_) b->setEnabled(true);
    std::lock_guard lock(shared_);
    SetTicksShown(on);
}

// While running, the list and tick buttons are locked so the ticked rows cannot change, Retrieve
// is disabled, and Cancel becomes Stop.
void AccountsTab::SetRunning(bool running) {
    list_->setEnabled(!running);
    for (auto* b : tickButtons_) b->setEnabled(!running);
    retrieveButton_->setEnabled(!running);
    cancelButton_->setText(FromCodePage(running ? kStop : kCancel));
}

// Needs retrieval mode and no running requester. events_ is created first because the requester
// receives its raw pointer. The requester's environment gets &shared_, so the requester and the
// tab's locked redraws use the same mutex.
void AccountsTab::StartRetrieval() {
    if (!retrievalMode_ || requester_) return;
    results_->clear();
    progress_->setValue(0);
    if (setBusy) setBusy(true);
    SetRunning(true);
    events_ = std::make_unique<TabEvents>(
        *dispatcher_, [this](const QString& site) { SiteStarted(site); },
        [this](const QString& site, const QString& result) { SiteFinished(site, result); },
        [this] { FillListLocked(); }, [this](int percent) { progress_->setValue(percent); },
        [this](bool aborted) { RetrievalFinished(aborted); });
    requester_ = std::make_unique<PasswordRequester>(MakeRequesterEnvironment(app_, &shared_), events_.get());
    requester_->Start();
}

// requester_ stays set after Stop until the finished event arrives. Until then EnterRetrievalMode
// and StartRetrieval refuse to start another run.
void AccountsTab::CancelOrStop() {
    if (requester_) {
        // The worker ends at its next check; the closing message follows.
        requester_->Stop();
        SetRunning(false);
    }
    LeaveRetrievalMode();
}

// Refuses only while a run is going in retrieval mode. After Cancel, retrievalMode_ is already
// false, so leaving is allowed while the requester finishes.
bool AccountsTab::CanLeave() {
    if (requester_ && retrievalMode_) return false;
    LeaveRetrievalMode();
    return true;
}

// New sites go to the top of the results, so the latest started site is shown first.
void AccountsTab::SiteStarted(const QString& site) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, site);
    results_->insertTopLevelItem(0, item);
}

void AccountsTab::SiteFinished(const QString& site, const QString& result) {
    for (int i = 0; i < results_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = results_->topLevelItem(i);
        // Fills the first row from the top with this site and no result yet, which is the most
        // recently started unfinished entry for it.
        if (item->text(0) == site && item->text(1).isEmpty()) {
            item->setText(1, result);
            break;
        }
    }
    FillListLocked();
}

void AccountsTab::FillListLocked() {
    std::lock_guard lock(shared_);
    FillList();
}

// Ignored without a requester. Otherwise it waits for the worker, then frees the requester before
// the events it points to, restores the controls and reports the outcome. LeaveRetrievalMode does
// nothing if Cancel already left the mode.
void AccountsTab::RetrievalFinished(bool aborted) {
    if (!requester_) return;
    requester_->Wait();
    requester_.reset();
    events_.reset();
    SetRunning(false);
    LeaveRetrievalMode();
    if (aborted)
        MessageBoxes::Error(this, FromCodePage(PasswordRequester::kAbortedMessage));
    else
        MessageBoxes::Information(this, FromCodePage(PasswordRequester::kFinishedMessage));
    // A save is requested in both cases, since stored accounts may have changed during the run.
    emit saveRequested();
}

} // namespace quillon
