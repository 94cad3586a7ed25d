/*
 * Builds the two tabs of one site's properties window and keeps the category combo box in step
 * with a SitePropertiesCategory that does the choosing and searching. The dialog owns that object.
 * Each search button or Clear calls it, then ShowSelection copies its selection into the combo
 * box, while a pick made in the combo box is passed the other way. Login and password are filled
 * only after both pages exist, since the category page creates their editors. The Searches struct
 * is held by reference and written back in done, so the keyword text and PAD category carry over
 * to the next opening.
 */
#include "ui/SitePropertiesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "sites/SiteTable.h"
#include "ui/CodePageValidator.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// Reads the bytes as UTF-8; it serves the fixed captions of SitePropertiesCategory, while site
// data goes through FromCodePage.
QString Qs(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

// A check box showing a fixed value; its object name "info " plus the caption is what InfoBox
// looks up.
QCheckBox* ReadOnlyBox(const QString& caption, bool checked, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName("info " + caption);
    box->setChecked(checked);
    // Clicking does not change it.
    box->setFocusPolicy(Qt::NoFocus);
    // When a click flips the box, the handler at once restores the given value; the blocker keeps
    // that setChecked from sending toggled back into this handler.
    QObject::connect(box, &QCheckBox::toggled, box, [box, checked](bool now) {
        if (now == checked) return;
        const QSignalBlocker block(box);
        box->setChecked(checked);
    });
    return box;
}

} // namespace

SitePropertiesDialog::SitePropertiesDialog(const SiteTable& table, int index,
                                           const std::string& padSpecificCategory, const SiteInfo& info,
                                           const QString& login, const QString& password, Searches& searches,
                                           Page page, QWidget* parent)
    : QDialog(parent),
      category_(std::make_unique<SitePropertiesCategory>(table, index, padSpecificCategory)),
      searches_(searches) {
    setObjectName("sitePropertiesDialog");
    // index must name a row of table; it chooses both the title and the site the category object
    // works on.
    setWindowTitle(FromCodePage(table[index].SiteName));
    tabs_ = new QTabWidget(this);
    // The category page is added first and the info page second, so the tab indexes match
    // kCategoryPage and kInfoPage and setCurrentIndex(page) opens the right tab.
    tabs_->addTab(BuildCategoryPage(padSpecificCategory), Qs(SitePropertiesCategory::kTabTitle));
    tabs_->addTab(BuildInfoPage(info), tr("Site Info"));
    tabs_->setCurrentIndex(page);

    // Must come after BuildCategoryPage, which creates login_ and password_; before that they are
    // nullptr.
    login_->setText(login);
    password_->setText(password);
    // "n/a" marks a site without that field: the editor shows the text but is disabled.
    login_->setEnabled(login != "n/a");
    password_->setEnabled(password != "n/a");

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(box);
    resize(520, 440);
}

SitePropertiesDialog::~SitePropertiesDialog() = default;

