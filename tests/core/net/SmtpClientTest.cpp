// SmtpClient against the loopback SMTP servers of the test fixture: one
// without STARTTLS, one offering it with a throwaway certificate.
#include "core/net/SmtpClient.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "tests/support/SmtpSpool.h"
#include "tests/support/TestServers.h"

namespace quillon {
namespace {
using test::SplitMessage;
using test::SpooledMessages;
using test::TestServer;
using test::UniqueToken;

// stoi throws if SMTP_PORT is empty or not a number, so a missing fixture ends the test with an
// exception.
SmtpSettings Plain() {
    SmtpSettings s;
    s.server = "127.0.0.1";
    s.port = std::stoi(TestServer("SMTP_PORT"));
    s.timeoutSeconds = 10;
    return s;
}

// Same settings on the STARTTLS port. With trusted false no CA file is set, so the fixture's
// throwaway certificate cannot be verified.
SmtpSettings Tls(bool trusted = true) {
    SmtpSettings s = Plain();
    s.port = std::stoi(TestServer("SMTP_TLS_PORT"));
    if (trusted) s.caFile = TestServer("SMTP_CERT");
    return s;
}

// The token in the subject lets each test find only its own message in the spool. The body mixes
// LF and CRLF endings and has lines that start with '.'.
MailMessage Message(const std::string& token, std::string to = "submit@downloads.example") {
    MailMessage m;
    m.from = "author@tool.example";
    m.to = {std::move(to)};
    m.subject = "New program " + token;
    m.body = "Name: Tool\nVersion: 2.0\r\n.a line starting with a dot\n.\nlast";
    return m;
}

TEST(SmtpClientTest, SendsTheMessageWithItsEnvelopeHeadersAndBody) {
    ASSERT_FALSE(TestServer("SMTP_SPOOL").empty()) << "SMTP fixture not running";
    const std::string token = UniqueToken();
    SmtpClient client(Plain());
    ASSERT_TRUE(client.Send(Message(token))) << client.ErrorCode() << " " << client.ErrorText();
    EXPECT_EQ(client.ErrorCode(), 0);
    // 250 is the server's last reply, the acceptance of the message.
    EXPECT_EQ(client.ReplyCode(), 250);
    const auto found = SpooledMessages(token);
    ASSERT_EQ(found.size(), 1u);
    // The spooled head starts with X- lines that the fixture adds for the envelope sender, the
    // recipient, TLS use and the login.
    const auto [head, body] = SplitMessage(found[0]);
    EXPECT_TRUE(
        head.starts_with("X-Envelope-From: author@tool.example\r\n"
                         "X-Envelope-To: submit@downloads.example\r\n"
                         "X-TLS: no\r\nX-Auth: -\r\n"))
        << head;
    for (const char* line : {"\r\nFrom: author@tool.example\r\n", "\r\nTo: submit@downloads.example\r\n",
                             "\r\nMIME-Version: 1.0\r\n", "\r\nContent-Type: text/plain; charset=utf-8\r\n",
                             "\r\nContent-Transfer-Encoding: 7bit\r\n", "\r\nMessage-ID: <"})
        EXPECT_NE(head.find(line), std::string::npos) << line;
    EXPECT_NE(head.find("\r\nSubject: New program " + token + "\r\n"), std::string::npos);
    EXPECT_NE(head.find("\r\nDate: "), std::string::npos);
    // Lines starting with a dot arrive unchanged.
    EXPECT_EQ(body, "Name: Tool\r\nVersion: 2.0\r\n.a line starting with a dot\r\n.\r\nlast\r\n");
}

TEST(SmtpClientTest, UsesStartTlsWhenOfferedAndAuthenticatesOnlyThen) {
    const std::string token = UniqueToken();
    SmtpSettings s = Tls();
    s.auth = true;
    s.login = TestServer("SMTP_USER");
    s.password = TestServer("SMTP_PASS");
    SmtpClient client(s);
    ASSERT_TRUE(client.Send(Message(token))) << client.ErrorText();
    const auto found = SpooledMessages(token);
    ASSERT_EQ(found.size(), 1u);
    // With STARTTLS and a login, the fixture records TLS as used and names the login.
    EXPECT_NE(found[0].find("X-TLS: yes\r\nX-Auth: " + s.login + "\r\n"), std::string::npos) << found[0];

    // Without authentication TLS is still taken when offered.
    const std::string token2 = UniqueToken();
    SmtpClient anonymous(Tls());
    ASSERT_TRUE(anonymous.Send(Message(token2))) << anonymous.ErrorText();
    const auto found2 = SpooledMessages(token2);
    ASSERT_EQ(found2.size(), 1u);
    EXPECT_NE(found2[0].find("X-TLS: yes\r\nX-Auth: -\r\n"), std::string::npos);
}

TEST(SmtpClientTest, FailuresSendNothing) {
    struct Case {
        const char* what;
        SmtpSettings settings;
        std::string to;
        int code; // expected ErrorCode; -1: any failure code
        int reply; // expected ReplyCode; -1: not checked
    };
    SmtpSettings authPlain = Plain();
    authPlain.auth = true;
    authPlain.login = TestServer("SMTP_USER");
    authPlain.password = TestServer("SMTP_PASS");
    SmtpSettings wrongPassword = Tls();
    wrongPassword.auth = true;
    wrongPassword.login = TestServer("SMTP_USER");
    wrongPassword.password = "not-the-password";
    SmtpSettings closed = Plain();
    closed.port = 1;
    SmtpSettings none = Plain();
    none.server.clear();
    // "credentials need TLS" uses the plain server, which offers no STARTTLS, so the login is
    // never sent in clear. For the two client-side codes the expected reply is 0, meaning no
    // server reply was recorded.
    const Case cases[] = {
        {"refused recipient", Plain(), "someone@refused.example", CURLE_SEND_ERROR, 550},
        {"credentials need TLS", authPlain, "a@ok.example", CURLE_USE_SSL_FAILED, -1},
        {"wrong password", wrongPassword, "a@ok.example", CURLE_LOGIN_DENIED, 535},
        {"untrusted certificate", Tls(false), "a@ok.example", CURLE_PEER_FAILED_VERIFICATION, -1},
        {"nobody listening", closed, "a@ok.example", CURLE_COULDNT_CONNECT, -1},
        {"no server", none, "a@ok.example", SmtpClient::kErrNoServer, 0},
        {"header in the address", Plain(), "a@ok.example\r\nBcc: b@ok.example", SmtpClient::kErrBadAddress,
         0},
        {"no address", Plain(), "", SmtpClient::kErrBadAddress, 0},
    };
    for (const auto& c : cases) {
        const std::string token = UniqueToken();
        SmtpClient client(c.settings);
        EXPECT_FALSE(client.Send(Message(token, c.to))) << c.what;
        EXPECT_EQ(client.ErrorCode(), c.code) << c.what << ": " << client.ErrorText();
        if (c.reply >= 0) {
            EXPECT_EQ(client.ReplyCode(), c.reply) << c.what;
        }
        EXPECT_FALSE(client.ErrorText().empty()) << c.what;
        EXPECT_EQ(client.ErrorText().find(TestServer("SMTP_PASS")), std::string::npos);
        // Whatever the failure, the token must not reach the spool.
        EXPECT_TRUE(SpooledMessages(token).empty()) << c.what;
    }
}

TEST(SmtpClientTest, AddressesOfTheEnvelope) {
    for (const char* good : {"a@b.example", "first.last+tag@sub.domain.example"})
        EXPECT_TRUE(SmtpClient::ValidAddress(good)) << good;
    // These are refused: an empty address, an address literal, a missing local part or domain, a
    // missing '@', blanks, angle brackets, a line break, and a byte above 0x7F.
    for (const char* bad :
         {"", "x@[127.0.0.1]", "@b.example", "a@", "ab.example", "a b@c.example", "a@b.example>",
          "<a@b.example", "a@b.example\r\nRCPT TO:<c@d.example>", "\xe4@b.example"})
        EXPECT_FALSE(SmtpClient::ValidAddress(bad)) << bad;
    // 250 'a' characters plus the domain make the address too long to be accepted.
    EXPECT_FALSE(SmtpClient::ValidAddress(std::string(250, 'a') + "@b.example"));
}

// Compose takes the time and the Message-ID as arguments, and TZ is set to UTC so the Date header
// is the same on every machine.
TEST(SmtpClientTest, ComposesEncodedHeadersAndQuotedPrintableBytesExactly) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    MailMessage m;
    m.from = "author@tool.example";
    m.to = {"a@one.example", "b@two.example"};
    // The non-ASCII subject comes out as one Base64 encoded word; the line break is turned into
    // blanks before encoding, so no Bcc header appears.
    m.subject = "Caf\xc3\xa9 2.0\r\nBcc: evil@x.example";
    // The non-ASCII bytes make the body quoted-printable: '=' becomes =3D, and a blank before a
    // line break becomes =20.
    m.body =
        "Gr\xc3\xbc\xc3\x9f"
        "e =\ntrailing \n" +
        std::string(80, 'x');
    // The 80 'x' line is cut after 75 characters with a soft break '=', giving 76, the
    // quoted-printable limit; the last 5 follow on the next line.
    const std::string text =
        SmtpClient::Compose(m, 1709632800, "id1@tool.example"); // 2024-03-05 10:00:00 UTC
    const std::string expected =
        "Date: Tue, 05 Mar 2024 10:00:00 +0000\r\n"
        "From: author@tool.example\r\n"
        "To: a@one.example, b@two.example\r\n"
        "Subject: =?utf-8?B?Q2Fmw6kgMi4wICBCY2M6IGV2aWxAeC5leGFtcGxl?=\r\n"
        "Message-ID: <id1@tool.example>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n"
        "\r\n"
        "Gr=C3=BC=C3=9Fe =3D\r\n"
        "trailing=20\r\n" +
        std::string(75, 'x') + "=\r\n" + std::string(5, 'x') + "\r\n";
    EXPECT_EQ(text, expected);
    // A plain ASCII subject with a line break cannot add a header either.
    m.subject = "Hi\r\nBcc: evil@x.example";
    m.body = "plain";
    const std::string plain = SmtpClient::Compose(m, 1709632800, "id2@tool.example");
    // Each of CR and LF becomes one blank, hence the two blanks in "Hi  Bcc".
    EXPECT_NE(plain.find("\r\nSubject: Hi  Bcc: evil@x.example\r\n"), std::string::npos);
    EXPECT_EQ(plain.find("\r\nBcc:"), std::string::npos);
    // An all-ASCII body stays 7bit and gets a final CRLF.
    EXPECT_TRUE(plain.ends_with("Content-Transfer-Encoding: 7bit\r\n\r\nplain\r\n"));
}

} // namespace
} // namespace quillon
