/*
 * Checks the HTML submission page built from a SubmissionReport and a ReportExportInput. The
 * fixture's Input supplies a product name in code page 1252, a fixed creation time and a site
 * lookup that returns addresses and categories for three site names. Each test renders a page with
 * ReportHtml and searches the text for expected fragments. The tests cover the empty page, section
 * order, link and escaping rules, the file name and file writing, and a sample page kept on disk
 * for viewing in a browser.
 */
#include "reports/ReportExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {
namespace {

// Every row shares one time stamp, so only site, action and result vary between test rows.
DetailRow Row(std::string site, std::string action, std::string result) {
    return {"12:00:00", std::move(site), std::move(action), std::move(result)};
}

// tm_year counts from 1900 and tm_mon from zero, so month 11 is the last month, which the expected
// texts show as Dec; the time reads 09:07:03.
std::tm Moment() {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}

// Each search resumes one character past the previous match, so overlapping matches count:
// Count("aaa", "aa") is 2.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class ReportExportTest : public ::testing::Test {
protected:
    // The product name holds one code-page byte that the page must show in its two-byte UTF-8
    // form. Any site other than Good, Evil and Quote gets an empty ReportSiteInfo.
    ReportExportInput Input() {
        ReportExportInput in;
        in.productName = "Caf\xE9 Tool"; // code page 1252
        in.productVersion = "2.1";
        in.created = Moment();
        in.siteInfo = [](const std::string& site) -> ReportSiteInfo {
            // The ampersand in the query and the angle brackets in the category are there to be
            // escaped on the page.
            if (site == "Good") return {"https://good.example/?a=1&b=2", "Utilities <Misc>"};
            if (site == "Evil") return {"javascript:alert(1)", "-"};
            // The double quotes in this address must be escaped so they cannot close the href
            // attribute.
            if (site == "Quote") return {"http://q.example/\"onmouseover=\"x", "-"};
            return {};
        };
        return in;
    }
};

TEST_F(ReportExportTest, NoRowsGiveSummaryTableAndNoSection) {
    // With no rows the page still has its head, a summary table of zero figures and the footer,
    // but none of the three section headings.
    const std::string html = ReportHtml(SubmissionReport::Build({}, {}, {}), Input());
    EXPECT_NE(html.find("charset=utf-8"), std::string::npos);
    EXPECT_NE(html.find("<title>Quillon Submission report for Caf\xC3\xA9 Tool 2.1</title>"),
              std::string::npos);
    EXPECT_NE(html.find(">Site submitted<"), std::string::npos);
    EXPECT_NE(html.find(">Sumbission Time<"), std::string::npos);
    EXPECT_NE(html.find("<b>0%</b>"), std::string::npos);
    for (const char* section : {">SUCCESSFUL<", ">FAILED<", ">SKIPPED<"})
        EXPECT_EQ(html.find(section), std::string::npos) << section;
    EXPECT_NE(html.find("Submission Report was created 05 Dec 2026  09:07:03"), std::string::npos);
    // Every line ends with CR LF and the page closes its elements.
    EXPECT_EQ(Count(html, "\n"), Count(html, "\r\n"));
    EXPECT_NE(html.find("</body>\r\n</html>\r\n"), std::string::npos);
}

TEST_F(ReportExportTest, SectionsLinksAndEscaping) {
    // Three Done rows and one Failed row give three successes and one failure; the site name with
    // markup is the failed one.
    const std::vector<DetailRow> details{
        Row("<script>alert(1)</script>", "Submitting PAD file", "Failed"),
        Row("Quote", "Submitting PAD file", "Done"),
        Row("Evil", "Submitting PAD file", "Done"),
        Row("Good", "Entering login", "Done"),
    };
    RunStatistics stats;
    stats[RunStatistics::HttpRequests] = 9;
    // Every site gets the same account: the ampersand in the login tests escaping, and the markup
    // in the password tests masking.
    const auto report = SubmissionReport::Build(details, {}, stats, [](const std::string&) {
        return SiteAccount{"me&you", "", "p<a>ss"};
    });
    const std::string html = ReportHtml(report, Input());

    // Sections in order, each once.
    const size_t ok = html.find(">SUCCESSFUL<"), failed = html.find(">FAILED<");
    ASSERT_NE(ok, std::string::npos);
    ASSERT_NE(failed, std::string::npos);
    // Sections come in the order successful, failed, skipped, and a heading appears only when its
    // list has entries.
    EXPECT_LT(ok, failed);
    EXPECT_EQ(html.find(">SKIPPED<"), std::string::npos);

    // Only http and https addresses become links, and they are escaped.
    EXPECT_NE(html.find("<a href=\"https://good.example/?a=1&amp;b=2\" target=\"_blank\""),
              std::string::npos);
    EXPECT_NE(html.find("<a href=\"http://q.example/&quot;onmouseover=&quot;x\""), std::string::npos);
    // Only Good and Quote pass IsWebLink, so exactly two anchors appear.
    EXPECT_EQ(Count(html, "<a href="), 2u);
    EXPECT_EQ(html.find("href=\"javascript"), std::string::npos);
    EXPECT_NE(html.find(">javascript:alert(1)<"), std::string::npos); // shown as text
    EXPECT_EQ(html.find("\"onmouseover"), std::string::npos);

    // No raw markup from outside texts.
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
    EXPECT_NE(html.find("<b>Category: Utilities &lt;Misc&gt;</b>"), std::string::npos);
    // The login is escaped, while the password becomes eight asterisks, so neither its raw nor its
    // escaped form appears below.
    EXPECT_NE(html.find("with login: me&amp;you, password:********. "), std::string::npos);
    EXPECT_EQ(html.find("p<a>ss"), std::string::npos);
    EXPECT_EQ(html.find("p&lt;a&gt;ss"), std::string::npos);

    EXPECT_EQ(Count(html, "Result: Success"), 3u);
    EXPECT_EQ(Count(html, "Result: Failure"), 1u);
    EXPECT_EQ(Count(html, "<b>Category:"), 1u); // only a site with a category
    // The HttpRequests figure of 9 set above is shown in bold in the summary.
    EXPECT_NE(html.find("<b>9</b>"), std::string::npos);
}

