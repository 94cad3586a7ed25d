/*
 * Reads, writes and inspects files through POSIX calls: writers turn failures into IoError through
 * Fail, while readers fall back to empty or sentinel results. Every whole-file save goes through
 * SaveFileString, which writes a temporary ".NAME.<pid>-<suffix>.tmp" beside the target, sets its
 * bits, optionally flushes it and renames it over the target. RemoveStaleTempFiles later
 * recognises those names through TempFileWriter and deletes the ones whose writer is gone. Line
 * lists are cut by SplitLines and joined with CR LF by JoinLines. ResolveNoCase maps
 * case-insensitive relative names onto existing entries, and scans a folder only when the exact
 * name is missing.
 */
#include "core/text/FileIO.h"

#include "core/text/CodePage.h"
#include "core/text/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>

namespace quillon {

namespace fs = std::filesystem;

namespace {

// The message holds the action, the quoted path and strerror's text for err; err is passed in
// rather than read from errno, so callers can report a chosen code such as EINVAL.
[[noreturn]] void Fail(const char* what, const fs::path& path, int err) {
    throw IoError(std::string(what) + " \"" + path.string() + "\": " + std::strerror(err));
}

// Loops because write may take fewer bytes than asked, and each pass drops what was written; EINTR
// restarts the call, and any other error returns false with errno left for the caller's Fail.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// "<pid>-<eight letters or digits>": the process id tells a file left by a
// killed writer from one a running writer still works on.
std::string TempSuffix() {
    // The counter changes the value on every call across all threads, on top of the per-thread
    // generator seeded from random_device and the process id.
    static std::atomic<unsigned long long> counter{0};
    thread_local std::mt19937_64 rng{std::random_device{}() ^
                                     (static_cast<unsigned long long>(::getpid()) << 32)};
    static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string s = std::to_string(::getpid()) + "-";
    unsigned long long v = rng() ^ counter.fetch_add(1);
    // Eight base-36 digits are taken from the low end of v, so v = 37 gives 'b' (37 % 36 = 1),
    // then 'b' again, then six 'a's: "bbaaaaaa".
    for (int i = 0; i < 8; ++i) {
        s += kChars[v % 36];
        v /= 36;
    }
    return s;
}

// Only ASCII letters fold; bytes of multi-byte UTF-8 are compared unchanged.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Folding never changes a length, so differing lengths cannot match.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

} // namespace

// Gives an empty string when the file cannot be opened, is a folder, or a read fails, so an
// unreadable file and an empty one look alike. The fstat size only sizes the first buffer; reading
// goes on until read returns 0, so a pipe reporting size 0 is still read in full.
std::string LoadFileAsString(const fs::path& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return {};
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    std::string data;
    size_t capacity = S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
    data.resize(capacity + 1); // one spare byte shows whether the file grew
    size_t used = 0;
    for (;;) {
        // Example: a 10-byte file gets 11 bytes, one read fills 10 and the next returns 0, and the
        // spare byte is cut off. Only a file that grew enough to fill all 11 makes the buffer
        // grow, to 11 * 2 + 4096 = 4118.
        if (used == data.size()) data.resize(data.size() * 2 + 4096);
        ssize_t n = ::read(fd.get(), data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            return {};
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    data.resize(used);
    return data;
}

void SaveFileString(const fs::path& path, std::string_view text, unsigned mode, Durability durability) {
    // A path ending in a separator has no file name to build the temporary name from, so it is
    // refused with EINVAL before anything is created.
    if (path.empty() || !path.has_filename()) Fail("Cannot write", path, EINVAL);
    fs::path folder = path.parent_path();
    // A bare file name is saved through the current folder, which then also holds the temporary
    // file and receives the folder flush.
    if (folder.empty()) folder = ".";

    // Permission bits of the new file: the requested ones, else those of the
    // file being replaced, else 0666 less the umask (applied by open).
    bool keepMode = false;
    mode_t newMode = 0;
    // Example: mode 0600 gives 0600; mode 0 over an existing 0644 file gives 0644, set later by
    // fchmod so the umask does not apply; mode 0 with no file leaves open's umask-reduced 0666.
    if (mode != 0) {
        newMode = static_cast<mode_t>(mode & 07777);
        keepMode = true;
    } else {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            // stat follows a symbolic link, so the bits come from the file it points to; a folder
            // or other non-regular entry supplies none.
            newMode = st.st_mode & 07777;
            keepMode = true;
        }
    }

    fs::path temp;
    UniqueFd fd;
    // O_EXCL makes open fail on a name already taken, and only that case retries with a fresh
    // suffix. Any other error throws at once, and after 100 taken names the save fails with
    // EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder / ("." + path.filename().string() + "." + TempSuffix() + ".tmp");
        // Created private when explicit bits follow, so a password file is
        // never readable by others, not even for a moment.
        int f = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, keepMode ? 0600 : 0666);
        if (f >= 0) {
            fd.Reset(f);
            break;
        }
        if (errno != EEXIST) Fail("Cannot write", path, errno);
    }
    if (fd.get() < 0) Fail("Cannot write", path, EEXIST);

