// ZipArchive on real archives; hostile archives are built here with libzip
// (and, for forged sizes, by patching the written bytes).
#include "core/archive/ZipArchive.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using quillon::ZipArchive;

namespace {

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary and truncating, so "\r\n" and NUL bytes are written as given and older content is
// dropped.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Text-like bytes that deflate well but not trivially.
std::string SampleText(size_t n, unsigned seed) {
    // Six fragments picked by gen() % 6. A fixed seed gives the same text each run.
    static const char* words[] = {"site ", "category ", "submit ", "page\r\n", "value=", "|Name| "};
    std::mt19937 gen(seed);
    std::string s;
    while (s.size() < n) s += words[gen() % 6];
    // Cuts the last fragment so the length is exactly n.
    s.resize(n);
    return s;
}

// Writes an archive with the given (member name, bytes) pairs using libzip
// directly, deflated unless stored is set.
void MakeZip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& members,
             bool stored = false) {
    int err = 0;
    // ZIP_TRUNCATE replaces any archive already at path instead of adding to it.
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, data] : members) {
        // A last argument of 0 tells libzip not to free the buffer. The bytes belong to members,
        // which outlives zip_close.
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        ASSERT_NE(src, nullptr);
        // ENC_RAW keeps hostile names byte for byte.
        zip_int64_t i = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << name << ": " << zip_strerror(z);
        // The compression method is set per member after it is added; the index i selects it.
        zip_set_file_compression(z, zip_uint64_t(i), stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // libzip writes the archive only in zip_close, so problems with the data surface here.
    ASSERT_EQ(zip_close(z), 0) << zip_strerror(z);
}

// Rewrites the uncompressed size of every member, in the local headers and
// in the central directory, to declared.
void ForgeUncompressedSize(const fs::path& path, std::uint32_t declared) {
    // Scans every offset for the ZIP local-header and central-directory signatures. It patches the
    // little-endian uncompressed-size field, at offset 22 in a local header and offset 24 in a
    // central entry.
    std::string bytes = ReadAll(path);
    // Little-endian write: byte k holds bits 8k to 8k+7. For example, 1000 is 0x3E8, so the bytes
    // are E8 03 00 00.
    auto put32 = [&](size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes[at + k] = char((v >> (8 * k)) & 0xff);
    };
    int patched = 0;
    for (size_t i = 0; i + 46 <= bytes.size(); ++i) {
        if (bytes.compare(i, 4, "PK\x03\x04") == 0)
            put32(i + 22, declared), ++patched;
        else if (bytes.compare(i, 4, "PK\x01\x02") == 0)
            put32(i + 24, declared), ++patched;
    }
    // Each member has one local header and one central entry, so fewer than two patches means the
    // scan found nothing.
    ASSERT_GE(patched, 2);
    WriteAll(path, bytes);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    void SetUp() override {
        // in and out are created here, so every Tree() listing includes them.
        dir_ = tree_.Root();
        fs::create_directories(dir_ / "in");
        fs::create_directories(dir_ / "out");
    }

    // Every path below dir_, relative, for "nothing else was written" checks.
    std::vector<std::string> Tree() const {
        std::vector<std::string> out;
        // Folders themselves are listed too, so "out" and "out/new" appear in the expected lists.
        for (auto& e : fs::recursive_directory_iterator(dir_))
            out.push_back(fs::relative(e.path(), dir_).string());
        // Sorted, so comparisons with literal lists do not depend on directory iteration order.
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    // One object serves every step of a test, so SetMemberLimit carries over to later calls.
    ZipArchive zip_;
};

// Add stores the compressed kinds and deflates the rest, under base names;
// extraction gives back every byte.
TEST_F(ZipArchiveTest, RoundTripWithBothStorageKinds) {
    // The bool is the expected storage: true for stored, false for deflated. ".PNG" being stored
    // shows that extensions match regardless of letter case. "noext" has no extension and is
    // deflated.
    const std::vector<std::pair<std::string, bool>> files = {
        {"ErrorReport.txt", false}, {"page.html", false}, {"shot.PNG", true},
        {"icon.gif", true},         {"setup.zip", true},  {"data.tar.gz", true},
        {"lib.jar", true},          {"noext", false},     {"archive.gzip", true},
    };
    std::vector<fs::path> paths;
    for (size_t i = 0; i < files.size(); ++i) {
        // Each file sits in its own folder d0, d1, ..., so the member names only match if Add
        // keeps the base name alone.
        fs::path sub = dir_ / "in" / ("d" + std::to_string(i));
        fs::create_directories(sub);
        paths.push_back(sub / files[i].first);
        WriteAll(paths.back(), SampleText(20000 + i * 100, unsigned(i)));
    }
    const fs::path archive = dir_ / "report.zip";
    std::string error;
    ASSERT_TRUE(zip_.Add(archive, paths, &error)) << error;
    EXPECT_EQ(zip_.MemberCount(archive), int(files.size()));

    int err = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, stored] : files) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat(z, name.c_str(), 0, &st), 0) << name << " stored under its base name";
        EXPECT_EQ(st.comp_method, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << name;
        if (!stored) {
            // Deflated text members must shrink to less than half their size.
            EXPECT_LT(st.comp_size, st.size / 2) << name;
        }
    }
    zip_close(z);

    // "*.*" extracts every member, including "noext", which has no dot.
    ASSERT_TRUE(zip_.Extract(archive, "*.*", dir_ / "out", &error)) << error;
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(ReadAll(dir_ / "out" / files[i].first), ReadAll(paths[i])) << files[i].first;
}

