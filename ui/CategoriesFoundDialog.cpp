/*
 * Shows one site's keyword-search candidates in a two-column list and turns the modal result into
 * a KeywordSearch::Decision. Ask fills the list in the order given, tags each row with its
 * position and selects the first row, then runs exec. The three buttons and a double click end the
 * dialog with their own result codes, and Ask maps the code to Skip, to Confirm with the chosen
 * candidate's name, or to Close. The confirmation check box is loaded from the caller's flag and
 * written back to it on every call, whatever the outcome.
 */
#include "ui/CategoriesFoundDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace quillon {

namespace {
// The candidate's position in the list given to Ask.
constexpr int kCandidateRole = Qt::UserRole + 1;
} // namespace

CategoriesFoundDialog::CategoriesFoundDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("categoriesFoundDialog");
    setWindowTitle(tr(kTitle));

    site_ = new QLabel(tr(kSiteLabel), this);
    site_->setObjectName("siteName");
    QFont bold = site_->font();
    bold.setBold(true);
    site_->setFont(bold);
    auto* hint = new QLabel(tr(kHint), this);
    hint->setWordWrap(true);

    list_ = new QTreeWidget(this);
    list_->setObjectName("foundCategories");
    list_->setColumnCount(2);
    list_->setHeaderLabels({tr(kCategoryColumn), tr(kScoreColumn)});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

    confirm_ = new QCheckBox(FromCodePage(KeywordSearch::kConfirmOption), this);
    confirm_->setObjectName("confirmEach");

    close_ = new QPushButton(tr(kClose), this);
    close_->setObjectName("closeFound");
    // Only Confirm is the default; with auto-default off, Enter does not move to Close or Skip
    // when one of them has focus.
    close_->setAutoDefault(false);
    skip_ = new QPushButton(tr(kSkip), this);
    skip_->setObjectName("skipFound");
    skip_->setAutoDefault(false);
    confirmButton_ = new QPushButton(tr(kConfirm), this);
    confirmButton_->setObjectName("confirmFound");
    confirmButton_->setDefault(true);
    // Close ends with Rejected, the same code Escape gives, so both come out of Ask as Close.
    connect(close_, &QPushButton::clicked, this, [this] { done(kClosed); });
    connect(skip_, &QPushButton::clicked, this, [this] { done(kSkipped); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { done(kConfirmed); });
    // A double click confirms whichever row is current at that moment.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { done(kConfirmed); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(confirm_);
    buttons->addStretch(1);
    buttons->addWidget(close_);
    buttons->addWidget(skip_);
    buttons->addWidget(confirmButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(site_);
    layout->addWidget(hint);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(520, 380);
}

void CategoriesFoundDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Opened without a selection: the first row is selected.
    if (!list_->currentItem() && list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    // Focus goes to the list so the arrow keys move the selection at once.
    list_->setFocus();
}

KeywordSearch::Decision CategoriesFoundDialog::Ask(const std::string& site,
                                                   const std::vector<KeywordSearch::Candidate>& candidates,
                                                   bool& confirm) {
    site_->setText(tr(kSiteLabel) + FromCodePage(site));
    list_->clear();
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        auto* item = new QTreeWidgetItem(
            list_, {FromCodePage(candidates[i].name), QString::number(candidates[i].score)});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        // The row keeps its index into candidates, so the decision takes the name from the
        // caller's vector and not from the converted text on screen.
        item->setData(0, kCandidateRole, static_cast<int>(i));
    }
    if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
    confirm_->setChecked(confirm);

    const int code = exec();
    // This is read after exec for every outcome, Close and Skip included, so the caller's option
    // always follows the box.
    confirm = confirm_->isChecked();
    KeywordSearch::Decision decision;
    if (code == kSkipped) {
        decision.answer = KeywordSearch::Answer::Skip;
    } else if (code == kConfirmed) {
        decision.answer = KeywordSearch::Answer::Confirm;
        QTreeWidgetItem* item = list_->currentItem();
        if (!item && list_->topLevelItemCount() > 0) item = list_->topLevelItem(0);
        // If there is no row at all, or the stored position is outside the vector, Confirm becomes
        // Skip; for example, confirming with zero candidates gives Skip with no name.
        const int index = item ? item->data(0, kCandidateRole).toInt() : -1;
        if (index >= 0 && index < static_cast<int>(candidates.size()))
            decision.name = candidates[static_cast<std::size_t>(index)].name;
        else
            decision.answer = KeywordSearch::Answer::Skip;
    } else {
        decision.answer = KeywordSearch::Answer::Close;
    }
    return decision;
}

} // namespace quillon
