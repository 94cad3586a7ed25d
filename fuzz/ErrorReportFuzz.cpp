// The error report from outside input: a run folder's DetailResult.txt, the
// run's HTTP error list, a site's hints (its .err member) and its last
// answer page (what a server sent), separated by the part separator. The
// list is built, its ErrorReport.txt lines and HTML export are made; every
// listed site's cells must be filled.
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "core/text/FileIO.h"
#include "fuzz/FuzzSupport.h"
#include "reports/ErrorReportArchive.h"
#include "reports/ErrorReportList.h"
#include "reports/ReportExport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::Parts(data, size, 4);
    const std::filesystem::path folder = fuzz::ScratchFolder() / "Run";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    fuzz::WriteFile(folder / "DetailResult.txt", parts[0]);
    fuzz::WriteFile(folder / "Site.htm3", parts[3]);

    const std::vector<DetailRow> rows = ErrorReportList::ReadDetailFile(folder / "DetailResult.txt");
    ErrorReportSources sources;
    sources.accountKind = [](const std::string& site) {
        return site.size() % 2 ? "LOGINPASSWORD" : "MAILPASSWORD";
    };
    const Lines hints = SplitLines(parts[2]);
    sources.hints = [&hints](const std::string&) { return hints; };
    sources.lastPage = [&folder](const std::string&) {
        const std::filesystem::path page = ErrorReportList::LastAnswerPage(folder, "Site");
        return page.empty() ? std::string() : ErrorReportList::PageText(page);
    };
    const std::vector<ErrorReportRow> list = ErrorReportList::Build(rows, SplitLines(parts[1]), sources);
    for (const ErrorReportRow& row : list)
        if (row.problem.empty() || row.reason.empty() || row.solution.empty()) std::abort();
    (void)ErrorReportArchive::ListLines(list);
    ReportExportInput input;
    input.siteInfo = [](const std::string& site) { return ReportSiteInfo{site, "-"}; };
    const std::string html = ErrorReportHtml(list, input);
    if (html.find("<script") != std::string::npos) std::abort(); // every text is escaped
    return 0;
}
