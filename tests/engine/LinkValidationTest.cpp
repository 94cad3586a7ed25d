/*
 * Checks LinkValidation against the local test servers by filling the ten link fields of a
 * ProductRecord and reading back one row per field, each Passed, Failed, Skipped or NotChecked,
 * plus the overall allPassed, timedOut and message. SetLinks writes the fields in check order and
 * Results flattens the rows, so most expectations compare whole vectors in field order. Validate
 * can take two callbacks: one receives each row index as the row is marked, the other receives the
 * row and its result as it is shown. HTTPS, proxy, time limit and abort cases each build their own
 * LinkValidation with its own client configuration.
 */
#include "engine/LinkValidation.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalogue/ProductRecord.h"
#include "core/Settings.h"
#include "engine/SubmissionRun.h"
#include "tests/support/TestServers.h"

namespace quillon {
namespace {

using test::TestServer;
using R = LinkCheckRow::Result;

class LinkValidationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty base address means the servers were not started; asserting in SetUp stops the
        // test before any request goes to an empty host.
        base_ = TestServer("HTTP_BASE");
        ASSERT_FALSE(base_.empty()) << "the test servers are not running";
    }

    // The ten fields in the order they are checked.
    static void SetLinks(ProductRecord& r, const std::vector<std::string>& v) {
        // Pointers to the ten fields in check order, so entry i of v lands in row i of the result.
        std::string* fields[] = {&r.Company_WebSite_URL,       &r.Application_Info_URL,
                                 &r.Application_Order_URL,     &r.Application_Screenshot_URL,
                                 &r.Application_Icon_URL,      &r.Application_XML_File_URL,
                                 &r.Primary_Download_URL,      &r.Secondary_Download_URL,
                                 &r.Additional_Download_URL_1, &r.Additional_Download_URL_2};
        // Fields past the end of v are emptied, so SetLinks(r, {}) clears all ten, and a two-entry
        // list leaves rows 2 to 9 empty and therefore Skipped.
        for (size_t i = 0; i < 10; ++i) *fields[i] = i < v.size() ? v[i] : "";
    }

    // Keeps only the result of each row, so a whole outcome can be compared in one EXPECT_EQ.
    static std::vector<R> Results(const LinkValidationResult& result) {
        std::vector<R> out;
        for (const auto& row : result.rows) out.push_back(row.result);
        return out;
    }

    std::string base_;
};

