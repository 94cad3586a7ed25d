#pragma once
// The submission run: submits the open product to every site of a queue.
// For each site it walks the site's script pages, sends each page's request,
// judges the answers and records one result per site (Done, Exists,
// Pending, Failed, Error, Timeout or Abort), keeping the counters, the run
// records, the resume files, the site table and the account list current.
//
// Kinds of run: a submission pass (the main submit at stage 1 or the final
// submit at stage 3) processes its queue from the first page of each site;
// a CAPTCHA run processes one site from the page its record names for
// refreshing or submitting a CAPTCHA, with the Custom slots and cookie saved
// when the site was handed over, and reports no rows, counters or records.
//
// Threads and ownership:
//   - Start() runs the run on a thread of its own; Run() runs it on the
//     calling thread. With Parallel sites above 1 the run adds worker
//     threads, each with its own HTTP client (and so its own cookie text).
//   - The run owns its state (ResumeData: lists, counters, queue,
//     statistics; the CAPTCHA list; the error count) behind its own mutex.
//     State() and Summary() give copies from any thread.
//   - The site table, the product record and the account list belong to the
//     program. During a run the run writes the run fields of the site it
//     works on, loads site packages, stores accounts and takes the product's
//     site state to save, always while holding RunEnvironment::shared. The program
//     holds the same mutex whenever it touches those objects while a run is
//     active (the wizard keeps the user on the Submit tab, so that is rare).
//   - A saver thread (RunSaver) writes what a site's end leaves (record
//     lines flushed, the product's site state, the resume files) while the
//     lane starts its next site; the lane's next site waits for it before
//     its second request or any POST, e-mail or FTP page, and the run waits
//     for it before it ends.
//   - Events (RunEvents) are calls from the run's threads, one at a time.
//   - Pause, Resume, Skip and Stop may be called from any thread. They are
//     cooperative: a paused run halts before its next request (the request
//     under way finishes, its time-out clock stopped); Skip and Stop abort
//     the request under way at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "accounts/AccountStore.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "core/net/FtpClient.h"
#include "core/net/HttpClient.h"
#include "engine/EngineConfig.h"
#include "engine/RecordFileIO.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "engine/RunEvents.h"
#include "engine/RunRecords.h"
#include "engine/RunSaver.h"
#include "engine/ScriptPage.h"
#include "engine/TemplateVariables.h"
#include "engine/VariableContext.h"
#include "sites/SiteTable.h"

namespace quillon {

// The message of an e-mail page, substituted, in code page bytes.
struct MailPage {
    std::string recipient;
    std::string subject;
    Lines body;
};

// Sends an e-mail page's message: nullopt when the server accepted it, else
// the reason it was not sent.
using MailSender = std::function<std::optional<std::string>(const MailPage&)>;
// The link check before a submission pass: true lets the run go on.
using LinkValidator = std::function<bool()>;

struct RunEnvironment {
    explicit RunEnvironment(DataFolder dataFolder) : folder(std::move(dataFolder)) {}

    DataFolder folder; // run folders, states.dat
    SiteTable* sites = nullptr;
    ProductRecord* record = nullptr; // the open product
    AccountStore* accounts = nullptr; // null: common accounts, nothing stored
    // Guards the site table, the record and the account list (see above).
    // Null: the run uses a mutex of its own.
    std::mutex* shared = nullptr;
    Settings settings;
    EngineConfig config;
    // Account defaults, user name, local addresses, keyword limit; the
    // run fills in the date and the data folder.
    RunInputs inputs;
    // The product's site-state file (SaveSites); empty: not saved.
    std::filesystem::path stateFile;
    // The product's Resume folder; empty: no resume files are written.
    std::filesystem::path resumeFolder;
    RecordSync sync = RecordSync::Disk;

