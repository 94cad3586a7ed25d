// E-mail pages sent through the loopback SMTP server of the test fixture:
// the site is submitted only when the server accepted the message.
#include <gtest/gtest.h>

#include <string>

#include "../sites/SitesTestSupport.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/Settings.h"
#include "core/text/CodePage.h"
#include "engine/EmailPageAction.h"
#include "engine/RunRecords.h"
#include "engine/ScriptPage.h"
#include "tests/support/SmtpSpool.h"
#include "tests/support/TestServers.h"

namespace quillon {
namespace {
using test::SplitMessage;
using test::SpooledMessages;
using test::TestServer;
using test::UniqueToken;

// Points the action at the loopback SMTP server of the fixture. The port is kept as text, as the
// settings hold it.
Settings SmtpPrefs() {
    Settings s;
    s.SMTP_Server = "127.0.0.1";
    s.SMTP_Port = TestServer("SMTP_PORT");
    return s;
}

// Builds an EMAIL page from script lines. The token in the subject lets the spool be searched for
// this call's message alone.
ScriptPage EmailPage(const std::string& to, const std::string& token) {
    // The line after the subject is the status text later written to the run records. The body
    // holds an e-acute in the single-byte code page so the conversion to UTF-8 can be checked.
    const Lines lines{"",
                      "",
                      "",
                      "EMAIL",
                      to,
                      "New program |ProgramName| " + token,
                      "Sending E-Mail",
                      "Program: |ProgramName|",
                      "Caf\xe9 edition",
                      ".",
                      "@"};
    auto page = ParseScriptPage(lines);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that return
    // void.
    EXPECT_TRUE(page.has_value());
    EXPECT_EQ(page->action, PageAction::EMail);
    return *page;
}

// The run's substitution of template variables, reduced to the one
// variable these pages hold.
std::u16string Substitute(std::string_view text) {
    std::u16string wide = ToWide(text);
    const std::u16string token = u"|ProgramName|";
    // Replaces every occurrence, searching from the start each time. The loop ends because the
    // replacement text does not contain the token.
    for (size_t at; (at = wide.find(token)) != std::u16string::npos;)
        wide.replace(at, token.size(), u"Tool 2.0");
    return wide;
}

TEST(EmailPageActionTest, AnAcceptedMessageSubmitsTheSite) {
    // Stops at once when the fixture is not running, instead of reporting send errors that would
    // hide the real cause.
    ASSERT_FALSE(TestServer("SMTP_PORT").empty()) << "SMTP fixture not running";
    const std::string token = UniqueToken();
    const ScriptPage page = EmailPage("programs@downloads.example", token);
    RunStatistics stats;
    EmailPageAction action(SmtpPrefs());
    // The fourth argument is the page result so far. With "None", an accepted send reports "Done",
    // and the e-mail page counter goes up by one.
    const auto outcome = action.Run(page, "author@tool.example", Substitute, "None", stats);
    ASSERT_TRUE(outcome.accepted) << outcome.reason;
    EXPECT_EQ(outcome.pageResult, "Done");
    EXPECT_EQ(outcome.errorText, "");
    EXPECT_EQ(stats[RunStatistics::EmailPages], 1);

    const auto found = SpooledMessages(token);
    ASSERT_EQ(found.size(), 1u);
    // SplitMessage separates the header block from the body so each can be checked on its own.
    const auto [head, body] = SplitMessage(found[0]);
    EXPECT_NE(
        head.find("X-Envelope-From: author@tool.example\r\nX-Envelope-To: programs@downloads.example\r\n"),
        std::string::npos);
    EXPECT_NE(head.find("\r\nSubject: New program Tool 2.0 " + token + "\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nFrom: author@tool.example\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nTo: programs@downloads.example\r\n"), std::string::npos);
    // The code page's e-acute travels as UTF-8, quoted-printable.
    EXPECT_EQ(body, "Program: Tool 2.0\r\nCaf=C3=A9 edition\r\n.\r\n");

    // The page's line of the run records carries the page result.
    test::TempTree tree;
    // Records are written to a fresh temporary data folder, so the detail file holds only this
    // line.
    RunRecords records(DataFolder(tree.Root()), "Tool", RunRecords::Today(), RecordSync::System);
    records.AppendDetailRecord({RunRecords::ClockTime(), "MailSite", page.status, outcome.pageResult});
    // The detail line joins site, page status and result with " - " and ends in CRLF.
    EXPECT_EQ(test::ReadRaw(records.DetailFile()), "MailSite - Sending E-Mail - Done\r\n");
}

// An earlier result of "Exists" survives a successful send instead of turning into "Done". The
// counter continues from its earlier value, 4 to 5.
TEST(EmailPageActionTest, AnAcceptedMessageKeepsTheWordExists) {
    const std::string token = UniqueToken();
    RunStatistics stats;
    stats[RunStatistics::EmailPages] = 4;
    const auto outcome =
        EmailPageAction(SmtpPrefs())
            .Run(EmailPage("x@downloads.example", token), "author@tool.example", Substitute, "Exists", stats);
    ASSERT_TRUE(outcome.accepted) << outcome.reason;
    EXPECT_EQ(outcome.pageResult, "Exists");
    EXPECT_EQ(stats[RunStatistics::EmailPages], 5);
    EXPECT_EQ(SpooledMessages(token).size(), 1u);
}

// Each case must look the same to the user: "Failed" and one fixed error text. The reason still
// names the cause, never contains the SMTP password, the attempt is counted, and nothing reaches
// the spool.
TEST(EmailPageActionTest, NothingSentOrRefusedFailsTheSite) {
    struct Case {
        const char* what;
        Settings prefs;
        std::string to;
        std::string sender;
        const char* reasonPart;
    };
    Settings none = SmtpPrefs();
    none.SMTP_Server = "  ";
    Settings badPort = SmtpPrefs();
    badPort.SMTP_Port = "smtp";
    Settings authInClear = SmtpPrefs();
    authInClear.SMTP_Auth = true;
    authInClear.SMTP_Login = TestServer("SMTP_USER");
    authInClear.SMTP_Password = TestServer("SMTP_PASS");
    Settings closed = SmtpPrefs();
    // Port 1 on loopback is expected to have no listener, so the connection fails.
    closed.SMTP_Port = "1";
    // The reasonPart of each case is a fragment that the failure reason must contain.
    const Case cases[] = {
        {"refused recipient", SmtpPrefs(), "someone@refused.example", "author@tool.example", "550"},
        {"no server set", none, "a@downloads.example", "author@tool.example", "No SMTP server"},
        {"port not a number", badPort, "a@downloads.example", "author@tool.example", "port"},
        {"server down", closed, "a@downloads.example", "author@tool.example", "SMTP"},
        {"login over a plain connection", authInClear, "a@downloads.example", "author@tool.example", "SMTP"},
        {"no sender", SmtpPrefs(), "a@downloads.example", "", "no e-mail address"},
        {"recipient with a header", SmtpPrefs(), "a@downloads.example\r\nBcc: b@x.example",
         "author@tool.example", "recipient"},
    };
    for (const auto& c : cases) {
        const std::string token = UniqueToken();
        RunStatistics stats;
        const auto outcome =
            EmailPageAction(c.prefs).Run(EmailPage(c.to, token), c.sender, Substitute, "None", stats);
        EXPECT_FALSE(outcome.accepted) << c.what;
        EXPECT_EQ(outcome.pageResult, "Failed") << c.what;
        EXPECT_EQ(outcome.errorText, "Error sending e-mail.") << c.what;
        EXPECT_NE(outcome.reason.find(c.reasonPart), std::string::npos) << c.what << ": " << outcome.reason;
        // The password must not appear in the reason, even in the case where the login step fails.
        EXPECT_EQ(outcome.reason.find(TestServer("SMTP_PASS")), std::string::npos) << c.what;
        EXPECT_EQ(stats[RunStatistics::EmailPages], 1) << c.what;
        EXPECT_TRUE(SpooledMessages(token).empty()) << c.what;
    }
}

// Send takes texts that are already substituted and split into lines, trims the recipient and
// leaves the run statistics alone. A non-ASCII subject goes out as a UTF-8 encoded-word, and the
// body as quoted-printable UTF-8.
TEST(EmailPageActionTest, ReadyTextsAreSentWithoutCountingAgain) {
    const std::string token = UniqueToken();
    EmailPageAction action(SmtpPrefs());
    const auto outcome = action.Send(" new@downloads.example ", "Caf\xe9",
                                     {"line one", "", "Gr\xfc\xdf", token}, "author@tool.example");
    ASSERT_TRUE(outcome.accepted) << outcome.reason;
    EXPECT_EQ(outcome.pageResult, "Done");
    const auto found = SpooledMessages(token);
    ASSERT_EQ(found.size(), 1u);
    const auto [head, body] = SplitMessage(found[0]);
    EXPECT_NE(head.find("X-Envelope-To: new@downloads.example\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nSubject: =?utf-8?B?Q2Fmw6k=?=\r\n"), std::string::npos) << head;
    EXPECT_EQ(body, "line one\r\n\r\nGr=C3=BC=C3=9F\r\n" + token + "\r\n");

    // A refused recipient gives the same fixed error text, even with an empty body.
    const auto refused = action.Send("x@refused.example", "s", {}, "author@tool.example");
    EXPECT_FALSE(refused.accepted);
    EXPECT_EQ(refused.errorText, "Error sending e-mail.");
}

TEST(EmailPageActionTest, SettingsAndSender) {
    Settings prefs;
    prefs.SMTP_Server = " mail.tool.example ";
    prefs.SMTP_Port = "587";
    prefs.SMTP_Auth = true;
    prefs.SMTP_Login = "me";
    prefs.SMTP_Password = "secret";
    // SmtpSettingsFrom trims the server and turns the port text into a number; the second argument
    // becomes the CA file.
    const SmtpSettings s = EmailPageAction::SmtpSettingsFrom(prefs, "/ca.pem");
    EXPECT_EQ(s.server, "mail.tool.example");
    EXPECT_EQ(s.port, 587);
    EXPECT_TRUE(s.auth);
    EXPECT_EQ(s.login, "me");
    EXPECT_EQ(s.password, "secret");
    EXPECT_EQ(s.caFile, "/ca.pem");
    // A port outside 1 to 65535, with any non-digit, or empty, becomes 0.
    for (const char* port : {"0", "65536", "25x", ""}) {
        prefs.SMTP_Port = port;
        EXPECT_EQ(EmailPageAction::SmtpSettingsFrom(prefs).port, 0) << port;
    }

    // SenderOf picks the first non-empty address in the order contact, author, general, and trims
    // it. With none it returns an empty string.
    ProductRecord record;
    EXPECT_EQ(EmailPageAction::SenderOf(record), "");
    record.General_Email = "info@tool.example";
    EXPECT_EQ(EmailPageAction::SenderOf(record), "info@tool.example");
    record.Author_Email = " author@tool.example ";
    EXPECT_EQ(EmailPageAction::SenderOf(record), "author@tool.example");
    record.Contact_Email = "contact@tool.example";
    EXPECT_EQ(EmailPageAction::SenderOf(record), "contact@tool.example");
}

} // namespace
} // namespace quillon
