#pragma once
// The run folder of a submission and the records written into it:
//
//   Submits/<RIS(product)>_<dd-mm-yyyy>/
//     <site>.htm<N>       the answer to the site's N-th request of the run
//     Result.txt          "<site> - <final word>", one line per finished site
//     DetailResult.txt    "<site> - <action> - <result>", one line per page
//     Debug/Log.txt       the run's diagnostic log
//
// Record lines end with CR LF and are appended one at a time, each in a
// single write, so a line is never interleaved with another run's and a
// killed run leaves every line it finished. Runs of the same product on
// the same day share the folder; their lines accumulate.
//
// One RunRecords belongs to one run. Its append functions may be called
// from several threads at once (parallel sites).
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "core/DataFolder.h"
#include "core/text/UniqueFd.h"
#include "engine/RecordFileIO.h"
#include "engine/RunLists.h"

namespace quillon {

// When record lines written with RecordSync::Disk reach the disk.
enum class RecordFlush {
    EachLine, // before each append returns
    SyncPoints, // at the next SyncLines(): one flush covers all lines since the
        // last one (each line is still handed to the system at once,
        // so a killed program loses none)
};

class RunRecords {
public:
    static constexpr std::string_view kResultFile = "Result.txt";
    static constexpr std::string_view kDetailFile = "DetailResult.txt";
    static constexpr std::string_view kDebugFolder = "Debug";
    static constexpr std::string_view kLogFile = "Log.txt";
    // Days GetNowDate looks back (today included).
    static constexpr int kLookBackDays = 31;

    // "dd-mm-yyyy".
    static std::string FormatRunDate(std::chrono::year_month_day date);
    // Today in local time.
    static std::chrono::year_month_day Today();
    // The clock time of a list row, "hh:mm:ss" in local time.
    static std::string ClockTime();

    // Name of the run folder under Submits/: DiskName(product) "_" date.
    static std::string RunFolderName(std::string_view product, std::chrono::year_month_day date);
    // The run folder's path (existing folders matched without regard to case).
    static std::filesystem::path RunFolderPath(const DataFolder& folder, std::string_view product,
                                               std::chrono::year_month_day date);

    // The date of the product's newest run folder: the first day from today
    // back to 30 days before it whose run folder exists; today when none.
    static std::chrono::year_month_day GetNowDate(const DataFolder& folder, std::string_view product,
                                                  std::chrono::year_month_day today);
    static std::chrono::year_month_day GetNowDate(const DataFolder& folder, std::string_view product) {
        return GetNowDate(folder, product, Today());
    }

    RunRecords(const DataFolder& folder, std::string_view product, std::chrono::year_month_day date,
               RecordSync sync = RecordSync::Disk, RecordFlush flush = RecordFlush::EachLine);

    // Run start: creates the run folder and its Debug folder when missing.
    // Throws IoError when they cannot be created.
    void Start();

    std::chrono::year_month_day Date() const { return date_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The page file of a site's n-th request (n from 1). A site name is a
    // plain file name; any '/' in it is replaced so that the file stays in
    // the run folder.
    std::filesystem::path PageFile(std::string_view site, int n) const;
    std::filesystem::path ResultFile() const;
    std::filesystem::path DetailFile() const;
    std::filesystem::path LogFile() const;

    // The record lines.
    static std::string ResultLine(const LogRow& row);
    static std::string DetailLine(const DetailRow& row);

    // Appends the line of a finished site (the top row of the Log list,
    // holding the final word) to Result.txt, creating the run folder again
    // when it was removed meanwhile. Throws IoError when it cannot be written.
    void AppendResultRecord(const LogRow& row);
    // Appends the line of a finished page (the top row of the Details list)
    // to DetailResult.txt; as above.
    void AppendDetailRecord(const DetailRow& row);
    // Appends one line, "hh:mm:ss text", to Debug/Log.txt. Write failures
    // are ignored: the log must never stop a run. Callers never pass
    // passwords.
    void Log(std::string_view text);
    // With RecordSync::Disk and RecordFlush::SyncPoints: flushes the record
    // files that got lines since the last call to the disk. Otherwise (and
    // when nothing is waiting) it does nothing. Throws IoError when a file
    // cannot be flushed (removed meanwhile, say); the next call goes on with
    // the lines appended after this one.
    void SyncLines();

private:
    void Append(const std::filesystem::path& file, std::string_view line, RecordSync sync);
    // The descriptor file's lines are appended to, kept open for the run;
    // opened again (and its folder made again) when the file was removed
    // meanwhile. Called with mutex_ held. Throws IoError.
    int AppendTarget(const std::filesystem::path& file);

    std::chrono::year_month_day date_;
    std::filesystem::path folder_;
    RecordSync sync_;
    RecordFlush flush_;
    std::set<std::filesystem::path> unsynced_; // files with lines not yet flushed
    std::map<std::filesystem::path, UniqueFd> open_; // record files open for appending
    std::mutex mutex_;
};

} // namespace quillon
