#pragma once
// The submission report as an HTML file. The page is UTF-8: every text taken
// from the product, the sites or the run (bytes of the configured code page)
// is converted and HTML-escaped; a site name becomes a link only when the
// site's address is an http:// or https:// address, otherwise the address is
// shown as plain text.
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "reports/ErrorReportList.h"
#include "reports/SubmissionReport.h"

namespace quillon {

// The site record's Url and Category ("-" for none).
struct ReportSiteInfo {
    std::string url;
    std::string category = "-";
};

struct ReportExportInput {
    std::string productName; // the Program Name field
    std::string productVersion; // the Program Version field
    std::function<ReportSiteInfo(const std::string& site)> siteInfo; // none: no address, no category
    std::tm created{}; // local time the report is made
};

// The title of the save dialog and its file type.
inline constexpr std::string_view kReportExportTitle = "Exporting Submission Report";
inline constexpr std::string_view kReportFileType = "Quillon HTML Report (*.html)";

// The proposed file name: product name "_" version "_" "dd-mmm-yyyy" ".html"
// (characters that cannot stand in a file name become "_").
std::string ReportFileName(std::string_view productName, std::string_view productVersion,
                           const std::tm& date);

// Text escaped for HTML content and attribute values (& < > " ').
std::string HtmlEscape(std::string_view utf8);

// Whether address may be written as a link target: http:// or https://
// (letter case ignored) followed by something.
bool IsWebLink(std::string_view address);

// The whole HTML page, lines joined with CR LF.
std::string ReportHtml(const SubmissionReport& report, const ReportExportInput& input);

// Writes ReportHtml to file, replacing it atomically. Throws IoError when it
// cannot be written.
void ExportReportHtml(const std::filesystem::path& file, const SubmissionReport& report,
                      const ReportExportInput& input);

// The error report page: the same head, banner and product line, then the
// list (site as a link to its address, problem, reason, solution).
inline constexpr std::string_view kErrorReportExportTitle = "Exporting Error Report";
// product name "_" version "_errors_" "dd-mmm-yyyy" ".html".
std::string ErrorReportFileName(std::string_view productName, std::string_view productVersion,
                                const std::tm& date);
std::string ErrorReportHtml(const std::vector<ErrorReportRow>& rows, const ReportExportInput& input);
void ExportErrorReportHtml(const std::filesystem::path& file, const std::vector<ErrorReportRow>& rows,
                           const ReportExportInput& input);

} // namespace quillon
