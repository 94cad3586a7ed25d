#pragma once
// The blacklist: site names (one per line of blacklist.ini) that the site
// list never shows. The list itself is kept with the settings; these are
// the operations on it.
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

// Exact name comparison.
bool IsBlacklisted(const Lines& blacklist, std::string_view siteName);
// Appends the name unless it is there already or empty; true when added.
bool AddToBlacklist(Lines& blacklist, std::string_view siteName);
// What the "Blacklisted sites" window lists: the names sorted, blank lines
// and repeats left out.
Lines SortedBlacklist(const Lines& blacklist);
// "Remove from list": the list without the entries at the given positions
// (positions out of range are ignored).
Lines RemoveEntries(const Lines& list, const std::vector<int>& positions);

} // namespace quillon
