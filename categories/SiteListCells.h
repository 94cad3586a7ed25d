#pragma once
// What the category choice and the account store need of the site list:
// its rows (caption = site name, hidden table index, check mark) and the
// text cells of its columns, addressed by column caption.
#include <string>
#include <string_view>

namespace quillon {

class SiteListCells {
public:
    static constexpr std::string_view kCategoryColumn = "Category";
    static constexpr std::string_view kLoginColumn = "Login";
    static constexpr std::string_view kPasswordColumn = "Password";

    virtual ~SiteListCells() = default;

    virtual int RowCount() const = 0;
    // The row caption: the site name.
    virtual std::string RowName(int row) const = 0;
    // The table index kept with the row; -1 when it has none.
    virtual int RowTableIndex(int row) const = 0;
    // True when the list shows a column of that caption.
    virtual bool HasColumn(std::string_view caption) const = 0;
    // The text of a row's cell; empty when the list has no such column.
    virtual std::string Cell(int row, std::string_view caption) const = 0;
    // Sets a row's cell; does nothing when the list has no such column.
    virtual void SetCell(int row, std::string_view caption, std::string_view text) = 0;
    virtual bool Checked(int row) const = 0;
    virtual void SetChecked(int row, bool checked) = 0;
};

} // namespace quillon
