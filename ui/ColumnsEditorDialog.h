#pragma once
// The "Columns Editor" window: the columns in order with a check box each
// (checked = shown) and the four buttons that reorder them.
#include <QDialog>

#include "sites/ColumnsEditor.h"

class QListWidget;
class QPushButton;

namespace quillon {

class ColumnsEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnsEditorDialog(std::vector<ColumnsR> columns, QWidget* parent = nullptr);

    // The columns as "OK" stores them.
    std::vector<ColumnsR> Result() const { return editor_.Result(); }

    QListWidget* List() const { return list_; }
    QPushButton* Button(const QString& caption) const;

private:
    void Fill(int current);
    void Move(int (ColumnsEditor::*step)(int));

    ColumnsEditor editor_;
    QListWidget* list_;
    bool filling_ = false;
};

} // namespace quillon
