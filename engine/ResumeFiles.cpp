#include "engine/ResumeFiles.h"

#include <array>
#include <charconv>
#include <climits>
#include <map>
#include <optional>
#include <system_error>

#include "categories/SiteListCells.h"
#include "core/text/FileIO.h"

namespace quillon {
namespace fs = std::filesystem;

namespace {

// The six files in the order a save writes them.
constexpr std::array<std::string_view, 6> kFiles{
    ResumeData::kLogFile,    ResumeData::kDetailsFile, ResumeData::kSitesFile,
    ResumeData::kResumeFile, ResumeData::kPendingFile, ResumeData::kHttpErrorsFile,
};

constexpr std::string_view kSnapshotHeader = "resume snapshot 1\n";
constexpr std::string_view kSnapshotEnd = "end\n";

using Contents = std::map<std::string, std::string, std::less<>>;

// snapshot.dat: the header, then per file "<name> <byte count>\n", the
// bytes and "\n", then "end\n".
std::string MakeSnapshot(const std::array<std::string, 6>& texts) {
    std::string out(kSnapshotHeader);
    for (size_t i = 0; i < kFiles.size(); ++i) {
        out.append(kFiles[i]).append(" ").append(std::to_string(texts[i].size())).append("\n");
        out.append(texts[i]).append("\n");
    }
    out.append(kSnapshotEnd);
    return out;
}

// The six texts of a snapshot, or why it cannot be used. Every length is
// checked against what is left of the text before it is used.
struct ParsedSnapshot {
    std::optional<Contents> contents;
    std::string why; // when !contents
};

ParsedSnapshot ParseSnapshot(std::string_view text) {
    auto damaged = [](std::string why) { return ParsedSnapshot{std::nullopt, std::move(why)}; };
    if (!text.starts_with(kSnapshotHeader)) return damaged("it does not start with its header");
    text.remove_prefix(kSnapshotHeader.size());
    Contents contents;
    for (std::string_view name : kFiles) {
        const std::string entry(name);
        if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ')
            return damaged("the entry of " + entry + " is missing");
        text.remove_prefix(name.size() + 1);
        const size_t eol = text.find('\n');
        if (eol == std::string_view::npos) return damaged("the length of " + entry + " is cut off");
        size_t length = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + eol, length);
        if (ec != std::errc() || ptr != text.data() + eol)
            return damaged("the length of " + entry + " is not a number");
        text.remove_prefix(eol + 1);
        // length < size() first: length + 1 could wrap around.
        if (length >= text.size() || text[length] != '\n')
            return damaged("the length of " + entry + " (" + std::to_string(length) + ") exceeds the " +
                           std::to_string(text.size()) + " bytes left");
        contents.emplace(entry, std::string(text.substr(0, length)));
        text.remove_prefix(length + 1);
    }
    if (text != kSnapshotEnd) return damaged("it does not end with its end line");
    return {std::move(contents), {}};
}

// A whole number as a resume.dat line holds it: optional blanks around an
// optionally signed run of decimal digits.
std::optional<long long> WholeNumber(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    if (!line.empty() && line.front() == '+') line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    long long value = 0;
    auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (ec != std::errc() || ptr != line.data() + line.size()) return std::nullopt;
    return value;
}

// The text of one record file: the lines joined with CR LF. A last line that
// is empty gets its CR LF as well, or it would not read back (an HTTP error
// without a reason text, a detail row whose last cell is empty).
std::string RecordText(const Lines& lines) {
    std::string text = JoinLines(lines);
    if (!lines.empty() && lines.back().empty()) text += "\r\n";
    return text;
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

} // namespace

ResumeFiles::ResumeFiles(fs::path folder, RecordSync sync) : folder_(std::move(folder)), sync_(sync) {}

void ResumeFiles::SaveResumeInfo(const ResumeData& data) {
    const std::array<std::string, 6> texts{
        RecordText(data.LogLines()),    RecordText(data.DetailLines()),  RecordText(data.SiteLines()),
        RecordText(data.ResumeLines()), RecordText(data.PendingLines()), RecordText(data.HttpErrorLines()),
    };
    std::string snapshot = MakeSnapshot(texts);

    std::lock_guard lock(mutex_);
    const fs::path snapshotPath = ResolveNoCase(folder_, kSnapshotFile);
    if (snapshot == lastSnapshot_ && Exists(snapshotPath)) return;
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) ForceFolders(folder_);

