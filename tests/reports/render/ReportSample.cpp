// Writes a representative submission report as HTML: sites in all three
// lists, a hostile site name and history text, an address that is not a web
// link, a category with markup characters and an account whose password must
// not appear. With a second file name, an error report of the same sites is
// written there too. Usage: report_sample OUTPUT.html [ERRORS.html]
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "reports/ReportExport.h"
#include "reports/SubmissionReport.h"

using namespace quillon;

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.html [ERRORS.html]\n", argv[0]);
        return 2;
    }
    const auto row = [](const char* site, const char* action, const char* result) {
        return DetailRow{"10:00:00", site, action, result};
    };
    // Oldest first here; the run keeps its lists newest first.
    std::vector<DetailRow> main = {
        row("Download Planet", "Loading login page", "Failed"),
        row("Download Planet", "Loading login page", "Done"),
        row("Download Planet", "Entering login information", "Done"),
        row("Download Planet", "Submitting program information", "Done"),
        row("<b>x</b>", "Creating new account", "Done"),
        row("<b>x</b>", "<img src=x onerror=alert(1)>", "Error"),
        row("Snail Soft", "Looking for older version", "Exists"),
        row("Game Depot", "Loading submission page", "Abort"),
        row("Utility Vault", "Updating program information", "Done"),
    };
    std::vector<DetailRow> final = {
        row("Pixel Soft", "Submitting program information", "Done"),
    };
    std::vector<DetailRow> mainNewestFirst(main.rbegin(), main.rend());
    RunStatistics stats;
    stats[RunStatistics::SubmissionSeconds] = 3661;
    stats[RunStatistics::EmailPages] = 1;
    stats[RunStatistics::HttpRequests] = 42;
    stats[RunStatistics::BytesReceived] = 183422;
    stats[RunStatistics::BytesSent] = 9120;
    const SubmissionReport report =
        SubmissionReport::Build(mainNewestFirst, final, stats, [](const std::string&) {
            return SiteAccount{"author", "author@example.org", "Secret-Pw-4711"};
        });

    ReportExportInput input;
    input.productName = "Caf\xE9 Tool <i>Pro</i>"; // CP1252 bytes
    input.productVersion = "2.5";
    input.siteInfo = [](const std::string& site) {
        ReportSiteInfo info;
        if (site == "Download Planet") {
            info.url = "https://downloadplanet.example/submit?a=1&b=2";
            info.category = "Utilities & <Tools>";
        } else if (site == "<b>x</b>") {
            info.url = "javascript:alert(document.cookie)";
        } else if (site == "Utility Vault") {
            info.url = "http://utilityvault.example/";
            info.category = "System";
        }
        return info;
    };
    input.created.tm_year = 2026 - 1900;
    input.created.tm_mon = 11;
    input.created.tm_mday = 13;
    input.created.tm_hour = 1;
    input.created.tm_min = 2;
    input.created.tm_sec = 3;
    try {
        ExportReportHtml(argv[1], report, input);
        if (argc == 3) {
            const std::vector<ErrorReportRow> errors = {
                {"<b>x</b>", "Unknown", "<img src=x onerror=alert(1)>", "Unknown"},
                {"Download Planet", "Error submitting program information", "500 Database Unavailable",
                 "Update Site Database and try again later"},
                {"Snail Soft", "HTTP request timed out", "HOST is unreachable. Possibly site is down.",
                 "Try to resubmit later"},
            };
            ExportErrorReportHtml(argv[2], errors, input);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
