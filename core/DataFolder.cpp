/*
 * Finds, creates and fills the program's data folder. FromEnvironment gathers every input up
 * front. Resolve then picks a folder through Choose, and Prepare creates it and seeds it from the
 * defaults when it is missing or empty. In demo mode the demo files are added next, and finally
 * the required files are restored, with the ones that could not be recorded. Every relative name
 * goes through ResolveNoCase so existing components match regardless of letter case, and no copy
 * ever replaces an existing file.
 */
#include "core/DataFolder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "core/text/FileIO.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

// Unset and empty variables both give an empty string, which the callers treat as not set.
std::string EnvText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

fs::path ExecutableFolder() {
    std::error_code ec;
    // The program's own path is read from the Linux /proc link; when that fails, the current
    // directory stands in for the executable's folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return fs::current_path(ec);
    return exe.parent_path();
}

// A path that exists but is not a folder is not treated as empty, and neither is a folder whose
// listing fails, so neither of them is seeded.
bool IsMissingOrEmpty(const fs::path& folder) {
    std::error_code ec;
    auto st = fs::status(folder, ec);
    if (!fs::exists(st)) return true;
    if (!fs::is_directory(st)) return false;
    return fs::is_empty(folder, ec) && !ec;
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

// symlink_status makes a dangling link count as existing, so nothing is copied over it.
bool ExistsEntry(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

constexpr std::string_view kRequired[] = {
    DataFolder::kOsList, DataFolder::kLanguageList, DataFolder::kPadClassList,
    DataFolder::kStates, DataFolder::kEngineConfig,
};

// Creates folder (and its parents) when missing; seeds it when it was
// missing or is empty.
DataFolder Prepare(const fs::path& folder, const fs::path& defaults) {
    // A folder that already held files is never seeded.
    bool fresh = IsMissingOrEmpty(folder);
    std::error_code ec;
    fs::create_directories(folder, ec);
    // Success is judged by whether a folder is there, not by the error code alone, so a folder
    // that already exists passes.
    if (!IsFolder(folder))
        throw IoError("Cannot create the data folder " + folder.string() +
                      (ec ? ": " + ec.message() : std::string()));
    if (fresh && !defaults.empty()) DataFolder::Seed(folder, defaults);
    return DataFolder(folder);
}

} // namespace

DataFolderSources DataFolderSources::FromEnvironment(const std::string& homeArg, bool demo) {
    DataFolderSources s;
    s.homeArg = homeArg;
    s.demo = demo;
    s.envHome = EnvText("QUILLON_HOME");
    s.exeDir = ExecutableFolder();
    s.xdgDataHome = EnvText("XDG_DATA_HOME");
    s.userHome = EnvText("HOME");
    if (s.userHome.empty()) {
        // The password database is used only when HOME is unset or empty.
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) s.userHome = pw->pw_dir;
    }
    std::string defaults = EnvText("QUILLON_DEFAULTS");
    // For example, with the executable in /opt/q/bin and QUILLON_DEFAULTS unset, the defaults are
    // /opt/q/bin/../share/quillon/defaults.
    s.defaultsDir =
        !defaults.empty() ? fs::path(defaults) : s.exeDir / ".." / "share" / "quillon" / "defaults";
    std::string demoDir = EnvText("QUILLON_DEMO");
    s.demoDir = !demoDir.empty() ? fs::path(demoDir) : s.exeDir / ".." / "share" / "quillon" / "demo";
    return s;
}

DataFolder::DataFolder(fs::path root) {
    std::error_code ec;
    fs::path absolute = fs::absolute(root, ec);
    // If absolute() fails, the given path is used as it is. For example, "/data/q/" normalizes to
    // a path with an empty last component, and the step below turns it into "/data/q".
    root_ = (ec ? root : absolute).lexically_normal();
    // Keep the folder itself, not "folder/" with an empty last component.
    if (!root_.has_filename() && root_.has_parent_path() && root_ != root_.root_path())
        root_ = root_.parent_path();
}

namespace {

DataFolder Choose(const DataFolderSources& s) {
    // An explicitly named folder is used in demo mode too.
    if (!s.homeArg.empty()) return Prepare(s.homeArg, s.defaultsDir);
    if (!s.envHome.empty()) return Prepare(s.envHome, s.defaultsDir);
    // The executable's folder is taken as it is: no Prepare, no seeding.
    if (!s.exeDir.empty() && !s.demo) {
        if (ExistsEntry(ResolveNoCase(s.exeDir, DataFolder::kPrefs)) ||
            IsFolder(ResolveNoCase(s.exeDir, "Sites")))
            return DataFolder(s.exeDir);
    }
    fs::path base;
    // A relative XDG_DATA_HOME is ignored. For example, with HOME "/home/u" in demo mode, the
    // folder becomes /home/u/.local/share/quillon-demo.
    if (!s.xdgDataHome.empty() && fs::path(s.xdgDataHome).is_absolute())
        base = s.xdgDataHome;
    else if (!s.userHome.empty())
        base = fs::path(s.userHome) / ".local" / "share";
    else
        throw IoError("No data folder: neither XDG_DATA_HOME nor HOME is set");
    return Prepare(base / (s.demo ? "quillon-demo" : "quillon"), s.defaultsDir);
}

} // namespace

