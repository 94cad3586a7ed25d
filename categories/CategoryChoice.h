#pragma once
// The category chosen for the open product at each site: kept in the site
// record's Category ("-" for none), valid only when it is one of the names
// of the site's .cat list, mirrored in the site list's Category cells.
#include <string>
#include <string_view>

#include "categories/SiteListCells.h"
#include "core/text/TextHelpers.h"

namespace quillon {

class SiteTable;

constexpr std::string_view kNoCategory = "-";
// The Category cell of a site without categories.
constexpr std::string_view kCategoryNotAvailable = "--== Not Available ==--";

// A Category that counts as chosen: neither empty nor "-".
bool IsCategoryChosen(std::string_view category);

// The names a site offers: its .cat names when it has categories, else none.
Lines SiteCategoryNames(const SiteTable& table, int index);

// Sets the site's Category back to "-" when it is neither "-" nor one of
// its names (a site without categories keeps nothing but "-"). Gives true
// when it changed the Category.
bool ValidateCategory(SiteTable& table, int index);
// Validates every site of the table; gives the number of sites changed.
int ValidateCategories(SiteTable& table);

// Sets the site's Category to name when name is "-" or one of its names;
// gives false (and changes nothing) otherwise.
bool ChooseCategory(SiteTable& table, int index, std::string_view name);

// What the site list's Category cell shows: "--== Not Available ==--" for a
// site without categories, otherwise its Category.
std::string CategoryCellText(const SiteTable& table, int index);

// RefreshSitesCategories: every row whose site has categories and whose
// caption equals the site's name gets the site's Category in its cell.
void RefreshSitesCategories(const SiteTable& table, SiteListCells& list);
// RememberCats: for every row, the site named exactly like the row takes
// the row's Category cell (a site without categories keeps "-"; a cell
// that is not one of the site's names leaves the Category as it was).
void RememberCats(SiteTable& table, const SiteListCells& list);
// DeCheckUnCategorized: unchecks every checked row whose site has
// categories and no chosen Category; gives the number of rows unchecked.
int DeCheckUnCategorized(const SiteTable& table, SiteListCells& list);

} // namespace quillon
