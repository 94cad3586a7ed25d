/*
 * Drives the submission wizard's pages on the user-interface thread. SubmissionWizard holds the
 * state and decides the page, stage, buttons and captions; SubmitTab turns clicks and run events
 * into wizard calls and then redraws everything through ShowState. A pass is a SubmissionRun
 * working on its own threads. SubmitTabEvents posts its events through the dispatcher, and bursts
 * of list changes collapse into one Refresh that copies the run's state into the wizard. When a
 * pass ends, RunEnded lets the wizard move on, and AfterStep starts what the new page needs: the
 * CAPTCHA stage, the error report or the submission report.
 */
#include "ui/SubmitTab.h"

#include "application/ErrorReportSetup.h"
#include "reports/ErrorReportList.h"

#include <QFileInfo>
#include <algorithm>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "application/Application.h"
#include "application/SubmissionSetup.h"
#include "core/text/FileIO.h"
#include "engine/LinkCheck.h"
#include "engine/ResumeFiles.h"
#include "engine/SubmissionRun.h"
#include "reports/SubmissionReport.h"
#include "ui/CaptchaPage.h"
#include "ui/ErrorReportPage.h"
#include "ui/LinkValidationWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/NewPasswordsPage.h"
#include "ui/PreSubmissionWarning.h"
#include "ui/QtText.h"
#include "ui/RunPage.h"
#include "ui/SubmissionReportPage.h"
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
        // The row is captured by value because the function runs later on another thread, when the
        // caller's reference may no longer exist; the same holds for every capture below.
        Post([row](SubmitTab& t) {
            // The run page is chosen by the stage current when the posted function runs, not when
            // the event arrived.
            t.CurrentRunPage()->ShowActivity(FromCodePage(row.site), {});
            t.ScheduleRefresh();
        });
    }
    void PageStarted(const DetailRow&) override { Refresh(); }
    void PageAction(const std::string& site, const std::string& action) override {
        Post([site, action](SubmitTab& t) { t.CurrentRunPage()->ShowActivity(FromCodePage(site), action); });
    }
    void PageStatus(const std::string&, const std::string& status) override {
        Post([status](SubmitTab& t) { emit t.statusChanged(FromCodePage(status)); });
    }
    void PageFinished(const DetailRow&, bool) override {
        Post([](SubmitTab& t) {
            // An empty set turns every lamp off once a page is done.
            t.CurrentRunPage()->SetLamps({});
            t.ScheduleRefresh();
        });
    }
    void SiteFinished(const SiteOutcome& outcome) override {
        Post([outcome](SubmitTab& t) {
            emit t.statusChanged(FromCodePage(outcome.status));
            // A request that hung past the HTTP time-out gave the site up.
            if (outcome.word == SubmissionRun::kTimeout) t.CurrentRunPage()->ShowTimeout(true);
            t.ScheduleRefresh();
        });
    }
    void SiteStateSaved(int siteIndex) override {
        // SiteSaved unchecks the site in the site list, so the next run leaves it out.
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
        // Goes through Post first, so that ScheduleRefresh and its refreshPosted_ flag are only
        // ever touched on the user-interface thread.
        Post([](SubmitTab& t) { t.ScheduleRefresh(); });
    }
    template <class F>
    void Post(F fn) {
        // The QPointer is taken on the run's thread and tested on the user-interface thread; if
        // the tab was destroyed in between, the function is dropped instead of reaching a deleted
        // widget.
        QPointer<SubmitTab> tab(tab_);
        tab_->dispatcher_.Post([tab, fn = std::move(fn)] {
            if (tab) fn(*tab);
        });
    }

    SubmitTab* tab_;
};

namespace {

using Page = SubmissionWizard::Page;

// The captions, the widgets added to pages_ and the Page values keep one order, because a single
// index picks the step tab, the stacked page and the wizard page at once.
const char* const kStepCaptions[] = {"Step 1 (Main submit)",   "Step 2 (CAPTCHA)",
                                     "Step 2 (New passwords)", "Step 3 (Final submit)",
                                     "Step 3 (Error Report)",  "Submission Report)"};

int Index(Page page) { return static_cast<int>(page); }

} // namespace

