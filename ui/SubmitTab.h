#pragma once
// The "Submit" tab: the submission wizard's pages. The main-submit page has
// the Start (Pause / Resume), Skip and Stop buttons, the three counters,
// the current site and action, the progress bar, the HTTP, E-MAIL and FTP
// lamps and the Log and Details lists. A pass runs on the run's own
// threads; its events are posted into the event loop through the
// dispatcher, so the window stays responsive and every widget is touched
// on its own thread only.
#include <QWidget>
#include <memory>
#include <mutex>

#include "engine/SubmissionWizard.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;

namespace quillon {

class Application;
class SubmissionRun;
class UiDispatcher;
struct RunSummary;

class SubmitTab : public QWidget {
    Q_OBJECT
public:
    SubmitTab(Application& app, UiDispatcher& dispatcher, QWidget* parent = nullptr);
    ~SubmitTab() override;

    // Entering the tab: the wizard's checks, messages and warning.
    void Entered();
    // Whether the main window may switch to another tab.
    bool CanLeave() const;
    // A pass is running (started and not yet ended).
    bool Running() const;

    // The buttons' handlers.
    void StartClicked();
    void SkipClicked();
    void StopClicked();

    SubmissionWizard& Wizard() { return wizard_; }
    // Guards the site table, the record and the accounts while a pass runs.
    std::mutex& Shared() { return shared_; }

    QPushButton* StartButton() const { return start_; }
    QPushButton* SkipButton() const { return skip_; }
    QPushButton* StopButton() const { return stop_; }
    QTreeWidget* LogList() const { return log_; }
    QTreeWidget* DetailsList() const { return details_; }
    QStackedWidget* Pages() const { return pages_; }

signals:
    void statusChanged(const QString& text);
    // The wizard sends the user to another main tab (the Sites tab after
    // "Stop Submission").
    void tabRequested(int index);
    // A pass has ended and the wizard moved on.
    void passEnded();

private:
    friend class SubmitTabEvents;
    QWidget* BuildRunPage();
    void ShowState();
    void ShowLists();
    void SetLamps(const std::string& action);
    void ScheduleRefresh();
    void Refresh();
    void RunEnded(const RunSummary& summary);
    void SiteSaved(int siteIndex);
    bool ShowWarning(const CategoryWarning& warning);

    Application& app_;
    UiDispatcher& dispatcher_;
    std::mutex shared_;
    SubmissionWizard wizard_;
    std::unique_ptr<class SubmitTabEvents> events_;
    std::unique_ptr<SubmissionRun> run_;
    bool refreshPosted_ = false;

    QStackedWidget* pages_;
    QLabel* stepCaption_;
    QLabel* left_;
    QLabel* processed_;
    QLabel* successful_;
    QLabel* currentSite_;
    QLabel* action_;
    QProgressBar* progress_;
    QLabel* percent_;
    QProgressBar* mailBar_;
    QLabel* httpLamp_;
    QLabel* mailLamp_;
    QLabel* ftpLamp_;
    QLabel* timeout_;
    QTreeWidget* log_;
    QTreeWidget* details_;
    QPushButton* start_;
    QPushButton* skip_;
    QPushButton* stop_;
    QLabel* laterPage_;
    QTimer* clock_;
};

} // namespace quillon
