/*
 * Refuses any text the configured code page cannot hold and shows the reason in a tool tip just
 * below the edit.
 */
#include "ui/CodePageValidator.h"

#include <QLineEdit>
#include <QToolTip>

#include "core/text/CodePage.h"
#include "ui/QtText.h"

namespace quillon {

CodePageValidator::CodePageValidator(QLineEdit* edit, QString what, bool secret)
    : QValidator(edit), edit_(edit), what_(std::move(what)), secret_(secret) {}

CodePageValidator* CodePageValidator::Install(QLineEdit* edit, const QString& what, bool secret) {
    // The validator is parented to the edit, so the edit owns it.
    auto* validator = new CodePageValidator(edit, what, secret);
    edit->setValidator(validator);
    return validator;
}

QValidator::State CodePageValidator::validate(QString& text, int&) const {
    QString refusal;
    if (ToCodePageChecked(text, what_, &refusal)) return Acceptable;
    // For a secret field, the refusal from ToCodePageChecked is replaced by a message that does
    // not name the character.
    if (secret_)
        refusal = what_ + tr(": a character that cannot be stored in the code page %1 was refused (the "
                             "Code_Page setting in Prefs.ini).")
                              .arg(QString::fromStdString(CodePage::Current()));
    lastRefusal_ = refusal;
    QToolTip::showText(edit_->mapToGlobal(QPoint(0, edit_->height())), refusal, edit_);
    // Invalid makes Qt reject the whole change, so the edit keeps its previous text.
    return Invalid;
}

} // namespace quillon
