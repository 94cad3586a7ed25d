// The CAPTCHA worker serving refresh and submit requests for the demo site
// PixelSoft on the download-site simulator, after a main-submit pass of
// the demo product has set the site aside.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <thread>
#include <mutex>

#include "application/Application.h"
#include "application/SubmissionSetup.h"
#include "captcha/CaptchaWorker.h"
#include "catalogue/PadImport.h"
#include "core/net/HttpClient.h"
#include "core/text/FileIO.h"
#include "tests/app/SubmitTestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// The worker's events as lines "Ready|Complete|Failed site [image]".
class Events : public CaptchaEvents {
public:
    // Each slot funnels into Add, so index i of lines, images and actions always describes the
    // same event; Complete and Failed store an empty path to keep the three vectors aligned.
    void SlotReady(const std::string& site, const fs::path& image, const std::string& action) override {
        Add("Ready " + site, image, action);
    }
    void SlotComplete(const std::string& site, const std::string& action) override {
        Add("Complete " + site, {}, action);
    }
    void SlotFailed(const std::string& site, const std::string& action) override {
        Add("Failed " + site, {}, action);
    }

    // Waits (bounded) for n events in all.
    bool WaitFor(size_t n) {
        std::unique_lock lock(mutex_);
        // The predicate is rechecked on every notify and on spurious wakeups. It returns false
        // only when fewer than n lines exist after 60 seconds, so a stuck worker fails the ASSERT
        // instead of blocking the test.
        return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return lines.size() >= n; });
    }
    std::vector<std::string> Lines() {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so the caller can compare it while the worker goes
        // on appending.
        return lines;
    }

    // Guards the three vectors below; Add changes them only while holding it.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines;
    // Picture paths and action texts run parallel to lines; the tests index them after WaitFor has
    // seen the matching count.
    std::vector<fs::path> images;
    std::vector<std::string> actions;

private:
    void Add(const std::string& line, const fs::path& image, const std::string& action) {
        std::lock_guard lock(mutex_);
        lines.push_back(line);
        images.push_back(image);
        actions.push_back(action);
        // Notifying after the push, under the same lock, lets every waiting WaitFor recheck its
        // count against the new size.
        changed_.notify_all();
    }
};

