// quillon-cli package build | cat
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/cli/Commands.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"

namespace quillon::cli {

namespace {

// Shared by "package --help" and by --help on either subcommand.
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] package SUBCOMMAND\n"
    "\n"
    "  build --site NAME --out FILE [--key KEY] [--code-page CP] SRC_DIR\n"
    "        builds a site package from the plain-text members NAME.sub, NAME.1,\n"
    "        NAME.cat, ... found in SRC_DIR (UTF-8 text); every kind but .cat,\n"
    "        .ca0, .caa and .cod is stored enciphered with the key\n"
    "  cat FILE EXT [--key KEY] [--code-page CP]\n"
    "        prints the plain lines of the member EXT of the package FILE\n"
    "\n"
    "Without --key the package key of the settings is used (Package_Key, or\n"
    "Package_Default_Key when it is empty); without --code-page the settings'\n"
    "code page (CP1252 when --key is given).\n";

// The key and code page: from the options, else from the data folder's
// settings (opening a session only when needed).
struct KeyAndCodePage {
    // Taken from --key, or from the settings through EffectivePackageKey.
    std::string key;
    // Checked by CodePage::Set before ResolveKey returns.
    std::string codePage;
};

// Each option may appear at most once. With --key, no session is opened and the code page defaults
// to CP1252; without it, a Session is opened only to read the key and code page from the settings.
// An explicit --code-page overrides either default, and CodePage::Set must accept the name before
// CodePageChosen runs.
KeyAndCodePage ResolveKey(const ParsedArgs& parsed, const GlobalOptions& options) {
    KeyAndCodePage result;
    const auto keys = parsed.All("key");
    const auto pages = parsed.All("code-page");
    if (keys.size() > 1 || pages.size() > 1) throw UsageError("--key and --code-page may be given once");
    if (!keys.empty()) {
        if (keys[0].empty()) throw UsageError("--key needs a non-empty value");
        result.key = keys[0];
        result.codePage = "CP1252";
    } else {
        Session session(options);
        result.key =
            EffectivePackageKey(session.app.Prefs().Package_Key, session.app.Prefs().Package_Default_Key);
        result.codePage = session.app.Prefs().Code_Page;
    }
    if (!pages.empty()) result.codePage = pages[0];
    if (!CodePage::Set(result.codePage)) throw UsageError("unknown code page: " + result.codePage);
    CodePageChosen();
    return result;
}

// UTF-8 text to member text: code page bytes, CR LF between lines, none
// after the last.
std::string MemberTextFrom(const std::string& utf8, const std::string& what) {
    // The conversion comes first, so the line-end handling below works on code page bytes rather
    // than UTF-8.
    const std::string bytes = ToCodePage(utf8, what);
    std::string text;
    // Leaves room for about one extra CR per 16 bytes, for text that uses bare LF line ends.
    text.reserve(bytes.size() + bytes.size() / 16);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // CR LF, a lone CR and a lone LF all become CR LF: "a\nb\r\nc\r" gives "a\r\nb\r\nc\r\n"
        // before the trim below.
        if (c == '\r') {
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
            text += "\r\n";
        } else if (c == '\n') {
            text += "\r\n";
        } else {
            text += c;
        }
    }
    // Only one trailing CR LF is removed, so "a\n\n" ends up as "a\r\n" and the empty last line is
    // kept.
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) text.resize(text.size() - 2);
    return text;
}

