#pragma once
// The Accounts tab: the product's default login, e-mail login and
// password, the account list (one row per site that needs an account,
// passwords masked), the "Site" panel of the selected row and the list
// actions. The list and the panel's behaviour are the account store's and
// the account panel's; this page shows them and forwards the input.
//
// Retrieval mode: the list gets tick boxes and the retrieval panel (hint,
// result list, progress bar, "&Retrieve passwords", "&Cancel"/"Stop")
// replaces the defaults and the "Site" panel; "&Retrieve passwords" runs the
// password retrieval on a worker thread, whose events reach the tab through
// its dispatcher.
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace quillon {

class AccountPanel;
class Application;
class PasswordField;
class PasswordRequester;
class RequesterEvents;
class UiDispatcher;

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

    // --- Password retrieval ---
    static constexpr std::string_view kRetrieveForgotten = "&Retrieve Forgotten Passwords";
    static constexpr std::string_view kRetrievePasswords = "&Retrieve passwords";
    static constexpr std::string_view kCancel = "&Cancel";
    static constexpr std::string_view kStop = "Stop";
    static constexpr std::string_view kRetrievalHint =
        "Choose sites from which you want to retrieve forgotten account information and click the "
        "\"Retrieve\" button.";
    static constexpr std::string_view kResultSite = "Site Name";
    static constexpr std::string_view kResultColumn = "Result";
    static constexpr std::string_view kNeedDatabase =
        "A new site database must be downloaded before you can collect product stats. Would you like to "
        "download it now?";
    static constexpr std::string_view kSelectProductFirst = "Please, select the product first.";

    // Set by the main window. Whether another network job (a submission, a
    // stats run) holds the busy flag; sets and clears that flag.
    std::function<bool()> networkBusy;
    std::function<void(bool)> setBusy;
    // Opens the product selected in the product list and shows this tab;
    // false when that did not happen.
    std::function<bool()> openSelectedProduct;
    // Starts the site database update (the question about an empty site
    // table answered Yes).
    std::function<void()> downloadSiteDatabase;

    // The "Retrieve" command: needs a site database and a selected product,
    // opens it here and enters retrieval mode.
    void RetrieveCommand();
    void EnterRetrievalMode();
    // Back to normal mode (a retrieval under way goes on to its end).
    void LeaveRetrievalMode();
    // "&Retrieve passwords".
    void StartRetrieval();
    // "&Cancel" leaves retrieval mode, "Stop" stops the retrieval.
    void CancelOrStop();
    bool InRetrievalMode() const { return retrievalMode_; }
    bool Retrieving() const { return requester_ != nullptr; }
    // Leaving the tab: refused while a retrieval runs; retrieval mode is
    // left otherwise.
    bool CanLeave();

    QGroupBox* RetrievalPanel() const { return retrievalBox_; }
    QTreeWidget* Results() const { return results_; }
    QProgressBar* Progress() const { return progress_; }
    QPushButton* RetrieveButton() const { return retrieveButton_; }
    QPushButton* CancelButton() const { return cancelButton_; }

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
    void ShowRetrievalMode(bool on);
    void SetRunning(bool running);
    // Worker events, on the user-interface thread.
    void SiteStarted(const QString& site);
    void SiteFinished(const QString& site, const QString& result);
    void RetrievalFinished(bool aborted);
    void FillListLocked();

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

    QGroupBox* defaultsBox_;
    QPushButton* editButton_;
    QPushButton* clearButton_;
    QPushButton* applyButton_;
    QPushButton* nextButton_;
    QPushButton* prevButton_;
    QPushButton* retrieveForgotten_;
    QGroupBox* retrievalBox_;
    QTreeWidget* results_;
    QProgressBar* progress_;
    QPushButton* retrieveButton_;
    QPushButton* cancelButton_;
    UiDispatcher* dispatcher_;
    bool retrievalMode_ = false;
    // Guards the account list, the record and the site table while a
    // retrieval runs.
    std::mutex shared_;
    std::unique_ptr<RequesterEvents> events_;
    std::unique_ptr<PasswordRequester> requester_;
};

} // namespace quillon
