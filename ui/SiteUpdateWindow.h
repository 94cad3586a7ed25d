#pragma once
// "Site Database Update": runs the site database update on a thread of its
// own, started when the window is first shown, and shows its progress: the
// site being downloaded, the "Total Sites:" and "Downloaded Sites:"
// counters, the "Current Site:" and "Total:" bars and the status line, whose
// trailing dots move every 500 ms while a request is under way. "Stop
// Update" ends the run at once. Error boxes and the newer-version question
// are shown on this window's thread (the run waits for the answer); the
// window closes itself when the run has ended.
#include <QDialog>
#include <memory>
#include <string>
#include <thread>

#include "sites/SiteDatabaseUpdate.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quillon {

class SiteUpdateWindow : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kCaption = "Site Database Update";

    SiteUpdateWindow(DataFolder folder, std::filesystem::path tempFolder, SiteUpdateConfig config,
                     QWidget* parent = nullptr);
    ~SiteUpdateWindow() override;

    // Shows the window modally and runs the update; gives its result.
    SiteUpdateResult Run();
    const SiteUpdateResult& Result() const { return result_; }

    // The status line's next text: one ending in "..." goes back to one dot,
    // one ending in "." or ".." gets one more; others stay.
    static QString NextDots(const QString& text);

    QLabel* SiteName() const { return siteName_; }
    QLabel* StatusLine() const { return status_; }
    QLabel* TotalCounter() const { return total_; }
    QLabel* DownloadedCounter() const { return downloaded_; }
    QPushButton* StopButton() const { return stop_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // Esc and the close box stop the update

private:
    class Events;
    void SetStatus(const QString& text);
    void SetCounters(int total, int downloaded);
    void Finished(const SiteUpdateResult& result, const std::string& error);

    std::unique_ptr<Events> events_;
    std::unique_ptr<SiteDatabaseUpdate> engine_;
    SiteUpdateResult result_;
    QLabel* siteName_;
    QLabel* total_;
    QLabel* downloaded_;
    QProgressBar* currentBar_;
    QProgressBar* totalBar_;
    QPushButton* stop_;
    QLabel* status_;
    QTimer* dots_;
    std::thread thread_;
    bool started_ = false;
    bool done_ = false;
    // Cleared when the window goes: events posted late find no window.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace quillon
