// Run folder, page files, Result.txt, DetailResult.txt, Debug/Log.txt and
// the date of the newest run folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../sites/SitesTestSupport.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "engine/RunRecords.h"

namespace quillon {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;
using test::ReadRaw;
using test::TempTree;

// Reference files for the two accumulated runs, under "run".
const fs::path kExpected = fs::path(QUILLON_SOURCE_DIR) / "tests/engine/records";

// Shorthand for building a calendar date from plain numbers.
year_month_day Ymd(int y, unsigned m, unsigned d) { return year_month_day{year{y}, month{m}, day{d}}; }

// Worked examples of the name: dots and commas dropped, outer spaces trimmed, "/", ":" and "\"
// removed, and the date written as dd-mm-yyyy with zero padding. The year 999 becomes "0999".
TEST(RunRecordsTest, RunFolderNameCleansTheProductAndFormatsTheDate) {
    struct Case {
        std::string product;
        year_month_day date;
        std::string name;
    } cases[] = {
        {"Tool 2.0, Pro", Ymd(2024, 3, 5), "Tool 20 Pro_05-03-2024"},
        {"  Editor  ", Ymd(2023, 12, 31), "Editor_31-12-2023"},
        {"a/b:c\\d", Ymd(999, 1, 9), "abcd_09-01-0999"},
        {"../..", Ymd(2024, 2, 29), "_29-02-2024"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunRecords::RunFolderName(c.product, c.date), c.name) << c.product;
    }
    TempTree tree;
    DataFolder folder(tree.Root());
    EXPECT_EQ(RunRecords::RunFolderPath(folder, "../..", Ymd(2024, 2, 29)),
              tree.Root() / "Submits" / "_29-02-2024");
}

// The window runs from today back to 30 days ago, inclusive. The newest run folder inside it wins,
// and with none the answer is today.
TEST(RunRecordsTest, GetNowDateFindsTheNewestRunFolderOfTheLast31Days) {
    const year_month_day today = Ymd(2024, 3, 2);
    // Counts back through sys_days, so month ends and the leap day fall out of the calendar:
    // 2024-03-02 minus 2 days is 2024-02-29.
    auto daysAgo = [&](int n) { return year_month_day{sys_days{today} - days{n}}; };
    struct Case {
        const char* what;
        std::vector<int> folders; // days before today
        year_month_day expected;
    } cases[] = {
        {"3 and 10 days ago", {10, 3}, daysAgo(3)},
        {"none", {}, today},
        {"31 days ago is too old", {31}, today},
        {"30 days ago is the last day looked at", {30, 45}, daysAgo(30)},
        {"today wins", {0, 1}, today},
        {"across a leap day", {2}, Ymd(2024, 2, 29)},
    };
    for (const auto& c : cases) {
        TempTree tree;
        DataFolder folder(tree.Root());
        for (int n : c.folders)
            fs::create_directories(tree.Root() / "Submits" /
                                   RunRecords::RunFolderName("Tool 2.0, Pro", daysAgo(n)));
        // Another product's folder and a file of the product's name are no run folders.
        fs::create_directories(tree.Root() / "Submits" / RunRecords::RunFolderName("Other", daysAgo(1)));
        // A regular file with a matching name 5 days ago. Were it counted, the "none" case would
        // give daysAgo(5) instead of today.
        test::WriteRaw(tree.Root() / "Submits" / RunRecords::RunFolderName("Tool 2.0, Pro", daysAgo(5)), "x");
        EXPECT_EQ(RunRecords::GetNowDate(folder, "Tool 2.0, Pro", today), c.expected) << c.what;
    }
}

TEST(RunRecordsTest, GetNowDateMatchesFolderNamesWithoutRegardToCase) {
    TempTree tree;
    DataFolder folder(tree.Root());
    // Both "submits" and the product part differ in case from what RunFolderName writes, yet the
    // folder is still found.
    fs::create_directories(tree.Root() / "submits" / "TOOL 20 PRO_01-03-2024");
    EXPECT_EQ(RunRecords::GetNowDate(folder, "Tool 2.0, Pro", Ymd(2024, 3, 7)), Ymd(2024, 3, 1));
}

// Two RunRecords on the same product and day append to the same files, not overwriting them. The
// second uses another sync mode, and the result must still match the reference bytes.
TEST(RunRecordsTest, RecordLinesOfTwoRunsOfTheDayAccumulateByteExact) {
    TempTree tree;
    DataFolder folder(tree.Root());
    const auto date = Ymd(2024, 3, 5);
    {
        RunRecords run(folder, "Tool 2.0, Pro", date);
        run.Start();
        // Start creates the run folder together with its Debug subfolder.
        EXPECT_TRUE(fs::is_directory(tree.Root() / "Submits/Tool 20 Pro_05-03-2024/Debug"));
        run.AppendDetailRecord({"10:00:00", "Alpha", "Checking listing", "Done"});
        run.AppendResultRecord({"10:00:00", "Alpha", "Exists"});
        run.AppendDetailRecord({"10:00:01", "Beta", "Entering login information", "Done"});
        run.AppendDetailRecord({"10:00:02", "Beta", "Submitting PAD file", "Done"});
        run.AppendResultRecord({"10:00:01", "Beta", "Done"});
        run.AppendDetailRecord({"10:00:03", "Gamma", "Submitting PAD file", "Failed"});
        run.AppendResultRecord({"10:00:03", "Gamma", "Failed"});
    }
    {
        RunRecords later(folder, "Tool 2.0, Pro", date, RecordSync::System);
        later.Start();
        later.AppendDetailRecord({"11:00:00", "Beta", "Sending E-Mail", "Exists"});
        later.AppendResultRecord({"11:00:00", "Beta", "Pending"});
    }
    const fs::path run = tree.Root() / "Submits/Tool 20 Pro_05-03-2024";
    EXPECT_EQ(ReadRaw(run / "Result.txt"), ReadRaw(kExpected / "run/Result.txt"));
    EXPECT_EQ(ReadRaw(run / "DetailResult.txt"), ReadRaw(kExpected / "run/DetailResult.txt"));
}

// Worked example: "../x" becomes ".._x" with the slash replaced, and ".." becomes "_". Each page
// file therefore stays directly inside the run folder.
TEST(RunRecordsTest, PageFilesAreNamedAfterTheSiteAndRequestNumberInsideTheRunFolder) {
    TempTree tree;
    DataFolder folder(tree.Root());
    RunRecords run(folder, "Tool", Ymd(2024, 3, 5));
    const fs::path base = tree.Root() / "Submits/Tool_05-03-2024";
    EXPECT_EQ(run.Folder(), base);
    EXPECT_EQ(run.PageFile("SoftSite", 1), base / "SoftSite.htm1");
    EXPECT_EQ(run.PageFile("SoftSite", 12), base / "SoftSite.htm12");
    EXPECT_EQ(run.PageFile("../x", 2), base / ".._x.htm2");
    EXPECT_EQ(run.PageFile("..", 3), base / "_.htm3");
    EXPECT_EQ(run.PageFile("..", 3).parent_path(), base);
    EXPECT_EQ(run.LogFile(), base / "Debug/Log.txt");
}

// An append finds the folder gone and creates it again. The file then holds only the new line, in
// the form "site - state" plus CRLF with no time.
TEST(RunRecordsTest, AFolderRemovedDuringTheRunIsCreatedAgainForTheNextLine) {
    TempTree tree;
    DataFolder folder(tree.Root());
    RunRecords run(folder, "Tool", Ymd(2024, 3, 5));
    run.Start();
    run.AppendResultRecord({"t", "A", "Done"});
    fs::remove_all(run.Folder());
    run.AppendResultRecord({"t", "B", "Error"});
    EXPECT_EQ(ReadRaw(run.ResultFile()), "B - Error\r\n");
    run.Log("after removal");
    EXPECT_NE(ReadRaw(run.LogFile()).find("after removal"), std::string::npos);
    // A file another program put in the record file's place (an editor
    // saving it) gets the next line.
    {
        std::ofstream out(run.Folder() / "edited.tmp", std::ios::binary);
        out << "B - Done\r\n";
    }
    // Replacing the file by rename must not send the next line to the old, unlinked file. The new
    // line lands after the editor's content.
    fs::rename(run.Folder() / "edited.tmp", run.ResultFile());
    run.AppendResultRecord({"t", "C", "Done"});
    EXPECT_EQ(ReadRaw(run.ResultFile()), "B - Done\r\nC - Done\r\n");
}

// With SyncPoints each appended line is already in the file when the append returns. SyncLines
// then only syncs what is waiting.
TEST(RunRecordsTest, LinesFlushedAtSyncPointsAreInTheFileAtOnce) {
    TempTree tree;
    DataFolder folder(tree.Root());
    RunRecords run(folder, "Tool", Ymd(2024, 3, 5), RecordSync::Disk, RecordFlush::SyncPoints);
    run.Start();
    EXPECT_NO_THROW(run.SyncLines()); // nothing waiting
    // Each line is in the file as soon as the append returns, as a killed
    // program would leave it.
    run.AppendDetailRecord({"t", "A", "Submitting PAD file", "Done"});
    EXPECT_EQ(ReadRaw(run.DetailFile()), "A - Submitting PAD file - Done\r\n");
    run.AppendResultRecord({"t", "A", "Done"});
    EXPECT_EQ(ReadRaw(run.ResultFile()), "A - Done\r\n");
    EXPECT_NO_THROW(run.SyncLines());
    EXPECT_EQ(ReadRaw(run.DetailFile()), "A - Submitting PAD file - Done\r\n");

    // A file removed before its lines were flushed is reported once.
    run.AppendResultRecord({"t", "B", "Failed"});
    // The folder vanishes while a result line waits for its sync.
    fs::remove_all(run.Folder());
    try {
        run.SyncLines();
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        // The error names the file that failed.
        EXPECT_NE(std::string(e.what()).find("Result.txt"), std::string::npos) << e.what();
    }
    // The failure is reported once: the next SyncLines does not throw again.
    EXPECT_NO_THROW(run.SyncLines());
    run.AppendResultRecord({"t", "C", "Error"});
    EXPECT_NO_THROW(run.SyncLines());
    // Only the line appended after the failure is in the recreated file.
    EXPECT_EQ(ReadRaw(run.ResultFile()), "C - Error\r\n");
}

TEST(RunRecordsTest, LogLinesCarryTheClockTimeAndText) {
    TempTree tree;
    DataFolder folder(tree.Root());
    RunRecords run(folder, "Tool", Ymd(2024, 3, 5));
    run.Start();
    run.Log("GET http://127.0.0.1/submit.php");
    run.Log("answer 302");
    const Lines lines = LoadLines(run.LogFile());
    ASSERT_EQ(lines.size(), 2u);
    // Each log line is an hh:mm:ss time, a space and the text as given.
    const std::regex line(R"(\d\d:\d\d:\d\d (.*))");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, line)) << lines[0];
    EXPECT_EQ(m[1], "GET http://127.0.0.1/submit.php");
    ASSERT_TRUE(std::regex_match(lines[1], m, line)) << lines[1];
    EXPECT_EQ(m[1], "answer 302");
    // ClockTime is checked to be a 24-hour time with two digits per field.
    EXPECT_TRUE(std::regex_match(RunRecords::ClockTime(), std::regex(R"(([01]\d|2[0-3]):[0-5]\d:[0-5]\d)")));
}

