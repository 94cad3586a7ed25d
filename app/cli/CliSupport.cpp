/*
 * Shared pieces of quillon-cli. ParseArgs turns a command's arguments into a multimap of options
 * plus positional words. ToCodePage converts command-line UTF-8 into the catalogue's code page,
 * reading the data folder's Code_Page setting lazily at its first use. Session builds a headless
 * Application and opens products through its catalogue. UseCodePageOf must be called before the
 * first ToCodePage for the folder's setting to apply, and constructing a Session cancels that
 * pending read through CodePageChosen.
 */
#include "app/cli/CliSupport.h"

#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"

#include <iostream>

namespace quillon::cli {

const std::string& ParsedArgs::Required(const std::string& name) const {
    auto range = options.equal_range(name);
    if (range.first == range.second) throw UsageError("missing --" + name);
    // Two values for a required option are refused rather than one being picked.
    if (std::next(range.first) != range.second) throw UsageError("--" + name + " given twice");
    return range.first->second;
}

std::vector<std::string> ParsedArgs::All(const std::string& name) const {
    std::vector<std::string> out;
    auto range = options.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& allowed) {
    ParsedArgs parsed;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --help anywhere sets help, but parsing goes on, so an unknown option still throws even
        // when --help is given.
        if (arg == "--help" || arg == "-h") {
            parsed.help = true;
            continue;
        }
        // Anything not starting with "--", such as "-x" or "-", is positional.
        if (arg.rfind("--", 0) != 0) {
            parsed.positional.push_back(arg);
            continue;
        }
        std::string name = arg.substr(2);
        std::string value;
        bool hasValue = false;
        // The split is at the first "=": "--keyword=a=5" gives the name keyword and the value
        // "a=5".
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
            hasValue = true;
        }
        bool known = false;
        for (const auto& a : allowed) known = known || a == name;
        if (!known) throw UsageError("unknown option --" + name);
        if (!hasValue) {
            // Without "=", the next argument is the value whatever it looks like: "--company
            // --product" makes "--product" the company.
            if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
            value = args[++i];
        }
        parsed.options.emplace(name, value);
    }
    return parsed;
}

Lines SplitNames(const std::string& list) {
    Lines names;
    std::string current;
    // The appended comma flushes the last name: "A, ,B," gives A and B.
    for (char c : list + ",") {
        if (c == ',') {
            const std::string name = TrimLeading(TrimTrailing(current));
            if (!name.empty() && name != " ") names.push_back(name);
            current.clear();
        } else {
            current += c;
        }
    }
    return names;
}

// Backslashes are doubled, so Unescape(Escape(x)) gives x back. For example, a real backslash
// followed by n stays those two characters rather than becoming a line break.
std::string Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 >= text.size()) throw UsageError("a value ends with a lone backslash");
        const char next = text[++i];
        if (next == 'n')
            out += '\n';
        else if (next == '\\')
            out += '\\';
        else
            throw UsageError(std::string("unknown escape \\") + next + " in a value");
    }
    return out;
}

namespace {

// The data folder whose Code_Page setting converts the names on the command
// line; read at the first conversion, unless a session or a command chose
// the code page before.
struct NameCodePage {
    bool pending = false;
    GlobalOptions options;
};

// A function-local static, so a single instance serves the whole process, created at first use.
NameCodePage& Names() {
    static NameCodePage names;
    return names;
}

void ApplyPendingCodePage() {
    NameCodePage& names = Names();
    if (!names.pending) return;
    // pending is cleared before the folder is read, so the read happens at most once, even if
    // loading throws.
    names.pending = false;
    AppCore core(DataFolder::Locate(names.options.home, names.options.demo));
    // Without the prefs file, LoadINI is skipped and Code_Page is whatever the unloaded core
    // holds.
    if (core.Folder().Exists(DataFolder::kPrefs)) core.LoadINI();
    CodePage::Set(core.Prefs().Code_Page);
}

} // namespace

void UseCodePageOf(const GlobalOptions& options) {
    Names().pending = true;
    Names().options = options;
}

void CodePageChosen() { Names().pending = false; }

std::string ToCodePage(std::string_view utf8, std::string_view what) {
    // UTF-8 validity is checked before the pending code page is applied, so bad input never
    // triggers the folder read.
    if (!IsValidUtf8(utf8)) throw UsageError(std::string(what) + " is not UTF-8");
    ApplyPendingCodePage();
    Unconvertible lost;
    std::string bytes = Utf8ToCodePage(utf8, lost);
    // The message names only the first character the code page lacks.
    if (lost.Any()) throw UsageError(std::string(what) + ": " + UnconvertibleMessage(lost.first));
    return bytes;
}

// No code page is involved, so the pending folder read is left untouched.
std::u16string ToWideChecked(std::string_view utf8, std::string_view what) {
    if (!IsValidUtf8(utf8)) throw UsageError(std::string(what) + " is not UTF-8");
    return Utf8ToWide(utf8);
}

std::string ToUtf8(std::string_view codePage) { return CodePageToUtf8(codePage); }

// application is declared before the references, so it is built first and they bind to its parts.
Session::Session(const GlobalOptions& options)
    : application(DataFolder::Locate(options.home, options.demo), Application::Mode::Headless),
      app(application.core),
      record(application.record),
      files(application.files),
      catalogue(application.catalogue) {
    // The application set the folder's code page.
    CodePageChosen();
    // The site table must hold the database before a product is opened:
    // saving the product writes its state at every site.
    application.RunStartup();
    catalogue.ShowProductTab();
    if (const std::string missing = application.core.Folder().MissingMessage(); !missing.empty())
        std::cerr << "quillon-cli: " << missing << "\n";
}

void Session::SelectCompany(const std::string& utf8Name) {
    const int index = catalogue.FindCompany(ToCodePage(utf8Name, "the company name"));
    if (index < 0) throw UsageError("unknown company: " + utf8Name);
    catalogue.SelectCompany(index);
}

void Session::SelectProduct(const std::string& utf8Name) {
    const int index = catalogue.FindProduct(ToCodePage(utf8Name, "the product name"));
    if (index < 0) throw UsageError("unknown product: " + utf8Name);
    catalogue.SelectProduct(index);
}

void Session::OpenProduct(const std::string& utf8Company, const std::string& utf8Product) {
    SelectCompany(utf8Company);
    SelectProduct(utf8Product);
    // The callback returns true for every message it is given. A result that is not done becomes
    // Refused.
    const Outcome opened = catalogue.EditProduct([](const std::string&) { return true; });
    if (!opened.done) throw Refused("the product could not be opened");
}

} // namespace quillon::cli
