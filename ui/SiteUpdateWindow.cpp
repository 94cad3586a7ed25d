/*
 * Runs a SiteDatabaseUpdate on a worker thread and mirrors its progress in a modal dialog. The
 * engine reports through the nested Events object. Events turns each callback into a lambda queued
 * on the application object's thread, and the lambda runs only while the shared alive flag is true
 * and the QPointer still finds the window. showEvent starts the thread once. When the engine's Run
 * returns, the result and the stored error are queued to Finished, which joins the thread, shows
 * the error and accepts the dialog, so that Run() returns the result. Closing the window before
 * then only asks the engine to stop.
 */
#include "ui/SiteUpdateWindow.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>

#include "ui/MessageBoxes.h"
#include "ui/QtText.h"

namespace quillon {

// The run's events, handed over to the window's thread.
class SiteUpdateWindow::Events : public SiteUpdateEvents {
public:
    // alive shares the window's flag, so lambdas still queued after the window is gone see false
    // and do nothing.
    Events(SiteUpdateWindow* window, std::shared_ptr<bool> alive)
        : window_(window), alive_(std::move(alive)) {}

    void Status(const std::string& text) override {
        Post([text](SiteUpdateWindow& w) { w.SetStatus(FromCodePage(text)); });
    }
    void CurrentSite(const std::string& name) override {
        Post([name](SiteUpdateWindow& w) {
            w.siteName_->setText(FromCodePage(name));
            // Each new site starts its bar at 0. SetCounters moves it to 100 once any site has
            // been downloaded.
            w.currentBar_->setValue(0);
        });
    }
    void Counters(int total, int downloaded) override {
        Post([total, downloaded](SiteUpdateWindow& w) { w.SetCounters(total, downloaded); });
    }
    // Not posted: the message is stored under the mutex and read by the worker after the run
    // through TakeError. A later message overwrites an earlier one, so only the last is kept.
    void Error(const std::string& message) override {
        std::lock_guard lock(mutex_);
        error_ = message;
    }
    bool AskNewVersion(const std::string& question) override {
        // The promise is shared so the queued lambda can still set it after this call has returned
        // false on closing.
        auto answer = std::make_shared<std::promise<bool>>();
        std::future<bool> future = answer->get_future();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = QPointer<SiteUpdateWindow>(window_), alive = alive_, answer, question] {
                // With the window gone, the answer is No and no box is shown.
                const bool yes = *alive && self && MessageBoxes::Question(self, FromCodePage(question));
                answer->set_value(yes);
            },
            Qt::QueuedConnection);
        // The window may be closing and no longer answer: then it is No.
        while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
            if (closing) return false;
        // Reached only when the GUI thread has answered; the worker blocks until then.
        return future.get();
    }
    void OpenDownloadPage(const std::string& url) override {
        // The browser is opened on the GUI thread, and only while the window is still alive.
        Post([url](SiteUpdateWindow&) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); });
    }

    // Returns a copy under the lock and leaves the stored message in place.
    std::string TakeError() {
        std::lock_guard lock(mutex_);
        return error_;
    }

    // Set by the destructor and polled every 50 ms by AskNewVersion, so a worker waiting for an
    // answer can return and be joined.
    std::atomic<bool> closing{false};

private:
    // Every progress update goes through here. The application object is the context, so the
    // lambda runs on its thread, and the alive and QPointer checks decide there whether the window
    // still exists.
    template <typename Fn>
    void Post(Fn fn) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self = QPointer<SiteUpdateWindow>(window_), alive = alive_, fn] {
                if (*alive && self) fn(*self);
            },
            Qt::QueuedConnection);
    }

    SiteUpdateWindow* window_;
    std::shared_ptr<bool> alive_;
    std::mutex mutex_;
    std::string error_;
};

