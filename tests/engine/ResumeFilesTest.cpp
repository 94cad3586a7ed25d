// The resume files: exact layouts, save/open/delete, the resume offer and
// the snapshot that makes an interrupted save read back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../sites/SitesTestSupport.h"
#include "categories/SiteRowTable.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"

namespace quillon {
namespace {
namespace fs = std::filesystem;
using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

// Reference folder holding the byte-exact copies of the six resume files, with one subfolder per
// saved stage ("stage1", "stage3").
const fs::path kExpected = fs::path(QUILLON_SOURCE_DIR) / "tests/engine/records";
// The six files a save writes. ExpectFilesEqual walks this list; the snapshot file is not among
// them and is never compared.
const char* const kSix[] = {"log.dat",    "details.dat", "sites.dat",
                            "resume.dat", "pending.dat", "httperrs.dat"};

// A mid-run state at stage 1: main-submit counters, three log rows and two detail rows listed
// latest time first, two queued sites, one pending site, one HTTP error and seven statistics
// values.
ResumeData Stage1() {
    ResumeData d;
    d.stage = 1;
    d.mainSubmit.left = "2";
    d.mainSubmit.processed = "3";
    d.mainSubmit.successful = "1";
    // Read back later as the caption "60% Complete".
    d.mainSubmit.progress = 60;
    d.mainSubmit.log = {
        {"10:02:03", "Gamma", "Failed"}, {"10:01:02", "Beta", "Done"}, {"10:00:01", "Alpha", "Exists"}};
    d.mainSubmit.details = {{"10:02:03", "Gamma", "Submitting PAD file", "Failed"},
                            {"10:01:02", "Beta", "Entering login information", "Done"}};
    d.queue = {"Delta", "Epsilon"};
    d.pending = {"Beta"};
    // Site name followed by its reason text. The fuzzer case below adds a second pair whose reason
    // is empty.
    d.httpErrors = {"Gamma", "Internal Server Error"};
    // At stage 2 these seven values follow the stage line in resume.dat, in this order.
    d.statistics.values = {3, 1, 42, 0, 7, 1200, 34000};
    return d;
}

// Builds on Stage1, so pending still holds "Beta" here. Opening a stage-3 save still yields an
// empty pending list. The queue is emptied and the final-submit list is filled.
ResumeData Stage3() {
    ResumeData d = Stage1();
    d.stage = 3;
    d.finalSubmit.left = "0";
    d.finalSubmit.processed = "1";
    d.finalSubmit.successful = "1";
    d.finalSubmit.progress = 100;
    d.finalSubmit.log = {{"11:00:05", "Beta", "Pending"}};
    d.finalSubmit.details = {{"11:00:05", "Beta", "Sending E-Mail", "Exists"}};
    d.queue.clear();
    d.statistics.values = {4, 1, 90, 1, 9, 1500, 41000};
    return d;
}

// ASSERT on existence stops the loop at the first missing file, before ReadRaw is called on it.
// The file name is streamed so a mismatch names its file.
void ExpectFilesEqual(const fs::path& folder, const fs::path& expected) {
    for (const char* name : kSix) {
        ASSERT_TRUE(fs::is_regular_file(folder / name)) << name;
        EXPECT_EQ(ReadRaw(folder / name), ReadRaw(expected / name)) << name;
    }
}

// Rows are added in the given order, each with its position as the second argument. The names and
// their order decide the expected ticks after an open.
SiteRowTable SiteList(std::initializer_list<const char*> names) {
    SiteRowTable list;
    int i = 0;
    for (const char* n : names) list.AddRow(n, i++, true);
    return list;
}

// The default sync mode is used here. The stage-3 test below uses RecordSync::System, so both
// modes must give the reference bytes.
TEST(ResumeFilesTest, StageOneFilesAreByteExact) {
    TempTree tree;
    ResumeFiles files(tree / "Resume");
    files.SaveResumeInfo(Stage1());
    ExpectFilesEqual(tree / "Resume", kExpected / "stage1");
}

TEST(ResumeFilesTest, StageThreeFilesHoldBothLogListsAndNoPendingList) {
    TempTree tree;
    ResumeFiles files(tree / "Resume", RecordSync::System);
    files.SaveResumeInfo(Stage3());
    ExpectFilesEqual(tree / "Resume", kExpected / "stage3");
}

// A stage-2 save keeps the lists of stage 1 but cuts resume.dat down to the stage and the seven
// statistics.
TEST(ResumeFilesTest, StageTwoWritesTheStageAndStatisticsOnly) {
    TempTree tree;
    ResumeData d = Stage1();
    d.stage = 2;
    ResumeFiles(tree / "Resume").SaveResumeInfo(d);
    // Lines are joined by CRLF with no break after the last one: "2" is the stage and the seven
    // values that follow are Stage1's statistics. The left, processed, successful and progress
    // lines are absent.
    EXPECT_EQ(ReadRaw(tree / "Resume/resume.dat"), "2\r\n3\r\n1\r\n42\r\n0\r\n7\r\n1200\r\n34000");
    // A single-line list likewise has no trailing CRLF.
    EXPECT_EQ(ReadRaw(tree / "Resume/pending.dat"), "Beta");
    // Details of the main submit at stage 2.
    EXPECT_EQ(ReadRaw(tree / "Resume/details.dat"), ReadRaw(kExpected / "stage1/details.dat"));
}

// Folder builds the path from the data folder, the company and the product. SaveResumeInfo must
// create every missing folder on that path.
TEST(ResumeFilesTest, SaveCreatesTheFolderWithItsParentsAndTheOfferFollows) {
    TempTree tree;
    DataFolder folder(tree.Root());
    const fs::path resume = ResumeData::Folder(folder, "Acme, Inc.", "Tool 2.0");
    // Commas and dots are dropped from the names: "Acme, Inc." becomes "Acme Inc" and "Tool 2.0"
    // becomes "Tool 20".
    EXPECT_EQ(resume, tree.Root() / "Products/Acme Inc/Tool 20/Resume");
    EXPECT_FALSE(ResumeData::HasResumeData(resume));
    // A default ResumeData with nothing queued is still a state worth offering.
    ResumeData empty;
    ResumeFiles(resume).SaveResumeInfo(empty);
    // An empty queue gives an empty sites.dat; the offer is still made.
    EXPECT_EQ(FileSizeOf(resume / "sites.dat"), 0);
    EXPECT_TRUE(ResumeData::HasResumeData(resume));
    // Removing resume.dat alone withdraws the offer, while the other files are still present.
    fs::remove(resume / "resume.dat");
    EXPECT_FALSE(ResumeData::HasResumeData(resume));
}

TEST(ResumeFilesTest, FolderIsFoundWithoutRegardToCase) {
    TempTree tree;
    // Folders that already exist in another case are reused, not created a second time next to
    // them.
    fs::create_directories(tree.Root() / "products/ACME/tool/resume");
    DataFolder folder(tree.Root());
    EXPECT_EQ(ResumeData::Folder(folder, "Acme", "Tool"), tree.Root() / "products/ACME/tool/resume");
}

// Worked example: the queue saved is Charlie, Alpha, Gone, Bravo. "Gone" has no row in the list
// and is dropped. The others keep their file order, not the list's order.
TEST(ResumeFilesTest, StageOneRoundTripTicksAndQueuesTheListedSitesInFileOrder) {
    TempTree tree;
    ResumeData saved = Stage1();
    saved.queue = {"Charlie", "Alpha", "Gone", "Bravo"};
    ResumeFiles(tree / "Resume").SaveResumeInfo(saved);

    // "Xray" is not in the saved queue, and "alpha" differs from "Alpha" only in case. Neither may
    // end up ticked, so site matching here is case-sensitive.
    SiteRowTable list = SiteList({"Alpha", "Bravo", "Charlie", "Xray", "alpha"});
    ResumeData opened;
    const auto result = ResumeFiles::OpenResumeInfo(tree / "Resume", opened, &list);
    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_TRUE(opened.resuming);
    EXPECT_EQ(opened.stage, 1);
    EXPECT_EQ(opened.queue, (Lines{"Charlie", "Alpha", "Bravo"}));
    // Expected ticks in row order: Alpha, Bravo, Charlie ticked; Xray and alpha not.
    const bool ticks[] = {true, true, true, false, false};
    for (int row = 0; row < list.RowCount(); ++row)
        EXPECT_EQ(list.Checked(row), ticks[row]) << list.RowName(row);
    EXPECT_EQ(opened.mainSubmit, saved.mainSubmit);
    EXPECT_EQ(opened.mainSubmit.ProgressText(), "60% Complete");
    EXPECT_EQ(opened.statistics, saved.statistics);
    EXPECT_EQ(opened.pending, saved.pending);
    EXPECT_EQ(opened.httpErrors, saved.httpErrors);
    // At stage 1 nothing is opened into the final-submit list.
    EXPECT_TRUE(opened.finalSubmit.log.empty());
}

// Lists whose last line is empty read back whole: an HTTP error without a
// reason text (HTTP/2 has none), a detail row or log row whose last cell is
// empty, a pending list of one empty name. Found by the resume-files fuzzer.
TEST(ResumeFilesTest, ListsEndingInAnEmptyLineReadBackWhole) {
    // Each case changes one list of Stage1 so that the last line of its file is empty. A reader
    // that drops a trailing empty line would lose that row or pair.
    struct Case {
        const char* name;
        void (*change)(ResumeData&);
    };
    const Case cases[] = {
        {"http error without reason",
         [](ResumeData& d) {
             // The second pair has an empty reason, so httperrs.dat ends in an empty line.
             d.httpErrors = {"Gamma", "Bad", "Delta", ""};
         }},
        {"detail row with empty result",
         [](ResumeData& d) {
             d.mainSubmit.details.push_back({"10:03:04", "Delta", "Submitting", ""});
         }},
        {"log row with empty state",
         [](ResumeData& d) {
             d.mainSubmit.log.push_back({"10:03:04", "Delta", ""});
         }},
        {"one empty pending name", [](ResumeData& d) { d.pending = {""}; }},
    };
    // Every list is compared in every case, so a fix for one list cannot break another unnoticed.
    for (const Case& c : cases) {
        // Labels a failure with the case that caused it.
        SCOPED_TRACE(c.name);
        TempTree tree;
        ResumeData saved = Stage1();
        c.change(saved);
        ResumeFiles(tree / "Resume", RecordSync::System).SaveResumeInfo(saved);
        ResumeData opened;
        ASSERT_TRUE(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).ok);
        EXPECT_EQ(opened.httpErrors, saved.httpErrors);
        EXPECT_EQ(opened.mainSubmit.details, saved.mainSubmit.details);
        EXPECT_EQ(opened.mainSubmit.log, saved.mainSubmit.log);
        EXPECT_EQ(opened.pending, saved.pending);
    }
}

// A stage-3 save holds both log lists in log.dat. Opening it puts every row, main-submit rows
// first, into the final-submit list.
TEST(ResumeFilesTest, StageThreeOpensEveryLogRowIntoTheFinalSubmitList) {
    TempTree tree;
    ResumeFiles(tree / "Resume").SaveResumeInfo(Stage3());
    ResumeData opened;
    // Preset values show which fields the open replaces and which it leaves alone.
    opened.mainSubmit.log = {{"09:00:00", "Earlier", "Done"}};
    // This stale detail row must be replaced by the saved details, not added to.
    opened.finalSubmit.details = {{"t", "Stale", "a", "b"}};
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).ok);
    EXPECT_EQ(opened.stage, 3);
    const std::vector<LogRow> rows{{"10:02:03", "Gamma", "Failed"},
                                   {"10:01:02", "Beta", "Done"},
                                   {"10:00:01", "Alpha", "Exists"},
                                   {"11:00:05", "Beta", "Pending"}};
    EXPECT_EQ(opened.finalSubmit.log, rows);
    EXPECT_EQ(opened.finalSubmit.details, Stage3().finalSubmit.details);
    EXPECT_EQ(opened.finalSubmit.left, "0");
    EXPECT_EQ(opened.finalSubmit.progress, 100);
    // The main-submit list is not the target at stage 3 and is left alone.
    EXPECT_EQ(opened.mainSubmit.log, (std::vector<LogRow>{{"09:00:00", "Earlier", "Done"}}));
    EXPECT_TRUE(opened.pending.empty());
    EXPECT_TRUE(opened.queue.empty());
}