TEST_F(LinkValidationTest, AllEmptyIsSkippedWithoutMessage) {
    ProductRecord record;
    SetLinks(record, {});
    std::vector<size_t> marked;
    std::vector<std::pair<size_t, R>> shown;
    LinkValidation validation;
    // The first callback records every row index as it is marked; the second records each row with
    // the result shown for it.
    const auto result = validation.Validate(record, {[&](size_t row) { marked.push_back(row); },
                                                     [&](size_t row, R r) {
                                                         shown.push_back({row, r});
                                                     }});
    // Skipped rows do not count against the record: with every row skipped, the run still passes
    // and has no message.
    EXPECT_TRUE(result.allPassed);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(Results(result), std::vector<R>(10, R::Skipped));
    // Every row is marked in order 0 to 9, including rows that are only skipped.
    EXPECT_EQ(marked, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_EQ(shown.size(), 10u);
    EXPECT_EQ(shown[9], (std::pair<size_t, R>{9, R::Skipped}));
    // Row labels are the field names written with blanks.
    EXPECT_EQ(result.rows[0].label, "Company WebSite URL");
    EXPECT_EQ(result.rows[9].label, "Additional Download URL2");
}

TEST_F(LinkValidationTest, ResultRulesForEachRow) {
    ProductRecord record;
    SetLinks(record, {
                         base_ + "/page", // passes
                         base_ + "/status/401", // 401 counts as reachable
                         "http://shop.example/ESELLERATE/buy", // payment service: not asked
                         base_ + "/status/407", // 407 counts as reachable
                         "ftp://files.example/demo.zip", // ftp: skipped
                         base_ + "/status/404?reason=Gone", // fails
                         "http://", // empty template: skipped
                         base_ + "/redirect/2", // redirects ending in 200
                         base_ + "/page?a b", // blanks sent as %20
                         base_ + "/status/500", // fails
                     });
    LinkValidation validation;
    const auto result = validation.Validate(record);
    EXPECT_EQ(Results(result), (std::vector<R>{R::Passed, R::Passed, R::Skipped, R::Passed, R::Skipped,
                                               R::Failed, R::Skipped, R::Passed, R::Passed, R::Failed}));
    // The stored address keeps the blank encoded as %20, not the text as written.
    EXPECT_EQ(result.rows[8].address, base_ + "/page?a%20b");
    EXPECT_FALSE(result.allPassed);
    EXPECT_FALSE(result.timedOut);
    // A single Failed row is enough to set allPassed false and the incorrect-links message.
    EXPECT_EQ(result.message, LinkValidation::kIncorrectLinksMessage);
}

TEST_F(LinkValidationTest, UnreachableServerFails) {
    ProductRecord record;
    // /drop and port 1 fail at connection level, with no HTTP status at all; both still count as
    // Failed.
    SetLinks(record, {base_ + "/drop", "http://127.0.0.1:1/page"});
    LinkValidation validation;
    const auto result = validation.Validate(record);
    EXPECT_EQ(result.rows[0].result, R::Failed);
    EXPECT_EQ(result.rows[1].result, R::Failed);
    EXPECT_EQ(result.message, LinkValidation::kIncorrectLinksMessage);
}

TEST_F(LinkValidationTest, HttpsLinksAreCheckedWithTheCertificate) {
    const std::string port = TestServer("HTTPS_PORT");
    const std::string cert = TestServer("HTTPS_CERT");
    // Without a port and a certificate from the HTTPS server there is nothing to test, so the test
    // stops here.
    ASSERT_FALSE(port.empty() || cert.empty()) << "no HTTPS test server";
    const std::string https = "https://127.0.0.1:" + port;
    ProductRecord record;
    SetLinks(record, {https + "/page", https + "/status/404", "https://"});

    HttpClientConfig trusted;
    trusted.caFile = cert;
    // withCa trusts the test server's certificate through caFile; plain below uses a default
    // configuration without it.
    LinkValidation withCa(trusted);
    const auto checked = withCa.Validate(record);
    EXPECT_EQ(checked.rows[0].result, R::Passed);
    EXPECT_EQ(checked.rows[1].result, R::Failed);
    EXPECT_EQ(checked.rows[2].result, R::Skipped);

    // An untrusted certificate is a failure, not a pass.
    LinkValidation plain;
    EXPECT_EQ(plain.Validate(record).rows[0].result, R::Failed);
}

TEST_F(LinkValidationTest, RequestsGoThroughTheConfiguredProxy) {
    const std::string proxyPort = TestServer("HTTP_PROXY_AUTH_PORT");
    ASSERT_FALSE(proxyPort.empty()) << "no proxy test server";
    Settings settings;
    settings.Proxy_Type = "HTTP Proxy";
    settings.Proxy_Server = "127.0.0.1";
    settings.Proxy_Port = proxyPort;
    settings.Proxy_Auth = true;
    settings.Proxy_User = TestServer("PROXY_USER");
    settings.Proxy_Password = TestServer("PROXY_PASS");
    ProductRecord record;
    SetLinks(record, {base_ + "/page", base_ + "/status/404"});
    // SubmissionRun::HttpConfig turns the proxy settings into the client configuration used for
    // every request.
    LinkValidation viaProxy(SubmissionRun::HttpConfig(settings));
    const auto result = viaProxy.Validate(record);
    EXPECT_EQ(result.rows[0].result, R::Passed);
    EXPECT_EQ(result.rows[1].result, R::Failed);

    // A proxy that does not answer fails every address, though the server is up.
    settings.Proxy_Port = "1";
    LinkValidation deadProxy(SubmissionRun::HttpConfig(settings));
    EXPECT_EQ(deadProxy.Validate(record).rows[0].result, R::Failed);
}

TEST_F(LinkValidationTest, TimeOutStopsTheCheck) {
    ProductRecord record;
    SetLinks(record, {base_ + "/page", "", base_ + "/slow/10", base_ + "/page", base_ + "/page"});
    // The limit of 1 given here is shorter than the /slow/10 answer, so the check stops at row 2.
    LinkValidation validation(HttpClientConfig{}, 1);
    const auto result = validation.Validate(record);
    // Rows before the stop keep their results; the row under way is Failed and every later row,
    // checked or not, stays NotChecked.
    EXPECT_EQ(Results(result),
              (std::vector<R>{R::Passed, R::Skipped, R::Failed, R::NotChecked, R::NotChecked, R::NotChecked,
                              R::NotChecked, R::NotChecked, R::NotChecked, R::NotChecked}));
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.allPassed);
    EXPECT_EQ(result.message, LinkValidation::kTimedOutMessage);
}

TEST_F(LinkValidationTest, AbortFromAnotherThreadEndsTheCheck) {
    ProductRecord record;
    SetLinks(record, {base_ + "/page", base_ + "/stall", base_ + "/page"});
    // With a limit of 60 only Abort can end the /stall request within the test.
    LinkValidation validation(HttpClientConfig{}, 60);
    std::thread aborter;
    const auto result =
        validation.Validate(record, {[&](size_t row) {
                                         if (row == 1)
                                             aborter = std::thread([&] {
                                                 std::this_thread::sleep_for(std::chrono::milliseconds(200));
                                                 validation.Abort();
                                             });
                                     },
                                     {}});
    aborter.join();
    EXPECT_EQ(result.rows[0].result, R::Passed);
    EXPECT_EQ(result.rows[1].result, R::Failed);
    EXPECT_EQ(result.rows[2].result, R::NotChecked);
    // An abort is reported like a time-out: timedOut is set and the message is kTimedOutMessage.
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.message, LinkValidation::kTimedOutMessage);
}

TEST(LinkValidationTexts, ResultBoxes) {
    EXPECT_EQ(LinkValidation::ResultText(R::Passed), "Passed");
    EXPECT_EQ(LinkValidation::ResultText(R::Failed), "Failed");
    EXPECT_EQ(LinkValidation::ResultText(R::Skipped), "Skipped");
    // NotChecked has no text, so a row that was never reached shows an empty box.
    EXPECT_EQ(LinkValidation::ResultText(R::NotChecked), "");
    EXPECT_NE(LinkValidation::ResultColour(R::Passed), LinkValidation::ResultColour(R::Failed));
    EXPECT_NE(LinkValidation::ResultColour(R::Skipped), LinkValidation::ResultColour(R::NotChecked));
}

} // namespace
} // namespace quillon
