/*
 * Maps a site list column caption to a sort kind and compares two cells of that column under it.
 * SortKindOf picks the kind from the caption's column content, falls back to dash-last for
 * captions containing "Aff", and otherwise uses plain text. CompareCells orders dates later first,
 * versions descending and counts numerically. Any other kind ranks special cells after ordinary
 * ones and then compares the texts ASCII case-insensitively.
 */
#include "sites/SiteSort.h"

#include <algorithm>

#include "core/text/TextHelpers.h"
#include "sites/SiteDates.h"

namespace quillon {

namespace {

// Only ASCII a-z is folded to upper case, byte by byte. When one text is a prefix of the other,
// the shorter comes first, so "ab" sorts before "ABC".
int CompareUpper(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Ranks cells that go after the others: 0 for ordinary values.
int Rank(SortKind kind, std::string_view cell) {
    switch (kind) {
    case SortKind::Listed:
        if (cell.empty()) return 2;
        return SameTextNoCase(cell, "NO") ? 1 : 0;
    case SortKind::EmptyLast: return cell.empty() ? 1 : 0;
    case SortKind::NotAvailableLast: return SameTextNoCase(cell, "n/a") ? 1 : 0;
    case SortKind::DashLast: return cell == "-" ? 1 : 0;
    default: return 0;
    }
}

template <typename T>
int Sign(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

SortKind SortKindOf(std::string_view caption) {
    switch (ContentOfCaption(caption)) {
    case ColumnContent::Submitted: return SortKind::Submitted;
    case ColumnContent::VersionListed:
    case ColumnContent::VersionSubmitted: return SortKind::TextDescending;
    case ColumnContent::Downloads: return SortKind::Number;
    case ColumnContent::Listed: return SortKind::Listed;
    case ColumnContent::PadSupport:
    case ColumnContent::Comments: return SortKind::EmptyLast;
    case ColumnContent::Login:
    case ColumnContent::Password: return SortKind::NotAvailableLast;
    default: break;
    }
    // Reached only for captions whose content has no kind of its own; any caption containing
    // "Aff", case ignored, sorts "-" last.
    if (ContainsNoCase(caption, "Aff")) return SortKind::DashLast;
    return SortKind::Text;
}

int CompareCells(SortKind kind, std::string_view a, std::string_view b) {
    switch (kind) {
    case SortKind::Submitted: {
        const double da = ParseDateTimeNumber(a).value_or(0);
        const double db = ParseDateTimeNumber(b).value_or(0);
        // The arguments are swapped so the later date comes first. Empty and unparsable cells both
        // count as 0, so they tie with each other and sort after every real date.
        return Sign(db, da);
    }
    case SortKind::TextDescending: return CompareUpper(b, a);
    case SortKind::Number: {
        // Empty cells take -1, so they sort before any cell that DigitsToInt reads as 0 or more.
        const long long na = a.empty() ? -1 : DigitsToInt(a);
        const long long nb = b.empty() ? -1 : DigitsToInt(b);
        return Sign(na, nb);
    }
    default: break;
    }
    // Rank decides first and the text only orders cells of equal rank. For Listed, "YES" ranks 0,
    // "no" ranks 1 and an empty cell ranks 2.
    if (int rank = Sign(Rank(kind, a), Rank(kind, b))) return rank;
    return CompareUpper(a, b);
}

} // namespace quillon
