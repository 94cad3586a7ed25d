#pragma once
// The figures of a product's stats history over its runs, for the chart:
// after each run, the total downloads and the number of sites the product
// is listed on, each site counted with what its latest run up to then found
// (a site a run did not visit keeps its earlier figures; an error line
// changes nothing), and one site's own downloads per run.
#include <string>
#include <string_view>
#include <vector>

#include "stats/StatsHistory.h"

namespace quillon {

struct StatsTrendPoint {
    std::string run; // the run's date and time
    long long totalDownloads = 0;
    int listedOn = 0;
};

struct StatsSitePoint {
    int run = 0; // index into the runs
    long long downloads = 0;
};

class StatsTrend {
public:
    explicit StatsTrend(const std::vector<StatsHistoryEntry>& entries);
    const std::vector<StatsTrendPoint>& Runs() const { return runs_; }
    // The downloads a site's lines give, per run that found it listed.
    std::vector<StatsSitePoint> SiteDownloads(std::string_view site) const;

private:
    std::vector<StatsHistoryEntry> entries_;
    std::vector<StatsTrendPoint> runs_;
};

} // namespace quillon
