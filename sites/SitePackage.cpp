#include "sites/SitePackage.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/TextHelpers.h"
#include "core/text/UniqueFd.h"
#include "sites/PackageDirectory.h"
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
bool ReadEntryThroughLibzip(zip_t* za, zip_uint64_t index, zip_uint64_t size, std::string& bytes,
                            std::string& why) {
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

// One raw inflate stream per thread, reset for every member: libzip would
// set up a new stream with its 32 KB window for each member it inflates.
class RawInflater {
public:
    RawInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
    RawInflater(const RawInflater&) = delete;
    RawInflater& operator=(const RawInflater&) = delete;
    ~RawInflater() {
        if (ready_) inflateEnd(&stream_);
    }

    // Inflates in into out, at most limit bytes (both below 4 GiB); false
    // with why when the data is damaged or ends too early. Data that would
    // inflate beyond limit stops there (out then holds limit bytes).
    bool Inflate(std::string_view in, std::string& out, std::size_t limit, std::string& why) {
        if (!ready_ || inflateReset(&stream_) != Z_OK) {
            why = "the decompressor cannot be set up";
            return false;
        }
        out.resize(limit);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream_.avail_in = static_cast<uInt>(in.size());
        stream_.next_out = reinterpret_cast<Bytef*>(out.data());
        stream_.avail_out = static_cast<uInt>(limit);
        const int result = inflate(&stream_, Z_FINISH);
        const bool full = stream_.avail_out == 0;
        out.resize(limit - stream_.avail_out);
        if (result == Z_STREAM_END || full) return true;
        why = result == Z_BUF_ERROR ? "its compressed data ends too early" : "its compressed data is damaged";
        return false;
    }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// The checks of a member's data: its declared size, then its CRC.
bool CheckEntryData(const std::string& bytes, std::uint64_t size, std::uint32_t crc, std::string& why) {
    if (bytes.size() != size) {
        why = bytes.size() > size ? "its data is larger than its header says"
                                  : "its data is shorter than its header says";
        return false;
    }
    const uLong actual = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
                               static_cast<uInt>(bytes.size()));
    if (actual != crc) {
        why = "CRC error";
        return false;
    }
    return true;
}

// Inflates a deflated member (size below kWholeReadLimit) and checks it.
bool InflateEntry(std::string_view stored, std::uint64_t size, std::uint32_t crc, std::string& bytes,
                  std::string& why) {
    thread_local RawInflater inflater;
    if (!inflater.Inflate(stored, bytes, static_cast<std::size_t>(size) + 1, why)) return false;
    return CheckEntryData(bytes, size, crc, why);
}

// Reads member index as ReadEntryThroughLibzip does, with the same checks
// (declared size, CRC). Stored and deflated members that are not encrypted
// are taken raw and inflated here; any other kind is left to libzip.
bool ReadEntry(zip_t* za, const zip_stat_t& st, std::string& bytes, std::string& why) {
    const zip_uint64_t size = st.size;
    const bool raw = (st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD) &&
                     (st.valid & ZIP_STAT_CRC) && (st.valid & ZIP_STAT_ENCRYPTION_METHOD) &&
                     st.encryption_method == ZIP_EM_NONE &&
                     (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE) &&
                     st.comp_size <= SitePackage::kWholeReadLimit && size < SitePackage::kWholeReadLimit;
    if (!raw) return ReadEntryThroughLibzip(za, st.index, size, bytes, why);
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(za, st.index, ZIP_FL_COMPRESSED));
    if (!file) {
        why = zip_strerror(za);
        return false;
    }
    std::string stored(static_cast<std::size_t>(st.comp_size), '\0');
    zip_uint64_t got = 0;
    while (got < st.comp_size) {
        zip_int64_t n = zip_fread(file.get(), stored.data() + got, st.comp_size - got);
        if (n < 0) {
            why = zip_file_strerror(file.get());
            return false;
        }
        if (n == 0) break;
        got += static_cast<zip_uint64_t>(n);
    }
    if (got != st.comp_size) {
        why = "its stored data is shorter than its header says";
        return false;
    }
    if (st.comp_method == ZIP_CM_STORE) {
        bytes = std::move(stored);
        return CheckEntryData(bytes, size, st.crc, why);
    }
    return InflateEntry(stored, size, st.crc, bytes, why);
}

