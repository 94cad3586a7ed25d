/*
 * Tests SubmissionReport, which turns the detail rows of a run's main and final passes into three
 * site lists (successful, failed, skipped) and a summary of counts and run statistics. Build takes
 * rows newest first, so AsList reverses rows written in the order they happened. The tests cover
 * reducing repeated steps to their last row, the history sentence for each action and result,
 * password masking, filing each site by its last row, the summary formats, and pending sites read
 * from the log pages.
 */
#include "reports/SubmissionReport.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Rows in the order they happened; the Details list keeps them newest first.
std::vector<DetailRow> AsList(std::vector<DetailRow> chronological) {
    return {chronological.rbegin(), chronological.rend()};
}

DetailRow Row(std::string site, std::string action, std::string result) {
    return {"12:00:00", std::move(site), std::move(action), std::move(result)};
}

// Each site gets its own login, mail and password derived from its name, so the account of the
// wrong site would show in the text.
SiteAccount Account(const std::string& site) { return {"login-" + site, "mail@" + site, "secret-" + site}; }

TEST(SubmissionReport, NoRowsGiveEmptyListsAndZeroSummary) {
    const auto report = SubmissionReport::Build({}, {}, {});
    EXPECT_TRUE(report.Empty());
    const auto rows = report.Summary().Rows();
    // The summary always has ten label/value rows. With nothing to count, the figures read 0, the
    // time 00:00:00, the percentage 0% and the bytes 0 / 0.
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Sites Submitted:", "0"}));
    EXPECT_EQ(rows[3], (std::pair<std::string, std::string>{"Submission Time:", "00:00:00"}));
    EXPECT_EQ(rows[4], (std::pair<std::string, std::string>{"Percentage:", "0%"}));
    EXPECT_EQ(rows[8], (std::pair<std::string, std::string>{"Total FTP Bytes Received/Sent:", "0 / 0"}));
    EXPECT_EQ(rows[9], (std::pair<std::string, std::string>{"Total FTP Requests:", "0"}));
}

TEST(SubmissionReport, RetriedStepCountsOnlyItsLastRow) {
    const auto report = SubmissionReport::Build(
        AsList({Row("A", "Loading login page", "Failed"), Row("A", "loading LOGIN page", "Done")}), {}, {});
    ASSERT_EQ(report.Successful().size(), 1u);
    EXPECT_EQ(report.Successful()[0], (ReportEntry{"A", "Login page loaded successfully. "}));
    EXPECT_TRUE(report.Failed().empty());
}

TEST(SubmissionReport, ReduceKeepsLastOfEachStepAndAllUnmatchedRows) {
    const std::vector<DetailRow> rows{
        Row("A", "Looking for older version", "Error"), Row("A", "Custom step", "Done"),
        Row("A", "Looking for older version", "Done"),  Row("A", "Custom step", "Failed"),
        Row("A", "Submitting program info", "Failed"),  Row("A", "Submitting program information", "Done")};
    // The rows are not reversed here. Of the two Looking rows, only index 2 remains. Both Custom
    // step rows stay, since that action matches no known step. Index 4 is dropped because index 5,
    // the full spelling, counts as the same step.
    const auto reduced = SubmissionReport::ReduceRows(rows);
    EXPECT_EQ(reduced, (std::vector<DetailRow>{rows[1], rows[2], rows[3], rows[5]}));
}

TEST(SubmissionReport, HistoryTextsOfEachStep) {
    struct Case {
        std::string action, result, text;
    };
    const std::vector<Case> cases{
        {"Loading submission page", "Done", "Submission page was loaded successfully. "},
        {"Loading submission page", "Failed", "Failed to load submission page. "},
        {"Loading account page", "Done", "Account page was loaded successfully. "},
        {"Deleting old version", "Error", "Failed to delete older version. "},
        {"Logout", "Done", "Logged out successfully. "},
        {"Logout", "Timeout", "Failed to Logout. "},
        {"Loading search page", "Done", ""},
        {"Sending E-Mail submission", "Done", "E-Mail submission was sent. "},
        {"Sending E-mail update", "Failed", "Failed to send E-Mail update. "},
        {"Submitting new program", "Done", "New program information was submitted. "},
        {"Looking for older version", "Done", "Older version was found on site. "},
        {"Looking for older version", "Timeout", "Error has occured during search process. "},
        {"Looking for older version", "Failed", "Older version was not found on site. "},
        {"Updating program info", "Done", "Program information was updated. "},
        {"Submitting PAD file", "Failed", "Failed to submit PAD file. "},
        {"Anything else", "Done", "Anything else - Done. "},
        {"Loading login page", "Skipped", "Submission was skipped. "},
    };
    // Each text ends with a full stop and a space so that texts join into one sentence. A Done
    // search page adds nothing, and an action the table lacks reads as the action, a dash and the
    // result.
    for (const auto& c : cases)
        EXPECT_EQ(SubmissionReport::HistoryText({Row("S", c.action, c.result)}, {}), c.text)
            << c.action << " / " << c.result;
}

