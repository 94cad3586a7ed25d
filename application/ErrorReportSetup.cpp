/*
 * Gathers what an error report needs from an Application: run folders and dates, per-site lookups,
 * the error list, the export input, the message and the archive's file list. Each function is a
 * separate static helper and none keeps state between calls. The lambdas from Sources and
 * ExportInput hold a reference to app.sites, so the Application must outlive every use of them.
 */
#include "application/ErrorReportSetup.h"

#include <ctime>

#include "application/Application.h"
#include "core/text/FileIO.h"
#include "engine/RunRecords.h"

namespace quillon {

namespace {

// Uses the POSIX localtime_r; if it fails, the zero-initialised tm is returned as is.
std::tm LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace

std::filesystem::path ErrorReportSetup::RunFolder(const Application& app, std::chrono::year_month_day date) {
    return RunRecords::RunFolderPath(app.core.Folder(), app.record.Program_Name, date);
}

std::chrono::year_month_day ErrorReportSetup::RunDate(const Application& app) {
    return RunRecords::GetNowDate(app.core.Folder(), app.record.Program_Name);
}

ErrorReportSources ErrorReportSetup::Sources(Application& app, const std::filesystem::path& runFolder) {
    ErrorReportSources sources;
    SiteTable& sites = app.sites;
    // An unknown site (index below zero) gives an empty account kind rather than an error.
    sources.accountKind = [&sites](const std::string& site) {
        const int index = sites.FindDBIndex(site);
        return index < 0 ? std::string() : sites[index].AccountKind;
    };
    sources.hints = [&sites](const std::string& site) {
        if (sites.FindDBIndex(site) < 0) return Lines{};
        try {
            // Loading the package may throw; that is caught below, so a broken site ends up with
            // empty hints rather than failing the whole list.
            sites.LoadCurrentSite(site);
        } catch (const std::exception&) {
            return Lines{}; // a damaged package gives no hints
        }
        // The index is looked up again after loading rather than reused, so it reflects the table
        // as it stands once the package is in.
        const int index = sites.FindDBIndex(site);
        return index < 0 ? Lines{} : SplitLines(sites[index].Err);
    };
    // runFolder is captured by value, so the lambda does not depend on the caller's path object
    // staying alive.
    sources.lastPage = [runFolder](const std::string& site) {
        const std::filesystem::path page = ErrorReportList::LastAnswerPage(runFolder, site);
        return page.empty() ? std::string() : ErrorReportList::PageText(page);
    };
    return sources;
}

Lines ErrorReportSetup::Errors(const Lines& httpErrors,
                               const std::vector<std::pair<std::string, std::string>>& kept) {
    // Keeps only whole site/text pairs: a list of 5 entries keeps the first 4, and a trailing
    // unpaired site is dropped.
    Lines errors(httpErrors.begin(),
                 httpErrors.begin() + static_cast<std::ptrdiff_t>(httpErrors.size() / 2 * 2));
    for (const auto& [site, text] : kept) {
        if (text.empty()) continue;
        bool listed = false;
        // Only even positions (the sites) are compared. A site already listed is not added again,
        // and the first kept text for a site wins over later duplicates, because once it is added
        // it counts as listed.
        for (std::size_t i = 0; i + 1 < errors.size(); i += 2) listed = listed || errors[i] == site;
        if (!listed) errors.insert(errors.end(), {site, text});
    }
    return errors;
}

ReportExportInput ErrorReportSetup::ExportInput(const Application& app) {
    ReportExportInput input;
    input.productName = app.record.Program_Name;
    input.productVersion = app.record.Program_Version;
    const SiteTable& sites = app.sites;
    // A site missing from the table yields an info with an empty url.
    input.siteInfo = [&sites](const std::string& site) {
        ReportSiteInfo info;
        const int index = sites.FindDBIndex(site);
        if (index >= 0) info.url = sites[index].Url;
        return info;
    };
    input.created = LocalTimeNow();
    return input;
}

ErrorReportMessage ErrorReportSetup::Message(const Application& app) {
    ErrorReportMessage message;
    message.productName = app.record.Program_Name;
    message.generalEmail = app.record.General_Email;
    message.firstName = app.record.Contact_First_Name;
    message.lastName = app.record.Contact_Last_Name;
    message.date = LocalTimeNow();
    return message;
}

std::vector<ErrorReportFile> ErrorReportSetup::Files(const Application& app,
                                                     const std::filesystem::path& runFolder,
                                                     const std::vector<ErrorReportRow>& rows) {
    // ProductFolder() is empty when no product is current, and that empty path is passed on as is.
    return ErrorReportArchive::Files(app.ProductFolder(), runFolder, rows);
}

} // namespace quillon