SubmitTab::SubmitTab(Application& app, UiDispatcher& dispatcher, QWidget* parent)
    : QWidget(parent),
      app_(app),
      dispatcher_(dispatcher),
      wizard_(app.siteList, app.record),
      events_(std::make_unique<SubmitTabEvents>(this)) {
    setObjectName("submitPage");
    auto* layout = new QVBoxLayout(this);
    steps_ = new QTabBar(this);
    steps_->setObjectName("submitSteps");
    steps_->setExpanding(false);
    steps_->setDrawBase(true);
    for (const char* caption : kStepCaptions) steps_->addTab(tr(caption));
    layout->addWidget(steps_);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName("submitPages");
    mainRun_ = new RunPage("mainSubmitPage", true, pages_);
    // The CAPTCHA page gets the shared_ mutex, so it can work on the site table, record and
    // accounts under the same lock as the run.
    captcha_ = new CaptchaPage(app_, dispatcher_, shared_, pages_);
    newPasswords_ = new NewPasswordsPage(pages_);
    finalRun_ = new RunPage("finalSubmitPage", false, pages_);
    errorReport_ = new ErrorReportPage(app_, pages_);
    report_ = new SubmissionReportPage(app_, pages_);
    for (QWidget* page :
         std::initializer_list<QWidget*>{mainRun_, captcha_, newPasswords_, finalRun_, errorReport_, report_})
        pages_->addWidget(page);
    layout->addWidget(pages_, 1);

    // Both run pages feed the same handlers; each handler acts on the page of the current stage
    // through CurrentRunPage.
    for (RunPage* page : {mainRun_, finalRun_}) {
        connect(page, &RunPage::startClicked, this, &SubmitTab::StartClicked);
        connect(page, &RunPage::skipClicked, this, &SubmitTab::SkipClicked);
        connect(page, &RunPage::stopClicked, this, &SubmitTab::StopClicked);
    }
    // currentChanged also fires when ShowState itself moves the tab, and showingSteps_ keeps that
    // from being taken as the user's choice. A refused step is undone by redrawing the wizard's
    // own page.
    connect(steps_, &QTabBar::currentChanged, this, [this](int index) {
        if (showingSteps_) return;
        if (!OpenStep(static_cast<Page>(index))) ShowState();
    });
    connect(captcha_, &CaptchaPage::logRow, this, [this](const LogRow& row, const DetailRow& detail) {
        // The CAPTCHA stage's outcomes join the main submit's lists, which
        // the report is built from.
        wizard_.mainPage.log.insert(wizard_.mainPage.log.begin(), row);
        // Each new row goes in front, so the latest CAPTCHA outcome is listed first on the
        // main-submit page.
        wizard_.mainPage.details.insert(wizard_.mainPage.details.begin(), detail);
        mainRun_->ShowPage(wizard_.mainPage);
    });
    connect(captcha_, &CaptchaPage::traffic, this,
            [this](const RunStatistics& statistics) { wizard_.AddTraffic(statistics); });
    connect(captcha_, &CaptchaPage::finished, this, &SubmitTab::CaptchaFinished);
    connect(newPasswords_, &NewPasswordsPage::proceedRequested, this, &SubmitTab::ProceedNewPasswords);
    connect(newPasswords_, &NewPasswordsPage::saveRequested, this,
            [this] { MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); }); });
    connect(errorReport_, &ErrorReportPage::proceedRequested, this, &SubmitTab::ProceedErrorReport);
    connect(report_, &SubmissionReportPage::completeRequested, this, &SubmitTab::CompleteSubmission);

    // The default answer comes from a modal dialog.
    askWarning = [this](const CategoryWarning& warning) { return PreSubmissionWarning(warning, this).Ask(); };

    clock_ = new QTimer(this);
    // The wizard's clock ticks once a second; it starts with each new run and stops as soon as
    // Tick returns false.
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

QPushButton* SubmitTab::StartButton() const { return mainRun_->StartButton(); }
QPushButton* SubmitTab::SkipButton() const { return mainRun_->SkipButton(); }
QPushButton* SubmitTab::StopButton() const { return mainRun_->StopButton(); }
QTreeWidget* SubmitTab::LogList() const { return mainRun_->LogList(); }
QTreeWidget* SubmitTab::DetailsList() const { return mainRun_->DetailsList(); }

