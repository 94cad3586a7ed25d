#pragma once
// The history of a product's stats: every stats run appends one line per
// finished site (the run's date and time, the site, listed, version
// listed, downloads, site rating, user rating, votes) to a CSV file in the
// product's folder. The file is only ever appended to, and every line
// reaches the disk (fsync) before the next site starts, so a run that dies
// half-way keeps the lines it wrote; a last line cut off by a crash is
// ignored when the file is read and the next line starts on a line of its
// own. Texts are code page bytes; lines end with CR LF.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "stats/StatsEvents.h"

namespace quillon {

struct StatsHistoryEntry {
    std::string date; // "yyyy-mm-dd hh:mm:ss.mmm", the start of the run
    std::string site;
    std::string listed; // "YES", "NO" or "error"
    std::string versionListed;
    std::string downloads;
    std::string siteRating;
    std::string userRating;
    std::string votes;
    bool operator==(const StatsHistoryEntry&) const = default;
};

class StatsHistory {
public:
    static constexpr std::string_view kFileName = "StatsHistory.csv";
    static constexpr std::string_view kHeader =
        "date,site,listed,version_listed,downloads,site_rating,user_rating,votes";

    explicit StatsHistory(std::filesystem::path file) : file_(std::move(file)) {}
    const std::filesystem::path& File() const { return file_; }

    // Appends one line (the header first when the file is new); throws
    // IoError when it cannot be written.
    void Append(const StatsHistoryEntry& entry) const;
    // The entry of a finished site; none for outcomes that record nothing.
    static bool EntryOf(std::string_view date, const StatsSiteResult& result, StatsHistoryEntry& entry);
    // Every whole line of the file, in file order.
    std::vector<StatsHistoryEntry> Read() const;

    // One CSV line (without its line end), fields quoted where needed.
    static std::string Line(const StatsHistoryEntry& entry);
    static std::string CsvField(std::string_view text);
    // Splits one CSV line; false when its quoting is broken.
    static bool SplitLine(std::string_view line, std::vector<std::string>& fields);

private:
    std::filesystem::path file_;
};

} // namespace quillon
