#include "ui/SubmitTab.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/common/Application.h"
#include "app/common/SubmissionSetup.h"
#include "engine/SubmissionRun.h"
#include "ui/MessageBoxes.h"
#include "ui/QtText.h"
#include "ui/UiDispatcher.h"

namespace quillon {

// The run's events, from its threads: each is posted into the event loop.
// The run's own state already holds what an event reports, so the lists are
// read back from it in one refresh however many events came.
class SubmitTabEvents : public RunEvents {
public:
    explicit SubmitTabEvents(SubmitTab* tab) : tab_(tab) {}

    void CountersChanged(const RunCounters&) override { Refresh(); }
    void SiteStarted(const LogRow& row) override {
        Post([row](SubmitTab& t) {
            t.currentSite_->setText(FromCodePage(row.site));
            t.ScheduleRefresh();
        });
    }
    void PageStarted(const DetailRow&) override { Refresh(); }
    void PageAction(const std::string& site, const std::string& action) override {
        Post([site, action](SubmitTab& t) {
            t.currentSite_->setText(FromCodePage(site));
            t.action_->setText(FromCodePage(action));
            t.SetLamps(action);
        });
    }
    void PageStatus(const std::string&, const std::string& status) override {
        Post([status](SubmitTab& t) { emit t.statusChanged(FromCodePage(status)); });
    }
    void PageFinished(const DetailRow&, bool) override {
        Post([](SubmitTab& t) {
            t.SetLamps({});
            t.ScheduleRefresh();
        });
    }
    void SiteFinished(const SiteOutcome& outcome) override {
        Post([status = outcome.status](SubmitTab& t) {
            emit t.statusChanged(FromCodePage(status));
            t.ScheduleRefresh();
        });
    }
    void SiteStateSaved(int siteIndex) override {
        Post([siteIndex](SubmitTab& t) { t.SiteSaved(siteIndex); });
    }
    void Message(const std::string& text) override {
        // Shown without holding up the run: a run waiting for the window
        // could never be stopped from it.
        Post([text](SubmitTab& t) { MessageBoxes::Error(&t, FromCodePage(text)); });
    }
    void RunFinished(const RunSummary& summary) override {
        Post([summary](SubmitTab& t) { t.RunEnded(summary); });
    }

private:
    void Refresh() {
        Post([](SubmitTab& t) { t.ScheduleRefresh(); });
    }
    template <class F>
    void Post(F fn) {
        QPointer<SubmitTab> tab(tab_);
        tab_->dispatcher_.Post([tab, fn = std::move(fn)] {
            if (tab) fn(*tab);
        });
    }

