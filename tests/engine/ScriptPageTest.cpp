// Script page layout, listing-check settings and reading pages through the
// site table's member reader.
#include "engine/ScriptPage.h"

#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "engine/ScriptInterpreter.h"
#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon {
namespace {

Lines HttpPage() {
    return {"comment",
            "",
            "",
            "HTTP",
            "www.site.example",
            "/submit.php",
            "POST",
            "Submitting program",
            "name",
            "|ProgramName|",
            "os+Windows",
            "|ChkWin|",
            "@",
            "unused",
            "-2",
            "Error:",
            "unused",
            "unused",
            "3",
            "Thank you",
            "unused",
            "FINDFORM",
            "1",
            "EXTRACT",
            "sid |Custom1|"};
}

// Values stay unsubstituted when parsed. "POST" comes back as "POSTSPECIAL", and the status
// "Submitting program" does not create an account.
TEST(ScriptPageTest, HttpPageLayout) {
    auto page = ParseScriptPage(HttpPage());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->action, PageAction::Http);
    EXPECT_EQ(page->host, "www.site.example");
    EXPECT_EQ(page->path, "/submit.php");
    EXPECT_EQ(page->requestKind, "POSTSPECIAL");
    EXPECT_EQ(page->status, "Submitting program");
    EXPECT_EQ(page->names, (Lines{"name", "os+Windows"}));
    EXPECT_EQ(page->values, (Lines{"|ProgramName|", "|ChkWin|"}));
    EXPECT_EQ(page->failurePage, -2);
    EXPECT_EQ(page->failureText, "Error:");
    EXPECT_EQ(page->successPage, 3);
    EXPECT_EQ(page->successText, "Thank you");
    EXPECT_EQ(page->commands, (Lines{"FINDFORM", "1", "EXTRACT", "sid |Custom1|"}));
    EXPECT_TRUE(page->HasCommands());
    EXPECT_FALSE(page->CreatesAccount());
}

TEST(ScriptPageTest, LayoutVariants) {
    // "@" where a value is expected: one name more than values.
    Lines lines = {"",    "", "", "FTP", "h",  "/p", "", "Creating new account", "a", "1", "b", "@", "",
                   " 0 ", "", "", "",    "-1", "",   ""};
    // "@" sits where the value of "b" belongs, which ends the pairs. Page numbers are trimmed (" 0
    // "), an empty request kind stays empty, and "Creating new account" marks a page that creates
    // an account.
    auto page = ParseScriptPage(lines);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->action, PageAction::Ftp);
    EXPECT_EQ(page->requestKind, "");
    EXPECT_EQ(page->names, (Lines{"a", "b"}));
    EXPECT_EQ(page->values, (Lines{"1"}));
    EXPECT_EQ(page->failurePage, 0);
    EXPECT_EQ(page->successPage, -1);
    EXPECT_EQ(page->successText, "");
    EXPECT_TRUE(page->commands.empty());
    EXPECT_FALSE(page->HasCommands());
    EXPECT_TRUE(page->CreatesAccount());

    // A trailing unpaired command line: no command list to run.
    Lines odd = HttpPage();
    // One extra line makes the command lines odd in number, and HasCommands then reports no
    // command list.
    odd.push_back("FINDTEXT");
    EXPECT_FALSE(ParseScriptPage(odd)->HasCommands());

    // Kind words are exact: anything else makes an e-mail page.
    Lines mail = {
        "",      "",         "",  "EMAIL", "submit@site.example", "New: |ProgramName|", "Sending PAD file",
        "Hello", "body two", "@", "after"};
    // The e-mail layout is address, subject and status, then body lines up to "@". kindWord keeps
    // the word as written, and "Sending PAD file" makes SendsPad true.
    page = ParseScriptPage(mail);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->action, PageAction::EMail);
    EXPECT_EQ(page->kindWord, "EMAIL");
    EXPECT_EQ(page->address, "submit@site.example");
    EXPECT_EQ(page->subject, "New: |ProgramName|");
    EXPECT_EQ(page->status, "Sending PAD file");
    EXPECT_EQ(page->body, (Lines{"Hello", "body two"}));
    EXPECT_TRUE(page->SendsPad());
    Lines lower = HttpPage();
    // Lower-case "http" is not the HTTP kind word, so this page is read as e-mail too.
    lower[3] = "http";
    EXPECT_EQ(ParseScriptPage(lower)->action, PageAction::EMail);
}