// Turns each matching file in SRC_DIR into one member and writes them all at once; any problem
// throws before SitePackage::Write, so no package file is started.
int Build(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"site", "out", "key", "code-page"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("package build takes one SRC_DIR");
    const std::string& site = parsed.Required("site");
    const std::string& out = parsed.Required("out");
    // The site name becomes part of each member's name, so it must be a plain file name.
    if (!IsPlainFileName(site)) throw UsageError("the site name must be a plain file name: " + site);
    const std::filesystem::path source = parsed.positional[0];
    std::error_code ec;
    if (!std::filesystem::is_directory(source, ec)) throw UsageError("no such folder: " + source.string());
    // The key is resolved only after the arguments and folder are checked, so bad input never
    // opens a session.
    const KeyAndCodePage key = ResolveKey(parsed, options);
    const std::string siteName = ToCodePage(site, "the site name");

    std::vector<std::filesystem::path> files;
    // Only regular files directly in SRC_DIR count, not subfolders; sorting fixes the member order
    // however the directory is listed.
    for (const auto& entry : std::filesystem::directory_iterator(source))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::vector<PackageMember> members;
    for (const auto& file : files) {
        std::string fileSite, ext;
        const std::string fileName = ToCodePage(file.filename().string(), "a file name");
        // Files whose name does not split into site and extension, or that belong to another site
        // (compared without case), are skipped without a message.
        if (!SplitMemberFileName(fileName, fileSite, ext) || !SameTextNoCase(fileSite, siteName)) continue;
        auto kind = FindMemberKind(ext);
        // Unknown extensions and kinds with an empty extension are skipped too.
        if (!kind || kind->ext.empty()) continue;
        // Two files matching one kind, such as "Site.sub" and "SITE.SUB", refuse the whole build.
        for (const auto& m : members)
            if (m.ext == kind->ext)
                throw Refused("two sources for the member " + std::string(kind->ext) + ": " + file.string());
        const std::string plain = MemberTextFrom(LoadFileAsString(file), file.string());
        PackageMember member;
        // The member is named from the site name given on the command line and the kind's own
        // extension, not from the source file's spelling.
        member.name = MemberFileName(siteName, kind->ext);
        member.ext = std::string(kind->ext);
        if (kind->plain) {
            member.bytes = plain;
        } else {
            // Any first byte deciphers; one derived from the text keeps builds reproducible.
            unsigned sum = static_cast<unsigned>(plain.size());
            // The seed starts at the text length and runs a base-31 hash over its bytes: for "ab",
            // 2*31+97 = 159, then 159*31+98 = 5027, whose low byte is 163.
            for (unsigned char c : plain) sum = sum * 31 + c;
            auto stored = EncipherMember(plain, key.key, static_cast<unsigned char>(sum));
            // An empty result means the text held a NUL byte, which a member cannot store.
            if (!stored) throw Refused(file.string() + ": a NUL byte cannot be stored in a package member");
            member.bytes = std::move(*stored);
        }
        members.push_back(std::move(member));
    }
    // A folder with no file for the site is refused rather than producing an empty package.
    if (members.empty()) throw Refused("no member of site " + site + " in " + source.string());
    std::string error;
    if (!SitePackage::Write(out, members, &error)) throw Refused("cannot write the package: " + error);
    return 0;
}

// Prints one member's text as UTF-8 lines, deciphering it first unless its kind is stored plain.
int Cat(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"key", "code-page"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.positional.size() != 2) throw UsageError("package cat takes FILE and EXT");
    const std::filesystem::path file = parsed.positional[0];
    std::string ext = parsed.positional[1];
    // A leading dot is optional: ".sub" and "sub" name the same kind.
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    auto kind = FindMemberKind(ext);
    if (!kind || kind->ext.empty()) throw UsageError("not a member kind: " + ext);
    const KeyAndCodePage key = ResolveKey(parsed, options);
    // The site name comes from the package file's stem, so "Foo.pkg" reads the members of site
    // "Foo"; only members of the requested kind are collected.
    const std::string siteName = ToCodePage(file.stem().string(), "the package name");
    std::vector<PackageMember> members;
    if (!SitePackage::ReadMembers(file, siteName, members, kind->ext))
        throw Refused("not a readable package: " + file.string());
    if (members.empty())
        throw Refused("no member " + file.stem().string() + "." + std::string(kind->ext) + " in " +
                      file.string());
    // Only the first matching member is printed; plain kinds are shown as stored, the others
    // deciphered with the resolved key.
    const std::string text =
        kind->plain ? members.front().bytes : DecipherMember(members.front().bytes, key.key);
    for (const std::string& line : SplitLines(text)) std::cout << ToUtf8(line) << "\n";
    return 0;
}

} // namespace

int RunPackageCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("package needs a subcommand (see package --help)");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    // Built only after the help check; the subcommand word is dropped.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "build") return Build(rest, options);
    if (args[0] == "cat") return Cat(rest, options);
    // Anything other than help, build or cat is a usage error.
    throw UsageError("unknown package subcommand: " + args[0]);
}

} // namespace quillon::cli
