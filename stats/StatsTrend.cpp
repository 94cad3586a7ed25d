/*
 * Turns the stats history lines into one chart point per run, where a run is a stretch of
 * consecutive lines with the same date, and gives one site's downloads per run on request. Both
 * walks use the same end-of-run test, so a site point's run index lines up with Runs().
 */
#include "stats/StatsTrend.h"

#include <map>

#include "stats/StatsList.h"

namespace quillon {

namespace {

struct SiteState {
    bool listed = false;
    long long downloads = 0;
};

} // namespace

StatsTrend::StatsTrend(const std::vector<StatsHistoryEntry>& entries) : entries_(entries) {
    // Each site's state as of the current line; a line whose listed field is neither YES nor NO
    // leaves it as it was.
    std::map<std::string, SiteState> latest;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const StatsHistoryEntry& e = entries_[i];
        if (e.listed == "YES")
            latest[e.site] = {true, StatsList::DownloadsFigure(e.downloads)};
        else if (e.listed == "NO")
            latest[e.site] = {false, 0};
        // The run ends where the next line has another date.
        if (i + 1 < entries_.size() && entries_[i + 1].date == e.date) continue;
        // The point sums every site seen so far, so a site missing from this run still adds its
        // last figures.
        StatsTrendPoint point;
        point.run = e.date;
        for (const auto& [site, state] : latest) {
            point.totalDownloads += state.downloads;
            if (state.listed) ++point.listedOn;
        }
        runs_.push_back(point);
    }
}

std::vector<StatsSitePoint> StatsTrend::SiteDownloads(std::string_view site) const {
    std::vector<StatsSitePoint> points;
    int run = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const StatsHistoryEntry& e = entries_[i];
        if (e.site == site && e.listed == "YES")
            points.push_back({run, StatsList::DownloadsFigure(e.downloads)});
        // Same end-of-run test as the constructor, so run is the index of this line's point in
        // Runs().
        if (i + 1 >= entries_.size() || entries_[i + 1].date != e.date) ++run;
    }
    return points;
}

} // namespace quillon
