#pragma once
// The site table: one SitesR per download site in index order (a record's
// position is its table index), read from Sites/sites.dat, checked against
// the packages in Sites/, filled with package members on demand, and
// carrying the open product's state at every site (the product's sites.dat).
//
// The table belongs to the user-interface thread; workers read it and write
// the product and run fields of the site they work on.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/DataFolder.h"
#include "core/StartupHooks.h"
#include "core/text/FolderListing.h"
#include "core/text/TextHelpers.h"
#include "sites/SitePackage.h"
#include "sites/SitesR.h"

namespace quillon {

struct Settings;

// What the table needs of the site list (which shows the table). Every
// function is optional; an empty one does nothing / gives nothing.
struct SiteListLink {
    // After LoadSites: find the column positions and rebuild the list.
    std::function<void()> rebuild;
    // For SaveSites: the table index and Category cell of every row.
    std::function<std::vector<std::pair<int, std::string>>()> categoryCells;
    // For ClearSites: "-" in the Category cells that do not hold "Not
    // Available", "-" in the Login and Password cells that do not hold
    // "n/a", Submitted cells emptied.
    std::function<void()> clearCells;
    // For FindDBIndexBySiteIndex: the hidden last cell of a row (the table
    // index as decimal text); empty when there is no such row.
    std::function<std::string(int row)> rowIndexCell;
};

// A site the table left out, and why.
struct SiteRefusal {
    std::string site;
    std::string reason;
};

class SiteTable {
public:
    static constexpr std::string_view kIndexFile = "Sites/sites.dat";
    static constexpr std::string_view kPackageExt = ".dat";
    // The product's site-state file, in the product folder.
    static constexpr std::string_view kStateFile = "sites.dat";
    static constexpr std::string_view kNotAvailable = "--== Not Available ==--";

    // folder: the data folder; tempFolder: the instance temporary folder
    // (created when first needed). With an empty tempFolder the temporary
    // folder route (UnpackSite, LoadTheSite, ...) does nothing and packages
    // are read only straight from the archive.
    SiteTable(DataFolder folder, std::filesystem::path tempFolder);

    SiteListLink list;

    std::vector<SitesR>& Sites() { return sites_; }
    const std::vector<SitesR>& Sites() const { return sites_; }
    int Count() const { return static_cast<int>(sites_.size()); }
    SitesR& operator[](int index) { return sites_.at(static_cast<std::size_t>(index)); }
    const SitesR& operator[](int index) const { return sites_.at(static_cast<std::size_t>(index)); }
    const DataFolder& Folder() const { return folder_; }
    const std::filesystem::path& TempFolder() const { return tempFolder_; }

    // --- Package key ----------------------------------------------------
    // The key members are deciphered with (EffectivePackageKey).
    void SetPackageKey(std::string_view packageKey, std::string_view defaultKey);
    void SetPackageKey(const Settings& settings);
    const std::string& PackageKey() const { return key_; }

    // --- Site index -----------------------------------------------------
    // Reads Sites/sites.dat into the table (a missing file gives an empty
    // table), then calls list.rebuild.
    void LoadSites();
    // The records of an index file's lines, disabled records and records
    // whose SiteName is not a plain file name left out. A name that comes
    // again (letter case ignored) keeps its first record, and a record with
    // a value longer than kIndexValueLimit (a name longer than
    // kSiteNameLimit) is left out; refused, when given, says which and why.
    static std::vector<SitesR> ParseIndex(const Lines& lines, std::vector<SiteRefusal>* refused = nullptr);
    static constexpr std::size_t kSiteNameLimit = 100;
    static constexpr std::size_t kIndexValueLimit = 4096;
    // How many records ParseIndex makes room for before reading them.
    static constexpr std::size_t kReserveLimit = 4096;
    // An index file larger than this is not read (the table stays empty).
    static constexpr std::uintmax_t kIndexFileLimit = 16u * 1024 * 1024;
    // The sites that LoadSites and CheckSites left out, with the reason.
    const std::vector<SiteRefusal>& Refusals() const { return refusals_; }
    // The reason the named site (letter case ignored) was left out; "" when
    // it was not.
    std::string RefusalOf(std::string_view name) const;
    // The package check: from the last record to the first, a record whose
    // package is missing or holds no member is replaced by the last record
    // and the table shrinks by one. A package read since LoadSites and not
    // changed since is judged by what that reading found, without opening
    // it again.
    void CheckSites();