TEST(ScriptPageTest, UnusablePages) {
    Lines noAt = {"", "", "", "HTTP", "h", "/", "GET", "s", "a", "1"};
    Lines badFailure = HttpPage();
    badFailure[14] = "minus two";
    Lines badSuccess = HttpPage();
    badSuccess[18] = "3.0";
    Lines overflow = HttpPage();
    overflow[18] = "99999999999";
    Lines truncated = {"", "", "", "HTTP", "h", "/", "GET", "s", "@", "", "-2"};
    // Rejected: no lines, too few lines, an HTTP page without "@", page numbers that are words,
    // decimals or overflow an int, and a page that ends before the success fields.
    const Lines cases[] = {{}, {"a", "b", "c"}, noAt, badFailure, badSuccess, overflow, truncated};
    for (const Lines& lines : cases) EXPECT_FALSE(ParseScriptPage(lines)) << lines.size();
    // Four lines are enough for an e-mail page.
    EXPECT_TRUE(ParseScriptPage({"", "", "", "MAIL"}));
}

TEST(ScriptPageTest, PageNumbers) {
    struct Case {
        std::string text;
        std::optional<int> value;
    } cases[] = {{"0", 0},
                 {"-1", -1},
                 {" 12 ", 12},
                 {"+4", 4},
                 {"-5", -5},
                 {"", std::nullopt},
                 {"1x", std::nullopt},
                 {"x", std::nullopt},
                 {"1 2", std::nullopt},
                 {"--1", std::nullopt}};
    // ParsePageNumber trims blanks and takes one optional sign; anything else around or inside the
    // digits gives no value.
    for (const Case& c : cases) EXPECT_EQ(ParsePageNumber(c.text), c.value) << c.text;
}

TEST(ScriptPageTest, ListingCheckSettings) {
    // Exactly four lines are accepted. The second and fourth are the page numbers, and a word
    // there rejects the settings.
    auto s = ParseListingCheckSettings({"x", "0", "y", "5"});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->notListedPage, 0);
    EXPECT_EQ(s->olderVersionPage, 5);
    EXPECT_FALSE(ParseListingCheckSettings({"x", "0", "y"}));
    EXPECT_FALSE(ParseListingCheckSettings({"x", "0", "y", "5", "z"}));
    EXPECT_FALSE(ParseListingCheckSettings({"x", "zero", "y", "5"}));
}

class SitePagesTest : public ::testing::Test {
protected:
    // One site holds an HTTP page at 0, an e-mail page at 7, a two-line member at 150 and
    // listing-check settings. Each is stored enciphered, so reads must pass through the member
    // reader. ctx points at this table and site, so ReadPage reads from it.
    void SetUp() override {
        SitesR site;
        site.SiteName = "Demo Site";
        site.Pages[0] = Stored(JoinLines(HttpPage()));
        site.Pages[7] =
            Stored(JoinLines({"", "", "", "EMAIL", "a@b.example", "About |ProgramName|", "Mail", "@"}));
        site.Pages[150] = Stored("x\r\ny");
        site.Sss = Stored("a\r\n0\r\nb\r\n4\r\n");
        table.Sites().push_back(site);
        ctx.sites = &table;
        ctx.siteIndex = 0;
        ctx.fixed[u"ProgramName"] = u"MyTool";
    }
    // Enciphers plain text with the table's package key, in the form the member reader expects to
    // find it.
    std::string Stored(const std::string& plain) { return *EncipherMember(plain, table.PackageKey(), 0x5A); }

    // Built on a data folder in the system temporary directory.
    SiteTable table{DataFolder(std::filesystem::temp_directory_path()), {}};
    VariableContext ctx;
};

TEST_F(SitePagesTest, ReadsPagesThroughTheMemberReader) {
    ScriptInterpreter interp(ctx);
    // ReadPage deciphers the member, splits it into lines and parses the result.
    auto first = interp.ReadPage(0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->successPage, 3);
    auto mail = interp.ReadPage(7);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->subject, "About MyTool"); // substituted when read for a run
    EXPECT_FALSE(interp.ReadPage(150)); // three lines or fewer
    EXPECT_FALSE(interp.ReadPage(1)); // absent
    EXPECT_FALSE(interp.ReadPage(-1));
    EXPECT_FALSE(interp.ReadPage(5000));

    // The stored settings end with CRLF and still count as four lines, since five would be
    // rejected.
    auto settings = ReadListingCheckSettings(table, 0);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->olderVersionPage, 4);
    // The table has no second site.
    EXPECT_FALSE(ReadListingCheckSettings(table, 1));
}

} // namespace
} // namespace quillon