// Reads an entry of a package whose directory was read directly: the same
// steps and checks as ReadEntry's, on the bytes already in memory.
bool ReadDirectEntry(const PackageDirectory::Entry& entry, std::string& bytes, std::string& why) {
    if (!entry.deflated) {
        bytes.assign(entry.data);
        return CheckEntryData(bytes, entry.size, entry.crc, why);
    }
    return InflateEntry(entry.data, entry.size, entry.crc, bytes, why);
}

std::string ZipOpenError(int code) {
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string text = zip_error_strerror(&ze);
    zip_error_fini(&ze);
    return text;
}

std::string Quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

std::string MissingText(const std::filesystem::path& package) {
    return "the package file " + package.filename().string() + " is missing";
}

std::string UnreadableText(int code) {
    return "the package is not a readable ZIP archive (" + ZipOpenError(code) + ")";
}

void Identify(const struct stat& st, PackageCheck& check) {
    check.device = static_cast<std::uint64_t>(st.st_dev);
    check.inode = static_cast<std::uint64_t>(st.st_ino);
    check.size = static_cast<std::uint64_t>(st.st_size);
    check.modifiedSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    check.modifiedNsec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    check.changedSec = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    check.changedNsec = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
}

bool SameFile(const struct stat& st, const PackageCheck& check) {
    PackageCheck now;
    Identify(st, now);
    return now.device == check.device && now.inode == check.inode && now.size == check.size &&
           now.modifiedSec == check.modifiedSec && now.modifiedNsec == check.modifiedNsec &&
           now.changedSec == check.changedSec && now.changedNsec == check.changedNsec;
}

// An opened package: the archive, read from the file's bytes in memory or,
// for a large file, from the open file. data must outlive za and entries
// (declared first, destroyed last). An archive of the plain kind in memory
// has its directory read directly (entries; no za).
struct OpenedPackage {
    std::vector<char> data;
    std::vector<PackageDirectory::Entry> entries;
    bool direct = false;
    ZipHandle za;
    std::string problem; // why there is no archive
};

// Opens package once: the file must be a regular file (else it counts as
// missing); its bytes are read with one read when it is small. Fills
// check's identity of the file that was read.
bool OpenPackage(const std::filesystem::path& package, OpenedPackage& out, PackageCheck* check) {
    UniqueFd fd(::open(package.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.get() < 0) {
        // A regular file that cannot be opened is no readable archive; any
        // other failure means there is no package file.
        const bool file = ::stat(package.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        out.problem = file ? UnreadableText(ZIP_ER_OPEN) : MissingText(package);
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        out.problem = MissingText(package);
        return false;
    }
    if (check) Identify(st, *check);
    const bool whole = static_cast<std::uint64_t>(st.st_size) <= SitePackage::kWholeReadLimit;
    if (whole) {
        out.data.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < out.data.size()) {
            const ssize_t n = ::read(fd.get(), out.data.data() + got, out.data.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                out.problem = UnreadableText(ZIP_ER_READ);
                return false;
            }
            if (n == 0) break; // the file shrank meanwhile: what was read is judged
            got += static_cast<std::size_t>(n);
        }
        out.data.resize(got);
        // The plain kind needs no libzip.
        if (PackageDirectory::Read(std::string_view(out.data.data(), out.data.size()), out.entries)) {
            out.direct = true;
            return true;
        }
    }
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* source = nullptr;
    if (whole) {
        source = zip_source_buffer_create(out.data.data(), out.data.size(), 0, &ze);
    } else if (FILE* file = ::fdopen(fd.get(), "rb")) {
        fd.Release();
        source = zip_source_filep_create(file, 0, -1, &ze);
        if (!source) std::fclose(file);
    }
    if (!source) {
        const int code = zip_error_code_zip(&ze) != ZIP_ER_OK ? zip_error_code_zip(&ze) : ZIP_ER_OPEN;
        zip_error_fini(&ze);
        out.problem = UnreadableText(code);
        return false;
    }
    out.za.reset(zip_open_from_source(source, ZIP_RDONLY, &ze));
    if (!out.za) {
        zip_source_free(source);
        out.problem = UnreadableText(zip_error_code_zip(&ze));
        zip_error_fini(&ze);
        return false;
    }
    zip_error_fini(&ze);
    return true;
}

// Problem()'s verdict on an opened package.
std::string OpenedProblem(const OpenedPackage& opened) {
    if (opened.direct) return {}; // it holds at least one entry
    if (!opened.za) return opened.problem;
    if (zip_get_num_entries(opened.za.get(), 0) < 1) return "the package holds no member";
    return {};
}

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
    OpenedPackage opened;
    OpenPackage(package, opened, nullptr);
    return OpenedProblem(opened);
}

