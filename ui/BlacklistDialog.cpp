/*
 * Shows the blacklist as a sorted, multi-select list and lets the user strike names from it. The
 * working copy `names_` is what counts; the list widget is only rebuilt from it by `Fill`. The
 * popup action, the button and the Delete key all lead to `RemoveSelected`. That function turns
 * the selection into row numbers and hands them to `RemoveEntries`.
 */
#include "ui/BlacklistDialog.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "sites/Blacklist.h"
#include "ui/QtText.h"

namespace quillon {

BlacklistDialog::BlacklistDialog(const Lines& blacklist, QWidget* parent)
    : QDialog(parent), names_(SortedBlacklist(blacklist)) {
    setObjectName("blacklistDialog");
    setWindowTitle(tr("Blacklisted sites"));
    list_ = new QListWidget(this);
    list_->setObjectName("blacklistList");
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* removeAction = new QAction(tr("Remove Selected"), list_);
    removeAction->setObjectName("removeSelectedAction");
    connect(removeAction, &QAction::triggered, this, &BlacklistDialog::RemoveSelected);
    list_->addAction(removeAction);

    auto* remove = new QPushButton(tr("Remove from list"), this);
    remove->setObjectName("removeFromList");
    // A push button in a QDialog is auto-default otherwise, so Enter could remove names; with this
    // off, Enter reaches the OK button instead.
    remove->setAutoDefault(false);
    connect(remove, &QPushButton::clicked, this, &BlacklistDialog::RemoveSelected);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("The following sites are not being shown in site list."), this));
    layout->addWidget(list_, 1);
    layout->addWidget(remove);
    layout->addWidget(box);
    Fill();
    resize(340, 380);
}

void BlacklistDialog::Fill() {
    // Each name is added in order, so a widget row number is also its index in `names_`, which
    // `RemoveSelected` relies on.
    list_->clear();
    for (const auto& name : names_) list_->addItem(FromCodePage(name));
}

void BlacklistDialog::RemoveSelected() {
    std::vector<int> rows;
    // The rows are collected in selection order, not sorted, and passed on as they are.
    for (const QListWidgetItem* item : list_->selectedItems()) rows.push_back(list_->row(item));
    // With nothing selected, `names_` and the list are left untouched.
    if (rows.empty()) return;
    names_ = RemoveEntries(names_, rows);
    Fill();
}

void BlacklistDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        RemoveSelected();
        return;
    }
    // Every other key goes to QDialog, so Enter and Escape keep their usual dialog behaviour.
    QDialog::keyPressEvent(event);
}

} // namespace quillon
