/*
 * Gathers and writes the error report archive. Files takes the product folder's regular files
 * without the private ones, then the run folder's files whose names start with a listed site's
 * name and a dot. Make writes the report list into the work folder, zips the given files with that
 * list added last, and deletes the list again. ListLines and Files skip the same rows (those whose
 * reason holds kAlreadyListed), so the list and the attached run files cover the same sites.
 */
#include "reports/ErrorReportArchive.h"

#include <algorithm>
#include <system_error>

#include "core/archive/ZipArchive.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// The regular files directly in folder, by name.
std::vector<ErrorReportFile> FilesIn(const fs::path& folder) {
    std::vector<ErrorReportFile> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileEc;
        // Symlinks are left out even when they point at regular files; entries whose type or size
        // cannot be read are skipped without stopping the walk.
        if (!it->is_regular_file(fileEc) || it->is_symlink(fileEc)) continue;
        const std::uintmax_t size = it->file_size(fileEc);
        if (!fileEc) files.push_back({it->path(), size});
    }
    // Sorting by full path gives a stable archive order whatever order the folder listing returns.
    std::sort(files.begin(), files.end(),
              [](const ErrorReportFile& a, const ErrorReportFile& b) { return a.path < b.path; });
    return files;
}

} // namespace

bool ErrorReportArchive::IsPrivate(std::string_view fileName) {
    // A case-insensitive substring test, so "MyLogins.ini" and "RegKey.dat" both stay private.
    for (std::string_view word : {"password", "regkey", "login"})
        if (ContainsNoCase(fileName, word)) return true;
    return false;
}

Lines ErrorReportArchive::ListLines(const std::vector<ErrorReportRow>& rows) {
    Lines lines;
    for (const ErrorReportRow& row : rows) {
        if (row.reason.find(ErrorReportList::kAlreadyListed) != std::string::npos) continue;
        lines.insert(lines.end(), {row.site, row.problem, row.reason, row.solution});
    }
    return lines;
}

std::vector<ErrorReportFile> ErrorReportArchive::Files(const fs::path& productFolder,
                                                       const fs::path& runFolder,
                                                       const std::vector<ErrorReportRow>& rows) {
    std::vector<ErrorReportFile> files;
    if (!productFolder.empty())
        for (ErrorReportFile& file : FilesIn(productFolder))
            if (!IsPrivate(file.path.filename().string())) files.push_back(std::move(file));
    if (runFolder.empty()) return files;
    const std::vector<ErrorReportFile> run = FilesIn(runFolder);
    for (const ErrorReportRow& row : rows) {
        if (row.reason.find(ErrorReportList::kAlreadyListed) != std::string::npos) continue;
        // Both the dot and the length test are needed: for site "Abc", "Abc.htm1" matches,
        // "Abcd.htm1" does not, and a bare "Abc." does not either.
        const std::string prefix = row.site + ".";
        for (const ErrorReportFile& file : run) {
            const std::string name = file.path.filename().string();
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                files.push_back(file);
        }
    }
    return files;
}

bool ErrorReportArchive::Make(const fs::path& archive, const fs::path& workFolder,
                              const std::vector<ErrorReportFile>& files,
                              const std::vector<ErrorReportRow>& rows, std::string* error) {
    std::error_code ec;
    // Any older archive is removed first, so a failed run leaves no stale archive behind.
    fs::remove(archive, ec);
    const fs::path list = workFolder / kListName;
    try {
        // SaveLines reports failure by throwing; it is turned into false plus the message, and no
        // archive is made.
        SaveLines(list, ListLines(rows));
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
    std::vector<fs::path> paths;
    for (const ErrorReportFile& file : files) paths.push_back(file.path);
    paths.push_back(list);
    ZipArchive zip;
    const bool made = zip.Add(archive, paths, error);
    // The list is deleted whether or not the zip succeeded.
    fs::remove(list, ec);
    return made;
}

} // namespace quillon
