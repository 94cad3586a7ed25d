#pragma once
// Saving a product as one unit. The new files are first written into a
// private staging folder under Products/; a journal written into it (the
// commit point) then names the folder renames to make; applying the journal
// renames the company and product folders when their names changed and moves
// each staged file into place. A save interrupted before the commit leaves
// the old product untouched (the staging folder is removed at the next
// start); one interrupted after it is finished at the next start by
// Recover(). Either way exactly one whole product is on disk.
//
// Every save and every recovery holds an exclusive lock on Products/.lock,
// so two running instances never work on the catalogue at the same time.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

class SaveTransaction {
public:
    // Names inside the products folder (as they are on disk, '/'-free).
    // An empty "from" name means nothing is renamed.
    struct Folders {
        std::string companyFrom;
        std::string companyTo;
        std::string productFrom;
        std::string productTo;
    };

    // Locks the products folder (created when missing) and makes an empty
    // staging folder. Throws IoError when either fails.
    SaveTransaction(std::filesystem::path productsFolder, Folders folders);
    // An uncommitted transaction removes its staging folder.
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction&) = delete;
    SaveTransaction& operator=(const SaveTransaction&) = delete;

    // Stages a file of the product folder, respectively of the company
    // folder. mode as for SaveFileString; with 0 the file in place keeps its
    // permission bits. Throws IoError.
    void StageProductFile(std::string_view name, const Lines& lines, unsigned mode = 0);
    void StageCompanyFile(std::string_view name, const Lines& lines, unsigned mode = 0);

    // Writes the journal, then applies it. Throws IoError; when the journal
    // was written, the save is finished at the next Recover().
    void Commit();

    // Finishes every committed save left by an interrupted program and
    // removes the staging folders of uncommitted ones. Returns the number of
    // saves finished. Never throws; what cannot be done stays for next time.
    static int Recover(const std::filesystem::path& productsFolder);

    static constexpr std::string_view kStagePrefix = ".save-";
    static constexpr std::string_view kLockFile = ".lock";

private:
    static void Apply(const std::filesystem::path& productsFolder, const std::filesystem::path& stage,
                      const Folders& folders);
    void Stage(std::string_view part, const std::filesystem::path& current, std::string_view name,
               const Lines& lines, unsigned mode);

    std::filesystem::path products_;
    Folders folders_;
    std::filesystem::path stage_;
    int lockFd_ = -1;
    bool committed_ = false;
};

} // namespace quillon
