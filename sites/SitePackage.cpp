#include "sites/SitePackage.h"

#include <zip.h>

#include <atomic>
#include <system_error>
#include <unistd.h>

#include "core/text/TextHelpers.h"
#include "sites/PackageMembers.h"

namespace quillon {

namespace {

struct ZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

struct FileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// The canonical extension of a member name that belongs to siteName, or ""
// when the name does not belong to it.
std::string OwnExtension(std::string_view name, std::string_view siteName) {
    if (siteName.empty() || name.size() <= siteName.size() + 1) return {};
    if (name.find_first_of("/\\") != std::string_view::npos) return {};
    if (name[siteName.size()] != '.') return {};
    if (!SameTextNoCase(name.substr(0, siteName.size()), siteName)) return {};
    std::string_view ext = name.substr(siteName.size() + 1);
    auto kind = FindMemberKind(ext);
    // Only the kinds the loader takes are package members.
    if (!kind || kind->ext.empty()) return {};
    return std::string(kind->ext);
}

bool ReadEntry(zip_t* za, zip_uint64_t index, zip_uint64_t size, std::string& bytes) {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za, index, 0));
    if (!file) return false;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    zip_uint64_t got = 0;
    // One byte more than declared: data that inflates beyond its declared
    // size is refused; reading to the end lets libzip check the CRC.
    while (got < size + 1) {
        zip_int64_t n = zip_fread(file.get(), bytes.data() + got, size + 1 - got);
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    if (got != size) return false;
    bytes.resize(static_cast<std::size_t>(size));
    return true;
}

} // namespace

bool SitePackage::ReadMembers(const std::filesystem::path& package, std::string_view siteName,
                              std::vector<PackageMember>& members, std::string_view ext) {
    members.clear();
    int err = 0;
    ZipHandle za(zip_open(package.c_str(), ZIP_RDONLY, &err));
    if (!za) return false;
    std::string want;
    if (!ext.empty()) {
        want = OwnExtension(MemberFileName(siteName, ext), siteName);
        if (want.empty()) return true;
    }
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)) continue;
        std::string memberExt = OwnExtension(st.name, siteName);
        if (memberExt.empty()) continue;
        if (!want.empty() && memberExt != want) continue;
        if (st.size > kMemberLimit) continue;
        PackageMember member;
        member.name = st.name;
        member.ext = std::move(memberExt);
        if (!ReadEntry(za.get(), index, st.size, member.bytes)) continue;
        members.push_back(std::move(member));
    }
    return true;
}

bool SitePackage::Write(const std::filesystem::path& package,
                        const std::vector<PackageMember>& members, std::string* error) {
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    if (members.empty()) return fail("a package needs at least one member");
    static std::atomic<unsigned> counter{0};
    std::filesystem::path temp = package;
    temp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int err = 0;
    zip_t* za = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string text = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        return fail(package.string() + ": " + text);
    }
    for (const PackageMember& member : members) {
        zip_source_t* src = zip_source_buffer(za, member.bytes.data(), member.bytes.size(), 0);
        if (!src) {
            std::string text = zip_strerror(za);
            zip_discard(za);
            return fail(text);
        }
        zip_int64_t idx = zip_file_add(za, member.name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (idx < 0) {
            zip_source_free(src);
            std::string text = zip_strerror(za);
            zip_discard(za);
            return fail(member.name + ": " + text);
        }
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(za) != 0) {
        std::string text = zip_strerror(za);
        zip_discard(za);
        std::error_code ec;
        std::filesystem::remove(temp, ec);
        return fail(package.string() + ": " + text);
    }
    std::error_code ec;
    std::filesystem::rename(temp, package, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return fail(package.string() + ": " + ec.message());
    }
    return true;
}

} // namespace quillon
