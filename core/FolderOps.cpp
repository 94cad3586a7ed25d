#include "core/FolderOps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "core/text/TextHelpers.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

fs::file_status EntryStatus(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec);
}

// The entries directly in folder; empty when it cannot be listed.
std::vector<fs::path> ListFolder(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    return entries;
}

bool RemoveEntry(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec); // removes a link itself, never its target
    return !ec;
}

// Deletes every non-folder entry of folder and, recursively, of its real
// sub-folders (links to folders are removed as links).
bool DeleteFilesIn(const fs::path& folder) {
    bool ok = true;
    for (const fs::path& entry : ListFolder(folder)) {
        if (fs::is_directory(EntryStatus(entry)))
            ok = DeleteFilesIn(entry) && ok;
        else
            ok = RemoveEntry(entry) && ok;
    }
    return ok;
}

bool RemoveIfEmpty(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_empty(folder, ec) || ec) return false;
    return RemoveEntry(folder);
}

// Instance temporary folders are "Temp" and digits; a user's folder such as
// "Templates" must never be emptied.
bool StartsWithTemp(const std::string& name) {
    return name.size() > 4 && SameTextNoCase(std::string_view(name).substr(0, 4), "Temp") &&
           AllCharsIn(std::string_view(name).substr(4), "0123456789");
}

// "link/" would name the link's target; the entry itself is wanted.
fs::path WithoutTrailingSeparator(fs::path path) {
    while (!path.has_filename() && path.has_parent_path() && path != path.root_path())
        path = path.parent_path();
    return path;
}

bool SameFolder(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return a.lexically_normal() == b.lexically_normal();
}

} // namespace

bool ClearTemp(const fs::path& folder) {
    const fs::path tempFolder = WithoutTrailingSeparator(folder);
    if (!fs::is_directory(EntryStatus(tempFolder))) return !fs::exists(EntryStatus(tempFolder));
    bool ok = true;
    for (const fs::path& entry : ListFolder(tempFolder))
        if (!fs::is_directory(EntryStatus(entry))) ok = RemoveEntry(entry) && ok;
    return ok;
}

bool DeleteFolder(const fs::path& given) {
    const fs::path folder = WithoutTrailingSeparator(given);
    fs::file_status st = EntryStatus(folder);
    if (!fs::exists(st)) return true;
    if (!fs::is_directory(st)) return fs::is_symlink(st) ? RemoveEntry(folder) : false;
    bool ok = DeleteFilesIn(folder);
    return RemoveIfEmpty(folder) && ok;
}

bool FolderInUse(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    bool inUse = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops the probe lock when it was taken
    return inUse;
}

void FindUnnecessaryFiles(const fs::path& dataFolder, const fs::path& ownTemp) {
    for (const fs::path& entry : ListFolder(dataFolder)) {
        if (!StartsWithTemp(entry.filename().string())) continue;
        if (!fs::is_directory(EntryStatus(entry))) continue; // links and files stay
        if (!SameFolder(entry, ownTemp) && FolderInUse(entry)) continue;
        DeleteFilesIn(entry);
        RemoveIfEmpty(entry);
    }
}

} // namespace quillon
