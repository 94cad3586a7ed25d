/*
 * Builds a submission run's environment and the open product's resume folder from the Application.
 * The environment points at the Application's site table, record and accounts, so the Application
 * must outlive the run. When link validation is on, it also gets a link-check step that the run
 * calls.
 */
#include "application/SubmissionSetup.h"

#include "application/Application.h"
#include "core/text/FileIO.h"

namespace quillon {

std::filesystem::path OpenProductResumeFolder(const Application& app) {
    return ResumeData::Folder(app.core.Folder(), app.files.currentCompany, app.files.currentProduct);
}

RunEnvironment MakeRunEnvironment(Application& app, std::mutex* shared,
                                  std::function<void(const LinkCheckRow&)> failedLink) {
    const Settings& prefs = app.core.Prefs();
    RunEnvironment env(app.core.Folder());
    env.sites = &app.sites;
    env.record = &app.record;
    env.accounts = &app.accounts;
    env.shared = shared;
    env.settings = prefs;
    env.config = EngineConfig::Load(app.core.Folder());
    env.inputs.accounts = app.accounts.RunDefaults(app.record.General_Email);
    // |LocalIP| sends the first of these that is not 0.0.0.0.
    env.inputs.localIPs = app.core.LocalIPs();
    // The state file sits in the open product's folder. With no product current, ProductFolder()
    // is empty and the lookup starts from an empty path.
    env.stateFile = ResolveNoCase(app.ProductFolder(), SiteTable::kStateFile);
    env.resumeFolder = OpenProductResumeFolder(app);
    // With Validate_Links off, validateLinks stays empty.
    if (prefs.Validate_Links) {
        const HttpClientConfig http = SubmissionRun::HttpConfig(prefs);
        ProductRecord* record = &app.record;
        // The lambda copies the HTTP configuration and keeps only pointers to the record and the
        // mutex, so it runs later on the run's thread without touching prefs.
        env.validateLinks = [record, http, shared, failedLink = std::move(failedLink)] {
            std::vector<LinkCheckRow> rows;
            {
                // The lock is default-constructed (holds nothing) when shared is null. It is held
                // only while the links are collected, so the network checks run without the shared
                // mutex.
                std::unique_lock<std::mutex> lock;
                if (shared) lock = std::unique_lock(*shared);
                rows = ProductLinks(*record);
            }
            HttpClient client(http);
            const bool passed = CheckLinks(rows, client);
            // failedLink is told of failures only after every link has been checked. The result of
            // CheckLinks alone decides whether the run may go on.
            if (failedLink)
                for (const auto& row : rows)
                    if (row.result == LinkCheckRow::Result::Failed) failedLink(row);
            return passed;
        };
    }
    return env;
}

} // namespace quillon
