/*
 * Edits the keyword and weight rows and the options of a KeywordSearch in a dialog and runs that
 * search against a SiteTable. Edits go straight back into search_ as they happen. loading_ guards
 * this, so filling the widgets in LoadFromSearch writes nothing back. ShowFor prepares rows from a
 * category class, reloads the widgets and runs the dialog modally. StartSearch runs the search,
 * asks the found dialog about candidates, collects the choices for this showing and reloads the
 * widgets from search_.
 */
#include "ui/KeywordSearchWindow.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValidator>

#include "ui/CategoriesFoundDialog.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

enum Column {
    kKeywordColumn,
    kWeightColumn
};

// Keywords are compared with the category names in the code page: a
// character the code page lacks cannot be typed.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;
    // A character the code page lacks comes back changed from the round trip, so the input is
    // Invalid and the keystroke or paste is refused.
    State validate(QString& input, int&) const override {
        return FromCodePage(ToCodePage(input)) == input ? Acceptable : Invalid;
    }
};

class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every line editor the delegate creates, in either column, gets the validator.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setValidator(new CodePageValidator(line));
        return editor;
    }
};

} // namespace

KeywordSearchWindow::KeywordSearchWindow(KeywordSearch& search, SiteTable& table, QWidget* parent)
    : QDialog(parent), search_(search), table_(table) {
    setObjectName("keywordSearchWindow");
    setWindowTitle(FromCodePage(KeywordSearch::kWindowTitle));

    // The grid always has kRowCount rows; rows beyond search_.rows are shown empty and never
    // stored.
    grid_ = new QTableWidget(KeywordSearch::kRowCount, 2, this);
    grid_->setObjectName("keywordGrid");
    grid_->setHorizontalHeaderLabels(
        {FromCodePage(KeywordSearch::kKeywordHeader), FromCodePage(KeywordSearch::kWeightHeader)});
    grid_->horizontalHeader()->setSectionResizeMode(kKeywordColumn, QHeaderView::Stretch);
    grid_->horizontalHeader()->setSectionResizeMode(kWeightColumn, QHeaderView::Fixed);
    grid_->setColumnWidth(kWeightColumn, 80);
    grid_->verticalHeader()->setVisible(false);
    grid_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    grid_->setItemDelegate(new CellDelegate(grid_));
    // Every cell gets an item up front, so item(r, c) in LoadFromSearch and StoreRow is never
    // null.
    for (int r = 0; r < KeywordSearch::kRowCount; ++r)
        for (int c : {kKeywordColumn, kWeightColumn}) grid_->setItem(r, c, new QTableWidgetItem);
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        // itemChanged also fires for the setText calls in LoadFromSearch; loading_ keeps those
        // from being stored.
        if (!loading_) StoreRow(item->row());
    });

    confirm_ = new QCheckBox(FromCodePage(KeywordSearch::kConfirmOption), this);
    confirm_->setObjectName("confirmEach");
    onlyIfNone_ = new QCheckBox(FromCodePage(KeywordSearch::kOnlyIfNoneOption), this);
    onlyIfNone_->setObjectName("onlyIfNone");
    minScore_ = new QSpinBox(this);
    minScore_->setObjectName("minScore");
    minScore_->setRange(-999999, 999999);
    auto* minLabel = new QLabel(FromCodePage(KeywordSearch::kMinScoreLabel), this);
    minLabel->setBuddy(minScore_);
    connect(confirm_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) search_.options.confirm = on;
    });
    connect(onlyIfNone_, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) search_.options.onlyIfNoCategory = on;
    });
    connect(minScore_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!loading_) search_.options.minScore = value;
    });

    auto* hint = new QLabel(FromCodePage(KeywordSearch::kHint), this);
    hint->setObjectName("searchHint");
    hint->setWordWrap(true);

    close_ = new QPushButton(FromCodePage(KeywordSearch::kClose), this);
    close_->setObjectName("closeSearch");
    close_->setAutoDefault(false);
    start_ = new QPushButton(FromCodePage(KeywordSearch::kStart), this);
    start_->setObjectName("startSearch");
    start_->setAutoDefault(false);
    // Close accepts the dialog; choices_ stay for the caller to read.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    connect(start_, &QPushButton::clicked, this, [this] { StartSearch(); });

    auto* score = new QHBoxLayout;
    score->addWidget(minLabel);
    score->addWidget(minScore_);
    score->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addWidget(confirm_);
    side->addWidget(onlyIfNone_);
    side->addLayout(score);
    side->addSpacing(8);
    side->addWidget(hint);
    side->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(start_);
    side->addLayout(buttons);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(grid_, 3);
    layout->addLayout(side, 2);
    resize(720, 480);

    LoadFromSearch();
}

void KeywordSearchWindow::LoadFromSearch() {
    loading_ = true;
    for (int r = 0; r < grid_->rowCount(); ++r) {
        const bool has = r < static_cast<int>(search_.rows.size());
        // Grid rows past the search's rows show a default-constructed Row.
        const KeywordSearch::Row row = has ? search_.rows[static_cast<std::size_t>(r)] : KeywordSearch::Row{};
        grid_->item(r, kKeywordColumn)->setText(FromCodePage(row.keyword));
        grid_->item(r, kWeightColumn)->setText(FromCodePage(row.weight));
    }
    confirm_->setChecked(search_.options.confirm);
    onlyIfNone_->setChecked(search_.options.onlyIfNoCategory);
    minScore_->setValue(search_.options.minScore);
    // Nothing between setting and resetting loading_ can leave early, so the flag is always
    // cleared.
    loading_ = false;
}

void KeywordSearchWindow::StoreRow(int row) {
    // Rows outside search_.rows are ignored, since the grid may have more rows than the search.
    if (row < 0 || row >= static_cast<int>(search_.rows.size())) return;
    search_.rows[static_cast<std::size_t>(row)] = {ToCodePage(grid_->item(row, kKeywordColumn)->text()),
                                                   ToCodePage(grid_->item(row, kWeightColumn)->text())};
}

void KeywordSearchWindow::ShowFor(const std::string& categoryClass) {
    search_.PrepareFromClass(categoryClass);
    LoadFromSearch();
    // Choices from an earlier showing are dropped; exec then blocks until the dialog closes.
    choices_.clear();
    grid_->setCurrentCell(0, kKeywordColumn);
    exec();
}

CategoriesFoundDialog* KeywordSearchWindow::FoundDialog() {
    // Created on first use and reused, as a child of this window.
    if (!found_) found_ = new CategoriesFoundDialog(this);
    return found_;
}

KeywordSearch::Result KeywordSearchWindow::StartSearch() {
    // The dialog is asked per site with its candidates and may change confirm through the
    // reference.
    const KeywordSearch::Result result = search_.Run(
        table_, [this](const std::string& site, const std::vector<KeywordSearch::Candidate>& candidates,
                       bool& confirm) { return FoundDialog()->Ask(site, candidates, confirm); });
    // Choices from repeated runs within one showing are appended, not replaced.
    choices_.insert(choices_.end(), result.choices.begin(), result.choices.end());
    LoadFromSearch();
    // A message appears only when at least one category was chosen automatically.
    if (result.automatic > 0)
        MessageBoxes::Information(this, FromCodePage(KeywordSearch::SelectedMessage(result.automatic)));
    return result;
}

} // namespace quillon
