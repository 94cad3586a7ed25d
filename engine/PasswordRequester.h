#pragma once
// Password retrieval: for every ticked account row whose site offers a
// lost-password form, fills that form once for every e-mail address (and,
// where the form asks for one, every login) the product may have used, with
// the site's .98 script (a first page, for cookies and hidden fields) and
// .99 script (the request). A site whose answer passes the .99 script's
// outcome check gets today's date in its Requested column and the product
// account file is written; for the site named by the engine settings'
// Request_Account_Site fragment the answer shows the account itself, which
// is stored.
//
// Threads and ownership:
//   - Start() runs the retrieval on a thread of its own; Run() runs it on
//     the calling thread. Stop() may be called from any thread: it aborts
//     the request under way at once and no further request starts.
//   - The site table, the product record and the account list belong to the
//     program. The retrieval reads them and writes the account list (and
//     loads site packages) only while holding RequesterEnvironment::shared;
//     the program holds the same mutex when it touches them while a
//     retrieval runs.
//   - Events (RequesterEvents) come from the retrieval's thread.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "accounts/AccountStore.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "core/text/TextHelpers.h"
#include "engine/EngineConfig.h"
#include "engine/RequestComposer.h"
#include "engine/RequesterEvents.h"
#include "engine/ScriptPage.h"
#include "engine/TemplateVariables.h"
#include "engine/VariableContext.h"
#include "sites/SiteTable.h"

namespace quillon {

struct RequesterEnvironment {
    explicit RequesterEnvironment(DataFolder dataFolder) : folder(std::move(dataFolder)) {}

    DataFolder folder; // Request/ and the log under Submits/
    SiteTable* sites = nullptr;
    ProductRecord* record = nullptr; // the open product
    AccountStore* accounts = nullptr;
    // Guards the site table, the record and the account list. Null: the
    // retrieval uses a mutex of its own.
    std::mutex* shared = nullptr;
    Settings settings; // proxy and HTTP_Expire
    EngineConfig config;
    // Account defaults and the like, as for a submission run; the date is
    // filled in by the retrieval.
    RunInputs inputs;
};

class PasswordRequester {
public:
    static constexpr std::string_view kDone = "Done";
    static constexpr std::string_view kNotFound = "Not Found";
    static constexpr std::string_view kAbortedMessage = "Passwords information request aborted.";
    static constexpr std::string_view kFinishedMessage =
        "Account information has been retrieved successfully.\n"
        "Check your e-mail boxes and enter received logins and passwords to the password list.";
    static constexpr std::string_view kAnswerFolder = "Request";
    // The script pages of a site's package.
    static constexpr int kFirstPage = 98;
    static constexpr int kRequestPage = 99;

    // events may be null.
    PasswordRequester(RequesterEnvironment env, RequesterEvents* events);
    ~PasswordRequester(); // stops a retrieval still going and waits for it
    PasswordRequester(const PasswordRequester&) = delete;
    PasswordRequester& operator=(const PasswordRequester&) = delete;

    // Starts the retrieval on its own thread (once).
    void Start();
    // Runs the whole retrieval on the calling thread.
    void Run();
    // Waits until a started retrieval has ended.
    void Wait();
    // Sets the abort flag and aborts the request under way.
    void Stop();
    bool Aborted() const { return abort_; }
    bool Finished() const { return finished_; }

    // --- Rules, for the retrieval and for tests ---
    // The names of the ticked rows whose site has CanRequest, in list order.
    static Lines RetrievalSites(const AccountStore& accounts, const SiteTable& sites);
    // The product's General, Support, Sales, Contact and Author e-mail
    // addresses, the default e-mail login, then the Login of every "E-MAIL"
    // row; without those that are empty, a single blank or lack an at
    // sign, and with only the last of each address (letter case ignored).
    static Lines EmailCandidates(const ProductRecord& record, const AccountStore& accounts);
    // The default login, then the Login of every "LOGIN" row; without empty
    // and single-blank ones, only the last of each (letter case ignored).
    static Lines LoginCandidates(const AccountStore& accounts);
    // Drops empty and single-blank texts (and, with needAt, texts without
    // an at sign), then every text that comes again later (letter case of
    // A to Z ignored).
    static Lines FilterCandidates(const Lines& candidates, bool needAt);
    // The Requested date, "dd-mmm-yy" ("05-Mar-24").
    static std::string FormatRequested(std::chrono::year_month_day date);
    // Request/<site>.htm0, the answer to the .98 page.
    std::filesystem::path FirstPageFile(std::string_view site) const;
    // Request/<site>.htm<n>, the answer to the site's n-th request (from 0).
    std::filesystem::path AnswerFile(std::string_view site, int n) const;

private:
    struct Site;
    void RunGuarded();
    void Prepare();
    // One site; true when an answer was judged a success.
    bool ProcessSite(const std::string& name, int position);
    bool SendFirstPage(Site& site);
    bool SendRequest(Site& site, const ScriptPage& page, int n, bool& sent);
    bool BuildRequest(Site& site, const ScriptPage& page, int pageNumber, const std::filesystem::path& file,
                      PageRequest& request);
    // Reads the account off an answer page and stores it.
    void ReadAccount(Site& site, const std::filesystem::path& answer);
    void SiteSucceeded(const std::string& name);
    void SetProgress(int percent);
    void Log(const std::string& text);
    std::mutex& Shared() { return env_.shared ? *env_.shared : ownShared_; }
    template <class F>
    void Emit(F&& call) {
        if (!events_) return;
        try {
            call(*events_);
        } catch (const std::exception&) {}
    }

    RequesterEnvironment env_;
    RequesterEvents* events_;
    std::mutex ownShared_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
    bool started_ = false;

    // Filled by Prepare.
    VariableContext base_;
    Lines sites_;
    Lines emails_;
    Lines logins_;
    std::chrono::year_month_day today_{};
    std::filesystem::path logFile_;
    std::unique_ptr<HttpClient> client_;
    RequestComposer composer_;
    int progress_ = -1;
};

} // namespace quillon
