// The index entries the database update compares, the comparison itself,
// and the request texts of the update.
#include <gtest/gtest.h>

#include "sites/SiteDatabaseUpdate.h"
#include "sites/UpdateIndex.h"

namespace quillon {
namespace {

// Revision accepts '.' or ',' as the decimal separator and trims surrounding blanks. Any other
// text reads as 0: empty, letters, two separators or an exponent. "-1" keeps its sign. "10.10" is
// read as a plain decimal number, giving 10.1.
TEST(UpdateIndex, RevisionsReadEitherSeparatorAndZeroForNonsense) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"2", 2},   {"1.5", 1.5}, {"1,5", 1.5}, {" 3.25 ", 3.25}, {"", 0},
                 {"abc", 0}, {"1.2.3", 0}, {"1e5", 0},   {"-1", -1},       {"10.10", 10.1}};
    // Streaming the text after the check names the failing case in the message.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(UpdateIndex::Revision(c.text), c.value) << c.text;
}

// Parse starts an entry at every SITE line, in any case, and drops lines before the first one. It
// reads name and revision from tags matched without regard to case, so "<SiteName>Beta</SiteName>"
// gives Beta.
TEST(UpdateIndex, EntriesStartAtSiteLinesAndTheLastIsMended) {
    const Lines lines{"header line",
                      "<SITE>",
                      "<SITENAME>Alpha</SITENAME>",
                      "<UPDATE>2,5</UPDATE>",
                      "</SITE>",
                      "<site>",
                      "<SiteName>Beta</SiteName>",
                      "<URL>http://b.test/</URL>",
                      "",
                      "   "};
    const auto entries = UpdateIndex::Parse(lines);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "Alpha");
    // "2,5" goes through the same revision reading as above, so the comma gives 2.5.
    EXPECT_DOUBLE_EQ(entries[0].revision, 2.5);
    EXPECT_EQ(entries[0].lines,
              (Lines{"<SITE>", "<SITENAME>Alpha</SITENAME>", "<UPDATE>2,5</UPDATE>", "</SITE>"}));
    EXPECT_EQ(entries[1].name, "Beta");
    // Beta has no UPDATE line, so its revision stays 0.
    EXPECT_DOUBLE_EQ(entries[1].revision, 0);
    // Empty lines gone, the record closed; the header line is not kept.
    EXPECT_EQ(UpdateIndex::Join(entries),
              (Lines{"<SITE>", "<SITENAME>Alpha</SITENAME>", "<UPDATE>2,5</UPDATE>", "</SITE>", "<site>",
                     "<SiteName>Beta</SiteName>", "<URL>http://b.test/</URL>", "</SITE>"}));
    // A closed last record gets no second closing line.
    const auto closed = UpdateIndex::Parse({"<SITE>", "<SITENAME>A</SITENAME>", "</site>", ""});
    // The closing tag is recognised in any case ("</site>"), so no "</SITE>" is appended, while
    // the trailing empty line is still dropped.
    EXPECT_EQ(closed[0].lines, (Lines{"<SITE>", "<SITENAME>A</SITENAME>", "</site>"}));
    // A text without any SITE line yields no entries at all, not one empty entry.
    EXPECT_TRUE(UpdateIndex::Parse({"no records", ""}).empty());
}

// Each entry gets a bare two-line record; Compare looks only at names and revisions here.
std::vector<UpdateEntry> Entries(std::initializer_list<std::pair<const char*, double>> list) {
    std::vector<UpdateEntry> out;
    for (const auto& [name, revision] : list)
        out.push_back(UpdateEntry{name, revision, {"<SITE>", "</SITE>"}});
    return out;
}