TEST_F(ReportExportTest, WebLinkRule) {
    // The scheme check ignores case and needs a host after the double slash. It rejects other
    // schemes, a leading space, a space inside and the empty string.
    EXPECT_TRUE(IsWebLink("http://a.example/"));
    EXPECT_TRUE(IsWebLink("HTTPS://a.example"));
    EXPECT_FALSE(IsWebLink("http://"));
    EXPECT_FALSE(IsWebLink("ftp://a.example/"));
    EXPECT_FALSE(IsWebLink("javascript:alert(1)"));
    EXPECT_FALSE(IsWebLink(" http://a.example"));
    EXPECT_FALSE(IsWebLink("http://a.example/x y"));
    EXPECT_FALSE(IsWebLink(""));
    // The five HTML-significant characters are replaced by entities, and the letters around them
    // pass through unchanged.
    EXPECT_EQ(HtmlEscape("a&<>\"'b"), "a&amp;&lt;&gt;&quot;&#39;b");
}

TEST_F(ReportExportTest, FileNameAndAtomicWrite) {
    // The name joins product, version and a day-month-year date with underscores. A slash in the
    // product name becomes an underscore, so it cannot name a subdirectory.
    EXPECT_EQ(ReportFileName("Demo Tool", "1.0", Moment()), "Demo Tool_1.0_05-Dec-2026.html");
    EXPECT_EQ(ReportFileName("a/b", "1", Moment()), "a_b_1_05-Dec-2026.html");

    const auto dir = std::filesystem::path(::testing::TempDir()) / "report-export";
    // Starting from an empty directory makes the entry count below exact.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const auto file = dir / "report.html";
    // A file already exists at the target, so the export must replace it.
    SaveFileString(file, "old");
    const auto report = SubmissionReport::Build({Row("Good", "Submitting PAD file", "Done")}, {}, {});
    ExportReportHtml(file, report, Input());
    // The file on disk matches a fresh render byte for byte.
    EXPECT_EQ(LoadFileAsString(file), ReportHtml(report, Input()));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1); // no temporary left

    // A missing parent directory raises IoError; the export does not create it.
    EXPECT_THROW(ExportReportHtml(dir / "missing" / "r.html", report, Input()), IoError);
}

// A report of every kind of entry, written where a person can open it in a
// browser (build/test-output/reports/sample-report.html); the page is valid
// UTF-8 whatever bytes of the code page the texts hold.
TEST_F(ReportExportTest, SampleReportIsValidUtf8) {
    const std::vector<DetailRow> details{
        Row("Good", "Loading submission page", "Done"),
        Row("Good", "Entering login", "Done"),
        Row("Good", "Submitting program information", "Done"),
        Row("Evil", "Submitting PAD file", "Done"),
        Row("Bad <b>site</b>", "Loading login page", "Done"),
        Row("Bad <b>site</b>", "Submitting program information", "Failed"),
        Row("Latest", "Looking for older version", "Exists"),
        Row("Stopped", "Loading submission page", "Abort"),
    };
    RunStatistics stats;
    stats[RunStatistics::SubmissionSeconds] = 3725;
    stats[RunStatistics::HttpRequests] = 14;
    stats[RunStatistics::BytesReceived] = 48213;
    stats[RunStatistics::BytesSent] = 9120;
    stats[RunStatistics::EmailPages] = 1;
    // The rows above are listed oldest first, and Build takes them newest first.
    std::vector<DetailRow> list(details.rbegin(), details.rend());
    const auto report = SubmissionReport::Build(list, {}, stats, [](const std::string&) {
        // The code-page byte in the login must reach the page as UTF-8, and the password must not
        // appear at all.
        return SiteAccount{"author\xE9", "", "secret"};
    });
    // The page is kept beside the binary directory so it can be opened by hand after the run.
    const auto dir = std::filesystem::path(QUILLON_BIN_DIR).parent_path() / "test-output" / "reports";
    std::filesystem::create_directories(dir);
    const auto file = dir / "sample-report.html";
    ExportReportHtml(file, report, Input());
    const std::string html = LoadFileAsString(file);
    EXPECT_TRUE(IsValidUtf8(html));
    EXPECT_NE(html.find("author\xC3\xA9"), std::string::npos);
    EXPECT_EQ(html.find("secret"), std::string::npos);
    // Good and Evil succeed, the markup site fails, and Latest and Stopped are skipped, so each
    // heading appears exactly once.
    EXPECT_EQ(Count(html, ">SUCCESSFUL<") + Count(html, ">FAILED<") + Count(html, ">SKIPPED<"), 3u);
}

} // namespace
} // namespace quillon
