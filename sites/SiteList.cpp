/*
 * Ties the column, filter and row objects to the data folder's files and to the site table. Each
 * user action updates one part, writes its file where needed, rebuilds or adjusts the rows and
 * then fires changed. Connect fills the start-up steps, the table's list hooks and the product
 * refresh with lambdas that capture this, so the list must outlive every hook it fills. The
 * blacklist is the external one when given, otherwise the list's own.
 */
#include "sites/SiteList.h"

#include <chrono>

#include "sites/Blacklist.h"
#include "sites/SiteDates.h"
#include "sites/SiteTable.h"

namespace quillon {

SiteList::SiteList(DataFolder folder, SiteTable& table) : folder_(std::move(folder)), table_(table) {
    // The rows get captions at once, so they are usable before LoadColumns runs.
    rows.SetColumns(columns.VisibleCaptions());
}

std::filesystem::path SiteList::ColumnsFile() const { return folder_.Path(SiteColumns::kFileName); }
std::filesystem::path SiteList::FilterFile() const { return folder_.Path(SiteFilter::kFileName); }

void SiteList::Changed() {
    if (changed) changed();
}

SiteListContext SiteList::Context() const { return context ? context() : SiteListContext{}; }

void SiteList::LoadColumns() {
    columns.LoadColumns(ColumnsFile(), writeDefaultColumns);
    rows.SetColumns(columns.VisibleCaptions());
}

void SiteList::SaveColumns() { columns.SaveColumns(ColumnsFile()); }

void SiteList::ApplyColumns(std::vector<ColumnsR> newColumns) {
    // An empty set is ignored, leaving the current columns, the file and the rows untouched.
    if (newColumns.empty()) return;
    columns.Columns() = std::move(newColumns);
    SaveColumns();
    rows.SetColumns(columns.VisibleCaptions());
    RefreshSites();
}

bool SiteList::SetColumnWidth(int column, int width) {
    if (column < 0 || column >= rows.ColumnCount()) return false;
    // The width is stored under the caption of the visible column, so the index must be a column
    // of the rows.
    return columns.SetWidth(rows.Captions()[static_cast<std::size_t>(column)], width);
}

void SiteList::LoadFilter() {
    // Without a now hook, the system clock gives the filter's default date.
    filter.LoadFilter(FilterFile(), now ? now() : DateTimeNumber(std::chrono::system_clock::now()));
}

void SiteList::ApplyFilter(const FilterR& newFilter) {
    filter.filter = newFilter;
    filter.SaveFilter(FilterFile());
    RefreshSites();
}

const Lines& SiteList::Blacklist() const { return blacklist ? *blacklist : ownBlacklist_; }

void SiteList::RefreshSites() {
    rows.RefreshSites(table_, filter.filter, Blacklist(), Context());
    Changed();
}

void SiteList::ShowCategory(int tableIndex) {
    const int column = rows.ColumnWith(ColumnContent::Category);
    if (column < 0 || tableIndex < 0 || tableIndex >= table_.Count()) return;
    const std::string text = SiteListRows::CellText(ColumnContent::Category, table_[tableIndex], Context());
    bool cellChanged = false;
    for (int row = 0; row < rows.RowCount(); ++row) {
        if (rows.Row(row).tableIndex != tableIndex) continue;
        rows.SetCell(row, column, text);
        cellChanged = true;
    }
    if (cellChanged) Changed();
}

void SiteList::ProcessIcons() {
    rows.ProcessIcons(table_, Context());
    Changed();
}

void SiteList::PlaceAccounts() {
    rows.PlaceAccounts(table_, Context());
    Changed();
}

void SiteList::SortBy(int column, bool descending) {
    rows.SortBy(table_, column, descending);
    Changed();
}

void SiteList::SelectAll() {
    rows.SelectAll(table_, Context());
    Changed();
}

void SiteList::DeselectAll() {
    rows.DeselectAll();
    Changed();
}

void SiteList::SetChecked(int row, bool checked) {
    if (row < 0 || row >= rows.RowCount()) return;
    rows.SetChecked(row, checked);
}

bool SiteList::BlacklistRow(int row) {
    if (row < 0 || row >= rows.RowCount()) return false;
    // The same choice as Blacklist(): the external list when set, otherwise the list's own.
    Lines& list = blacklist ? *blacklist : ownBlacklist_;
    AddToBlacklist(list, rows.Row(row).name);
    // Only this row goes; the other rows keep their places and nothing is rebuilt.
    rows.RemoveRow(row);
    if (saveBlacklist) saveBlacklist();
    Changed();
    return true;
}

void SiteList::SetBlacklist(Lines names) {
    Lines& list = blacklist ? *blacklist : ownBlacklist_;
    list = std::move(names);
    if (saveBlacklist) saveBlacklist();
    RefreshSites();
}

int SiteList::CheckSitesComplexity() {
    const int before = table_.Count();
    table_.CheckSites();
    RefreshSites();
    // The number of sites the check removed; for example 120 before and 117 after gives 3.
    return before - table_.Count();
}

SiteCounters SiteList::Counters() const { return rows.Counters(table_, Context().product.version); }

void SiteList::Connect(StartupHooks& startup, ProductHooks& product) {
    startup.loadColumns = [this] { LoadColumns(); };
    startup.loadFilter = [this] { LoadFilter(); };
    startup.checkSites = [this] { CheckSitesComplexity(); };

    table_.list.rebuild = [this] { RefreshSites(); };
    table_.list.categoryCells = [this] {
        std::vector<std::pair<int, std::string>> cells;
        const int column = rows.ColumnWith(ColumnContent::Category);
        if (column < 0) return cells;
        // Pairs each row's table index with its Category cell, so the table sees the texts the
        // list currently shows.
        for (const auto& row : rows.Rows())
            cells.emplace_back(row.tableIndex, row.cells[static_cast<std::size_t>(column)]);
        return cells;
    };
    table_.list.clearCells = [this] {
        rows.ClearCells();
        Changed();
    };
    // The row's table index as text; empty for a row out of range.
    table_.list.rowIndexCell = [this](int row) -> std::string {
        if (row < 0 || row >= rows.RowCount()) return {};
        return std::to_string(rows.Row(row).tableIndex);
    };

    // Any refresh handler already set is kept and runs first, so several listeners chain instead
    // of replacing each other.
    auto earlier = product.refreshSiteList;
    product.refreshSiteList = [this, earlier] {
        if (earlier) earlier();
        RefreshSites();
    };
}

} // namespace quillon
