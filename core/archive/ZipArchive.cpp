/*
 * Reads, extracts and writes ZIP archives through libzip while treating member names and sizes
 * from the archive as untrusted. Every public operation takes mutex_ for its whole run, so the
 * member limit it reads cannot change halfway. Reading goes OpenForReading, then Select (which
 * member indexes, under which safe names), then ReadChecked, which streams a member to a sink
 * while checking it against its declared size. Extract hands ReadChecked a sink that writes a
 * temporary file, and ReadMember one that appends to a string. Add builds a new archive that
 * reaches the disk only when zip_close succeeds.
 */
#include "core/archive/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace fs = std::filesystem;

namespace {

// Folds only 'A' to 'Z'; any other byte, including each byte of a UTF-8 sequence, compares as it
// is.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// A null error means the caller wants no text. Each new message goes on its own line, so one call
// can collect several member failures.
void SetError(std::string* error, const std::string& text) {
    if (!error) return;
    if (!error->empty()) *error += '\n';
    *error += text;
}

// zip_discard, not zip_close: a handle dropped on an error path never writes its changes out.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

// On failure the returned pointer is null and *error gets the archive path with libzip's
// description of the open error code.
ZipPtr OpenForReading(const fs::path& archive, std::string* error) {
    int code = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        SetError(error, archive.string() + ": " + zip_error_strerror(&e));
        zip_error_fini(&e);
    }
    return ZipPtr(z);
}

// Streams member index of z to sink(data, size), refusing members that are
// larger than limit or whose data does not match their declared size.
template <typename Sink>
bool ReadChecked(zip_t* z, zip_uint64_t index, std::uint64_t limit, std::string& why, Sink&& sink) {
    // The declared size is checked against the limit before the member is opened, so an oversized
    // member is refused without inflating any of it.
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
        why = "unreadable member entry";
        return false;
    }
    if (st.size > limit) {
        why = "declared size " + std::to_string(st.size) + " exceeds the limit of " + std::to_string(limit) +
              " bytes";
        return false;
    }
    ZipFilePtr f(zip_fopen_index(z, index, 0));
    if (!f) {
        why = zip_strerror(z);
        return false;
    }
    // Reads in 64 KiB pieces, so memory use does not depend on the member's size.
    std::vector<char> buffer(64 * 1024);
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(f.get(), buffer.data(), buffer.size());
        if (n < 0) {
            why = zip_file_strerror(f.get());
            return false;
        }
        if (n == 0) break;
        total += std::uint64_t(n);
        // With a declared size of 100 and a stream that yields 64 KiB, the first read already
        // makes total pass 100, and nothing of it reaches the sink.
        if (total > st.size) {
            // More data than declared: a forged header. Stop reading here.
            why = "data exceeds its declared size of " + std::to_string(st.size) + " bytes";
            return false;
        }
        if (!sink(buffer.data(), size_t(n))) {
            why = "cannot write the extracted data";
            return false;
        }
    }
    // Short data is refused as well. A 100-byte declaration that yields 60 bytes fails here, after
    // the sink has seen the 60 bytes.
    if (total != st.size) {
        why = "data shorter than its declared size";
        return false;
    }
    return true;
}

// Writes member index into target through a temporary file in the same
// folder, renamed over target only when the member was read completely.
bool ExtractMember(zip_t* z, zip_uint64_t index, const fs::path& target, std::uint64_t limit,
                   std::string& why) {
    // The temporary file sits in the target's own folder, so the later rename stays within one
    // file system and replaces the target in one step.
    std::string tmpl = (target.parent_path() / ".unzip.XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) {
        why = "cannot create a file in " + target.parent_path().string();
        return false;
    }
    // mkstemp creates the file readable by its owner only; this gives it the usual permissions of
    // a plain file.
    fchmod(fd, 0644);
    std::string tmpName(name.data());
    bool ok = ReadChecked(z, index, limit, why, [fd](const char* data, size_t size) {
        while (size > 0) {
            ssize_t w = ::write(fd, data, size);
            if (w < 0) {
                // A write interrupted by a signal is retried, and a partial write continues from
                // where it stopped.
                if (errno == EINTR) continue;
                return false;
            }
            data += w;
            size -= size_t(w);
        }
        return true;
    });
    // A failing close can be the first sign of a failed write, so it also fails a member that was
    // otherwise read completely.
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = "cannot write the extracted data";
    }
    if (ok && std::rename(tmpName.c_str(), target.c_str()) != 0) {
        ok = false;
        why = "cannot replace " + target.string();
    }
    // Any failure removes the temporary file, and an existing target stays untouched.
    if (!ok) ::unlink(tmpName.c_str());
    return ok;
}

