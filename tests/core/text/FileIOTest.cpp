#include "core/text/FileIO.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <fstream>
#include <set>

using namespace quillon;
namespace fs = std::filesystem;

namespace {

class FileIOTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    void SetUp() override { dir_ = tree_.Root(); }

    // Writes bytes directly, bypassing the code under test.
    void Put(const fs::path& p, const std::string& bytes) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::set<std::string> Listing(const fs::path& folder) {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
        return names;
    }
    static unsigned ModeOf(const fs::path& p) {
        struct stat st {};
        EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
        return st.st_mode & 07777;
    }

    fs::path dir_;
};

std::string Binary(size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

} // namespace

TEST_F(FileIOTest, LoadFileAsStringReadsEverythingOrNothing) {
    EXPECT_EQ(LoadFileAsString(dir_ / "missing.txt"), "");
    EXPECT_EQ(LoadFileAsString(dir_), "");
    Put(dir_ / "empty", "");
    EXPECT_EQ(LoadFileAsString(dir_ / "empty"), "");
    const std::string data = Binary(3 * 4096 + 17);
    Put(dir_ / "data.bin", data);
    EXPECT_EQ(LoadFileAsString(dir_ / "data.bin"), data);
}

TEST_F(FileIOTest, SaveFileStringWritesBytesExactly) {
    const std::string data = Binary(10000) + std::string("\0\r\n", 3);
    SaveFileString(dir_ / "out.bin", data);
    EXPECT_EQ(LoadFileAsString(dir_ / "out.bin"), data);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"out.bin"}));
}

TEST_F(FileIOTest, SaveOverAnExistingFileReplacesItWhole) {
    const fs::path target = dir_ / "product.dat";
    Put(target, std::string(5000, 'x'));
    SaveFileString(target, "short");
    EXPECT_EQ(LoadFileAsString(target), "short");
    EXPECT_EQ(FileSizeOf(target), 5);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"product.dat"}));
}

TEST_F(FileIOTest, SaveFailuresThrowNameThePathAndLeaveNoTemporaryFile) {
    Put(dir_ / "afile", "old");
    // The parent is a file.
    const fs::path underFile = dir_ / "afile" / "x.dat";
    try {
        SaveFileString(underFile, "new");
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(underFile.string()), std::string::npos) << e.what();
    }
    // The parent does not exist; it is not created.
    EXPECT_THROW(SaveFileString(dir_ / "nofolder" / "x.dat", "new"), IoError);
    EXPECT_FALSE(fs::exists(dir_ / "nofolder"));
    // The target is a folder that is not empty: the rename fails after the
    // data was written, and the temporary file must go.
    fs::create_directory(dir_ / "busy");
    Put(dir_ / "busy" / "inside", "keep");
    EXPECT_THROW(SaveFileString(dir_ / "busy", "new"), IoError);
    EXPECT_EQ(LoadFileAsString(dir_ / "busy" / "inside"), "keep");
    EXPECT_EQ(LoadFileAsString(dir_ / "afile"), "old");
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"afile", "busy"}));
    EXPECT_THROW(SaveLines(dir_ / "afile" / "y", {"a"}), IoError);
}

TEST_F(FileIOTest, ConcurrentSavesLeaveOneWholeVersion) {
    const fs::path target = dir_ / "sites.dat";
    std::vector<std::string> versions;
    for (int t = 0; t < 4; ++t) versions.push_back(std::string(20000 + t * 1000, static_cast<char>('a' + t)));
    std::vector<std::thread> threads;
    std::atomic<int> errors{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                try {
                    SaveFileString(target, versions[t]);
                } catch (const IoError&) {
                    ++errors;
                }
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(errors.load(), 0);
    const std::string result = LoadFileAsString(target);
    EXPECT_NE(std::find(versions.begin(), versions.end(), result), versions.end());
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"sites.dat"}));
}

TEST_F(FileIOTest, UnsyncedSaveStillReplacesAtomically) {
    const fs::path target = dir_ / "site.htm1";
    Put(target, "old answer");
    // A reader that opened the old file keeps reading the old bytes: the new
    // content arrives as a new file renamed over it, never written in place.
    const int reader = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    struct stat before {};
    ASSERT_EQ(::fstat(reader, &before), 0);
    const std::string data = Binary(70000);
    SaveFileString(target, data, 0, Durability::System);
    char buf[32] = {};
    ASSERT_EQ(::pread(reader, buf, sizeof buf, 0), 10);
    EXPECT_EQ(std::string(buf, 10), "old answer");
    ::close(reader);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_EQ(LoadFileAsString(target), data);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"site.htm1"}));

    // Failures are reported the same way and leave nothing behind.
    fs::create_directory(dir_ / "busy");
    Put(dir_ / "busy" / "inside", "keep");
    EXPECT_THROW(SaveFileString(dir_ / "busy", "new", 0, Durability::System), IoError);
    EXPECT_THROW(SaveFileString(dir_ / "nofolder" / "x", "new", 0, Durability::System), IoError);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"site.htm1", "busy"}));
}

