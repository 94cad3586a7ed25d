#pragma once
// The main window: the tabs Product, Product Information, Accounts,
// Category, Sites and Submit, the menus and the status line. It runs the
// loading sequence behind the progress window, the first activation and
// the close sequence, keeps the caption, and applies the rules for leaving
// a tab (opening the selected product, saving the product).
#include <QMainWindow>

class QAction;
class QLabel;
class QTabWidget;

namespace quillon {

class AccountsTab;
struct Settings;
class Application;
class CategoryTab;
class LoadingWindow;
class PreferencesDialog;
class UserGuideWindow;
class SubmitTab;
class ProductTab;
class UiDispatcher;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    enum Tab {
        kProductTab = 0,
        kInfoTab,
        kAccountsTab,
        kCategoryTab,
        kSitesTab,
        kSubmitTab
    };

    explicit MainWindow(Application& app, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The loading sequence: the Product tab is made current and the loading
    // sequence runs behind the progress window, which is closed at the end.
    // Runs once; gives false when loading failed (the failure was shown).
    bool RunStartup(LoadingWindow& window);
    // The first activation: the first-run question, or the update on start.
    void FirstActivation();
    // The close sequence; runs once (also from closeEvent).
    void CloseSequence();

    // Saves the open product; a message of the save is shown. Gives true
    // when the product was written.
    bool SaveProduct();
    // File > Save (Ctrl+S): the open product, with the editor's fields when
    // the editor shows; nothing on the Product tab or during a submission.
    void SaveCommand();
    // The status line text.
    QString StatusText() const;
    void SetStatus(const QString& text);

    QTabWidget* Tabs() const { return tabs_; }
    ProductTab* Products() const { return productTab_; }
    AccountsTab* Accounts() const { return accountsTab_; }
    CategoryTab* Categories() const { return categoryTab_; }
    SubmitTab* Submit() const { return submitTab_; }
    QWidget* InfoPage() const { return infoPage_; }
    UiDispatcher* Dispatcher() const { return dispatcher_; }
    // The Preferences window, once it was opened.
    PreferencesDialog* Preferences() const { return preferences_; }
    // Help > User Guide (F1): opens the guide window (one for the session).
    void ShowUserGuide();
    UserGuideWindow* UserGuide() const { return userGuide_; }
    // The guide shown by F1; the installed one unless set.
    QString guideFile;
    // "Update Site Database": the update window, then everything loaded again
    // as at start-up, the report when wanted, and the status text. Also the
    // update on start and the answer Yes to the empty-site-table questions.
    // Nothing happens while a submission runs or when the current tab
    // cannot be left; without a database server the user is sent to
    // Preferences. Gives the run's result (unsuccessful when it did not run).
    bool UpdateSiteDatabase();
    // "&Collect Product Stats": on the Product page for the selected
    // product (opened first), elsewhere for the open one; the site list is
    // rebuilt when the stats window closes.
    void CollectProductStats();
    QAction* UpdateAction() const { return updateAction_; }

    // "Preferences..." of the Tools menu: opens the window, except while a
    // submission runs.
    void ShowPreferences();

    // Shows every tab (and every page of a tab that has pages) in turn and
    // saves a picture of each into folder as NN-name.png; gives the files.
    QStringList SaveTabShots(const QString& folder);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void TabChanged(int index);
    bool LeaveTab(int from);
    void EnterTab(int index, int from);
    bool OpenSelectedProduct();
    void UpdateCaption();
    void ShowAbout();
    void ToggleTip(bool Settings::*flag, bool on);

    Application& app_;
    UiDispatcher* dispatcher_;
    QTabWidget* tabs_;
    ProductTab* productTab_;
    QWidget* infoPage_;
    AccountsTab* accountsTab_;
    CategoryTab* categoryTab_;
    SubmitTab* submitTab_;
    QLabel* status_;
    UserGuideWindow* userGuide_ = nullptr;
    QAction* updateAction_ = nullptr;
    QAction* quickTips_ = nullptr;
    QAction* popupTips_ = nullptr;
    PreferencesDialog* preferences_ = nullptr;
    int current_ = kProductTab;
    bool switching_ = false;
    bool productAlreadyOpen_ = false;
    bool resumeChosen_ = false;
    bool closed_ = false;
    bool updating_ = false;
};

} // namespace quillon
