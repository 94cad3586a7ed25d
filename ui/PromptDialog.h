#pragma once
// A small modal dialog that asks for one or more texts, each under its
// label, with OK and Cancel. OK is enabled only while every field holds a
// text (trailing blanks removed first when asked to).
#include <QDialog>
#include <QStringList>
#include <vector>

class QLineEdit;
class QPushButton;

namespace quillon {

class PromptDialog : public QDialog {
    Q_OBJECT
public:
    PromptDialog(const QString& title, const QStringList& labels, QWidget* parent = nullptr);

    // Trailing blanks are removed from the values before the check and in
    // Value().
    void setTrimTrailingBlanks(bool trim);
    QLineEdit* Field(int index) const;
    QString Value(int index) const;
    QPushButton* OkButton() const { return ok_; }

private:
    void UpdateOk();

    std::vector<QLineEdit*> fields_;
    QPushButton* ok_;
    bool trim_ = false;
};

} // namespace quillon
