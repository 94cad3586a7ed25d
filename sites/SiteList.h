#pragma once
// The Sites page's state: the columns (columns.ini), the filter
// (filter.ini), the blacklist and the rows, kept up to date with the site
// table and the open product. Windows present it and forward the user's
// actions to it.
#include <functional>
#include <string>
#include <vector>

#include "catalogue/ProductHooks.h"
#include "core/DataFolder.h"
#include "core/StartupHooks.h"
#include "sites/SiteColumns.h"
#include "sites/SiteFilter.h"
#include "sites/SiteListRows.h"

namespace quillon {

class SiteTable;

class SiteList {
public:
    SiteList(DataFolder folder, SiteTable& table);

    SiteTable& Table() { return table_; }
    const SiteTable& Table() const { return table_; }

    SiteColumns columns;
    SiteFilter filter;
    SiteListRows rows;

    // The open product, the accounts and the preferences as the rows need
    // them; a default context when empty.
    std::function<SiteListContext()> context;
    // The blacklist (kept with the settings) and how it is written; the list
    // keeps its own when none is given.
    Lines* blacklist = nullptr;
    std::function<void()> saveBlacklist;
    // The current date-time number (the filter's default date).
    std::function<double()> now;
    // False where start-up must write nothing (quillon-cli): the default
    // columns are then used without writing columns.ini.
    bool writeDefaultColumns = true;
    // Called after the rows changed (rebuilt, judged, sorted, checked).
    std::function<void()> changed;

    std::filesystem::path ColumnsFile() const;
    std::filesystem::path FilterFile() const;

    // LoadColumns (the default set written when there is none) and the
    // rows' columns set from the visible ones.
    void LoadColumns();
    // Writes columns.ini; throws IoError.
    void SaveColumns();
    // "OK" of the Columns Editor: stores the columns, writes the file,
    // rebuilds the columns and the rows.
    void ApplyColumns(std::vector<ColumnsR> newColumns);
    // A column was resized: its width is kept (written by SaveColumns).
    bool SetColumnWidth(int column, int width);

    void LoadFilter();
    // "OK" of the filter window: stores the filter, writes the file (throws
    // IoError) and rebuilds the rows.
    void ApplyFilter(const FilterR& newFilter);

    void RefreshSites();
    // The Category cells of the site's rows show its Category again. Called
    // after a choice made outside the list: saving the product takes the
    // Category from these cells (SaveSites), so a stale cell would undo it.
    void ShowCategory(int tableIndex);
    void ProcessIcons();
    // The Login and Password cells from the account list again.
    void PlaceAccounts();
    void SortBy(int column, bool descending);
    void SelectAll();
    void DeselectAll();
    void SetChecked(int row, bool checked);

    // "Blacklist selected site": the row's site joins the blacklist, the row
    // goes, the blacklist is written. False when there is no such row.
    bool BlacklistRow(int row);
    // "OK" of the "Blacklisted sites" window.
    void SetBlacklist(Lines names);
    const Lines& Blacklist() const;

    // CheckSitesComplexity: the package check of the site table, then the
    // rows are rebuilt so that they hold valid table indices. Gives the
    // number of sites removed.
    int CheckSitesComplexity();

    SiteCounters Counters() const;
    SiteListContext Context() const;

    // Start-up steps (columns, filter, the database check), the table's
    // list hooks and the product's site-list refresh.
    void Connect(StartupHooks& startup, ProductHooks& product);

private:
    void Changed();

    DataFolder folder_;
    SiteTable& table_;
    Lines ownBlacklist_;
};

} // namespace quillon
