/*
 * Builds the submission report from the Details rows of the main and final submits. The rows are
 * turned oldest first and grouped by site in the order each site first appears. Each site's rows
 * are cut down by ReduceRows to the last row of each step. The newest remaining result puts the
 * site in Skipped, Failed or Successful. HistoryPart turns the rows of Successful and Failed sites
 * into fixed sentences, with the account password masked. The summary counts the three lists and
 * copies its other figures from the run statistics.
 */
#include "reports/SubmissionReport.h"

#include <algorithm>
#include <cstdio>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

// The steps of which only the last row counts, in the order they are reduced.
constexpr std::string_view kReduceKeys[] = {
    "looking for",
    "creating new",
    "submitting program in",
    "updating program",
    "PAD file",
    "entering login",
    "loading login",
    "submitting new",
    "E-mail",
    "loading search",
    "logout",
    "Loading login",
    "Deleting old version",
    "Loading account page",
    "Loading submission page",
};

// An empty password stays empty. Any other password becomes the same fixed mask, so the history
// does not show its length.
std::string Masked(const std::string& password) {
    return password.empty() ? std::string() : std::string(SubmissionReport::kPasswordMask);
}

// The action is matched by case-insensitive substring against the steps in this order, and the
// first match decides. A Skipped result gives the skip sentence whatever the action is. For the
// other steps, Done chooses the success sentence and any other result chooses the failure one.
std::string HistoryPart(const DetailRow& row, const SiteAccount& account) {
    if (row.result == "Skipped") return "Submission was skipped. ";
    const std::string& a = row.action;
    const bool ok = row.result == "Done";
    const auto pick = [ok](const char* good, const char* bad) { return std::string(ok ? good : bad); };
    // Gives "login, password:" followed by the mask. Only the "entering login" and "creating new"
    // sentences append it.
    const std::string credentials = account.login + ", password:" + Masked(account.password) + ". ";
    if (ContainsNoCase(a, "loading submiss"))
        return pick("Submission page was loaded successfully. ", "Failed to load submission page. ");
    if (ContainsNoCase(a, "loading account"))
        return pick("Account page was loaded successfully. ", "Failed to load account page. ");
    if (ContainsNoCase(a, "deleting old"))
        return pick("Older version was deleted. ", "Failed to delete older version. ");
    if (ContainsNoCase(a, "loading login"))
        return pick("Login page loaded successfully. ", "Failed to load login page. ");
    if (ContainsNoCase(a, "logout")) return pick("Logged out successfully. ", "Failed to Logout. ");
    // A search-page load adds nothing to the history, whatever its result.
    if (ContainsNoCase(a, "loading search")) return {};
    if (ContainsNoCase(a, "E-mail submission"))
        return pick("E-Mail submission was sent. ", "Failed to send E-Mail submission. ");
    if (ContainsNoCase(a, "E-mail update"))
        return pick("E-Mail update was sent. ", "Failed to send E-Mail update. ");
    if (ContainsNoCase(a, "submitting new"))
        return pick("New program information was submitted. ", "Failed to submit program information. ");
    if (ContainsNoCase(a, "entering login"))
        return pick("Logged to author account successfully with login: ",
                    "Failed to login to author account with login: ") +
               credentials;
    // A search that was not Done counts as an error only for Error or Timeout. Any other result
    // reads as "not found".
    if (ContainsNoCase(a, "looking for")) {
        if (ok) return "Older version was found on site. ";
        if (row.result == "Error" || row.result == "Timeout")
            return "Error has occured during search process. ";
        return "Older version was not found on site. ";
    }
    if (ContainsNoCase(a, "creating new"))
        return pick("New author account was created with login: ",
                    "Failed to create new author account with login: ") +
               credentials;
    if (ContainsNoCase(a, "submitting program in"))
        return pick("Program information was submitted. ", "Failed to submit program information. ");
    if (ContainsNoCase(a, "updating pro"))
        return pick("Program information was updated. ", "Failed to update program information. ");
    if (ContainsNoCase(a, "PAD file"))
        return pick("PAD file was submitted successfully. ", "Failed to submit PAD file. ");
    // Every other text ends its sentence like the fixed ones, so that the
    // steps of a history do not run together.
    return a + " - " + row.result + ". ";
}

} // namespace

// Negative input shows as 00:00:00. Hours do not wrap at 24, so 90061 seconds gives 25:01:01.
std::string SubmissionReport::FormatSeconds(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buf;
}

