#pragma once
// Category lists of a site package (.cat, .ca0): pairs of lines, a category
// name as the user sees it, then the value the site's form expects. Names
// and values are compared exactly wherever they are looked up.
#include <optional>
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

class SiteTable;

// Lines 1, 3, 5, ... (counting from 1): the names, in list order.
Lines CategoryNamesOf(const Lines& pairs);
// True when name is one of the names (exact comparison).
bool IsCategoryName(const Lines& pairs, std::string_view name);
// The line after the first line (of all lines, names and values alike)
// equal to name; none when no line equals it or it is the last line.
std::optional<std::string> PairedValue(const Lines& list, std::string_view name);

// A site's category and subcategory as the site's forms take them.
struct CategoryValues {
    std::string category;
    std::string subCategory;
    bool operator==(const CategoryValues&) const = default;
};

// Starting from the site's Category for both: when the site has categories,
// the .cat value paired with the category replaces it; the .ca0 value
// paired with the subcategory replaces that. Lists are read through the
// table's member reader, so the package must be loaded.
CategoryValues SiteCategoryValues(const SiteTable& table, int index);

} // namespace quillon
