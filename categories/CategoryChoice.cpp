/*
 * Keeps each site record's Category in line with the names of its .cat list and with the site
 * list's Category cells. The .cat list is read again through the table's member reader on every
 * check, so each check sees the package as it is loaded now. ChooseCategory is the gate for
 * setting a Category, and ValidateCategory resets values that are no longer listed to "-". The
 * list functions either copy values between table and rows or uncheck rows that still lack a
 * choice.
 */
#include "categories/CategoryChoice.h"

#include "categories/CategoryLists.h"
#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

namespace quillon {

namespace {

// Every table access is guarded here, so a row whose stored index is -1 or past the end is skipped
// rather than read.
bool ValidIndex(const SiteTable& table, int index) { return index >= 0 && index < table.Count(); }

// The site's .cat list (plain text, read through the member reader).
Lines CatList(const SiteTable& table, int index) {
    return table.ReadMember(MemberFileName(table[index].SiteName, "cat"));
}

} // namespace

bool IsCategoryChosen(std::string_view category) { return !category.empty() && category != kNoCategory; }

Lines SiteCategoryNames(const SiteTable& table, int index) {
    if (!ValidIndex(table, index) || !table[index].HasCategories) return {};
    return CategoryNamesOf(CatList(table, index));
}

bool ValidateCategory(SiteTable& table, int index) {
    if (!ValidIndex(table, index)) return false;
    SitesR& site = table[index];
    if (site.Category == kNoCategory) return false;
    // A site without categories always reaches the reset, so any value other than "-" is cleared;
    // a listed name returns false because nothing changed.
    if (site.HasCategories && IsCategoryName(CatList(table, index), site.Category)) return false;
    site.Category = std::string(kNoCategory);
    return true;
}

int ValidateCategories(SiteTable& table) {
    int changed = 0;
    for (int i = 0; i < table.Count(); ++i)
        if (ValidateCategory(table, i)) ++changed;
    return changed;
}

bool ChooseCategory(SiteTable& table, int index, std::string_view name) {
    if (!ValidIndex(table, index)) return false;
    SitesR& site = table[index];
    // "-" is accepted for any site, even one without categories; any other name must be on an odd
    // line (counting from 1) of the site's .cat list.
    if (name != kNoCategory && !(site.HasCategories && IsCategoryName(CatList(table, index), name)))
        return false;
    site.Category = std::string(name);
    return true;
}

std::string CategoryCellText(const SiteTable& table, int index) {
    if (!ValidIndex(table, index)) return {};
    const SitesR& site = table[index];
    if (!site.HasCategories) return std::string(kCategoryNotAvailable);
    return site.Category;
}

void RefreshSitesCategories(const SiteTable& table, SiteListCells& list) {
    if (!list.HasColumn(SiteListCells::kCategoryColumn)) return;
    for (int row = 0; row < list.RowCount(); ++row) {
        const int index = list.RowTableIndex(row);
        if (!ValidIndex(table, index)) continue;
        const SitesR& site = table[index];
        // The name check stops a row whose stored index now points at another site from receiving
        // that site's Category.
        if (site.HasCategories && list.RowName(row) == site.SiteName)
            list.SetCell(row, SiteListCells::kCategoryColumn, site.Category);
    }
}

void RememberCats(SiteTable& table, const SiteListCells& list) {
    if (!list.HasColumn(SiteListCells::kCategoryColumn)) return;
    for (int row = 0; row < list.RowCount(); ++row) {
        // Rows are matched to sites by exact name, not by their stored index. The result of
        // ChooseCategory is ignored, so a cell text that is not one of the site's names leaves the
        // Category as it was.
        const int index = table.FindDBIndex(list.RowName(row));
        if (index < 0 || !table[index].HasCategories) continue;
        ChooseCategory(table, index, list.Cell(row, SiteListCells::kCategoryColumn));
    }
}

int DeCheckUnCategorized(const SiteTable& table, SiteListCells& list) {
    int unchecked = 0;
    for (int row = 0; row < list.RowCount(); ++row) {
        if (!list.Checked(row)) continue;
        const int index = list.RowTableIndex(row);
        if (!ValidIndex(table, index)) continue;
        const SitesR& site = table[index];
        // An empty Category counts as not chosen just like "-", so both clear the check mark;
        // sites without categories keep theirs.
        if (site.HasCategories && !IsCategoryChosen(site.Category)) {
            list.SetChecked(row, false);
            ++unchecked;
        }
    }
    return unchecked;
}

} // namespace quillon
