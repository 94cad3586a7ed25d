#pragma once
// An advisory lock (flock) held on a folder for as long as the object lives,
// marking the folder as in use by this running instance. Another process,
// or another FolderLock of the same process, sees it through FolderInUse.
#include <filesystem>

namespace quillon {

class FolderLock {
public:
    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;

    // Creates folder when missing (not following a link) and locks it
    // without waiting. False when it cannot be created or is locked already.
    bool Acquire(const std::filesystem::path& folder);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace quillon
