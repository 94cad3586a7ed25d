#pragma once
// What the site database update tells its front end while it runs, and the
// one question it asks. Every call but Received comes on the thread that runs
// the update; Received comes on the HTTP client's own thread. A window hands
// them over to its own thread. Every function has a default that does
// nothing (or answers No).
#include <string>

namespace quillon {

class SiteUpdateEvents {
public:
    virtual ~SiteUpdateEvents() = default;
    // The status line ("Connecting to host...", "Downloading Alpha...").
    virtual void Status(const std::string& text) { (void)text; }
    // The site being downloaded ("None" at start, "none" at the end).
    virtual void CurrentSite(const std::string& name) { (void)name; }
    // Sites to download (new and updated) and downloaded so far.
    virtual void Counters(int total, int downloaded) {
        (void)total;
        (void)downloaded;
    }
    // Bytes of the running request's answer so far (for the current bar).
    virtual void Received(long long bytes) { (void)bytes; }
    // One request failed; file is what was asked for, reason says why.
    virtual void AttemptFailed(const std::string& file, const std::string& reason) {
        (void)file;
        (void)reason;
    }
    // An error that ends the run, to be shown as an error box.
    virtual void Error(const std::string& message) { (void)message; }
    // The newer-version question; true for Yes.
    virtual bool AskNewVersion(const std::string& question) {
        (void)question;
        return false;
    }
    // Yes to the question: open the download page in the browser.
    virtual void OpenDownloadPage(const std::string& url) { (void)url; }
};

} // namespace quillon
