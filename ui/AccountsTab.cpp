#include "ui/AccountsTab.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>

#include "accounts/AccountPanel.h"
#include "accounts/AccountStore.h"
#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "ui/AccountDialog.h"
#include "ui/ErrorHint.h"
#include "ui/MessageBoxes.h"
#include "ui/PasswordField.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

enum Column {
    kSite,
    kLogin,
    kPassword,
    kLoginIs,
    kRequested,
    kUnique,
    kColumns
};

QPushButton* Button(std::string_view text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(FromCodePage(text), parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

} // namespace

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
    auto* defaultsBox = new QGroupBox(FromCodePage(AccountPanel::kDefaultsGroup), this);
    defaultLogin_ = new QLineEdit(defaultsBox);
    defaultLogin_->setObjectName("defaultLogin");
    defaultEMail_ = new QLineEdit(defaultsBox);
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
    tickButtons_ = {selectAll, deselectAll, selectUndefined};
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(editButton);
    listButtons->addWidget(clear);
    listButtons->addStretch(1);
    for (auto* b : tickButtons_) {
        listButtons->addWidget(b);
        b->setVisible(false);
    }

    auto* right = new QVBoxLayout;
    right->addWidget(defaultsBox);
    right->addWidget(siteBox_);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(list_, 1);
    left->addLayout(listButtons);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);

    // Defaults belong to the product: an edit is a change of the product.
    // A flagged default is examined again at each change, any default when
    // it is left.
    auto defaultField = [this](QLineEdit* edit, std::string AccountDefaults::*member,
                               std::optional<FieldRule> rule) {
        connect(edit, &QLineEdit::textEdited, this, [this, edit, member, rule](const QString& text) {
            app_.accounts.Defaults().*member = ToCodePage(text);
            app_.record.changed = true;
            if (rule && HasErrorHint(edit)) SetErrorHint(edit, ExamineTextOnly(*rule, ToCodePage(text)));
        });
        if (rule)
            connect(edit, &QLineEdit::editingFinished, this,
                    [edit, rule] { SetErrorHint(edit, ExamineTextOnly(*rule, ToCodePage(edit->text()))); });
    };
    defaultField(defaultLogin_, &AccountDefaults::login, FieldRule::DefaultLogin);
    defaultField(defaultEMail_, &AccountDefaults::emailLogin, std::nullopt);
    defaultField(defaultPassword_->Edit(), &AccountDefaults::password, FieldRule::DefaultPassword);

    connect(list_, &QTreeWidget::currentItemChanged, this, [this] {
        if (filling_) return;
        panel_->Select(list_->indexOfTopLevelItem(list_->currentItem()));
        ShowPanel();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    connect(list_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (filling_ || column != kSite) return;
        const int row = list_->indexOfTopLevelItem(item);
        auto& rows = app_.accounts.Rows();
        if (row >= 0 && row < static_cast<int>(rows.size()))
            rows[static_cast<size_t>(row)].ticked = item->checkState(kSite) == Qt::Checked;
    });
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

AccountsTab::~AccountsTab() = default;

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
    if (panel_->ticksShown) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(kSite, r.ticked ? Qt::Checked : Qt::Unchecked);
    } else {
        item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        item->setData(kSite, Qt::CheckStateRole, QVariant());
    }
    const QBrush text = panel_->Greyed(row) ? palette().brush(QPalette::Disabled, QPalette::Text)
                                            : palette().brush(QPalette::Active, QPalette::Text);
    for (int c = 0; c < kColumns; ++c) item->setForeground(c, text);
    filling_ = wasFilling;
}

void AccountsTab::FillList() {
    filling_ = true;
    const int rows = static_cast<int>(app_.accounts.Rows().size());
    while (list_->topLevelItemCount() > rows) delete list_->takeTopLevelItem(rows);
    while (list_->topLevelItemCount() < rows) new QTreeWidgetItem(list_);
    for (int row = 0; row < rows; ++row) FillRow(row);
    if (panel_->Selected() >= 0 && panel_->Selected() < rows)
        list_->setCurrentItem(list_->topLevelItem(panel_->Selected()));
    filling_ = false;
}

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

void AccountsTab::ShowTab() {
    ShowDefaults();
    panel_->Show();
    FillList();
    ShowPanel();
    list_->setFocus();
}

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

void AccountsTab::ClearAll() {
    if (!MessageBoxes::Question(this, FromCodePage(AccountPanel::kClearAllQuestion))) return;
    panel_->ClearAll();
    FillList();
    ShowPanel();
}

} // namespace quillon
