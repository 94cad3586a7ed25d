#pragma once
// A password entry: the text is masked, and a check button beside it shows
// it in the clear while checked.
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace quillon {

class PasswordField : public QWidget {
    Q_OBJECT
public:
    explicit PasswordField(QWidget* parent = nullptr);

    QLineEdit* Edit() const { return edit_; }
    QToolButton* ShowButton() const { return show_; }
    QString text() const;
    void setText(const QString& text);

    // The mask a list shows for a password: bullets of a fixed length, so
    // that the length is not shown either; empty for no password.
    static QString Masked(const QString& password);

signals:
    void textEdited(const QString& text);

private:
    QLineEdit* edit_;
    QToolButton* show_;
};

} // namespace quillon
