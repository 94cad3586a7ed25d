/*
 * Drives the Submit tab through its stages and keeps the state the tab shows. Enter checks the
 * product and the ticked sites and, unless a resume is under way, resets the counters. PressStart
 * and BeginPass start a pass, and PassEnded takes the run's results and calls NextStep, which
 * leads to the CAPTCHA page, leaves the step pages open for new passwords, or goes to a report.
 * ShowNewPasswords, ProceedNewPasswords and ShowFinalSubmit prepare stage 3, and Complete resets
 * everything. ResumeInterrupted restores saved state and sets resuming, which makes Enter and
 * ShowFinalSubmit keep the restored lists and counters.
 */
#include "engine/SubmissionWizard.h"

#include <algorithm>

#include "accounts/AccountStore.h"
#include "catalogue/ProductRecord.h"
#include "categories/CategoryChoice.h"
#include "sites/SiteList.h"
#include "sites/SiteTable.h"

namespace quillon {

// The percentage is Ready() over every counted site; fastCategory is not part of the total. With
// manual 3, notAvailable 1 and unselected 1 the total is 5 and Ready is 4, so 400 / 5 = 80 gives
// "4 (80%)". Integer division truncates, and an all-zero warning gives "0 (0%)" rather than
// dividing by zero.
std::string CategoryWarning::ReadyText() const {
    const int all = manual + notAvailable + unselected;
    const int percent = all > 0 ? Ready() * 100 / all : 0;
    return std::to_string(Ready()) + " (" + std::to_string(percent) + "%)";
}

SubmissionWizard::SubmissionWizard(SiteList& list, ProductRecord& record) : list_(list), record_(record) {}

// Only rows that are ticked, in the Ready state and tied to a table row are counted, each into
// exactly one of notAvailable, unselected or manual. fastCategory is never raised here.
CategoryWarning SubmissionWizard::CountCategories(const SiteList& list) {
    CategoryWarning warning;
    for (const SiteRow& row : list.rows.Rows()) {
        if (!row.checked || row.state != SiteState::Ready || row.tableIndex < 0) continue;
        const std::string cell = CategoryCellText(list.Table(), row.tableIndex);
        if (cell == kCategoryNotAvailable)
            ++warning.notAvailable;
        else if (!IsCategoryChosen(cell))
            ++warning.unselected;
        else
            ++warning.manual;
    }
    return warning;
}

std::string SubmissionWizard::ResumeQuestion(std::string_view productName, std::string_view version) {
    return "The last submission was not finished. Would you like to resume the last submission?\nProduct Name: " +
           std::string(productName) + "\nProduct Version: " + std::string(version) +
           "\n\nWarning! If you choose \"No\", the resume data will be lost!";
}

// Names come in list order. A row without a table index uses its own name in place of the table's
// SiteName.
Lines SubmissionWizard::TickedSites() const {
    Lines names;
    const SiteTable& table = list_.Table();
    for (const SiteRow& row : list_.rows.Rows())
        if (row.checked) names.push_back(row.tableIndex >= 0 ? table[row.tableIndex].SiteName : row.name);
    return names;
}

SubmissionWizard::EnterResult SubmissionWizard::Enter(const ExamineOptions& examine) {
    EnterResult result;
    // Cleared first so that a warning from an earlier entry does not outlive this one.
    warningPending = false;
    const CategoryWarning warning = CountCategories(list_);
    if (warning.Needed()) {
        result.warning = warning;
        warningPending = true;
    }

    list_.ProcessIcons();
    // Runs after CountCategories, so the warning counts these sites before they are unticked. On a
    // resume the ticks set by ResumeInterrupted are left alone.
    if (!resuming) {
        const SiteTable& table = list_.Table();
        for (int r = 0; r < list_.rows.RowCount(); ++r) {
            const SiteRow& row = list_.rows.Row(r);
            if (!row.checked || row.tableIndex < 0) continue;
            const SitesR& site = table[row.tableIndex];
            if (site.HasCategories && !IsCategoryChosen(site.Category)) {
                result.untickedSites.push_back(site.SiteName);
                list_.SetChecked(r, false);
            }
        }
    }

    // On a resume at the new-passwords or final-submit stage, the page chosen by ResumeInterrupted
    // is kept.
    if (stage <= kMainSubmit || !resuming) page = Page::MainSubmit;
    // Taken after the unticking above, so numberToSubmit and the empty check leave out the sites
    // that were just unticked.
    const Lines ticked = TickedSites();
    if (!resuming) {
        stage = kMainSubmit;
        numberToSubmit = static_cast<int>(ticked.size());
        mainPage = StagePage{};
        finalPage = StagePage{};
        startCaption = kStart;
    }

    // Outside a resume, faults or an empty site list end the entry with an information box, no
    // buttons and no warning. On a resume neither of these stops the entry; faults instead disable
    // the buttons further down.
    result.faults = ExamineRecord(record_, examine);
    if (!result.faults.empty() && !resuming) {
        buttons = {};
        warningPending = false;
        result.warning.reset();
        result.message = kFaultyProductMessage;
        return result;
    }
    if (ticked.empty() && !resuming) {
        buttons = {};
        warningPending = false;
        result.warning.reset();
        result.message = kNoSitesMessage;
        return result;
    }

    // A new PAD file is made first when the version changed or the product
    // was not taken from a PAD file.
    if (record_.versionChanged)
        result.padGeneration = kVersionChangedPadText;
    else if (!record_.padImported)
        result.padGeneration = kNoPadText;

    // The queue is always rebuilt by BeginPass. Clearing stepLock makes CanOpen refuse the step
    // tabs until a pass has ended.
    queue.clear();
    stepLock = false;
    if (!resuming) {
        pending.clear();
        captchaSites.clear();
        httpErrors.clear();
        siteErrors.clear();
        statistics = RunStatistics{};
        seconds = 0;
        errorCount = 0;
        // The page's "left" figure starts at the number of ticked sites counted above.
        mainPage.left = std::to_string(numberToSubmit);
    }
    if (!result.faults.empty()) {
        buttons = {};
        status.clear();
    } else {
        buttons = {true, false, false};
        status = kStartStatus;
    }
    return result;
}

void SubmissionWizard::RefuseStart() {
    buttons = {};
    status.clear();
    warningPending = false;
}

// The caption is the state. Pause returns Pause and shows Resume; Resume returns Resume and shows
// Pause; any other caption (Start) begins a run and shows Pause.
SubmissionWizard::StartAction SubmissionWizard::PressStart() {
    if (startCaption == kPause) {
        startCaption = kResume;
        return StartAction::Pause;
    }
    if (startCaption == kResume) {
        startCaption = kPause;
        return StartAction::Resume;
    }
    startCaption = kPause;
    return StartAction::StartRun;
}

ResumeData SubmissionWizard::BeginPass() {
    captchaActive = false;
    stopped = false;
    // Every page except the final-submit page starts over at stage 1 with the ticked sites in list
    // order.
    if (page != Page::FinalSubmit) {
        stage = kMainSubmit;
        queue = TickedSites();
    } else {
        stage = kFinalSubmit;
        // Proceed filled the queue; a resumed final submit takes the sites
        // its records ticked.
        if (queue.empty()) queue = TickedSites();
    }
    buttons = {true, true, true};
    // Tick counts seconds only while busy is set.
    busy = true;
    status.clear();

    ResumeData state;
    state.stage = stage;
    state.mainSubmit = mainPage;
    state.finalSubmit = finalPage;
    state.queue = queue;
    state.pending = pending;
    state.httpErrors = httpErrors;
    // The clock is written into the statistics before they are copied, so the run's state carries
    // the seconds counted so far.
    statistics[RunStatistics::SubmissionSeconds] = seconds;
    state.statistics = statistics;
    state.resuming = resuming;
    return state;
}

void SubmissionWizard::Stopped() {
    stopped = true;
    buttons = {true, false, false};
    startCaption = kStart;
}

void SubmissionWizard::TakeRunState(const ResumeData& state) {
    // Only the run page of the stage the state names is taken; the other page keeps its values.
    if (state.stage == kFinalSubmit)
        finalPage = state.finalSubmit;
    else
        mainPage = state.mainSubmit;
    queue = state.queue;
    pending = state.pending;
    httpErrors = state.httpErrors;
    // The wizard's own clock wins over the run's SubmissionSeconds, because Tick is what counted
    // the seconds.
    const std::int64_t counted = seconds;
    statistics = state.statistics;
    statistics[RunStatistics::SubmissionSeconds] = counted;
}

void SubmissionWizard::PassEnded(const RunSummary& summary, const ResumeData& state) {
    TakeRunState(state);
    runFolder = summary.runFolder;
    startCaption = kStart;
    // Returns before the errors are counted and before NextStep, so the stage and page stay where
    // they were.
    if (summary.linksRefused) {
        // Nothing was sent: the pass can be started again once the links
        // are corrected.
        busy = false;
        buttons = {true, false, false};
        return;
    }
    // Errors add up over passes. CAPTCHA sites are merged without duplicates and keep their
    // first-seen order, while site errors are appended as they come.
    errorCount += summary.errorCount;
    for (const auto& site : summary.captchaSites)
        if (std::find(captchaSites.begin(), captchaSites.end(), site) == captchaSites.end())
            captchaSites.push_back(site);
    siteErrors.insert(siteErrors.end(), summary.siteErrors.begin(), summary.siteErrors.end());
    buttons = {true, false, false};
    // busy is cleared only for a pass that ran to its end. Once stopped is set, it holds until
    // BeginPass or Complete.
    if (!summary.stopped) busy = false;
    stopped = stopped || summary.stopped;
    NextStep(stopped);
}

bool SubmissionWizard::AnySiteFailed() const {
    // Each site's latest word in the Log lists: the lists survive a restart
    // (the resume files), the count of this program run does not.
    std::vector<std::pair<std::string, std::string>> latest;
    for (const StagePage* p : {&mainPage, &finalPage})
        for (auto row = p->log.rbegin(); row != p->log.rend(); ++row) {
            // A row whose result is empty or a single blank carries no word and is passed over.
            if (row->result.empty() || row->result == " ") continue;
            auto it = std::find_if(latest.begin(), latest.end(),
                                   [&](const auto& l) { return l.first == row->site; });
            if (it == latest.end())
                latest.emplace_back(row->site, row->result);
            else
                it->second = row->result;
        }
    // Only the exact, case-sensitive words Failed, Error and Timeout count as a failure.
    return std::any_of(latest.begin(), latest.end(), [](const auto& l) {
        return l.second == "Failed" || l.second == "Error" || l.second == "Timeout";
    });
}

void SubmissionWizard::AddTraffic(const RunStatistics& run) {
    // Only these four counters are summed. SubmissionSeconds and the others keep the wizard's own
    // values.
    for (auto i : {RunStatistics::EmailPages, RunStatistics::HttpRequests, RunStatistics::BytesSent,
                   RunStatistics::BytesReceived})
        statistics[i] += run[i];
}

void SubmissionWizard::ShowReport() {
    // Any counted error or failure word leads to the error report. Otherwise the submission report
    // sets busy, so CanLeave and CanOpen keep the user on it.
    if (errorCount > 0 || AnySiteFailed()) {
        stage = kErrorReport;
        page = Page::ErrorReport;
    } else {
        stage = kSubmissionReport;
        page = Page::SubmissionReport;
        busy = true;
    }
}

void SubmissionWizard::NextStep(bool aborted) {
    // at is read before ShowReport changes stage, so the branches below act on the stage the pass
    // ran in. An aborted main-submit pass with CAPTCHA sites still ends on the CAPTCHA page, and
    // an aborted final-submit pass calls ShowReport a second time on unchanged data.
    const int at = stage;
    if (aborted && (at == kMainSubmit || at == kFinalSubmit)) {
        stepLock = true;
        ShowReport();
    }
    if (at == kMainSubmit) {
        stepLock = true;
        // captchaActive makes the CAPTCHA page come up only once. CaptchaEnded clears it and
        // decides what follows.
        if (!captchaActive && !captchaSites.empty()) {
            captchaActive = true;
            page = Page::Captcha;
            return;
        }
        if (pending.empty()) ShowReport();
        // Otherwise the pages are open and the user goes on to the new
        // passwords.
    } else if (at == kFinalSubmit) {
        stepLock = true;
        ShowReport();
    }
}

bool SubmissionWizard::Tick() {
    // A false result tells the caller the clock should stop. Seconds are counted only while a pass
    // or the submission report holds busy.
    if (!busy) return false;
    ++seconds;
    return true;
}

bool SubmissionWizard::CanLeave() const {
    if (busy) return false;
    return page == Page::MainSubmit || page == Page::Captcha;
}

bool SubmissionWizard::CanOpen(Page target) const {
    // stepLock is set only when a pass or the CAPTCHA stage has ended. The final-submit tab opens
    // only at stage 2 or 3.
    if (busy || !stepLock || captchaActive) return false;
    // The reports lead only onwards.
    if (page == Page::ErrorReport || page == Page::SubmissionReport) return false;
    switch (target) {
    case Page::MainSubmit: return true;
    case Page::NewPasswords: return !pending.empty();
    case Page::FinalSubmit: return stage >= kNewPasswords && stage <= kFinalSubmit;
    default: return false;
    }
}

void SubmissionWizard::CaptchaEnded() {
    captchaActive = false;
    stepLock = true;
    // Without waiting sites, or after a stop, stage 3 makes NextStep go straight to a report.
    if (!pending.empty() && !stopped) {
        // Sites that mailed their account data still wait for the new
        // passwords and the final submit: the pages stay open for them, as
        // when the main submit ends without CAPTCHA sites.
        stage = kMainSubmit;
        page = Page::MainSubmit;
        return;
    }
    stage = kFinalSubmit;
    NextStep(false);
}

std::vector<NewPasswordRow> SubmissionWizard::ShowNewPasswords(const AccountStore& accounts) {
    stage = kNewPasswords;
    page = Page::NewPasswords;
    status = kNewPasswordsStatus;
    const SiteTable& table = list_.Table();
    // Every site is unticked first; then, for each pending name, only the first list row with that
    // name (compared without case) is ticked again.
    list_.DeselectAll();
    std::vector<NewPasswordRow> rows;
    for (const auto& name : pending) {
        // Each account row whose site matches gives one page row, so a site with several accounts
        // gets several rows, and a pending site without an account gets none.
        for (const AccountRow& account : accounts.Rows()) {
            if (!SameTextNoCase(account.siteName, name)) continue;
            NewPasswordRow row{account.siteName, account.login, account.password, account.loginIs, {}};
            const int index = table.FindDBIndex(account.siteName);
            if (index >= 0 && table[index].Validate == "VALIDATE") row.validate = "VALIDATE";
            rows.push_back(std::move(row));
        }
        for (int r = 0; r < list_.rows.RowCount(); ++r) {
            const SiteRow& row = list_.rows.Row(r);
            const std::string& rowName = row.tableIndex >= 0 ? table[row.tableIndex].SiteName : row.name;
            if (SameTextNoCase(rowName, name)) {
                list_.SetChecked(r, true);
                break;
            }
        }
    }
    // The comparison is case-sensitive, and stable_sort keeps each site's rows in account-list
    // order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const NewPasswordRow& a, const NewPasswordRow& b) { return a.site < b.site; });
    stepLock = false;
    return rows;
}

void SubmissionWizard::ProceedNewPasswords(const std::vector<NewPasswordRow>& rows,
                                           const AccountDefaults& defaults, AccountStore& accounts) {
    accounts.Defaults() = defaults;
    // Only sites that already have an account are updated; a row whose site finds none is dropped.
    for (const NewPasswordRow& row : rows)
        if (AccountRow* account = accounts.FindRowNoCase(row.site)) {
            account->login = row.login;
            account->password = row.password;
        }
    queue = TickedSites();
    stage = kFinalSubmit;
    // stepLock is held only while ShowFinalSubmit runs and is released afterwards, so the step
    // tabs are closed until the final pass ends.
    stepLock = true;
    page = Page::FinalSubmit;
    ShowFinalSubmit();
    stepLock = false;
}

void SubmissionWizard::ShowFinalSubmit() {
    status.clear();
    startCaption = kStart;
    stage = kFinalSubmit;
    page = Page::FinalSubmit;
    const std::size_t ticked = TickedSites().size();
    // On a resume, the restored progress figures, log and details of the final page are kept. The
    // left count and numberToSubmit always come from the ticked sites.
    if (!resuming) {
        finalPage.progress = 0;
        finalPage.processed = "0";
        finalPage.successful = "0";
    }
    if (!resuming) {
        finalPage.log.clear();
        finalPage.details.clear();
    }
    finalPage.left = std::to_string(ticked);
    numberToSubmit = static_cast<int>(ticked);
    mainPage.progress = 0;
    buttons = {true, false, false};
}

void SubmissionWizard::ProceedErrorReport() {
    stage = kSubmissionReport;
    // Showing the submission report keeps the user on it until the
    // submission is completed.
    page = Page::SubmissionReport;
    // busy keeps the tab from being left (CanLeave), and a cleared stepLock keeps the step tabs
    // closed.
    busy = true;
    stepLock = false;
}

void SubmissionWizard::ClearLists() {
    queue.clear();
    pending.clear();
    captchaSites.clear();
    httpErrors.clear();
    siteErrors.clear();
    mainPage = StagePage{};
    finalPage = StagePage{};
}

// Returns every field to a fresh stage-1 state. The product's submitted version is set to its
// current version before the lists are emptied.
void SubmissionWizard::Complete() {
    resuming = false;
    busy = false;
    stepLock = false;
    status.clear();
    record_.Version_Submitted = record_.Program_Version;
    ClearLists();
    stage = kMainSubmit;
    page = Page::MainSubmit;
    errorCount = 0;
    seconds = 0;
    statistics = RunStatistics{};
    stopped = false;
    captchaActive = false;
    startCaption = kStart;
    buttons = {};
}

ResumeData SubmissionWizard::ResumeState() const {
    ResumeData state;
    // Report stages 4 and 5 are saved as stage 3, so a restart resumes at the final submit.
    state.stage = stage >= kMainSubmit && stage <= kFinalSubmit ? stage : kFinalSubmit;
    state.mainSubmit = mainPage;
    state.finalSubmit = finalPage;
    // At stages 2 and 3 the ticked sites are saved, because ShowNewPasswords ticked exactly the
    // sites that still have to be submitted; earlier, the pass queue is saved.
    state.queue = stage == kNewPasswords || stage == kFinalSubmit ? TickedSites() : queue;
    state.pending = pending;
    state.httpErrors = httpErrors;
    state.statistics = statistics;
    state.statistics[RunStatistics::SubmissionSeconds] = seconds;
    return state;
}

bool SubmissionWizard::HasInterrupted(const std::filesystem::path& resumeFolder) {
    return ResumeData::HasResumeData(resumeFolder);
}

void SubmissionWizard::DropInterrupted(const std::filesystem::path& resumeFolder) {
    ResumeFiles::DeleteResumeInfo(resumeFolder);
}

ResumeFiles::OpenResult SubmissionWizard::ResumeInterrupted(const std::filesystem::path& resumeFolder) {
    ResumeData data;
    const auto result = ResumeFiles::OpenResumeInfo(resumeFolder, data);
    // A failed read returns before any list tick or field changes.
    if (!result.ok) return result;

    // The queued sites are ticked, in the list, and only those; a site the
    // list does not show cannot be submitted and leaves the queue.
    const SiteTable& table = list_.Table();
    Lines shown;
    // A row is ticked only when its name is in the saved queue and no earlier row had that name,
    // so a duplicate row ends unticked. SetChecked is called only when the tick changes.
    for (int r = 0; r < list_.rows.RowCount(); ++r) {
        const SiteRow& row = list_.rows.Row(r);
        const std::string name = row.tableIndex >= 0 ? table[row.tableIndex].SiteName : row.name;
        const bool queued = std::find(data.queue.begin(), data.queue.end(), name) != data.queue.end() &&
                            std::find(shown.begin(), shown.end(), name) == shown.end();
        if (queued) shown.push_back(name);
        if (row.checked != queued) list_.SetChecked(r, queued);
    }
    // kept follows the saved queue's order and drops the names no row shows. A name listed twice
    // in the saved queue is kept twice.
    Lines kept;
    for (const auto& name : data.queue)
        if (std::find(shown.begin(), shown.end(), name) != shown.end()) kept.push_back(name);

    resuming = true;
    stage = data.stage;
    mainPage = data.mainSubmit;
    finalPage = data.finalSubmit;
    queue = kept;
    pending = data.pending;
    httpErrors = data.httpErrors;
    statistics = data.statistics;
    seconds = statistics[RunStatistics::SubmissionSeconds];
    numberToSubmit = static_cast<int>(kept.size());
    startCaption = kStart;
    busy = false;
    stopped = false;
    captchaActive = false;
    // Any stage other than 2 or 3 opens the main-submit page.
    page = stage == kNewPasswords  ? Page::NewPasswords
           : stage == kFinalSubmit ? Page::FinalSubmit
                                   : Page::MainSubmit;
    return result;
}

} // namespace quillon
