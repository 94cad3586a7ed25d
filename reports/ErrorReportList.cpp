/*
 * Turns a run's Details rows into error report rows. CollectRows or ReadDetailFile supply the rows
 * oldest first. Build walks the sites in first-seen order and judges each by its last row. It
 * skips done, pending and "exists" results. Problem, reason and solution come from the result
 * word, the run's error pairs, ActionProblem and ActionReason, or the site's hints searched for in
 * its last answer page. LastAnswerPage and PageText locate and flatten that page for the lastPage
 * source.
 */
#include "reports/ErrorReportList.h"

#include <algorithm>
#include <system_error>

#include "core/text/FileIO.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

struct ProblemRule {
    std::string_view key;
    std::string_view problem;
};

// The first rule whose key the action contains wins (case ignored), so the order matters.
// "Creating account" gives "Error creating new account", and an action holding both "Updating" and
// "PAD file" gets the updating problem.
constexpr ProblemRule kProblems[] = {
    {"Creat", "Error creating new account"},
    {"Submitting new", "Error submitting new program"},
    {"Updating", "Error updating program information"},
    {"Submitting program information", "Error submitting program information"},
    {"PAD file", "Error submitting PAD file"},
    {"Login page", "Error loading login page"},
    {"entering login", "Error entering login information"},
    {"E-mail", "Error sending E-Mail submission"},
    {"loading search", "Error loading search page"},
    {"logout", "Error while logging out"},
    {"Deleting old version", "Error deleting old version"},
    {"Loading account page", "Error loading account page"},
    {"Loading submission page", "Error loading submission page"},
    {"looking", "Error while searching for older version"},
};

constexpr std::string_view kAccountExistsLogin = "Author account with current login already exists.";
constexpr std::string_view kAccountExistsEmail = "Author account with current e-mail already exists.";

} // namespace

std::vector<DetailRow> ErrorReportList::CollectRows(const StagePage& mainPage, const StagePage& finalPage) {
    std::vector<DetailRow> rows;
    // Each page keeps its details newest first, so reversing them and taking the main page before
    // the final page gives one list, oldest first.
    for (const StagePage* page : {&mainPage, &finalPage})
        rows.insert(rows.end(), page->details.rbegin(), page->details.rend());
    return rows;
}

std::vector<DetailRow> ErrorReportList::ReadDetailFile(const fs::path& file) {
    std::vector<DetailRow> rows;
    for (const std::string& line : LoadLines(file)) {
        // The first and last " - " split the line, so the action may itself contain " - ". "S -
        // Log - in - OK" gives site "S", action "Log - in" and result "OK". Lines with fewer than
        // two separators, or an empty site, are dropped.
        const auto first = line.find(" - ");
        const auto last = line.rfind(" - ");
        if (first == std::string::npos || last == first) continue;
        DetailRow row;
        row.site = line.substr(0, first);
        row.action = line.substr(first + 3, last - first - 3);
        row.result = line.substr(last + 3);
        if (!row.site.empty()) rows.push_back(std::move(row));
    }
    return rows;
}

std::string ErrorReportList::ActionProblem(std::string_view action) {
    for (const ProblemRule& rule : kProblems)
        if (ContainsNoCase(action, rule.key)) return std::string(rule.problem);
    return {};
}

std::pair<std::string, std::string> ErrorReportList::ActionReason(std::string_view action,
                                                                  std::string_view accountKind) {
    // Checked in order, case ignored. Account kind "LOGINPASSWORD" picks the login text, and any
    // other kind, empty included, picks the e-mail text.
    if (ContainsNoCase(action, "Creat"))
        return {std::string(accountKind == "LOGINPASSWORD" ? kAccountExistsLogin : kAccountExistsEmail),
                "Retrieve account login information and resubmit"};
    if (ContainsNoCase(action, "entering"))
        return {"Login and/or password is incorrect",
                "Enter correct login and password. Request them if login information is lost"};
    if (ContainsNoCase(action, "E-Mail"))
        return {"SMTP server settings are incorrect or server is down", "Reconfigure SMTP server settings"};
    if (ContainsNoCase(action, "PAD file"))
        return {"PAD file already exists in database or incorrect", "Check PAD file for errors"};
    return {std::string(kUnknown), std::string(kUnknown)};
}

