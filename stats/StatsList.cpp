/*
 * Turns the site table into the rows and figures of the stats list. Fill keeps the sites with the
 * Stats flag, optionally drops unsuitable or blacklisted ones, builds each row with RowOf and
 * sorts the rows by name, ignoring ASCII case. Summaries counts over the whole table, not only the
 * shown rows, and turns Downloads texts into numbers through DownloadsFigure and WholeNumber.
 */
#include "stats/StatsList.h"

#include <algorithm>
#include <charconv>

#include "sites/SiteStates.h"

namespace quillon {

namespace {

// from_chars rejects a leading '+', so it is skipped by hand; the whole text must be read, so
// "12a" fails, and a lone "+" fails because begin then equals end; a value out of range fails
// through ec.
bool WholeNumber(std::string_view text, long long& value) {
    if (text.empty()) return false;
    const char* begin = text.data();
    if (*begin == '+') ++begin;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, value);
    return ec == std::errc() && ptr == end && begin != end;
}

// Only ASCII A to Z are folded; code page letters above 127 compare by their raw bytes.
std::string FoldCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return out;
}

} // namespace

StatsRow StatsList::RowOf(const SitesR& site, int tableIndex) {
    StatsRow row;
    row.site = site.SiteName;
    row.tableIndex = tableIndex;
    row.cells = {site.Listed,     site.VersionSubmitted, site.VersionListed, site.Downloads,
                 site.SiteRating, site.UserRating,       site.Votes};
    // Flag n blanks cells[n + 1]: flag 1 is Version Listed (cells[2]) and flag 5 is Votes
    // (cells[6]); Listed and Submitted Version are never replaced.
    for (int flag = 1; flag <= 5; ++flag)
        if (!site.StatsInfoFlag(flag))
            row.cells[static_cast<std::size_t>(flag + 1)] = std::string(kNotReported);
    return row;
}

std::vector<StatsRow> StatsList::Fill(const SiteTable& table, bool hideUnsuitable, const SiteProduct& product,
                                      const Lines& blacklist) {
    std::vector<StatsRow> rows;
    for (int i = 0; i < table.Count(); ++i) {
        const SitesR& site = table[i];
        if (!site.Stats) continue;
        if (hideUnsuitable) {
            if (!SystemCompatible(site.OsSupport, product.systems) || WrongType(site, product)) continue;
            if (std::find(blacklist.begin(), blacklist.end(), site.SiteName) != blacklist.end()) continue;
        }
        // The table index goes with the row, so a row still finds its site after the sort.
        rows.push_back(RowOf(site, i));
    }
    // Stable, so names that fold to the same text, such as "Abc" and "abc", keep their table
    // order.
    std::stable_sort(rows.begin(), rows.end(), [](const StatsRow& a, const StatsRow& b) {
        return FoldCase(a.site) < FoldCase(b.site);
    });
    return rows;
}

long long StatsList::DownloadsFigure(std::string_view text) {
    long long value = 0;
    if (WholeNumber(text, value)) return value;
    std::string plain(text);
    std::erase(plain, ',');
    // Example: "1,234" fails the first read, becomes "1234" and gives 1234; "1.234" fails both
    // reads and gives 0.
    if (WholeNumber(plain, value)) return value;
    return 0;
}

StatsSummary StatsList::Summaries(const SiteTable& table, std::string_view programVersion, int shownRows) {
    StatsSummary s;
    s.shownSites = shownRows;
    const std::string own = NormalizeNumber(programVersion);
    for (const SitesR& site : table.Sites()) {
        // Only sites whose flag 2 (Downloads) is set add to the total; "Listed" counts the exact
        // text "YES".
        if (site.StatsInfoFlag(2)) s.totalDownloads += DownloadsFigure(site.Downloads);
        if (site.Listed == "YES") ++s.listedOn;
        if (NormalizeNumber(site.VersionListed) == own) ++s.latestListedOn;
    }
    return s;
}

} // namespace quillon
