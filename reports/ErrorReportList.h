#pragma once
// The error report: one row per site whose submission did not end well,
// with the problem, a possible reason and a suggested solution. They are
// worked out from the site's last Details row (the action that failed and
// its result word), the site's account kind, the errors the run met there
// and the site's own hints (its .err member: a text to look for in the
// site's last answer page, a reason, a solution, in groups of three lines).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"

namespace quillon {

struct ErrorReportRow {
    std::string site;
    std::string problem;
    std::string reason;
    std::string solution;

    bool operator==(const ErrorReportRow&) const = default;
};

// What the rules ask about a site; each is optional.
struct ErrorReportSources {
    std::function<std::string(const std::string& site)> accountKind; // "LOGINPASSWORD", ...
    std::function<Lines(const std::string& site)> hints; // the .err member's lines
    // The site's last answer page as one text (see PageText); "" when none.
    std::function<std::string(const std::string& site)> lastPage;
};

class ErrorReportList {
public:
    static constexpr std::string_view kUnknown = "Unknown";
    // Reasons containing this text are left out of the report that is sent.
    static constexpr std::string_view kAlreadyListed = "Latest version is already listed";

    // The Details rows of both passes, oldest first, the main submit's
    // before the final submit's (the pages keep them newest first).
    static std::vector<DetailRow> CollectRows(const StagePage& mainPage, const StagePage& finalPage);
    // The rows of a run folder's DetailResult.txt ("site - action - result",
    // oldest first); lines that are not such rows are skipped.
    static std::vector<DetailRow> ReadDetailFile(const std::filesystem::path& file);

    // The list. errors: site, error text, site, error text, ... (the run's
    // HTTP error list, then the other errors it kept); every empty cell
    // reads "Unknown".
    static std::vector<ErrorReportRow> Build(const std::vector<DetailRow>& rows, const Lines& errors,
                                             const ErrorReportSources& sources);

    // The site's last answer page in the run folder: site + ".htm" + n with
    // the highest n from 30 down to 0 that exists; empty when none.
    static std::filesystem::path LastAnswerPage(const std::filesystem::path& runFolder,
                                                std::string_view site);
    // A page's lines joined, each followed by a blank.
    static std::string PageText(const std::filesystem::path& page);

    // The problem of a failed action; empty when no rule matches.
    static std::string ActionProblem(std::string_view action);
    // The reason and solution of a failed action (by the account kind).
    static std::pair<std::string, std::string> ActionReason(std::string_view action,
                                                            std::string_view accountKind);
};

} // namespace quillon