std::vector<ErrorReportRow> ErrorReportList::Build(const std::vector<DetailRow>& rows, const Lines& errors,
                                                   const ErrorReportSources& sources) {
    std::vector<ErrorReportRow> list;
    std::vector<std::string> seen;
    for (const DetailRow& first : rows) {
        // Each site yields at most one row, placed where the site first appeared.
        if (std::find(seen.begin(), seen.end(), first.site) != seen.end()) continue;
        seen.push_back(first.site);
        // The site's last row decides.
        const DetailRow& last = *std::find_if(rows.rbegin(), rows.rend(),
                                              [&](const DetailRow& r) { return r.site == first.site; });
        const std::string& result = last.result;
        const std::string& action = last.action;
        // Exact, case-sensitive words: "done" would still be reported.
        if (result == "Done" || result == "Pending") continue;
        ErrorReportRow row{last.site, {}, {}, {}};
        const auto actionRules = [&] {
            row.problem = ActionProblem(action);
            if (row.problem.empty()) row.problem = kUnknown;
            std::tie(row.reason, row.solution) =
                ActionReason(action, sources.accountKind ? sources.accountKind(row.site) : std::string());
        };
        // Result tests run in order and ignore case: "Timeout" gives the time-out row even if the
        // text also says "abort".
        if (ContainsNoCase(result, "time")) {
            row.problem = "HTTP request timed out";
            row.reason = "HOST is unreachable. Possibly site is down.";
            row.solution = "Try to resubmit later";
        } else if (ContainsNoCase(result, "abort")) {
            row.problem = row.reason = "User Abort";
            row.solution = "None";
        } else if (ContainsNoCase(result, "exists")) {
            // A result mentioning "exists" leaves the site out of the report.
            continue;
        } else if (ContainsNoCase(result, "error") ||
                   (ContainsNoCase(action, "sending e-") && result == "Failed")) {
            // Errors are read as site/text pairs, and an odd trailing entry is ignored. Every pair
            // for the site overwrites the cells, so the last pair wins. With no pair at all, the
            // cells stay empty and read "Unknown" below.
            for (std::size_t i = 0; i + 1 < errors.size(); i += 2) {
                if (errors[i] != row.site) continue;
                actionRules();
                row.reason = errors[i + 1];
                row.solution = "Update Site Database and try again later";
                // For an e-mail action the error text moves into the problem, and the reason and
                // solution switch to the SMTP settings.
                if (ContainsNoCase(action, "sending e-")) {
                    row.problem += "  (Error: " + errors[i + 1] + ")";
                    row.reason = "Entered SMTP settings are incorrect or the server is unaccessible";
                    row.solution = "Reconfigure your SMTP settings";
                }
            }
        } else {
            actionRules();
            const Lines hints = sources.hints ? sources.hints(row.site) : Lines{};
            // The answer page is fetched only when the site has hints to search for.
            const std::string page =
                hints.empty() || !sources.lastPage ? std::string() : sources.lastPage(row.site);
            if (!page.empty())
                for (std::size_t i = 0; i + 2 < hints.size(); i += 3)
                    if (ContainsNoCase(page, hints[i])) {
                        row.reason = hints[i + 1];
                        row.solution = hints[i + 2];
                        break;
                    }
        }
        list.push_back(std::move(row));
    }
    // Also covers an empty problem from ActionProblem fallbacks, and site rows where no error pair
    // matched.
    for (ErrorReportRow& row : list)
        for (std::string* cell : {&row.problem, &row.reason, &row.solution})
            if (cell->empty()) *cell = kUnknown;
    return list;
}

fs::path ErrorReportList::LastAnswerPage(const fs::path& runFolder, std::string_view site) {
    std::string name(site);
    // Slash and NUL become "_", so the site name stays a single file name inside runFolder.
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    // Counting down means the highest existing number wins: with ".htm2" and ".htm7" present,
    // ".htm7" is returned. ResolveNoCase lets the file name differ in letter case.
    for (int n = 30; n >= 0; --n) {
        const fs::path page = ResolveNoCase(runFolder, name + ".htm" + std::to_string(n));
        std::error_code ec;
        if (fs::is_regular_file(page, ec)) return page;
    }
    return {};
}

std::string ErrorReportList::PageText(const fs::path& page) {
    std::string text;
    // The trailing blank keeps words from adjacent lines apart, so a hint spanning a line break
    // can still match.
    for (const std::string& line : LoadLines(page)) text += line + ' ';
    return text;
}

} // namespace quillon
