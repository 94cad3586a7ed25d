#pragma once
// The site database update: brings the local index Sites/sites.dat and the
// site packages in line with the database server's. It asks the server for
// version.inf, then for the zipped server index, compares the revisions,
// downloads the packages of new and changed sites (up to four attempts
// each), and drops the sites the server no longer lists.
//
// Requests are form POSTs to the server's /getdbfile.php (fields username,
// userkey, site) through the configured proxy, with certificates checked for
// https. Only the first line of an answer counts; one shorter than 11
// characters is a failed transfer. Index and packages come Base64-encoded.
//
// Nothing half-done reaches the data folder: a package is written to
// Sites/tempsite.dat, proved a readable archive whose entries all belong to
// its site, and only then renamed over the site's package; the local index
// is rewritten (atomically) after every package, so a run ended at any
// moment, even by kill -9, leaves the sites done so far and an index that
// loads. An answer that is not what was asked (an error page, a body past
// the size limit) fails that attempt and writes nothing.
//
// Run() runs on the calling thread; Stop() may be called from any thread and
// ends the run at once (the running request is aborted).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/DataFolder.h"
#include "core/net/HttpClient.h"
#include "sites/SiteUpdateEvents.h"
#include "sites/UpdateIndex.h"

namespace quillon {

struct Settings;

struct SiteUpdateConfig {
    // The server's address ("https://db.example.org" or "host:port/base");
    // requests go to it followed by "/getdbfile.php".
    std::string server;
    std::string account; // the user's account name at the server
    std::string key; // the user's account key
    HttpClientConfig http; // proxy and extra certificate authorities
    int timeoutSeconds = 60; // per request
    std::string programVersion = "1.853";
    std::string downloadPage; // opened on Yes to the newer-version question
};

struct SiteUpdateResult {
    bool successful = false;
    bool stopped = false;
    std::vector<std::string> added, updated, outdated;
    // The main window's status text after the run.
    std::string StatusText() const;
};

class SiteDatabaseUpdate {
public:
    static constexpr int kAttempts = 4;
    static constexpr std::size_t kShortAnswer = 11; // shorter answers fail
    static constexpr std::int64_t kVersionLimit = 64 * 1024;
    static constexpr std::int64_t kIndexLimit = 32ll * 1024 * 1024;
    static constexpr std::int64_t kPackageLimit = 4ll * 1024 * 1024;

    static constexpr std::string_view kConnecting = "Connecting to host...";
    static constexpr std::string_view kLoadingVersion = "Loading version information...";
    static constexpr std::string_view kLoadingIndex = "Loading site database index file...";
    static constexpr std::string_view kNoUpdates = "No updates was found.";
    static constexpr std::string_view kIndexError =
        "An error occurred while downloading the site database index. ";
    static constexpr std::string_view kIndexMissing = "Site database index download failed";
    static constexpr std::string_view kDatabaseError =
        "An error occurred while downloading the site database. Please try again.";
    static constexpr std::string_view kSiteError = "An error occurred while downloading the site: ";
    static constexpr std::string_view kUpdated = "Database updated successfully. ";
    static constexpr std::string_view kFailed = "Site database update failed.";

    SiteDatabaseUpdate(DataFolder folder, std::filesystem::path tempFolder, SiteUpdateConfig config,
                       SiteUpdateEvents& events);
    SiteDatabaseUpdate(const SiteDatabaseUpdate&) = delete;
    SiteDatabaseUpdate& operator=(const SiteDatabaseUpdate&) = delete;

    SiteUpdateResult Run();
    void Stop();
    bool Stopped() const { return stop_.load(); }

    // The proxy part of the settings as the update's requests use it.
    static HttpClientConfig HttpConfig(const Settings& settings);
    // The run's configuration from the settings: the server, account name
    // and key, the proxy, this program's version and, for the newer-version
    // question, the server's own front page as the download page.
    static SiteUpdateConfig ConfigFrom(const Settings& settings);
    // The form body of the request for file.
    static std::string FormBody(std::string_view account, std::string_view key, std::string_view file);
    // The request name of a site's package: the name in lower case and ".dat".
    static std::string PackageRequestName(std::string_view siteName);
    // The newer-version question for the server's version line.
    static std::string VersionQuestion(std::string_view line, std::string_view ownVersion);
    // Base64 (standard alphabet, padding optional, blanks ignored); false for
    // any other character.
    static bool DecodeBase64(std::string_view text, std::string& out);

private:
    // What one request brought.
    struct Answer {
        bool ok = false;
        bool unreadable = false; // the data came but is not what was asked
        std::string line; // the first line (version.inf)
        std::string data; // decoded archive bytes (index, packages)
    };
    Answer Request(const std::string& file, bool archive, std::int64_t limit);
    // Fetches a package into Sites/tempsite.dat with up to kAttempts
    // attempts and moves it into place; false when every attempt failed
    // (unreadable: the last one brought an unusable archive) or on Stop.
    bool DownloadPackage(const std::string& siteName, bool& unreadable);
    void CheckVersion();
    void SaveIndex();
    void CleanUp();
    void Status(const std::string& text) { events_.Status(text); }

    DataFolder folder_;
    std::filesystem::path temp_;
    SiteUpdateConfig config_;
    SiteUpdateEvents& events_;
    HttpClient http_;
    std::atomic<bool> stop_{false};
    std::vector<UpdateEntry> local_;
    int total_ = 0, downloaded_ = 0;
};

} // namespace quillon
