// A run killed with SIGKILL at random moments and resumed each time: every
// queued site is submitted exactly once in all, except that a site in
// progress at a kill may be submitted again by the resumed run; the resume
// files always describe a state some run really reached.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <thread>

#include "../sites/SitesTestSupport.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "engine/RunRecords.h"

namespace quillon {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

constexpr std::string_view kProduct = "Tool 2.0";
const year_month_day kDate{year{2024}, month{3}, day{5}};

Lines SiteNames(int n) {
    Lines names;
    for (int i = 0; i < n; ++i) names.push_back("Site" + std::to_string(i));
    return names;
}

// What a submission run does with its records, in the order it does it.
// The "submission" of a site is one line in the submitted file, standing
// for the request that gives the site the product.
void RunQueue(const fs::path& root, const fs::path& submitted, int siteCount, RecordSync sync) {
    DataFolder folder(root);
    const fs::path resumeFolder = ResumeData::Folder(folder, "Acme", kProduct);
    ResumeData state;
    if (ResumeData::HasResumeData(resumeFolder)) {
        if (!ResumeFiles::OpenResumeInfo(resumeFolder, state).ok) _exit(3);
    } else {
        state.queue = SiteNames(siteCount);
        state.mainSubmit.left = std::to_string(siteCount);
    }
    ResumeFiles files(resumeFolder, sync);
    RunRecords records(folder, kProduct, kDate, sync);
    records.Start();
    StagePage& page = state.mainSubmit;
    int processed = std::stoi(page.processed);
    files.SaveResumeInfo(state); // run start
    while (!state.queue.empty()) {
        const std::string site = state.queue.front();
        files.SaveResumeInfo(state); // before the site
        page.log.insert(page.log.begin(), LogRow{RunRecords::ClockTime(), site, " "});
        for (int p = 1; p <= 3; ++p) {
            page.details.insert(page.details.begin(), DetailRow{RunRecords::ClockTime(), site,
                                                                "Page " + std::to_string(p), "Done"});
            if (p == 2) AppendRecordText(submitted, site + "\r\n", RecordSync::System);
            records.AppendDetailRecord(page.details.front());
            ++state.statistics[RunStatistics::HttpRequests];
        }
        page.log.front().result = "Done";
        records.AppendResultRecord(page.log.front());
        ++processed;
        page.processed = std::to_string(processed);
        page.successful = page.processed;
        page.left = std::to_string(state.queue.size() - 1);
        page.progress = processed * 100 / siteCount;
        ++state.statistics[RunStatistics::SitesFinished];
        state.MarkFinished(site);
        files.SaveResumeInfo(state); // the site is done
    }
}

std::map<std::string, int> Counts(const Lines& lines) {
    std::map<std::string, int> counts;
    for (const auto& l : lines)
        if (!l.empty()) ++counts[l];
    return counts;
}

void CrashAndResume(RecordSync sync, int siteCount, int maxDelayMicros, int killLimit) {
    test::TempTree tree;
    const fs::path submitted = tree / "submitted.txt";
    DataFolder folder(tree.Root());
    const fs::path resumeFolder = ResumeData::Folder(folder, "Acme", kProduct);
    const Lines all = SiteNames(siteCount);
    std::mt19937 rng(std::random_device{}());
    std::map<std::string, int> allowance; // resubmissions a kill may explain
    int kills = 0;
    int midRun = 0;

    for (int attempt = 0;; ++attempt) {
        ASSERT_LT(attempt, killLimit + 60) << "the run never finished";
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                RunQueue(tree.Root(), submitted, siteCount, sync);
            } catch (...) {
                _exit(2);
            }
            _exit(0);
        }
        if (kills < killLimit) {
            // Every other kill waits for the run to submit a site first, so
            // that kills land all over a run and not only near its start.
            if (attempt % 2 == 1) {
                const long long before = std::max(0LL, FileSizeOf(submitted));
                auto running = [pid] {
                    siginfo_t info{};
                    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                           info.si_pid == 0;
                };
                while (FileSizeOf(submitted) <= before && running())
                    std::this_thread::sleep_for(microseconds(200));
            }
            std::this_thread::sleep_for(
                microseconds(std::uniform_int_distribution<int>(0, maxDelayMicros)(rng)));
            ::kill(pid, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), 0);
            if (midRun > 0) break;
            // The run finished before any kill caught it in the middle (a
            // fast disk): start again from nothing with shorter delays.
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(tree.Root())) fs::remove_all(entry.path(), ec);
            allowance.clear();
            kills = 0;
            maxDelayMicros = std::max(1, maxDelayMicros / 2);
            continue;
        }
        ASSERT_TRUE(WIFSIGNALED(status));
        ++kills;

        // What the next run will start from.
        const auto done = Counts(LoadLines(submitted));
        if (!ResumeData::HasResumeData(resumeFolder)) {
            EXPECT_TRUE(done.empty()) << "sites submitted before the first resume files";
            continue;
        }
        ResumeData state;
        ASSERT_TRUE(ResumeFiles::OpenResumeInfo(resumeFolder, state).ok);
        const Lines& queue = state.queue;
        if (!queue.empty() && queue.size() < all.size()) ++midRun;
        for (const auto& site : all) {
            const bool queued = std::find(queue.begin(), queue.end(), site) != queue.end();
            const bool sent = done.count(site) > 0;
            EXPECT_TRUE(queued || sent) << site << " lost after kill " << kills;
            if (queued && sent) {
                EXPECT_EQ(site, queue.front()) << site << " done but queued again after kill " << kills;
                ++allowance[site];
            }
        }
        // The counters and lists belong to the same moment as the queue.
        const int processed = std::stoi(state.mainSubmit.processed);
        EXPECT_EQ(processed + static_cast<int>(queue.size()), siteCount);
        EXPECT_EQ(state.mainSubmit.left, std::to_string(queue.size()));
        ASSERT_EQ(state.mainSubmit.log.size(), static_cast<size_t>(processed));
        for (const auto& row : state.mainSubmit.log) EXPECT_EQ(row.result, "Done");
        EXPECT_EQ(state.mainSubmit.details.size(), static_cast<size_t>(processed) * 3);
        EXPECT_EQ(state.statistics[RunStatistics::SitesFinished], processed);
        if (::testing::Test::HasFailure()) return;
    }

    const auto done = Counts(LoadLines(submitted));
    int extra = 0;
    for (const auto& site : all) {
        ASSERT_TRUE(done.count(site)) << site << " never submitted";
        EXPECT_LE(done.at(site), 1 + allowance[site]) << site;
        extra += done.at(site) - 1;
    }
    EXPECT_LE(extra, kills);
    ResumeData final;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(resumeFolder, final).ok);
    EXPECT_TRUE(final.queue.empty());
    EXPECT_EQ(final.mainSubmit.processed, std::to_string(siteCount));
    EXPECT_EQ(final.mainSubmit.progress, 100);

    // Every record line is whole; each site has at least one result line and
    // never more than it had submissions.
    const fs::path run = RunRecords::RunFolderPath(folder, kProduct, kDate);
    const std::string results = test::ReadRaw(run / "Result.txt");
    ASSERT_TRUE(results.ends_with("\r\n"));
    const auto resultCounts = Counts(SplitLines(results.substr(0, results.size() - 2)));
    for (const auto& [line, count] : resultCounts) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, std::regex("(Site\\d+) - Done"))) << line;
        EXPECT_LE(count, done.at(m[1])) << line;
    }
    for (const auto& site : all) EXPECT_TRUE(resultCounts.count(site + " - Done")) << site;
    const std::string details = test::ReadRaw(run / "DetailResult.txt");
    for (const auto& line : SplitLines(details.substr(0, details.size() - 2)))
        EXPECT_TRUE(std::regex_match(line, std::regex("Site\\d+ - Page [123] - Done"))) << line;
    std::printf("[          ] %d kills, %d sites submitted again\n", kills, extra);
    // Kills that left the queue part done: the test reached the middle of runs.
    EXPECT_GT(midRun, 0);
}

TEST(ResumeCrashTest, KilledRunsHandedToTheSystemResumeWithEverySiteOnce) {
    CrashAndResume(RecordSync::System, 60, 15000, 60);
}

TEST(ResumeCrashTest, KilledRunsFlushedToDiskResumeWithEverySiteOnce) {
    CrashAndResume(RecordSync::Disk, 20, 80000, 10);
}

} // namespace
} // namespace quillon
