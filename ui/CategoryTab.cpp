/*
 * Builds the Category tab: a two-column grid of sites and their categories, the product's two PAD
 * category combo boxes, and the Auto-Select and Keyword Search buttons. CategoryGrid holds the
 * rows and decides which choices are valid; the table only mirrors them. A delegate on the
 * category column opens a drop-down list, and its choice goes through Choose into the grid, the
 * site list's Category cell and the counter. Both searches end in RefreshAfterSearch, which
 * updates the site list first and then refills the grid. User edits mark app_.record as changed,
 * and filling_ keeps programmatic updates of the combo boxes from doing so.
 */
#include "ui/CategoryTab.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "catalogue/ProductChecks.h"
#include "catalogue/ValueLists.h"
#include "categories/CategoryGrid.h"
#include "categories/KeywordSearch.h"
#include "core/text/FileIO.h"
#include "ui/ErrorHint.h"
#include "ui/KeywordSearchWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

namespace {

enum Column {
    kSiteColumn,
    kCategoryColumn
};

// The drop-down list placed over a category cell.
class CategoryDelegate : public QStyledItemDelegate {
public:
    explicit CategoryDelegate(CategoryTab* tab) : QStyledItemDelegate(tab), tab_(tab) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        // A null editor leaves the cell without a list, so only the category column gets one.
        if (index.column() != kCategoryColumn) return nullptr;
        auto* combo = new QComboBox(parent);
        combo->setObjectName("categoryChoice");
        combo->view()->setMinimumWidth(CategoryGrid::kDropDownWidth);
        // OpenItems leaves -1 when the row has no current name, and the combo then opens with
        // nothing selected, so setModelData makes no choice unless one is picked.
        int selected = -1;
        combo->addItems(tab_->OpenItems(index.row(), &selected));
        combo->setCurrentIndex(selected);
        // open_ is a QPointer, so it becomes null once the combo is destroyed, and CloseOpen never
        // touches a deleted editor.
        open_ = combo;
        // A choice is taken at once and closes the list.
        connect(combo, &QComboBox::activated, combo, [this, combo] {
            // The delegate's signals are non-const while createEditor is const, hence the cast.
            // commitData comes before closeEditor so that setModelData still reads the live combo.
            auto* self = const_cast<CategoryDelegate*>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }

    // This is empty because createEditor has already set the combo's items and its current
    // position.
    void setEditorData(QWidget*, const QModelIndex&) const override {}

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // The cell text is not written here; Choose sets it only when the grid accepts the name.
        if (combo->currentIndex() >= 0) tab_->Choose(index.row(), combo->currentText());
    }

    // Closes the open drop-down list without a choice.
    void CloseOpen() {
        // Closing without a commitData before it makes no choice, and NoHint moves to no other
        // cell.
        if (open_) emit closeEditor(open_.data(), QAbstractItemDelegate::NoHint);
    }

private:
    CategoryTab* tab_;
    mutable QPointer<QComboBox> open_;
};

} // namespace

CategoryTab::CategoryTab(Application& app, QWidget* parent)
    : QWidget(parent),
      app_(app),
      grid_(std::make_unique<CategoryGrid>(app.sites)),
      search_(std::make_unique<KeywordSearch>()) {
    setObjectName("categoryTab");

    counter_ = new QLabel(FromCodePage(CategoryGrid::kInitialCounter), this);
    counter_->setObjectName("categoryCounter");

    table_ = new QTableWidget(0, 2, this);
    table_->setObjectName("categoryGrid");
    table_->setHorizontalHeaderLabels(
        {FromCodePage(CategoryGrid::kSiteHeader), FromCodePage(CategoryGrid::kCategoryHeader)});
    table_->horizontalHeader()->setSectionResizeMode(kSiteColumn, QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->horizontalHeader()->setMinimumSectionSize(160);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // CurrentChanged opens the drop-down list as soon as a category cell becomes current, for
    // example by arrow keys, without a click.
    table_->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::SelectedClicked |
                            QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto* delegate = new CategoryDelegate(this);
    table_->setItemDelegateForColumn(kCategoryColumn, delegate);
    // The drop-down list is hidden when the grid scrolls.
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, delegate, &CategoryDelegate::CloseOpen);

    padSpecific_ = new QComboBox(this);
    padSpecific_->setObjectName("padSpecificCategory");
    // The empty first entry lets a field show no value, and ShowProductFields falls back to it.
    padSpecific_->addItem(QString());
    padSpecific_->addItems(FromCodePageLines(PadSpecificCategoryList()));
    padClass_ = new QComboBox(this);
    padClass_->setObjectName("padCategoryClass");
    padClass_->setMinimumContentsLength(28);
    padClass_->addItem(QString());
    padClass_->addItems(FromCodePageLines(app_.record.padCategoryClassList));

    autoSelect_ = new QPushButton(FromCodePage(CategoryGrid::kAutoSelect), this);
    autoSelect_->setObjectName("autoSelect");
    keywordSearch_ = new QPushButton(FromCodePage(CategoryGrid::kKeywordSearch), this);
    keywordSearch_->setObjectName("keywordSearch");
    connect(autoSelect_, &QPushButton::clicked, this, &CategoryTab::AutoSelect);
    connect(keywordSearch_, &QPushButton::clicked, this, &CategoryTab::OpenKeywordSearch);
    auto* hint = new QLabel(FromCodePage(CategoryGrid::kHint), this);
    hint->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(FromCodePage(CategoryGrid::kPadSpecificLabel), padSpecific_);
    form->addRow(FromCodePage(CategoryGrid::kPadClassLabel), padClass_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(autoSelect_);
    buttons->addWidget(keywordSearch_);
    buttons->addStretch(1);
    auto* side = new QVBoxLayout;
    side->addLayout(form);
    side->addLayout(buttons);
    side->addWidget(hint);
    side->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(counter_);
    left->addWidget(table_, 1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 3);
    layout->addLayout(side, 2);

    connect(padSpecific_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        // filling_ is set while ShowProductFields moves the combo boxes, so showing the tab
        // neither rewrites the record nor marks it changed.
        if (filling_) return;
        app_.record.PAD_Specific_Category = ToCodePage(text);
        app_.record.changed = true;
        // Only the specific category is checked against a rule; an empty result clears the field's
        // hint.
        SetErrorHint(padSpecific_, ExamineChoice(FieldRule::PadSpecificCategory, ToCodePage(text)));
    });
    connect(padClass_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (filling_) return;
        app_.record.Program_Category_Class = ToCodePage(text);
        app_.record.changed = true;
    });

    setTabOrder(table_, padSpecific_);
    setTabOrder(padSpecific_, padClass_);
    setTabOrder(padClass_, autoSelect_);
    setTabOrder(autoSelect_, keywordSearch_);
}

