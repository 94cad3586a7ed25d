// quillon-cli pad import | company | export | validate
#include <algorithm>
#include <optional>
#include <iostream>

#include "app/cli/Commands.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/AppStream.h"
#include "catalogue/PadDownload.h"
#include "catalogue/PadImport.h"
#include "catalogue/PadValidator.h"
#include "core/text/FileIO.h"
#include "engine/EngineConfig.h"
#include "engine/SubmissionRun.h"

namespace quillon::cli {

namespace {

// Printed for "pad --help" or "-h"; the subcommands print only their usage line for --help.
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] pad SUBCOMMAND\n"
    "\n"
    "  import FILE|URL [--overwrite]\n"
    "      imports product, company and descriptions from a PAD file, or from the\n"
    "      address of one (http:// or https://, fetched through the configured\n"
    "      proxy, certificates checked, at most 2 MiB, kept under \"PAD Files\");\n"
    "      prints the\n"
    "      company and the product it created or updated. An existing product of\n"
    "      the same name is overwritten only with --overwrite. Site accounts of a\n"
    "      submission.tmp beside the file join a newly created product. A company\n"
    "      or product name the code page cannot hold is refused; other values\n"
    "      that lost such characters are listed as \"lost: FIELD: ...\" lines.\n"
    "  company FILE\n"
    "      creates the company a PAD file names\n"
    "  export --company C --product P --out FILE [--format pad|appstream]\n"
    "      checks the product's fields and writes its PAD file (\".xml\" is added\n"
    "      when FILE lacks it); when fields fail their checks, prints each as\n"
    "      FIELD: message and writes nothing (exit code 1). After writing, prints\n"
    "      the path and then each field of the file that breaks a rule of the\n"
    "      PAD 4.0 format as \"PAD 4.0: FIELD: message\". With --format\n"
    "      appstream, writes the product's AppStream metainfo to FILE instead\n"
    "      (id, name, summary, description, homepage, license, release, screenshot)\n"
    "  validate FILE|URL...\n"
    "      checks PAD files against the rules of the PAD 4.0 format;\n"
    "      prints each file's name and, indented, each field that breaks its\n"
    "      rule (FIELD: message), or \"  passes\". Exit code 1 when any field\n"
    "      breaks a rule or a file cannot be read, 2 on bad arguments\n";

// Takes a bare flag out of the arguments; true when it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag) {
    // Removes only the first occurrence; a repeated flag stays in the arguments and reaches
    // ParseArgs.
    const auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

// The arguments are taken by value because TakeFlag edits them before they are parsed.
int Import(std::vector<std::string> args, const GlobalOptions& options) {
    const bool overwrite = TakeFlag(args, "--overwrite");
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli pad import FILE|URL [--overwrite]\n";
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("pad import takes one FILE or URL");
    const std::string& source = parsed.positional[0];
    // Addresses skip the file check here; they are fetched by the import itself.
    const bool address = PadDownload::IsAddress(source);
    const std::filesystem::path file = source;
    std::error_code ec;
    if (!address && !std::filesystem::is_regular_file(file, ec))
        throw UsageError("no such file: " + file.string());

    Session session(options);
    // PadImport works on the session's files, record and catalogue, so the session must outlive
    // it; declaring the session first ensures it is destroyed last.
    PadImport import(session.files, session.record, session.catalogue);
    import.importAccounts = [&session](const std::filesystem::path& submission) {
        // Lets the import hand a submission.tmp found beside the file to the application's
        // accounts.
        return session.application.accounts.ImportSubmissionFile(submission);
};
// Set when the import asks about an existing product, so a refusal can say why it did not
// overwrite.
bool asked = false;
const Ask ask = [&](const std::string&) {
    asked = true;
    // The answer is the --overwrite flag, since no question can be put to the user here.
    return overwrite;
};
const PadImportOutcome outcome =
    address ? import.ImportPadFromAddress(source, ask, SubmissionRun::HttpConfig(session.app.Prefs()))
            : import.ImportPad(file, ask);
// refusedUtf8 is already UTF-8 and is passed on as it is; message is in the code page and is
// converted.
if (!outcome.refusedUtf8.empty()) throw Refused(outcome.refusedUtf8);
// A message on an import that was not done is its reason for refusing.
if (!outcome.message.empty() && !outcome.done) throw Refused(ToUtf8(outcome.message));
// Not done after being asked means an existing product was kept because --overwrite was absent.
if (!outcome.done && asked)
    throw Refused("a product \"" + ToUtf8(outcome.product) + "\" of \"" + ToUtf8(outcome.company) +
                  "\" exists; not overwritten (use --overwrite)");
if (!outcome.done) throw Refused("nothing imported");
// The version shown is the one left in session.record by the import.
std::cout << "company: " << ToUtf8(outcome.company) << (outcome.companyCreated ? " (created)" : "") << "\n"
          << "product: " << ToUtf8(outcome.product) << " " << ToUtf8(session.record.Program_Version)
          << (outcome.productCreated ? " (created)" : " (updated)") << "\n";
// One line per imported value that lost characters the code page cannot hold.
for (const PadLoss& loss : outcome.lost) std::cout << "lost: " << PadImport::LossLine(loss) << "\n";
if (outcome.accountsImported) std::cout << "accounts: imported from submission.tmp\n";
// The accounts were merged, but the product could not be saved again.
if (!outcome.message.empty()) throw Refused(ToUtf8(outcome.message));
return 0;
} // namespace

// Creates only the company named by a local PAD file; unlike import, it takes no address.
int Company(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli pad company FILE\n";
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("pad company takes one FILE");
    const std::filesystem::path file = parsed.positional[0];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw UsageError("no such file: " + file.string());
    Session session(options);
    PadImport import(session.files, session.record, session.catalogue);
    const PadImportOutcome outcome = import.ImportCompany(file);
    // As with import, a UTF-8 refusal is passed on unchanged and any other refusal is converted
    // from the code page.
    if (!outcome.refusedUtf8.empty()) throw Refused(outcome.refusedUtf8);
    if (!outcome.done) throw Refused(ToUtf8(outcome.message));
    std::cout << "company: " << ToUtf8(outcome.company) << " (created)\n";
    return 0;
}

// Writes either a checked PAD file or an AppStream metainfo file for one product.
int Export(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "out", "format"});
    if (parsed.help) {
        std::cout
            << "Usage: quillon-cli pad export --company C --product P --out FILE [--format pad|appstream]\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("pad export takes no positional arguments");
    const std::string& out = parsed.Required("out");
    // Calling Required early makes a missing --company or --product a usage error before any
    // session is opened.
    parsed.Required("company");
    parsed.Required("product");
    const auto format = parsed.options.find("format");
    // The format defaults to "pad"; only "pad" and "appstream" are accepted.
    const std::string kind = format == parsed.options.end() ? "pad" : format->second;
    if (kind != "pad" && kind != "appstream") throw UsageError("unknown export format: " + kind);

    Session session(options);
    session.SelectCompany(parsed.Required("company"));
    session.SelectProduct(parsed.Required("product"));
    if (kind == "appstream") {
        // The AppStream path clears the record and reloads the selected product's data, then
        // writes to out exactly as given, with none of the field checks Prepare makes.
        session.record.ClearProgramData();
        session.catalogue.RequestSelectedProduct();
        session.files.OpenProgramData(session.record);
        SaveFileString(out, AppStreamMetainfo(session.record));
        std::cout << out << "\n";
        return 0;
    }
    PadGenerator generator(session.files, session.record, session.catalogue);
    // The application configures the generator before Prepare is called.
    session.application.SetUpPadGenerator(generator);

    // When not ready, flagged fields are printed one per line before refusing; without flagged
    // fields the refusal uses Prepare's message, or a generic one when that is empty.
    const PadGenerator::Prepared prepared = generator.Prepare();
    if (!prepared.ready) {
        for (const FlaggedField& f : prepared.flagged)
            std::cout << ToUtf8(f.field) << ": " << ToUtf8(f.error) << "\n";
        if (!prepared.flagged.empty())
            throw Refused(
                "quillon-cli: the fields listed above fail their checks; correct them with "
                "'quillon-cli product set' and export again");
        throw Refused(prepared.message.empty() ? "the product could not be opened"
                                               : ToUtf8(prepared.message));
    }
    // The path Write returns is printed, since it can differ from out.
    const std::filesystem::path written = generator.Write(out);
    std::cout << written.string() << "\n";
    // The file as download sites will check it.
    for (const PadFinding& f : PadValidator::Validate(LoadFileAsString(written)))
        std::cout << "PAD 4.0: " << PadValidator::FindingLine(f) << "\n";
    return 0;
}

