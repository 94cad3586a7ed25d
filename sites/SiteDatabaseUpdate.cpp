/*
 * Brings the local site database in line with the server's. Run checks the program version,
 * fetches the server index, compares it with the local one, downloads a package for each added or
 * updated site, and drops outdated entries. It writes the local index after each step, so a run
 * that ends early keeps the work already done. Every server call goes through Request, a form POST
 * whose first answer line is either text or Base64 holding a ZIP. Stop sets stop_ and aborts the
 * client; errors and stops end the run by throwing RunEnded into Run's clean-up.
 */
#include "sites/SiteDatabaseUpdate.h"

#include <stdlib.h>

#include <system_error>
#include <utility>

#include "core/AppCore.h"
#include "core/Settings.h"
#include "core/archive/ZipArchive.h"
#include "core/net/ProxySettings.h"
#include "core/text/FileIO.h"
#include "sites/DownloadedPackage.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// Both are relative to the data folder: the local index, and the file each package is saved to
// before its rename.
constexpr std::string_view kIndexRelative = "Sites/sites.dat";
constexpr std::string_view kTempSite = "Sites/tempsite.dat";

// Ends the run through the clean-up (an error box was shown, or Stop).
struct RunEnded {};

// The leading number of a version line ("1.900 (2027-01-10)" gives 1.9).
double LeadingNumber(std::string_view line) {
    std::string text = TrimLeading(line);
    std::size_t n = 0;
    while (n < text.size() && ((text[n] >= '0' && text[n] <= '9') || text[n] == '.' || text[n] == ',')) ++n;
    return UpdateIndex::Revision(text.substr(0, n));
}

// Only the first line of an answer is used, so an archive must come as a single Base64 line.
std::string FirstLine(const std::string& body) {
    const auto end = body.find_first_of("\r\n");
    return end == std::string::npos ? body : body.substr(0, end);
}

// Errors, including a missing file, are ignored.
void RemoveQuietly(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

} // namespace

std::string SiteUpdateResult::StatusText() const {
    // A successful run gives kUpdated followed by, e.g., "2 sites added, 1 sites updated and 0
    // sites deleted."
    if (!successful) return std::string(SiteDatabaseUpdate::kFailed);
    return std::string(SiteDatabaseUpdate::kUpdated) + std::to_string(added.size()) + " sites added, " +
           std::to_string(updated.size()) + " sites updated and " + std::to_string(outdated.size()) +
           " sites deleted.";
}

SiteDatabaseUpdate::SiteDatabaseUpdate(DataFolder folder, fs::path tempFolder, SiteUpdateConfig config,
                                       SiteUpdateEvents& events)
    : folder_(std::move(folder)),
      temp_(std::move(tempFolder)),
      config_(std::move(config)),
      events_(events),
      http_(config_.http) {
    HttpEvents httpEvents;
    // Download progress is passed on as the running byte total. events_ is held by reference and
    // must outlive the update.
    httpEvents.onDocumentData = [this](std::string_view, std::int64_t total) { events_.Received(total); };
    http_.SetEvents(std::move(httpEvents));
}

void SiteDatabaseUpdate::Stop() {
    stop_ = true;
    // Aborting the client ends a request in progress, which Request then sees as stopped or
    // Aborted.
    http_.Abort();
}

HttpClientConfig SiteDatabaseUpdate::HttpConfig(const Settings& settings) {
    return HttpConfigFromSettings(settings);
}

SiteUpdateConfig SiteDatabaseUpdate::ConfigFrom(const Settings& settings) {
    SiteUpdateConfig config;
    config.server = settings.Database_Server;
    config.account = settings.Database_Account;
    config.key = settings.Database_Key;
    config.http = HttpConfig(settings);
    config.programVersion = std::string(AppCore::kVersion);
    if (!config.server.empty()) {
        config.downloadPage = config.server;
        if (config.downloadPage.find("://") == std::string::npos) config.downloadPage.insert(0, "http://");
        if (config.downloadPage.back() != '/') config.downloadPage += '/';
    }
    return config;
}

std::string SiteDatabaseUpdate::FormBody(std::string_view account, std::string_view key,
                                         std::string_view file) {
    return "username=" + UrlEncode(account, false) + "&userkey=" + UrlEncode(key, false) +
           "&site=" + UrlEncode(file, false);
}

std::string SiteDatabaseUpdate::PackageRequestName(std::string_view siteName) {
    return LowerCase(siteName) + ".dat";
}