std::string SitePackage::Problem(const std::filesystem::path& package, const PackageCheck& known) {
    struct stat st {};
    if (known.done && known.inode != 0 && ::stat(package.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        SameFile(st, known))
        return known.problem;
    return Problem(package);
}

bool SitePackage::ReadMembers(const std::filesystem::path& package, std::string_view siteName,
                              std::vector<PackageMember>& members, std::string_view ext,
                              PackageReport* report, PackageCheck* check) {
    members.clear();
    PackageReport local;
    PackageReport& out = report ? *report : local;
    out = {};
    if (check) *check = {};
    OpenedPackage opened;
    const bool open = OpenPackage(package, opened, check);
    if (check) {
        check->done = true;
        check->problem = OpenedProblem(opened);
    }
    if (!open) {
        out.unreadable = opened.problem;
        return false;
    }
    zip_t* const za = opened.za.get();
    std::string want;
    if (!ext.empty()) {
        want = OwnExtension(MemberFileName(siteName, ext), siteName);
        if (want.empty()) return true;
    }
    // First the directory: which entries are the site's members, and how
    // often each kind appears. Nothing is inflated yet.
    struct Candidate {
        zip_stat_t st;
        std::string name;
        std::string ext;
        zip_uint64_t size;
        const PackageDirectory::Entry* entry = nullptr; // read directly
    };
    std::vector<Candidate> candidates;
    std::map<std::string, int> seen; // kind -> entries of that kind
    for (const PackageDirectory::Entry& entry : opened.entries) {
        std::string memberExt = OwnExtension(entry.name, siteName);
        if (memberExt.empty()) continue;
        if (!want.empty() && memberExt != want) continue;
        ++seen[memberExt];
        Candidate& c = candidates.emplace_back();
        c.name = entry.name;
        c.ext = std::move(memberExt);
        c.size = entry.size;
        c.entry = &entry;
    }
    const zip_int64_t count = za ? zip_get_num_entries(za, 0) : 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, index, 0, &st) != 0) continue;
        if (!(st.valid & ZIP_STAT_NAME)) continue;
        std::string memberExt = OwnExtension(st.name, siteName);
        if (memberExt.empty()) continue;
        if (!want.empty() && memberExt != want) continue;
        ++seen[memberExt];
        if (!(st.valid & ZIP_STAT_SIZE)) {
            out.refused.push_back("member " + Quoted(st.name) + " refused: its size is unknown");
            continue;
        }
        candidates.push_back({st, st.name, std::move(memberExt), st.size, nullptr});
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
        const bool read =
            c.entry ? ReadDirectEntry(*c.entry, member.bytes, why) : ReadEntry(za, c.st, member.bytes, why);
        if (!read) {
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