    // The snapshot is the commit point: once it is in place the new state
    // is what a reader gets, whatever happens to the six files below.
    ReplaceRecordFile(snapshotPath, snapshot, sync_);
    lastSnapshot_.clear();
    bool created = false;
    for (size_t i = 0; i < kFiles.size(); ++i) {
        const fs::path path = ResolveNoCase(folder_, kFiles[i]);
        const bool exists = Exists(path);
        // A file this object wrote with the same text is left as it is.
        if (exists && written_[i] && *written_[i] == texts[i]) continue;
        if (!exists) created = true;
        written_[i].reset();
        // Written over in place: the snapshot above is what a reader goes
        // by, and it repairs a file left half written. A new file (and a
        // rename) per file and site made the file system hunt for a free
        // inode past every one freed in the last seconds, which cost more
        // than the rest of the run's own work.
        OverwriteRecordFile(path, texts[i]);
        written_[i] = texts[i];
    }
    // New names must reach the disk for the resume offer after a power loss.
    if (created && sync_ == RecordSync::Disk) SyncFolder(folder_);
    lastSnapshot_ = std::move(snapshot);
}

namespace {

// The texts of the six files as a resume reads them, and which of them are
// there.
class StoredFiles {
public:
    // From the snapshot when there is a sound one, else from the six files
    // (written by hand or by an older program). A snapshot that differs from
    // the files belongs to an interrupted save, which is completed here.
    // notice says why a damaged snapshot was left aside.
    StoredFiles(const fs::path& folder, std::string& notice) {
        const fs::path snapshotPath = ResolveNoCase(folder, ResumeFiles::kSnapshotFile);
        ParsedSnapshot parsed;
        if (Exists(snapshotPath)) {
            parsed = ParseSnapshot(LoadFileAsString(snapshotPath));
            if (!parsed.contents)
                notice = std::string(ResumeFiles::kSnapshotDamaged) + " (" + parsed.why + ").";
        }
        if (parsed.contents) {
            contents_ = std::move(*parsed.contents);
            CompleteInterruptedSave(folder);
        } else {
            for (std::string_view name : kFiles) {
                const fs::path path = ResolveNoCase(folder, name);
                present_[std::string(name)] = Exists(path);
                contents_[std::string(name)] = LoadFileAsString(path);
            }
        }
    }

    // The lines of a file; none when it is not there.
    std::optional<Lines> LinesOf(std::string_view name) {
        if (!present_[std::string(name)]) return std::nullopt;
        return SplitLines(contents_[std::string(name)]);
    }

private:
    void CompleteInterruptedSave(const fs::path& folder) {
        for (std::string_view name : kFiles) {
            const fs::path path = ResolveNoCase(folder, name);
            present_[std::string(name)] = true;
            const std::string& text = contents_[std::string(name)];
            if (!Exists(path) || LoadFileAsString(path) != text) {
                try {
                    ReplaceRecordFile(path, text, RecordSync::Disk);
                } catch (const IoError&) {
                    // Reading goes on from the snapshot's copy.
                }
            }
        }
    }

