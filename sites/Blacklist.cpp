/*
 * Operations on a blacklist held as a plain list of names: exact lookup, append without repeats, a
 * sorted unique view for display, and removal by positions.
 */
#include "sites/Blacklist.h"

#include <algorithm>
#include <unordered_set>

namespace quillon {

bool IsBlacklisted(const Lines& blacklist, std::string_view siteName) {
    return std::find(blacklist.begin(), blacklist.end(), siteName) != blacklist.end();
}

bool AddToBlacklist(Lines& blacklist, std::string_view siteName) {
    // The comparison is exact, so names that differ only in letter case are both kept.
    if (siteName.empty() || IsBlacklisted(blacklist, siteName)) return false;
    blacklist.emplace_back(siteName);
    return true;
}

Lines SortedBlacklist(const Lines& blacklist) {
    Lines sorted;
    for (const auto& name : blacklist)
        if (!name.empty()) sorted.push_back(name);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return sorted;
}

// Positions are turned into a set. Repeated, negative or too-large positions simply match no
// index.
Lines RemoveEntries(const Lines& list, const std::vector<int>& positions) {
    std::unordered_set<int> drop(positions.begin(), positions.end());
    Lines kept;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (!drop.count(static_cast<int>(i))) kept.push_back(list[i]);
    return kept;
}

} // namespace quillon
