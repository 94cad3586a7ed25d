#pragma once
// The Accounts tab: the product's default login, e-mail login and
// password, the account list (one row per site that needs an account,
// passwords masked), the "Site" panel of the selected row and the list
// actions. The list and the panel's behaviour are the account store's and
// the account panel's; this page shows them and forwards the input.
#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quillon {

class AccountPanel;
class Application;
class PasswordField;

class AccountsTab : public QWidget {
    Q_OBJECT
public:
    explicit AccountsTab(Application& app, QWidget* parent = nullptr);
    ~AccountsTab() override;

    // Showing the tab: the list and defaults are shown again, the first row
    // is selected and shown in the panel, and the list gets the focus.
    void ShowTab();
    // The tick boxes and the three tick buttons (password retrieval).
    void SetTicksShown(bool shown);

    // The actions, as their buttons run them.
    void Apply();
    void NextSite();
    void PrevSite();
    void EditSelected();
    void ClearAll();

    AccountPanel& Panel() { return *panel_; }
    QTreeWidget* List() const { return list_; }
    QGroupBox* SitePanel() const { return siteBox_; }
    QLineEdit* LoginEdit() const { return login_; }
    PasswordField* PasswordEdit() const { return password_; }
    QLabel* LoginLabel() const { return loginLabel_; }
    QLineEdit* DefaultLogin() const { return defaultLogin_; }
    QLineEdit* DefaultEMailLogin() const { return defaultEMail_; }
    PasswordField* DefaultPassword() const { return defaultPassword_; }

signals:
    // "Apply" and the account dialog's OK save the product.
    void saveRequested();

private:
    void FillList();
    void FillRow(int row);
    void ShowPanel();
    void ShowDefaults();
    void SelectRow(int row);

    Application& app_;
    std::unique_ptr<AccountPanel> panel_;
    QLineEdit* defaultLogin_;
    QLineEdit* defaultEMail_;
    PasswordField* defaultPassword_;
    QTreeWidget* list_;
    QGroupBox* siteBox_;
    QLabel* loginLabel_;
    QLineEdit* login_;
    PasswordField* password_;
    QList<QPushButton*> tickButtons_;
    bool filling_ = false;
};

} // namespace quillon
