/*
 * Draws the stats history as three point-marked lines over one axis of runs: total downloads and
 * the selected site's downloads against the left axis, and the number of listing sites against the
 * right axis. SetHistory and SetSite only store their input and call Redraw. Redraw rebuilds every
 * point, run label and range from scratch through StatsTrend. The constructor also calls Redraw,
 * so a fresh chart already has its axes and the "no runs" title.
 */
#include "ui/StatsChart.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "stats/StatsTrend.h"
#include "ui/QtText.h"

namespace quillon {

StatsChart::StatsChart(QWidget* parent) : QWidget(parent) {
    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
    downloads_ = new QLineSeries(chart_);
    downloads_->setName(tr("Total downloads"));
    listed_ = new QLineSeries(chart_);
    listed_->setName(tr("Listed on"));
    site_ = new QLineSeries(chart_);
    site_->setName(tr("Selected site's downloads"));
    for (QLineSeries* s : {downloads_, listed_, site_}) {
        s->setPointsVisible(true);
        chart_->addSeries(s);
    }
    runs_ = new QCategoryAxis(chart_);
    runs_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    downloadAxis_ = new QValueAxis(chart_);
    downloadAxis_->setLabelFormat("%d");
    downloadAxis_->setTitleText(tr("Downloads"));
    listedAxis_ = new QValueAxis(chart_);
    listedAxis_->setLabelFormat("%d");
    listedAxis_->setTitleText(tr("Sites"));
    chart_->addAxis(runs_, Qt::AlignBottom);
    chart_->addAxis(downloadAxis_, Qt::AlignLeft);
    chart_->addAxis(listedAxis_, Qt::AlignRight);
    // The site line shares the download axis so that its values can be compared directly with the
    // total.
    for (QLineSeries* s : {downloads_, site_}) {
        s->attachAxis(runs_);
        s->attachAxis(downloadAxis_);
    }
    listed_->attachAxis(runs_);
    listed_->attachAxis(listedAxis_);
    view_ = new QChartView(chart_, this);
    view_->setRenderHint(QPainter::Antialiasing);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    Redraw();
}

void StatsChart::SetHistory(std::vector<StatsHistoryEntry> entries) {
    entries_ = std::move(entries);
    Redraw();
}

void StatsChart::SetSite(const std::string& site) {
    siteName_ = site;
    Redraw();
}

// Redraw appends exactly one download point per run, so this count is the number of runs drawn.
int StatsChart::RunCount() const { return downloads_->count(); }

void StatsChart::Redraw() {
    const StatsTrend trend(entries_);
    downloads_->clear();
    listed_->clear();
    site_->clear();
    // Old run labels are removed first, because the category axis keeps them across redraws.
    for (const QString& label : runs_->categoriesLabels()) runs_->remove(label);
    // Both maxima start at 1, so an empty history still gives non-empty ranges: downloads 0 to 1.1
    // and sites 0 to 2.
    long long top = 1;
    int topListed = 1;
    const auto& runs = trend.Runs();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const double x = static_cast<double>(i);
        downloads_->append(x, static_cast<double>(runs[i].totalDownloads));
        listed_->append(x, runs[i].listedOn);
        // The date of the run under its point (two runs of a day both show it).
        runs_->append(
            QString::fromStdString(runs[i].run.substr(0, 10)) + QString(static_cast<int>(i), QChar(0x200B)),
            x);
        top = std::max(top, runs[i].totalDownloads);
        topListed = std::max(topListed, runs[i].listedOn);
    }
    if (!siteName_.empty()) {
        for (const auto& p : trend.SiteDownloads(siteName_)) {
            // Each point is placed at p.run on the run axis.
            site_->append(p.run, static_cast<double>(p.downloads));
            top = std::max(top, p.downloads);
        }
        site_->setName(tr("Downloads at ") + FromCodePage(siteName_));
    } else {
        site_->setName(tr("Selected site's downloads"));
    }
    // There is half a step of margin on each side: 3 runs give -0.5 to 2.5, and 0 runs give -0.5
    // to 0.5.
    runs_->setRange(-0.5, std::max<double>(0.5, static_cast<double>(runs.size()) - 0.5));
    // The 10% headroom keeps the top point off the edge, and applyNiceNumbers then rounds the
    // range for the tick labels.
    downloadAxis_->setRange(0, static_cast<double>(top) * 1.1);
    downloadAxis_->applyNiceNumbers();
    // Whole sites: one tick per count.
    listedAxis_->setRange(0, topListed + 1);
    // For example, topListed 4 gives the range 0 to 5 with 6 ticks. From 11 sites on, the 12-tick
    // cap means there is no longer one tick per count.
    listedAxis_->setTickCount(std::min(topListed + 2, 12));
    chart_->setTitle(runs.empty() ? tr("No stats runs yet")
                                  : tr("Downloads and listings over the stats runs"));
}

} // namespace quillon
