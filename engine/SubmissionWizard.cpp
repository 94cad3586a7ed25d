#include "engine/SubmissionWizard.h"

#include <algorithm>

#include "categories/CategoryChoice.h"
#include "sites/SiteList.h"
#include "sites/SiteTable.h"

namespace quillon {

std::string CategoryWarning::ReadyText() const {
    const int all = manual + notAvailable + unselected;
    const int percent = all > 0 ? Ready() * 100 / all : 0;
    return std::to_string(Ready()) + " (" + std::to_string(percent) + "%)";
}

SubmissionWizard::SubmissionWizard(SiteList& list, ProductRecord& record) : list_(list), record_(record) {}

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

Lines SubmissionWizard::TickedSites() const {
    Lines names;
    const SiteTable& table = list_.Table();
    for (const SiteRow& row : list_.rows.Rows())
        if (row.checked) names.push_back(row.tableIndex >= 0 ? table[row.tableIndex].SiteName : row.name);
    return names;
}

SubmissionWizard::EnterResult SubmissionWizard::Enter(const ExamineOptions& examine) {
    EnterResult result;
    warningPending = false;
    const CategoryWarning warning = CountCategories(list_);
    if (warning.Needed()) {
        result.warning = warning;
        warningPending = true;
    }

    list_.ProcessIcons();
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

    if (stage <= kMainSubmit || !resuming) page = Page::MainSubmit;
    const Lines ticked = TickedSites();
    if (!resuming) {
        stage = kMainSubmit;
        numberToSubmit = static_cast<int>(ticked.size());
        mainPage = StagePage{};
        finalPage = StagePage{};
        startCaption = kStart;
    }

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
    if (page != Page::FinalSubmit) {
        stage = kMainSubmit;
        queue = TickedSites();
    } else {
        stage = kFinalSubmit;
    }
    buttons = {true, true, true};
    busy = true;
    status.clear();

    ResumeData state;
    state.stage = stage;
    state.mainSubmit = mainPage;
    state.finalSubmit = finalPage;
    state.queue = queue;
    state.pending = pending;
    state.httpErrors = httpErrors;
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
    if (state.stage == kFinalSubmit)
        finalPage = state.finalSubmit;
    else
        mainPage = state.mainSubmit;
    queue = state.queue;
    pending = state.pending;
    httpErrors = state.httpErrors;
    const std::int64_t counted = seconds;
    statistics = state.statistics;
    statistics[RunStatistics::SubmissionSeconds] = counted;
}

void SubmissionWizard::PassEnded(const RunSummary& summary, const ResumeData& state) {
    TakeRunState(state);
    runFolder = summary.runFolder;
    startCaption = kStart;
    if (summary.linksRefused) {
        // Nothing was sent: the pass can be started again once the links
        // are corrected.
        busy = false;
        buttons = {true, false, false};
        return;
    }
    errorCount += summary.errorCount;
    for (const auto& site : summary.captchaSites)
        if (std::find(captchaSites.begin(), captchaSites.end(), site) == captchaSites.end())
            captchaSites.push_back(site);
    siteErrors.insert(siteErrors.end(), summary.siteErrors.begin(), summary.siteErrors.end());
    buttons = {true, false, false};
    if (!summary.stopped) busy = false;
    stopped = stopped || summary.stopped;
    NextStep(stopped);
}

void SubmissionWizard::ShowReport() {
    if (errorCount > 0) {
        stage = kErrorReport;
        page = Page::ErrorReport;
    } else {
        stage = kSubmissionReport;
        page = Page::SubmissionReport;
        busy = true;
    }
}

void SubmissionWizard::NextStep(bool aborted) {
    const int at = stage;
    if (aborted && (at == kMainSubmit || at == kFinalSubmit)) {
        stepLock = true;
        ShowReport();
    }
    if (at == kMainSubmit) {
        stepLock = true;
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
    if (!busy) return false;
    ++seconds;
    return true;
}

bool SubmissionWizard::CanLeave() const {
    if (busy) return false;
    return page == Page::MainSubmit || page == Page::Captcha;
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
    if (!result.ok) return result;

    // The queued sites are ticked, in the list, and only those; a site the
    // list does not show cannot be submitted and leaves the queue.
    const SiteTable& table = list_.Table();
    Lines shown;
    for (int r = 0; r < list_.rows.RowCount(); ++r) {
        const SiteRow& row = list_.rows.Row(r);
        const std::string name = row.tableIndex >= 0 ? table[row.tableIndex].SiteName : row.name;
        const bool queued = std::find(data.queue.begin(), data.queue.end(), name) != data.queue.end() &&
                            std::find(shown.begin(), shown.end(), name) == shown.end();
        if (queued) shown.push_back(name);
        if (row.checked != queued) list_.SetChecked(r, queued);
    }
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
    page = stage == kNewPasswords ? Page::NewPasswords
         : stage == kFinalSubmit  ? Page::FinalSubmit
                                  : Page::MainSubmit;
    return result;
}

} // namespace quillon
