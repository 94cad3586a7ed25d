/*
 * Builds the site filter window from a FilterR and turns its widgets back into a FilterR. The
 * constructor lays out one check box per entry of a caption-to-member table, the "Not submitted
 * after" box with its date editor, and a checkable language list. boxes_ keeps each box together
 * with the FilterR member it stands for, so Result can write the boxes back without consulting the
 * table again. Result starts from a copy of the filter the window opened on, so members the window
 * does not show pass through unchanged.
 */
#include "ui/SiteFilterDialog.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "sites/SiteDates.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

// One filter check box: its caption, which also serves as its object name and its boxes_ key, and
// the FilterR flag it reads and writes through a pointer-to-member.
struct BoxDef {
    const char* caption;
    bool FilterR::*flag;
};

// The order fixes the grid position, nine rows per column: the tenth entry, "Affiliate program
// required", starts the second column, which then holds the last eight. Captions must be distinct,
// since a repeated caption would overwrite the earlier box's entry in boxes_.
constexpr BoxDef kBoxes[] = {
    {"Shareware Sites", &FilterR::ShowShareware},
    {"Freeware Sites", &FilterR::ShowFreeware},
    {"Game Sites", &FilterR::ShowGames},
    {"Product was submitted", &FilterR::ShowSubmitted},
    {"Product was not submitted", &FilterR::ShowNotSubmitted},
    {"Latest version was submitted", &FilterR::ShowLatestSubmitted},
    {"Latest version is listed", &FilterR::ShowLatestListed},
    {"Older version is listed", &FilterR::ShowOlderListed},
    {"Program is not listed", &FilterR::ShowNotListed},
    {"Affiliate program required", &FilterR::ShowAffiliate},
    {"RegNow Aff. Sites", &FilterR::ShowRegNowAff},
    {"RegSoft Aff. Sites", &FilterR::ShowRegSoftAff},
    {"eSellerate Aff. Sites", &FilterR::ShowEsellerateAff},
    {"ShareIt! Aff. Sites", &FilterR::ShowShareItAff},
    {"Requires authentication", &FilterR::ShowReqAuth},
    {"Not requires authentication", &FilterR::ShowNotReqAuth},
    {"PAD Supported", &FilterR::ShowPad},
};

// Rebuilds a QDateTime from the parts SplitDateTimeNumber gives for the filter's stored number;
// FromDateTime reverses it part by part.
QDateTime ToDateTime(double number) {
    const DateTimeParts p = SplitDateTimeNumber(number);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

// Only year to second are carried, so milliseconds of the editor's value are dropped.
double FromDateTime(const QDateTime& when) {
    DateTimeParts p;
    p.year = when.date().year();
    p.month = when.date().month();
    p.day = when.date().day();
    p.hour = when.time().hour();
    p.minute = when.time().minute();
    p.second = when.time().second();
    return DateTimeNumber(p);
}

} // namespace

SiteFilterDialog::SiteFilterDialog(const FilterR& filter, const Lines& languages, QWidget* parent)
    : QDialog(parent), filter_(filter), languageNames_(languages) {
    setObjectName("siteFilterDialog");
    setWindowTitle(tr("Site's Filter"));

    auto* group = new QGroupBox(tr("Only show the following sites:"), this);
    auto* grid = new QGridLayout(group);
    // i counts the boxes already placed: row i % 9, column i / 9, so i = 12 lands in row 3 of the
    // second column.
    int i = 0;
    for (const auto& def : kBoxes) {
        const QString caption = QString::fromLatin1(def.caption);
        auto* box = new QCheckBox(caption, group);
        box->setObjectName(caption);
        box->setChecked(filter.*def.flag);
        boxes_[caption] = {box, def.flag};
        grid->addWidget(box, i % 9, i / 9);
        ++i;
    }
    // The date row goes into grid row 9, below the nine box rows, and spans both columns.
    notAfter_ = new QCheckBox(tr("Not submitted after"), group);
    notAfter_->setObjectName("Not submitted after");
    notAfter_->setChecked(filter.NotSubmittedAfter);
    date_ = new QDateTimeEdit(ToDateTime(filter.NotSubmittedAfterDate), group);
    date_->setObjectName("notSubmittedAfterDate");
    date_->setCalendarPopup(true);
    // The editor is enabled only while the box is checked, and the connection keeps the two in
    // step; Result still reads the date whatever the box state.
    date_->setEnabled(filter.NotSubmittedAfter);
    connect(notAfter_, &QCheckBox::toggled, date_, &QWidget::setEnabled);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(notAfter_);
    dateRow->addWidget(date_, 1);
    grid->addLayout(dateRow, 9, 0, 1, 2);

    auto* languageGroup = new QGroupBox(tr("Language"), this);
    auto* languageLayout = new QVBoxLayout(languageGroup);
    languages_ = new QListWidget(languageGroup);
    languages_->setObjectName("languageList");
    languages_->setMinimumWidth(150);
    // Items keep the order of languages, which Result relies on to pair the i-th check state with
    // the i-th name.
    for (const auto& name : languages) {
        auto* item = new QListWidgetItem(FromCodePage(name), languages_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(LanguageChosen(filter, name) ? Qt::Checked : Qt::Unchecked);
    }
    languageLayout->addWidget(languages_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(group, 3);
    top->addWidget(languageGroup, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

// The date box is not in boxes_, so it is matched on its shown text first; any other caption not
// in kBoxes gives nullptr.
QCheckBox* SiteFilterDialog::Box(const QString& caption) const {
    if (caption == notAfter_->text()) return notAfter_;
    auto it = boxes_.find(caption);
    return it == boxes_.end() ? nullptr : it->second.first;
}

FilterR SiteFilterDialog::Result() const {
    // Starting from the opening filter keeps every member that has no widget here.
    FilterR f = filter_;
    for (const auto& [caption, entry] : boxes_) f.*entry.second = entry.first->isChecked();
    f.NotSubmittedAfter = notAfter_->isChecked();
    f.NotSubmittedAfterDate = FromDateTime(date_->dateTime());
    std::vector<bool> checked;
    for (int i = 0; i < languages_->count(); ++i)
        checked.push_back(languages_->item(i)->checkState() == Qt::Checked);
    // LanguagesText receives the names and a vector of check states of the same length and order.
    f.Languages = LanguagesText(languageNames_, checked);
    return f;
}

} // namespace quillon
