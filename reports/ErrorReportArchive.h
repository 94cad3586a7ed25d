#pragma once
// The archive "Send Error Report" sends: the product folder's public files
// (never the account file, the registration codes or any other file whose
// name says it holds a password, login or registration code), the list as
// ErrorReport.txt, and the run's files of every listed site. The user sees
// every file with its size before anything leaves the machine.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"
#include "reports/ErrorReportList.h"

namespace quillon {

struct ErrorReportFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
};

class ErrorReportArchive {
public:
    static constexpr std::string_view kArchiveName = "ErrorReport.zip";
    static constexpr std::string_view kListName = "ErrorReport.txt";

    // Whether a product file stays on the machine: its name contains
    // "password", "regkey" or "login" (letter case ignored).
    static bool IsPrivate(std::string_view fileName);
    // ErrorReport.txt: four lines per row (site, problem, reason, solution),
    // rows whose reason says the latest version is listed left out.
    static Lines ListLines(const std::vector<ErrorReportRow>& rows);
    // The files that go, in archive order: the product folder's public
    // files, then the run folder's files of the listed sites (the site name,
    // a dot and any extension). ErrorReport.txt is not among them.
    static std::vector<ErrorReportFile> Files(const std::filesystem::path& productFolder,
                                              const std::filesystem::path& runFolder,
                                              const std::vector<ErrorReportRow>& rows);
    // Writes ErrorReport.txt into workFolder, makes archive of files plus
    // that list, and removes the list again. False (no archive) with *error
    // when a file cannot be read or the archive cannot be written.
    static bool Make(const std::filesystem::path& archive, const std::filesystem::path& workFolder,
                     const std::vector<ErrorReportFile>& files, const std::vector<ErrorReportRow>& rows,
                     std::string* error);
};

} // namespace quillon
