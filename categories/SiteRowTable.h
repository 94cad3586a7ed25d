#pragma once
// The site list's rows as plain data: a caption, one text cell per column
// (by column caption), a check mark and the hidden table index. A list view
// can keep its rows here and show them.
#include <string>
#include <string_view>
#include <vector>

#include "categories/SiteListCells.h"

namespace quillon {

class SiteRowTable : public SiteListCells {
public:
    struct Row {
        std::string name;
        std::vector<std::string> cells; // one per column
        bool checked = false;
        int tableIndex = -1;
    };

    explicit SiteRowTable(std::vector<std::string> columns = {});

    const std::vector<std::string>& Columns() const { return columns_; }
    // Appends a row with empty cells; gives its row number.
    int AddRow(std::string name, int tableIndex, bool checked = false);
    void Clear() { rows_.clear(); }
    const Row& At(int row) const { return rows_.at(static_cast<size_t>(row)); }

    int RowCount() const override { return static_cast<int>(rows_.size()); }
    std::string RowName(int row) const override;
    int RowTableIndex(int row) const override;
    bool HasColumn(std::string_view caption) const override;
    std::string Cell(int row, std::string_view caption) const override;
    void SetCell(int row, std::string_view caption, std::string_view text) override;
    bool Checked(int row) const override;
    void SetChecked(int row, bool checked) override;

private:
    int ColumnOf(std::string_view caption) const;

    std::vector<std::string> columns_;
    std::vector<Row> rows_;
};

} // namespace quillon
