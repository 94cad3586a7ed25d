/*
 * Builds a modal prompt with one labelled line per label plus OK and Cancel. Every edit reruns
 * UpdateOk, which enables OK only while each field's Value is non-empty, so with
 * setTrimTrailingBlanks(true) a field of blanks alone keeps OK disabled.
 */
#include "ui/PromptDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillon {

namespace {
// Only spaces at the end are removed: "a  " gives "a", "  " gives "".
QString WithoutTrailingBlanks(QString text) {
    while (text.endsWith(QLatin1Char(' '))) text.chop(1);
    return text;
}
} // namespace

PromptDialog::PromptDialog(const QString& title, const QStringList& labels, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < labels.size(); ++i) {
        auto* label = new QLabel(labels[i], this);
        auto* field = new QLineEdit(this);
        // Fields are named by their index in label order: promptField0, promptField1, and so on.
        field->setObjectName(QStringLiteral("promptField%1").arg(i));
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
        fields_.push_back(field);
        connect(field, &QLineEdit::textChanged, this, &PromptDialog::UpdateOk);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    // OK, or Enter, accepts only while OK is enabled, so an empty field keeps the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ok_->isEnabled()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // Runs once so OK starts disabled when any field is empty; with no labels OK starts enabled.
    UpdateOk();
}

void PromptDialog::setTrimTrailingBlanks(bool trim) {
    trim_ = trim;
    UpdateOk();
}

// at() throws std::out_of_range for an index outside 0 to the field count minus one.
QLineEdit* PromptDialog::Field(int index) const { return fields_.at(static_cast<size_t>(index)); }

QString PromptDialog::Value(int index) const {
    const QString text = Field(index)->text();
    return trim_ ? WithoutTrailingBlanks(text) : text;
}

void PromptDialog::UpdateOk() {
    bool all = true;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (Value(static_cast<int>(i)).isEmpty()) all = false;
    ok_->setEnabled(all);
}

} // namespace quillon