QString SubmitTab::StepCaption() const { return steps_->tabText(steps_->currentIndex()); }

RunPage* SubmitTab::CurrentRunPage() const {
    // Decided by stage, not by page: only the final-submit stage uses finalRun_, and every other
    // stage, CAPTCHA and new passwords included, uses mainRun_.
    return wizard_.stage == SubmissionWizard::kFinalSubmit ? finalRun_ : mainRun_;
}

void SubmitTab::ShowState() {
    const int index = Index(wizard_.page);
    showingSteps_ = true;
    steps_->setCurrentIndex(index);
    showingSteps_ = false;
    pages_->setCurrentIndex(index);
    // Only the pages the wizard lets the user open look open.
    for (int i = 0; i < steps_->count(); ++i)
        steps_->setTabEnabled(i, i == index || wizard_.CanOpen(static_cast<Page>(i)));

    // Only the run page of the shown page gets the wizard's buttons; the other has all three
    // disabled and its caption reset to "Start".
    RunPage* current = wizard_.page == Page::FinalSubmit ? finalRun_ : mainRun_;
    RunPage* other = current == mainRun_ ? finalRun_ : mainRun_;
    const auto& b = wizard_.buttons;
    current->SetButtons(b.start, b.skip, b.stop, FromCodePage(wizard_.startCaption));
    other->SetButtons(false, false, false, tr("Start"));
    ShowLists();
    emit pageShown(index);
}

void SubmitTab::ShowLists() {
    mainRun_->ShowPage(wizard_.mainPage);
    finalRun_->ShowPage(wizard_.finalPage);
}

void SubmitTab::ScheduleRefresh() {
    // Coalesces refreshes: the first call posts one, and later calls return until Refresh clears
    // the flag. For example, ten events arriving before the event loop runs give one Refresh.
    if (refreshPosted_) return;
    refreshPosted_ = true;
    QPointer<SubmitTab> tab(this);
    dispatcher_.Post([tab] {
        if (tab) tab->Refresh();
    });
}

void SubmitTab::Refresh() {
    // Cleared first, so that an event coming after this point posts a fresh refresh instead of
    // being lost.
    refreshPosted_ = false;
    if (!run_) return;
    // The wizard takes over the run's state, then only the current stage's run page is redrawn.
    wizard_.TakeRunState(run_->State());
    CurrentRunPage()->ShowPage(wizard_.CurrentPage());
}

void SubmitTab::Entered() {
    // A running pass is left on screen untouched.
    if (Running()) return;
    mainRun_->ShowTimeout(false);
    finalRun_->ShowTimeout(false);
    mainRun_->ShowIdle();
    finalRun_->ShowIdle();
    // The later pages keep the user on the tab: entering again shows them as
    // they are.
    if (!wizard_.resuming && !wizard_.CanLeave()) {
        ShowState();
        return;
    }
    SubmissionWizard::EnterResult result;
    MessageBoxes::Guard(this, [&] {
        std::lock_guard lock(shared_);
        // The wizard's entry checks may read the site table and the record, hence the lock.
        result = wizard_.Enter();
    });
    ShowState();
    emit statusChanged(FromCodePage(wizard_.status));
    // A message ends the entry: no PAD step, no save and no warning follow it.
    if (!result.message.empty()) {
        MessageBoxes::Information(this, FromCodePage(result.message));
        return;
    }
    if (!result.padGeneration.empty() && showPadGeneration)
        showPadGeneration(FromCodePage(result.padGeneration));
    // The main-submit page saves the product when it is shown.
    if (wizard_.page == Page::MainSubmit) MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); });
    if (wizard_.warningPending && result.warning) {
        // The flag is cleared before asking, so the warning is asked only once per pending start.
        wizard_.warningPending = false;
        if (!askWarning(*result.warning)) {
            // After a refusal, the wizard's state is redrawn, the status cleared and the user sent
            // to the Sites tab.
            wizard_.RefuseStart();
            ShowState();
            emit statusChanged({});
            emit tabRequested(4); // the Sites tab
            return;
        }
    }
    // A submission resumed at a later stage opens that stage's page.
    if (wizard_.page == Page::NewPasswords) {
        ShowNewPasswordsPage();
    } else if (wizard_.page == Page::FinalSubmit) {
        wizard_.ShowFinalSubmit();
        ShowState();
    }
}

