// The directory of plain packages read without libzip: what it accepts,
// libzip reads alike (entries, sizes, CRCs, stored bytes); what it refuses
// is still read through libzip, with libzip's verdict.
#include <gtest/gtest.h>

#include <zip.h>

#include <functional>
#include <memory>

#include "SitesTestSupport.h"
#include "tests/support/LibzipView.h"
#include "sites/PackageDirectory.h"
#include "sites/SitePackage.h"

namespace quillon {
namespace {

using test::TempTree;

// Writes value as two little-endian bytes, the byte order of ZIP header fields; bytes must already
// extend to at + 1.
void Put16(std::string& bytes, std::size_t at, unsigned value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>((value >> 8) & 0xff);
}

// The unsigned char casts keep bytes above 0x7f from sign-extending before they are combined.
unsigned Get16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | (static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// An archive written by libzip: Pk.sub deflated, Pk.cat stored, Pk.1 deflated.
std::string PlainArchive(const std::filesystem::path& file, const std::string& stored = "A\r\n1\r\nB\r\n2") {
    // These are static because libzip reads source buffers only when zip_close writes the archive,
    // so the data must still exist then.
    static const std::string sub(600, 's');
    static const std::string page = "page one, page one, page one";
    int error = 0;
    zip_t* za = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An empty result signals failure, and callers check for it with ASSERT_FALSE(bytes.empty()).
    if (!za) return {};
    const std::pair<const char*, const std::string*> members[] = {
        {"Pk.sub", &sub}, {"Pk.cat", &stored}, {"Pk.1", &page}};
    for (const auto& [name, bytes] : members) {
        zip_source_t* source = zip_source_buffer(za, bytes->data(), bytes->size(), 0);
        const zip_int64_t index = zip_file_add(za, name, source, ZIP_FL_OVERWRITE);
        // Only Pk.cat is stored, so the reader is tested on both stored and deflated members.
        const bool store = std::string(name) == "Pk.cat";
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                 0);
    }
    if (zip_close(za) != 0) return {};
    return test::ReadRaw(file);
}

TEST(PackageDirectory, APlainArchiveReadsAsLibzipReadsIt) {
    TempTree tree;
    // The empty second value also checks a zero-length stored member.
    for (const std::string& stored : {std::string("A\r\n1\r\nB\r\n2"), std::string()}) {
        SCOPED_TRACE(stored.size());
        const std::string bytes = PlainArchive(tree / "Pk.dat", stored);
        ASSERT_FALSE(bytes.empty());
        std::vector<PackageDirectory::Entry> entries;
        ASSERT_TRUE(PackageDirectory::Read(bytes, entries));
        const auto view = test::LibzipView(bytes);
        ASSERT_TRUE(view);
        const std::vector<test::LibzipEntry>& expected = *view;
        ASSERT_EQ(entries.size(), expected.size());
        ASSERT_EQ(entries.size(), 3u);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(entries[i].name, expected[i].name);
            EXPECT_EQ(entries[i].size, expected[i].size);
            EXPECT_EQ(entries[i].crc, expected[i].crc);
            EXPECT_EQ(entries[i].deflated, expected[i].deflated);
            EXPECT_EQ(entries[i].data, expected[i].data);
        }
        // Entry 1 is Pk.cat, whose stored bytes must come back unchanged.
        EXPECT_FALSE(entries[1].deflated);
        EXPECT_EQ(entries[1].data, stored);
    }
}

// Archives of another kind, damaged or merely unusual, are refused here;
// the package reader then reads them through libzip, which still finds the
// members of those it can open.
TEST(PackageDirectory, OtherArchivesAreLeftToLibzip) {
    TempTree tree;
    const std::string plain = PlainArchive(tree / "Pk.dat");
    ASSERT_FALSE(plain.empty());
    // The archive has no comment, so its last 22 bytes are the end-of-central-directory record.
    const std::size_t end = plain.size() - 22;
    const std::size_t central = plain.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* what;
        std::function<void(std::string&)> change;
        bool readable; // libzip opens it
        std::size_t members; // members read
        bool usable = true; // a package for its site (Problem() is empty)
    };
    // In the unnumbered cases, the encrypted entry sets bit 0 of the flags at offset 8 of the
    // first central header. Offset 30 is the first name byte of the first local header, and offset
    // 8 of that header is its compression method.
    const Case cases[] = {
        {"an archive comment",
         [&](std::string& z) {
             // Offset 20 of the end record is the comment length, set to match the five bytes
             // appended.
             Put16(z, end + 20, 5);
             z += "hello";
         },
         true, 3},
        {"an end record inside a member's data",
         [&](std::string& z) { z = PlainArchive(tree / "Other.dat", std::string("x PK\x05\x06 y", 8)); },
         true, 3},
        {"an encrypted entry", [&](std::string& z) { Put16(z, central + 8, Get16(z, central + 8) | 1); },
         true, 2},
        {"a local header naming another member", [&](std::string& z) { z[30] = 'X'; }, true, 3},
        {"another method in the local header", [&](std::string& z) { Put16(z, 8, 12); }, true, 3},
        {"bytes between directory and end record",
         [&](std::string& z) {
             // The four bytes go in just before the end record, which moves to end + 4.
             z.insert(end, "junk");
             // Offset 12 of the moved record is the central directory size, grown by four so that
             // it spans the inserted bytes.
             Put16(z, end + 4 + 12, Get16(z, end + 4 + 12) + 4);
         },
         false, 0, false},
        {"a cut file", [&](std::string& z) { z.resize(z.size() - 30); }, false, 0, false},
        {"no entry", [&](std::string& z) { z = std::string("PK\x05\x06", 4) + std::string(18, '\0'); }, true,
         0, false},
        {"no archive", [&](std::string& z) { z = "PK\x03\x04 not really"; }, false, 0, false},
    };
    std::vector<PackageMember> plainMembers;
    // The unchanged archive reads all three members, so each case's result below comes from its
    // change alone.
    ASSERT_TRUE(SitePackage::ReadMembers(tree / "Pk.dat", "Pk", plainMembers));
    ASSERT_EQ(plainMembers.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = plain;
        c.change(bytes);
        std::vector<PackageDirectory::Entry> entries;
        // The direct reader must refuse every case and leave no partial entries.
        EXPECT_FALSE(PackageDirectory::Read(bytes, entries));
        EXPECT_TRUE(entries.empty());
        test::WriteRaw(tree / "Pk.dat", bytes);
        std::vector<PackageMember> members;
        PackageReport report;
        // Each case is then read through SitePackage, which falls back to libzip; the report text
        // explains any mismatch.
        const bool readable = SitePackage::ReadMembers(tree / "Pk.dat", "Pk", members, {}, &report);
        EXPECT_EQ(readable, c.readable) << report.Text();
        EXPECT_EQ(members.size(), c.members) << report.Text();
        EXPECT_EQ(SitePackage::Problem(tree / "Pk.dat").empty(), c.usable);
        if (!c.readable) {
            // An archive that libzip cannot open is reported as unreadable.
            EXPECT_NE(report.unreadable.find("not a readable ZIP archive"), std::string::npos);
        }
    }
}

} // namespace
} // namespace quillon
