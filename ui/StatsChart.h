#pragma once
// The chart of the stats window: the product's total downloads and the
// number of sites it is listed on after each stats run (from the stats
// history), and the downloads of the site selected in the list.
#include <QWidget>
#include <string>
#include <vector>

#include "stats/StatsHistory.h"

class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
class QCategoryAxis;

namespace quillon {

class StatsChart : public QWidget {
    Q_OBJECT
public:
    explicit StatsChart(QWidget* parent = nullptr);
    // The history to draw; the selected site's line is drawn again.
    void SetHistory(std::vector<StatsHistoryEntry> entries);
    // The site whose own downloads are drawn; "" for none.
    void SetSite(const std::string& site);

    // For tests: the points of the three lines.
    int RunCount() const;
    QLineSeries* Downloads() const { return downloads_; }
    QLineSeries* Listed() const { return listed_; }
    QLineSeries* SiteLine() const { return site_; }

private:
    void Redraw();
    std::vector<StatsHistoryEntry> entries_;
    std::string siteName_;
    QChart* chart_;
    QChartView* view_;
    QLineSeries* downloads_;
    QLineSeries* listed_;
    QLineSeries* site_;
    QCategoryAxis* runs_;
    QValueAxis* downloadAxis_;
    QValueAxis* listedAxis_;
};

} // namespace quillon
