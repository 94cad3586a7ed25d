/*
 * Decides whether a downloaded package file may replace a site's package, giving a reason or an
 * empty string. It checks in two passes. First libzip lists the entry names, and each name must
 * pass ForeignName. Then the archive is closed and handed to SitePackage::ReadMembers, whose
 * result and report decide the rest.
 */
#include "sites/DownloadedPackage.h"

#include <zip.h>

#include <memory>
#include <vector>

#include "core/text/TextHelpers.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"

namespace quillon {

namespace {

// The unique_ptr's deleter: zip_discard closes the archive without writing anything back, which
// fits a handle opened read-only.
struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};

// Why the entry name is not one of siteName's members; "" when it is.
std::string ForeignName(const std::string& entry, std::string_view siteName) {
    if (entry.find_first_of("/\\") != std::string::npos) return "it names a folder";
    std::string site, ext;
    if (!SplitMemberFileName(entry, site, ext) || !SameTextNoCase(site, siteName))
        return "it is not a member of " + std::string(siteName);
    const auto kind = FindMemberKind(ext);
    // A page number outside the loader's list comes back from FindMemberKind with an empty ext, so
    // it is refused here as well.
    if (!kind || kind->ext.empty()) return "it is no member kind";
    return {};
}

} // namespace

std::string DownloadedPackage::Problem(const std::filesystem::path& package, std::string_view siteName) {
    int code = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(package.c_str(), ZIP_RDONLY, &code));
    if (!za) return "not a readable archive";
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 1) return "an archive without members";
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (!name) return "an archive whose directory cannot be read";
        const std::string why = ForeignName(name, siteName);
        if (!why.empty()) return "the entry \"" + std::string(name) + "\" does not belong: " + why;
    }
    // Closed before ReadMembers opens the same file on its own.
    za.reset();
    std::vector<PackageMember> members;
    PackageReport report;
    if (!SitePackage::ReadMembers(package, siteName, members, {}, &report))
        return report.unreadable.empty() ? "not a readable archive" : report.unreadable;
    if (!report.refused.empty()) return report.Text();
    if (members.empty()) return "an archive without members";
    return {};
}

} // namespace quillon