// Indexes of the members that pattern selects, with their extraction names.
std::vector<std::pair<zip_uint64_t, std::string>> Select(zip_t* z, std::string_view pattern,
                                                         std::string* error, bool& refused) {
    refused = false;
    // Only the literal "*.*" selects everything. A pattern such as "*.txt" is compared as a plain
    // file name.
    const bool all = pattern == "*.*";
    std::vector<std::pair<zip_uint64_t, std::string>> exact, folded;
    zip_int64_t count = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(z, zip_uint64_t(i), 0);
        if (!raw) continue;
        std::string_view member(raw);
        if (!member.empty() && (member.back() == '/' || member.back() == '\\'))
            continue; // a folder entry: no sub-folders are made
        std::string safe = ZipArchive::SafeMemberName(member);
        if (all) {
            // In the "*.*" case an unsafe name is reported and counted as refused. A named pattern
            // just skips it, because it cannot match.
            if (safe.empty()) {
                refused = true;
                SetError(error, "refused member name \"" + std::string(member) + "\"");
            } else {
                exact.emplace_back(zip_uint64_t(i), safe);
            }
            continue;
        }
        if (safe.empty()) continue;
        if (safe == pattern)
            exact.emplace_back(zip_uint64_t(i), safe);
        else if (EqualsNoCase(safe, pattern))
            folded.emplace_back(zip_uint64_t(i), safe);
    }
    // Exact matches win. For pattern "Read.me", members "read.me" and "READ.ME" are both returned
    // when no member is named exactly "Read.me", and none of them otherwise. Members come back in
    // archive order.
    return exact.empty() ? folded : exact;
}

} // namespace

void ZipArchive::SetMemberLimit(std::uint64_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    memberLimit_ = bytes;
}

std::uint64_t ZipArchive::MemberLimit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return memberLimit_;
}

std::string ZipArchive::SafeMemberName(std::string_view memberName) {
    // For "a/b\\c.txt" the cut is at the last separator of either kind, which leaves "c.txt".
    size_t cut = memberName.find_last_of("/\\");
    std::string_view base = cut == std::string_view::npos ? memberName : memberName.substr(cut + 1);
    if (base.empty() || base == "." || base == "..") return {};
    for (unsigned char c : base)
        if (c < 0x20 || c == 0x7f || c == ':') return {};
    return std::string(base);
}

bool ZipArchive::IsStoredExtension(std::string_view fileName) {
    static constexpr std::string_view kStored[] = {"gif", "png", "z",   "zip",  "zoo", "arc",
                                                   "lzh", "arj", "taz", "tgz",  "lha", "rar",
                                                   "ace", "cab", "gz",  "gzip", "jar"};
    size_t cut = fileName.find_last_of("/\\");
    if (cut != std::string_view::npos) fileName = fileName.substr(cut + 1);
    // Only the text after the last dot counts: "x.tar.gz" matches "gz", and ".gz" (an empty stem)
    // also matches.
    size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string_view ext = fileName.substr(dot + 1);
    return std::any_of(std::begin(kStored), std::end(kStored),
                       [&](std::string_view s) { return EqualsNoCase(s, ext); });
}

int ZipArchive::MemberCount(const fs::path& archive) {
    std::lock_guard<std::mutex> lock(mutex_);
    ZipPtr z = OpenForReading(archive, nullptr);
    if (!z) return 0;
    zip_int64_t n = zip_get_num_entries(z.get(), 0);
    // A negative entry count from libzip gives 0, and counts above the int range are clamped to
    // 2147483647.
    return n < 0 ? 0 : int(std::min<zip_int64_t>(n, 0x7fffffff));
}