    // Optional parts.
    // The link check, called when Validate_Links is set; none: no check.
    LinkValidator validateLinks;
    // How e-mail pages are sent; none: through the SMTP server of the
    // settings (EmailPageAction), from the product's contact address.
    MailSender sendMail;
    // The program's FTP client that FTP pages open (FtpPageAction); none:
    // an FTP page's open fails.
    FtpClient* ftp = nullptr;
};

enum class RunMode {
    Submission,
    CaptchaRefresh,
    CaptchaSubmit
};

struct RunOptions {
    RunMode mode = RunMode::Submission;
    // Resumed submission: the run date comes from GetNowDate and the
    // counters from the state's page of the current stage.
    bool resuming = false;
    // Sites processed at once; 0 or less: the setting Parallel_Sites.
    int parallel = 0;
    // A CAPTCHA submit run: the code the user typed (code page bytes),
    // which |Captcha| expands to.
    std::string captchaCode;
};

class SubmissionRun {
public:
    // Result words.
    static constexpr std::string_view kDone = "Done";
    static constexpr std::string_view kExists = "Exists";
    static constexpr std::string_view kPending = "Pending";
    static constexpr std::string_view kFailed = "Failed";
    static constexpr std::string_view kError = "Error";
    static constexpr std::string_view kTimeout = "Timeout";
    static constexpr std::string_view kAbort = "Abort";
    // Current result words.
    static constexpr std::string_view kNone = "None";
    static constexpr std::string_view kSkip = "Skip";

    // Error texts kept with a failed site.
    static constexpr std::string_view kErrorLoadingSite = "Error Loading Site";
    static constexpr std::string_view kErrorProcessingSite = "Error Processing Site";
    // The most pages one site's script may walk in a run.
    static constexpr int kMaxSitePages = 200;
    static constexpr std::string_view kErrorConnecting = "Error connecting to host.";
    static constexpr std::string_view kErrorSendingMail = "Error sending e-mail.";
    static constexpr std::string_view kUserAbortError = "User Abort";

    // Page actions.
    static constexpr std::string_view kHttpAction = "HTTP operation";
    static constexpr std::string_view kMailAction = "Sending E-Mail";
    static constexpr std::string_view kFtpAction = "FTP operation";
    static constexpr std::string_view kFtpOpenFailed = "Error connecting host";

    // state: the wizard's lists and counters; its queue (the sites to do,
    // in order) and stage (1 or 3) drive the run. events may be null.
    SubmissionRun(RunEnvironment env, RunOptions options, ResumeData state, RunEvents* events);
    ~SubmissionRun(); // stops a run still going and waits for it
    SubmissionRun(const SubmissionRun&) = delete;
    SubmissionRun& operator=(const SubmissionRun&) = delete;

    // Starts the run on its own thread (once). Resumes a paused run.
    void Start();
    // Runs the whole run on the calling thread.
    void Run();
    // Waits until a started run has ended.
    void Wait();
    bool Finished() const;

    void Pause();
    void Resume();
    bool Paused() const;
    // Gives up the site named (when site is empty: the site under way that
    // started last): it ends with the word Abort. A POST or an e-mail under
    // way is let finish first. A paused run resumes.
    void Skip(std::string_view site = {});
    // Stop answered yes: no further site starts and the run ends. A GET, an
    // FTP page or a wait under way ends at once; that site's row says Abort
    // and it stays in the queue for a resumed run. A POST or an e-mail under
    // way finishes and the site ends with its real outcome (Abort when its
    // script had more pages), and so does a site that had sent a POST or an
    // e-mail before: such a site leaves the queue, it is never sent twice.
    void Stop();

    ResumeData State() const;
    RunSummary Summary() const;
    // The run folder (known once the run has started).
    std::filesystem::path RunFolder() const;

    // --- Rules, for the run and for tests ---
    // The status-bar text of a final word; reason follows an Error.
    static std::string StatusText(std::string_view word, std::string_view site, std::string_view reason = {});
    // processed * 100 / total rounded to the nearest whole number, a half to
    // the even neighbour; 0 when total is 0.
    static int Progress(int processed, int total);
    // The HTTP client settings of the preferences: proxy and time-out.
    static HttpClientConfig HttpConfig(const Settings& settings);
    // The stats-sum step on Custom slots: "a,b" appends slots 6 to 5+b to
    // slot a; values outside a 1..10, b 0..5 do nothing.
    static void CalculateStatsSum(VariableContext& ctx, std::string_view statsSum);

private:
    struct Lane;
    struct SiteRun;
    class SiteWalk;
    // How a site ended, for the run's bookkeeping.
    struct SiteEnd {
        SiteOutcome outcome;
        bool writeResult = false; // the site's line goes to Result.txt
        bool countsSuccessful = false; // counts in the Successful counter
        bool failedEnd = false; // counts as an error of the run
        bool pending = false; // joins the pending list
        std::filesystem::path lastFile; // the last page file it downloaded
        std::string lastAction; // its last page's status text
    };

