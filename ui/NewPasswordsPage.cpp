/*
 * Builds the new-passwords page, which has a list of site rows, the three account defaults, a Site
 * panel for one row, and a Proceed button that only emits proceedRequested. Show copies the rows
 * and selects the first one. Select puts a row into the panel and remembers its site name in
 * title_. Typing or OK writes the panel back into the row with that name, and Edit runs editRow on
 * a copy of the selected row. Every change to a row sets dirty and refreshes that row's list item.
 */
#include "ui/NewPasswordsPage.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "accounts/AccountPanel.h"
#include "ui/AccountDialog.h"
#include "ui/CodePageValidator.h"
#include "ui/PasswordField.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// Gives the e-mail label when loginIs equals kLoginIsEMail, and the plain login label for any
// other value.
QString LoginCaption(const NewPasswordRow& row) {
    return FromCodePage(std::string(row.loginIs == AccountRow::kLoginIsEMail ? AccountPanel::kEMailLabel
                                                                             : AccountPanel::kLoginLabel));
}

} // namespace

NewPasswordsPage::NewPasswordsPage(QWidget* parent) : QWidget(parent) {
    setObjectName("newPasswordsPage");
    auto* layout = new QVBoxLayout(this);
    auto* hint =
        new QLabel(tr("These sites have created author accounts for your product and sent their logins "
                      "or passwords to you by e-mail. Enter them below, then click \"Proceed\" to "
                      "finish the submission at these sites."),
                   this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    // Doubled ampersands in the shared caption become single ones before the text is used as the
    // group title.
    auto* defaults = new QGroupBox(FromCodePage(AccountPanel::kDefaultsGroup).replace("&&", "&"), this);
    auto* defaultsForm = new QFormLayout(defaults);
    defaultLogin_ = new QLineEdit(defaults);
    CodePageValidator::Install(defaultLogin_, tr("Default login"));
    defaultLogin_->setObjectName("newDefaultLogin");
    defaultEMail_ = new QLineEdit(defaults);
    CodePageValidator::Install(defaultEMail_, tr("Default e-mail login"));
    defaultEMail_->setObjectName("newDefaultEMailLogin");
    defaultPassword_ = new PasswordField(defaults);
    defaultPassword_->setObjectName("newDefaultPassword");
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultLoginLabel), defaultLogin_);
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultEMailLoginLabel), defaultEMail_);
    defaultsForm->addRow(FromCodePage(AccountPanel::kDefaultPasswordLabel), defaultPassword_);

    auto* middle = new QHBoxLayout;
    list_ = new QTreeWidget(this);
    list_->setObjectName("newPasswordsList");
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setHeaderLabels({FromCodePage(AccountPanel::kColumnSiteName),
                            FromCodePage(AccountPanel::kColumnLogin),
                            FromCodePage(AccountPanel::kColumnPassword),
                            FromCodePage(AccountPanel::kColumnLoginIs), tr("Validate")});
    list_->header()->setStretchLastSection(true);
    middle->addWidget(list_, 2);

    auto* side = new QVBoxLayout;
    side->addWidget(defaults);
    siteBox_ = new QGroupBox(FromCodePage(AccountPanel::kSitePanel), this);
    siteBox_->setObjectName("newPasswordsSite");
    auto* siteForm = new QFormLayout(siteBox_);
    loginLabel_ = new QLabel(FromCodePage(AccountPanel::kLoginLabel), siteBox_);
    login_ = new QLineEdit(siteBox_);
    CodePageValidator::Install(login_, tr("Login"));
    login_->setObjectName("newSiteLogin");
    password_ = new PasswordField(siteBox_);
    password_->setObjectName("newSitePassword");
    siteForm->addRow(loginLabel_, login_);
    siteForm->addRow(FromCodePage(AccountPanel::kPasswordLabel), password_);
    auto* ok = new QPushButton(tr("OK"), siteBox_);
    ok->setObjectName("newSiteOk");
    auto* next = new QPushButton(FromCodePage(AccountPanel::kNextSite), siteBox_);
    next->setObjectName("newNextSite");
    auto* prev = new QPushButton(FromCodePage(AccountPanel::kPrevSite), siteBox_);
    prev->setObjectName("newPrevSite");
    auto* edit = new QPushButton(tr("Edit"), siteBox_);
    edit->setObjectName("newEditSite");
    auto* siteButtons = new QHBoxLayout;
    for (auto* b : {ok, prev, next, edit}) siteButtons->addWidget(b);
    siteForm->addRow(siteButtons);
    side->addWidget(siteBox_);
    side->addStretch(1);
    middle->addLayout(side, 1);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    proceed_ = new QPushButton(tr("Proceed"), this);
    proceed_->setObjectName("newPasswordsProceed");
    bottom->addWidget(proceed_);
    layout->addLayout(bottom);

    // The default dialog starts from the row's site, login and password. On OK the two texts are
    // converted back to the code page and written into the row; on Cancel the row is left as it
    // was.
    editRow = [this](NewPasswordRow& row) {
        AccountDialog dialog(FromCodePage(row.site), LoginCaption(row), FromCodePage(row.login),
                             FromCodePage(row.password), this);
        if (dialog.exec() != QDialog::Accepted) return false;
        row.login = ToCodePage(dialog.LoginText());
        row.password = ToCodePage(dialog.PasswordText());
        return true;
    };

    // showing_ is set while Show and Select change the current item themselves, so this only
    // reacts to the user's choice. Without it, Select would run again through its own
    // setCurrentItem.
    connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (showing_ || !item) return;
        Select(list_->indexOfTopLevelItem(item));
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { EditSelected(); });
    // Typing in the panel writes into the row the panel shows.
    connect(login_, &QLineEdit::textEdited, this, [this] { StoreTyped(); });
    connect(password_, &PasswordField::textEdited, this, [this] { StoreTyped(); });
    // OK stores the panel again, which marks the page dirty even when nothing was changed.
    connect(ok, &QPushButton::clicked, this, [this] { StoreTyped(); });
    // Next stops at the last row and Prev at the first; with no rows, neither button does
    // anything.
    connect(next, &QPushButton::clicked, this, [this] {
        if (selected_ + 1 < static_cast<int>(rows_.size())) Select(selected_ + 1);
    });
    connect(prev, &QPushButton::clicked, this, [this] {
        if (selected_ > 0) Select(selected_ - 1);
    });
    connect(edit, &QPushButton::clicked, this, [this] { EditSelected(); });
    connect(proceed_, &QPushButton::clicked, this, &NewPasswordsPage::proceedRequested);
}

