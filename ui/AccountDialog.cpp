/*
 * Builds a modal-ready dialog for one site's login and password, titled with the site name. It
 * holds a heading, a form with a login line edit (with a code-page validator) and a password
 * field, and OK/Cancel buttons. The caller runs exec and then reads the typed values through
 * LoginText and PasswordText.
 */
#include "ui/AccountDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounts/AccountPanel.h"
#include "ui/CodePageValidator.h"
#include "ui/PasswordField.h"
#include "ui/QtText.h"

namespace quillon {

AccountDialog::AccountDialog(const QString& siteName, const QString& loginLabel, const QString& login,
                             const QString& password, QWidget* parent)
    : QDialog(parent) {
    setObjectName("accountDialog");
    setWindowTitle(siteName);
    auto* heading = new QLabel(FromCodePage(AccountPanel::kDialogTitle), this);
    login_ = new QLineEdit(login, this);
    CodePageValidator::Install(login_, tr("Login"));
    login_->setObjectName("accountDialogLogin");
    password_ = new PasswordField(this);
    password_->setObjectName("accountDialogPassword");
    password_->setText(password);
    auto* form = new QFormLayout;
    form->addRow(loginLabel, login_);
    form->addRow(FromCodePage(AccountPanel::kPasswordLabel), password_);
    // OK accepts and Cancel rejects, so a caller should read the texts only when exec returns
    // Accepted.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(360);
    // Focus is set before the dialog is shown, so the login field has it once the dialog opens.
    login_->setFocus();
}

// Both getters read the widgets at call time and return whatever is typed then.
QString AccountDialog::LoginText() const { return login_->text(); }
QString AccountDialog::PasswordText() const { return password_->text(); }

} // namespace quillon