// The tab may be left only when no pass runs, the CAPTCHA stage is inactive and the wizard itself
// allows it.
bool SubmitTab::CanLeave() const { return !Running() && !captcha_->Active() && wizard_.CanLeave(); }

// run_ is kept after its pass ends, until the next run or the tab's destruction, so Finished tells
// whether a pass is still going.
bool SubmitTab::Running() const { return run_ && !run_->Finished(); }

bool SubmitTab::ResumeInterrupted() {
    ResumeFiles::OpenResult result;
    {
        // The lock covers only the reading of the records; it is released before any message box
        // opens.
        std::lock_guard lock(shared_);
        result = wizard_.ResumeInterrupted(OpenProductResumeFolder(app_));
    }
    // A damaged snapshot was left aside: the user learns it before the run
    // goes on from the single files.
    if (!result.notice.empty()) MessageBoxes::Information(this, FromCodePage(result.notice));
    if (!result.ok) {
        MessageBoxes::Error(this, FromCodePage(result.message));
        return false;
    }
    ShowState();
    return true;
}

bool SubmitTab::OpenStep(Page page) {
    // The page already shown counts as opened; only the main-submit, new-passwords and
    // final-submit pages can be opened from a step tab.
    if (page == wizard_.page) return true;
    if (!wizard_.CanOpen(page)) return false;
    switch (page) {
    case Page::MainSubmit:
        wizard_.page = Page::MainSubmit;
        wizard_.stage = SubmissionWizard::kMainSubmit;
        ShowState();
        return true;
    case Page::NewPasswords: ShowNewPasswordsPage(); return true;
    case Page::FinalSubmit:
        wizard_.ShowFinalSubmit();
        // Resume records are written here only when not resuming.
        if (!wizard_.resuming) SaveResumeRecords();
        ShowState();
        return true;
    default: return false;
    }
}

bool SubmitTab::ValidateLinks() {
    std::vector<LinkCheckRow> rows;
    {
        // The lock covers only collecting the links; the window runs after it is released.
        std::lock_guard lock(shared_);
        rows = ProductLinks(app_.record);
    }
    LinkValidationWindow window(std::move(rows), SubmissionRun::HttpConfig(app_.core.Prefs()), this);
    return window.Run();
}

void SubmitTab::StartClicked() {
    // The one Start button means pause, resume or a new run, as the wizard decides from its state.
    switch (wizard_.PressStart()) {
    case SubmissionWizard::StartAction::Pause:
        if (run_) run_->Pause();
        break;
    case SubmissionWizard::StartAction::Resume:
        if (run_) run_->Resume();
        break;
    case SubmissionWizard::StartAction::StartRun: {
        // A previous, finished run is destroyed before the new one is made.
        if (run_) run_.reset();
        // Only the main pass saves the product first.
        const bool final = wizard_.page == Page::FinalSubmit;
        if (!final) {
            // The run reads the product's files: they are saved first.
            std::string message;
            MessageBoxes::Guard(this, [&] { message = app_.files.Save(app_.record); });
            if (!message.empty()) MessageBoxes::Information(this, FromCodePage(message));
        }
        CurrentRunPage()->ShowTimeout(false);
        // BeginPass gives the state the new run starts from.
        ResumeData state = wizard_.BeginPass();
        RunOptions options;
        options.resuming = wizard_.resuming;
        RunEnvironment env = MakeRunEnvironment(app_, &shared_);
        // Only a link check the environment asks for is replaced by one that opens the window on
        // the user-interface thread.
        if (env.validateLinks) {
            // The "Validating links" window, shown on this thread while the
            // run's thread waits for its answer.
            QPointer<SubmitTab> tab(this);
            env.validateLinks = [tab, dispatcher = &dispatcher_] {
                bool passed = false;
                // Call blocks the run's thread until the window is closed, so capturing passed by
                // reference holds; a tab already gone leaves passed false.
                dispatcher->Call([&] {
                    if (tab) passed = tab->ValidateLinks();
                });
                return passed;
            };
        }
        // events_ lives as long as the tab, which stops the run before it goes, so the raw pointer
        // outlives the run.
        run_ = std::make_unique<SubmissionRun>(std::move(env), options, std::move(state), events_.get());
        // The submission time counts both passes.
        clock_->start();
        // The pages show the running state before the run's first event can arrive.
        ShowState();
        run_->Start();
        break;
    }
    }
    // The caption is set in all three cases, from what PressStart left in the wizard.
    CurrentRunPage()->StartButton()->setText(FromCodePage(wizard_.startCaption));
}

