#pragma once
// The state and stage logic of the Submit tab: the checks made on entering
// it (product check, ticked sites, sites without a category), the Start /
// Pause / Resume button, the site queue of a pass, the busy flag, the
// submission clock, the move to the next stage when a run ends or is
// stopped, and taking up an interrupted submission from its resume files.
// It owns no window and no thread: the Submit tab shows it and runs the
// passes it prepares (SubmissionRun), and tells it how they ended.
//
// Threads: every member is used from the thread of the program's windows.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/RecordExamination.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "engine/RunEvents.h"

namespace quillon {

class SiteList;
class ProductRecord;
class AccountStore;
struct AccountDefaults;

// A row of the new-passwords page: the account of a site that mailed its
// login or password to the user.
struct NewPasswordRow {
    std::string site;
    std::string login;
    std::string password;
    std::string loginIs; // "LOGIN" or "E-MAIL"
    std::string validate; // "VALIDATE" when the site validates new accounts

    bool operator==(const NewPasswordRow&) const = default;
};

// The figures of the "Pre-Submission Warning": ticked sites in the ready
// state, by their category cell.
struct CategoryWarning {
    int fastCategory = 0; // "Selected via Fast Category"
    int manual = 0; // "Selected Manually:"
    int notAvailable = 0; // "No Category Selection Available:"
    int unselected = 0; // "Left unselected:"

    // The warning is shown when at least one site is left unselected.
    bool Needed() const { return unselected > 0; }
    int Ready() const { return manual + notAvailable; }
    // "Ready for submission:": "4 (80%)".
    std::string ReadyText() const;

    bool operator==(const CategoryWarning&) const = default;
};

class SubmissionWizard {
public:
    // Stages (ResumeData keeps 1 to 3).
    static constexpr int kMainSubmit = ResumeData::kMainSubmit;
    static constexpr int kNewPasswords = ResumeData::kNewPasswords;
    static constexpr int kFinalSubmit = ResumeData::kFinalSubmit;
    static constexpr int kErrorReport = 4;
    static constexpr int kSubmissionReport = 5;

    // The pages of the Submit tab.
    enum class Page {
        MainSubmit,
        Captcha,
        NewPasswords,
        FinalSubmit,
        ErrorReport,
        SubmissionReport
    };
    // What the Start button does, by its caption.
    enum class StartAction {
        StartRun,
        Pause,
        Resume
    };

    static constexpr std::string_view kStart = "Start";
    static constexpr std::string_view kPause = "Pause";
    static constexpr std::string_view kResume = "Resume";
    static constexpr std::string_view kIdleSite = "None";
    static constexpr std::string_view kIdleAction = "Idle";

    static constexpr std::string_view kFaultyProductMessage =
        "Quillon is unable to proceed with submission.\n\nEntered product data is incorrect or incomplete. "
        "Open the flashing tabs in order to locate fields that require correction. Point your mouse cursor "
        "on flashing fields to learn more about corrections that has to be made.";
    static constexpr std::string_view kNoSitesMessage =
        "Quillon is unable to proceed with submission\n\nNo sites were selected. Please return to \"Sites\" "
        "tab and mark sites you'd like your product to be submitted to.";
    static constexpr std::string_view kStartStatus = "Click on \"Start\" button to start submission.";
    static constexpr std::string_view kStopQuestion = "Are you sure you want to stop current submission?";
    static constexpr std::string_view kNewPasswordsStatus =
        "Enter account logins and passwords for sites listed above(they were sent to you via e-mail).";
    static constexpr std::string_view kVersionChangedPadText =
        "Before you can proceed with your product submission, you have to generate a new PAD file and upload it "
        "to your website's FTP server, because your product version has been changed. You can skip the step of "
        "the PAD file uploading if you would like to upload it manually.";
    static constexpr std::string_view kNoPadText =
        "The product information has been enterend without using of PAD file, so it must be generated and "
        "uploaded to your server before you proceed with your submission. You can skip the step of the PAD file "
        "uploading if you wish to upload it manually.";

    struct Buttons {
        bool start = false;
        bool skip = false;
        bool stop = false;
        bool operator==(const Buttons&) const = default;
    };

    // What entering the Submit tab found.
    struct EnterResult {
        // An information box to show ("unable to proceed"); empty: none.
        std::string message;
        // The faults of the product check.
        std::vector<FlaggedField> faults;
        // The Pre-Submission Warning, when it must be shown.
        std::optional<CategoryWarning> warning;
        // Sites unticked because they need a category and have none.
        Lines untickedSites;
        // The PAD generation window's text, when a new PAD file must be
        // made before the submission; empty: none.
        std::string padGeneration;
    };

    SubmissionWizard(SiteList& list, ProductRecord& record);

