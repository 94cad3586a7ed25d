#pragma once
// The site list's columns: one ColumnsR per column in display order, kept
// in columns.ini (three tagged lines per column), and what each caption
// shows. The first column always holds the row caption, the site name.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

struct ColumnsR {
    std::string Caption;
    std::string Visible = "Y"; // "Y" shown, "N" hidden
    std::string Size = "100"; // width in pixels as decimal text

    bool IsVisible() const { return Visible == "Y"; }
    // Size as a number; 100 when it is empty or not a positive number.
    int Width() const;
    bool operator==(const ColumnsR&) const = default;
};

// What a column's cells show, found from its caption.
enum class ColumnContent {
    None,
    SiteName,
    Category,
    Accepts,
    Language,
    Submitted,
    Listed,
    VersionSubmitted,
    VersionListed,
    Affiliate,
    RegNowAff,
    ShareItAff,
    RegSoftAff,
    EsellerateAff,
    LinkRequired,
    PadSupport,
    OsSupport,
    Url,
    Votes,
    Comments,
    Downloads,
    SiteRating,
    UserRating,
    Login,
    Password,
};

// The content of a caption: a case-insensitive containment test of each
// known caption part ("Submitted" must be the whole caption).
ColumnContent ContentOfCaption(std::string_view caption);

class SiteColumns {
public:
    static constexpr std::string_view kFileName = "columns.ini";
    static constexpr std::string_view kSiteName = "Site Name";

    // The default set: twenty columns, all visible, 100 pixels wide.
    static std::vector<ColumnsR> DefaultColumns();
    // The records of the file's lines: a <Column_Name> line starts a column,
    // <Column_Visible> and <Column_Size> lines apply to the last one.
    static std::vector<ColumnsR> ParseColumns(const Lines& lines);
    static Lines ColumnLines(const std::vector<ColumnsR>& columns);

    // LoadColumns: reads the file; when it gives no column the default set
    // is used and, when writeDefaults, written (failures are passed on).
    void LoadColumns(const std::filesystem::path& file, bool writeDefaults = true);
    // SaveColumns: writes the file; throws IoError.
    void SaveColumns(const std::filesystem::path& file) const;

    std::vector<ColumnsR>& Columns() { return columns_; }
    const std::vector<ColumnsR>& Columns() const { return columns_; }
    // The captions the list shows: the first column always, then every
    // visible one, in order.
    std::vector<std::string> VisibleCaptions() const;
    // The width of the column of that caption; 100 when there is none.
    int WidthOf(std::string_view caption) const;
    // Gives every column of that caption the width; true when one changed.
    bool SetWidth(std::string_view caption, int width);

private:
    std::vector<ColumnsR> columns_ = DefaultColumns();
};

} // namespace quillon
