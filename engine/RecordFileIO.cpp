/*
 * Writes record files with POSIX calls: appends, flushes, a replace through a temporary file and
 * rename, an in-place overwrite and a folder flush. Each failure is turned by Fail into an IoError
 * naming the path and the system's error text. Writes go through loops that carry on after partial
 * writes and EINTR. RecordSync::Disk adds fdatasync or fsync; System skips them.
 */
#include "engine/RecordFileIO.h"

#include "core/text/UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/text/FileIO.h"

namespace quillon {
namespace {

[[noreturn]] void Fail(const char* what, const std::filesystem::path& path, int err) {
    throw IoError(std::string(what) + " " + path.string() + ": " + std::strerror(err));
}

// Loops because write may take fewer bytes than offered; false leaves errno as the failing write
// set it. Empty data returns true without writing.
bool WriteWhole(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// The process id plus a process-wide counter keep concurrent replaces of one target apart, as
// ".list.txt.4121.0.tmp", then ".4121.1.tmp".
std::string TempName(const std::filesystem::path& path) {
    static std::atomic<unsigned long> counter{0};
    return "." + path.filename().string() + "." + std::to_string(::getpid()) + "." +
           std::to_string(counter.fetch_add(1)) + ".tmp";
}

} // namespace

void AppendRecordText(const std::filesystem::path& path, std::string_view text, RecordSync sync) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (fd.get() < 0) Fail("Cannot append to", path, errno);
    AppendRecordText(fd.get(), path, text, sync);
    // A failing close is reported as a failed append as well.
    if (fd.Close() != 0) Fail("Cannot append to", path, errno);
}

void AppendRecordText(int fd, const std::filesystem::path& path, std::string_view text, RecordSync sync) {
    if (!WriteWhole(fd, text)) Fail("Cannot append to", path, errno);
    if (sync == RecordSync::Disk && ::fdatasync(fd) != 0) Fail("Cannot append to", path, errno);
}

void SyncRecordFile(const std::filesystem::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) Fail("Cannot flush", path, errno);
    if (::fdatasync(fd.get()) != 0) Fail("Cannot flush", path, errno);
    if (fd.Close() != 0) Fail("Cannot flush", path, errno);
}

void ReplaceRecordFile(const std::filesystem::path& path, std::string_view text, RecordSync sync) {
    const auto folder = path.parent_path();
    const auto temp = folder / TempName(path);
    // The temporary file sits in the target's folder, so the rename stays within one file system.
    UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (fd.get() < 0) Fail("Cannot write", path, errno);
    // err is taken before close and unlink can change errno; the temporary file is removed and the
    // target stays as it was.
    auto abandon = [&](int err) {
        fd.Close();
        ::unlink(temp.c_str());
        Fail("Cannot write", path, err);
    };
    if (!WriteWhole(fd.get(), text)) abandon(errno);
    if (sync == RecordSync::Disk && ::fsync(fd.get()) != 0) abandon(errno);
    if (fd.Close() != 0) abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) abandon(errno);
    // Flushes the folder so the renamed entry itself survives a power loss.
    if (sync == RecordSync::Disk) SyncFolder(folder);
}

void OverwriteRecordFile(const std::filesystem::path& path, std::string_view text) {
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    int f = ::open(path.c_str(), flags, 0666);
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link; the link is unlinked and a regular
    // file created in its place.
    if (f < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0) f = ::open(path.c_str(), flags, 0666);
    UniqueFd fd(f);
    if (fd.get() < 0) Fail("Cannot write", path, errno);
    // Cut only a file that was longer: a new file, or one written over with
    // as much text, needs no truncation (on ext4 a journalled change of the
    // file's metadata, the dearest step here).
    struct stat st {};
    // When fstat fails the file is cut anyway. A 500-byte file written with 300 bytes is cut to
    // 300.
    const bool longer = ::fstat(fd.get(), &st) != 0 || st.st_size > static_cast<off_t>(text.size());
    size_t done = 0;
    while (done < text.size()) {
        // pwrite at explicit offsets from 0 writes over the former contents from the start.
        ssize_t n = ::pwrite(fd.get(), text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("Cannot write", path, errno);
        }
        done += static_cast<size_t>(n);
    }
    if (longer && ::ftruncate(fd.get(), static_cast<off_t>(text.size())) != 0)
        Fail("Cannot write", path, errno);
    if (fd.Close() != 0) Fail("Cannot write", path, errno);
}

void SyncFolder(const std::filesystem::path& folder) {
    // An empty folder means the current directory; open and fsync failures are ignored.
    UniqueFd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

} // namespace quillon
