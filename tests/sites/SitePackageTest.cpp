/*
 * Tests site packages: ZIP archives named after each site in the Sites folder whose members fill a
 * SitesR record. Members reach a record by two routes, read straight from the archive
 * (LoadSitePackage, LoadSiteCategories) or first unpacked into the temporary folder and loaded
 * from there (UnpackSite or UnpackSiteFile, then LoadTheSite or LoadTheCategory), and the tests
 * require both to give the same texts. SitePackage::ReadMembers is held to bounds on duplicates,
 * member and package size, forged sizes and damaged data, recording each refusal in a
 * PackageReport. CheckSites drops records whose package is missing or unreadable, and ReadMember
 * turns a loaded member back into lines, deciphering where the member is stored enciphered.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::Record;
using test::TempTree;
using test::WritePackage;
using test::WriteRaw;

// Every package in these tests is written with this key and read back with it.
const std::string kKey(kBuiltInPackageKey);

class PackageFixture : public ::testing::Test {
protected:
    TempTree tree;
    std::filesystem::path temp = tree / "Temp12345";
    SiteTable table{DataFolder(tree.Root()), temp};

    // The key is set after LoadSites, once the records exist.
    void Index(const std::string& records) {
        WriteRaw(tree / "Sites/sites.dat", records);
        table.LoadSites();
        table.SetPackageKey(kKey, "unused");
    }
    std::filesystem::path Sites() const { return tree / "Sites"; }
};

// Every member text of a record, in loader order, for comparisons.
std::vector<std::string> Texts(const SitesR& s) {
    std::vector<std::string> texts;
    // Kinds for which MemberText gives no string are skipped, so the list covers only text fields.
    for (const MemberKind& kind : MemberKinds())
        if (const std::string* t = MemberText(s, kind)) texts.push_back(*t);
    return texts;
}

TEST_F(PackageFixture, PackageWithOnlySssAndCatLeavesEverythingElseEmpty) {
    Index(Record("Solo"));
    WritePackage(Sites(), "Solo", {{"sss", "a\r\nb\r\nc\r\nd"}, {"cat", "Games\r\n12"}}, kKey);
    table[0].HasPrb = true; // from an earlier load: cleared by a whole load
    table.LoadSitePackage(0);
    const SitesR& s = table[0];
    EXPECT_TRUE(s.PackageLoaded);
    EXPECT_FALSE(s.HasPrb);
    EXPECT_EQ(s.Cat, "Games\r\n12");
    // The plain text is 10 bytes; the stored, enciphered form is one byte longer.
    EXPECT_EQ(s.Sss.size(), std::string("a\r\nb\r\nc\r\nd").size() + 1); // stored, enciphered
    // Cat is kept as plain text while Sss must be deciphered with the key.
    EXPECT_EQ(DecipherMember(s.Sss, kKey), "a\r\nb\r\nc\r\nd");
    for (const std::string& page : s.Pages) EXPECT_TRUE(page.empty());
    int nonEmpty = 0;
    for (const std::string& t : Texts(s)) nonEmpty += !t.empty();
    // Exactly the two members in the package, Cat and Sss, leave text behind.
    EXPECT_EQ(nonEmpty, 2);
}

TEST_F(PackageFixture, MembersReachTheirSlotsAndBothLoadRoutesAgree) {
    Index(Record("Wide") + Record("Twin"));
    // "sub" goes to page 0 and numeric members go to the page of that number; "31" and "txt" are
    // members the loader does not take.
    std::map<std::string, std::string> members = {{"sub", "page zero"},
                                                  {"1", "page one"},
                                                  {"30", "page thirty"},
                                                  {"98", "p98"},
                                                  {"99", "p99"},
                                                  {"150", "p150"},
                                                  {"159", "p159"},
                                                  {"zam", "zam"},
                                                  {"ref", "ref"},
                                                  {"cod", "<a href=x>back</a>"},
                                                  {"cat", "Cat A\r\n1\r\nCat B\r\n2"},
                                                  {"ca0", "Cat A\r\nsub1"},
                                                  {"caa", "extra"},
                                                  {"err", "e1\r\ne2\r\ne3"},
                                                  {"bet", "beta"},
                                                  {"lng", "English\r\nen"},
                                                  {"prb", "x"},
                                                  {"31", "not a loader page"},
                                                  {"txt", "ignored"}};
    WritePackage(Sites(), "Wide", members, kKey);
    WritePackage(Sites(), "Twin", members, kKey);

    table.LoadSitePackage(0); // straight from the archive
    table.UnpackSite("Twin"); // through the temporary folder
    table.LoadTheSite(1);

    const SitesR& a = table[0];
    const SitesR& b = table[1];
    EXPECT_TRUE(a.PackageLoaded && b.PackageLoaded);
    EXPECT_TRUE(a.HasPrb && b.HasPrb);
    EXPECT_EQ(Texts(a), Texts(b));
    EXPECT_EQ(a.Pages, b.Pages);
    EXPECT_EQ(DecipherMember(a.Pages[0], kKey), "page zero");
    EXPECT_EQ(DecipherMember(a.Pages[1], kKey), "page one");
    EXPECT_EQ(DecipherMember(a.Pages[30], kKey), "page thirty");
    EXPECT_EQ(DecipherMember(a.Pages[98], kKey), "p98");
    EXPECT_EQ(DecipherMember(a.Pages[99], kKey), "p99");
    EXPECT_EQ(DecipherMember(a.Pages[150], kKey), "p150");
    EXPECT_EQ(DecipherMember(a.Pages[159], kKey), "p159");
    EXPECT_TRUE(a.Pages[31].empty()); // not a kind the loader takes
    // Cod and Caa are kept plain while Bet, like the pages, is stored enciphered.
    EXPECT_EQ(a.Cod, "<a href=x>back</a>");
    EXPECT_EQ(a.Caa, "extra");
    EXPECT_EQ(DecipherMember(a.Bet, kKey), "beta");
    // The package has no member for Exp, so it stays empty.
    EXPECT_TRUE(a.Exp.empty());
}

TEST_F(PackageFixture, AbsentMembersKeepTheirTextAndCategoryLoadTakesOnlyCat) {
    Index(Record("Keep"));
    WritePackage(Sites(), "Keep", {{"cat", "New\r\n1"}, {"sub", "fresh"}}, kKey);
    table[0].Zam = "earlier";
    // The category load takes only the cat member and does not mark the package as loaded.
    table.LoadSiteCategories(0);
    EXPECT_EQ(table[0].Cat, "New\r\n1");
    EXPECT_TRUE(table[0].Pages[0].empty());
    EXPECT_FALSE(table[0].PackageLoaded);
    table.LoadSitePackage(0);
    // A whole load leaves text of members the package lacks as it was, unlike HasPrb, which it
    // clears.
    EXPECT_EQ(table[0].Zam, "earlier");
    EXPECT_EQ(DecipherMember(table[0].Pages[0], kKey), "fresh");

    // The temporary-folder route for one member.
    table[0].Cat.clear();
    // Only the named member is extracted to the temporary folder.
    table.UnpackSiteFile("Keep", "Keep.cat");
    EXPECT_TRUE(std::filesystem::exists(temp / "Keep.cat"));
    EXPECT_FALSE(std::filesystem::exists(temp / "Keep.sub"));
    table.LoadTheCategory(0);
    EXPECT_EQ(table[0].Cat, "New\r\n1");
}

TEST_F(PackageFixture, MemberReaderKinds) {
    Index(Record("Reader") + Record("Other"));
    const std::string same = "Line one\r\nLine two";
    WritePackage(Sites(), "Reader",
                 {{"SUB", "zero\r\npage"},
                  {"7", "seven"},
                  {"cat", same},
                  {"ca0", "A\r\nB"},
                  {"cod", "code"},
                  {"zam", "k1\r\nv1\r\n"}},
                 kKey);
    table.LoadSitePackage(0);
    // A .sss member holding the very bytes of the .cat list reads deciphered.
    table[0].Sss = table[0].Cat;

    // The member kind is matched without regard to case and any folder part is ignored.
    EXPECT_EQ(table.ReadMember("Reader.sub"), (Lines{"zero", "page"}));
    EXPECT_EQ(table.ReadMember("Reader.SUB"), (Lines{"zero", "page"}));
    EXPECT_EQ(table.ReadMember("/any/folder/Reader.Sub"), (Lines{"zero", "page"}));
    EXPECT_EQ(table.ReadMember("Reader.7"), (Lines{"seven"}));
    // Numeric extensions are read as numbers, so "007" names page 7.
    EXPECT_EQ(table.ReadMember("Reader.007"), (Lines{"seven"}));
    EXPECT_EQ(table.ReadMember("Reader.cat"), (Lines{"Line one", "Line two"}));
    EXPECT_EQ(table.ReadMember("Reader.ca0"), (Lines{"A", "B"}));
    EXPECT_EQ(table.ReadMember("Reader.cod"), (Lines{"code"}));
    // The sss member is deciphered even though its bytes equal the cat text, so its lines differ
    // from the cat lines.
    EXPECT_EQ(table.ReadMember("Reader.sss"), SplitLines(DecipherMember(same, kKey)));
    EXPECT_NE(table.ReadMember("Reader.sss"), table.ReadMember("Reader.cat"));
    // A trailing CRLF yields no empty last line.
    EXPECT_EQ(table.ReadMember("Reader.zam"), (Lines{"k1", "v1"}));
    // A wrong key gives other text.
    EXPECT_NE(table.ReadMember("Reader.sub", "WrongKey"), (Lines{"zero", "page"}));

    EXPECT_TRUE(table.ReadMember("reader.sub").empty()); // site names are exact
    EXPECT_TRUE(table.ReadMember("Nobody.sub").empty());
    // An unknown kind, a page number the loader does not take, a prb member and a name without an
    // extension all give no lines.
    EXPECT_TRUE(table.ReadMember("Reader.xyz").empty());
    EXPECT_TRUE(table.ReadMember("Reader.201").empty());
    EXPECT_TRUE(table.ReadMember("Reader.prb").empty());
    EXPECT_TRUE(table.ReadMember("Reader").empty());
    EXPECT_TRUE(table.ReadMember("Other.sub").empty()); // package never loaded
}

TEST_F(PackageFixture, SiteNamesWithDotsSplitAtTheLastDot) {
    Index(Record("soft.example.com"));
    WritePackage(Sites(), "soft.example.com", {{"sub", "dotted"}}, kKey);
    // The extension is taken after the last dot, so the site name keeps its own dots.
    table.LoadCurrentSite("soft.example.com");
    EXPECT_EQ(table.ReadMember("soft.example.com.sub"), (Lines{"dotted"}));
}

TEST_F(PackageFixture, HostileMemberNamesContributeNothing) {
    Index(Record("Alpha") + Record("Beta"));
    std::filesystem::create_directories(temp);
    // Each key after "=" is a member name as stored: folder escapes, subfolders, an absolute path,
    // another site's name, a second dot, a longer name and an unknown kind.
    WritePackage(Sites(), "Alpha",
                 {{"=../Alpha.1", "escape"},
                  {"=../../Beta.sub", "escape further"},
                  {"=sub/Alpha.2", "folder"},
                  {"=/abs/Alpha.3", "absolute"},
                  {"=Beta.sub", "other site"},
                  {"=Alpha.x.4", "double extension"},
                  {"=AlphaBeta.5", "longer name"},
                  {"=Alpha.exe", "unknown kind"},
                  {"=Alpha.sub", "own page"}},
                 kKey);

    table.UnpackSite("Alpha");
    std::vector<std::string> files;
    // The whole tree is walked, so a member written outside the temporary folder would show up
    // here.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.Root())) {
        if (!entry.is_regular_file()) continue;
        files.push_back(std::filesystem::relative(entry.path(), tree.Root()).string());
    }
    std::sort(files.begin(), files.end());
    // Only the site's own page reaches the temporary folder; every other name is refused.
    EXPECT_EQ(files, (std::vector<std::string>{"Sites/Alpha.dat", "Sites/sites.dat", "Temp12345/Alpha.sub"}));

    table.LoadTheSite(0);
    const std::vector<std::string> viaTemp = Texts(table[0]);
    const auto pagesViaTemp = table[0].Pages;
    // Clearing the record makes the direct load start from nothing, so both routes are compared
    // fairly.
    table[0].ClearPackage();
    table.LoadSitePackage(0);
    EXPECT_EQ(Texts(table[0]), viaTemp);
    EXPECT_EQ(table[0].Pages, pagesViaTemp);
    EXPECT_EQ(table.ReadMember("Alpha.sub"), (Lines{"own page"}));
    // Pages 1 to 5 named by refused members stay empty.
    for (int page = 1; page <= 5; ++page) EXPECT_TRUE(table[0].Pages[page].empty()) << page;
    // A member named after Beta inside Alpha's package never reaches Beta's record.
    EXPECT_TRUE(table[1].Pages[0].empty());
    EXPECT_FALSE(table[1].PackageLoaded);
}

TEST_F(PackageFixture, UnpackIgnoresNamesThatAreNotPlain) {
    Index(Record("Alpha"));
    WritePackage(Sites(), "Alpha", {{"sub", "x"}}, kKey);
    // A site name with folder parts, a member name with folder parts and a member of another site
    // are all refused, so the temporary folder is never even created.
    table.UnpackSite("../Sites/Alpha");
    table.UnpackSiteFile("Alpha", "../Alpha.sub");
    table.UnpackSiteFile("Alpha", "Beta.sub");
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(PackageFixture, LoadCurrentSiteLoadsOnceAndEmptiesTheTemporaryFolder) {
    Index(Record("Once"));
    WritePackage(Sites(), "Once", {{"sub", "first"}}, kKey);
    // Left in the temporary folder to show that LoadCurrentSite empties it.
    WriteRaw(temp / "leftover.txt", "x");
    table.LoadCurrentSite("Once");
    EXPECT_TRUE(table[0].PackageLoaded);
    EXPECT_EQ(table.ReadMember("Once.sub"), (Lines{"first"}));
    EXPECT_FALSE(std::filesystem::exists(temp / "leftover.txt"));

    WritePackage(Sites(), "Once", {{"sub", "second"}}, kKey);
    // The package is already loaded, so the changed package is not read again.
    table.LoadCurrentSite("Once");
    EXPECT_EQ(table.ReadMember("Once.sub"), (Lines{"first"}));
    // LoadSites rebuilds the records, clearing their loaded state, so the next call reads the new
    // package.
    table.LoadSites(); // a rebuilt table reads packages again
    table.LoadCurrentSite("Once");
    EXPECT_EQ(table.ReadMember("Once.sub"), (Lines{"second"}));
    table.LoadCurrentSite("Nobody"); // unknown names do nothing
}

TEST_F(PackageFixture, MissingOrDamagedPackageLoadsNothing) {
    Index(Record("Missing") + Record("Broken"));
    WriteRaw(Sites() / "Broken.dat", "PK\x03\x04 not really");
    // Both a missing and a damaged package end up counted as loaded with every text empty.
    table.LoadSitePackage(0);
    table.LoadSitePackage(1);
    table.LoadSiteCategories(1);
    // An index past the end and a negative index are ignored.
    table.LoadSitePackage(7); // out of range
    table.LoadTheSite(-1);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(table[i].PackageLoaded);
        for (const std::string& t : Texts(table[i])) EXPECT_TRUE(t.empty());
    }
}

// What one package may occupy is bounded; every refusal says why, and the
// members that pass still load.
TEST_F(PackageFixture, DuplicateOversizedAndForgedMembersAreRefusedWithTheirReason) {
    Index(Record("Dup") + Record("Big") + Record("Full") + Record("Forged"));
    // Dup: .sub twice under one name, .1 as "1" and "01" (one kind), .cat once.
    WritePackage(Sites(), "Dup",
                 {{"sub", "real script"},
                  {"=Dup.suX", "hostile copy"},
                  {"1", "a"},
                  {"=Dup.01", "b"},
                  {"cat", "A\r\n1"}},
                 kKey);
    // Renaming the stored copy leaves two members called "Dup.sub" in one archive; "1" and "01"
    // already name the same page.
    test::RenameStoredMember(Sites() / "Dup.dat", "Dup.suX", "Dup.sub");
    // Big: one member one byte over the member limit (zeros pack small).
    const std::string over(SitePackage::kMemberLimit + 1, 'x');
    WritePackage(Sites(), "Big", {{"cat", over}, {"cod", "fine"}}, kKey);
    // Full: five members at the member limit pass the package limit at the fifth.
    const std::string atLimit(SitePackage::kMemberLimit, 'y');
    // Stored in name order, four members at the 262144-byte limit fill the 1048576-byte package
    // limit, so the fifth, "zam", is refused although it is under the member limit.
    WritePackage(Sites(), "Full",
                 {{"cat", atLimit},
                  {"ca0", atLimit},
                  {"caa", atLimit},
                  {"cod", atLimit},
                  {"zam", std::string(SitePackage::kMemberLimit - 1, 'y')}},
                 kKey);
    // Forged: the directory says 10 bytes where 4000 are stored.
    WritePackage(Sites(), "Forged", {{"cat", std::string(4000, 'z')}}, kKey);
    {
        std::string bytes = test::ReadRaw(Sites() / "Forged.dat");
        const std::size_t dir = bytes.find("PK\x01\x02");
        ASSERT_NE(dir, std::string::npos);
        // Offset 24 in a ZIP central directory entry is the 4-byte little-endian uncompressed
        // size, here set to 10.
        bytes.replace(dir + 24, 4, std::string("\x0a\x00\x00\x00", 4));
        WriteRaw(Sites() / "Forged.dat", bytes);
    }
    struct Case {
        const char* site;
        std::vector<std::string> reasons;
    };
    // Reasons are compared by prefix in report order; the forged case checks only the prefix.
    const Case cases[] = {
        {"Dup",
         {"member \"Dup.1\" refused: it appears 2 times", "member \"Dup.sub\" refused: it appears 2 times"}},
        {"Big", {"member \"Big.cat\" refused: 262145 bytes exceed the member limit of 262144"}},
        {"Full", {"member \"Full.zam\" refused: the package limit of 1048576 bytes is reached"}},
        {"Forged", {"member \"Forged.cat\" refused: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        std::vector<PackageMember> members;
        PackageReport report;
        // Refusals do not make ReadMembers fail; it returns true and lists them in the report.
        ASSERT_TRUE(
            SitePackage::ReadMembers(Sites() / (std::string(c.site) + ".dat"), c.site, members, {}, &report));
        ASSERT_EQ(report.refused.size(), c.reasons.size()) << report.Text();
        for (std::size_t i = 0; i < c.reasons.size(); ++i)
            EXPECT_EQ(report.refused[i].substr(0, c.reasons[i].size()), c.reasons[i]);
        std::uint64_t total = 0;
        for (const auto& m : members) total += m.bytes.size();
        // Whatever is kept never exceeds the package limit.
        EXPECT_LE(total, SitePackage::kPackageLimit);
    }
    // Through the table: refused members stay empty, the rest load, the
    // record says what was refused.
    table.LoadSitePackage(0);
    // Both copies of a duplicated member are refused, not just the second.
    EXPECT_TRUE(table[0].Pages[0].empty());
    EXPECT_TRUE(table[0].Pages[1].empty());
    EXPECT_EQ(table.ReadMember("Dup.cat"), (Lines{"A", "1"}));
    EXPECT_NE(table[0].PackageProblems.find("\"Dup.sub\" refused: it appears 2 times"), std::string::npos);
    table.LoadSitePackage(1);
    // The oversized member is refused while the small one from the same package loads.
    EXPECT_EQ(table.ReadMember("Big.cod"), (Lines{"fine"}));
    EXPECT_TRUE(table[1].Cat.empty());
    table.LoadSitePackage(2);
    // The first four members of "Full" load in full; only the fifth is refused.
    EXPECT_EQ(table[2].Cat.size(), SitePackage::kMemberLimit);
    EXPECT_TRUE(table[2].Zam.empty());
}

TEST_F(PackageFixture, ThePackageCheckLeavesOutUnusablePackagesWithTheirReason) {
    WritePackage(Sites(), "Good", {{"sub", "x"}}, kKey);
    WriteRaw(Sites() / "NotZip.dat", "this is no archive");
    WritePackage(Sites(), "Cut", {{"sub", std::string(3000, 'q')}, {"cat", "A\r\n1"}}, kKey);
    const std::string whole = test::ReadRaw(Sites() / "Cut.dat");
    // Cutting the archive in half leaves it unreadable as ZIP.
    WriteRaw(Sites() / "Cut.dat", whole.substr(0, whole.size() / 2));
    // The index is written after the packages; "good" repeats "Good" in another letter case.
    Index(Record("Good") + Record("Missing") + Record("NotZip") + Record("Cut") + Record("good"));
    table.CheckSites();
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table[0].SiteName, "Good");
    // Site names are compared without regard to case, both for the duplicate check and for
    // RefusalOf.
    EXPECT_EQ(table.RefusalOf("GOOD"), "1 further record of this site name dropped; the first is kept");
    EXPECT_EQ(table.RefusalOf("Missing"), "the package file Missing.dat is missing");
    EXPECT_EQ(table.RefusalOf("NotZip").substr(0, 43), "the package is not a readable ZIP archive (");
    EXPECT_EQ(table.RefusalOf("Cut").substr(0, 43), "the package is not a readable ZIP archive (");
    // A name that was never refused gives an empty string.
    EXPECT_EQ(table.RefusalOf("Nobody"), "");
}

TEST_F(PackageFixture, ThePackageCheckReusesWhatTheLoadingFoundOnlyForUnchangedFiles) {
    for (const char* name : {"Kept", "Swapped", "Gone", "Touched"})
        WritePackage(Sites(), name, {{"sub", "page"}, {"cat", "A\r\n1"}}, kKey);
    Index(Record("Kept") + Record("Swapped") + Record("Gone") + Record("Touched"));
    for (int i = 0; i < table.Count(); ++i) table.LoadSitePackage(i);
    for (int i = 0; i < table.Count(); ++i) EXPECT_EQ(table[i].PackageProblems, "") << table[i].SiteName;
    // Between the loading and the check: one package replaced, one removed,
    // one overwritten in place with its size and modification time kept.
    WriteRaw(Sites() / "Swapped.dat.new", "this is no archive");
    // Renaming over the file replaces it with a new file holding non-archive text.
    std::filesystem::rename(Sites() / "Swapped.dat.new", Sites() / "Swapped.dat");
    std::filesystem::remove(Sites() / "Gone.dat");
    const auto touched = Sites() / "Touched.dat";
    const auto written = std::filesystem::last_write_time(touched);
    // Overwriting in place with the same size and then restoring the write time means the check
    // cannot see this change through size and time alone.
    const std::string garbage(static_cast<std::size_t>(std::filesystem::file_size(touched)), 'z');
    {
        std::fstream in(touched, std::ios::in | std::ios::out | std::ios::binary);
        in.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    }
    std::filesystem::last_write_time(touched, written);
    table.CheckSites();
    ASSERT_EQ(table.Count(), 1);
    EXPECT_EQ(table[0].SiteName, "Kept");
    EXPECT_EQ(table.RefusalOf("Swapped").substr(0, 43), "the package is not a readable ZIP archive (");
    EXPECT_EQ(table.RefusalOf("Gone"), "the package file Gone.dat is missing");
    // Only "Kept" still matches what the loading found; all three changed packages are refused.
    EXPECT_EQ(table.RefusalOf("Touched").substr(0, 43), "the package is not a readable ZIP archive (");
}

TEST_F(PackageFixture, PackagesAreFoundInAnyLetterCaseAlsoWhenMadeAfterTheIndexWasRead) {
    // "Exact" and "EXACT" both exist, so the lookup has to choose between cases.
    WritePackage(Sites(), "lower", {{"cat", "L\r\n1"}}, kKey);
    WritePackage(Sites(), "Exact", {{"cat", "E\r\n1"}}, kKey);
    WritePackage(Sites(), "EXACT", {{"cat", "X\r\n1"}}, kKey);
    Index(Record("Lower") + Record("Exact") + Record("Late") + Record("Later"));
    // Made after the Sites folder was listed: one in the name's own case,
    // one in another.
    WritePackage(Sites(), "Late", {{"cat", "T\r\n1"}}, kKey);
    // Written after the Sites folder was listed and in another case than the record's name.
    WritePackage(Sites(), "LATER", {{"cat", "R\r\n1"}}, kKey);
    for (int i = 0; i < table.Count(); ++i) table.LoadSiteCategories(i);
    EXPECT_EQ(table[0].Cat, "L\r\n1");
    EXPECT_EQ(table[1].Cat, "E\r\n1"); // the exact name wins over another case
    EXPECT_EQ(table[2].Cat, "T\r\n1");
    EXPECT_EQ(table[3].Cat, "R\r\n1");
    table.CheckSites();
    EXPECT_EQ(table.Count(), 4);
    EXPECT_TRUE(table.Refusals().empty());
    // After the check, names are looked up in the folder as it is.
    EXPECT_EQ(table.PackagePath("later"), Sites() / "LATER.dat");
}

TEST_F(PackageFixture, LargePackageFilesAreReadThroughTheFile) {
    // Incompressible filler makes the file larger than what is read whole.
    std::mt19937 random(7);
    // Filler bytes run from 1 to 255 from a fixed seed, so the data does not compress and every
    // run is the same.
    std::string filler(static_cast<std::size_t>(SitePackage::kWholeReadLimit) + 4096, '\0');
    for (char& c : filler) c = static_cast<char>(random() % 255 + 1);
    WritePackage(Sites(), "Huge", {{"sub", "page zero"}, {"cat", "A\r\n1"}, {"=Huge.bin", filler}}, kKey);
    // The archive must exceed kWholeReadLimit so the reading goes through the file instead of one
    // whole read.
    ASSERT_GT(std::filesystem::file_size(Sites() / "Huge.dat"), SitePackage::kWholeReadLimit);
    WritePackage(Sites(), "Small", {{"sub", "page zero"}, {"cat", "A\r\n1"}}, kKey);
    Index(Record("Huge") + Record("Small"));
    for (int i = 0; i < 2; ++i) {
        table.LoadSitePackage(i);
        SCOPED_TRACE(table[i].SiteName);
        EXPECT_EQ(table[i].PackageProblems, "");
        EXPECT_EQ(table.ReadMember(table[i].SiteName + ".sub"), (Lines{"page zero"}));
        EXPECT_EQ(table[i].Cat, "A\r\n1");
    }
    table.CheckSites();
    EXPECT_EQ(table.Count(), 2);
}

TEST_F(PackageFixture, MembersWhoseDataIsDamagedAreRefused) {
    const std::string text = "Category one\r\n1\r\nCategory two\r\n2\r\nCategory three\r\n3";
    struct Case {
        std::string what;
        std::function<void(std::string&)> damage;
    };
    const std::vector<Case> cases = {
        {"compressed data",
         [](std::string& zip) {
             // The first member's data follows its local header.
             const std::size_t data =
                 30 + static_cast<unsigned char>(zip[26]) + 256 * static_cast<unsigned char>(zip[27]) +
                 static_cast<unsigned char>(zip[28]) + 256 * static_cast<unsigned char>(zip[29]);
             for (std::size_t i = data; i < data + 12; ++i) zip[i] = static_cast<char>(zip[i] ^ 0x5A);
         }},
        {"CRC",
         [](std::string& zip) {
             // Offset 14 of the local header and offset 16 of the central directory entry both
             // hold the CRC-32; flipping a bit in each keeps the two in agreement but wrong for
             // the data.
             zip[14] = static_cast<char>(zip[14] ^ 1); // local header
             const std::size_t central = zip.find("PK\x01\x02");
             zip[central + 16] = static_cast<char>(zip[central + 16] ^ 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Members are stored in name order: Dmg.cat first.
        WritePackage(Sites(), "Dmg", {{"cat", text}, {"sub", "page zero"}}, kKey);
        std::string zip = test::ReadRaw(Sites() / "Dmg.dat");
        c.damage(zip);
        WriteRaw(Sites() / "Dmg.dat", zip);
        std::vector<PackageMember> members;
        PackageReport report;
        ASSERT_TRUE(SitePackage::ReadMembers(Sites() / "Dmg.dat", "Dmg", members, {}, &report));
        // Only "Dmg.sub" survives; the damaged cat member is refused.
        ASSERT_EQ(members.size(), 1u);
        EXPECT_EQ(members[0].ext, "sub");
        ASSERT_EQ(report.refused.size(), 1u);
        EXPECT_EQ(report.refused[0].substr(0, 26), "member \"Dmg.cat\" refused: ");
        // Reindexing on each pass gives a fresh record, so the earlier case's load does not carry
        // over.
        Index(Record("Dmg"));
        table.LoadSitePackage(0);
        EXPECT_TRUE(table[0].Cat.empty());
        EXPECT_EQ(table.ReadMember("Dmg.sub"), (Lines{"page zero"}));
        EXPECT_NE(table[0].PackageProblems.find("\"Dmg.cat\" refused"), std::string::npos);
    }
}

TEST_F(PackageFixture, PackageWriterRoundTripsBytes) {
    std::string binary;
    // All 256 byte values, to show the writer and reader keep binary bytes unchanged.
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    std::filesystem::create_directories(Sites());
    std::vector<PackageMember> out = {{"Bin.sub", "", binary}, {"Bin.cat", "", "a\r\nb"}};
    std::string error;
    ASSERT_TRUE(SitePackage::Write(Sites() / "Bin.dat", out, &error)) << error;
    std::vector<PackageMember> in;
    ASSERT_TRUE(SitePackage::ReadMembers(Sites() / "Bin.dat", "Bin", in));
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].ext, "sub");
    EXPECT_EQ(in[0].bytes, binary);
    EXPECT_EQ(in[1].ext, "cat");
    // The extension filter is matched without regard to case, so "CAT" keeps just the cat member.
    ASSERT_TRUE(SitePackage::ReadMembers(Sites() / "Bin.dat", "Bin", in, "CAT"));
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].bytes, "a\r\nb");
    EXPECT_FALSE(SitePackage::ReadMembers(Sites() / "None.dat", "None", in));
    // Writing no members fails and leaves no file behind.
    EXPECT_FALSE(SitePackage::Write(Sites() / "Empty.dat", {}, &error));
    EXPECT_FALSE(std::filesystem::exists(Sites() / "Empty.dat"));
}

} // namespace
} // namespace quillon