std::string SiteDatabaseUpdate::VersionQuestion(std::string_view line, std::string_view ownVersion) {
    return "New version of Quillon was detected on server. Would you like to be forwarded to the download "
           "page?\n\nCurrent version:" +
           std::string(line) + "\nYour version: " + std::string(ownVersion);
}

bool SiteDatabaseUpdate::DecodeBase64(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        else if (c == '=') {
            // Padding may repeat and be followed by whitespace, but any data character after it
            // fails the decode.
            padding = true;
            continue;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        else
            return false;
        if (padding) return false; // data after the padding
        // Bits gather in buffer, and a byte is taken whenever eight are present; unsigned overflow
        // only drops high bits already output. E.g. four characters with one "=" give 18 bits: two
        // bytes out, with the last 2 bits dropped.
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return true;
}

SiteDatabaseUpdate::Answer SiteDatabaseUpdate::Request(const std::string& file, bool archive,
                                                       std::int64_t limit) {
    Answer answer;
    if (stop_) return answer;
    std::string base = config_.server;
    while (!base.empty() && base.back() == '/') base.pop_back();
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = HttpClient::NormalizeUrl(base) + "/getdbfile.php";
    request.body = FormBody(config_.account, config_.key, file);
    request.timeoutSeconds = config_.timeoutSeconds;
    request.maxAnswerBytes = limit;
    request.followRedirects = false;
    // Resets the progress shown for the new request.
    events_.Received(0);
    // Started, then the stop flag looked at again: a Stop that came while
    // the request was being set up still ends it at once.
    http_.Start(std::move(request));
    if (stop_) http_.Abort();
    http_.Wait();
    const HttpResult result = http_.LastResult();
    // A stopped or aborted request returns a failed answer without reporting a failed attempt.
    if (stop_ || result.outcome == HttpOutcome::Aborted) return answer;
    // Reports the attempt and returns answer as it stands, so flags set before the call, such as
    // unreadable, reach the caller.
    auto fail = [&](const std::string& reason) {
        events_.AttemptFailed(file, reason);
        return answer;
    };
    // Too large is tested before the outcome, so it is the reason reported whenever the client
    // flags it.
    if (result.answerTooLarge) return fail("the answer is larger than " + std::to_string(limit) + " bytes");
    if (result.outcome == HttpOutcome::TimedOut)
        return fail("no answer within " + std::to_string(config_.timeoutSeconds) + " seconds");
    if (result.outcome != HttpOutcome::Completed) return fail("no answer: " + result.error);
    if (result.statusCode != 200)
        return fail("the server answered " + std::to_string(result.statusCode) +
                    (result.reasonPhrase.empty() ? std::string() : " " + result.reasonPhrase));
    std::string line = FirstLine(result.body);
    // A first line shorter than kShortAnswer is refused for text and archive answers alike.
    if (line.size() < kShortAnswer)
        return fail("the answer is too short (" + std::to_string(line.size()) + " characters)");
    if (!archive) {
        answer.ok = true;
        answer.line = std::move(line);
        return answer;
    }
    std::string decoded;
    // unreadable marks the content as the fault, so Run can name this site instead of reporting a
    // database error.
    if (!DecodeBase64(line, decoded)) {
        answer.unreadable = true;
        return fail("the answer is not Base64 data (an error page?)");
    }
    answer.data = StripBeforeZip(decoded);
    if (answer.data.empty()) {
        answer.unreadable = true;
        return fail("the answer holds no ZIP archive");
    }
    answer.ok = true;
    return answer;
}

void SiteDatabaseUpdate::CheckVersion() {
    Status(std::string(kLoadingVersion));
    const Answer answer = Request("version.inf", false, kVersionLimit);
    // A failed version check is not an error; the run goes on to the index.
    if (!answer.ok) return;
    try {
        SaveFileString(temp_ / "version.inf", answer.line, 0, Durability::System);
    } catch (const IoError&) {
        // Only the comparison below needs the line.
    }
    // Only a higher server number asks; equal numbers count as up to date.
    if (LeadingNumber(answer.line) <= UpdateIndex::Revision(config_.programVersion)) return;
    if (events_.AskNewVersion(VersionQuestion(answer.line, config_.programVersion))) {
        events_.OpenDownloadPage(config_.downloadPage);
        // Accepting ends the run: Run sees stop_ and throws RunEnded, so the result reports it as
        // stopped.
        stop_ = true;
    }
}

void SiteDatabaseUpdate::SaveIndex() {
    try {
        SaveLines(folder_.Path(kIndexRelative), UpdateIndex::Join(local_));
    } catch (const IoError& e) {
        events_.Error(std::string("The site index could not be written: ") + e.what());
        // After the error box the run ends through Run's clean-up, with the index as last written.
        throw RunEnded{};
    }
}

bool SiteDatabaseUpdate::DownloadPackage(const std::string& siteName, bool& unreadable) {
    const fs::path tempSite = folder_.Path(kTempSite);
    // The request name is lower case, while the file put in place keeps siteName as given.
    const std::string file = PackageRequestName(siteName);
    unreadable = false;
    // unreadable keeps the cause of the latest failed attempt: it is set for bad content or a
    // refused package and cleared for save or rename failures.
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (stop_) return false;
        events_.CurrentSite(siteName);
        events_.Counters(total_, downloaded_);
        std::string status = "Downloading " + siteName + "...";
        if (attempt > 1) status += " Retry #" + std::to_string(attempt);
        Status(status);
        Answer answer = Request(file, true, kPackageLimit);
        if (stop_) return false;
        unreadable = answer.unreadable;
        if (!answer.ok) continue;
        try {
            SaveFileString(tempSite, answer.data);
        } catch (const IoError& e) {
            unreadable = false;
            events_.AttemptFailed(file, e.what());
            continue;
        }
        // The package is checked where it was saved, before it can replace the one in use.
        const std::string problem = DownloadedPackage::Problem(tempSite, siteName);
        if (!problem.empty()) {
            RemoveQuietly(tempSite);
            unreadable = true;
            events_.AttemptFailed(file, "the package is refused: " + problem);
            continue;
        }
        // One rename: the old package or the new one, never neither.
        std::error_code ec;
        fs::rename(tempSite, folder_.Path(std::string(DataFolder::kSites) + siteName + ".dat"), ec);
        if (ec) {
            RemoveQuietly(tempSite);
            unreadable = false;
            events_.AttemptFailed(file, "the package cannot be put in place: " + ec.message());
            continue;
        }
        ++downloaded_;
        events_.Counters(total_, downloaded_);
        return true;
    }
    return false;
}