// resume.dat starts with stage 2 followed by eleven more values. Only the stage is taken from it.
// Counters, progress and statistics set before the open must survive unchanged.
TEST(ResumeFilesTest, StageTwoRestoresTheStageOnly) {
    TempTree tree;
    WriteRaw(tree / "Resume/resume.dat", "2\r\n5\r\n5\r\n5\r\n50\r\n9\r\n9\r\n9\r\n9\r\n9\r\n9\r\n9");
    WriteRaw(tree / "Resume/sites.dat", "");
    // The second row has only two of its three lines. Only whole rows are read, so "t2"/"B" is
    // dropped.
    WriteRaw(tree / "Resume/log.dat", "t1\r\nA\r\nDone\r\nt2\r\nB\r\n"); // last row incomplete
    ResumeData opened;
    opened.mainSubmit.left = "7";
    opened.mainSubmit.progress = 70;
    // This preset row is replaced by the one whole row from log.dat.
    opened.mainSubmit.log = {{"x", "Shown before", "Done"}};
    opened.statistics.values = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).ok);
    EXPECT_EQ(opened.stage, 2);
    EXPECT_EQ(opened.mainSubmit.left, "7");
    EXPECT_EQ(opened.mainSubmit.progress, 70);
    EXPECT_EQ(opened.statistics.values, (std::array<std::int64_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(opened.mainSubmit.log, (std::vector<LogRow>{{"t1", "A", "Done"}}));
}

// The six statistics lines are "", "2", "abc", " 4 ", "-1" and "12x", and a seventh is missing.
// Worked example: empty, "abc", "12x" and the missing line keep 0; " 4 " reads as 4 despite its
// spaces; "-1" is accepted. That gives {0, 2, 0, 4, -1, 0, 0}.
TEST(ResumeFilesTest, StatisticsThatAreNotNumbersKeepTheirValues) {
    TempTree tree;
    WriteRaw(tree / "Resume/resume.dat", "1\r\n4\r\n2\r\n1\r\n33\r\n\r\n2\r\nabc\r\n 4 \r\n-1\r\n12x");
    ResumeData opened; // statistics zeroed, as after opening a product
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).ok);
    EXPECT_EQ(opened.statistics.values, (std::array<std::int64_t, 7>{0, 2, 0, 4, -1, 0, 0}));
    // The counters stay text as written, while progress is parsed to the number 33.
    EXPECT_EQ(opened.mainSubmit.left, "4");
    EXPECT_EQ(opened.mainSubmit.processed, "2");
    EXPECT_EQ(opened.mainSubmit.successful, "1");
    EXPECT_EQ(opened.mainSubmit.progress, 33);
}

