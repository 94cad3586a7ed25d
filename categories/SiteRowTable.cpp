/*
 * Keeps the site list's rows in memory behind the SiteListCells interface. The columns are fixed
 * at construction, and each row gets one empty cell per column when it is added. Rows are
 * addressed by vector index and cells by column caption, which is found by a linear search. Row
 * access goes through at(), so a bad row number throws std::out_of_range, while an unknown caption
 * yields an empty string or is ignored.
 */
#include "categories/SiteRowTable.h"

namespace quillon {

SiteRowTable::SiteRowTable(std::vector<std::string> columns) : columns_(std::move(columns)) {}

int SiteRowTable::AddRow(std::string name, int tableIndex, bool checked) {
    // The cells are sized to the column count, so any index ColumnOf returns is valid for every
    // row.
    rows_.push_back({std::move(name), std::vector<std::string>(columns_.size()), checked, tableIndex});
    return static_cast<int>(rows_.size()) - 1;
}

int SiteRowTable::ColumnOf(std::string_view caption) const {
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i] == caption) return static_cast<int>(i);
    return -1;
}

std::string SiteRowTable::RowName(int row) const { return At(row).name; }

int SiteRowTable::RowTableIndex(int row) const { return At(row).tableIndex; }

bool SiteRowTable::HasColumn(std::string_view caption) const { return ColumnOf(caption) >= 0; }

std::string SiteRowTable::Cell(int row, std::string_view caption) const {
    const int column = ColumnOf(caption);
    // An unknown caption returns before the row is looked up, so even a bad row number gives an
    // empty string here rather than throwing.
    if (column < 0) return {};
    return At(row).cells[static_cast<size_t>(column)];
}

void SiteRowTable::SetCell(int row, std::string_view caption, std::string_view text) {
    const int column = ColumnOf(caption);
    if (column < 0) return;
    // A bad row number throws here, but only when the caption exists.
    rows_.at(static_cast<size_t>(row)).cells[static_cast<size_t>(column)] = text;
}

bool SiteRowTable::Checked(int row) const { return At(row).checked; }

void SiteRowTable::SetChecked(int row, bool checked) { rows_.at(static_cast<size_t>(row)).checked = checked; }

} // namespace quillon