    void RunStart();
    // The steps of RunStart.
    // The run's records (and resume files, unless a CAPTCHA run); the run
    // date, which a resumed submission pass takes from its earlier run.
    std::chrono::year_month_day OpenRunRecords();
    // Link validation before a submission pass; false when it did not pass.
    bool LinksValidated();
    // The lanes, one per site run side by side (no more than the run
    // order holds); with mutex_ held.
    void SetUpLanes();
    // The lists and counters at the start; with mutex_ held.
    void ResetCounters();
    // The product and run stages of the variables, computed once, and the
    // files to upload.
    void PrepareVariables(const std::chrono::year_month_day& date);
    void RunLane(Lane& lane);
    void RunEnd();
    // The counters, records and resume files after a site ended; gives the
    // ticket of the site's save (see RunSaver).
    std::uint64_t SiteEnded(const SiteEnd& end);

    // State helpers.
    std::string Word(const Lane& lane) const;
    void SetWord(Lane& lane, std::string_view word);
    bool StopRequested() const;
    void WaitWhilePaused();
    void StartPageRow(SiteRun& s);
    void FinishPage(SiteRun& s, std::string_view result, bool done);
    // Copies the site list's Category cells into the table (as SaveSites
    // does before writing); false when the product's state is not saved.
    bool TakeCategoryCells();
    // The product's site-state file text; none when it is not saved.
    std::optional<std::string> SiteStateText();
    void SyncRecords();
    // Queues the record lines and the resume files for saving (as they are
    // when the saver gets to them); gives the save's ticket.
    std::uint64_t SaveResume();
    // Writes a save (on the saver's thread).
    void WriteSave(const RunSaver::Save& save);
    // Before a request that may change a site: waits until the lane's last
    // site end is on the disk.
    void AwaitSaved(const Lane& lane);
    void Log(const std::string& text);
    bool Reporting() const { return options_.mode == RunMode::Submission; }
    std::mutex& Shared() { return env_.shared ? *env_.shared : ownShared_; }

    // Calls call with the events, one call at a time; a fault of the
    // display never ends the run.
    template <class F>
    void Emit(F&& call) {
        std::lock_guard lock(eventsMutex_);
        try {
            call(*events_);
        } catch (const std::exception&) {}
    }

    RunEnvironment env_;
    RunOptions options_;
    RunEvents* events_;
    RunEvents silent_;
    std::mutex ownShared_;
    std::mutex eventsMutex_;
    std::mutex ftpMutex_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    ResumeData data_;
    RunCounters counters_;
    int errorCount_ = 0;
    Lines captcha_;
    std::vector<std::pair<std::string, std::string>> siteErrors_;
    bool recordsFailed_ = false;
    bool linksRefused_ = false;
    bool lastSiteSucceeded_ = false;
    std::filesystem::path lastFile_;
    std::string lastAction_;
    bool paused_ = false;
    bool stop_ = false;
    bool finished_ = false;
    std::uint64_t startCount_ = 0; // sites started so far
    Lines order_; // the queue as the run found it
    std::size_t next_ = 0; // the next position of order_ to start
    std::vector<std::unique_ptr<Lane>> lanes_;

    std::optional<RunRecords> records_;
    std::optional<ResumeFiles> resume_;
    VariableContext base_; // product and run stages
    std::string programVersion_;
    std::string mailSender_;
    std::vector<std::filesystem::path> uploadFiles_;
    HttpClientConfig httpConfig_;
    // Writes the records, site state and resume files; declared after what
    // it writes, so that it ends first.
    std::unique_ptr<RunSaver> saver_;

    std::thread thread_;
    bool started_ = false;
};

} // namespace quillon