// Checks each source in order, printing its name and its findings; the exit code reports whether
// any source broke a rule or could not be read.
int Validate(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli pad validate FILE|URL...\n";
        return 0;
    }
    if (parsed.positional.empty()) throw UsageError("pad validate takes one or more FILE or URL");
    // Every local path is checked before anything is printed, so one missing file fails the whole
    // command with a usage error.
    for (const std::string& source : parsed.positional) {
        std::error_code ec;
        if (!PadDownload::IsAddress(source) && !std::filesystem::is_regular_file(source, ec))
            throw UsageError("no such file: " + source);
    }
    // Opened at most once, and only when the first address is met; local files need no data
    // folder.
    std::optional<Session> session; // for the proxy settings, when an address is given
    bool broken = false;
    for (const std::string& source : parsed.positional) {
        std::cout << source << "\n";
        std::string bytes;
        if (PadDownload::IsAddress(source)) {
            if (!session) session.emplace(options);
            // The download is capped at the PAD size limit, and a failed fetch is printed and
            // counts as broken.
            const PadDownloadResult download = PadDownload::Fetch(
                source, SubmissionRun::HttpConfig(session->app.Prefs()), PadImport::kPadFileLimit);
            if (!download.error.empty()) {
                std::cout << "  " << download.error << "\n";
                broken = true;
                continue;
            }
            bytes = download.bytes;
        } else {
            std::error_code ec;
            const std::uintmax_t size = std::filesystem::file_size(source, ec);
            // A file over the limit is reported without being read; if its size cannot be
            // obtained, the check is skipped and the file is loaded anyway.
            if (!ec && size > PadImport::kPadFileLimit) {
                std::cout << "  the file is " << size << " bytes long, more than the "
                          << PadImport::kPadFileLimit << " bytes a PAD file may have\n";
                broken = true;
                continue;
            }
            bytes = LoadFileAsString(source);
        }
        const PadFindings findings = PadValidator::Validate(bytes);
        for (const PadFinding& f : findings) std::cout << "  " << PadValidator::FindingLine(f) << "\n";
        if (findings.empty()) std::cout << "  passes\n";
        // Once set, broken stays set for the remaining sources.
        broken = broken || !findings.empty();
    }
    return broken ? 1 : 0;
}

} // namespace quillon::cli

// Dispatches to import, company, export or validate; anything else is a usage error.
int RunPadCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("pad needs a subcommand (see pad --help)");
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    if (args[0] == "import") return Import(rest, options);
    if (args[0] == "company") return Company(rest, options);
    if (args[0] == "export") return Export(rest, options);
    if (args[0] == "validate") return Validate(rest, options);
    throw UsageError("unknown pad subcommand: " + args[0]);
}

} // namespace quillon::cli