void SubmitTab::SkipClicked() {
    if (!Running()) return;
    const bool wasPaused = run_->Paused();
    run_->Skip(); // a paused run resumes
    // A paused run goes on after Skip, so the button must offer "Pause" again.
    if (wasPaused) {
        wizard_.startCaption = SubmissionWizard::kPause;
        CurrentRunPage()->StartButton()->setText(FromCodePage(wizard_.startCaption));
    }
}

void SubmitTab::StopClicked() {
    if (!Running()) return;
    const bool wasPaused = run_->Paused();
    // The run is paused while the question is open, so it cannot move on meanwhile; on "No" it
    // resumes only if it was not already paused.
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
    // A negative row means the site is not in the list, and nothing is unchecked.
    if (row >= 0) app_.siteList.SetChecked(row, false);
}

void SubmitTab::RunEnded(const RunSummary& summary) {
    // A RunFinished arriving when no run exists does nothing.
    if (!run_) return;
    // Waiting for the run's threads to end makes the state read next final.
    run_->Wait();
    // The stage is read before PassEnded, which may move the wizard on; the sound plays only after
    // the final pass.
    const int stage = wizard_.stage;
    wizard_.PassEnded(summary, run_->State());
    mainRun_->ShowIdle();
    finalRun_->ShowIdle();
    ShowState();
    AfterStep();
    if (stage == SubmissionWizard::kFinalSubmit) PlaySound();
    emit passEnded();
}

// What the page the wizard moved to needs when it is shown.
void SubmitTab::AfterStep() {
    switch (wizard_.page) {
    case Page::Captcha:
        // An active CAPTCHA stage is not started a second time.
        if (!captcha_->Active()) StartCaptchaStage();
        break;
    case Page::ErrorReport:
        // One row per site that did not end in success.
        ShowErrorReportPage();
        break;
    case Page::SubmissionReport: ShowReportPage(); break;
    default: break;
    }
}

void SubmitTab::ShowErrorReportPage() {
    emit statusChanged(
        tr("Please, help us to support Quillon site database up-to-date - send us the Error "
           "Report."));
    app_.record.Version_Submitted = app_.record.Program_Version;
    MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); });
    // A stopped submission keeps its records, so that it can be resumed.
    if (!wizard_.stopped) ResumeFiles::DeleteResumeInfo(OpenProductResumeFolder(app_));
    // Records are saved and resume information deleted before the list is built, so leaving this
    // page needs no further save.
    wizard_.stepLock = false;
    // One row per site that did not end well; the run folder is the
    // newest one of the product (the run's own, unless the day changed).
    const std::filesystem::path runFolder =
        ErrorReportSetup::RunFolder(app_, ErrorReportSetup::RunDate(app_));
    std::vector<ErrorReportRow> rows;
    MessageBoxes::Guard(this, [&] {
        std::lock_guard lock(shared_);
        // The rows come from both passes' lists and the wizard's HTTP and site errors, under the
        // lock.
        rows = ErrorReportList::Build(ErrorReportList::CollectRows(wizard_.mainPage, wizard_.finalPage),
                                      ErrorReportSetup::Errors(wizard_.httpErrors, wizard_.siteErrors),
                                      ErrorReportSetup::Sources(app_, runFolder));
    });
    errorReport_->Show(rows, runFolder);
}

void SubmitTab::StartCaptchaStage() {
    // The CAPTCHA page is shown before its stage starts.
    ShowState();
    captcha_->Start(wizard_.captchaSites);
    PlaySound();
}

void SubmitTab::CaptchaFinished() {
    wizard_.CaptchaEnded();
    // The CAPTCHA sites are cleared once the stage ends, before AfterStep acts on the wizard's
    // next page.
    wizard_.captchaSites.clear();
    ShowState();
    AfterStep();
    PlaySound();
}

