// quillon-cli pad import | company | export
#include <algorithm>
#include <iostream>

#include "app/cli/Commands.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadImport.h"
#include "engine/EngineConfig.h"

namespace quillon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] pad SUBCOMMAND\n"
    "\n"
    "  import FILE [--overwrite]\n"
    "      imports product, company and descriptions from a PAD file; prints the\n"
    "      company and the product it created or updated. An existing product of\n"
    "      the same name is overwritten only with --overwrite. Site accounts of a\n"
    "      submission.tmp beside the file join a newly created product. A company\n"
    "      or product name the code page cannot hold is refused; other values\n"
    "      that lost such characters are listed as \"lost: FIELD: ...\" lines.\n"
    "  company FILE\n"
    "      creates the company a PAD file names\n"
    "  export --company C --product P --out FILE\n"
    "      checks the product's fields and writes its PAD file (\".xml\" is added\n"
    "      when FILE lacks it); when fields fail their checks, prints each as\n"
    "      FIELD: message and writes nothing (exit code 1)\n";

// Takes a bare flag out of the arguments; true when it was there.
bool TakeFlag(std::vector<std::string>& args, const std::string& flag) {
    const auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end()) return false;
    args.erase(it);
    return true;
}

int Import(std::vector<std::string> args, const GlobalOptions& options) {
    const bool overwrite = TakeFlag(args, "--overwrite");
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli pad import FILE [--overwrite]\n";
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("pad import takes one FILE");
    const std::filesystem::path file = parsed.positional[0];
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) throw UsageError("no such file: " + file.string());

    Session session(options);
    PadImport import(session.files, session.record, session.catalogue);
    import.importAccounts = [&session](const std::filesystem::path& submission) {
        return session.application.accounts.ImportSubmissionFile(submission);
    };
    bool asked = false;
    const PadImportOutcome outcome = import.ImportPad(file, [&](const std::string&) {
        asked = true;
        return overwrite;
    });
    if (!outcome.refusedUtf8.empty()) throw Refused(outcome.refusedUtf8);
    if (!outcome.message.empty() && !outcome.done) throw Refused(ToUtf8(outcome.message));
    if (!outcome.done && asked)
        throw Refused("a product \"" + ToUtf8(outcome.product) + "\" of \"" + ToUtf8(outcome.company) +
                      "\" exists; not overwritten (use --overwrite)");
    if (!outcome.done) throw Refused("nothing imported");
    std::cout << "company: " << ToUtf8(outcome.company) << (outcome.companyCreated ? " (created)" : "")
              << "\n"
              << "product: " << ToUtf8(outcome.product) << " "
              << ToUtf8(session.record.Program_Version)
              << (outcome.productCreated ? " (created)" : " (updated)") << "\n";
    for (const PadLoss& loss : outcome.lost) std::cout << "lost: " << PadImport::LossLine(loss) << "\n";
    if (outcome.accountsImported) std::cout << "accounts: imported from submission.tmp\n";
    // The accounts were merged, but the product could not be saved again.
    if (!outcome.message.empty()) throw Refused(ToUtf8(outcome.message));
    return 0;
}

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
    if (!outcome.refusedUtf8.empty()) throw Refused(outcome.refusedUtf8);
    if (!outcome.done) throw Refused(ToUtf8(outcome.message));
    std::cout << "company: " << ToUtf8(outcome.company) << " (created)\n";
    return 0;
}

int Export(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "out"});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli pad export --company C --product P --out FILE\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("pad export takes no positional arguments");
    const std::string& out = parsed.Required("out");
    parsed.Required("company");
    parsed.Required("product");

    Session session(options);
    session.SelectCompany(parsed.Required("company"));
    session.SelectProduct(parsed.Required("product"));
    PadGenerator generator(session.files, session.record, session.catalogue);
    session.application.SetUpPadGenerator(generator);

    const PadGenerator::Prepared prepared = generator.Prepare();
    if (!prepared.ready) {
        for (const FlaggedField& f : prepared.flagged)
            std::cout << ToUtf8(f.field) << ": " << ToUtf8(f.error) << "\n";
        throw Refused(prepared.message.empty() ? "the product could not be opened"
                                               : ToUtf8(prepared.message));
    }
    std::cout << generator.Write(out).string() << "\n";
    return 0;
}

} // namespace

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
    throw UsageError("unknown pad subcommand: " + args[0]);
}

} // namespace quillon::cli
