#pragma once
// Keeps a line edit to what the configured code page can hold. A typed or
// pasted text with a character the code page lacks is refused as a whole
// (the edit keeps the text it had) and the refusal shows beside the edit,
// naming the character; a secret field (a password) says only that a
// character was refused, never which.
#include <QString>
#include <QValidator>

class QLineEdit;

namespace quillon {

class CodePageValidator : public QValidator {
    Q_OBJECT
public:
    // Installs a validator on edit; what names the field in the refusal.
    static CodePageValidator* Install(QLineEdit* edit, const QString& what, bool secret = false);

    State validate(QString& text, int& pos) const override;
    // The last refusal; empty while none has been made.
    QString LastRefusal() const { return lastRefusal_; }

private:
    CodePageValidator(QLineEdit* edit, QString what, bool secret);

    QLineEdit* edit_;
    QString what_;
    bool secret_;
    mutable QString lastRefusal_;
};

} // namespace quillon
