/*
 * Builds the Category step's rows from the site table, one per site with categories, and sends
 * each choice back through ChooseCategory. Fill must run before the row accessors, because rows_
 * is only filled there. The row methods use at(), so an out-of-range row throws.
 */
#include "categories/CategoryGrid.h"

#include <algorithm>

#include "categories/CategoryChoice.h"
#include "sites/SiteTable.h"

namespace quillon {

CategoryGrid::CategoryGrid(SiteTable& table, SiteListCells* siteList) : table_(table), siteList_(siteList) {}

void CategoryGrid::Fill() {
    rows_.clear();
    for (int i = 0; i < table_.Count(); ++i) {
        if (!table_[i].HasCategories) continue;
        // A stored choice that is no longer among the site's names shows "-".
        ValidateCategory(table_, i);
        // The table index is kept with the row so that a choice still reaches the right record
        // after sorting.
        rows_.push_back({table_[i].SiteName, table_[i].Category, i});
    }
    // The sort is stable, so names equal apart from case, such as "abc" and "ABC", stay in table
    // order.
    std::stable_sort(rows_.begin(), rows_.end(), [](const Row& a, const Row& b) {
        return UpperCase(a.siteName) < UpperCase(b.siteName);
    });
}

std::string CategoryGrid::CounterText() const {
    const auto chosen =
        std::count_if(rows_.begin(), rows_.end(), [](const Row& r) { return IsCategoryChosen(r.category); });
    return "Selected: [" + std::to_string(chosen) + "/" + std::to_string(rows_.size()) + "]";
}

Lines CategoryGrid::ClosedItems(int row) const { return {rows_.at(static_cast<size_t>(row)).category}; }

Lines CategoryGrid::OpenItems(int row, int* selected) const {
    const Row& r = rows_.at(static_cast<size_t>(row));
    Lines names = SiteCategoryNames(table_, r.tableIndex);
    if (selected) {
        *selected = -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == r.category) {
                *selected = static_cast<int>(i);
                break;
            }
    }
    return names;
}

bool CategoryGrid::Choose(int row, std::string_view name) {
    Row& r = rows_.at(static_cast<size_t>(row));
    // "-" is refused here although ChooseCategory accepts it. The row's text changes only after
    // the table has taken the name, so a rejected name leaves both unchanged.
    if (name == kNoCategory || !ChooseCategory(table_, r.tableIndex, name)) return false;
    r.category = std::string(name);
    // The whole site list is refreshed, not just the row for this site.
    if (siteList_) RefreshSitesCategories(table_, *siteList_);
    return true;
}

} // namespace quillon