// stageAfter is the stage expected after the failed open. It stays 9 when the stage line itself is
// empty or unreadable. It takes the file's value when the stage line reads but the progress line
// does not.
TEST(ResumeFilesTest, AnUnreadableStageOrProgressLineStopsWithAMessageKeepingWhatWasRead) {
    struct Case {
        const char* resume;
        int stageAfter;
    } cases[] = {
        {"", 9},
        {"one\r\n0", 9},
        {"1\r\n1\r\n0\r\n0\r\nhalf\r\n0", 1},
        {"3\r\n1\r\n0\r\n0", 3}, // progress line missing
    };
    // pending.dat and sites.dat are read before resume.dat, so they are filled even when it fails.
    // log.dat is read after it, so its row never arrives.
    for (const auto& c : cases) {
        TempTree tree;
        WriteRaw(tree / "Resume/resume.dat", c.resume);
        WriteRaw(tree / "Resume/pending.dat", "P1\r\nP2");
        WriteRaw(tree / "Resume/sites.dat", "S1");
        WriteRaw(tree / "Resume/log.dat", "t\r\nS0\r\nDone");
        ResumeData opened;
        opened.stage = 9;
        const auto result = ResumeFiles::OpenResumeInfo(tree / "Resume", opened);
        EXPECT_FALSE(result.ok) << c.resume;
        // The caller sees one fixed message, whichever line failed.
        EXPECT_EQ(result.message, ResumeFiles::kUnreadableMessage);
        EXPECT_EQ(opened.stage, c.stageAfter) << c.resume;
        EXPECT_EQ(opened.pending, (Lines{"P1", "P2"}));
        EXPECT_EQ(opened.queue, (Lines{"S1"}));
        EXPECT_TRUE(opened.mainSubmit.log.empty()) << "rows are read after resume.dat";
    }
}