DataFolder DataFolder::Resolve(const DataFolderSources& s) {
    DataFolder folder = Choose(s);
    // The demo files are added to the chosen folder even when it already existed; Seed skips the
    // files it already has.
    if (s.demo && !s.demoDir.empty()) Seed(folder.root_, s.demoDir);
    folder.missing_ = RestoreRequired(folder.root_, s.defaultsDir);
    return folder;
}

std::span<const std::string_view> DataFolder::RequiredFiles() { return kRequired; }

std::vector<std::string> DataFolder::RestoreRequired(const fs::path& folder, const fs::path& defaults) {
    std::vector<std::string> missing;
    for (std::string_view name : kRequired) {
        const fs::path target = ResolveNoCase(folder, name);
        if (ExistsEntry(target)) continue;
        // With no defaults folder, every required file that is absent is reported as missing.
        const fs::path source = defaults.empty() ? fs::path() : ResolveNoCase(defaults, name);
        std::error_code ec;
        if (source.empty() || !fs::is_regular_file(source, ec)) {
            missing.emplace_back(name);
            continue;
        }
        // A folder that cannot take the copy (read-only, say) reports the
        // file as missing. skip_existing: a file made meanwhile stays.
        fs::create_directories(target.parent_path(), ec);
        // After a failed copy, the target is checked again, so a file that appeared meanwhile
        // counts as present.
        if (ec || !fs::copy_file(source, target, fs::copy_options::skip_existing, ec) || ec)
            if (!ExistsEntry(target)) missing.emplace_back(name);
    }
    return missing;
}

std::string DataFolder::MissingMessage() const {
    if (missing_.empty()) return {};
    std::string text = "The data folder " + root_.string() + " lacks ";
    for (size_t i = 0; i < missing_.size(); ++i) {
        // For example, three missing names give "a, b and c", and a single name gets no separator.
        if (i) text += i + 1 == missing_.size() ? " and " : ", ";
        text += missing_[i];
    }
    text += ", and no installed defaults hold ";
    text += missing_.size() == 1 ? "it" : "them";
    text +=
        ". Products cannot name their operating systems, languages or categories until "
        "these lists are put back (from another data folder or a new installation).";
    return text;
}

DataFolder DataFolder::Locate(const std::string& homeArg, bool demo) {
    return Resolve(DataFolderSources::FromEnvironment(homeArg, demo));
}

std::string DataFolder::NoSitesMessage(const fs::path& sitesFolder) {
    return "There is no site database in " + sitesFolder.string() +
           ". To get one, set the database server, account name and account key in "
           "Preferences and update the site database (Tools > Update Site Database, or "
           "quillon-cli sites update), or copy the site packages (*.dat) and their index "
           "sites.dat into that folder. To try the program on simulated sites, start it "
           "with --demo.";
}

int DataFolder::Seed(const fs::path& folder, const fs::path& defaults) {
    std::error_code ec;
    if (!IsFolder(defaults)) return 0;
    int copied = 0;
    fs::recursive_directory_iterator it(defaults, fs::directory_options::skip_permission_denied, ec);
    if (ec) return 0;
    // An error while iterating ends the walk and returns the count so far.
    for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        const fs::directory_entry& entry = *it;
        auto st = entry.symlink_status(ec);
        // Links and other non-regular entries are skipped.
        if (ec || !fs::is_regular_file(st)) continue;
        std::string relative = entry.path().lexically_relative(defaults).generic_string();
        fs::path target = ResolveNoCase(folder, relative);
        if (ExistsEntry(target)) continue;
        // Parents may exist under another letter case; resolve them the same way.
        fs::path parentRel = fs::path(relative).parent_path();
        // The parent is resolved regardless of letter case, so an existing "Resources" folder
        // receives "resources/os.txt".
        if (!parentRel.empty()) {
            fs::path parent = ResolveNoCase(folder, parentRel.generic_string());
            ForceFolders(parent);
            target = parent / entry.path().filename();
        }
        std::error_code copyEc;
        // A failed copy throws, and the files copied before it stay in place.
        fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, copyEc);
        if (copyEc)
            throw IoError("Cannot copy " + entry.path().string() + " to " + target.string() + ": " +
                          copyEc.message());
        ++copied;
    }
    return copied;
}

std::string DataFolder::PathText() const {
    std::string text = root_.string();
    // For example, "/data/q" becomes "/data/q/", while the root "/" stays "/".
    if (text.empty() || text.back() != '/') text += '/';
    return text;
}

fs::path DataFolder::Path(std::string_view relative) const {
    // Trailing slashes and backslashes are stripped, so "Submits/" names the folder itself and "/"
    // alone gives the root.
    while (!relative.empty() && (relative.back() == '/' || relative.back() == '\\'))
        relative.remove_suffix(1);
    if (relative.empty()) return root_;
    return ResolveNoCase(root_, relative);
}

bool DataFolder::Exists(std::string_view relative) const { return ExistsEntry(Path(relative)); }

} // namespace quillon
