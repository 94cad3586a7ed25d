// quillon-cli report errors: the error report of a product's submission.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>
#include <system_error>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "application/ErrorReportSetup.h"
#include "core/text/FileIO.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "engine/RunRecords.h"
#include "core/net/ProxySettings.h"
#include "reports/ErrorReportArchive.h"

namespace quillon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] report errors --company C --product P\n"
    "                   [--date dd-mm-yyyy] [--html FILE] [--archive FILE] [--send]\n"
    "\n"
    "Prints the error report of the product's submission on the date (default:\n"
    "its newest run folder of the last 31 days): one tab-separated line per site\n"
    "that did not succeed, with the problem, a possible reason and a suggested\n"
    "solution. The run's records in Submits/ are read; the errors the run met come\n"
    "from the product's resume files while they exist.\n"
    "\n"
    "  --html FILE     writes the report as an HTML page (UTF-8)\n"
    "  --archive FILE  writes the archive that --send would send: the product's\n"
    "                  public files (never password.dat, regkey.dat or another\n"
    "                  file named for a password, login or registration code),\n"
    "                  ErrorReport.txt and the run's files of the listed sites\n"
    "  --send          sends that archive to the report address of the settings\n"
    "                  (Error_Report_URL, Error_Report_Sender in Prefs.ini)\n"
    "\n"
    "The files that go are listed on stderr with their sizes before anything is\n"
    "sent. Exit status: 0 done (and, with --send, accepted), 1 failed or not\n"
    "accepted, 2 bad arguments.\n";

// The length must be exactly 10 and sscanf must fill exactly three fields. Any trailing text fills
// the %c and gives four. For example, "1-03-20245" reads day 1, month 3 and a four-digit year,
// then '5' into tail, so it is refused. A day number out of range for its month parses here but
// fails date.ok() below.
std::chrono::year_month_day ParseDate(const std::string& text) {
    unsigned d = 0, m = 0;
    int y = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%2u-%2u-%4d%c", &d, &m, &y, &tail) != 3)
        throw UsageError("--date takes dd-mm-yyyy, not " + text);
    const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}};
    if (!date.ok()) throw UsageError("--date names no day: " + text);
    return date;
}

std::string SizeText(std::uintmax_t bytes) { return std::to_string(bytes) + " bytes"; }