    // The warning's figures over the ticked rows in the ready state.
    static CategoryWarning CountCategories(const SiteList& list);
    // The resume question for a product.
    static std::string ResumeQuestion(std::string_view productName, std::string_view version);

    // Entering the Submit tab: the checks, the counters reset (unless
    // resuming) and the buttons set. examine: the account defaults for the
    // product check.
    EnterResult Enter(const ExamineOptions& examine = {});
    // "Stop Submission" in the Pre-Submission Warning: nothing can start.
    void RefuseStart();

    // The Start button of the current run page: the caption moves on
    // ("Start" -> "Pause" -> "Resume" -> "Pause") and the action is given.
    StartAction PressStart();
    // Prepares the pass that PressStart's StartRun begins: at the main
    // submit the queue is the ticked sites in list order, the record lists
    // are emptied and the clock starts; the final submit keeps the queue.
    // busy is set. Gives the run's state.
    ResumeData BeginPass();

    // Stop answered yes: the start button comes back, Skip and Stop go.
    void Stopped();
    // The pass has ended (on its own or stopped): the lists and counters
    // are taken from the run, then the next step.
    void PassEnded(const RunSummary& summary, const ResumeData& state);
    // Go to next step; aborted: the pass was stopped.
    void NextStep(bool aborted);

    // The submission clock's second: adds one while busy; false when the
    // clock should stop.
    bool Tick();

    // Takes the run page values of the current stage from a run's state.
    void TakeRunState(const ResumeData& state);

    // Whether the main window may leave the Submit tab.
    bool CanLeave() const;
    // Whether the user may open a page of the Submit tab by its step tab.
    bool CanOpen(Page target) const;

    // The CAPTCHA stage has ended ("Proceed" on its last page or "Skip
    // Captcha"): with sites waiting for new passwords the main-submit page
    // comes back with the pages open, so that "Step 2 (New passwords)" and
    // the final submit follow; otherwise stage 3, then the error or
    // submission report.
    void CaptchaEnded();
    // The requests, bytes and e-mails of a run that is no pass of its own
    // (a CAPTCHA run) join the statistics.
    void AddTraffic(const RunStatistics& run);
    // Whether a site's latest word in the Log lists is Failed, Error or
    // Timeout.
    bool AnySiteFailed() const;

    // Showing the new-passwords page: stage 2; the list's sites are ticked
    // (every other site unticked); the rows, sorted by site name, come from
    // the account list. Gives the rows.
    std::vector<NewPasswordRow> ShowNewPasswords(const AccountStore& accounts);
    // "Proceed" on the new-passwords page: the defaults and the rows go into
    // the account list, the queue is the ticked sites, and the final-submit
    // page follows (ShowFinalSubmit).
    void ProceedNewPasswords(const std::vector<NewPasswordRow>& rows, const AccountDefaults& defaults,
                             AccountStore& accounts);
    // Showing the final-submit page.
    void ShowFinalSubmit();
    // "P&roceed" on the error report page.
    void ProceedErrorReport();
    // "&Complete Submission": the submission is over; the product's
    // submitted version becomes its current version.
    void Complete();
    // The state the resume files keep now.
    ResumeData ResumeState() const;

    // The resume offer: the open product's Resume folder holds a submission.
    static bool HasInterrupted(const std::filesystem::path& resumeFolder);
    // Declined: the resume files go.
    static void DropInterrupted(const std::filesystem::path& resumeFolder);
    // Accepted: the records are read back, the queued sites ticked (every
    // other site unticked) and the page of the restored stage chosen.
    ResumeFiles::OpenResult ResumeInterrupted(const std::filesystem::path& resumeFolder);

    // The run page of the current stage.
    StagePage& CurrentPage() { return stage == kFinalSubmit ? finalPage : mainPage; }
    const StagePage& CurrentPage() const { return stage == kFinalSubmit ? finalPage : mainPage; }

    // --- State ---
    int stage = kMainSubmit;
    Page page = Page::MainSubmit;
    bool busy = false;
    bool resuming = false;
    bool captchaActive = false;
    bool stepLock = false;
    bool warningPending = false;
    bool stopped = false; // the current result word is "Abort"
    Buttons buttons;
    std::string startCaption{kStart};
    std::string status; // the status bar text
    int numberToSubmit = 0;
    std::int64_t seconds = 0; // submission seconds
    int errorCount = 0;
    Lines queue; // the site queue
    Lines pending; // the new-password list
    Lines captchaSites; // the CAPTCHA list
    Lines httpErrors; // site, reason, ...
    std::vector<std::pair<std::string, std::string>> siteErrors;
    RunStatistics statistics;
    StagePage mainPage;
    StagePage finalPage;
    std::filesystem::path runFolder;

private:
    void ShowReport();
    Lines TickedSites() const;
    void ClearLists();

    SiteList& list_;
    ProductRecord& record_;
};

} // namespace quillon