TEST_F(FileIOTest, SaveIfChangedWritesOnlyANewText) {
    const fs::path target = dir_ / "password.dat";
    auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(target.c_str(), &st), 0);
        return st.st_ino;
    };
    EXPECT_TRUE(SaveFileStringIfChanged(target, "login\r\npw", 0600));
    EXPECT_EQ(ModeOf(target), 0600u);
    const auto first = inode();
    // The same bytes and bits: left as it is.
    EXPECT_FALSE(SaveFileStringIfChanged(target, "login\r\npw", 0600));
    EXPECT_FALSE(SaveLinesIfChanged(target, {"login", "pw"}, 0600));
    EXPECT_FALSE(SaveFileStringIfChanged(target, "login\r\npw"));
    EXPECT_EQ(inode(), first);
    // Other bytes of the same length, or other bits: written.
    EXPECT_TRUE(SaveFileStringIfChanged(target, "login\r\nPW", 0600));
    EXPECT_EQ(LoadFileAsString(target), "login\r\nPW");
    ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    EXPECT_TRUE(SaveLinesIfChanged(target, {"login", "PW"}, 0600));
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_TRUE(SaveFileStringIfChanged(target, ""));
    EXPECT_EQ(FileSizeOf(target), 0);
    EXPECT_FALSE(SaveFileStringIfChanged(target, ""));
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"password.dat"}));
    EXPECT_THROW(SaveFileStringIfChanged(dir_ / "nofolder" / "x", "new"), IoError);
}

TEST_F(FileIOTest, EmptyFileTruncatesOrCreates) {
    const mode_t oldMask = ::umask(022);
    // A missing file is created empty with the umask's default bits.
    const fs::path fresh = dir_ / "fresh.htm1";
    EmptyFile(fresh);
    EXPECT_EQ(FileSizeOf(fresh), 0);
    EXPECT_EQ(ModeOf(fresh), 0644u);
    // An existing one loses its content and keeps its bits.
    const fs::path old = dir_ / "old.htm2";
    Put(old, std::string(9000, 'x'));
    ASSERT_EQ(::chmod(old.c_str(), 0600), 0);
    EmptyFile(old);
    EXPECT_EQ(FileSizeOf(old), 0);
    EXPECT_EQ(ModeOf(old), 0600u);
    ::umask(oldMask);
    // A symbolic link in the file's place is replaced; its target is untouched.
    Put(dir_ / "elsewhere", "keep");
    fs::create_symlink(dir_ / "elsewhere", dir_ / "link.htm3");
    EmptyFile(dir_ / "link.htm3");
    EXPECT_FALSE(fs::is_symlink(dir_ / "link.htm3"));
    EXPECT_EQ(FileSizeOf(dir_ / "link.htm3"), 0);
    EXPECT_EQ(LoadFileAsString(dir_ / "elsewhere"), "keep");
    // Errors name the path.
    try {
        EmptyFile(dir_ / "nofolder" / "x.htm1");
        ADD_FAILURE() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find("x.htm1"), std::string::npos) << e.what();
    }
    EXPECT_THROW(EmptyFile(dir_), IoError);
    EXPECT_EQ(Listing(dir_), (std::set<std::string>{"fresh.htm1", "old.htm2", "elsewhere", "link.htm3"}));
}

TEST_F(FileIOTest, PermissionBits) {
    const mode_t oldMask = ::umask(022);
    const fs::path secret = dir_ / "password.dat";
    SaveFileString(secret, "login\r\npw", 0600);
    EXPECT_EQ(ModeOf(secret), 0600u);
    // A plain save keeps the bits of the file it replaces.
    SaveFileString(secret, "login\r\npw2");
    EXPECT_EQ(ModeOf(secret), 0600u);
    ASSERT_EQ(::chmod(secret.c_str(), 0640), 0);
    SaveFileString(secret, "x");
    EXPECT_EQ(ModeOf(secret), 0640u);
    // A new file gets the umask's default.
    SaveFileString(dir_ / "new.txt", "x");
    EXPECT_EQ(ModeOf(dir_ / "new.txt"), 0644u);
    ::umask(027);
    SaveFileString(dir_ / "new2.txt", "x");
    EXPECT_EQ(ModeOf(dir_ / "new2.txt"), 0640u);
    ::umask(oldMask);
}