TEST(SubmissionReport, AccountTextsNameLoginButMaskPassword) {
    const SiteAccount account{"author7", "a@b.example", "hunter2"};
    // The login appears as given, while the password is eight asterisks whatever its length.
    EXPECT_EQ(SubmissionReport::HistoryText({Row("S", "Entering login", "Done")}, account),
              "Logged to author account successfully with login: author7, password:********. ");
    const std::string failed =
        SubmissionReport::HistoryText({Row("S", "Creating new account", "Failed")}, account);
    EXPECT_EQ(failed, "Failed to create new author account with login: author7, password:********. ");
    EXPECT_EQ(failed.find("hunter2"), std::string::npos);
}

TEST(SubmissionReport, SitesFiledByTheirLastRowWithTheRunAccount) {
    // Good, Bad, Latest, Stopped and Slow have rows in the main pass; Captcha and Good's last step
    // come from the final pass.
    const std::vector<DetailRow> main = AsList({
        Row("Good", "Loading submission page", "Done"),
        Row("Bad", "Loading submission page", "Done"),
        Row("Latest", "Looking for older version", "Exists"),
        Row("Good", "Entering login", "Done"),
        Row("Bad", "Submitting program information", "Failed"),
        Row("Stopped", "Loading submission page", "Abort"),
        Row("Slow", "Loading submission page", "Timeout"),
    });
    const std::vector<DetailRow> finalPass = AsList({
        Row("Captcha", "Submitting program information", "Skipped"),
        Row("Good", "Submitting program information", "Done"),
    });
    RunStatistics stats;
    stats[RunStatistics::SubmissionSeconds] = 3661;
    stats[RunStatistics::EmailPages] = 2;
    stats[RunStatistics::HttpRequests] = 17;
    stats[RunStatistics::BytesReceived] = 5000;
    stats[RunStatistics::BytesSent] = 1200;
    // Account is called for each site, so Good's text names login-Good.
    const auto report = SubmissionReport::Build(main, finalPass, stats, Account);

    // Good's entry joins the texts of all its steps across both passes, oldest first.
    EXPECT_EQ(report.Successful(),
              (std::vector<ReportEntry>{{"Good",
                                         "Submission page was loaded successfully. Logged to author account "
                                         "successfully with login: login-Good, password:********. Program "
                                         "information was submitted. "}}));
    // Bad fails on its last step even though an earlier step succeeded, and Slow's Timeout counts
    // as a failure.
    EXPECT_EQ(report.Failed(),
              (std::vector<ReportEntry>{
                  {"Bad", "Submission page was loaded successfully. Failed to submit program information. "},
                  {"Slow", "Failed to load submission page. "}}));
    // Exists reads as the latest version being found, while Abort and Skipped read as a skip on
    // user request. The order follows the main pass, then the final pass.
    EXPECT_EQ(report.Skipped(), (std::vector<ReportEntry>{{"Latest", "Latest version was found."},
                                                          {"Stopped", "Site was skipped on user request."},
                                                          {"Captcha", "Site was skipped on user request."}}));
    const ReportSummary& s = report.Summary();
    const auto rows = s.Rows();
    // Each figure is its list's count.
    EXPECT_EQ(s.sitesSubmitted, 6);
    EXPECT_EQ(s.successful, 1);
    EXPECT_EQ(s.skipped, 3);
    EXPECT_EQ(s.failed, 2);
    EXPECT_EQ(rows[1], (std::pair<std::string, std::string>{"Successful Submissions:", "1"}));
    EXPECT_EQ(report.StatusText(), "Submission is completed: 2 of 6 sites failed.");
    // The percentage counts sites that did not fail: 4 of 6 is 66.7, shown as 67%.
    EXPECT_EQ(s.Percentage(), "67%");
    // 3661 seconds is one hour, one minute and one second.
    EXPECT_EQ(s.SubmissionTime(), "01:01:01");
    // Rows 5 to 7 hold the email pages, the HTTP requests and the bytes received / sent from the
    // statistics.
    EXPECT_EQ(rows[5].second, "2");
    EXPECT_EQ(rows[6].second, "17");
    EXPECT_EQ(rows[7].second, "5000 / 1200");
}

