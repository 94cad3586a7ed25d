#include "captcha/CaptchaWorker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace fs = std::filesystem;

CaptchaWorker::CaptchaWorker(CaptchaRequests& requests, EnvironmentFactory factory, CaptchaEvents& events)
    : requests_(requests), factory_(std::move(factory)), events_(events) {}

CaptchaWorker::~CaptchaWorker() { Stop(); }

void CaptchaWorker::Start() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) return;
    active_ = true;
    thread_ = std::thread([this] { Loop(); });
}

void CaptchaWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        active_ = false;
        if (run_) run_->Stop();
    }
    requests_.Stop();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool CaptchaWorker::Active() const {
    std::lock_guard lock(mutex_);
    return active_;
}

std::string CaptchaWorker::ImageExtension(std::string_view captchaImage) {
    const std::string lower = LowerCase(captchaImage);
    for (std::string_view ext : kExtensions)
        if (lower == ext) return lower;
    return "png";
}

std::string CaptchaWorker::ImageFileName(std::string_view site, std::string_view captchaImage) {
    std::string name(site);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") name = "_";
    return name + "." + ImageExtension(captchaImage);
}

void CaptchaWorker::Loop() {
    // The lowest priority for this thread (and the runs it makes on it).
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
    while (auto request = requests_.WaitFirst()) {
        if (!Active()) break;
        try {
            Serve(*request);
        } catch (const std::exception&) {
            // A run that could not be made: the slot is given back to the
            // user, who may try again.
            requests_.RemoveServed(request->id);
            if (!Active()) break;
            if (request->kind() == CaptchaRequests::Kind::Refresh)
                events_.SlotReady(request->site(), {}, {});
            else if (request->kind() == CaptchaRequests::Kind::Submit)
                events_.SlotFailed(request->site(), {});
        }
        requests_.RemoveServed(request->id); // when Serve returned early
    }
}

void CaptchaWorker::Serve(const CaptchaRequests::Request& request) {
    const CaptchaRequests::Kind kind = request.kind();
    const std::string site = request.site();
    if (kind == CaptchaRequests::Kind::None || site.empty()) return;

    RunEnvironment env = factory_();
    RunOptions options;
    options.mode = kind == CaptchaRequests::Kind::Refresh ? RunMode::CaptchaRefresh : RunMode::CaptchaSubmit;
    options.parallel = 1;
    if (kind == CaptchaRequests::Kind::Submit) options.captchaCode = request.code;
    ResumeData state;
    state.queue = {site};
    SiteTable* const sites = env.sites;
    std::mutex* const shared = env.shared;
    SubmissionRun run(std::move(env), options, std::move(state), nullptr);
    {
        std::lock_guard lock(mutex_);
        if (!active_) return;
        run_ = &run;
    }
    run.Run();
    {
        std::lock_guard lock(mutex_);
        run_ = nullptr;
        if (!active_) return;
    }
    // Served: the request leaves the queue before the page hears of it.
    requests_.RemoveServed(request.id);
    const RunSummary summary = run.Summary();
    events_.RunTraffic(summary.statistics);
    if (summary.stopped) return;
    if (kind == CaptchaRequests::Kind::Refresh) {
        const fs::path image = CopyPicture(sites, shared, site, summary.lastFile);
        events_.SlotReady(site, image, summary.lastAction);
    } else if (summary.lastSiteSucceeded) {
        events_.SlotComplete(site, summary.lastAction);
    } else {
        events_.SlotFailed(site, summary.lastAction);
    }
}

fs::path CaptchaWorker::CopyPicture(SiteTable* sites, std::mutex* shared, const std::string& site,
                                    const fs::path& downloaded) {
    if (downloaded.empty()) return {};
    std::string captchaImage;
    if (sites) {
        std::unique_lock<std::mutex> lock;
        if (shared) lock = std::unique_lock(*shared);
        const int index = sites->FindDBIndex(site);
        if (index >= 0) captchaImage = (*sites)[index].CaptchaImage;
    }
    const fs::path target = downloaded.parent_path() / ImageFileName(site, captchaImage);
    std::error_code ec;
    fs::remove(target, ec);
    if (!fs::is_regular_file(downloaded, ec)) return {};
    // Written beside the target and renamed into place.
    const fs::path temp = target.string() + ".tmp";
    fs::copy_file(downloaded, temp, fs::copy_options::overwrite_existing, ec);
    if (ec) return {};
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        return {};
    }
    return fs::file_size(target, ec) > 0 && !ec ? target : fs::path();
}

} // namespace quillon