TEST(SplitLines, LineBreakRules) {
    struct C {
        std::string in;
        Lines out;
    };
    const std::vector<C> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\r\n\r\n", {"", ""}},
        {"a\rb\r\n", {"ab"}}, // a lone CR is dropped
        {"a\nb\r\nc", {"a\nb", "c"}}, // a lone LF stays in the line
        {"a\r", {"a"}},
        {"\r", {}},
        {"a\r\r\nb", {"a", "b"}},
        {std::string("x\0y", 3), {std::string("x\0y", 3)}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.in), c.out) << testing::PrintToString(c.in);
    Lines reused = {"old"};
    SplitLines("new", reused);
    EXPECT_EQ(reused, Lines{"new"});
}

// Files a user may edit by hand: a lone LF ends a line as CR LF does.
TEST(SplitLines, LfEndsALineWhereAsked) {
    struct C {
        std::string in;
        Lines out;
    };
    const std::vector<C> cases = {
        {"", {}},
        {"a\nb", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"\n", {""}},
        {"a\r\nb\nc\r\n", {"a", "b", "c"}},
        {"a\rb\n", {"ab"}}, // a lone CR is still dropped
        {"a\r\r\nb", {"a", "b"}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\r", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitLines(c.in, LineEnds::CrLfOrLf), c.out) << testing::PrintToString(c.in);
    // The record texts keep their LF inside the line.
    EXPECT_EQ(SplitLines("a\nb\r\nc", LineEnds::CrLf), (Lines{"a\nb", "c"}));
}

TEST_F(FileIOTest, LoadLinesReadsLfFilesAndSaveLinesWritesCrLf) {
    const fs::path p = dir_ / "list.txt";
    SaveFileString(p, "one\ntwo\r\nthree\n");
    EXPECT_EQ(LoadLines(p), (Lines{"one", "two", "three"}));
    EXPECT_EQ(LoadLines(p, LineEnds::CrLf), (Lines{"one\ntwo", "three\n"}));
    SaveLines(p, LoadLines(p));
    EXPECT_EQ(LoadFileAsString(p), "one\r\ntwo\r\nthree");
}

TEST_F(FileIOTest, KeepPrivateTakesGroupAndOthersAway) {
    const fs::path p = dir_ / "secret.dat";
    struct C {
        unsigned before;
        unsigned after;
    };
    for (const C c : {C{0644, 0600}, C{0777, 0700}, C{0604, 0600}, C{0600, 0600}, C{0400, 0400}}) {
        SaveFileString(p, "x", c.before);
        KeepPrivate(p);
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, c.after) << std::oct << c.before;
        EXPECT_EQ(LoadFileAsString(p), "x");
        ::chmod(p.c_str(), 0600);
    }
    KeepPrivate(dir_ / "missing.dat"); // nothing to do, nothing thrown
    EXPECT_FALSE(fs::exists(dir_ / "missing.dat"));
}

TEST_F(FileIOTest, SaveAndLoadLines) {
    const fs::path p = dir_ / "list.dat";
    SaveLines(p, {});
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(FileSizeOf(p), 0);
    EXPECT_TRUE(LoadLines(p).empty());

    const Lines lines = {"<Program_Name>Foo</Program_Name>", "", "second \xE4"};
    SaveLines(p, lines);
    EXPECT_EQ(LoadFileAsString(p), "<Program_Name>Foo</Program_Name>\r\n\r\nsecond \xE4");
    EXPECT_EQ(LoadLines(p), lines);
    EXPECT_EQ(JoinLines({"a", "b"}), "a\r\nb");

    Put(p, "one\r\ntwo\r\n");
    Lines loaded = {"stale"};
    LoadLines(p, loaded);
    EXPECT_EQ(loaded, (Lines{"one", "two"}));
    LoadLines(dir_ / "missing", loaded);
    EXPECT_TRUE(loaded.empty());
}

TEST_F(FileIOTest, AppendLine) {
    const fs::path p = dir_ / "Result.txt";
    AppendLine(p, "first");
    EXPECT_EQ(LoadFileAsString(p), "first");
    AppendLine(p, "second");
    AppendLine(p, "");
    AppendLine(p, "fourth");
    EXPECT_EQ(LoadFileAsString(p), "first\r\nsecond\r\n\r\nfourth");
    EXPECT_EQ(LoadLines(p), (Lines{"first", "second", "", "fourth"}));
    EXPECT_THROW(AppendLine(dir_ / "missing" / "r.txt", "x"), IoError);
    EXPECT_THROW(AppendLine(dir_, "x"), IoError);
}

TEST_F(FileIOTest, SizeAndDate) {
    EXPECT_EQ(FileSizeOf(dir_ / "missing"), -1);
    EXPECT_EQ(FileSizeOf(dir_), -1);
    Put(dir_ / "f", "12345");
    EXPECT_EQ(FileSizeOf(dir_ / "f"), 5);

    EXPECT_EQ(FileDateOf(dir_ / "missing"), std::chrono::system_clock::time_point{});
    struct timespec times[2] = {{1262304000, 500000000},
                                {1262304000, 500000000}}; // 2010-01-01 00:00:00.5 UTC
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ / "f").c_str(), times, 0), 0);
    auto expected =
        std::chrono::system_clock::time_point(std::chrono::seconds(1262304000)) +
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::milliseconds(500));
    EXPECT_EQ(FileDateOf(dir_ / "f"), expected);
}