    // Every failure after creation closes and deletes the temporary file before throwing, so the
    // target keeps its former content and no temporary file stays behind.
    auto abandon = [&](int err) {
        fd.Close();
        ::unlink(temp.c_str());
        Fail("Cannot write", path, err);
    };
    if (!WriteAll(fd.get(), text)) abandon(errno);
    // The final bits are set while the file is still under its temporary name, so the target never
    // shows the wrong bits.
    if (keepMode && ::fchmod(fd.get(), newMode) != 0) abandon(errno);
    // Flushing before the rename puts the whole content on disk before the name points to it.
    if (durability == Durability::Disk && ::fsync(fd.get()) != 0) abandon(errno);
    // The result of close is checked because a write error may be reported only at close.
    if (fd.Close() != 0) abandon(errno);
    if (::rename(temp.c_str(), path.c_str()) != 0) abandon(errno);
    if (durability != Durability::Disk) return;

    // Make the rename itself durable.
    UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // By now the new file is in place, so a folder that cannot be opened or flushed no longer
    // makes the save throw.
    if (dir.get() >= 0) ::fsync(dir.get());
}

bool SaveFileStringIfChanged(const fs::path& path, std::string_view text, unsigned mode,
                             Durability durability) {
    struct stat st {};
    // Cheap checks run first: a missing or non-regular file, a different size, or different
    // permission bits when mode is given forces a save without reading. Only a file of equal size
    // is read and compared.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<size_t>(st.st_size) == text.size() &&
        (mode == 0 || (st.st_mode & 07777) == (mode & 07777)) && LoadFileAsString(path) == text)
        return false;
    SaveFileString(path, text, mode, durability);
    return true;
}

// Text is gathered in current, and a lone CR is skipped without ending the line, so "a\rb\r\n"
// gives "ab". With CrLf, "a\r\nb\nc\r" gives "a" and "b\nc"; with CrLfOrLf it gives "a", "b" and
// "c". A trailing line end adds no empty line, and an empty text gives an empty list.
void SplitLines(std::string_view text, Lines& lines, LineEnds ends) {
    lines.clear();
    std::string current;
    // With CrLf only CR is searched for, and an LF ends a line only right after it; CrLfOrLf also
    // stops at any LF.
    const std::string_view stops = ends == LineEnds::CrLf ? std::string_view("\r") : std::string_view("\r\n");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t stop = text.find_first_of(stops, pos);
        if (stop == std::string_view::npos) {
            current.append(text.substr(pos));
            break;
        }
        current.append(text.substr(pos, stop - pos));
        if (text[stop] == '\n') { // a lone LF (only looked for with CrLfOrLf)
            lines.push_back(std::move(current));
            current.clear();
            pos = stop + 1;
        } else if (stop + 1 < text.size() && text[stop + 1] == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            pos = stop + 2;
        } else {
            pos = stop + 1; // a lone CR is dropped
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
}

Lines SplitLines(std::string_view text, LineEnds ends) {
    Lines lines;
    SplitLines(text, lines, ends);
    return lines;
}

void LoadLines(const fs::path& path, Lines& lines, LineEnds ends) {
    SplitLines(LoadFileAsString(path), lines, ends);
}

Lines LoadLines(const fs::path& path, LineEnds ends) {
    Lines lines;
    LoadLines(path, lines, ends);
    return lines;
}

std::string JoinLines(const Lines& lines) {
    size_t total = 0;
    // Two extra bytes per line reserve a little more than the CR LF separators need, so the
    // appends never reallocate.
    for (const auto& l : lines) total += l.size() + 2;
    std::string out;
    out.reserve(total);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

void SaveLines(const fs::path& path, const Lines& lines, unsigned mode) {
    SaveFileString(path, JoinLines(lines), mode);
}

void EmptyFile(const fs::path& path) {
    if (path.empty() || !path.has_filename()) Fail("Cannot write", path, EINVAL);
    // A symbolic link in the file's place is replaced, never followed.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    UniqueFd fd(::open(path.c_str(), flags, 0666));
    // O_NOFOLLOW makes open fail with ELOOP on a symbolic link; the link itself is then unlinked
    // and a real file is created in its place. Any other failure, or a failed unlink, throws with
    // the last call's errno.
    if (fd.get() < 0 && errno == ELOOP && ::unlink(path.c_str()) == 0)
        fd.Reset(::open(path.c_str(), flags, 0666));
    if (fd.get() < 0) Fail("Cannot write", path, errno);
    if (fd.Close() != 0) Fail("Cannot write", path, errno);
}

bool SaveLinesIfChanged(const fs::path& path, const Lines& lines, unsigned mode) {
    return SaveFileStringIfChanged(path, JoinLines(lines), mode);
}

void AppendLine(const fs::path& path, std::string_view line) {
    // O_APPEND makes each write land at the current end, even when another process appends to the
    // same file.
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (fd.get() < 0) Fail("Cannot append to", path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) Fail("Cannot append to", path, errno);
    std::string buf;
    buf.reserve(line.size() + 2);
    // The size is read from the open file, so a new or empty file gets no leading CR LF and never
    // begins with a blank line.
    if (st.st_size > 0) buf += "\r\n";
    buf += line;
    // One write call, so that a line is never interleaved with another.
    if (!WriteAll(fd.get(), buf)) Fail("Cannot append to", path, errno);
    // Each appended line is flushed, so it survives a power loss once this returns.
    if (::fsync(fd.get()) != 0) Fail("Cannot append to", path, errno);
    if (fd.Close() != 0) Fail("Cannot append to", path, errno);
}

void KeepPrivate(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    // A file without group or other bits is left untouched. Otherwise masking with 07700 keeps the
    // owner bits and the setuid, setgid and sticky bits, so 0644 becomes 0600.
    if ((st.st_mode & 077) == 0) return;
    ::chmod(path.c_str(), st.st_mode & 07700);
}

long long FileSizeOf(const fs::path& path) {
    struct stat st {};
    // Folders and other non-regular entries also give -1.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

std::chrono::system_clock::time_point FileDateOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    // Whole seconds plus the nanosecond part of the modification time, converted to the system
    // clock's own tick.
    auto d = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(d));
}

void ForceFolders(const fs::path& path) {
    // An empty path is treated as nothing to create, not as an error.
    if (path.empty()) return;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) throw IoError("Cannot create folder \"" + path.string() + "\": " + ec.message());
    // Throws ENOTDIR when, after create_directories, the path is still not a folder.
    if (!fs::is_directory(path, ec)) Fail("Cannot create folder", path, ENOTDIR);
}

