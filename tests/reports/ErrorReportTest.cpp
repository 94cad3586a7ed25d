// The error report: the list's rules, the last answer page, the archive
// (what goes and what never does), the export, and sending it to the
// simulator's report endpoint.
#include <gtest/gtest.h>

#include <ctime>

#include "core/archive/ZipArchive.h"
#include "core/text/FileIO.h"
#include "reports/ErrorReportArchive.h"
#include "reports/ErrorReportList.h"
#include "reports/ErrorReportSender.h"
#include "reports/ReportExport.h"
#include "sites/SiteDatabaseUpdate.h"
#include "tests/support/TempTree.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

// Every row has the same time, so only site, action and result affect the report.
DetailRow Row(const char* site, const char* action, const char* result) {
    return DetailRow{"10:00:00", site, action, result};
}

// Only the last row of each site counts, which drops the first site ("Again" ends Done); rows
// ending Done, Exists or Pending give no entry, and entries keep the order of the rows.
TEST(ErrorReportList, TheRulesOfTheList) {
    const std::vector<DetailRow> rows = {
        Row("Again", "Loading submission page", "Failed"),
        Row("Exists", "Looking for older version", "Exists"),
        Row("Slow", "Loading submission page", "Timeout"),
        Row("Broken", "Submitting program information", "Error"),
        Row("Mailer", "Creating new account", "Failed"),
        Row("Logins", "Creating new account", "Failed"),
        Row("Hinted", "Entering login information", "Failed"),
        Row("Listed", "Submitting program information", "Error"),
        Row("Mail", "Sending E-Mail submission", "Failed"),
        Row("Stopped", "Loading login page", "Abort"),
        Row("Waiting", "Loading login page", "Pending"),
        Row("Again", "Loading submission page", "Done"), // the last row counts
    };
    // Errors are read as site and message pairs; a listed message becomes the reason, and for a
    // mail step it is also added to the problem text.
    const Lines errors = {"Listed", "500 Database Unavailable", "Mail", "Connection refused"};
    ErrorReportSources sources;
    // The account kind decides between the e-mail reason and the login reason when creating an
    // account fails.
    sources.accountKind = [](const std::string& site) {
        return site == "Logins" ? std::string("LOGINPASSWORD") : std::string("MAILPASSWORD");
    };
    // Hints come in triples of pattern, reason and solution; the first triple does not match, and
    // the two-line remainder is no full triple and is ignored.
    sources.hints = [](const std::string& site) {
        if (site != "Hinted") return Lines{};
        return Lines{
            "nothing like this", "r0", "s0", "wrong password", "The password was mistyped", "Type it again",
            "incomplete group",  "r2"};
    };
    // The page says "WRONG PASSWORD" in capitals and still matches the hint "wrong password", so
    // the search ignores case.
    sources.lastPage = [](const std::string& site) {
        return site == "Hinted" ? std::string("<html> Sorry, WRONG PASSWORD given. </html> ") : std::string();
    };
    const std::vector<ErrorReportRow> expected = {
        {"Slow", "HTTP request timed out", "HOST is unreachable. Possibly site is down.",
         "Try to resubmit later"},
        {"Broken", "Unknown", "Unknown", "Unknown"}, // no error met there
        {"Mailer", "Error creating new account", "Author account with current e-mail already exists.",
         "Retrieve account login information and resubmit"},
        {"Logins", "Error creating new account", "Author account with current login already exists.",
         "Retrieve account login information and resubmit"},
        {"Hinted", "Error entering login information", "The password was mistyped", "Type it again"},
        {"Listed", "Error submitting program information", "500 Database Unavailable",
         "Update Site Database and try again later"},
        {"Mail", "Error sending E-Mail submission  (Error: Connection refused)",
         "Entered SMTP settings are incorrect or the server is unaccessible",
         "Reconfigure your SMTP settings"},
        {"Stopped", "User Abort", "User Abort", "None"},
    };
    EXPECT_EQ(ErrorReportList::Build(rows, errors, sources), expected);
}

