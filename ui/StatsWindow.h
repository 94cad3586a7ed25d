#pragma once
// "Track Product Stats": the statistics of the open product at every site
// that reports them, the summary of downloads and listings, Start/Stop of
// the stats run (on its own thread) with its progress, and the exports.
//
// The run reaches the window only through the UiDispatcher: its events are
// posted into the event loop. While it runs, the site table is shared with
// it under the window's mutex. Closing is refused while the run is busy.
#include <QDialog>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "stats/StatsExport.h"
#include "stats/StatsList.h"
#include "stats/StatsRun.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace quillon {

class Application;
class StatsChart;
class UiDispatcher;

class StatsWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Track Product Stats";
    static constexpr const char* kTitlePrefix = "Collect Product Stats - ";
    static constexpr const char* kNeedDatabase =
        "A new site database must be downloaded before you can collect product stats. Would you like to "
        "download it now?";
    static constexpr const char* kNoSiteSelected = "At least one site must be selected";
    static constexpr const char* kHint =
        "To request your product's statistics select necessary sites and click the \"Start\" button.";

    enum class RowMark {
        None,
        InProgress,
        Done,
        Error
    };

    explicit StatsWindow(Application& app, QWidget* parent = nullptr);
    ~StatsWindow() override;

    // "&Collect Product Stats" of the main window (and "Request  Stats"):
    // with an empty site table asks kNeedDatabase and on Yes calls
    // downloadDatabase, then ends (whatever the update brought); when busy nothing happens; otherwise
    // opens the window modally for the open product. Gives whether the
    // window was shown.
    static bool CollectProductStats(Application& app, QWidget* parent, bool busy,
                                    const std::function<void()>& downloadDatabase);

    // "Request  Stats": refills the list, sets the auto-hide box from the
    // settings, hides the progress group and sets the title. Does not show
    // the window (RequestStats + exec() is the modal use).
    void PrepareForProduct();

    // The window's commands, also for tests.
    void FillStatList();
    void RefreshSummaries();
    void SelectAll();
    void DeselectAll();
    void ToggleSelectedRows(); // Space in the list
    void StartOrStop();
    bool Busy() const { return busy_; }
    bool Running() const { return static_cast<bool>(run_); }
    // Writes the export to file as chosen in the save dialog (the name as
    // chosen; the type's extension is added as the dialog does).
    bool ExportTo(const QString& chosen, StatsExportFormat format);

    // Parts, for tests.
    QTableWidget* List() const { return list_; }
    QPushButton* StartButton() const { return start_; }
    QPushButton* ExportButton() const { return export_; }
    QGroupBox* ProcessGroup() const { return process_; }
    QCheckBox* AutoHide() const { return autoHide_; }
    QLabel* TotalDownloads() const { return totalDownloads_; }
    QLabel* ListedOn() const { return listedOn_; }
    QLabel* LatestListedOn() const { return latestOn_; }
    QLabel* CurrentSite() const { return currentSite_; }
    QLabel* Action() const { return action_; }
    QLabel* Percent() const { return percent_; }
    RowMark MarkOf(int row) const;
    int RowOf(const QString& site) const;
    bool Ticked(int row) const;
    void SetTicked(int row, bool ticked);
    const std::vector<StatsRow>& Rows() const { return rows_; }
    // The chart of the stats history; null when built without Qt Charts.
    StatsChart* Chart() const { return chart_; }

signals:
    // The run has ended and the controls are restored.
    void RunEnded();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Events;
    void Start();
    void Stop();
    void ChooseAndExport();
    void SetMark(int row, RowMark mark);
    void ShowRow(int row, const StatsRow& content);
    void SiteStarted(const std::string& site);
    void SiteFinished(const StatsSiteResult& result);
    void ProgressChanged(const StatsProgress& progress);
    void RunFinished();
    void RestoreControls();
    int ShownCount() const;
    void LoadHistory();

    Application& app_;
    std::mutex shared_; // the site table while a run is under way
    UiDispatcher* dispatcher_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<StatsRun> run_;
    std::vector<StatsRow> rows_;
    std::vector<RowMark> marks_;
    bool busy_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QLabel* hint_;
    QTableWidget* list_;
    QGroupBox* process_;
    QLabel* currentSite_;
    QLabel* action_;
    QProgressBar* progress_;
    QLabel* percent_;
    QLabel* totalDownloads_;
    QLabel* listedOn_;
    QLabel* latestOn_;
    QPushButton* selectAll_;
    QPushButton* deselectAll_;
    QPushButton* start_;
    QCheckBox* autoHide_;
    QPushButton* export_;
    StatsChart* chart_ = nullptr;
};

} // namespace quillon