// Only resume.dat exists, holding stage, three counters and progress. The lists preset from Stage1
// must be cleared rather than kept, unlike the statistics at stage 2.
TEST(ResumeFilesTest, MissingOptionalFilesLeaveTheirListsEmpty) {
    TempTree tree;
    WriteRaw(tree / "Resume/resume.dat", "1\r\n0\r\n0\r\n0\r\n0");
    ResumeData opened = Stage1();
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).ok);
    EXPECT_TRUE(opened.queue.empty());
    EXPECT_TRUE(opened.pending.empty());
    EXPECT_TRUE(opened.httpErrors.empty());
    EXPECT_TRUE(opened.mainSubmit.log.empty());
    EXPECT_TRUE(opened.mainSubmit.details.empty());
}

// The folder gets a hidden file, a read-only file and a symlink to a file outside it. All must go,
// while the link's target keeps its contents.
TEST(ResumeFilesTest, DeleteRemovesEveryFileAndTheFolder) {
    TempTree tree;
    const fs::path resume = tree / "Resume";
    ResumeFiles(resume).SaveResumeInfo(Stage1());
    WriteRaw(resume / ".hidden", "h");
    WriteRaw(resume / "readonly.dat", "r");
    ::chmod((resume / "readonly.dat").c_str(), 0444);
    WriteRaw(tree / "outside.dat", "keep");
    fs::create_symlink(tree / "outside.dat", resume / "link.dat");
    ResumeFiles::DeleteResumeInfo(resume);
    EXPECT_FALSE(fs::exists(resume));
    EXPECT_EQ(ReadRaw(tree / "outside.dat"), "keep");
    // A second delete on a folder that no longer exists must not throw, nor touch the temporary
    // root.
    ResumeFiles::DeleteResumeInfo(resume); // nothing there: no effect, no throw
    EXPECT_TRUE(fs::exists(tree.Root()));
}