// The remainder decides the rounding: a remainder above half rounds up, and an exact half rounds
// to the even quotient. For 1 of 8, 100/8 gives 12 remainder 4, which is an exact half with an
// even quotient, so the result is 12%. For 3 of 8, 300/8 gives 37 remainder 4, and the odd
// quotient rounds up to 38%. For 1 of 3, the result is 33%.
std::string SubmissionReport::FormatPercentage(std::int64_t part, std::int64_t whole) {
    if (whole <= 0) return "0%";
    const std::int64_t scaled = part * 100;
    std::int64_t q = scaled / whole;
    const std::int64_t twice = 2 * (scaled % whole);
    if (twice > whole || (twice == whole && q % 2 != 0)) ++q;
    return std::to_string(q) + "%";
}

std::string ReportSummary::SubmissionTime() const {
    return SubmissionReport::FormatSeconds(submissionSeconds);
}

// Skipped sites count as not failed. With 3 successful, 0 skipped and 4 submitted, the result is
// 75%.
std::string ReportSummary::Percentage() const {
    return SubmissionReport::FormatPercentage(successful + skipped, sitesSubmitted);
}

// The FTP rows are constant text. No FTP figure is kept in the summary.
std::vector<std::pair<std::string, std::string>> ReportSummary::Rows() const {
    return {
        {"Sites Submitted:", std::to_string(sitesSubmitted)},
        {"Successful Submissions:", std::to_string(successful)},
        {"Failed Submissions:", std::to_string(failed)},
        {"Submission Time:", SubmissionTime()},
        {"Percentage:", Percentage()},
        {"Total E-Mails Sent:", std::to_string(emailsSent)},
        {"Total HTTP Requests:", std::to_string(httpRequests)},
        {"Total HTTP Bytes Received/Sent:",
         std::to_string(bytesReceived) + " / " + std::to_string(bytesSent)},
        {"Total FTP Bytes Received/Sent:", "0 / 0"},
        {"Total FTP Requests:", "0"},
    };
}

// Skipped, and any value outside the three enumerators, falls through to the Skipped list.
const std::vector<ReportEntry>& SubmissionReport::Entries(List list) const {
    switch (list) {
    case List::Successful: return successful_;
    case List::Failed: return failed_;
    case List::Skipped: break;
    }
    return skipped_;
}

// For each key in kReduceKeys order, the rows are walked from newest to oldest. The first kept row
// that matches stays, and every older kept row that matches is dropped. A row already dropped by
// an earlier key is passed over, so a row matching two keys is decided by the earlier key. Rows
// matching no key all stay. The input's last row is never dropped, so a non-empty input gives a
// non-empty result, and the order is kept.
std::vector<DetailRow> SubmissionReport::ReduceRows(const std::vector<DetailRow>& rows) {
    std::vector<bool> kept(rows.size(), true);
    for (std::string_view key : kReduceKeys) {
        bool later = false; // a kept row after this one matches the key
        for (size_t i = rows.size(); i-- > 0;) {
            if (!kept[i] || !ContainsNoCase(rows[i].action, key)) continue;
            if (later) kept[i] = false;
            later = true;
        }
    }
    std::vector<DetailRow> out;
    for (size_t i = 0; i < rows.size(); ++i)
        if (kept[i]) out.push_back(rows[i]);
    return out;
}

// The sentences are joined in row order. Each one ends in ". ", so nothing more goes between them.
std::string SubmissionReport::HistoryText(const std::vector<DetailRow>& rows, const SiteAccount& account) {
    std::string text;
    for (const DetailRow& row : rows) text += HistoryPart(row, account);
    return text;
}

namespace {

// Each site's latest final word in the Log lists (main page, then final).
std::vector<std::pair<std::string, std::string>> FinalWords(const StagePage& mainPage,
                                                            const StagePage& finalPage) {
    // The Log lists hold the newest row first, so walking each list in reverse visits rows oldest
    // to newest. Later rows, and then the final page's rows, overwrite a site's earlier word.
    // Empty or single-space results are ignored.
    std::vector<std::pair<std::string, std::string>> words;
    for (const StagePage* page : {&mainPage, &finalPage})
        for (auto row = page->log.rbegin(); row != page->log.rend(); ++row) {
            if (row->result.empty() || row->result == " ") continue;
            auto it =
                std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == row->site; });
            if (it == words.end())
                words.emplace_back(row->site, row->result);
            else
                it->second = row->result;
        }
    return words;
}

} // namespace

