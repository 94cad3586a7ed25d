/*
 * Edits a copy of the column list through ColumnsEditor and mirrors it in a checkable list widget.
 * Every check or move goes to the editor first, and then Fill rebuilds the whole list from the
 * editor's entries. filling_ mutes the itemChanged handler while Fill runs, because Fill itself
 * triggers it. Result hands back the edited copy.
 */
#include "ui/ColumnsEditorDialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/QtText.h"

namespace quillon {

ColumnsEditorDialog::ColumnsEditorDialog(std::vector<ColumnsR> columns, QWidget* parent)
    : QDialog(parent), editor_(std::move(columns)) {
    setObjectName("columnsEditorDialog");
    setWindowTitle(tr("Columns Editor"));
    list_ = new QListWidget(this);
    list_->setObjectName("columnsList");
    connect(list_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // setCheckState in Fill also emits itemChanged; this guard keeps the rebuild from being
        // fed back into the editor.
        if (filling_) return;
        const int row = list_->row(item);
        editor_.SetChecked(row, item->checkState() == Qt::Checked);
        // A locked entry goes back to checked.
        if (editor_.Entries()[static_cast<std::size_t>(row)].checked != (item->checkState() == Qt::Checked))
            Fill(row);
    });

    auto* moves = new QVBoxLayout;
    const std::pair<const char*, int (ColumnsEditor::*)(int)> buttons[] = {
        {"To The Top", &ColumnsEditor::ToTop},
        {"Move Up", &ColumnsEditor::MoveUp},
        {"Move Down", &ColumnsEditor::MoveDown},
        {"To Bottom", &ColumnsEditor::ToBottom},
    };
    for (const auto& [caption, move] : buttons) {
        auto* button = new QPushButton(tr(caption), this);
        // The untranslated caption doubles as the object name, which Button looks up.
        button->setObjectName(caption);
        // The init-capture copies the member pointer, because C++17 cannot capture a structured
        // binding directly.
        connect(button, &QPushButton::clicked, this, [this, m = move] { Move(m); });
        moves->addWidget(button);
    }
    moves->addStretch(1);

    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(list_, 1);
    middle->addLayout(moves);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Available Columns:"), this));
    layout->addLayout(middle);
    layout->addWidget(box);
    Fill(0);
    resize(360, 420);
}

QPushButton* ColumnsEditorDialog::Button(const QString& caption) const {
    return findChild<QPushButton*>(caption);
}

void ColumnsEditorDialog::Fill(int current) {
    filling_ = true;
    list_->clear();
    for (int i = 0; i < editor_.Count(); ++i) {
        const auto& entry = editor_.Entries()[static_cast<std::size_t>(i)];
        auto* item = new QListWidgetItem(FromCodePage(entry.caption), list_);
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Locked columns lack ItemIsUserCheckable, so the user cannot toggle them.
        if (!editor_.Locked(i)) flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        item->setCheckState(entry.checked ? Qt::Checked : Qt::Unchecked);
    }
    list_->setCurrentRow(current);
    filling_ = false;
}

void ColumnsEditorDialog::Move(int (ColumnsEditor::*step)(int)) {
    const int row = list_->currentRow();
    if (row < 0) return;
    // The step returns the entry's new row, and Fill makes it current, so repeated presses keep
    // moving the same column.
    Fill((editor_.*step)(row));
}

} // namespace quillon