// Each action text maps to a fixed problem and reason; an action with no rule gives an empty
// problem and "Unknown".
TEST(ErrorReportList, ActionRulesInTheirOrder) {
    const struct {
        const char* action;
        const char* problem;
        const char* reason;
    } cases[] = {
        {"Creating new account", "Error creating new account",
         "Author account with current e-mail already exists."},
        {"Updating program information", "Error updating program information", "Unknown"},
        {"Sending PAD file...", "Error submitting PAD file",
         "PAD file already exists in database or incorrect"},
        {"Loading login page", "Error loading login page", "Unknown"},
        {"Entering login information", "Error entering login information",
         "Login and/or password is incorrect"},
        {"Looking for older version", "Error while searching for older version", "Unknown"},
        {"Apertura del modulo di invio", "", "Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        EXPECT_EQ(ErrorReportList::ActionProblem(c.action), c.problem);
        EXPECT_EQ(ErrorReportList::ActionReason(c.action, "MAILPASSWORD").first, c.reason);
    }
}

// The main pass lists rows newest first, so CollectRows reverses them into order and appends the
// final pass after them: first, second, third.
TEST(ErrorReportList, RowsOfBothPassesAndOfTheDetailFile) {
    StagePage main, final;
    main.details = {Row("B", "second", "Done"), Row("A", "first", "Failed")}; // newest first
    final.details = {Row("A", "third", "Done")};
    const auto rows = ErrorReportList::CollectRows(main, final);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].action, "first");
    EXPECT_EQ(rows[2].action, "third");

    TempTree tree;
    WriteRaw(tree / "DetailResult.txt",
             "Site One - Loading page - Done\r\nnot a row\r\nSite Two - Step - with - dashes - Error\r\n");
    const auto read = ErrorReportList::ReadDetailFile(tree / "DetailResult.txt");
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].site, "Site Two");
    EXPECT_EQ(read[1].action, "Step - with - dashes");
    EXPECT_EQ(read[1].result, "Error");
}

// The pages of one site end in a number; Site.htm31 is not chosen over Site.htm3, and pages of
// other sites are ignored.
TEST(ErrorReportList, TheLastAnswerPageIsTheHighestNumber) {
    TempTree tree;
    for (const char* name : {"Site.htm1", "Site.htm2", "Site.htm3", "Other.htm9", "Site.htm31"})
        WriteRaw(tree / name, name);
    EXPECT_EQ(ErrorReportList::LastAnswerPage(tree.Root(), "Site").filename(), "Site.htm3");
    EXPECT_EQ(ErrorReportList::LastAnswerPage(tree.Root(), "site").filename(), "Site.htm3"); // any case
    EXPECT_TRUE(ErrorReportList::LastAnswerPage(tree.Root(), "Missing").empty());
    WriteRaw(tree / "Page.htm0", "one\r\ntwo\r\n");
    // PageText turns each CR LF into one space, so "one\r\ntwo\r\n" becomes "one two ".
    EXPECT_EQ(ErrorReportList::PageText(tree / "Page.htm0"), "one two ");
}

// A product folder and a run folder as a submission leaves them.
struct ReportFolders {
    // tree is declared first so that the product and run paths can be built from it.
    TempTree tree;
    std::filesystem::path product = tree / "Products/Acme/Rocket";
    std::filesystem::path run = tree / "Submits/Rocket_13-12-2026";
    // Besides the two product files that may be sent, the product folder holds password, key, old
    // password and resume files that must never go.
    ReportFolders() {
        for (const char* name : {"product.dat", "description.dat", "password.dat", "RegKey.dat",
                                 "old-passwords.txt", "Resume/resume.dat"})
            WriteRaw(product / name, std::string("content of ") + name);
        for (const char* name : {"Broken.htm1", "Broken.htm2", "Listed.htm1", "Fine.htm1", "Result.txt"})
            WriteRaw(run / name, name);
    }
};

