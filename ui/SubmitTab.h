#pragma once
// The "Submit" tab: the submission wizard's pages. "Step 1 (Main submit)"
// and "Step 3 (Final submit)" run passes of the submission (Start / Pause /
// Resume, Skip, Stop, counters, lamps, Log and Details lists); between them
// come "Step 2 (CAPTCHA)" and "Step 2 (New passwords)"; the error report
// and the submission report end the submission. A pass runs on the run's
// own threads; its events are posted into the event loop through the
// dispatcher, so the window stays responsive and every widget is touched on
// its own thread only.
#include <QWidget>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/SubmissionWizard.h"

class QPushButton;
class QStackedWidget;
class QTabBar;
class QTimer;
class QTreeWidget;

namespace quillon {

class Application;
class CaptchaPage;
class ErrorReportPage;
class NewPasswordsPage;
class RunPage;
class SubmissionReportPage;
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
    // The resume offer was accepted: the open product's records are read
    // back. False (with a message shown) when they cannot be read.
    bool ResumeInterrupted();

    // The buttons' handlers (of the run page of the current stage).
    void StartClicked();
    void SkipClicked();
    void StopClicked();
    // "Proceed" on the new-passwords page, "P&roceed" on the error report,
    // "&Complete Submission" on the report.
    void ProceedNewPasswords();
    void ProceedErrorReport();
    void CompleteSubmission();
    // The user opens a page by its step tab; refused unless the wizard
    // allows it.
    bool OpenStep(SubmissionWizard::Page page);

    SubmissionWizard& Wizard() { return wizard_; }
    // Guards the site table, the record and the accounts while a pass runs.
    std::mutex& Shared() { return shared_; }

    // The main-submit page's controls.
    QPushButton* StartButton() const;
    QPushButton* SkipButton() const;
    QPushButton* StopButton() const;
    QTreeWidget* LogList() const;
    QTreeWidget* DetailsList() const;
    RunPage* MainPage() const { return mainRun_; }
    RunPage* FinalPage() const { return finalRun_; }
    CaptchaPage* Captcha() const { return captcha_; }
    NewPasswordsPage* NewPasswords() const { return newPasswords_; }
    ErrorReportPage* ErrorReport() const { return errorReport_; }
    SubmissionReportPage* Report() const { return report_; }
    QStackedWidget* Pages() const { return pages_; }
    QTabBar* Steps() const { return steps_; }
    // The caption of the page shown: "Step 1 (Main submit)", ...
    QString StepCaption() const;

    // The PAD generation window with its text (set by the main window);
    // none: the step is left out.
    std::function<void(const QString& text)> showPadGeneration;
    // The Pre-Submission Warning; replaceable so that tests answer it.
    // True: "Ignore and Proceed".
    std::function<bool(const CategoryWarning&)> askWarning;

signals:
    void statusChanged(const QString& text);
    // The wizard sends the user to another main tab (the Sites tab after
    // "Stop Submission", the Product tab after "&Complete Submission").
    void tabRequested(int index);
    // A pass has ended and the wizard moved on.
    void passEnded();
    // The wizard has shown a new page.
    void pageShown(int page);

private:
    friend class SubmitTabEvents;
    RunPage* CurrentRunPage() const;
    void ShowState();
    void ShowLists();
    void ScheduleRefresh();
    void Refresh();
    void RunEnded(const RunSummary& summary);
    void SiteSaved(int siteIndex);
    void AfterStep();
    void ShowNewPasswordsPage();
    void ShowReportPage();
    void StartCaptchaStage();
    void ShowErrorReportPage();
    void CaptchaFinished();
    void SaveResumeRecords();
    void PlaySound();
    bool ValidateLinks();

    Application& app_;
    UiDispatcher& dispatcher_;
    std::mutex shared_;
    SubmissionWizard wizard_;
    std::unique_ptr<class SubmitTabEvents> events_;
    std::unique_ptr<SubmissionRun> run_;
    bool refreshPosted_ = false;
    bool showingSteps_ = false;

    QTabBar* steps_;
    QStackedWidget* pages_;
    RunPage* mainRun_;
    CaptchaPage* captcha_;
    NewPasswordsPage* newPasswords_;
    RunPage* finalRun_;
    ErrorReportPage* errorReport_;
    SubmissionReportPage* report_;
    QTimer* clock_;
};

} // namespace quillon