    // Table index of the first record named exactly name; -1 when none.
    int FindDBIndex(std::string_view name) const;
    // Table index kept in the site list row; -1 for a negative row, a row
    // that does not exist or a cell that is not an index of the table.
    int FindDBIndexBySiteIndex(int row) const;

    // --- Product site state -----------------------------------------------
    // Resets the product fields of every record, then list.clearCells.
    void ClearSites();
    // Copies the Category cells (not "-") of the site list into the records,
    // then writes stateFile. Throws IoError when it cannot be written.
    void SaveSites(const std::filesystem::path& stateFile);
    // The lines SaveSites writes.
    Lines SiteStateLines() const;
    // Reads a product's site-state file into the table (after ClearSites);
    // a missing file changes nothing.
    void LoadSiteState(const std::filesystem::path& stateFile);
    void ApplySiteState(const Lines& lines);
    // The category names of a site: lines 1, 3, 5, ... of its .cat member.
    Lines CategoryNames(int index) const;

    // --- Packages ---------------------------------------------------------
    // The site's package file. From LoadSites to the end of CheckSites (the
    // start-up loading) the Sites folder is listed once and names are looked
    // up in that listing instead of in the folder each time.
    std::filesystem::path PackagePath(std::string_view siteName) const;
    // Extracts every member of the site's package that belongs to it into
    // the temporary folder (created if missing), overwriting older copies.
    void UnpackSite(std::string_view siteName);
    // The same for one member file (SiteName.ext) only.
    void UnpackSiteFile(std::string_view siteName, std::string_view memberFile);
    // Takes the member files SiteName.ext found in the temporary folder into
    // the record (absent members leave their text), HasPrb from the .prb
    // file, then sets PackageLoaded.
    void LoadTheSite(int index);
    // The same for the .cat member alone (PackageLoaded unchanged).
    void LoadTheCategory(int index);
    // UnpackSite + LoadTheSite, straight from the archive into memory (the
    // temporary folder is not used).
    void LoadSitePackage(int index);
    // UnpackSiteFile(.cat) + LoadTheCategory, straight from the archive.
    void LoadSiteCategories(int index);
    // Loads the named site's whole package unless PackageLoaded is set,
    // then empties the temporary folder. Unknown names do nothing.
    void LoadCurrentSite(std::string_view siteName);

    // The member reader: the site is the record named exactly like the
    // member file name without folder and extension; "sub" (any case) is
    // page 0 and digits a page number; category lists are split as stored,
    // every other kind deciphered with the key first. No site, an unknown
    // kind or an unloaded member give an empty list.
    Lines ReadMember(std::string_view memberFile) const;
    Lines ReadMember(std::string_view memberFile, std::string_view key) const;
    // The same as one text (before splitting).
    std::string ReadMemberText(std::string_view memberFile, std::string_view key) const;

    // --- Start-up -----------------------------------------------------------
    // What the loading loop needs of every site, in table order.
    std::vector<StartupSite> StartupList() const;
    // Fills loadSites, listSites, loadSitePackage, loadSiteCategories and
    // checkSites: whole packages for sites with LinkRequired "YES" or
    // OsCategories, the .cat member for other sites with HasCategories.
    void ConnectStartup(StartupHooks& hooks);

private:
    DataFolder folder_;
    std::filesystem::path tempFolder_;
    std::string key_;
    std::vector<SitesR> sites_;
    std::vector<SiteRefusal> refusals_;
    // The Sites folder as LoadSites found it, until CheckSites.
    FolderListing packageFolder_;
    // What reading each package found of its file (by path), until CheckSites.
    std::unordered_map<std::string, PackageCheck> checks_;

    // The package file looked up in the folder as it is now.
    std::filesystem::path PackagePathNow(std::string_view siteName) const;
    // ReadMembers on the site's package, keeping what it found for CheckSites.
    void ReadPackage(const std::string& siteName, std::vector<PackageMember>& members, std::string_view ext,
                     PackageReport* report);
};

} // namespace quillon