QWidget* SitePropertiesDialog::BuildCategoryPage(const std::string& padSpecific) {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(Qs(SitePropertiesCategory::kHint), page));

    categoryBox_ = new QComboBox(page);
    categoryBox_->setObjectName("categoryBox");
    // Items come from category_->Items in order, so a combo index and the category's selection
    // index are the same number.
    for (const auto& item : category_->Items()) categoryBox_->addItem(FromCodePage(item));
    // Added after the items, so filling the box does not call Select. A choice is passed on only
    // when it differs from the category's selection, so ShowSelection moving the box to that
    // selection does not call Select again; -1, which an emptied box reports, is ignored.
    connect(categoryBox_, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (i >= 0 && i != category_->Selected()) category_->Select(i);
    });
    auto* clear = new QPushButton(Qs(SitePropertiesCategory::kClear), page);
    clear->setObjectName("clearCategory");
    // Clear changes the category's selection, and ShowSelection then moves the combo box onto it.
    connect(clear, &QPushButton::clicked, this, [this] {
        category_->Clear();
        ShowSelection();
    });
    auto* chooseRow = new QHBoxLayout;
    chooseRow->addWidget(categoryBox_, 1);
    chooseRow->addWidget(clear);
    layout->addLayout(chooseRow);

    auto* search = new QGridLayout;
    // Shows the PAD-specific category that the Find button beside it searches for; it cannot be
    // edited here.
    auto* padSpecificEdit = new QLineEdit(FromCodePage(padSpecific), page);
    padSpecificEdit->setReadOnly(true);
    auto* findSpecific = new QPushButton(Qs(SitePropertiesCategory::kFind), page);
    findSpecific->setObjectName("findPadSpecific");
    connect(findSpecific, &QPushButton::clicked, this, [this] {
        category_->FindPadSpecific();
        ShowSelection();
    });
    search->addWidget(new QLabel(Qs(SitePropertiesCategory::kPadSpecificLabel), page), 0, 0, 1, 2);
    search->addWidget(padSpecificEdit, 1, 0);
    search->addWidget(findSpecific, 1, 1);

    padCategories_ = new QComboBox(page);
    for (const auto& item : category_->PadCategories()) padCategories_->addItem(FromCodePage(item));
    // The PAD category chosen at the last opening is restored only while it is still within the
    // list; otherwise the box stays on its first item.
    if (searches_.padCategory < padCategories_->count())
        padCategories_->setCurrentIndex(searches_.padCategory);
    auto* findPad = new QPushButton(Qs(SitePropertiesCategory::kFind), page);
    findPad->setObjectName("findPadCategory");
    connect(findPad, &QPushButton::clicked, this, [this] {
        category_->FindPadCategory(padCategories_->currentIndex());
        ShowSelection();
    });
    search->addWidget(new QLabel(Qs(SitePropertiesCategory::kPadCategoriesLabel), page), 2, 0, 1, 2);
    search->addWidget(padCategories_, 3, 0);
    search->addWidget(findPad, 3, 1);

    keywords_ = new QLineEdit(searches_.keywords, page);
    keywords_->setObjectName("keywordsEdit");
    auto* findKeywords = new QPushButton(Qs(SitePropertiesCategory::kFind), page);
    findKeywords->setObjectName("findKeywords");
    connect(findKeywords, &QPushButton::clicked, this, [this] {
        // The keywords are converted with ToCodePage before the search.
        category_->FindKeywords(ToCodePage(keywords_->text()));
        ShowSelection();
    });
    search->addWidget(new QLabel(Qs(SitePropertiesCategory::kKeywordsLabel), page), 4, 0, 1, 2);
    search->addWidget(keywords_, 5, 0);
    search->addWidget(findKeywords, 5, 1);
    // All three Find buttons are enabled or disabled together, once when the page is built, from
    // SearchEnabled.
    for (QPushButton* b : {findSpecific, findPad, findKeywords}) b->setEnabled(category_->SearchEnabled());
    layout->addLayout(search);

    auto* account = new QGroupBox(tr("Login and Password"), page);
    auto* form = new QFormLayout(account);
    login_ = new QLineEdit(account);
    CodePageValidator::Install(login_, tr("Login"));
    login_->setObjectName("loginEdit");
    password_ = new QLineEdit(account);
    CodePageValidator::Install(password_, tr("Password"), true);
    password_->setObjectName("passwordEdit");
    // The password shows masked until the user starts editing it, then in clear text while typing.
    password_->setEchoMode(QLineEdit::PasswordEchoOnEdit);
    form->addRow(tr("Login:"), login_);
    form->addRow(tr("Password:"), password_);
    layout->addWidget(account);
    layout->addStretch(1);
    // Puts the combo box on the starting selection; should Selected be -1, the box is left empty
    // and the handler's i >= 0 test ignores it.
    ShowSelection();
    return page;
}

