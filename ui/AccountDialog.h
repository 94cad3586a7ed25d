#pragma once
// "Enter Site Login and Password": the login (or e-mail address) and the
// password of one site, titled with the site name. OK is the default
// button; the login field has the focus.
#include <QDialog>

class QLabel;
class QLineEdit;

namespace quillon {

class PasswordField;

class AccountDialog : public QDialog {
    Q_OBJECT
public:
    AccountDialog(const QString& siteName, const QString& loginLabel, const QString& login,
                  const QString& password, QWidget* parent = nullptr);

    QLineEdit* LoginEdit() const { return login_; }
    PasswordField* Password() const { return password_; }
    QString LoginText() const;
    QString PasswordText() const;

private:
    QLineEdit* login_;
    PasswordField* password_;
};

} // namespace quillon