// The archive takes only the description and product files plus the answer pages of reported
// sites, leaving out the site whose reason says the latest version is already listed.
TEST(ErrorReportArchive, OnlyPublicFilesAndTheListedSitesPagesGo) {
    ReportFolders f;
    const std::vector<ErrorReportRow> rows = {{"Broken", "p", "r", "s"},
                                              {"Listed", "p", "Latest version is already listed", "s"}};
    std::vector<std::string> names;
    for (const ErrorReportFile& file : ErrorReportArchive::Files(f.product, f.run, rows)) {
        names.push_back(file.path.filename().string());
        // Each file records its size, which must equal the size on disk.
        EXPECT_EQ(file.size, std::filesystem::file_size(file.path));
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"description.dat", "product.dat", "Broken.htm1", "Broken.htm2"}));
    // Each reported row gives four lines, and the already-listed row gives none.
    EXPECT_EQ(ErrorReportArchive::ListLines(rows), (Lines{"Broken", "p", "r", "s"}));

    const auto archive = f.tree / "work/ErrorReport.zip";
    std::filesystem::create_directories(f.tree / "work");
    std::string error;
    // Make writes ErrorReport.txt into the work folder, zips it with the four files, five members
    // in all, then deletes it.
    ASSERT_TRUE(ErrorReportArchive::Make(archive, f.tree / "work",
                                         ErrorReportArchive::Files(f.product, f.run, rows), rows, &error))
        << error;
    ZipArchive zip;
    EXPECT_EQ(zip.MemberCount(archive), 5);
    std::string list;
    ASSERT_TRUE(zip.ReadMember(archive, "ErrorReport.txt", list));
    // The list's lines are joined with CR LF and carry no trailing line end.
    EXPECT_EQ(list, "Broken\r\np\r\nr\r\ns");
    std::string bytes;
    EXPECT_FALSE(zip.ReadMember(archive, "password.dat", bytes));
    EXPECT_FALSE(std::filesystem::exists(f.tree / "work/ErrorReport.txt")) << "the list is removed again";
}

// Every text is HTML-escaped and only web links become links, so a javascript: address never
// reaches the page.
TEST(ErrorReportExport, EscapedTextsAndOnlyWebLinks) {
    const std::vector<ErrorReportRow> rows = {{"<b>Site</b>", "Error & <i>more</i>", "r", "s"},
                                              {"Scripted", "p", "r", "s"}};
    ReportExportInput input;
    input.productName = "Caf\xE9 <Tool>";
    input.productVersion = "2.5";
    input.siteInfo = [](const std::string& site) {
        return ReportSiteInfo{site == "Scripted" ? "javascript:alert(1)" : "https://site.example/?a=1&b=2",
                              "-"};
    };
    input.created.tm_sec = 3;
    input.created.tm_min = 2;
    input.created.tm_hour = 1;
    input.created.tm_mday = 13;
    input.created.tm_mon = 11;
    input.created.tm_year = 126;
    const std::string html = ErrorReportHtml(rows, input);
    // None of the raw markup or script text may appear anywhere in the page.
    for (const char* text : {"<b>Site</b>", "<i>more</i>", "<Tool>", "javascript:"})
        EXPECT_EQ(html.find(text), std::string::npos) << text;
    // The product name's single non-ASCII byte appears as a two-byte UTF-8 sequence in the title,
    // and "&" in a link is escaped inside href.
    for (const char* text : {"&lt;b&gt;Site&lt;/b&gt;", "Error &amp; &lt;i&gt;more&lt;/i&gt;",
                             "<title>Quillon Error report for Caf\xC3\xA9 &lt;Tool&gt; 2.5</title>",
                             "href=\"https://site.example/?a=1&amp;b=2\"", "Error Report</font>",
                             "Error Report was created 13 Dec 2026  01:02:03"})
        EXPECT_NE(html.find(text), std::string::npos) << text;
    // The file name joins product, version, "errors" and the creation date with the month as a
    // short name.
    EXPECT_EQ(ErrorReportFileName("Rocket", "2.5", input.created), "Rocket_2.5_errors_13-Dec-2026.html");
}