// events_ is created before engine_ because the engine keeps a reference to it. The member order
// means the engine is destroyed first.
SiteUpdateWindow::SiteUpdateWindow(DataFolder folder, std::filesystem::path tempFolder,
                                   SiteUpdateConfig config, QWidget* parent)
    : QDialog(parent) {
    setObjectName("siteUpdateWindow");
    setWindowTitle(kCaption);
    setModal(true);
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowContextHelpButtonHint);
    events_ = std::make_unique<Events>(this, alive_);
    engine_ = std::make_unique<SiteDatabaseUpdate>(std::move(folder), std::move(tempFolder),
                                                   std::move(config), *events_);

    auto* layout = new QVBoxLayout(this);
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(new QLabel(tr("Downloading site:"), this));
    siteName_ = new QLabel("None", this);
    siteName_->setObjectName("updateSiteName");
    QFont bold = siteName_->font();
    bold.setBold(true);
    siteName_->setFont(bold);
    siteRow->addWidget(siteName_, 1);
    layout->addLayout(siteRow);

    auto* summary = new QGroupBox(tr("Update Summary"), this);
    auto* grid = new QGridLayout(summary);
    grid->addWidget(new QLabel(tr("Total Sites:"), summary), 0, 0);
    // "000" matches the three-digit, zero-padded form that SetCounters writes.
    total_ = new QLabel("000", summary);
    total_->setObjectName("updateTotalSites");
    grid->addWidget(total_, 0, 1);
    grid->addWidget(new QLabel(tr("Downloaded Sites:"), summary), 1, 0);
    downloaded_ = new QLabel("000", summary);
    downloaded_->setObjectName("updateDownloadedSites");
    grid->addWidget(downloaded_, 1, 1);
    layout->addWidget(summary);

    auto* bars = new QGridLayout;
    bars->addWidget(new QLabel(tr("Current Site:"), this), 0, 0);
    currentBar_ = new QProgressBar(this);
    currentBar_->setObjectName("updateCurrentBar");
    currentBar_->setRange(0, 100);
    currentBar_->setValue(0);
    bars->addWidget(currentBar_, 0, 1);
    bars->addWidget(new QLabel(tr("Total:"), this), 1, 0);
    totalBar_ = new QProgressBar(this);
    totalBar_->setObjectName("updateTotalBar");
    // A 0..1 range instead of 0..0, which Qt draws as a busy indicator. SetCounters keeps the
    // maximum at 1 or more for the same reason.
    totalBar_->setRange(0, 1);
    totalBar_->setValue(0);
    bars->addWidget(totalBar_, 1, 1);
    layout->addLayout(bars);

    stop_ = new QPushButton(tr("Stop Update"), this);
    stop_->setObjectName("stopUpdate");
    connect(stop_, &QPushButton::clicked, this, [this] {
        // Disabled so a stop is requested once. The dialog stays open until Finished runs.
        stop_->setEnabled(false);
        engine_->Stop();
    });
    layout->addWidget(stop_, 0, Qt::AlignCenter);

    status_ = new QLabel(this);
    status_->setObjectName("updateStatus");
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    layout->addWidget(status_);

    dots_ = new QTimer(this);
    dots_->setInterval(500);
    // Every 500 ms the status text's trailing dots advance through NextDots.
    connect(dots_, &QTimer::timeout, this, [this] { status_->setText(NextDots(status_->text())); });
    setMinimumWidth(380);
}

// The order matters. Clearing alive silences lambdas already queued, and closing frees a worker
// waiting in AskNewVersion. Stop ends the run, and the join makes the worker finish with engine_
// and events_ before they are destroyed.
SiteUpdateWindow::~SiteUpdateWindow() {
    *alive_ = false;
    events_->closing = true;
    engine_->Stop();
    if (thread_.joinable()) thread_.join();
}

QString SiteUpdateWindow::NextDots(const QString& text) {
    // Trace: "Connecting..." drops two characters to "Connecting.", which becomes "Connecting.."
    // and then "Connecting..." again.
    if (text.endsWith("...")) return text.left(text.size() - 2);
    if (text.endsWith(".")) return text + ".";
    return text;
}

SiteUpdateResult SiteUpdateWindow::Run() {
    // exec blocks in a nested loop until Finished accepts, because reject refuses to close
    // earlier.
    exec();
    return result_;
}

void SiteUpdateWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // showEvent comes with every show; started_ keeps the run to a single thread.
    if (started_) return;
    started_ = true;
    auto alive = alive_;
    QPointer<SiteUpdateWindow> self(this);
    // The thread uses this only for engine_ and events_, which the destructor keeps alive by
    // joining. self and alive are used only for the queued hand-back.
    thread_ = std::thread([this, alive, self] {
        const SiteUpdateResult result = engine_->Run();
        const std::string error = events_->TakeError();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, alive, result, error] {
                if (*alive && self) self->Finished(result, error);
            },
            Qt::QueuedConnection);
    });
}

void SiteUpdateWindow::reject() {
    // Closing the window is stopping the update; it closes when the run has ended.
    if (!done_) {
        stop_->setEnabled(false);
        engine_->Stop();
        return;
    }
    QDialog::reject();
}

void SiteUpdateWindow::SetStatus(const QString& text) {
    // The text is shown even when it does not animate.
    status_->setText(text);
    // Dots move while a request is under way: the statuses that announce
    // one end in "...".
    if (text.endsWith("..."))
        dots_->start();
    else
        dots_->stop();
}

void SiteUpdateWindow::SetCounters(int total, int downloaded) {
    // Example: total 250 with 12 downloaded gives "250", "012", a range of 0..250 and a value of
    // 12. Total 0 gives "000" and a range of 0..1.
    total_->setText(QString("%1").arg(total, 3, 10, QChar('0')));
    downloaded_->setText(QString("%1").arg(downloaded, 3, 10, QChar('0')));
    totalBar_->setRange(0, std::max(total, 1));
    // The value is clamped to the maximum, so it never passes the end of the range.
    totalBar_->setValue(std::min(downloaded, std::max(total, 1)));
    if (downloaded > 0) currentBar_->setValue(100);
}

void SiteUpdateWindow::Finished(const SiteUpdateResult& result, const std::string& error) {
    // Set first so that a later reject closes the dialog instead of only stopping the engine.
    done_ = true;
    dots_->stop();
    result_ = result;
    // The worker has already queued this call and has nothing left to do, so the join returns
    // quickly.
    if (thread_.joinable()) thread_.join();
    // The error box opens before accept, while the dialog is still on screen as its parent.
    if (!error.empty()) MessageBoxes::Error(this, FromCodePage(error));
    accept();
}

} // namespace quillon