// Delete removes the files of the folder but leaves a subfolder and its contents, so the folder
// itself remains.
TEST(ResumeFilesTest, DeleteDoesNotEnterSubFolders) {
    TempTree tree;
    const fs::path resume = tree / "Resume";
    ResumeFiles(resume).SaveResumeInfo(Stage1());
    WriteRaw(resume / "sub/inner.dat", "i");
    ResumeFiles::DeleteResumeInfo(resume);
    EXPECT_FALSE(fs::exists(resume / "sites.dat"));
    EXPECT_EQ(ReadRaw(resume / "sub/inner.dat"), "i");
}

// Worked example: MarkFinished("Delta") leaves the queue at "Epsilon". Left becomes 1, processed
// becomes 4, and a new log row goes first. The save of this state is then half undone on disk.
TEST(ResumeFilesTest, ASaveInterruptedBetweenFilesReadsBackAsTheNewState) {
    TempTree tree;
    const fs::path resume = tree / "Resume";
    ResumeFiles files(resume);
    const ResumeData before = Stage1();
    files.SaveResumeInfo(before);
    const std::string oldSites = ReadRaw(resume / "sites.dat");
    const std::string oldResume = ReadRaw(resume / "resume.dat");
    const std::string oldLog = ReadRaw(resume / "log.dat");

    ResumeData after = before;
    after.MarkFinished("Delta");
    after.mainSubmit.left = "1";
    after.mainSubmit.processed = "4";
    after.mainSubmit.log.insert(after.mainSubmit.log.begin(), LogRow{"10:03:00", "Delta", "Done"});
    files.SaveResumeInfo(after);
    // As if the program died while the log was being written over (its
    // start new, its end still the old one), before the queue and counters
    // were.
    const std::string newLog = ReadRaw(resume / "log.dat");
    // The new log must differ in length from the old, so the spliced file is neither of them.
    ASSERT_GT(newLog.size(), oldLog.size());
    // The first 5 bytes come from the new log and the rest from the old, as if the overwrite
    // stopped part way.
    WriteRaw(resume / "log.dat", newLog.substr(0, 5) + oldLog.substr(5));
    WriteRaw(resume / "sites.dat", oldSites);
    WriteRaw(resume / "resume.dat", oldResume);

    ResumeData opened;
    // The open takes the new state from the snapshot, not from the mixed files.
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(resume, opened).ok);
    EXPECT_EQ(opened.queue, (Lines{"Epsilon"}));
    EXPECT_EQ(opened.mainSubmit, after.mainSubmit);
    // The six files were completed as well.
    EXPECT_EQ(ReadRaw(resume / "log.dat"), newLog);
    EXPECT_EQ(ReadRaw(resume / "sites.dat"), "Epsilon");
    // The first three lines are stage 1, left 1 and processed 4: resume.dat was rewritten from the
    // snapshot.
    EXPECT_EQ(ReadRaw(resume / "resume.dat").substr(0, 9), "1\r\n1\r\n4\r\n");
}

