#pragma once
// The stats list: one row per site that reports statistics, with what the
// last stats run found there, and the summary of downloads and listings.
// Plain data over the site table, shared by the stats window, quillon-cli
// and the exports.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"
#include "sites/SiteProduct.h"
#include "sites/SiteTable.h"
#include "sites/SitesR.h"

namespace quillon {

// One row: the site name and its seven cells.
struct StatsRow {
    std::string site;
    int tableIndex = -1;
    // Listed, Submitted Version, Version Listed, No. Downloads, Site's
    // Rating, User's Rating, Votes.
    std::array<std::string, 7> cells{};
};

// The "Stats Summary" figures.
struct StatsSummary {
    long long totalDownloads = 0; // "Total Downloads: "
    int listedOn = 0; // "Listed on:"
    int latestListedOn = 0; // "Latest version listed on:"
    int shownSites = 0; // rows of the list, the "of" number
    bool operator==(const StatsSummary&) const = default;
};

class StatsList {
public:
    // A statistic the site does not report.
    static constexpr std::string_view kNotReported = "---";
    static constexpr int kColumnCount = 8;
    // Column captions and widths in pixels; column 0 is the site name.
    static constexpr std::array<std::string_view, kColumnCount> kCaptions = {
        "Sites",         "Listed",        "Submitted Version", "Version Listed",
        "No. Downloads", "Site's Rating", "User's Rating",     "Votes"};
    static constexpr std::array<int, kColumnCount> kWidths = {150, 70, 97, 80, 85, 75, 75, 40};

    // The row of a site: the cells of the five statistics whose StatsInfo
    // flag (1 to 5) is not set read "---".
    static StatsRow RowOf(const SitesR& site, int tableIndex);

    // FillStatList: every site with the Stats flag, in table order; with
    // hideUnsuitable also without sites that fail the system or type test
    // for the product, or are on the blacklist; then sorted by site name.
    static std::vector<StatsRow> Fill(const SiteTable& table, bool hideUnsuitable, const SiteProduct& product,
                                      const Lines& blacklist);

    // RefreshSummaries over the whole site table.
    static StatsSummary Summaries(const SiteTable& table, std::string_view programVersion, int shownRows);

    // A Downloads text as a whole number: read as it is, else with every
    // comma removed, else 0.
    static long long DownloadsFigure(std::string_view text);
};

} // namespace quillon