CategoryTab::~CategoryTab() = default;

void CategoryTab::FillTable() {
    const auto& rows = grid_->Rows();
    // setRowCount first trims or extends the table, and then every cell is replaced, so a grid
    // that shrank leaves no stale rows.
    table_->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        auto* site = new QTableWidgetItem(FromCodePage(rows[static_cast<size_t>(r)].siteName));
        // The site cell lacks ItemIsEditable, so the edit triggers only ever open the category
        // list.
        site->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table_->setItem(r, kSiteColumn, site);
        auto* category = new QTableWidgetItem(FromCodePage(rows[static_cast<size_t>(r)].category));
        category->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        category->setToolTip(tr("Choose the category for this site"));
        table_->setItem(r, kCategoryColumn, category);
    }
    table_->horizontalHeader()->setVisible(grid_->FixedHeader());
    counter_->setText(FromCodePage(grid_->CounterText()));
}

void CategoryTab::ShowProductFields() {
    filling_ = true;
    SetErrorHint(padSpecific_, {});
    padSpecific_->setCurrentIndex(
        std::max(0, padSpecific_->findText(FromCodePage(app_.record.PAD_Specific_Category))));
    padClass_->setCurrentIndex(
        std::max(0, padClass_->findText(FromCodePage(app_.record.Program_Category_Class))));
    filling_ = false;
}

void CategoryTab::ShowTab() {
    // The grid is rebuilt from the site table before the table mirrors it.
    grid_->Fill();
    FillTable();
    ShowProductFields();
}

QStringList CategoryTab::OpenItems(int row, int* selected) const {
    return FromCodePageLines(grid_->OpenItems(row, selected));
}

bool CategoryTab::Choose(int row, const QString& name) {
    // A name the grid refuses changes nothing: no site list cell, no changed flag and no cell
    // text.
    if (!grid_->Choose(row, ToCodePage(name))) return false;
    // The site list's cell follows: saving takes the Category from it.
    app_.siteList.ShowCategory(grid_->Rows()[static_cast<size_t>(row)].tableIndex);
    app_.record.changed = true;
    if (QTableWidgetItem* item = table_->item(row, kCategoryColumn)) item->setText(name);
    counter_->setText(FromCodePage(grid_->CounterText()));
    return true;
}

void CategoryTab::RefreshAfterSearch(const std::vector<KeywordSearch::Choice>& choices) {
    // The site list's cells follow: saving takes the Category from them.
    for (const auto& choice : choices) app_.siteList.ShowCategory(app_.sites.FindDBIndex(choice.site));
    grid_->Fill();
    FillTable();
}

void CategoryTab::AutoSelect() {
    const std::string categoryClass = app_.record.Program_Category_Class;
    if (categoryClass.empty()) {
        MessageBoxes::Error(this, FromCodePage(KeywordSearch::kNoClassError));
        return;
    }
    const auto result = search_->AutoSelect(app_.sites, categoryClass);
    // A window that was already created reloads from the search, so it shows the choices this run
    // made.
    if (searchWindow_) searchWindow_->LoadFromSearch();
    // The choices are saved with the product's other changes.
    if (result && !result->choices.empty()) app_.record.changed = true;
    if (result && result->automatic > 0)
        MessageBoxes::Information(this, FromCodePage(KeywordSearch::SelectedMessage(result->automatic)));
    // With no result, an empty list still refreshes the grid and the counter.
    RefreshAfterSearch(result ? result->choices : std::vector<KeywordSearch::Choice>{});
}

void CategoryTab::OpenKeywordSearch() {
    // The window is parented to the tab, so it stays alive between opens and keeps its keywords
    // and options.
    if (!searchWindow_) searchWindow_ = new KeywordSearchWindow(*search_, app_.sites, this);
    // The window is modal, so the choices read next are the ones it ended with.
    searchWindow_->ShowFor(app_.record.Program_Category_Class);
    // The site list first, so that saving takes the new choices from it.
    RefreshAfterSearch(searchWindow_->Choices());
    const std::filesystem::path folder = app_.ProductFolder();
    // The site state is not saved when there is no product folder.
    if (!folder.empty())
        MessageBoxes::Guard(this,
                            [&] { app_.sites.SaveSites(ResolveNoCase(folder, SiteTable::kStateFile)); });
}

} // namespace quillon