TEST(SubmissionReport, SummaryFormats) {
    EXPECT_EQ(SubmissionReport::FormatSeconds(3661), "01:01:01");
    EXPECT_EQ(SubmissionReport::FormatSeconds(36000), "10:00:00");
    EXPECT_EQ(SubmissionReport::FormatSeconds(59), "00:00:59");
    // Hours are not limited to two digits.
    EXPECT_EQ(SubmissionReport::FormatSeconds(360000), "100:00:00");
    EXPECT_EQ(SubmissionReport::FormatPercentage(3, 4), "75%");
    EXPECT_EQ(SubmissionReport::FormatPercentage(1, 8), "12%"); // 12.5 to even
    EXPECT_EQ(SubmissionReport::FormatPercentage(3, 8), "38%"); // 37.5 to even
    EXPECT_EQ(SubmissionReport::FormatPercentage(2, 3), "67%");
    EXPECT_EQ(SubmissionReport::FormatPercentage(0, 5), "0%");
    // With no sites the result is 0%, with no division by zero.
    EXPECT_EQ(SubmissionReport::FormatPercentage(0, 0), "0%");
}

TEST(SubmissionReport, TwoSuccessfulOneFailedOneSkippedIsSeventyFivePercent) {
    const auto report = SubmissionReport::Build(
        AsList({Row("A", "Submitting PAD file", "Done"), Row("B", "Submitting PAD file", "Done"),
                Row("C", "Submitting PAD file", "Failed"), Row("D", "Submitting PAD file", "Abort")}),
        {}, {});
    EXPECT_EQ(report.Summary().sitesSubmitted, 4);
    EXPECT_EQ(report.Summary().successful, 2);
    EXPECT_EQ(report.Summary().skipped, 1);
    // Three of four sites did not fail, counting the skipped one, which gives 75%.
    EXPECT_EQ(report.Summary().Percentage(), "75%");
}

TEST(SubmissionReport, APendingSiteIsNotASuccess) {
    // The run finishes a pending site's last page as done; its Log row
    // says Pending. A later pass's word counts over an earlier one.
    StagePage main, final;
    // Waiting and Later both end the main pass with a Done row, yet their log rows say Pending.
    main.details = AsList({Row("Waiting", "Entering login information", "Done"),
                           Row("Good", "Submitting PAD file", "Done"),
                           Row("Later", "Entering login information", "Done")});
    main.log = {
        {"10:00:03", "Later", "Pending"}, {"10:00:02", "Good", "Done"}, {"10:00:01", "Waiting", "Pending"}};
    // Later's Done in the final pass log outweighs the Pending from the main pass.
    final.details = AsList({Row("Later", "Submitting program information", "Done")});
    final.log = {{"10:01:00", "Later", "Done"}};
    const auto report = SubmissionReport::BuildFromPages(main, final, {});
    std::vector<std::string> successful;
    for (const auto& e : report.Successful()) successful.push_back(e.site);
    EXPECT_EQ(successful, (std::vector<std::string>{"Good", "Later"}));
    // Waiting is still pending, so it is filed as skipped with the awaiting-account text, not as
    // successful.
    EXPECT_EQ(report.Skipped(),
              (std::vector<ReportEntry>{{"Waiting", std::string(SubmissionReport::kAwaitingAccount)}}));
    EXPECT_EQ(report.Summary().successful, 2);
    // With no failures, the status is the plain completed text.
    EXPECT_EQ(report.StatusText(), SubmissionReport::kCompletedStatus);
}

} // namespace
} // namespace quillon