// When the snapshot is not whole, the six files are the source, even if they were changed after
// the save.
TEST(ResumeFilesTest, WithoutASoundSnapshotTheSixFilesAreRead) {
    TempTree tree;
    const fs::path resume = tree / "Resume";
    ResumeFiles(resume).SaveResumeInfo(Stage1());
    // A truncated snapshot is ignored; the files (here edited by hand) count.
    const std::string snapshot = ReadRaw(resume / ResumeFiles::kSnapshotFile);
    // Cutting the last 3 bytes is enough for the snapshot to be rejected.
    WriteRaw(resume / ResumeFiles::kSnapshotFile, snapshot.substr(0, snapshot.size() - 3));
    WriteRaw(resume / "sites.dat", "Zulu");
    ResumeData opened;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(resume, opened).ok);
    EXPECT_EQ(opened.queue, (Lines{"Zulu"}));
    EXPECT_EQ(opened.mainSubmit, Stage1().mainSubmit);
}

// Damaged snapshots: every length is checked against what is left, the
// snapshot is left aside with the reason, and the six files are read.
TEST(ResumeFilesTest, ADamagedSnapshotIsLeftAsideWithItsReason) {
    struct Case {
        const char* what;
        std::string (*damage)(const std::string& sound);
        const char* reason;
    };
    // Rewrites the number after the first "log.dat " (8 characters), up to its line break, leaving
    // the rest of the snapshot as saved.
    auto replaceLength = [](const std::string& sound, const std::string& length) {
        // The first entry's length line, "log.dat N\n", gets another number.
        const size_t at = sound.find("log.dat ") + 8;
        return sound.substr(0, at) + length + sound.substr(sound.find('\n', at));
    };
    // Captureless lambdas are needed because Case holds a function pointer. A static local can be
    // named inside them without a capture.
    static auto replace = replaceLength;
    // Each case pairs a damage with the text its notice must contain. Example: a length equal to
    // the whole snapshot size points one byte past the end, and the notice must contain "exceeds
    // the".
    const Case cases[] = {
        {"length wraps around", [](const std::string& s) { return replace(s, "18446744073709551615"); },
         "(18446744073709551615) exceeds"},
        {"length one past the end", [](const std::string& s) { return replace(s, std::to_string(s.size())); },
         "exceeds the"},
        {"length beyond 64 bits", [](const std::string& s) { return replace(s, "99999999999999999999999"); },
         "is not a number"},
        {"length negative", [](const std::string& s) { return replace(s, "-1"); }, "is not a number"},
        {"cut inside the header", [](const std::string& s) { return s.substr(0, 5); }, "header"},
        {"cut inside a length", [](const std::string& s) { return s.substr(0, s.find("log.dat ") + 9); },
         "cut off"},
        {"end line missing", [](const std::string& s) { return s.substr(0, s.size() - 4); }, "end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const fs::path resume = tree / "Resume";
        ResumeFiles(resume).SaveResumeInfo(Stage1());
        WriteRaw(resume / ResumeFiles::kSnapshotFile, c.damage(ReadRaw(resume / ResumeFiles::kSnapshotFile)));
        ResumeData opened;
        const auto result = ResumeFiles::OpenResumeInfo(resume, opened);
        // A damaged snapshot is not an error: the open succeeds and only the notice reports it.
        ASSERT_TRUE(result.ok);
        EXPECT_NE(result.notice.find(ResumeFiles::kSnapshotDamaged), std::string::npos) << result.notice;
        EXPECT_NE(result.notice.find(c.reason), std::string::npos) << result.notice;
        EXPECT_EQ(opened.queue, Stage1().queue);
        EXPECT_EQ(opened.mainSubmit, Stage1().mainSubmit);
    }
    // A sound snapshot gives no notice.
    TempTree tree;
    ResumeFiles(tree / "Resume").SaveResumeInfo(Stage1());
    ResumeData opened;
    EXPECT_EQ(ResumeFiles::OpenResumeInfo(tree / "Resume", opened).notice, "");
}

// The same ResumeFiles object skips a save whose state equals the last one it wrote. The marker
// written into sites.dat and snapshot.dat shows whether anything was rewritten.
TEST(ResumeFilesTest, AnUnchangedStateIsNotWrittenAgain) {
    TempTree tree;
    const fs::path resume = tree / "Resume";
    ResumeFiles files(resume);
    ResumeData d = Stage1();
    files.SaveResumeInfo(d);
    const std::string snapshot = ReadRaw(resume / "snapshot.dat");
    // A marker in place of the files: a save that wrote anything would
    // replace it.
    WriteRaw(resume / "sites.dat", "marker");
    WriteRaw(resume / "snapshot.dat", snapshot + "marker");
    files.SaveResumeInfo(d);
    EXPECT_EQ(ReadRaw(resume / "sites.dat"), "marker");
    EXPECT_EQ(ReadRaw(resume / "snapshot.dat"), snapshot + "marker");
    // A changed queue makes the next save write again, replacing both markers.
    d.MarkFinished("Delta");
    files.SaveResumeInfo(d);
    EXPECT_EQ(ReadRaw(resume / "sites.dat"), "Epsilon");
    EXPECT_NE(ReadRaw(resume / "snapshot.dat"), snapshot + "marker");
    // Deleted meanwhile: the same state is written again.
    ResumeFiles::DeleteResumeInfo(resume);
    // After a delete the same state is written again, so the skip does not rely only on the
    // remembered state.
    files.SaveResumeInfo(d);
    EXPECT_TRUE(ResumeData::HasResumeData(resume));
}

TEST(ResumeFilesTest, QueueAndCaptionsOfTheStages) {
    ResumeData d;
    // "A" appears twice, and only its first entry is removed.
    d.queue = {"A", "B", "A"};
    EXPECT_TRUE(d.MarkFinished("A"));
    EXPECT_EQ(d.queue, (Lines{"B", "A"}));
    // False for a name that is not queued. The queue is left as it was.
    EXPECT_FALSE(d.MarkFinished("C"));
    EXPECT_EQ(ResumeData::StepCaption(1), "Step 1 (Main submit)");
    EXPECT_EQ(ResumeData::StepCaption(2), "Step 2 (New passwords)");
    EXPECT_EQ(ResumeData::StepCaption(3), "Step 3 (Final submit)");
    // Stages outside 1 to 3 have an empty caption.
    EXPECT_EQ(ResumeData::StepCaption(4), "");
}

} // namespace
} // namespace quillon
