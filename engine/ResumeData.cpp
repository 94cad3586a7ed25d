/*
 * Turns the submission state into the line lists of the resume files, and locates and checks the
 * resume folder. Each list is a flat run of fixed-size rows, three lines per log row and four per
 * detail row, so a reader must take the lines in the same groups and order.
 */
#include "engine/ResumeData.h"

#include <algorithm>

#include "core/text/FileIO.h"

namespace quillon {
namespace fs = std::filesystem;

// Only the first match is erased; a later duplicate stays in the queue.
bool ResumeData::MarkFinished(std::string_view site) {
    auto it = std::find(queue.begin(), queue.end(), site);
    if (it == queue.end()) return false;
    queue.erase(it);
    return true;
}

Lines ResumeData::LogLines() const {
    Lines lines;
    // Main-submit rows are written before final-submit rows, three lines each.
    lines.reserve((mainSubmit.log.size() + finalSubmit.log.size()) * 3);
    for (const StagePage* page : {&mainSubmit, &finalSubmit}) {
        for (const LogRow& row : page->log) {
            lines.push_back(row.time);
            lines.push_back(row.site);
            lines.push_back(row.result);
        }
    }
    return lines;
}

Lines ResumeData::DetailLines() const {
    Lines lines;
    const auto& rows = CurrentPage().details;
    lines.reserve(rows.size() * 4);
    for (const DetailRow& row : rows) {
        lines.push_back(row.time);
        lines.push_back(row.site);
        lines.push_back(row.action);
        lines.push_back(row.result);
    }
    return lines;
}

// Stage 1 or 3 gives the stage, left, processed, successful, progress, then the statistics. Stage
// 2, or any other value, gives only the stage and the statistics.
Lines ResumeData::ResumeLines() const {
    Lines lines{std::to_string(stage)};
    if (stage == kMainSubmit || stage == kFinalSubmit) {
        const StagePage& page = CurrentPage();
        lines.push_back(page.left);
        lines.push_back(page.processed);
        lines.push_back(page.successful);
        lines.push_back(std::to_string(page.progress));
    }
    for (auto value : statistics.values) lines.push_back(std::to_string(value));
    return lines;
}

// From stage 3 on, the pending list is written empty.
Lines ResumeData::PendingLines() const { return stage < kFinalSubmit ? pending : Lines{}; }

fs::path ResumeData::Folder(const DataFolder& folder, std::string_view company, std::string_view product) {
    return folder.Path(std::string(DataFolder::kProducts) + DiskName(company) + "/" + DiskName(product) +
                       "/" + std::string(kFolderName));
}

// A lookup error counts as a missing file, so no offer is made.
bool ResumeData::HasResumeData(const fs::path& folder) {
    std::error_code ec;
    return fs::is_regular_file(ResolveNoCase(folder, kSitesFile), ec) &&
           fs::is_regular_file(ResolveNoCase(folder, kResumeFile), ec);
}

std::string_view ResumeData::StepCaption(int stage) {
    switch (stage) {
    case kMainSubmit: return "Step 1 (Main submit)";
    case kNewPasswords: return "Step 2 (New passwords)";
    case kFinalSubmit: return "Step 3 (Final submit)";
    default: return {};
    }
}

} // namespace quillon