bool LooksLikePad(const fs::path& path) {
    Lines lines;
    LoadLines(path, lines);
    std::string joined;
    // Lines are joined with nothing between them, and all five tags must then occur somewhere in
    // any letter case; a missing file gives false.
    for (const auto& l : lines) joined += l;
    for (const char* tag :
         {"Program_Name", "Program_Version", "XML_DIZ_INFO", "Company_Name", "Primary_Download_URL"})
        if (!ContainsNoCase(joined, tag)) return false;
    return true;
}

std::string StripBeforeZip(std::string_view data) {
    // Searches for the four-byte ZIP local header signature and drops everything before its first
    // occurrence; with no signature the result is empty.
    auto pos = data.find(std::string_view("PK\x03\x04", 4));
    if (pos == std::string_view::npos) return {};
    return std::string(data.substr(pos));
}

// Example: base "/d", relative "Sub\\File.TXT", with "/d/sub/file.txt" on disk: "Sub" has no exact
// match, so the scan of "/d" picks "sub", and the scan of "/d/sub" then picks "file.txt".
fs::path ResolveNoCase(const fs::path& base, std::string_view relative) {
    fs::path result = base;
    bool parentExists = true;
    size_t pos = 0;
    // The loop runs one step past the last separator, so the final component is handled, and a
    // trailing separator yields an empty one that is skipped.
    while (pos <= relative.size()) {
        size_t sep = relative.find_first_of("/\\", pos);
        if (sep == std::string_view::npos) sep = relative.size();
        std::string name(relative.substr(pos, sep - pos));
        pos = sep + 1;
        if (name.empty() || name == "." || name == "..") continue;
        // Once a component is missing nothing below it can exist, so later components are appended
        // as written without scanning.
        if (parentExists) {
            fs::path exact = result / name;
            struct stat st {};
            // lstat counts a symbolic link with the exact name as existing, even when its target
            // is missing.
            if (::lstat(exact.c_str(), &st) == 0) {
                result = std::move(exact);
                continue;
            }
            // Scan the folder for the same name in another letter case; the
            // smallest of several candidates wins, so the choice is stable.
            // Names written by older versions in code page bytes (not UTF-8)
            // match their UTF-8 spelling, when no UTF-8 name does.
            const bool wide = !std::all_of(name.begin(), name.end(),
                                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
            std::string best;
            std::string legacy;
            // An empty result, from an empty base, scans the current folder; a folder that cannot
            // be opened counts as no match.
            if (DIR* dir = ::opendir(result.empty() ? "." : result.c_str())) {
                while (dirent* e = ::readdir(dir)) {
                    std::string_view entry(e->d_name);
                    // The code page match is tried only for a name holding a non-ASCII byte, and
                    // only against entries that are not valid UTF-8.
                    if (SameNameNoCase(entry, name)) {
                        if (best.empty() || entry < best) best = entry;
                    } else if (wide && !IsValidUtf8(entry) && SameNameNoCase(CodePageToUtf8(entry), name)) {
                        if (legacy.empty() || entry < legacy) legacy = entry;
                    }
                }
                ::closedir(dir);
            }
            // A code page match is used only when no UTF-8 entry matched.
            if (best.empty()) best = std::move(legacy);
            if (!best.empty()) {
                result /= best;
                continue;
            }
            parentExists = false;
        }
        result /= name;
    }
    return result;
}

namespace {

// The writer's process id of a temporary file name ".NAME.<pid>-<suffix>.tmp";
// 0 for a file of the older form ".NAME.<suffix>.tmp"; -1 for other names.
long TempFileWriter(std::string_view name) {
    constexpr std::string_view kTail = ".tmp";
    // Fifteen characters is the shortest possible name: a dot, a one-character name, a dot, eight
    // suffix characters and ".tmp".
    if (name.size() < 15 || name[0] != '.' || !name.ends_with(kTail)) return -1;
    std::string_view rest = name.substr(0, name.size() - kTail.size());
    const size_t dot = rest.rfind('.');
    // A dot at position 0 leaves no target name between the leading dot and the suffix.
    if (dot == 0 || dot == std::string_view::npos) return -1;
    std::string_view suffix = rest.substr(dot + 1);
    auto alnum = [](std::string_view t) {
        return t.size() == 8 && std::all_of(t.begin(), t.end(), [](char c) {
                   return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
               });
    };
    const size_t dash = suffix.find('-');
    // Without a dash, eight lower-case letters or digits mark the older form.
    if (dash == std::string_view::npos) return alnum(suffix) ? 0 : -1;
    std::string_view pid = suffix.substr(0, dash);
    // The pid is limited to nine digits, so stol cannot overflow; for example
    // ".a.txt.1234-ab12cd34.tmp" gives 1234.
    if (pid.empty() || pid.size() > 9 || !alnum(suffix.substr(dash + 1)) ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stol(std::string(pid));
}

// Signal 0 only tests whether the process exists; EPERM means it exists under another user, so it
// still counts as alive.
bool ProcessAlive(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

} // namespace

int RemoveStaleTempFiles(const fs::path& folder, bool recursive) {
    int removed = 0;
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    // An error opening or advancing the listing ends the loop, and the count so far is returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // The entry's type comes from the listing itself (no stat per
        // entry); symbolic links are neither followed nor removed.
        std::error_code typeEc;
        if (it->is_symlink(typeEc) || typeEc) continue;
        if (it->is_directory(typeEc)) {
            if (recursive && !typeEc) removed += RemoveStaleTempFiles(it->path(), true);
            continue;
        }
        if (typeEc) continue;
        // The name is checked before the file type is asked for.
        const long writer = TempFileWriter(it->path().filename().string());
        if (writer < 0) continue;
        if (!it->is_regular_file(typeEc) || typeEc) continue;
        // A file whose writer still runs is kept, because that writer may be about to rename it.
        if (writer > 0 && ProcessAlive(writer)) continue;
        // Files of the older form carry no writer: only old ones are surely stale.
        if (writer == 0) {
            const auto written = fs::last_write_time(it->path(), typeEc);
            // An older-form file goes only when its modification time is at least an hour back; an
            // unreadable time keeps it.
            if (typeEc || now - written < std::chrono::hours(1)) continue;
        }
        // Only successful unlinks are counted.
        if (::unlink(it->path().c_str()) == 0) ++removed;
    }
    return removed;
}

std::string DiskName(std::string_view text) { return CodePageToUtf8(RIS(text)); }

std::string StateLookup(const fs::path& dataFolder, std::string_view name) {
    Lines lines;
    // A missing states.dat gives no lines, so name comes back unchanged.
    LoadLines(ResolveNoCase(dataFolder, "states.dat"), lines);
    const std::string wanted = UpperCase(name);
    // Lines pair up, each even index a name and the next its replacement; the first match in upper
    // case wins, and a last unpaired line is ignored.
    for (size_t i = 0; i + 1 < lines.size(); i += 2)
        if (UpperCase(lines[i]) == wanted) return lines[i + 1];
    return std::string(name);
}

} // namespace quillon
