#pragma once
// ZIP archives on libzip: member count, extraction into one flat folder,
// reading a member into memory, and creating an archive from a list of files.
//
// Member names come from outside (downloaded archives), so extraction treats
// them as untrusted: only the base name of a member is used, and only when it
// is a plain file name; a member whose declared size exceeds the member limit,
// or whose data inflates beyond its declared size, is refused. Extracted files
// are written to a temporary file in the target folder and renamed over the
// target, so a refused or broken member never leaves a partial file.
//
// One object may be shared between threads: its operations run one at a time.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class ZipArchive {
public:
    static constexpr std::uint64_t kDefaultMemberLimit = 256ull * 1024 * 1024;

    // Largest uncompressed member size that Extract and ReadMember accept.
    void SetMemberLimit(std::uint64_t bytes);
    std::uint64_t MemberLimit() const;

    // Number of members; 0 when the file is missing or not a readable archive.
    int MemberCount(const std::filesystem::path& archive);

    // Extracts the members matching pattern into folder (created if missing),
    // flat, overwriting files of the same name. "*.*" means every member;
    // any other pattern is one member file name, matched against the member's
    // base name (exactly, or else without regard to ASCII letter case).
    // Folder entries are skipped. Returns true when at least one member
    // matched and every matching member was written; refused members are
    // skipped (the others are still extracted) and described in *error.
    bool Extract(const std::filesystem::path& archive, std::string_view pattern,
                 const std::filesystem::path& folder, std::string* error = nullptr);

    // The bytes of one member (matched as by Extract), with the same size
    // checks. False (bytes emptied) when it is missing, refused or unreadable.
    bool ReadMember(const std::filesystem::path& archive, std::string_view name, std::string& bytes,
                    std::string* error = nullptr);

    // Creates archive (replacing an existing file) holding each listed file
    // under its base name: stored for the already-compressed kinds
    // (IsStoredExtension), deflated otherwise. False, and no archive written,
    // when the list is empty or a file cannot be read.
    bool Add(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
             std::string* error = nullptr);

    // True for the extensions whose files are stored without compression:
    // gif png z zip zoo arc lzh arj taz tgz lha rar ace cab gz gzip jar (any case).
    static bool IsStoredExtension(std::string_view fileName);

    // The name under which a member is extracted: its part after the last '/'
    // or '\\', when that is a plain file name (not empty, not "." or "..", no
    // drive colon, no control characters); "" otherwise.
    static std::string SafeMemberName(std::string_view memberName);

private:
    mutable std::mutex mutex_;
    std::uint64_t memberLimit_ = kDefaultMemberLimit;
};

} // namespace quillon