// Base64Mime breaks its output with CR LF after 76 characters, and decoding gives back the exact
// input bytes.
TEST(ErrorReportSender, TheFormBody) {
    const std::string archive = std::string("PK\x03\x04", 4) + std::string(100, '\xFF') + "tail";
    const std::string mime = ErrorReportSender::Base64Mime(archive);
    EXPECT_EQ(mime.find("\r\n"), 76u);
    std::string decoded;
    ASSERT_TRUE(SiteDatabaseUpdate::DecodeBase64(mime, decoded));
    EXPECT_EQ(decoded, archive);

    ErrorReportMessage message{"Rocket", "info@acme.example", "Ada", "", {}};
    message.date.tm_mday = 3;
    message.date.tm_mon = 0;
    message.date.tm_year = 127;
    // Fields are joined with "&"; the message has the product name, the date as day.month.year and
    // the Base64 archive with its CR LF, where "/" and CR LF are percent-encoded but spaces and
    // ":" are not.
    const std::string body = ErrorReportSender::FormBody("reports@quillon.example", message, "ab?");
    EXPECT_EQ(body,
              "From=reports@quillon.example&To=info@acme.example&FromName=Ada&Subject=Error Report"
              "&Message=Product Name: Rocket\nDate: 03.01.2027\n\nYWI%2F%0D%0A");
    // Origin keeps scheme, host and port; a scheme other than http or https, or no scheme at all,
    // gives an empty result.
    EXPECT_EQ(ErrorReportSender::Origin("https://reports.example:8443/path?q"),
              "https://reports.example:8443");
    EXPECT_EQ(ErrorReportSender::Origin("ftp://x"), "");
    EXPECT_EQ(ErrorReportSender::Origin("reports.example"), "");
}

// The simulator's report endpoint, reached through it as the proxy.
TEST(ErrorReportSender, SendingToTheSimulator) {
    const std::string port = TestServer("SITESIM_PORT");
    // Without the simulator's port the test fails at once instead of trying to connect.
    ASSERT_FALSE(port.empty()) << "the simulator fixture is not running";
    HttpClientConfig config;
    // Every request of the sender goes through the simulator as an HTTP proxy on the local port.
    config.proxy = {"HTTP Proxy", "127.0.0.1", std::stoi(port), false, "", "", ""};
    // The control client has no proxy and talks to the simulator directly, to set its answer and
    // read what it saw.
    HttpClient control;
    const auto setAnswer = [&](const char* answer) {
        HttpRequest request = HttpRequest::Get("http://127.0.0.1:" + port + "/_sim/reports?answer=" + answer);
        request.method = HttpMethod::Post;
        ASSERT_EQ(control.Perform(request).statusCode, 200);
    };
    const std::string body = ErrorReportSender::FormBody("r@q.test", ErrorReportMessage{}, "archive bytes");
    ErrorReportSender sender(config);
    std::string error;
    setAnswer("ok");
    // The path of the address is ignored: the recorded referer is the sendmail.htm page on the
    // same origin.
    EXPECT_TRUE(sender.Send("http://reports.quillon.test/ignored/path", body, &error)) << error;
    const std::string seen =
        control.Perform(HttpRequest::Get("http://127.0.0.1:" + port + "/_sim/reports")).body;
    EXPECT_NE(seen.find("\"referer\": \"http://reports.quillon.test/sendmail.htm\""), std::string::npos)
        << seen;
    const struct {
        const char* answer;
        const char* why;
    } refusals[] = {{"empty", "empty answer"}, {"error", "answered 500"}};
    // An empty answer and a 500 answer both make Send fail, with the reason in error.
    for (const auto& r : refusals) {
        setAnswer(r.answer);
        EXPECT_FALSE(sender.Send("http://reports.quillon.test", body, &error));
        EXPECT_NE(error.find(r.why), std::string::npos) << error;
    }
    // Sets the simulator back to answering ok for tests that run after this one.
    setAnswer("ok");
    // Nobody listens there.
    ErrorReportSender direct{HttpClientConfig{}};
    // Without a proxy the sender connects by itself, and a refused connection makes Send return
    // false.
    EXPECT_FALSE(direct.Send("http://127.0.0.1:9", body, &error));
}

} // namespace
} // namespace quillon::test