// Replaces any earlier rows and clears dirty, so the flag only counts changes made after this
// call.
void NewPasswordsPage::Show(const std::vector<NewPasswordRow>& rows, const AccountDefaults& defaults) {
    rows_ = rows;
    dirty = false;
    defaultLogin_->setText(FromCodePage(defaults.login));
    defaultEMail_->setText(FromCodePage(defaults.emailLogin));
    defaultPassword_->setText(FromCodePage(defaults.password));
    // Items are added with showing_ set, so any current-item change during the fill does not reach
    // Select.
    showing_ = true;
    list_->clear();
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        list_->addTopLevelItem(new QTreeWidgetItem);
        ShowRow(i);
    }
    showing_ = false;
    // With selected_ at -1 and title_ cleared, typing finds no row until a row is selected. An
    // empty row list leaves it that way and also disables the Site panel.
    selected_ = -1;
    title_.clear();
    if (!rows_.empty()) Select(0);
    siteBox_->setEnabled(!rows_.empty());
}

AccountDefaults NewPasswordsPage::Defaults() const {
    return {ToCodePage(defaultLogin_->text()), ToCodePage(defaultEMail_->text()),
            ToCodePage(defaultPassword_->text())};
}

void NewPasswordsPage::ShowRow(int i) {
    QTreeWidgetItem* item = list_->topLevelItem(i);
    // An index with no list item is ignored. Show creates items and rows together, so an item
    // exists for each valid row index.
    if (!item) return;
    const NewPasswordRow& row = rows_[static_cast<size_t>(i)];
    item->setText(0, FromCodePage(row.site));
    item->setText(1, FromCodePage(row.login));
    // The password column shows only a masked form of the text.
    item->setText(2, PasswordField::Masked(FromCodePage(row.password)));
    item->setText(3, FromCodePage(row.loginIs));
    item->setText(4, FromCodePage(row.validate));
}

void NewPasswordsPage::Select(int row) {
    // An out-of-range index leaves the current selection and the panel unchanged.
    if (row < 0 || row >= static_cast<int>(rows_.size())) return;
    selected_ = row;
    const NewPasswordRow& r = rows_[static_cast<size_t>(row)];
    // The panel's row is tracked by its site name, which StoreTyped uses to find the row again.
    title_ = FromCodePage(r.site);
    showing_ = true;
    list_->setCurrentItem(list_->topLevelItem(row));
    showing_ = false;
    siteBox_->setTitle(title_);
    loginLabel_->setText(LoginCaption(r));
    login_->setText(FromCodePage(r.login));
    password_->setText(FromCodePage(r.password));
}

NewPasswordRow* NewPasswordsPage::TitleRow() {
    const std::string title = ToCodePage(title_);
    // Searches in order by site name. If two rows share a site name, the first one is returned.
    for (auto& row : rows_)
        if (row.site == title) return &row;
    return nullptr;
}

void NewPasswordsPage::StoreTyped() {
    NewPasswordRow* row = TitleRow();
    if (!row) return;
    row->login = ToCodePage(login_->text());
    row->password = ToCodePage(password_->text());
    dirty = true;
    // The row's index is its distance from the start of rows_; for example, a pointer to the third
    // row gives 2, and that list item is refreshed.
    ShowRow(static_cast<int>(row - rows_.data()));
}

bool NewPasswordsPage::EditSelected() {
    if (selected_ < 0 || selected_ >= static_cast<int>(rows_.size())) return false;
    // The dialog works on a copy, so a cancelled dialog or an empty editRow leaves rows_ untouched
    // and gives false.
    NewPasswordRow row = rows_[static_cast<size_t>(selected_)];
    if (!editRow || !editRow(row)) return false;
    emit saveRequested();
    rows_[static_cast<size_t>(selected_)] = row;
    dirty = true;
    ShowRow(selected_);
    // Select fills the Site panel again with the edited login and password.
    Select(selected_);
    return true;
}

} // namespace quillon
