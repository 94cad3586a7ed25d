/*
 * Carries out a product save in three phases over a private staging folder under the products
 * folder. Stage writes each new file into the stage's product or company subfolder, Commit writes
 * a six-line journal of hex-encoded folder names, and Apply performs the folder renames and moves
 * the staged files into place. Commit and Recover both end in Apply, and each of Apply's steps
 * first checks what is already done, which lets Recover finish a save from the journal alone. A
 * flock on the lock file keeps each transaction's lifetime and each Recover run exclusive across
 * processes.
 */
#include "catalogue/SaveTransaction.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>

#include "core/text/FileIO.h"

namespace fs = std::filesystem;

namespace quillon {

namespace {

// Entries inside a staging folder: the journal file, the two subfolders holding staged product and
// company files, and the folder that takes displaced folders; all of them go when the staging
// folder is removed.
constexpr std::string_view kJournal = "journal";
// First journal line; Recover trusts a journal only when this line matches exactly.
constexpr std::string_view kJournalHeader = "quillon-save 1";
constexpr std::string_view kProductPart = "product";
constexpr std::string_view kCompanyPart = "company";
constexpr std::string_view kTrash = "trash";

// Encodes each byte as two lowercase hex digits, high nibble first, so "a/" becomes "612f"; the
// result holds no '/', newline or NUL, so any folder name fits on one journal line and serves as a
// file name in trash.
std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Reverses Hex and accepts only lowercase digits: an odd length or any other character, uppercase
// included, returns false, and out may then hold a partial result. An empty text gives an empty
// name and true.
bool Unhex(std::string_view text, std::string& out) {
    auto value = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// A name that stays inside its folder.
bool PlainName(std::string_view name) {
    // Rejects empty names, ".", "..", any '/' and any NUL, so parent / name always names a direct
    // child of parent.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// lstat does not follow a final symlink, so a dangling link still counts as present.
bool Exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// POSIX rename replaces an existing file target in one step and fails when the two paths lie on
// different file systems; any failure becomes an IoError carrying the errno text.
void Rename(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        throw IoError("Cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno));
}

// Syncing the folder itself makes the names created or renamed in it durable; a folder that cannot
// be opened is skipped without error.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The lock lasts as long as the returned descriptor stays open. O_NOFOLLOW makes open fail when
// the lock file is a symlink, and flock waits until no other open holds the lock; a wait cut short
// by a signal (EINTR) is retried.
int LockProducts(const fs::path& products) {
    ForceFolders(products);
    const fs::path file = products / SaveTransaction::kLockFile;
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw IoError("Cannot open " + file.string() + ": " + std::strerror(errno));
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // The reason is read before close, which may change errno.
        const std::string reason = std::strerror(errno);
        ::close(fd);
        throw IoError("Cannot lock " + file.string() + ": " + reason);
    }
    return fd;
}

void Unlock(int fd) {
    if (fd >= 0) ::close(fd); // closing drops the lock
}

// Errors are swallowed; a staging folder left behind without a valid journal is removed by Recover
// at the next start.
void RemoveAll(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
}

// Moves every file of the staged folder into target (created when missing).
void MoveStaged(const fs::path& staged, const fs::path& target) {
    std::error_code ec;
    // A missing staged folder means no file of that part was staged, since Stage creates it only
    // when staging.
    if (!fs::is_directory(staged, ec)) return;
    ForceFolders(target);
    bool moved = false;
    for (fs::directory_iterator it(staged, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Only regular files move; subfolders and links in the stage are dropped with it.
        if (!it->is_regular_file(ec)) continue;
        // The final name comes from ResolveNoCase, the same call Stage used to check the file in
        // place; a repeated run finds only the files not yet moved.
        Rename(it->path(), ResolveNoCase(target, name));
        moved = true;
    }
    // An iteration error ends the loop and is reported only after the files already reached have
    // been moved.
    if (ec) throw IoError("Cannot read " + staged.string() + ": " + ec.message());
    if (moved) SyncFolder(target);
}

// Renames folder from to to inside parent; a folder already at to is first
// moved aside into trash (a product deleted from the list but left on disk).
// Nothing happens when from is gone: the rename was made before.
void RenameFolder(const fs::path& parent, const std::string& from, const std::string& to,
                  const fs::path& trash) {
    if (from.empty() || from == to) return;
    const fs::path source = parent / from;
    // A missing source counts as done, so a repeated Apply skips renames finished before an
    // interruption.
    if (!Exists(source)) return;
    const fs::path target = parent / to;
    if (Exists(target)) {
        std::error_code ec;
        // Both names reach the same folder, so there is nothing to move.
        if (fs::equivalent(source, target, ec)) return;
        ForceFolders(trash);
        // The displaced folder goes into the stage's trash under the hex of its name, so it is
        // deleted along with the staging folder.
        Rename(target, trash / Hex(to));
    }
    Rename(source, target);
    SyncFolder(parent);
}

} // namespace

SaveTransaction::SaveTransaction(fs::path productsFolder, Folders folders)
    : products_(std::move(productsFolder)), folders_(std::move(folders)) {
    // The destination names must be single plain components, since they are joined onto the
    // products folder.
    for (const std::string* name : {&folders_.companyTo, &folders_.productTo})
        if (!PlainName(*name)) throw IoError("Invalid folder name \"" + *name + "\"");
    // The lock is taken before the stage exists, so a Recover in another process waits and never
    // treats this live stage as leftover.
    lockFd_ = LockProducts(products_);
    std::random_device random;
    // Two random_device draws and the process id seed the generator that names the stage.
    std::mt19937_64 gen((static_cast<uint64_t>(random()) << 32) ^ random() ^ ::getpid());
    for (int attempt = 0;; ++attempt) {
        // The name is kStagePrefix plus the hex of the number's decimal digits; the number 12
        // would give ".save-3132".
        fs::path stage = products_ / (std::string(kStagePrefix) + Hex(std::to_string(gen())));
        // mkdir creates the folder or fails atomically; EEXIST means the name is taken, and the
        // loop tries another number.
        if (::mkdir(stage.c_str(), 0700) == 0) {
            stage_ = std::move(stage);
            break;
        }
        // After more than 100 clashes, or on any other mkdir error, the constructor releases the
        // lock itself, because no destructor runs for a constructor that throws.
        if (errno != EEXIST || attempt > 100) {
            const std::string reason = std::strerror(errno);
            Unlock(lockFd_);
            throw IoError("Cannot create " + stage.string() + ": " + reason);
        }
    }
}

SaveTransaction::~SaveTransaction() {
    // Once committed, the stage belongs to Apply; when Apply threw, the stage and its journal stay
    // for Recover to finish.
    if (!committed_) RemoveAll(stage_);
    Unlock(lockFd_);
}

void SaveTransaction::Stage(std::string_view part, const fs::path& current, std::string_view name,
                            const Lines& lines, unsigned mode) {
    const fs::path folder = stage_ / part;
    ForceFolders(folder);
    // What would stop the file from being moved into place stops the save
    // now, before anything is committed.
    const fs::path target = ResolveNoCase(current, name);
    // lstat sees a symlink or folder in place as not a regular file, so the save fails now rather
    // than after the commit.
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) throw IoError("Cannot write " + target.string() + ": not a file");
        // The file in place keeps its permission bits.
        if (mode == 0) mode = st.st_mode & 07777;
    }
    // Moving files into an existing folder needs write and search permission on it; a folder that
    // does not exist yet passes, as Apply creates or renames it. The errno reported comes from the
    // second access call.
    if (::access(current.c_str(), F_OK) == 0 && ::access(current.c_str(), W_OK | X_OK) != 0)
        throw IoError("Cannot write " + target.string() + ": " + std::strerror(errno));
    // The staged copy keeps the name as passed; MoveStaged resolves the final name again when it
    // moves the file.
    SaveFileString(folder / std::string(name), JoinLines(lines), mode);
}

void SaveTransaction::StageProductFile(std::string_view name, const Lines& lines, unsigned mode) {
    // Before Commit the folders still carry their old names, so the file in place is looked up
    // under the from names when a rename is pending.
    const std::string& company = folders_.companyFrom.empty() ? folders_.companyTo : folders_.companyFrom;
    const std::string& product = folders_.productFrom.empty() ? folders_.productTo : folders_.productFrom;
    Stage(kProductPart, products_ / company / product, name, lines, mode);
}

void SaveTransaction::StageCompanyFile(std::string_view name, const Lines& lines, unsigned mode) {
    const std::string& company = folders_.companyFrom.empty() ? folders_.companyTo : folders_.companyFrom;
    Stage(kCompanyPart, products_ / company, name, lines, mode);
}

void SaveTransaction::Commit() {
    // The staged folders are synced first, so their files are on disk before the journal that
    // commits them is written.
    SyncFolder(stage_ / kProductPart);
    SyncFolder(stage_ / kCompanyPart);
    // Six lines: the header, the four names in hex, and "end", which Recover requires so that it
    // can tell a complete journal from a cut-off one.
    SaveLines(stage_ / kJournal,
              {std::string(kJournalHeader), Hex(folders_.companyFrom), Hex(folders_.companyTo),
               Hex(folders_.productFrom), Hex(folders_.productTo), "end"});
    // Set before Apply so that an Apply failure leaves the stage for Recover instead of letting
    // the destructor delete it.
    committed_ = true;
    Apply(products_, stage_, folders_);
}

void SaveTransaction::Apply(const fs::path& products, const fs::path& stage, const Folders& folders) {
    const fs::path trash = stage / kTrash;
    // The company folder is renamed first because the product folder is looked up inside the
    // company folder under its new name.
    RenameFolder(products, folders.companyFrom, folders.companyTo, trash);
    const fs::path company = products / folders.companyTo;
    // Creates the company folder when the company is new.
    ForceFolders(company);
    RenameFolder(company, folders.productFrom, folders.productTo, trash);
    // Product files go in after both renames, so they land in the folder under its final name.
    MoveStaged(stage / kProductPart, company / folders.productTo);
    MoveStaged(stage / kCompanyPart, company);
    // The save is complete once the journal is gone; the rest is litter.
    if (::unlink((stage / kJournal).c_str()) != 0 && errno != ENOENT)
        throw IoError("Cannot remove " + (stage / kJournal).string() + ": " + std::strerror(errno));
    // Makes the journal's removal durable before the rest of the stage is deleted.
    SyncFolder(stage);
    RemoveAll(stage);
}

int SaveTransaction::Recover(const fs::path& productsFolder) {
    std::error_code ec;
    // A missing products folder means nothing was ever saved; returning here avoids creating it
    // through LockProducts.
    if (!fs::is_directory(productsFolder, ec)) return 0;
    int lockFd = -1;
    try {
        // A lock held by another instance makes this call wait; a failure to open or lock ends
        // recovery quietly.
        lockFd = LockProducts(productsFolder);
    } catch (const IoError&) {
        return 0;
    }
    int finished = 0;
    std::vector<fs::path> stages;
    // Stages are gathered first and handled afterwards, so removing folders does not disturb the
    // directory iteration; symlinks named like a stage are skipped, since is_directory follows
    // links.
    for (fs::directory_iterator it(productsFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kStagePrefix, 0) == 0 && it->is_directory(ec) && !it->is_symlink(ec))
            stages.push_back(it->path());
    }
    for (const fs::path& stage : stages) {
        const Lines journal = LoadLines(stage / kJournal);
        Folders folders;
        // A journal cut off before "end" fails either the line count or the last-line check, so
        // its stage is treated as uncommitted.
        const bool valid = journal.size() == 6 && journal[5] == "end" && journal[0] == kJournalHeader &&
                           Unhex(journal[1], folders.companyFrom) && Unhex(journal[2], folders.companyTo) &&
                           Unhex(journal[3], folders.productFrom) && Unhex(journal[4], folders.productTo) &&
                           PlainName(folders.companyTo) && PlainName(folders.productTo) &&
                           (folders.companyFrom.empty() || PlainName(folders.companyFrom)) &&
                           (folders.productFrom.empty() || PlainName(folders.productFrom));
        if (!valid) {
            // Never committed (or not ours to trust): the old product stands.
            RemoveAll(stage);
            continue;
        }
        try {
            // Apply skips steps that are already done, so a save stopped at any point after the
            // journal was written can be finished here.
            Apply(productsFolder, stage, folders);
            ++finished;
        } catch (const IoError&) {
            // Left for the next start.
        }
    }
    Unlock(lockFd);
    return finished;
}

} // namespace quillon