void SiteDatabaseUpdate::CleanUp() {
    // Errors are ignored, so files that were never made cause no trouble.
    for (std::string_view name : {"Sites/tempinfo.dat", "Sites/tempsites.dat", "Sites/tempfastcats.dat",
                                  "Sites/tempfastinfo.dat", "Sites/sitesnew.dat", "Sites/tempsite.dat"})
        RemoveQuietly(folder_.Path(name));
    RemoveQuietly(temp_ / "sitesnew.dat");
    RemoveQuietly(temp_ / "sites.dat");
}

SiteUpdateResult SiteDatabaseUpdate::Run() {
    SiteUpdateResult result;
    stop_ = false;
    local_.clear();
    total_ = downloaded_ = 0;
    events_.CurrentSite("None");
    // Without an instance temporary folder (quillon-cli) the run makes one
    // of its own and removes it at the end.
    fs::path ownTemp;
    if (temp_.empty()) {
        std::string pattern = (fs::temp_directory_path() / "quillon-update-XXXXXX").string();
        // mkdtemp fills in the XXXXXX in place. On failure temp_ stays empty, and the run ends
        // with the IoError thrown below.
        if (::mkdtemp(pattern.data())) ownTemp = temp_ = pattern;
    }
    try {
        std::error_code ec;
        if (temp_.empty()) throw IoError("no temporary folder can be made");
        // Errors from create_directories are ignored here.
        fs::create_directories(temp_, ec);
        ForceFolders(folder_.Path(DataFolder::kSites));
        if (config_.server.empty()) {
            events_.Error("The address of the site database server is not set.");
            throw RunEnded{};
        }
        Status(std::string(kConnecting));
        CheckVersion();
        if (stop_) throw RunEnded{};

        // The server index: one more try when the first answer is unusable.
        Status(std::string(kLoadingIndex));
        const fs::path archive = temp_ / "sitesnew.dat";
        ZipArchive zip;
        zip.SetMemberLimit(16ull * 1024 * 1024);
        bool good = false;
        // At most two attempts, ending early on a readable archive or a stop. The old file is
        // removed first, so a failed try leaves no stale archive.
        for (int attempt = 0; attempt < 2 && !good && !stop_; ++attempt) {
            RemoveQuietly(archive);
            const Answer answer = Request("sites.dat", true, kIndexLimit);
            if (!answer.ok) continue;
            try {
                SaveFileString(archive, answer.data, 0, Durability::System);
            } catch (const IoError& e) {
                events_.AttemptFailed("sites.dat", e.what());
                continue;
            }
            // Readable here means the archive reports at least one member.
            good = zip.MemberCount(archive) >= 1;
            if (!good) events_.AttemptFailed("sites.dat", "the answer is not a readable archive");
        }
        if (stop_) throw RunEnded{};
        if (!good) {
            events_.Error(std::string(kIndexError));
            throw RunEnded{};
        }
        std::string serverText;
        if (!zip.ReadMember(archive, "sites.dat", serverText)) {
            events_.Error(std::string(kIndexMissing));
            throw RunEnded{};
        }
        std::vector<UpdateEntry> server = UpdateIndex::Parse(SplitLines(serverText, LineEnds::CrLfOrLf));
        // A name that cannot be a file name would lead the package outside Sites/.
        std::erase_if(server, [this](const UpdateEntry& e) {
            if (IsPlainFileName(e.name)) return false;
            events_.AttemptFailed("sites.dat",
                                  "the entry \"" + e.name + "\" is left out: not a usable site name");
            return true;
        });
        // The local index is read only after the server's is in hand, and SaveIndex writes it back
        // as sites complete.
        local_ = UpdateIndex::Parse(LoadLines(folder_.Path(kIndexRelative)));

        const UpdateDiff diff = UpdateIndex::Compare(local_, server);
        if (diff.Empty())
            Status(std::string(kNoUpdates));
        else
            Status("Found: " + std::to_string(diff.added.size()) + " new, " +
                   std::to_string(diff.updated.size()) + " updated, " + std::to_string(diff.outdated.size()) +
                   " outdated sites.");
        // Only added and updated sites are downloaded, so outdated ones do not count toward the
        // total.
        total_ = static_cast<int>(diff.added.size() + diff.updated.size());
        events_.Counters(total_, downloaded_);

        for (const std::string& name : diff.added) {
            if (stop_) throw RunEnded{};
            // Clears any tempsite.dat left behind by an earlier site.
            RemoveQuietly(folder_.Path(kTempSite));
            const UpdateEntry& entry = *UpdateIndex::Find(server, name);
            bool unreadable = false;
            // An added entry with revision 0 is recorded in the index without a download.
            if (entry.revision != 0 && !DownloadPackage(name, unreadable)) {
                if (!stop_) events_.Error(std::string(kDatabaseError));
                throw RunEnded{};
            }
            local_.push_back(entry);
            SaveIndex();
        }
        for (const std::string& name : diff.updated) {
            if (stop_) throw RunEnded{};
            bool unreadable = false;
            if (!DownloadPackage(name, unreadable)) {
                if (!stop_)
                    events_.Error(unreadable ? std::string(kSiteError) + name + "\nPlease try again."
                                             : std::string(kDatabaseError));
                throw RunEnded{};
            }
            *UpdateIndex::Find(local_, name) = *UpdateIndex::Find(server, name);
            SaveIndex();
        }
        if (stop_) throw RunEnded{};
        if (!diff.outdated.empty()) {
            // Only the index entries go; no package file is removed here.
            std::erase_if(local_, [&](const UpdateEntry& e) {
                for (const auto& name : diff.outdated)
                    if (e.name == name) return true;
                return false;
            });
            SaveIndex();
        }
        if (stop_) throw RunEnded{};
        events_.CurrentSite("none");
        result.successful = true;
        result.added = diff.added;
        result.updated = diff.updated;
        result.outdated = diff.outdated;
    } catch (const RunEnded&) {
    } catch (const IoError& e) {
        events_.Error(e.what());
    }
    // stopped means a stop came before success; a stop after the last check still counts as
    // successful.
    result.stopped = stop_ && !result.successful;
    // Clean-up runs on every path out of the try, including RunEnded and IoError.
    CleanUp();
    if (!ownTemp.empty()) {
        std::error_code ec;
        fs::remove_all(ownTemp, ec);
        // temp_ is cleared so the next Run makes a fresh folder.
        temp_.clear();
    }
    return result;
}

} // namespace quillon
