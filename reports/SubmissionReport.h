#pragma once
// The submission report: which sites succeeded, failed or were skipped, with
// one history text per site, and the summary figures. It is built from the
// Details lists of the main submit and the final submit (newest row first,
// as the run keeps them) and the run statistics.
//
// Texts are bytes of the configured code page, like the lists they come
// from. Passwords never appear in a history text: the account's password is
// replaced by a mask.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "accounts/AccountRecords.h"
#include "engine/RunLists.h"

namespace quillon {

// One line of a report list: the site and its history text (Successful and
// Failed) or the reason (Skipped).
struct ReportEntry {
    std::string site;
    std::string text;

    bool operator==(const ReportEntry&) const = default;
};

// The summary figures.
struct ReportSummary {
    std::int64_t sitesSubmitted = 0;
    std::int64_t successful = 0; // the Successful list's count
    std::int64_t skipped = 0; // the Skipped list's count
    std::int64_t failed = 0;
    std::int64_t submissionSeconds = 0;
    std::int64_t emailsSent = 0;
    std::int64_t httpRequests = 0;
    std::int64_t bytesReceived = 0;
    std::int64_t bytesSent = 0;

    std::string SubmissionTime() const; // "hh:mm:ss"
    // Sites not failed (successful and skipped) of the sites submitted: "75%".
    std::string Percentage() const;
    // The label/value pairs of the report page, in display order.
    std::vector<std::pair<std::string, std::string>> Rows() const;
};

class SubmissionReport {
public:
    enum class List {
        Successful,
        Failed,
        Skipped
    };

    static constexpr std::string_view kSkippedByUser = "Site was skipped on user request.";
    static constexpr std::string_view kLatestFound = "Latest version was found.";
    static constexpr std::string_view kPasswordMask = "********";
    static constexpr std::string_view kCompletedStatus =
        "Congratulations! Submission is completed succesfully.";
    // A site whose account still waits to be activated (or whose mailed
    // account data was never entered): nothing was submitted yet.
    static constexpr std::string_view kAwaitingAccount =
        "Submission is pending: the account awaits activation.";

    // The account of a site at the time the report is built (|SiteLogin|,
    // |SitePassword|).
    using AccountLookup = std::function<SiteAccount(const std::string& site)>;

    SubmissionReport() = default;

    // Builds the lists: the main submit's Details rows from the oldest to the
    // newest, then the final submit's; each site in the order of its first
    // row. statistics gives the summary's counts and the submission seconds.
    static SubmissionReport Build(const std::vector<DetailRow>& mainDetails,
                                  const std::vector<DetailRow>& finalDetails, const RunStatistics& statistics,
                                  const AccountLookup& accounts = {});
    // The same from both run pages: their Log lists give each site's final
    // word, so that a site whose last word is Pending goes to Skipped
    // (kAwaitingAccount) rather than Successful.
    static SubmissionReport BuildFromPages(const StagePage& mainPage, const StagePage& finalPage,
                                           const RunStatistics& statistics,
                                           const AccountLookup& accounts = {});

    // The status bar text that goes with the report: kCompletedStatus when
    // no site failed, otherwise how many did.
    std::string StatusText() const;

    const std::vector<ReportEntry>& Successful() const { return successful_; }
    const std::vector<ReportEntry>& Failed() const { return failed_; }
    const std::vector<ReportEntry>& Skipped() const { return skipped_; }
    const std::vector<ReportEntry>& Entries(List list) const;
    const ReportSummary& Summary() const { return summary_; }
    bool Empty() const { return successful_.empty() && failed_.empty() && skipped_.empty(); }

    // The rows of one site (in collected order) reduced to the ones that
    // count: of the rows whose action names the same step, only the last.
    static std::vector<DetailRow> ReduceRows(const std::vector<DetailRow>& rows);
    // The history text of a site's reduced rows; login and password are
    // the site's account (the password is written masked).
    static std::string HistoryText(const std::vector<DetailRow>& rows, const SiteAccount& account);

    // Submission seconds as "hh:mm:ss" (hours with at least two digits).
    static std::string FormatSeconds(std::int64_t seconds);
    // part * 100 / whole rounded half to even, with "%"; "0%" for whole 0.
    static std::string FormatPercentage(std::int64_t part, std::int64_t whole);

    // Builds the lists; finalWords: each site's final word, when known.
    static SubmissionReport Assemble(const std::vector<DetailRow>& mainDetails,
                                     const std::vector<DetailRow>& finalDetails,
                                     const RunStatistics& statistics, const AccountLookup& accounts,
                                     const std::vector<std::pair<std::string, std::string>>& finalWords);

private:
    std::vector<ReportEntry> successful_;
    std::vector<ReportEntry> failed_;
    std::vector<ReportEntry> skipped_;
    ReportSummary summary_;
};

} // namespace quillon