// Each test gets a fresh temp root, a simulator, a headless application that reaches the simulator
// as its HTTP proxy, the demo product opened, and one main pass already run, so the site is
// waiting for a code.
class CaptchaWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place, so pattern holds the created folder's
        // path afterwards.
        char pattern[] = "/tmp/quillon-captcha-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "sim");
        sim_ = std::make_unique<test::Simulator>(root_ / "sim", std::vector<std::string>{});
        // An empty port means the simulator did not come up; its log is printed to show why.
        ASSERT_FALSE(sim_->Port().empty()) << test::ReadAll(root_ / "sim/sim.log");

        const fs::path home = root_ / "home";
        fs::create_directories(home);
        DataFolder::Seed(home, QUILLON_DEFAULTS_DIR);
        DataFolder::Seed(home, QUILLON_DEMO_DIR);
        // Routes every request through the simulator as an HTTP proxy on its port, turns link
        // validation off and allows one site in parallel.
        SaveFileString(home / "Prefs.ini",
                       "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                       "<Proxy_Port>" +
                           sim_->Port() +
                           "</Proxy_Port>\r\n<HTTP_Expire>20</HTTP_Expire>\r\n"
                           "<Validate_Links>N</Validate_Links>\r\n<Parallel_Sites>1</Parallel_Sites>");
        app_ = std::make_unique<Application>(DataFolder(home), Application::Mode::Headless);
        ASSERT_TRUE(app_->RunStartup());
        auto& catalogue = app_->catalogue;
        catalogue.ShowProductTab();
        PadImport import(app_->files, app_->record, catalogue);
        // The import callback answers yes to every question; done must be true for the product to
        // exist in the catalogue.
        ASSERT_TRUE(import
                        .ImportPad(fs::path(QUILLON_SOURCE_DIR) / "data/demo/quillon-demo.xml",
                                   [](const std::string&) { return true; })
                        .done);
        catalogue.SelectCompany(catalogue.FindCompany("Quillon Demo Works"));
        catalogue.SelectProduct(catalogue.FindProduct("Quillon Demo"));
        // EditProduct opens the selected product, and the callback answers no to any question it
        // asks.
        ASSERT_TRUE(catalogue.EditProduct([](const std::string&) { return false; }).done);
        ASSERT_EQ(app_->record.Program_Name, "Quillon Demo");

        // The main pass sets PixelSoft aside for a code.
        ResumeData state;
        // Queueing this site alone limits the pass to a single submission target.
        state.queue = {"PixelSoft"};
        // The pass and the worker's later runs get environments built on the same mutex shared_,
        // which the tests lock before touching site records.
        SubmissionRun pass(MakeRunEnvironment(*app_, &shared_), {}, std::move(state), nullptr);
        pass.Run();
        const RunSummary summary = pass.Summary();
        // The pass must end with exactly this site set aside for a CAPTCHA; otherwise the worker
        // has nothing to serve.
        ASSERT_EQ(summary.captchaSites, Lines{"PixelSoft"});
        // The folder the pass wrote its files to; the worker's saved pictures are expected inside
        // it.
        runFolder_ = summary.runFolder;
        env_ = std::make_unique<RunEnvironment>(MakeRunEnvironment(*app_, &shared_));
        // The factory returns a copy of *env_ on each call, so changes to env_ made before a run,
        // such as HTTP_Expire in the Stop test, reach the worker. It captures this, so env_ must
        // outlive the worker.
        worker_ = std::make_unique<CaptchaWorker>(
            requests_, [this] { return *env_; }, events_);
    }

    void TearDown() override {
        // The worker goes first because its factory reads env_ and it reports into events_; the
        // simulator goes last, after the application that sends its traffic through it.
        worker_.reset();
        app_.reset();
        sim_.reset();
        std::error_code ec;
        // The error_code overload keeps cleanup from throwing. root_ stays empty when SetUp
        // stopped before assigning it.
        if (!root_.empty()) fs::remove_all(root_, ec);
    }

    // A control answer of the simulator.
    std::string Control(const std::string& path, const std::string& postBody = {}) {
        HttpClient client;
        // Talks to the simulator's control pages directly. A non-empty body turns the request into
        // a JSON POST.
        HttpRequest request = HttpRequest::Get("http://127.0.0.1:" + sim_->Port() + path);
        if (!postBody.empty()) {
            request.method = HttpMethod::Post;
            request.body = postBody;
            request.contentType = "application/json";
        }
        return client.Perform(request).body;
    }
    // The code of the picture the simulator served last.
    std::string LastCode() {
        // Reads the simulator's JSON by hand. It finds the "last" key, skips to the colon after it
        // and takes the text between the next two double quotes, so {"last": "k7Q"} yields k7Q. A
        // missing key or quote gives an empty string.
        const std::string json = Control("/_sim/captcha?site=pixelsoft");
        const auto key = json.find("\"last\"");
        if (key == std::string::npos) return {};
        const auto open = json.find('"', json.find(':', key) + 1);
        const auto close = json.find('"', open + 1);
        return open == std::string::npos || close == std::string::npos
                   ? std::string()
                   : json.substr(open + 1, close - open - 1);
    }
    // Counts the "pad_sha256" keys in the log, one per recorded submission; each search starts one
    // character past the previous hit.
    int Submissions() {
        const std::string json = Control("/_sim/submissions?site=pixelsoft");
        int n = 0;
        for (size_t at = json.find("\"pad_sha256\""); at != std::string::npos;
             at = json.find("\"pad_sha256\"", at + 1))
            ++n;
        return n;
    }
    // Counts request log entries for the captcha page, that is, picture downloads. The match needs
    // the exact spacing "page": "captcha" in the JSON.
    int PictureRequests() {
        const std::string json = Control("/_sim/requests?site=pixelsoft");
        int n = 0;
        for (size_t at = json.find("\"page\": \"captcha\""); at != std::string::npos;
             at = json.find("\"page\": \"captcha\"", at + 1))
            ++n;
        return n;
    }
    // Tests lock shared_ around calls to this, because it is the mutex the run environments were
    // built with.
    SitesR& PixelSoft() { return app_->sites[app_->sites.FindDBIndex("PixelSoft")]; }

    fs::path root_;
    std::unique_ptr<test::Simulator> sim_;
    std::unique_ptr<Application> app_;
    // Given to every RunEnvironment, so the tests' reads and writes of site data do not overlap
    // with the worker's runs.
    std::mutex shared_;
    fs::path runFolder_;
    std::unique_ptr<RunEnvironment> env_;
    // The queue the worker drains; the tests append refresh and submit requests to it.
    CaptchaRequests requests_;
    Events events_;
    std::unique_ptr<CaptchaWorker> worker_;
};