QWidget* SitePropertiesDialog::BuildInfoPage(const SiteInfo& info) {
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);

    auto* accepts = new QWidget(page);
    auto* acceptsRow = new QHBoxLayout(accepts);
    acceptsRow->setContentsMargins(0, 0, 0, 0);
    acceptsRow->addWidget(ReadOnlyBox(tr("All"), info.acceptsAll, accepts));
    acceptsRow->addWidget(ReadOnlyBox(tr("Games"), info.acceptsGames, accepts));
    acceptsRow->addWidget(ReadOnlyBox(tr("Freeware"), info.acceptsFreeware, accepts));
    acceptsRow->addStretch(1);
    form->addRow(tr("Accepts:"), accepts);

    // Yes and No labels named "info " plus the field, so InfoText can read them back.
    auto* categories = new QLabel(info.hasCategories ? tr("Yes") : tr("No"), page);
    categories->setObjectName("info Categories");
    form->addRow(tr("Categories:"), categories);
    auto* account = new QLabel(info.authorAccount ? tr("Yes") : tr("No"), page);
    account->setObjectName("info Author account");
    form->addRow(tr("Author account:"), account);

    auto* affiliate = new QWidget(page);
    auto* affiliateRow = new QHBoxLayout(affiliate);
    affiliateRow->setContentsMargins(0, 0, 0, 0);
    affiliateRow->addWidget(ReadOnlyBox(tr("Required"), info.affiliateRequired, affiliate));
    affiliateRow->addWidget(ReadOnlyBox(tr("RegNow"), info.regNow, affiliate));
    affiliateRow->addWidget(ReadOnlyBox(tr("RegSoft"), info.regSoft, affiliate));
    affiliateRow->addWidget(ReadOnlyBox(tr("eSellerate"), info.eSellerate, affiliate));
    affiliateRow->addWidget(ReadOnlyBox(tr("ShareIt!"), info.shareIt, affiliate));
    affiliateRow->addStretch(1);
    form->addRow(tr("Affiliate:"), affiliate);

    auto* comments = new QLabel(FromCodePage(info.comments), page);
    comments->setObjectName("info Comments");
    comments->setWordWrap(true);
    form->addRow(tr("Comments:"), comments);

    const QString url = FromCodePage(info.url);
    auto* link = new QLabel(page);
    link->setObjectName("info Site URL");
    // Plain text first, so an address that is not a web address shows literally and is never read
    // as markup.
    link->setTextFormat(Qt::PlainText);
    link->setText(url);
    if (IsWebAddress(info.url)) {
        // Only web addresses become links, opened in the browser.
        link->setTextFormat(Qt::RichText);
        // Both the href and the shown text are escaped, so characters such as & or quotes cannot
        // break the markup.
        link->setText(QString("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), url.toHtmlEscaped()));
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // The captured address is opened, not the href text the signal passes.
        connect(link, &QLabel::linkActivated, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
    }
    form->addRow(tr("Site URL:"), link);
    return page;
}

// Sets the index only when it differs, which avoids a needless currentIndexChanged.
void SitePropertiesDialog::ShowSelection() {
    if (categoryBox_->currentIndex() != category_->Selected())
        categoryBox_->setCurrentIndex(category_->Selected());
}

QString SitePropertiesDialog::Login() const { return login_->text(); }
QString SitePropertiesDialog::Password() const { return password_->text(); }

// Lookup is by object name, e.g. InfoBox("Games") finds the box that ReadOnlyBox named "info
// Games"; nullptr when there is none.
QCheckBox* SitePropertiesDialog::InfoBox(const QString& name) const {
    return findChild<QCheckBox*>("info " + name);
}

// InfoText("Categories") gives "Yes" or "No"; an unknown name gives an empty string.
QString SitePropertiesDialog::InfoText(const QString& name) const {
    const auto* label = findChild<QLabel*>("info " + name);
    return label ? label->text() : QString();
}

// done runs for OK, Cancel and closing the window alike, so the search texts are saved in every
// case.
void SitePropertiesDialog::done(int result) {
    searches_.keywords = keywords_->text();
    // The -1 index of an empty PAD list is stored as 0.
    searches_.padCategory = padCategories_->currentIndex() < 0 ? 0 : padCategories_->currentIndex();
    QDialog::done(result);
}

} // namespace quillon
