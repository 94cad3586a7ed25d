#pragma once
// The Category step: one row per site with categories, sorted by site name
// without regard to case, each with the site's Category; the counter of
// chosen rows; and the choice made through a row's drop-down list.
#include <string>
#include <string_view>
#include <vector>

#include "categories/SiteListCells.h"
#include "core/text/TextHelpers.h"

namespace quillon {

class SiteTable;

class CategoryGrid {
public:
    static constexpr std::string_view kPageTitle = "Category";
    static constexpr std::string_view kSiteHeader = "Site Name";
    static constexpr std::string_view kCategoryHeader = "Selected Category";
    static constexpr std::string_view kInitialCounter = "Selected: [0/0]:";
    static constexpr std::string_view kPadSpecificLabel = "PAD File Specific Category:";
    static constexpr std::string_view kPadClassLabel = "PAD Category Class:";
    static constexpr std::string_view kAutoSelect = "Auto-Select";
    static constexpr std::string_view kKeywordSearch = "Keyword Search";
    static constexpr std::string_view kHint =
        "Use the Auto-Selection option to let Quillon select categories automatically "
        "using the PAD Category Class as search criteria.";
    static constexpr int kDropDownWidth = 300;

    struct Row {
        std::string siteName;
        std::string category;
        int tableIndex = -1;
        bool operator==(const Row&) const = default;
    };

    // table: the site table; siteList: the site list the choices are copied
    // into (may be null while there is none).
    explicit CategoryGrid(SiteTable& table, SiteListCells* siteList = nullptr);

    // Rebuilds the rows from the table (each time the page is shown and
    // after each automatic selection).
    void Fill();
    const std::vector<Row>& Rows() const { return rows_; }
    // The header row is fixed when there is at least one site row.
    bool FixedHeader() const { return !rows_.empty(); }

    // ChangeCatLbl: "Selected: [n/m]", n the rows whose category is neither
    // empty nor "-", m the number of rows.
    std::string CounterText() const;

    // The drop-down list of a row before it opens: only the cell's text.
    Lines ClosedItems(int row) const;
    // The list once opened: the site's names in list order, never the value
    // lines; selected gives the position of the current name (-1 if none).
    Lines OpenItems(int row, int* selected = nullptr) const;

    // Choosing a name for a row: the cell and the site's Category take it,
    // every Category of a site with categories is copied into the site list
    // (RefreshSitesCategories). Gives false when the name is not one of the
    // site's names; true means the product now has unsaved changes.
    bool Choose(int row, std::string_view name);

private:
    SiteTable& table_;
    SiteListCells* siteList_;
    std::vector<Row> rows_;
};

} // namespace quillon