TEST_F(FileIOTest, ForceFolders) {
    const fs::path deep = dir_ / "Products" / "Acme" / "Resume";
    ForceFolders(deep);
    EXPECT_TRUE(fs::is_directory(deep));
    ForceFolders(deep); // existing folders are fine
    ForceFolders(deep.string() + "/");
    Put(dir_ / "file", "x");
    EXPECT_THROW(ForceFolders(dir_ / "file"), IoError);
    EXPECT_THROW(ForceFolders(dir_ / "file" / "sub"), IoError);
}

TEST_F(FileIOTest, LooksLikePad) {
    const fs::path pad = dir_ / "pad.xml";
    Put(pad,
        "<?xml version=\"1.0\"?>\r\n<XML_DIZ_INFO>\r\n<company_info><company_name>A</company_name>\r\n"
        "<Program_Info><PROGRAM_NAME>P</PROGRAM_NAME><Program_Version>1</Program_Version>\n"
        "<Primary_Download_URL>http://x</Primary_Download_URL></XML_DIZ_INFO>");
    EXPECT_TRUE(LooksLikePad(pad));
    // A tag name broken by a line break still counts: lines are joined.
    Put(pad, "XML_DIZ_INFO Company_Name Program_Name Program_Ver\r\nsion Primary_Download_URL");
    EXPECT_TRUE(LooksLikePad(pad));
    Put(pad, "XML_DIZ_INFO Company_Name Program_Name Program_Version");
    EXPECT_FALSE(LooksLikePad(pad));
    EXPECT_FALSE(LooksLikePad(dir_ / "missing.xml"));
}

TEST(StripBeforeZip, CutsAheadOfTheSignature) {
    const std::string zip = std::string("PK\x03\x04", 4) + std::string("\0\x14rest", 6);
    EXPECT_EQ(StripBeforeZip("Warning: something\r\n" + zip), zip);
    EXPECT_EQ(StripBeforeZip(zip), zip);
    EXPECT_EQ(StripBeforeZip("PK\x03 no zip PK"), "");
    EXPECT_EQ(StripBeforeZip(""), "");
}

TEST_F(FileIOTest, ResolveNoCase) {
    fs::create_directories(dir_ / "Products" / "Acme");
    Put(dir_ / "Products" / "Acme" / "Product.DAT", "x");
    fs::create_directories(dir_ / "Sites");
    fs::create_directories(dir_ / "sites");

    struct C {
        std::string rel;
        fs::path out;
    };
    const std::vector<C> cases = {
        {"products/ACME/product.dat", dir_ / "Products" / "Acme" / "Product.DAT"},
        {"Products/Acme/Product.DAT", dir_ / "Products" / "Acme" / "Product.DAT"},
        {"PRODUCTS/NewCo/New.dat", dir_ / "Products" / "NewCo" / "New.dat"},
        {"products\\acme\\PRODUCT.dat", dir_ / "Products" / "Acme" / "Product.DAT"},
        {"Sites", dir_ / "Sites"}, // the exact name wins
        {"sites", dir_ / "sites"},
        {"SITES", dir_ / "Sites"}, // the smaller of two candidates
        {"./products//acme/", dir_ / "Products" / "Acme"},
        {"../../etc/passwd", dir_ / "etc" / "passwd"},
        {"", dir_},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveNoCase(dir_, c.rel), c.out) << c.rel;
}

