#include "engine/RunRecords.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"

namespace quillon {
namespace fs = std::filesystem;
using namespace std::chrono;

std::string RunRecords::FormatRunDate(year_month_day date) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02u-%02u-%04d", static_cast<unsigned>(date.day()),
                  static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
    return buf;
}

year_month_day RunRecords::Today() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return year_month_day{year{tm.tm_year + 1900}, month{static_cast<unsigned>(tm.tm_mon + 1)},
                          day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string RunRecords::ClockTime() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string RunRecords::RunFolderName(std::string_view product, year_month_day date) {
    return DiskName(product) + "_" + FormatRunDate(date);
}

fs::path RunRecords::RunFolderPath(const DataFolder& folder, std::string_view product, year_month_day date) {
    // RIS removes '/' and '.', so the name is one plain component.
    return folder.Path(std::string(DataFolder::kSubmits) + RunFolderName(product, date));
}

year_month_day RunRecords::GetNowDate(const DataFolder& folder, std::string_view product,
                                      year_month_day today) {
    const sys_days first{today};
    for (int i = 0; i < kLookBackDays; ++i) {
        const year_month_day day{first - days{i}};
        std::error_code ec;
        if (fs::is_directory(RunFolderPath(folder, product, day), ec)) return day;
    }
    return today;
}

RunRecords::RunRecords(const DataFolder& folder, std::string_view product, year_month_day date,
                       RecordSync sync, RecordFlush flush)
    : date_(date), folder_(RunFolderPath(folder, product, date)), sync_(sync), flush_(flush) {}

void RunRecords::Start() { ForceFolders(folder_ / kDebugFolder); }

fs::path RunRecords::PageFile(std::string_view site, int n) const {
    std::string name(site);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name == "." || name == "..") name = "_";
    return folder_ / (name + ".htm" + std::to_string(n));
}

fs::path RunRecords::ResultFile() const { return folder_ / kResultFile; }
fs::path RunRecords::DetailFile() const { return folder_ / kDetailFile; }
fs::path RunRecords::LogFile() const { return folder_ / kDebugFolder / kLogFile; }

std::string RunRecords::ResultLine(const LogRow& row) { return row.site + " - " + row.result; }

std::string RunRecords::DetailLine(const DetailRow& row) {
    return row.site + " - " + row.action + " - " + row.result;
}

void RunRecords::Append(const fs::path& file, std::string_view line, RecordSync sync) {
    std::string text;
    text.reserve(line.size() + 2);
    text.append(line).append("\r\n");
    std::lock_guard lock(mutex_);
    const int fd = AppendTarget(file);
    if (sync == RecordSync::Disk && flush_ == RecordFlush::SyncPoints) {
        AppendRecordText(fd, file, text, RecordSync::System);
        unsynced_.insert(file);
    } else {
        AppendRecordText(fd, file, text, sync);
    }
}

int RunRecords::AppendTarget(const fs::path& file) {
    // A line is one write on a file kept open; a file removed meanwhile
    // (no name left: its link count is 0) is made again, folder and all.
    if (auto it = open_.find(file); it != open_.end()) {
        struct stat st {};
        if (::fstat(it->second.get(), &st) == 0 && st.st_nlink > 0) return it->second.get();
        open_.erase(it);
    }
    std::error_code ec;
    if (!fs::is_directory(file.parent_path(), ec)) ForceFolders(file.parent_path());
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) throw IoError("Cannot append to " + file.string() + ": " + std::strerror(errno));
    open_.try_emplace(file, fd);
    return fd;
}

void RunRecords::SyncLines() {
    // The files are taken out of the set first, so that lanes appending
    // lines meanwhile never wait for the disk; their lines go with this
    // flush or with the next one.
    std::set<fs::path> files;
    {
        std::lock_guard lock(mutex_);
        files.swap(unsynced_);
    }
    for (auto it = files.begin(); it != files.end(); it = files.erase(it)) {
        try {
            SyncRecordFile(*it);
        } catch (const IoError&) {
            // The files not flushed yet wait for the next call.
            std::lock_guard lock(mutex_);
            unsynced_.insert(std::next(it), files.end());
            throw;
        }
    }
}

void RunRecords::AppendResultRecord(const LogRow& row) { Append(ResultFile(), ResultLine(row), sync_); }

void RunRecords::AppendDetailRecord(const DetailRow& row) { Append(DetailFile(), DetailLine(row), sync_); }

void RunRecords::Log(std::string_view text) {
    try {
        // Diagnostics need not outlive a power loss: no flush to the disk.
        Append(LogFile(), ClockTime() + " " + std::string(text), RecordSync::System);
    } catch (const std::exception&) {
        // The log never stops a run.
    }
}

} // namespace quillon
