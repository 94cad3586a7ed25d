#pragma once
// The sort order of each site list column. Texts are compared upper-cased
// (ASCII); the caller breaks ties by the site names.
#include <string_view>

#include "sites/SiteColumns.h"

namespace quillon {

enum class SortKind {
    Text, // ascending
    Submitted, // by the site's Submitted number, later first
    TextDescending, // higher first (version columns)
    Number, // DigitsToInt of the cell, empty = -1, ascending
    Listed, // ascending, "NO" after every other value, empty cells after that
    EmptyLast, // ascending, empty cells last
    NotAvailableLast, // ascending, "n/a" last
    DashLast, // ascending, "-" last (affiliate columns)
};

SortKind SortKindOf(std::string_view caption);

// <0 when a comes first, >0 when b does, 0 on a tie. For Submitted, a and b
// are the sites' Submitted texts (empty or not a number counts as 0).
int CompareCells(SortKind kind, std::string_view a, std::string_view b);

} // namespace quillon
