/*
 * The editor works on entries (caption and check mark) built from the given columns. original_ is
 * kept only to restore each caption's width in Result. All four moves go through MoveTo, which
 * keeps a leading "Site Name" pinned and the first entry checked.
 */
#include "sites/ColumnsEditor.h"

#include <algorithm>

namespace quillon {

ColumnsEditor::ColumnsEditor(std::vector<ColumnsR> columns) : original_(std::move(columns)) {
    for (const auto& column : original_) entries_.push_back({column.Caption, column.IsVisible()});
    // The first entry and any "Site Name" entry start checked, even when the stored column was
    // hidden.
    for (int i = 0; i < Count(); ++i)
        if (Locked(i)) entries_[static_cast<std::size_t>(i)].checked = true;
}

bool ColumnsEditor::Locked(int index) const {
    if (index < 0 || index >= Count()) return false;
    return index == 0 || entries_[static_cast<std::size_t>(index)].caption == SiteColumns::kSiteName;
}

void ColumnsEditor::SetChecked(int index, bool checked) {
    if (index < 0 || index >= Count() || Locked(index)) return;
    entries_[static_cast<std::size_t>(index)].checked = checked;
}

// This is 1 when "Site Name" is first, so nothing can move above it.
int ColumnsEditor::Lowest() const {
    return !entries_.empty() && entries_.front().caption == SiteColumns::kSiteName ? 1 : 0;
}

int ColumnsEditor::MoveTo(int from, int to) {
    if (from < 0 || from >= Count()) return -1;
    // A pinned "Site Name" at position 0 reports 0 and does not move.
    if (from < Lowest()) return from; // the pinned "Site Name"
    // Targets past the ends are clamped. With "Site Name" pinned, ToTop(3) moves the entry to 1,
    // and MoveUp(0) on an unpinned list stays at 0.
    to = std::clamp(to, Lowest(), Count() - 1);
    Entry moved = entries_[static_cast<std::size_t>(from)];
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(moved));
    // Whatever is first now is shown.
    entries_.front().checked = true;
    return to;
}

int ColumnsEditor::ToTop(int index) { return MoveTo(index, 0); }
int ColumnsEditor::MoveUp(int index) { return MoveTo(index, index - 1); }
int ColumnsEditor::MoveDown(int index) { return MoveTo(index, index + 1); }
int ColumnsEditor::ToBottom(int index) { return MoveTo(index, Count() - 1); }

// Visibility becomes "Y" or "N". The width comes from the first original column with the same
// caption, so repeated captions all take that first width.
std::vector<ColumnsR> ColumnsEditor::Result() const {
    std::vector<ColumnsR> columns;
    for (const auto& entry : entries_) {
        ColumnsR column;
        column.Caption = entry.caption;
        column.Visible = std::string(entry.checked ? "Y" : "N");
        for (const auto& old : original_)
            if (old.Caption == entry.caption) {
                column.Size = old.Size;
                break;
            }
        columns.push_back(std::move(column));
    }
    return columns;
}

} // namespace quillon