TEST_F(FileIOTest, StaleTemporaryFilesOfKilledWritersAreRemoved) {
    // A process id that surely ended: a child that exited and was reaped.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string dead = std::to_string(child), alive = std::to_string(getpid());
    fs::create_directories(dir_ / "sub");
    struct C {
        std::string name;
        bool removed;
    };
    const std::vector<C> cases = {
        {".product.dat." + dead + "-abcd1234.tmp", true},
        {".product.dat." + alive + "-abcd1234.tmp", false}, // its writer still works
        {".product.dat.abcd1234.tmp", false}, // older form, written just now
        {".old.dat.zz99zz99.tmp", true}, // older form, hours old
        {"notes.tmp", false},
        {".product.dat." + dead + "-ABCD1234.tmp", false},
        {"product.dat", false},
    };
    for (const auto& c : cases) Put(dir_ / c.name, "x");
    Put(dir_ / "sub" / (".sites.dat." + dead + "-abcd1234.tmp"), "x");
    fs::last_write_time(dir_ / ".old.dat.zz99zz99.tmp",
                        fs::file_time_type::clock::now() - std::chrono::hours(2));

    EXPECT_EQ(RemoveStaleTempFiles(dir_, false), 2);
    for (const auto& c : cases) EXPECT_EQ(fs::exists(dir_ / c.name), !c.removed) << c.name;
    EXPECT_EQ(Listing(dir_ / "sub").size(), 1u);
    EXPECT_EQ(RemoveStaleTempFiles(dir_, true), 1);
    EXPECT_TRUE(Listing(dir_ / "sub").empty());
    // What SaveFileString leaves behind carries the writer's id.
    SaveFileString(dir_ / "written.dat", "x");
    EXPECT_EQ(RemoveStaleTempFiles(dir_, true), 0);
}

TEST_F(FileIOTest, StaleTemporaryFileCleanupLeavesSymbolicLinksAlone) {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string stale = ".product.dat." + std::to_string(child) + "-abcd1234.tmp";
    // A link named like a stale file, and a linked folder holding one: the
    // link is no file of a writer, and the folder behind it is not walked.
    fs::create_directories(dir_ / "elsewhere");
    Put(dir_ / "elsewhere" / stale, "x");
    fs::create_symlink(dir_ / "elsewhere" / stale, dir_ / stale);
    fs::create_directories(dir_ / "real");
    fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "real" / "linked");
    EXPECT_EQ(RemoveStaleTempFiles(dir_ / "real", true), 0);
    EXPECT_EQ(RemoveStaleTempFiles(dir_, false), 0);
    EXPECT_TRUE(fs::is_symlink(dir_ / stale));
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / stale));
    // The file itself, in its own folder, is stale.
    EXPECT_EQ(RemoveStaleTempFiles(dir_ / "elsewhere", false), 1);
}

TEST_F(FileIOTest, CodePageFolderNamesOfOlderVersionsAreFound) {
    // "Société" written in CP1252 bytes, and a plain UTF-8 "Café".
    fs::create_directories(dir_ / "Products" / "Soci\xe9t\xe9" / "Caf\xe9");
    fs::create_directories(dir_ / "Products" / "Caf\u00e9");
    EXPECT_EQ(ResolveNoCase(dir_, "Products/SOCI\u00c9T\u00c9"), dir_ / "Products" / "SOCI\u00c9T\u00c9")
        << "only ASCII letters fold";
    EXPECT_EQ(ResolveNoCase(dir_, "products/soci\u00e9t\u00e9/CAF\u00e9"),
              dir_ / "Products" / "Soci\xe9t\xe9" / "Caf\xe9");
    EXPECT_EQ(ResolveNoCase(dir_, "Products/caf\u00e9"), dir_ / "Products" / "Caf\u00e9");
    EXPECT_EQ(DiskName("Soci\xe9t\xe9, Inc."), "Soci\u00e9t\u00e9 Inc");
}

TEST_F(FileIOTest, StateLookup) {
    EXPECT_EQ(StateLookup(dir_, "Texas"), "Texas"); // no file
    Put(dir_ / "States.DAT", "Texas\r\nTX\r\nnew york\r\nNY\r\nOrphan");
    struct C {
        std::string in, out;
    };
    const std::vector<C> cases = {
        {"Texas", "TX"},  {"TEXAS", "TX"},      {"New York", "NY"},
        {"Ohio", "Ohio"}, {"Orphan", "Orphan"}, {"TX", "TX"},
    };
    for (const auto& c : cases) EXPECT_EQ(StateLookup(dir_, c.in), c.out) << c.in;
}