// --send takes no value, so it is pulled out before ParseArgs, which is told only about the
// options that carry one.
int Errors(const std::vector<std::string>& rawArgs, const GlobalOptions& options) {
    bool send = false;
    std::vector<std::string> args;
    for (const auto& arg : rawArgs) {
        if (arg == "--send")
            send = true;
        else
            args.push_back(arg);
    }
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "date", "html", "archive"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("report errors takes no positional arguments");
    // A repeated option is a usage error, not a case where the last one wins.
    for (const char* once : {"company", "product", "date", "html", "archive"})
        if (parsed.All(once).size() > 1) throw UsageError(std::string("--") + once + " given twice");
    const std::string company = parsed.Required("company");
    const std::string product = parsed.Required("product");
    std::optional<std::chrono::year_month_day> date;
    if (!parsed.All("date").empty()) date = ParseDate(parsed.All("date")[0]);
    const std::string html = parsed.All("html").empty() ? std::string() : parsed.All("html")[0];
    const std::string archive = parsed.All("archive").empty() ? std::string() : parsed.All("archive")[0];
    // An option given with an empty value is refused, so below an empty html or archive always
    // means the option was not given.
    if ((!parsed.All("html").empty() && html.empty()) || (!parsed.All("archive").empty() && archive.empty()))
        throw UsageError("--html and --archive take a file name");

    Session session(options);
    session.SelectCompany(company);
    session.SelectProduct(product);
    // Opened without the resume question: the report reads the resume files
    // and leaves them as they are.
    session.catalogue.RequestSelectedProduct();
    session.files.OpenProgramData(session.record);
    Application& app = session.application;

    const auto runDate = date ? *date : ErrorReportSetup::RunDate(app);
    const std::filesystem::path runFolder = ErrorReportSetup::RunFolder(app, runDate);
    // The detail file is found without regard to case. If it is missing, the command ends with
    // Refused before anything is printed.
    const std::filesystem::path details = ResolveNoCase(runFolder, RunRecords::kDetailFile);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(details, ec))
        throw Refused("no submission records of " + RunRecords::FormatRunDate(runDate) + " (" +
                      runFolder.string() + ")");
    // The run's detail records, the HTTP error lines from the product's Resume folder and the
    // run's sources are combined by ErrorReportList::Build. The resulting rows are printed below
    // and reused for the HTML page and the archive.
    const Lines httpErrors =
        LoadLines(ResolveNoCase(app.files.ProductFile("Resume"), ResumeData::kHttpErrorsFile));
    const std::vector<ErrorReportRow> rows = ErrorReportList::Build(
        ErrorReportList::ReadDetailFile(details), ErrorReportSetup::Errors(httpErrors, {}),
        ErrorReportSetup::Sources(app, runFolder));
    // All four fields are Kind::Text, so JSON gives each one as a string.
    RecordPrinter out(options.json, {{"site"}, {"problem"}, {"reason"}, {"solution"}});
    for (const ErrorReportRow& row : rows)
        out.Add({ToUtf8(row.site), ToUtf8(row.problem), ToUtf8(row.reason), ToUtf8(row.solution)});
    out.Print(std::cout);
    // The flush makes the report reach stdout before the archive listing starts on stderr, so a
    // shared terminal shows them in order.
    std::cout.flush();

    if (!html.empty()) ExportErrorReportHtml(html, rows, ErrorReportSetup::ExportInput(app));
    // With neither --archive nor --send, the command ends after the printed report and the
    // optional HTML page.
    if (archive.empty() && !send) return 0;

    // The file list and sizes go to stderr before any archive is made or sent. The total is the
    // sum of the raw sizes, not the packed size.
    const std::vector<ErrorReportFile> files = ErrorReportSetup::Files(app, runFolder, rows);
    std::uintmax_t total = 0;
    std::cerr << "The archive holds:\n";
    for (const ErrorReportFile& file : files) {
        std::cerr << "  " << file.path.filename().string() << "\t" << SizeText(file.size) << "\n";
        total += file.size;
    }
    std::cerr << "  " << ErrorReportArchive::kListName << "\n  total " << SizeText(total)
              << " before packing\n";

    const Settings& prefs = app.core.Prefs();
    // With --send but no report settings, the command exits 1 here if no --archive was asked for.
    // Otherwise the archive is still written, and the exit status is settled at the later check.
    if (send && (prefs.Error_Report_URL.empty() || prefs.Error_Report_Sender.empty())) {
        std::cerr << "quillon-cli: " << ErrorReportSender::kNotConfigured << "\n";
        if (archive.empty()) return 1;
    }
    // The archive is made in a folder of its own and removed after sending.
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("quillon-report-" + std::to_string(::getpid()));
    std::filesystem::create_directories(work);
    // The destructor removes the work folder on every way out below, including a throw from Make
    // or a failed send. Errors are collected in e, so the cleanup itself never throws.
    struct Cleanup {
        std::filesystem::path folder;
        ~Cleanup() {
            std::error_code e;
            std::filesystem::remove_all(folder, e);
        }
    } cleanup{work};
    const std::filesystem::path made = work / ErrorReportArchive::kArchiveName;
    std::string error;
    if (!ErrorReportArchive::Make(made, work, files, rows, &error))
        throw Refused("the archive could not be made: " + error);
    if (!archive.empty()) {
        // The archive is copied out of the work folder, because that folder is removed on return.
        SaveFileString(archive, LoadFileAsString(made));
        std::cerr << "Archive written: " << archive << "\n";
    }
    // Send with missing settings reaches this line only when --archive was given. The archive has
    // been written, but the exit status is still 1. Without --send the status is 0.
    if (!send || prefs.Error_Report_URL.empty() || prefs.Error_Report_Sender.empty()) return send ? 1 : 0;
    ErrorReportSender sender(HttpConfigFromSettings(prefs));
    const std::string body = ErrorReportSender::FormBody(
        prefs.Error_Report_Sender, ErrorReportSetup::Message(app), LoadFileAsString(made));
    // A refused or failed send prints the sender's error and exits 1. The temporary archive is
    // still removed by cleanup.
    if (!sender.Send(prefs.Error_Report_URL, body, &error)) {
        std::cerr << "quillon-cli: the error report was not sent: " << error << "\n";
        return 1;
    }
    std::cout << ErrorReportSender::kSent << "\n";
    return 0;
}

} // namespace

int RunReportCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("report needs a subcommand (see report --help)");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "errors") return Errors(rest, options);
    throw UsageError("unknown report subcommand: " + args[0]);
}

} // namespace quillon::cli
