/*
 * Reads a site package's paired category lists, where even positions hold names and odd positions
 * hold the values the site's form takes.
 */
#include "categories/CategoryLists.h"

#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

namespace quillon {

Lines CategoryNamesOf(const Lines& pairs) {
    Lines names;
    // The count rounds up so a trailing name without a value still counts: 5 lines give the names
    // at positions 0, 2 and 4.
    names.reserve((pairs.size() + 1) / 2);
    for (size_t i = 0; i < pairs.size(); i += 2) names.push_back(pairs[i]);
    return names;
}

bool IsCategoryName(const Lines& pairs, std::string_view name) {
    for (size_t i = 0; i < pairs.size(); i += 2)
        if (pairs[i] == name) return true;
    return false;
}

std::optional<std::string> PairedValue(const Lines& list, std::string_view name) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) {
            if (i + 1 < list.size()) return list[i + 1];
            return std::nullopt;
        }
    return std::nullopt;
}

CategoryValues SiteCategoryValues(const SiteTable& table, int index) {
    const SitesR& site = table[index];
    CategoryValues out{site.Category, site.Category};
    if (site.HasCategories) {
        const Lines cat = table.ReadMember(MemberFileName(site.SiteName, "cat"));
        // When the Category is not found, the display name itself stays as the form value.
        if (auto value = PairedValue(cat, out.category)) out.category = *value;
    }
    // The .ca0 list is consulted even for a site without categories.
    const Lines ca0 = table.ReadMember(MemberFileName(site.SiteName, "ca0"));
    if (auto value = PairedValue(ca0, out.subCategory)) out.subCategory = *value;
    return out;
}

} // namespace quillon
