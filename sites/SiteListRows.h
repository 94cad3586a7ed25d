#pragma once
// The rows of the site list: one per shown site, with its caption (the site
// name), one text cell per column, a check mark, the state icon and the
// table index of the site. Rebuilt from the site table through the filter
// and the blacklist (RefreshSites), judged against the open product
// (ProcessIcons) and sorted by the sort column's own order.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text/TextHelpers.h"
#include "sites/SiteColumns.h"
#include "sites/SiteFilter.h"
#include "sites/SiteProduct.h"
#include "sites/SiteStates.h"

namespace quillon {

class SiteTable;

struct SiteRow {
    std::string name;
    std::vector<std::string> cells; // one per column; cells[0] is the name
    bool checked = false;
    int tableIndex = -1;
    SiteState state = SiteState::Ready;
};

// Login and password of a site's account row.
struct SiteAccountValues {
    std::string login;
    std::string password;
};

// What rebuilding and judging the rows need besides the table.
struct SiteListContext {
    SiteProduct product;
    // The account list has a row named exactly like the site.
    std::function<bool(std::string_view siteName)> hasAccountRow;
    // The account row's values of a site (names compared without regard to
    // case); none when it has no row.
    std::function<std::optional<SiteAccountValues>(std::string_view siteName)> accountValues;
    bool autoSelectFailed = false; // "Auto-select failed sites during resubmission"
    bool hideUnsuitable = false; // "Auto-hide all unsuitable sites"
    double referenceDate = 0; // date-time number
    std::string ownVersion = "1.853";
    // The Submitted cell's text of a date-time number; DateTimeText when empty.
    std::function<std::string(double)> formatDateTime;
};

struct SiteCounters {
    int total = 0; // "Total Sites:"
    int showing = 0; // "Showing Sites:"
    int submittedTo = 0; // "Submitted to:"
    int listedAt = 0; // "Listed at:"
    bool operator==(const SiteCounters&) const = default;
};

class SiteListRows {
public:
    // The shown columns' captions; the first is the site name column.
    void SetColumns(std::vector<std::string> captions);
    const std::vector<std::string>& Captions() const { return captions_; }
    int ColumnCount() const { return static_cast<int>(captions_.size()); }
    // Column of exactly that caption; -1 when none.
    int ColumnOf(std::string_view caption) const;
    ColumnContent ContentOf(int column) const;
    // First column showing the content; -1 when none.
    int ColumnWith(ColumnContent content) const;

    // RefreshSites: empties the rows and adds one per table entry, in table
    // order, that the filter shows and whose name is neither empty nor
    // blacklisted; validates the Category, fills the cells, checks failed
    // sites when autoSelectFailed, rebuilds the link and affiliate lists,
    // sorts and sets the icons.
    void RefreshSites(SiteTable& table, const FilterR& filter, const Lines& blacklist,
                      const SiteListContext& context);
    // ProcessIcons: each row's state; a row that is not ready is unchecked,
    // and removed when hideUnsuitable.
    void ProcessIcons(const SiteTable& table, const SiteListContext& context);
    // The Login and Password cells from the account kinds and values.
    void PlaceAccounts(const SiteTable& table, const SiteListContext& context);
    // What ClearSites leaves in the cells: "-" in Category cells that do not
    // hold "Not Available" and in Login and Password cells that do not hold
    // "n/a"; Submitted cells emptied.
    void ClearCells();

    // Sorting by a column; descending reverses the column's whole order.
    void SortBy(const SiteTable& table, int column, bool descending);
    // Sorts again by the current sort column.
    void Sort(const SiteTable& table);
    int SortColumn() const;
    bool SortDescending() const { return descending_; }

    // "Select All": checks every row, then sets the icons.
    void SelectAll(const SiteTable& table, const SiteListContext& context);
    // "Deselect All".
    void DeselectAll();

    int RowCount() const { return static_cast<int>(rows_.size()); }
    const SiteRow& Row(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    const std::vector<SiteRow>& Rows() const { return rows_; }
    const std::string& Cell(int row, int column) const;
    void SetCell(int row, int column, std::string_view text);
    void SetChecked(int row, bool checked);
    // Removes a row; gives false when there is none.
    bool RemoveRow(int row);
    // The first row of a site (table index); -1 when none.
    int RowOfTableIndex(int tableIndex) const;

    RowColour ColourOf(int row) const;
    SiteCounters Counters(const SiteTable& table, std::string_view productVersion) const;
    std::vector<int> CheckedTableIndices() const;
    // Table indices of the sites whose LinkRequired is "YES", and of the
    // affiliate sites (Affiliate neither empty nor "-"), from all sites.
    const std::vector<int>& LinkSites() const { return linkSites_; }
    const std::vector<int>& AffiliateSites() const { return affiliateSites_; }

    // The text a column of that content shows for a site.
    static std::string CellText(ColumnContent content, const SitesR& site, const SiteListContext& context);

private:
    void FillAccountCells(SiteRow& row, const SitesR& site, const SiteListContext& context) const;

    std::vector<std::string> captions_;
    std::vector<ColumnContent> contents_;
    std::vector<SiteRow> rows_;
    std::string sortCaption_ = "Site Name";
    bool descending_ = false;
    std::vector<int> linkSites_;
    std::vector<int> affiliateSites_;
};

} // namespace quillon
