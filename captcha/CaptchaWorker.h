#pragma once
// The CAPTCHA worker: a thread that serves the request queue one request at
// a time, in the order the buttons were pressed. Each request is a one-site
// run of the submission engine on the worker's own thread, from the site's
// refresh or submit step, with the script values and cookie the site had
// when it was set aside (the run restores and stores them). After a refresh
// the picture the run downloaded is copied to "<site>.<ext>" beside it.
//
// Threads: the events are called from the worker thread, one at a time;
// they must not touch windows (the desktop program posts them into its
// event loop). Start and Stop belong to the owner's thread.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "captcha/CaptchaRequests.h"
#include "engine/SubmissionRun.h"

namespace quillon {

class CaptchaEvents {
public:
    virtual ~CaptchaEvents() = default;
    // A refresh was served: image is the copied picture, empty when the
    // download gave nothing. action is the run's last action text.
    virtual void SlotReady(const std::string& /*site*/, const std::filesystem::path& /*image*/,
                           const std::string& /*action*/) {}
    // A submit was served: the site's script finished successfully.
    virtual void SlotComplete(const std::string& /*site*/, const std::string& /*action*/) {}
    // A submit was served and the script did not finish successfully.
    virtual void SlotFailed(const std::string& /*site*/, const std::string& /*action*/) {}
    // A run has ended (before the slot's event): its requests, bytes and
    // e-mails, for the submission's statistics.
    virtual void RunTraffic(const RunStatistics& /*statistics*/) {}
};

class CaptchaWorker {
public:
    // Gives the environment of one run (called on the worker thread for
    // every request; copying a prepared environment is the usual way).
    using EnvironmentFactory = std::function<RunEnvironment()>;

    // The picture extensions a site record may name; anything else is "png".
    static constexpr std::string_view kExtensions[] = {"png", "jpg", "jpeg", "gif", "bmp"};

    CaptchaWorker(CaptchaRequests& requests, EnvironmentFactory factory, CaptchaEvents& events);
    ~CaptchaWorker(); // Stop()
    CaptchaWorker(const CaptchaWorker&) = delete;
    CaptchaWorker& operator=(const CaptchaWorker&) = delete;

    // Starts the thread (once).
    void Start();
    // Ends the worker: no further request is served, the run under way is
    // stopped, queued requests are dropped; returns when the thread is gone.
    void Stop();
    bool Active() const;

    // The extension of the copied picture: the record's CaptchaImage when it
    // is one of kExtensions (letter case ignored; given in lower case),
    // otherwise "png".
    static std::string ImageExtension(std::string_view captchaImage);
    // The file name of a site's picture: "<site>.<ext>", with '/' and NUL in
    // the site name made '_' so that the file stays in its folder.
    static std::string ImageFileName(std::string_view site, std::string_view captchaImage);

private:
    void Loop();
    void Serve(const CaptchaRequests::Request& request);
    static std::filesystem::path CopyPicture(SiteTable* sites, std::mutex* shared, const std::string& site,
                                             const std::filesystem::path& downloaded);

    CaptchaRequests& requests_;
    EnvironmentFactory factory_;
    CaptchaEvents& events_;

    mutable std::mutex mutex_;
    bool active_ = false;
    SubmissionRun* run_ = nullptr; // the run under way, guarded by mutex_
    std::thread thread_;
};

} // namespace quillon