bool ZipArchive::Extract(const fs::path& archive, std::string_view pattern, const fs::path& folder,
                         std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    // *error is emptied first, so afterwards it holds only this call's messages.
    if (error) error->clear();
    ZipPtr z = OpenForReading(archive, error);
    if (!z) return false;
    bool refused = false;
    auto members = Select(z.get(), pattern, error, refused);
    if (members.empty()) {
        // When every selected member was refused, the refusal lines already explain the failure,
        // so no "no member matches" line is added.
        if (!refused) SetError(error, "no member matches \"" + std::string(pattern) + "\"");
        return false;
    }
    std::error_code ec;
    // The error code is ignored: whether folder exists as a directory afterwards is the only test.
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder)) {
        SetError(error, "cannot create " + folder.string());
        return false;
    }
    // Refused members make the result false, but the members that were accepted are still
    // extracted.
    bool ok = !refused;
    // With "*.*", members of different folders that share a base name write to the same target,
    // and the later one in archive order replaces the earlier one.
    for (const auto& [index, name] : members) {
        std::string why;
        if (!ExtractMember(z.get(), index, folder / name, memberLimit_, why)) {
            ok = false;
            SetError(error,
                     "member \"" + std::string(zip_get_name(z.get(), index, 0)) + "\" not extracted: " + why);
        }
    }
    return ok;
}

bool ZipArchive::ReadMember(const fs::path& archive, std::string_view name, std::string& bytes,
                            std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes.clear();
    if (error) error->clear();
    ZipPtr z = OpenForReading(archive, error);
    if (!z) return false;
    bool refused = false;
    std::vector<std::pair<zip_uint64_t, std::string>> members;
    // "*.*" never selects a member here, and refusals go unreported because no error text is
    // passed to Select. With several matches, the first in archive order is read.
    if (name != "*.*") members = Select(z.get(), name, nullptr, refused); // one member only
    if (members.empty()) {
        SetError(error, "no member named \"" + std::string(name) + "\"");
        return false;
    }
    std::string why;
    bool ok = ReadChecked(z.get(), members.front().first, memberLimit_, why,
                          [&bytes](const char* data, size_t size) {
                              bytes.append(data, size);
                              return true;
                          });
    if (!ok) {
        bytes.clear();
        SetError(error, "member \"" + std::string(name) + "\" not read: " + why);
    }
    return ok;
}

bool ZipArchive::Add(const fs::path& archive, const std::vector<fs::path>& files, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) error->clear();
    if (files.empty()) {
        SetError(error, "no files to add");
        return false;
    }
    // Every file is checked before the archive is opened with ZIP_TRUNCATE, so an unreadable file
    // fails the call before anything is done to the archive.
    for (const auto& f : files) {
        std::ifstream probe(f, std::ios::binary);
        if (!fs::is_regular_file(f) || !probe) {
            SetError(error, "cannot read " + f.string());
            return false;
        }
    }
    int code = 0;
    ZipPtr z(zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z) {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        SetError(error, archive.string() + ": " + zip_error_strerror(&e));
        zip_error_fini(&e);
        return false;
    }
    for (const auto& f : files) {
        zip_source_t* src = zip_source_file(z.get(), f.c_str(), 0, 0);
        if (!src) {
            SetError(error, f.string() + ": " + zip_strerror(z.get()));
            return false;
        }
        const std::string base = f.filename().string();
        // ZIP_FL_OVERWRITE: when two listed files share a base name, the later one replaces the
        // earlier member.
        zip_int64_t index = zip_file_add(z.get(), base.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (index < 0) {
            // A source that zip_file_add did not accept still belongs to the caller, so it is
            // freed here.
            zip_source_free(src);
            SetError(error, f.string() + ": " + zip_strerror(z.get()));
            return false;
        }
        zip_int32_t method = IsStoredExtension(base) ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        // Level 0 asks libzip for its default level of the chosen method.
        if (zip_set_file_compression(z.get(), zip_uint64_t(index), method, 0) != 0) {
            SetError(error, f.string() + ": " + zip_strerror(z.get()));
            return false;
        }
    }
    // libzip writes a temporary file and renames it over the archive.
    if (zip_close(z.get()) != 0) {
        SetError(error, archive.string() + ": " + zip_strerror(z.get()));
        return false; // the deleter discards the unwritten archive
    }
    (void)z.release();
    return true;
}

} // namespace quillon