    SubmitTab* tab_;
};

namespace {

QLabel* Value(const char* name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

QLabel* Lamp(const char* name, const QString& text, QWidget* parent) {
    auto* lamp = Value(name, text, parent);
    lamp->setAlignment(Qt::AlignCenter);
    lamp->setMinimumWidth(60);
    lamp->setFrameShape(QFrame::Panel);
    lamp->setFrameShadow(QFrame::Sunken);
    lamp->setProperty("lit", false);
    return lamp;
}

void Light(QLabel* lamp, bool on) {
    lamp->setProperty("lit", on);
    lamp->setStyleSheet(on ? "background-color: #3cb043; color: white;" : QString());
}

QTreeWidget* List(const char* name, const QStringList& columns, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels(columns);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

SubmitTab::SubmitTab(Application& app, UiDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent),
      app_(app),
      dispatcher_(dispatcher),
      wizard_(app.siteList, app.record),
      events_(std::make_unique<SubmitTabEvents>(this)) {
    setObjectName("submitPage");
    auto* layout = new QVBoxLayout(this);
    stepCaption_ = Value("stepCaption", {}, this);
    QFont bold = stepCaption_->font();
    bold.setBold(true);
    stepCaption_->setFont(bold);
    layout->addWidget(stepCaption_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("submitPages");
    pages_->addWidget(BuildRunPage());
    // The later stages' pages: shown by the wizard when it gets there.
    laterPage_ = Value("laterStagePage", {}, pages_);
    laterPage_->setAlignment(Qt::AlignCenter);
    laterPage_->setWordWrap(true);
    pages_->addWidget(laterPage_);
    layout->addWidget(pages_, 1);

    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] {
        if (!wizard_.Tick()) clock_->stop();
    });
    ShowState();
}

SubmitTab::~SubmitTab() {
    // The run is stopped and waited for before the window goes; events it
    // still posts find no window.
    if (run_) run_->Stop();
    run_.reset();
}

QWidget* SubmitTab::BuildRunPage() {
    auto* page = new QWidget(this);
    page->setObjectName("mainSubmitPage");
    auto* layout = new QVBoxLayout(page);

    auto* top = new QHBoxLayout;
    auto* counters = new QGridLayout;
    left_ = Value("leftToSubmit", "0", page);
    processed_ = Value("totalProcessed", "0", page);
    successful_ = Value("successful", "0", page);
    currentSite_ = Value("currentSite", FromCodePage(SubmissionWizard::kIdleSite), page);
    action_ = Value("currentAction", FromCodePage(SubmissionWizard::kIdleAction), page);
    int row = 0;
    for (auto [caption, value] : {std::pair{tr("Left to submit:"), left_}, {tr("Total Processed:"), processed_},
                                  {tr("Sucessful:"), successful_}, {tr("Current Site:"), currentSite_},
                                  {tr("Action:"), action_}}) {
        counters->addWidget(new QLabel(caption, page), row, 0);
        counters->addWidget(value, row++, 1);
    }
    top->addLayout(counters, 1);

    auto* lamps = new QVBoxLayout;
    httpLamp_ = Lamp("httpLamp", tr("HTTP"), page);
    mailLamp_ = Lamp("mailLamp", tr("E-MAIL"), page);
    ftpLamp_ = Lamp("ftpLamp", tr("FTP"), page);
    lamps->addWidget(httpLamp_);
    lamps->addWidget(mailLamp_);
    lamps->addWidget(ftpLamp_);
    top->addLayout(lamps);

    auto* buttons = new QVBoxLayout;
    start_ = new QPushButton(tr("Start"), page);
    start_->setObjectName("startButton");
    skip_ = new QPushButton(tr("Skip"), page);
    skip_->setObjectName("skipButton");
    stop_ = new QPushButton(tr("Stop"), page);
    stop_->setObjectName("stopButton");
    for (auto* b : {start_, skip_, stop_}) buttons->addWidget(b);
    buttons->addStretch();
    top->addLayout(buttons);
    layout->addLayout(top);

    auto* bars = new QHBoxLayout;
    progress_ = new QProgressBar(page);
    progress_->setObjectName("progressBar");
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    percent_ = Value("percentComplete", "0% Complete", page);
    bars->addWidget(progress_, 1);
    bars->addWidget(percent_);
    layout->addLayout(bars);
    mailBar_ = new QProgressBar(page);
    mailBar_->setObjectName("mailBar");
    mailBar_->hide();
    layout->addWidget(mailBar_);
    timeout_ = Value("httpTimeout", tr("HTTP Timeout!!!"), page);
    timeout_->setStyleSheet("color: red;");
    timeout_->hide();
    layout->addWidget(timeout_);

    layout->addWidget(new QLabel(tr("Log"), page));
    log_ = List("logList", {tr("Time"), tr("Site"), tr("Result")}, page);
    layout->addWidget(log_, 1);
    layout->addWidget(new QLabel(tr("Details"), page));
    details_ = List("detailsList", {tr("Time"), tr("Site"), tr("Action"), tr("Result")}, page);
    layout->addWidget(details_, 1);

    connect(start_, &QPushButton::clicked, this, &SubmitTab::StartClicked);
    connect(skip_, &QPushButton::clicked, this, &SubmitTab::SkipClicked);
    connect(stop_, &QPushButton::clicked, this, &SubmitTab::StopClicked);
    return page;
}

void SubmitTab::ShowState() {
    using Page = SubmissionWizard::Page;
    const Page page = wizard_.page;
    if (page == Page::MainSubmit) {
        pages_->setCurrentIndex(0);
        stepCaption_->setText(tr("Step 1 (Main submit)"));
    } else {
        pages_->setCurrentIndex(1);
        QString caption;
        switch (page) {
        case Page::Captcha: caption = tr("Step 2 (CAPTCHA)"); break;
        case Page::NewPasswords: caption = tr("Step 2 (New passwords)"); break;
        case Page::FinalSubmit: caption = tr("Step 3 (Final submit)"); break;
        case Page::ErrorReport: caption = tr("Step 3 (Error Report)"); break;
        default: caption = tr("Submission Report"); break;
        }
        stepCaption_->setText(caption);
        laterPage_->setText(caption);
    }
    start_->setText(FromCodePage(wizard_.startCaption));
    start_->setEnabled(wizard_.buttons.start);
    skip_->setEnabled(wizard_.buttons.skip);
    stop_->setEnabled(wizard_.buttons.stop);
    ShowLists();
}

void SubmitTab::ShowLists() {
    const StagePage& page = wizard_.mainPage;
    left_->setText(FromCodePage(page.left));
    processed_->setText(FromCodePage(page.processed));
    successful_->setText(FromCodePage(page.successful));
    progress_->setValue(page.progress);
    percent_->setText(FromCodePage(page.ProgressText()));
    // Rows are kept newest first, as the lists show them.
    auto fill = [](QTreeWidget* list, const auto& rows, auto cells) {
        list->setUpdatesEnabled(false);
        const int count = static_cast<int>(rows.size());
        while (list->topLevelItemCount() > count) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
        for (int i = 0; i < count; ++i) {
            const QStringList texts = cells(rows[static_cast<std::size_t>(i)]);
            QTreeWidgetItem* item = list->topLevelItem(i);
            if (!item) {
                item = new QTreeWidgetItem(texts);
                list->addTopLevelItem(item);
                continue;
            }
            for (int c = 0; c < texts.size(); ++c)
                if (item->text(c) != texts[c]) item->setText(c, texts[c]);
        }
        list->setUpdatesEnabled(true);
    };
    fill(log_, page.log, [](const LogRow& r) {
        return QStringList{FromCodePage(r.time), FromCodePage(r.site), FromCodePage(r.result)};
    });
    fill(details_, page.details, [](const DetailRow& r) {
        return QStringList{FromCodePage(r.time), FromCodePage(r.site), FromCodePage(r.action),
                           FromCodePage(r.result)};
    });
}

void SubmitTab::SetLamps(const std::string& action) {
    Light(httpLamp_, action == SubmissionRun::kHttpAction);
    Light(mailLamp_, action == SubmissionRun::kMailAction);
    Light(ftpLamp_, action == SubmissionRun::kFtpAction);
}

void SubmitTab::ScheduleRefresh() {
    if (refreshPosted_) return;
    refreshPosted_ = true;
    QPointer<SubmitTab> tab(this);
    dispatcher_.Post([tab] {
        if (tab) tab->Refresh();
    });
}

void SubmitTab::Refresh() {
    refreshPosted_ = false;
    if (!run_) return;
    wizard_.TakeRunState(run_->State());
    ShowLists();
}

bool SubmitTab::ShowWarning(const CategoryWarning& w) {
    const QString text =
        tr("Pre-Submission Warning\n\nSome of the selected sites have no category chosen.\n\n"
           "Selected via Fast Category %1\nSelected Manually: %2\nNo Category Selection Available: %3\n"
           "Left unselected: %4\nReady for submission: %5\n\n"
           "OK: Ignore and Proceed. Cancel: Stop Submission.")
            .arg(w.fastCategory)
            .arg(w.manual)
            .arg(w.notAvailable)
            .arg(w.unselected)
            .arg(FromCodePage(w.ReadyText()));
    return MessageBoxes::Confirm(this, text);
}

void SubmitTab::Entered() {
    if (Running()) return;
    timeout_->hide();
    currentSite_->setText(FromCodePage(SubmissionWizard::kIdleSite));
    action_->setText(FromCodePage(SubmissionWizard::kIdleAction));
    SetLamps({});
    mailBar_->hide();
    SubmissionWizard::EnterResult result;
    MessageBoxes::Guard(this, [&] { result = wizard_.Enter(); });
    ShowState();
    emit statusChanged(FromCodePage(wizard_.status));
    if (!result.message.empty()) {
        MessageBoxes::Information(this, FromCodePage(result.message));
        return;
    }
    if (wizard_.warningPending && result.warning) {
        wizard_.warningPending = false;
        if (!ShowWarning(*result.warning)) {
            wizard_.RefuseStart();
            ShowState();
            emit statusChanged({});
            emit tabRequested(4);   // the Sites tab
        }
    }
}

bool SubmitTab::CanLeave() const { return wizard_.CanLeave(); }

bool SubmitTab::Running() const { return run_ && !run_->Finished(); }

void SubmitTab::StartClicked() {
    switch (wizard_.PressStart()) {
    case SubmissionWizard::StartAction::Pause:
        if (run_) run_->Pause();
        break;
    case SubmissionWizard::StartAction::Resume:
        if (run_) run_->Resume();
        break;
    case SubmissionWizard::StartAction::StartRun: {
        if (run_) run_.reset();
        // The product is saved before the pass, as the run reads its files.
        std::string message;
        MessageBoxes::Guard(this, [&] { message = app_.files.Save(app_.record); });
        if (!message.empty()) MessageBoxes::Information(this, FromCodePage(message));
        ResumeData state = wizard_.BeginPass();
        RunOptions options;
        options.resuming = wizard_.resuming;
        QPointer<SubmitTab> tab(this);
        RunEnvironment env = MakeRunEnvironment(app_, &shared_, [this, tab](const LinkCheckRow& row) {
            const QString text = tr("Link check failed: %1 %2")
                                     .arg(FromCodePage(row.label), FromCodePage(row.address));
            dispatcher_.Post([tab, text] {
                if (tab) emit tab->statusChanged(text);
            });
        });
        run_ = std::make_unique<SubmissionRun>(std::move(env), options, std::move(state), events_.get());
        clock_->start();
        ShowState();
        run_->Start();
        break;
    }
    }
    start_->setText(FromCodePage(wizard_.startCaption));
}

void SubmitTab::SkipClicked() {
    if (!Running()) return;
    const bool wasPaused = run_->Paused();
    run_->Skip();   // a paused run resumes
    if (wasPaused) {
        wizard_.startCaption = SubmissionWizard::kPause;
        start_->setText(FromCodePage(wizard_.startCaption));
    }
}

void SubmitTab::StopClicked() {
    if (!Running()) return;
    const bool wasPaused = run_->Paused();
    run_->Pause();
    if (!MessageBoxes::Question(this, FromCodePage(SubmissionWizard::kStopQuestion))) {
        if (!wasPaused) run_->Resume();
        return;
    }
    wizard_.Stopped();
    run_->Stop();
    ShowState();
}

void SubmitTab::SiteSaved(int siteIndex) {
    std::lock_guard lock(shared_);
    const int row = app_.siteList.rows.RowOfTableIndex(siteIndex);
    if (row >= 0) app_.siteList.SetChecked(row, false);
}

void SubmitTab::RunEnded(const RunSummary& summary) {
    if (!run_) return;
    run_->Wait();
    wizard_.PassEnded(summary, run_->State());
    if (summary.linksRefused)
        MessageBoxes::Information(this, tr("One or more of entered links are incorrect. Please return to the "
                                           "\"Product Information\" tab and make necessary corrections."));
    currentSite_->setText(FromCodePage(SubmissionWizard::kIdleSite));
    action_->setText(FromCodePage(SubmissionWizard::kIdleAction));
    SetLamps({});
    ShowState();
    emit passEnded();
}

} // namespace quillon