void SubmitTab::ShowNewPasswordsPage() {
    std::vector<NewPasswordRow> rows;
    {
        std::lock_guard lock(shared_);
        // The rows are built from the accounts under the lock; the page gets them with the default
        // account values.
        rows = wizard_.ShowNewPasswords(app_.accounts);
    }
    newPasswords_->Show(rows, app_.accounts.Defaults());
    if (!wizard_.resuming) SaveResumeRecords();
    ShowState();
    emit statusChanged(FromCodePage(wizard_.status));
    PlaySound();
}

void SubmitTab::ProceedNewPasswords() {
    {
        std::lock_guard lock(shared_);
        // The edited rows and defaults go back into the accounts under the lock; the record is
        // saved afterwards.
        wizard_.ProceedNewPasswords(newPasswords_->Rows(), newPasswords_->Defaults(), app_.accounts);
    }
    app_.accounts.dirty = true;
    MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); });
    if (!wizard_.resuming) SaveResumeRecords();
    finalRun_->ShowIdle();
    ShowState();
    emit statusChanged({});
}

void SubmitTab::ProceedErrorReport() {
    wizard_.ProceedErrorReport();
    ShowState();
    ShowReportPage();
}

void SubmitTab::ShowReportPage() {
    RunStatistics statistics = wizard_.statistics;
    // The submission time replaces whatever the statistics held for it; it is the wizard's clock,
    // counted over both passes.
    statistics[RunStatistics::SubmissionSeconds] = wizard_.seconds;
    // Each site's account comes from LookUp with the defaults built from the record's general
    // e-mail.
    const AccountDefaults defaults = app_.accounts.RunDefaults(app_.record.General_Email);
    const SubmissionReport report = SubmissionReport::BuildFromPages(
        wizard_.mainPage, wizard_.finalPage, statistics,
        [this, defaults](const std::string& site) { return app_.accounts.LookUp(site, defaults); });
    emit statusChanged(FromCodePage(report.StatusText()));
    app_.record.Version_Submitted = app_.record.Program_Version;
    MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); });
    // A stopped submission keeps its records, so that it can be resumed.
    if (!wizard_.stopped) ResumeFiles::DeleteResumeInfo(OpenProductResumeFolder(app_));
    // The wizard is kept busy on the report until the user completes the submission.
    wizard_.busy = true;
    wizard_.stepLock = false;
    report_->Show(report);
}

void SubmitTab::CompleteSubmission() {
    // Completing resets the wizard and empties both report pages before the site table and the
    // record are saved.
    wizard_.Complete();
    mainRun_->ShowTimeout(false);
    finalRun_->ShowTimeout(false);
    mainRun_->ShowIdle();
    finalRun_->ShowIdle();
    errorReport_->Clear();
    report_->Clear();
    MessageBoxes::Guard(this, [&] {
        std::lock_guard lock(shared_);
        // The site table's state file is looked up in the product folder regardless of letter
        // case.
        app_.sites.SaveSites(ResolveNoCase(app_.ProductFolder(), SiteTable::kStateFile));
    });
    MessageBoxes::Guard(this, [&] { app_.files.Save(app_.record); });
    ShowState();
    emit statusChanged({});
    emit tabRequested(0); // the Product tab
}

void SubmitTab::SaveResumeRecords() {
    MessageBoxes::Guard(
        this, [&] { ResumeFiles(OpenProductResumeFolder(app_)).SaveResumeInfo(wizard_.ResumeState()); });
}

void SubmitTab::PlaySound() {
    // With sound turned off in the preferences, or with no sound file, nothing is played.
    if (!app_.core.Prefs().Play_Sound) return;
    const auto file = ResolveNoCase(app_.core.Folder().Root(), "sound.wav");
    // The error_code form makes a missing or unreadable file return false instead of throwing.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    // Played by the desktop's sound player when there is one; no sound, no
    // message otherwise.
    for (const char* player : {"paplay", "aplay", "pw-play"}) {
        const QString path = QStandardPaths::findExecutable(player);
        if (path.isEmpty()) continue;
        QProcess::startDetached(path, {QString::fromStdString(file.string())});
        return;
    }
}

} // namespace quillon
