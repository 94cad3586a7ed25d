#pragma once
// What the error report needs from the open product, the site table and a
// run folder, the same for the wizard's page and `quillon-cli report
// errors`: the list's sources (account kinds, the sites' hints, their last
// answer pages), the export's site addresses, the message that goes with a
// sent report.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "reports/ErrorReportArchive.h"
#include "reports/ErrorReportList.h"
#include "reports/ErrorReportSender.h"
#include "reports/ReportExport.h"

namespace quillon {

class Application;

struct ErrorReportSetup {
    // The run folder of the open product's submission on date.
    static std::filesystem::path RunFolder(const Application& app, std::chrono::year_month_day date);
    // The date of the product's newest run folder (today when none).
    static std::chrono::year_month_day RunDate(const Application& app);
    // The list's sources; a site's package is loaded when its hints are
    // asked for.
    static ErrorReportSources Sources(Application& app, const std::filesystem::path& runFolder);
    // The errors the rules read: the HTTP error list (site, text, ...),
    // followed by the other errors kept for sites missing from it.
    static Lines Errors(const Lines& httpErrors,
                        const std::vector<std::pair<std::string, std::string>>& kept);
    static ReportExportInput ExportInput(const Application& app);
    static ErrorReportMessage Message(const Application& app);
    // The archive's files for the open product and that run.
    static std::vector<ErrorReportFile> Files(const Application& app, const std::filesystem::path& runFolder,
                                              const std::vector<ErrorReportRow>& rows);
};

} // namespace quillon
