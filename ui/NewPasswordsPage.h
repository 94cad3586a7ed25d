#pragma once
// "Step 2 (New passwords)": the accounts that sites created during the main
// submit and mailed to the user. The user types each site's login and
// password (the list, the "Site" panel with OK, "&Next Site", "&Prev. Site"
// and "Edit", or the "Enter Site Login and Password" dialog) and the three
// defaults, then "Proceed" starts the final submit for the ticked sites.
#include <QWidget>
#include <functional>
#include <vector>

#include "accounts/AccountRecords.h"
#include "engine/SubmissionWizard.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace quillon {

class PasswordField;

class NewPasswordsPage : public QWidget {
    Q_OBJECT
public:
    explicit NewPasswordsPage(QWidget* parent = nullptr);

    // Fills the page: the rows (already sorted) and the account defaults;
    // the first row is selected.
    void Show(const std::vector<NewPasswordRow>& rows, const AccountDefaults& defaults);
    const std::vector<NewPasswordRow>& Rows() const { return rows_; }
    AccountDefaults Defaults() const;
    // Set when the user changed a login or password.
    bool dirty = false;

    // Selects a row and shows it in the "Site" panel.
    void Select(int row);
    int Selected() const { return selected_; }
    // "Edit" (or a double click): the dialog for the selected row; false
    // when it was cancelled.
    bool EditSelected();

    QTreeWidget* List() const { return list_; }
    QLineEdit* LoginEdit() const { return login_; }
    PasswordField* PasswordEdit() const { return password_; }
    QPushButton* ProceedButton() const { return proceed_; }

    // The dialog of "Edit"; replaceable so that tests give the answer. It
    // receives the row and changes its login and password; false: cancelled.
    std::function<bool(NewPasswordRow& row)> editRow;

signals:
    // OK in the dialog: the product is saved.
    void saveRequested();
    void proceedRequested();

private:
    void ShowRow(int row);
    void StoreTyped();
    NewPasswordRow* TitleRow();

    std::vector<NewPasswordRow> rows_;
    int selected_ = -1;
    QString title_;
    bool showing_ = false;

    QLineEdit* defaultLogin_;
    QLineEdit* defaultEMail_;
    PasswordField* defaultPassword_;
    QTreeWidget* list_;
    QGroupBox* siteBox_;
    QLabel* loginLabel_;
    QLineEdit* login_;
    PasswordField* password_;
    QPushButton* proceed_;
};

} // namespace quillon