// ImageExtension lowercases a known picture type and falls back to png for anything else,
// including empty, script-like, path-like and dot-prefixed input.
TEST(CaptchaPictureNameTest, ExtensionComesFromAFixedSet) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"png", "png"}, {"JPG", "jpg"}, {"jpeg", "jpeg"}, {"Gif", "gif"},         {"bmp", "bmp"},
        {"", "png"},    {"php", "png"}, {"exe", "png"},   {"png/../../x", "png"}, {".png", "png"},
    };
    for (const auto& [given, ext] : cases) EXPECT_EQ(CaptchaWorker::ImageExtension(given), ext) << given;
    EXPECT_EQ(CaptchaWorker::ImageFileName("PixelSoft", "GIF"), "PixelSoft.gif");
    // Slashes become underscores and a name that is exactly .. becomes _, so the file stays in the
    // folder it is saved to.
    EXPECT_EQ(CaptchaWorker::ImageFileName("../up/x", "png"), ".._up_x.png");
    EXPECT_EQ(CaptchaWorker::ImageFileName("..", "bmp"), "_.bmp");
}

// The factory throws, so neither request can build a run. The refresh still reports Ready, with an
// empty image path, and the submit reports Failed. Both requests are consumed and the worker stays
// active.
TEST(CaptchaWorkerFaultTest, ARunThatCannotBeMadeGivesTheSlotBack) {
    CaptchaRequests requests;
    Events events;
    CaptchaWorker worker(
        requests, []() -> RunEnvironment { throw std::runtime_error("no environment"); }, events);
    requests.AppendRefresh("PixelSoft");
    requests.AppendSubmit("PixelSoft", "CODE");
    // Requests queued before Start are served once the worker runs.
    worker.Start();
    ASSERT_TRUE(events.WaitFor(2));
    EXPECT_EQ(events.Lines(), (std::vector<std::string>{"Ready PixelSoft", "Failed PixelSoft"}));
    EXPECT_TRUE(events.images[0].empty());
    EXPECT_EQ(requests.Size(), 0u);
    EXPECT_TRUE(worker.Active());
}

TEST_F(CaptchaWorkerTest, RefreshShowsThePictureAndTheTypedCodeCompletesTheSite) {
    // The runs leave the submission's resume files alone.
    const fs::path resume = OpenProductResumeFolder(*app_);
    // Snapshots of the pass's resume files, compared at the end to show that worker runs write
    // nothing there.
    const std::string sitesBefore = test::ReadAll(resume / "sites.dat");
    const std::string resumeBefore = test::ReadAll(resume / "resume.dat");
    // A non-empty resume.dat confirms that the pass left state worth protecting.
    ASSERT_FALSE(resumeBefore.empty());
    worker_->Start();
    requests_.AppendRefresh("PixelSoft");
    ASSERT_TRUE(events_.WaitFor(1));
    ASSERT_EQ(events_.Lines(), std::vector<std::string>{"Ready PixelSoft"});
    const fs::path image = events_.images[0];
    // The picture is saved in the pass's run folder under the site's name with the png extension.
    EXPECT_EQ(image, runFolder_ / "PixelSoft.png");
    const std::string png = test::ReadAll(image);
    ASSERT_GT(png.size(), 8u);
    // The first eight bytes must be the PNG signature, which shows that real image data was saved.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(events_.actions[0], "Loading the CAPTCHA image");
    EXPECT_EQ(requests_.Size(), 0u);
    {
        // The session cookie stays with the site for the submit.
        std::lock_guard lock(shared_);
        // The picture request must leave a name=value cookie on the site record, so the later
        // submit continues the same session. It is read under shared_ because runs update that
        // record.
        EXPECT_NE(PixelSoft().Cookie.find('='), std::string::npos) << PixelSoft().Cookie;
    }

    // The code comes from the simulator's control page for the picture it served last, not from
    // the image.
    const std::string code = LastCode();
    ASSERT_FALSE(code.empty());
    // A refresh alone submits nothing.
    EXPECT_EQ(Submissions(), 0);
    requests_.AppendSubmit("PixelSoft", code);
    ASSERT_TRUE(events_.WaitFor(2));
    EXPECT_EQ(events_.Lines()[1], "Complete PixelSoft");
    EXPECT_EQ(events_.actions[1], "Submitting program information");
    EXPECT_EQ(Submissions(), 1);
    // Stopping once all work is done must leave the worker inactive.
    worker_->Stop();
    EXPECT_FALSE(worker_->Active());
    // Byte-for-byte equality shows that neither worker run rewrote the resume state.
    EXPECT_EQ(test::ReadAll(resume / "sites.dat"), sitesBefore);
    EXPECT_EQ(test::ReadAll(resume / "resume.dat"), resumeBefore);
}