    Contents contents_;
    std::map<std::string, bool, std::less<>> present_;
};

// The queue from the saved sites. With a list: only the sites that have a
// row there, those rows ticked and every other row unticked.
void RestoreQueue(ResumeData& data, std::optional<Lines> sites, SiteListCells* list) {
    if (list) {
        for (int row = 0; row < list->RowCount(); ++row) list->SetChecked(row, false);
    }
    if (!sites) return;
    for (std::string& site : *sites) {
        if (!list) {
            data.queue.push_back(std::move(site));
            continue;
        }
        bool found = false;
        for (int row = 0; row < list->RowCount(); ++row) {
            if (list->RowName(row) == site) {
                list->SetChecked(row, true);
                found = true;
            }
        }
        if (found) data.queue.push_back(std::move(site));
    }
}

// A line of resume.dat as an int.
std::optional<int> IntLine(const std::string& line) {
    const auto number = WholeNumber(line);
    if (!number || *number < INT_MIN || *number > INT_MAX) return std::nullopt;
    return static_cast<int>(*number);
}

// resume.dat: the stage and, at the main and final submit, the page's
// counters, its progress and the statistics. False when the stage or the
// progress is not a whole number.
bool RestoreProgress(ResumeData& data, const Lines& resume) {
    size_t at = 0;
    auto next = [&]() -> std::string { return at < resume.size() ? resume[at++] : std::string(); };
    const auto stage = IntLine(next());
    if (!stage) return false;
    data.stage = *stage;
    if (data.stage != ResumeData::kMainSubmit && data.stage != ResumeData::kFinalSubmit) return true;
    StagePage& page = data.CurrentPage();
    page.left = next();
    page.processed = next();
    page.successful = next();
    const auto progress = IntLine(next());
    if (!progress) return false;
    page.progress = *progress;
    for (auto& value : data.statistics.values) {
        if (at >= resume.size()) break;
        if (auto number = WholeNumber(next())) value = *number;
    }
    return true;
}

// The saved log and detail rows, into the lists of the current stage.
void RestoreRows(ResumeData& data, std::optional<Lines> log, std::optional<Lines> details) {
    // The lists that receive the saved rows are emptied first (at stage 2
    // the main-submit ones), so a resume never doubles rows already shown;
    // at stages other than 1 the final-submit lists are emptied too.
    StagePage& target = data.CurrentPage();
    target.log.clear();
    target.details.clear();
    if (data.stage != ResumeData::kMainSubmit) {
        data.finalSubmit.log.clear();
        data.finalSubmit.details.clear();
    }
    // Rows are appended at the bottom, in file order; an incomplete row at
    // the end of a file is dropped.
    if (log) {
        for (size_t i = 0; i + 3 <= log->size(); i += 3)
            target.log.push_back(LogRow{(*log)[i], (*log)[i + 1], (*log)[i + 2]});
    }
    if (details) {
        for (size_t i = 0; i + 4 <= details->size(); i += 4)
            target.details.push_back(
                DetailRow{(*details)[i], (*details)[i + 1], (*details)[i + 2], (*details)[i + 3]});
    }
}

} // namespace

ResumeFiles::OpenResult ResumeFiles::OpenResumeInfo(const fs::path& folder, ResumeData& data,
                                                    SiteListCells* list) {
    OpenResult result;
    StoredFiles files(folder, result.notice);
    data.resuming = true;
    data.queue.clear();
    data.httpErrors.clear();
    data.pending.clear();
    if (auto pending = files.LinesOf(ResumeData::kPendingFile)) data.pending = std::move(*pending);
    RestoreQueue(data, files.LinesOf(ResumeData::kSitesFile), list);
    if (!RestoreProgress(data, files.LinesOf(ResumeData::kResumeFile).value_or(Lines{})))
        return {false, std::string(kUnreadableMessage), result.notice};
    RestoreRows(data, files.LinesOf(ResumeData::kLogFile), files.LinesOf(ResumeData::kDetailsFile));
    if (auto errors = files.LinesOf(ResumeData::kHttpErrorsFile)) data.httpErrors = std::move(*errors);
    return result;
}

void ResumeFiles::DeleteResumeInfo(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code ignored;
        // Symbolic links are removed as links; nothing outside is touched.
        if (!entry.is_directory(ignored) || entry.is_symlink(ignored)) fs::remove(entry.path(), ignored);
    }
    fs::remove(folder, ec);
}

} // namespace quillon