// 8 threads append 150 detail lines each, 1200 in all. Lines broken by interleaving would fail the
// count, the uniqueness check or the match below.
TEST(RunRecordsTest, LinesAppendedFromManyThreadsStayWhole) {
    TempTree tree;
    DataFolder folder(tree.Root());
    RunRecords run(folder, "Tool", Ymd(2024, 3, 5), RecordSync::System);
    run.Start();
    constexpr int kThreads = 8, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&run, t] {
            for (int i = 0; i < kLines; ++i)
                run.AppendDetailRecord(
                    {"t", "Site" + std::to_string(t), "Page " + std::to_string(i), "Done"});
        });
    }
    for (auto& th : threads) th.join();
    const std::string text = ReadRaw(run.DetailFile());
    ASSERT_TRUE(text.ends_with("\r\n"));
    // The final CRLF is removed first so that the split yields no empty last line.
    const Lines lines = SplitLines(text.substr(0, text.size() - 2));
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    std::set<std::string> unique(lines.begin(), lines.end());
    EXPECT_EQ(unique.size(), lines.size());
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kLines; ++i)
            EXPECT_TRUE(unique.count(RunRecords::DetailLine(
                {"", "Site" + std::to_string(t), "Page " + std::to_string(i), "Done"})));
}

} // namespace
} // namespace quillon
