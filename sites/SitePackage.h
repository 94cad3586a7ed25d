#pragma once
// Reading and writing site package archives in memory (libzip).
//
// Member names come from outside. A member counts for a site only when its
// whole stored name is SiteName + "." + ext (letter case ignored) and ext is
// a known member kind (PackageMembers.h); other names (folder parts, "..",
// another site's name, unknown kinds) contribute nothing.
//
// Site packages hold small texts, so what one package may occupy is bounded:
// a member is refused when its kind appears more than once (which copy is
// meant cannot be known), when it is larger than kMemberLimit, when the
// members taken before it already fill kPackageLimit, or when its data is
// damaged. The sizes are checked against the ZIP directory before anything
// is inflated, and reading stops one byte past the declared size, so a
// forged header cannot make a member larger. Every refusal is described.
//
// A package file is opened once per reading: a file of up to kWholeReadLimit
// bytes is read into memory with one read and its archive read from there;
// a larger one is read through the open file.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct PackageMember {
    std::string name; // as stored in the archive
    std::string ext; // lower case, without the dot
    std::string bytes; // stored bytes (enciphered where the kind is)
};

// What reading a package refused, in words.
struct PackageReport {
    std::string unreadable; // why the whole package was refused
    std::vector<std::string> refused; // one sentence per refused member
    bool Clean() const { return unreadable.empty() && refused.empty(); }
    // Every refusal, joined by "; ".
    std::string Text() const;
};

// What reading a package learnt of the file itself: Problem()'s verdict on
// the bytes that were read, and the file's identity when they were read, so
// that checking the same unchanged file again needs no second opening.
struct PackageCheck {
    bool done = false; // the file was looked at
    std::string problem; // as Problem() gives it
    // Identity of the file read (all zero when it was missing).
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
};

class SitePackage {
public:
    // Uncompressed bytes one member, and all members of one package, may hold.
    static constexpr std::uint64_t kMemberLimit = 256ull * 1024;
    static constexpr std::uint64_t kPackageLimit = 1024ull * 1024;
    // Package files up to this size are read into memory whole.
    static constexpr std::uint64_t kWholeReadLimit = 4ull * 1024 * 1024;

    // The members of siteName's package (ext empty: every valid member; else
    // only the member of that extension). False when the file is missing or
    // not a readable archive (report->unreadable says why); members that
    // fail their checks are left out and listed in report->refused.
    static bool ReadMembers(const std::filesystem::path& package, std::string_view siteName,
                            std::vector<PackageMember>& members, std::string_view ext = {},
                            PackageReport* report = nullptr, PackageCheck* check = nullptr);

    // Why the package cannot serve its site at all (missing, not a readable
    // ZIP archive, no member); empty when it can.
    static std::string Problem(const std::filesystem::path& package);
    // The same, taken from known when the file is still the one it describes
    // (same device, inode, size, modification and change times); otherwise
    // the file is examined.
    static std::string Problem(const std::filesystem::path& package, const PackageCheck& known);

    // Writes an archive holding the given members under their names
    // (deflated), replacing the file atomically. False with *error set when
    // the archive cannot be written.
    static bool Write(const std::filesystem::path& package, const std::vector<PackageMember>& members,
                      std::string* error = nullptr);
};

} // namespace quillon