TEST_F(ZipArchiveTest, AddRefusesMissingFilesAndEmptyLists) {
    const fs::path archive = dir_ / "a.zip";
    WriteAll(dir_ / "in" / "x.txt", "x");
    std::string error;
    // One missing input fails the whole Add, and the error names it; no archive file is created.
    EXPECT_FALSE(zip_.Add(archive, {dir_ / "in" / "x.txt", dir_ / "in" / "missing.txt"}, &error));
    EXPECT_NE(error.find("missing.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(archive));
    // An empty list fails too and still creates no file.
    EXPECT_FALSE(zip_.Add(archive, {}, &error));
    EXPECT_FALSE(fs::exists(archive));

    // An older archive at that path is replaced, not appended to.
    WriteAll(dir_ / "in" / "y.txt", "y");
    ASSERT_TRUE(zip_.Add(archive, {dir_ / "in" / "x.txt", dir_ / "in" / "y.txt"}));
    ASSERT_TRUE(zip_.Add(archive, {dir_ / "in" / "y.txt"}));
    // The second Add leaves one member, so the older two-member archive was replaced.
    EXPECT_EQ(zip_.MemberCount(archive), 1);
}

TEST_F(ZipArchiveTest, StoredExtensions) {
    // Matching ignores letter case (".GZIP") and uses only the final extension. "gz.dir/a" has
    // none, "a." has an empty one, and "zip" has no dot at all. ".zipx" is not in the list.
    for (const char* name :
         {"a.gif", "a.png", "a.Z", "a.zip", "a.zoo", "a.arc", "a.lzh", "a.arj", "a.taz", "a.tgz", "a.lha",
          "a.rar", "a.ace", "a.cab", "a.gz", "a.GZIP", "a.jar", "dir.zip/a.jar"})
        EXPECT_TRUE(ZipArchive::IsStoredExtension(name)) << name;
    for (const char* name : {"a.txt", "a.html", "zip", "a.zipx", "a.jpg", "a.", "gz.dir/a"})
        EXPECT_FALSE(ZipArchive::IsStoredExtension(name)) << name;
}

// One member by name, all members, and overwriting what is already there.
TEST_F(ZipArchiveTest, ExtractOneOrAllOverwriting) {
    // A ".dat" name shows that the archive's own extension does not matter.
    const fs::path archive = dir_ / "Site.dat";
    MakeZip(archive, {{"Site.sub", "page zero"},
                      {"Site.cat", "Games\r\nTools"},
                      {"Site.1", std::string("\x01\x02\x00\xff", 4)}});
    // A longer file already at the target must be replaced whole; the next check compares the
    // exact content.
    WriteAll(dir_ / "out" / "Site.cat", "older and longer content");

    ASSERT_TRUE(zip_.Extract(archive, "Site.cat", dir_ / "out"));
    EXPECT_EQ(ReadAll(dir_ / "out" / "Site.cat"), "Games\r\nTools");
    EXPECT_FALSE(fs::exists(dir_ / "out" / "Site.sub"));

    // Letter case is only a fallback when no member has the exact name.
    fs::remove(dir_ / "out" / "Site.cat");
    // No member is named "site.CAT", so the case-insensitive fallback finds "Site.cat" and writes
    // it under the member's own name.
    ASSERT_TRUE(zip_.Extract(archive, "site.CAT", dir_ / "out"));
    EXPECT_TRUE(fs::exists(dir_ / "out" / "Site.cat"));

    std::string error;
    EXPECT_FALSE(zip_.Extract(archive, "Site.2", dir_ / "out", &error));
    EXPECT_FALSE(error.empty());

    WriteAll(dir_ / "out" / "Site.sub", "stale");
    // "out/new" does not exist yet; Extract creates the target folder.
    ASSERT_TRUE(zip_.Extract(archive, "*.*", dir_ / "out" / "new", &error)) << error;
    ASSERT_TRUE(zip_.Extract(archive, "*.*", dir_ / "out", &error)) << error;
    EXPECT_EQ(ReadAll(dir_ / "out" / "Site.sub"), "page zero");
    EXPECT_EQ(ReadAll(dir_ / "out" / "Site.1"), std::string("\x01\x02\x00\xff", 4));
    EXPECT_EQ(ReadAll(dir_ / "out" / "new" / "Site.cat"), "Games\r\nTools");
    // The full tree listing shows that no temporary or stray files remain.
    EXPECT_EQ(Tree(), (std::vector<std::string>{"Site.dat", "in", "out", "out/Site.1", "out/Site.cat",
                                                "out/Site.sub", "out/new", "out/new/Site.1",
                                                "out/new/Site.cat", "out/new/Site.sub"}));
}

TEST_F(ZipArchiveTest, ReadMemberIntoMemory) {
    const fs::path archive = dir_ / "s.zip";
    const std::string big = SampleText(300000, 9);
    // These members check embedded NULs, a large member and an empty member.
    MakeZip(archive, {{"s.sss", std::string("a\0b", 3)}, {"s.err", big}, {"empty", ""}});
    std::string bytes;
    ASSERT_TRUE(zip_.ReadMember(archive, "s.sss", bytes));
    EXPECT_EQ(bytes, std::string("a\0b", 3));
    ASSERT_TRUE(zip_.ReadMember(archive, "s.err", bytes));
    EXPECT_EQ(bytes, big);
    ASSERT_TRUE(zip_.ReadMember(archive, "empty", bytes));
    EXPECT_TRUE(bytes.empty());
    // Pre-filled so the failed read below shows that the output is cleared.
    bytes = "left over";
    std::string error;
    EXPECT_FALSE(zip_.ReadMember(archive, "absent", bytes, &error));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(error.empty());
    // A missing archive also fails, without an error pointer.
    EXPECT_FALSE(zip_.ReadMember(dir_ / "nothing.zip", "s.sss", bytes));
    EXPECT_EQ(Tree(), (std::vector<std::string>{"in", "out", "s.zip"})) << "nothing extracted";
}

TEST_F(ZipArchiveTest, MemberCountIsZeroForNonArchives) {
    WriteAll(dir_ / "text.dat", "Error: access denied");
    WriteAll(dir_ / "empty.dat", "");
    std::string truncated;
    MakeZip(dir_ / "good.zip", {{"a", SampleText(5000, 1)}, {"b", "b"}});
    truncated = ReadAll(dir_ / "good.zip");
    // The first half of a valid archive loses the central directory at the end.
    WriteAll(dir_ / "cut.zip", truncated.substr(0, truncated.size() / 2));
    EXPECT_EQ(zip_.MemberCount(dir_ / "good.zip"), 2);
    // Text, empty, truncated and missing files all count as 0 rather than failing.
    for (const char* name : {"text.dat", "empty.dat", "cut.zip", "missing.zip"})
        EXPECT_EQ(zip_.MemberCount(dir_ / name), 0) << name;
    EXPECT_EQ(zip_.MemberCount(dir_), 0) << "a folder";
    EXPECT_FALSE(zip_.Extract(dir_ / "text.dat", "*.*", dir_ / "out"));
}

// Member names are outside input: only a plain base name is ever written,
// always inside the target folder.
TEST_F(ZipArchiveTest, HostileMemberNamesStayInsideTarget) {
    struct Case {
        const char* member;
        const char* written; // name in the target folder, or nullptr: refused
    };
    // Both "/" and "\" split names, and only the last part is written. Names carrying a drive
    // colon, "." or ".." as the last part, or a control character are refused. Example:
    // "..\\..\\escape5" is written as "escape5".
    const Case cases[] = {
        {"../escape1", "escape1"},
        {"../../../../../../tmp/escape2", "escape2"},
        {"/abs/escape3", "escape3"},
        {"C:\\Windows\\escape4", "escape4"},
        {"a/b/c", "c"},
        {"..\\..\\escape5", "escape5"},
        {"C:escape6", nullptr},
        {"..", nullptr},
        {"a/..", nullptr},
        {"sub/.", nullptr},
        {"bad\nname", nullptr},
    };
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& c : cases) members.emplace_back(c.member, std::string("data of ") + c.member);
    // A folder entry has an empty base name and writes nothing.
    members.emplace_back("folder/", "");
    const fs::path archive = dir_ / "hostile.zip";
    MakeZip(archive, members);

    const fs::path target = dir_ / "out" / "deep" / "target";
    std::string error;
    // Refused members make the call return false, but accepted members are still written, as
    // checked below.
    EXPECT_FALSE(zip_.Extract(archive, "*.*", target, &error)) << "refused names are an error";
    std::vector<std::string> expected = {"hostile.zip", "in", "out", "out/deep", "out/deep/target"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        if (c.written) {
            EXPECT_EQ(ReadAll(target / c.written), std::string("data of ") + c.member);
            expected.push_back(std::string("out/deep/target/") + c.written);
        } else {
            // The error text names each refused member.
            EXPECT_NE(error.find(c.member), std::string::npos);
        }
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Tree(), expected);
    EXPECT_FALSE(fs::exists("/tmp/escape2"));
    EXPECT_FALSE(fs::exists("/abs"));

    // One member by a name that only a hostile path would reach.
    fs::remove_all(target);
    // Asking for the stored hostile name fails. Asking for its base name "escape1" finds the
    // member and writes it, and the removed target folder is created again.
    EXPECT_FALSE(zip_.Extract(archive, "../escape1", target));
    EXPECT_TRUE(zip_.Extract(archive, "escape1", target));
    EXPECT_TRUE(fs::exists(target / "escape1"));
}

TEST_F(ZipArchiveTest, SafeMemberName) {
    const std::pair<const char*, const char*> cases[] = {
        {"Site.sub", "Site.sub"},
        {"x/y/Site.cat", "Site.cat"},
        {"..\\a", "a"},
        {"", ""},
        {"dir/", ""},
        {"..", ""},
        {".", ""},
        {"D:x", ""},
        {"tab\tname", ""},
        {"ok name.txt", "ok name.txt"},
    };
    // An empty result means refused. Spaces are allowed, but a tab is not.
    for (const auto& [in, out] : cases) EXPECT_EQ(ZipArchive::SafeMemberName(in), out) << in;
}

// ZIP bombs: a declared size above the limit, and data that inflates beyond
// its (forged, small) declared size, are refused; nothing is written for them.
TEST_F(ZipArchiveTest, OversizedMembersAreRefused) {
    // 2 MiB of zeros deflate to very little, so a small archive declares a large member.
    const std::string zeros(2 * 1024 * 1024, '\0');
    const fs::path big = dir_ / "big.zip";
    MakeZip(big, {{"huge.bin", zeros}, {"small.txt", "fine"}});
    ASSERT_LT(fs::file_size(big), 64u * 1024) << "the member must deflate well";

    // A 1 MiB limit is below huge.bin's 2 MiB, so its declared size alone triggers the refusal.
    zip_.SetMemberLimit(1024 * 1024);
    EXPECT_EQ(zip_.MemberLimit(), 1024u * 1024);
    std::string error;
    EXPECT_FALSE(zip_.Extract(big, "*.*", dir_ / "out", &error));
    EXPECT_NE(error.find("huge.bin"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir_ / "out" / "huge.bin"));
    // The refusal is per member: small.txt is still extracted although the call returns false.
    EXPECT_EQ(ReadAll(dir_ / "out" / "small.txt"), "fine") << "the other members still come out";
    std::string bytes;
    EXPECT_FALSE(zip_.ReadMember(big, "huge.bin", bytes));
    EXPECT_TRUE(bytes.empty());

    // The default limit admits 2 MiB, so huge.bin extracts in full.
    zip_.SetMemberLimit(ZipArchive::kDefaultMemberLimit);
    ASSERT_TRUE(zip_.Extract(big, "huge.bin", dir_ / "out", &error)) << error;
    EXPECT_EQ(fs::file_size(dir_ / "out" / "huge.bin"), zeros.size());

    // The member holds 2 MiB but declares 1000 bytes, below any limit here. The refusal must come
    // from counting the bytes produced, whether the member is stored or deflated.
    for (bool stored : {false, true}) {
        SCOPED_TRACE(stored ? "stored" : "deflated");
        const fs::path forged = dir_ / "forged.zip";
        MakeZip(forged, {{"bomb.bin", zeros}}, stored);
        ForgeUncompressedSize(forged, 1000);
        // out is removed so the tree check sees only this round. A failed Extract still leaves
        // "out" behind.
        fs::remove_all(dir_ / "out");
        EXPECT_FALSE(zip_.Extract(forged, "*.*", dir_ / "out", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::exists(dir_ / "out" / "bomb.bin"));
        EXPECT_FALSE(zip_.ReadMember(forged, "bomb.bin", bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_EQ(Tree(), (std::vector<std::string>{"big.zip", "forged.zip", "in", "out"}))
            << "no temporary file left behind";
    }
}

// Operations from several threads on one object all complete correctly.
TEST_F(ZipArchiveTest, ConcurrentUse) {
    const fs::path archive = dir_ / "c.zip";
    const std::string text = SampleText(100000, 5);
    MakeZip(archive, {{"m.txt", text}});
    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    // Four threads each run ten rounds of count, read and extract on the shared object. Each
    // thread extracts to its own folder. good must reach 4 × 10 = 40.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                std::string bytes;
                fs::path out = dir_ / "out" / std::to_string(t);
                if (zip_.MemberCount(archive) == 1 && zip_.ReadMember(archive, "m.txt", bytes) &&
                    bytes == text && zip_.Extract(archive, "*.*", out) && ReadAll(out / "m.txt") == text)
                    ++good;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(good.load(), 40);
}

} // namespace
