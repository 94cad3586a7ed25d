#pragma once
// The state of a submission that its resume files carry, and the contents
// of those files (each a list of lines, written with CR LF between lines and
// none after the last):
//
//   log.dat       Time, Site, Result per row: the main-submit Log list from
//                 top to bottom, then the final-submit Log list
//   details.dat   Time, Site, Action, Result per row of the current stage's
//                 Details list (main submit at stages 1 and 2, final at 3)
//   sites.dat     the sites still to do, the one being processed first
//   resume.dat    the stage; at stages 1 and 3 that stage's counters (left,
//                 processed, successful) and progress; then the seven
//                 statistics (at stage 2 the stage and the statistics only)
//   pending.dat   the new-password list while the stage is below 3
//   httperrs.dat  the HTTP error list: site name and reason, line by line
//
// ResumeFiles writes and reads them.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/DataFolder.h"
#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"

namespace quillon {

class ResumeData {
public:
    static constexpr std::string_view kFolderName = "Resume";
    static constexpr std::string_view kLogFile = "log.dat";
    static constexpr std::string_view kDetailsFile = "details.dat";
    static constexpr std::string_view kSitesFile = "sites.dat";
    static constexpr std::string_view kResumeFile = "resume.dat";
    static constexpr std::string_view kPendingFile = "pending.dat";
    static constexpr std::string_view kHttpErrorsFile = "httperrs.dat";

    // Submission stages.
    static constexpr int kMainSubmit = 1;
    static constexpr int kNewPasswords = 2;
    static constexpr int kFinalSubmit = 3;

    int stage = kMainSubmit;
    StagePage mainSubmit;
    StagePage finalSubmit;
    // The run queue from the site being processed (included) to its end.
    // The run removes a site once it has finished (with parallel sites,
    // every site still in progress stays), so that the list is always
    // exactly the sites whose submission has not been completed.
    Lines queue;
    Lines pending; // the new-password list
    Lines httpErrors; // site name, reason text, site name, ...
    RunStatistics statistics;
    // Set when the state was restored from resume files.
    bool resuming = false;

    // The page of the current stage: the final submit at stage 3, else the
    // main submit.
    StagePage& CurrentPage() { return stage == kFinalSubmit ? finalSubmit : mainSubmit; }
    const StagePage& CurrentPage() const { return stage == kFinalSubmit ? finalSubmit : mainSubmit; }

    // Removes the first entry equal to site from the queue; false when the
    // queue holds no such entry.
    bool MarkFinished(std::string_view site);

    // The lines of each file.
    Lines LogLines() const;
    Lines DetailLines() const;
    Lines SiteLines() const { return queue; }
    Lines ResumeLines() const;
    Lines PendingLines() const;
    Lines HttpErrorLines() const { return httpErrors; }

    // Products/<RIS(company)>/<RIS(product)>/Resume (existing folders
    // matched without regard to case).
    static std::filesystem::path Folder(const DataFolder& folder, std::string_view company,
                                        std::string_view product);
    // The resume offer is made when the folder holds both sites.dat and
    // resume.dat.
    static bool HasResumeData(const std::filesystem::path& folder);
    // The wizard page of a stage: "Step 1 (Main submit)", "Step 2 (New
    // passwords)", "Step 3 (Final submit)"; empty for other stages.
    static std::string_view StepCaption(int stage);
};

} // namespace quillon
