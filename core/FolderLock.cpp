/*
 * Holds an exclusive, non-blocking flock on the folder's own descriptor, so the lock lasts exactly
 * as long as fd_ stays open. Acquire first drops any earlier lock and stores the descriptor only
 * after flock succeeds; Release, the destructor and move-assignment close it and reset fd_ to -1.
 */
#include "core/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace quillon {

FolderLock::~FolderLock() { Release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

bool FolderLock::Acquire(const std::filesystem::path& folder) {
    Release();
    // EEXIST is accepted so an existing folder is reused; mode 0700 applies only to a newly made
    // one.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // O_NOFOLLOW: a link planted under the folder's name is not locked or used.
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void FolderLock::Release() {
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace quillon
