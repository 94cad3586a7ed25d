#pragma once
// Reading and writing site package archives in memory (libzip).
//
// Member names come from outside. A member counts for a site only when its
// whole stored name is SiteName + "." + ext (letter case ignored), ext is a
// known member kind (PackageMembers.h), and its size is within the member
// limit; anything else (folder parts, "..", another site's name, unknown
// kinds, oversized or damaged data) contributes nothing.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct PackageMember {
    std::string name;    // as stored in the archive
    std::string ext;     // lower case, without the dot
    std::string bytes;   // stored bytes (enciphered where the kind is)
};

class SitePackage {
public:
    static constexpr std::uint64_t kMemberLimit = 16ull * 1024 * 1024;

    // The members of siteName's package (ext empty: every valid member; else
    // only the member of that extension). False when the file is missing or
    // not a readable archive; members that fail their checks are left out.
    static bool ReadMembers(const std::filesystem::path& package, std::string_view siteName,
                            std::vector<PackageMember>& members, std::string_view ext = {});

    // Writes an archive holding the given members under their names
    // (deflated), replacing the file atomically. False with *error set when
    // the archive cannot be written.
    static bool Write(const std::filesystem::path& package,
                      const std::vector<PackageMember>& members, std::string* error = nullptr);
};

} // namespace quillon