// The Details lists give the rows, and the Log lists only give the final words that can move a
// Done site to Skipped.
SubmissionReport SubmissionReport::BuildFromPages(const StagePage& mainPage, const StagePage& finalPage,
                                                  const RunStatistics& statistics,
                                                  const AccountLookup& accounts) {
    return Assemble(mainPage.details, finalPage.details, statistics, accounts,
                    FinalWords(mainPage, finalPage));
}

SubmissionReport SubmissionReport::Build(const std::vector<DetailRow>& mainDetails,
                                         const std::vector<DetailRow>& finalDetails,
                                         const RunStatistics& statistics, const AccountLookup& accounts) {
    // No final words are given, so the Pending case never applies here.
    return Assemble(mainDetails, finalDetails, statistics, accounts, {});
}

// With 2 of 10 sites failed, this gives "Submission is completed: 2 of 10 sites failed."
std::string SubmissionReport::StatusText() const {
    if (summary_.failed == 0) return std::string(kCompletedStatus);
    return "Submission is completed: " + std::to_string(summary_.failed) + " of " +
           std::to_string(summary_.sitesSubmitted) + " sites failed.";
}

SubmissionReport SubmissionReport::Assemble(
    const std::vector<DetailRow>& mainDetails, const std::vector<DetailRow>& finalDetails,
    const RunStatistics& statistics, const AccountLookup& accounts,
    const std::vector<std::pair<std::string, std::string>>& finalWords) {
    // Oldest first: the lists keep the newest row at the top.
    std::vector<DetailRow> collected(mainDetails.rbegin(), mainDetails.rend());
    // The final submit's rows go after all of the main submit's rows, so each site's final-submit
    // rows count as newer.
    collected.insert(collected.end(), finalDetails.rbegin(), finalDetails.rend());

    // Each site appears once, in the order of its first collected row.
    std::vector<std::string> order;
    for (const DetailRow& row : collected) {
        bool seen = false;
        for (const auto& s : order) seen = seen || s == row.site;
        if (!seen) order.push_back(row.site);
    }

    SubmissionReport report;
    for (const std::string& site : order) {
        std::vector<DetailRow> rows;
        for (const DetailRow& row : collected)
            if (row.site == site) rows.push_back(row);
        rows = ReduceRows(rows);
        // rows is never empty here, because the site came from collected and ReduceRows keeps the
        // newest row. last is therefore the result of the site's newest row.
        const std::string& last = rows.back().result;
        const auto word = std::find_if(finalWords.begin(), finalWords.end(),
                                       [&site](const auto& w) { return w.first == site; });
        // Only a Pending final word counts, and only when that site has a final word at all.
        const bool pending = word != finalWords.end() && word->second == "Pending";
        // Checks run in this order. Skipped or Abort means skipped by the user, Exists means the
        // latest version was found, and Pending with Done means awaiting activation. After that,
        // Failed, Error or Timeout means failed, and any other result, including an unknown one,
        // counts as successful.
        if (last == "Skipped" || last == "Abort") {
            report.skipped_.push_back({site, std::string(kSkippedByUser)});
        } else if (last == "Exists") {
            report.skipped_.push_back({site, std::string(kLatestFound)});
        } else if (pending && last == "Done") {
            report.skipped_.push_back({site, std::string(kAwaitingAccount)});
        } else {
            // The account is looked up only for sites that get a history. With no lookup, an empty
            // account is used.
            const SiteAccount account = accounts ? accounts(site) : SiteAccount{};
            ReportEntry entry{site, HistoryText(rows, account)};
            if (last == "Failed" || last == "Error" || last == "Timeout")
                report.failed_.push_back(std::move(entry));
            else
                report.successful_.push_back(std::move(entry));
        }
    }

    ReportSummary& s = report.summary_;
    const auto count = [](const std::vector<ReportEntry>& v) { return static_cast<std::int64_t>(v.size()); };
    // Each site lands in exactly one list, so the total is the number of distinct sites.
    s.sitesSubmitted = count(report.successful_) + count(report.failed_) + count(report.skipped_);
    s.successful = count(report.successful_);
    s.skipped = count(report.skipped_);
    s.failed = count(report.failed_);
    s.submissionSeconds = statistics[RunStatistics::SubmissionSeconds];
    s.emailsSent = statistics[RunStatistics::EmailPages];
    s.httpRequests = statistics[RunStatistics::HttpRequests];
    s.bytesReceived = statistics[RunStatistics::BytesReceived];
    s.bytesSent = statistics[RunStatistics::BytesSent];
    return report;
}

} // namespace quillon
