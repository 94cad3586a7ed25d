/*
 * Keeps a per-site stats history as a CSV file with eight fields per line. EntryOf turns a
 * finished site's result into an entry, and Line formats it through CsvField. Append adds the
 * line, with a header first when the file is new. Read splits lines back with SplitLine and keeps
 * only well-formed eight-field records.
 */
#include "stats/StatsHistory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/text/FileIO.h"

namespace quillon {

namespace {

void WriteAll(int fd, std::string_view data, const std::filesystem::path& file) {
    while (!data.empty()) {
        // write may store fewer bytes than asked, so the loop resumes after the bytes already
        // written and retries a call a signal interrupted.
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError("cannot write " + file.string() + ": " + std::strerror(errno));
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Whether the file ends in the middle of a line (a crash cut it off).
bool EndsMidLine(int fd) {
    const off_t size = ::lseek(fd, 0, SEEK_END);
    if (size <= 0) return false;
    char last = '\n';
    // pread reads at the given offset without moving the file position; a failed read counts as a
    // complete line.
    if (::pread(fd, &last, 1, size - 1) != 1) return false;
    return last != '\n';
}

} // namespace

std::string StatsHistory::CsvField(std::string_view text) {
    // Only a comma, quote, CR or LF forces quoting. Example: 1,234 is written inside quotes, and
    // a"b is written as "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        // A line break inside a figure would split the record.
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    out += '"';
    return out;
}

std::string StatsHistory::Line(const StatsHistoryEntry& e) {
    std::string line;
    for (const std::string* f : {&e.date, &e.site, &e.listed, &e.versionListed, &e.downloads, &e.siteRating,
                                 &e.userRating, &e.votes}) {
        // A comma goes before every field but the date, even when the date is empty, so each line
        // has seven separators outside quotes.
        if (!line.empty() || f != &e.date) line += ',';
        line += CsvField(*f);
    }
    return line;
}

bool StatsHistory::SplitLine(std::string_view line, std::vector<std::string>& fields) {
    fields.clear();
    std::string current;
    bool quoted = false;
    bool wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < line.size() && line[i + 1] == '"') {
                    current += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                current += c;
            }
        } else if (c == '"' && current.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            fields.push_back(std::move(current));
            current.clear();
            wasQuoted = false;
        } else {
            current += c;
        }
    }
    // A line that ends inside quotes is refused, and an empty line gives one empty field. Example:
    // a,"b,c",d splits into a, b,c and d.
    if (quoted) return false;
    fields.push_back(std::move(current));
    return true;
}

bool StatsHistory::EntryOf(std::string_view date, const StatsSiteResult& r, StatsHistoryEntry& e) {
    // Pending, NoFinding and Stopped add nothing to the history.
    if (r.outcome != StatsOutcome::Listed && r.outcome != StatsOutcome::NotListed &&
        r.outcome != StatsOutcome::Error)
        return false;
    e = StatsHistoryEntry{};
    e.date = std::string(date);
    e.site = r.site;
    if (r.outcome == StatsOutcome::Error) {
        // An error keeps its date and site, with "error" under listed and every figure left empty
        // by the reset above.
        e.listed = "error";
        return true;
    }
    e.listed = r.listed;
    e.versionListed = r.versionListed;
    e.downloads = r.downloads;
    e.siteRating = r.siteRating;
    e.userRating = r.userRating;
    e.votes = r.votes;
    return true;
}

void StatsHistory::Append(const StatsHistoryEntry& entry) const {
    if (file_.has_parent_path()) ForceFolders(file_.parent_path());
    // O_APPEND puts every write at the current end of the file, even when another writer has made
    // it longer.
    const int fd = ::open(file_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw IoError("cannot open " + file_.string() + ": " + std::strerror(errno));
    try {
        std::string text;
        const off_t size = ::lseek(fd, 0, SEEK_END);
        if (size == 0) {
            text += kHeader;
            text += "\r\n";
        } else if (EndsMidLine(fd)) {
            text += "\r\n";
        }
        text += Line(entry);
        text += "\r\n";
        WriteAll(fd, text, file_);
        // fsync makes the record reach the disk before Append returns; any throw closes the
        // descriptor before it is passed on.
        if (::fsync(fd) != 0) throw IoError("cannot write " + file_.string() + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

std::vector<StatsHistoryEntry> StatsHistory::Read() const {
    const std::string text = LoadFileAsString(file_);
    std::vector<StatsHistoryEntry> entries;
    std::size_t start = 0;
    std::vector<std::string> f;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A last line without its line end was cut off.
        if (end == std::string::npos) break;
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The header and blank lines are skipped, and a line that does not split into exactly
        // eight fields is dropped.
        if (line.empty() || line == kHeader) continue;
        if (!SplitLine(line, f) || f.size() != 8) continue;
        entries.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]});
    }
    return entries;
}

} // namespace quillon
