#include "sites/SitePackage.h"

#include <zip.h>

#include <atomic>
#include <map>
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

// Reads the data of member index, at most size bytes: one byte more than
// declared means the data inflates beyond its header and is refused;
// reading to the end lets libzip check the CRC.
bool ReadEntry(zip_t* za, zip_uint64_t index, zip_uint64_t size, std::string& bytes, std::string& why) {
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za, index, 0));
    if (!file) {
        why = zip_strerror(za);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size) + 1);
    zip_uint64_t got = 0;
    while (got < size + 1) {
        zip_int64_t n = zip_fread(file.get(), bytes.data() + got, size + 1 - got);
        if (n < 0) {
            why = zip_file_strerror(file.get());
            return false;
        }
        if (n == 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    if (got != size) {
        why = got > size ? "its data is larger than its header says"
                         : "its data is shorter than its header says";
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    return true;
}

std::string ZipOpenError(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

} // namespace

std::string PackageReport::Text() const {
    std::string out = unreadable;
    for (const std::string& r : refused) {
        if (!out.empty()) out += "; ";
        out += r;
    }
    return out;
}

std::string SitePackage::Problem(const std::filesystem::path& package) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(package, ec))
        return "the package file " + package.filename().string() + " is missing";
    int err = 0;
    ZipHandle za(zip_open(package.c_str(), ZIP_RDONLY, &err));
    if (!za) return "the package is not a readable ZIP archive (" + ZipOpenError(err) + ")";
    if (zip_get_num_entries(za.get(), 0) < 1) return "the package holds no member";
    return {};
}

bool SitePackage::ReadMembers(const std::filesystem::path& package, std::string_view siteName,
                              std::vector<PackageMember>& members, std::string_view ext,
                              PackageReport* report) {
    members.clear();
    PackageReport local;
    PackageReport& out = report ? *report : local;
    out = {};
    std::error_code ec;
    if (!std::filesystem::is_regular_file(package, ec)) {
        out.unreadable = "the package file " + package.filename().string() + " is missing";
        return false;
    }
    int err = 0;
    ZipHandle za(zip_open(package.c_str(), ZIP_RDONLY, &err));
    if (!za) {
        out.unreadable = "the package is not a readable ZIP archive (" + ZipOpenError(err) + ")";
        return false;
    }
    std::string want;
    if (!ext.empty()) {
        want = OwnExtension(MemberFileName(siteName, ext), siteName);
        if (want.empty()) return true;
    }
    // First the directory: which entries are the site's members, and how
    // often each kind appears. Nothing is inflated yet.
    struct Candidate {
        zip_uint64_t index;
        std::string name;
        std::string ext;
        zip_uint64_t size;
    };
    std::vector<Candidate> candidates;
    std::map<std::string, int> seen; // kind -> entries of that kind
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), index, 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME)) continue;
        std::string memberExt = OwnExtension(st.name, siteName);
        if (memberExt.empty()) continue;
        if (!want.empty() && memberExt != want) continue;
        ++seen[memberExt];
        if (!(st.valid & ZIP_STAT_SIZE)) {
            out.refused.push_back("member " + Quoted(st.name) + " refused: its size is unknown");
            continue;
        }
        candidates.push_back({index, st.name, std::move(memberExt), st.size});
    }
    std::uint64_t total = 0;
    for (Candidate& c : candidates) {
        const int copies = seen[c.ext];
        if (copies > 1) {
            // Said once per kind.
            if (copies > 0) {
                out.refused.push_back("member " + Quoted(MemberFileName(siteName, c.ext)) +
                                      " refused: it appears " + std::to_string(copies) + " times");
                seen[c.ext] = -copies;
            }
            continue;
        }
        if (copies < 0) continue;
        if (c.size > kMemberLimit) {
            out.refused.push_back("member " + Quoted(c.name) + " refused: " + std::to_string(c.size) +
                                  " bytes exceed the member limit of " + std::to_string(kMemberLimit));
            continue;
        }
        if (total + c.size > kPackageLimit) {
            out.refused.push_back("member " + Quoted(c.name) + " refused: the package limit of " +
                                  std::to_string(kPackageLimit) + " bytes is reached");
            continue;
        }
        PackageMember member;
        member.name = std::move(c.name);
        member.ext = std::move(c.ext);
        std::string why;
        if (!ReadEntry(za.get(), c.index, c.size, member.bytes, why)) {
            out.refused.push_back("member " + Quoted(member.name) + " refused: " + why);
            continue;
        }
        total += c.size;
        members.push_back(std::move(member));
    }
    return true;
}

bool SitePackage::Write(const std::filesystem::path& package, const std::vector<PackageMember>& members,
                        std::string* error) {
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
