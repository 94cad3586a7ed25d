#pragma once
// The Columns Editor: the columns in order, each with a check mark
// (visible), reordered by "To The Top", "Move Up", "Move Down" and
// "To Bottom". "Site Name" and the first entry stay checked, and a "Site
// Name" entry at the top stays there, because the list's first column
// always shows the site name.
#include <string>
#include <vector>

#include "sites/SiteColumns.h"

namespace quillon {

class ColumnsEditor {
public:
    struct Entry {
        std::string caption;
        bool checked = true;
    };

    explicit ColumnsEditor(std::vector<ColumnsR> columns);

    const std::vector<Entry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // Entries that cannot be unchecked.
    bool Locked(int index) const;
    // Ignored for locked entries and positions out of range.
    void SetChecked(int index, bool checked);

    // Each move gives the entry's new position (the old one when it could
    // not move, -1 for a position out of range).
    int ToTop(int index);
    int MoveUp(int index);
    int MoveDown(int index);
    int ToBottom(int index);

    // "OK": the columns in the new order and visibility, each keeping the
    // width its caption had.
    std::vector<ColumnsR> Result() const;

private:
    int Lowest() const; // the highest position an entry may reach
    int MoveTo(int from, int to);

    std::vector<ColumnsR> original_;
    std::vector<Entry> entries_;
};

} // namespace quillon