TEST_F(CaptchaWorkerTest, WrongCodeFailsAndAFreshPictureWithTheRightCodeCompletes) {
    worker_->Start();
    requests_.AppendRefresh("PixelSoft");
    ASSERT_TRUE(events_.WaitFor(1));
    const std::string code = LastCode();
    ASSERT_FALSE(code.empty());
    // A wrong code fails the site and records no submission.
    requests_.AppendSubmit("PixelSoft", code + "X");
    ASSERT_TRUE(events_.WaitFor(2));
    EXPECT_EQ(events_.Lines()[1], "Failed PixelSoft");
    EXPECT_EQ(Submissions(), 0);

    // A code is good for one try: the right one now needs a new picture.
    requests_.AppendRefresh("PixelSoft");
    // Only after the third event has arrived does LastCode return the new picture's code.
    ASSERT_TRUE(events_.WaitFor(3));
    const std::string fresh = LastCode();
    requests_.AppendSubmit("PixelSoft", fresh);
    ASSERT_TRUE(events_.WaitFor(4));
    EXPECT_EQ(events_.Lines(), (std::vector<std::string>{"Ready PixelSoft", "Failed PixelSoft",
                                                         "Ready PixelSoft", "Complete PixelSoft"}));
    EXPECT_EQ(Submissions(), 1);
}

// All four requests are queued before Start, so the worker must take them in the order they were
// appended.
TEST_F(CaptchaWorkerTest, QueuedRequestsAreServedInOrder) {
    // A picture type outside the known set is saved as png.
    {
        std::lock_guard lock(shared_);
        // A path-like picture type must still give a png file in the run folder and nothing two
        // folders up.
        PixelSoft().CaptchaImage = "../../evil";
    }
    requests_.AppendRefresh("PixelSoft");
    requests_.AppendRefresh("PixelSoft");
    // A wrong code between refreshes fails without holding up the requests behind it.
    requests_.AppendSubmit("PixelSoft", "WRONG");
    requests_.AppendRefresh("PixelSoft");
    worker_->Start();
    ASSERT_TRUE(events_.WaitFor(4));
    EXPECT_EQ(events_.Lines(), (std::vector<std::string>{"Ready PixelSoft", "Ready PixelSoft",
                                                         "Failed PixelSoft", "Ready PixelSoft"}));
    EXPECT_EQ(events_.images[3], runFolder_ / "PixelSoft.png");
    // Two parents above the run folder is where ../../evil would resolve; no file may appear
    // there.
    EXPECT_FALSE(fs::exists(runFolder_.parent_path().parent_path() / "evil"));
    EXPECT_EQ(requests_.Size(), 0u);

    // The last picture's code completes the site.
    requests_.AppendSubmit("PixelSoft", LastCode());
    ASSERT_TRUE(events_.WaitFor(5));
    EXPECT_EQ(events_.Lines()[4], "Complete PixelSoft");

    // Stop drops what is still queued.
    requests_.AppendRefresh("PixelSoft");
    requests_.AppendRefresh("PixelSoft");
    // Stop empties the queue, so the two refreshes queued just before it are dropped.
    worker_->Stop();
    EXPECT_EQ(requests_.Size(), 0u);
    EXPECT_FALSE(worker_->Active());
}

TEST_F(CaptchaWorkerTest, StopEndsTheRequestUnderWayAndDropsTheRest) {
    // The picture takes longer than any test may wait: only Stop ends it.
    Control("/_sim/site?site=pixelsoft",
            R"({"faults": [{"at": "captcha", "kind": "slow", "delay_ms": 300000}]})");
    // Set before Start; the worker's factory copies *env_ when it is called, so the run carries
    // this value.
    env_->settings.HTTP_Expire = 600;
    // Baseline count, because the setup pass may already have fetched pictures.
    const int before = PictureRequests();
    requests_.AppendRefresh("PixelSoft");
    requests_.AppendRefresh("PixelSoft");
    worker_->Start();
    // Polls up to 3000 times at 10 ms, about 30 seconds, until the first picture request reaches
    // the simulator.
    for (int i = 0; i < 3000 && PictureRequests() == before; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Exactly one picture request: the second refresh is still queued behind the slow one.
    ASSERT_EQ(PictureRequests(), before + 1);
    // Stop has to break off the blocked request; without that the test would hang for the
    // simulator's delay.
    worker_->Stop();
    EXPECT_FALSE(worker_->Active());
    EXPECT_EQ(requests_.Size(), 0u);
    // No events: the interrupted refresh reports neither Ready nor Failed, and the queued refresh
    // never runs.
    EXPECT_TRUE(events_.Lines().empty());
    // The count is unchanged, so the dropped refresh never reached the simulator.
    EXPECT_EQ(PictureRequests(), before + 1);
}

} // namespace
} // namespace quillon
