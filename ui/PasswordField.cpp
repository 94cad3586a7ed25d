/*
 * Builds the masked password entry: a line edit in password echo mode, with a code-page validator,
 * and a checkable "Show" button beside it that switches the echo mode to Normal while checked and
 * back to Password when unchecked. text and setText go straight to the inner edit, and the edit's
 * textEdited is sent on as the widget's own signal.
 */
#include "ui/PasswordField.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

#include "ui/CodePageValidator.h"

namespace quillon {

PasswordField::PasswordField(QWidget* parent) : QWidget(parent) {
    edit_ = new QLineEdit(this);
    edit_->setEchoMode(QLineEdit::Password);
    CodePageValidator::Install(edit_, tr("Password"), true);
    show_ = new QToolButton(this);
    show_->setText(tr("Show"));
    show_->setToolTip(tr("Show the password"));
    show_->setCheckable(true);
    // TabFocus keeps a click on the button from taking focus away from the edit, so typing can go
    // on straight after toggling.
    show_->setFocusPolicy(Qt::TabFocus);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_, 1);
    layout->addWidget(show_);
    // Giving focus to the widget, for example from a form label, puts it into the edit.
    setFocusProxy(edit_);
    connect(show_, &QToolButton::toggled, this,
            [this](bool on) { edit_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    connect(edit_, &QLineEdit::textEdited, this, &PasswordField::textEdited);
}

QString PasswordField::text() const { return edit_->text(); }

void PasswordField::setText(const QString& text) { edit_->setText(text); }

QString PasswordField::Masked(const QString& password) {
    // "a" and "a long passphrase" both give 8 bullets (U+2022); an empty password gives a null
    // QString.
    return password.isEmpty() ? QString() : QString(8, QChar(0x2022));
}

} // namespace quillon