// Added holds the server names missing locally, in server order. Updated holds shared names whose
// server revision is strictly greater: Older goes from 1 to 1.5. Newer is 3 locally and 2 on the
// server, so a lower server revision is no update. Outdated holds the local names missing on the
// server, in local order.
TEST(UpdateIndex, CompareByExactNameAndGreaterRevision) {
    const auto local = Entries({{"Same", 2}, {"Older", 1}, {"Newer", 3}, {"Gone", 1}, {"case", 1}});
    const auto server =
        Entries({{"Fresh", 1}, {"Same", 2}, {"Older", 1.5}, {"Newer", 2}, {"Case", 1}, {"Fresh", 9}});
    const UpdateDiff diff = UpdateIndex::Compare(local, server);
    // A name listed twice on the server counts once; names differing in case are different sites.
    EXPECT_EQ(diff.added, (std::vector<std::string>{"Fresh", "Case"}));
    EXPECT_EQ(diff.updated, (std::vector<std::string>{"Older"}));
    EXPECT_EQ(diff.outdated, (std::vector<std::string>{"Gone", "case"}));
    // A list compared with itself gives an empty diff.
    EXPECT_TRUE(UpdateIndex::Compare(local, local).Empty());
}

// FormBody form-encodes every value: a space becomes '+', '&' becomes %26 and '=' becomes %3D.
// PackageRequestName only lowercases and appends ".dat". Its space survives until FormBody turns
// it into "my+site.dat".
TEST(SiteDatabaseUpdateTexts, FormBodyPackageNamesAndTheVersionQuestion) {
    EXPECT_EQ(SiteDatabaseUpdate::FormBody("John Doe", "k&y=1", "sites.dat"),
              "username=John+Doe&userkey=k%26y%3D1&site=sites.dat");
    EXPECT_EQ(SiteDatabaseUpdate::PackageRequestName("FreewareHarbor"), "freewareharbor.dat");
    EXPECT_EQ(SiteDatabaseUpdate::FormBody("a", "b", SiteDatabaseUpdate::PackageRequestName("My Site")),
              "username=a&userkey=b&site=my+site.dat");
    // The server's version comes first, the user's second; "Current version:" has no blank after
    // the colon, "Your version: " has one.
    EXPECT_EQ(SiteDatabaseUpdate::VersionQuestion("1.900 (new)", "1.853"),
              "New version of Quillon was detected on server. Would you like to be forwarded to the download "
              "page?\n\nCurrent version:1.900 (new)\nYour version: 1.853");
}

// "UEsDBAo=" decodes to five bytes, so padding is accepted. "aGVsbG8gd29ybGQ", fifteen characters
// with no '=', decodes to eleven, so missing padding is accepted too. Characters outside the
// alphabet, as in an HTML error page, are refused. So is padding followed by more text.
TEST(SiteDatabaseUpdateTexts, Base64DecodesStandardTextAndRefusesOtherCharacters) {
    std::string out;
    ASSERT_TRUE(SiteDatabaseUpdate::DecodeBase64("UEsDBAo=", out));
    EXPECT_EQ(out, std::string("PK\x03\x04\x0a", 5));
    ASSERT_TRUE(SiteDatabaseUpdate::DecodeBase64("aGVsbG8gd29ybGQ", out));
    EXPECT_EQ(out, "hello world");
    EXPECT_FALSE(SiteDatabaseUpdate::DecodeBase64("<html><body>Error</body></html>", out));
    EXPECT_FALSE(SiteDatabaseUpdate::DecodeBase64("aGk=aGk=", out));
}

// A default result counts as failed. Once successful, the counts of added, updated and outdated
// names fill the text, with "sites" even for a count of 1.
TEST(SiteDatabaseUpdateTexts, StatusTextAfterTheRun) {
    SiteUpdateResult result;
    EXPECT_EQ(result.StatusText(), "Site database update failed.");
    result.successful = true;
    result.added = {"A", "B"};
    result.outdated = {"C"};
    EXPECT_EQ(result.StatusText(),
              "Database updated successfully. 2 sites added, 0 sites updated and 1 sites deleted.");
}

} // namespace
} // namespace quillon
