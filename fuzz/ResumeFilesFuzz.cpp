// Resume files from outside (a damaged or edited Resume folder): the input
// holds log.dat, details.dat, sites.dat, resume.dat, pending.dat,
// httperrs.dat and snapshot.dat, separated by the part separator. The
// folder is opened as a resumed submission would open it; what was
// restored is saved again and opened once more.
#include <filesystem>

#include "engine/RecordFileIO.h"
#include "engine/ResumeData.h"
#include "engine/ResumeFiles.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const char* const kFiles[] = {"log.dat",     "details.dat",  "sites.dat",   "resume.dat",
                                         "pending.dat", "httperrs.dat", "snapshot.dat"};
    const std::vector<std::string> parts = fuzz::Parts(data, size, 7);
    const std::filesystem::path folder = fuzz::ScratchFolder() / "Resume";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (!parts[i].empty()) fuzz::WriteFile(folder / kFiles[i], parts[i]);

    (void)ResumeData::HasResumeData(folder);
    ResumeData restored;
    const ResumeFiles::OpenResult opened = ResumeFiles::OpenResumeInfo(folder, restored);
    (void)restored.LogLines();
    (void)restored.DetailLines();
    (void)restored.ResumeLines();
    (void)restored.PendingLines();
    (void)ResumeData::StepCaption(restored.stage);
    if (!opened.ok) return 0;

    // What was restored is written and read back the same.
    const std::filesystem::path again = fuzz::ScratchFolder() / "Resume2";
    std::filesystem::remove_all(again, ec);
    ResumeFiles writer(again, RecordSync::System);
    writer.SaveResumeInfo(restored);
    ResumeData reread;
    if (!ResumeFiles::OpenResumeInfo(again, reread).ok) fuzz::Broken("saved resume files cannot be opened");
    if (reread.ResumeLines() != restored.ResumeLines() || reread.queue != restored.queue ||
        reread.PendingLines() != restored.PendingLines() || reread.httpErrors != restored.httpErrors)
        fuzz::Broken("saved resume files do not read back as saved");
    return 0;
}
