/*
 * Holds the site list's column layout and its columns.ini form. ParseColumns and ColumnLines
 * convert between tagged lines and ColumnsR records. LoadColumns and SaveColumns move those
 * records through the file, and the query methods work on columns_, kept in display order.
 * ContentOfCaption maps a caption to what its cells show: two whole-caption tests first, then an
 * ordered list of contained parts.
 */
#include "sites/SiteColumns.h"

#include "core/text/FileIO.h"

namespace quillon {

namespace {

// DefaultColumns makes one visible column of width "100" from each caption, in this order.
constexpr std::string_view kDefaultCaptions[] = {
    "Site Name",         "Category",        "Site Language",  "Accepts",       "Submitted",
    "Version Submitted", "Program Listed",  "Version Listed", "No. Downloads", "Login",
    "Password",          "Affiliate",       "RegNow Aff.",    "RegSoft Aff.",  "ShareIt! Aff.",
    "PAD Submission",    "eSellerate Aff.", "Comments",       "Home URL",      "OS Supported",
};

struct CaptionRule {
    std::string_view part;
    ColumnContent content;
};

// Tested in this order; the first part the caption contains decides.
constexpr CaptionRule kRules[] = {
    {"Category", ColumnContent::Category},
    {"Accepts", ColumnContent::Accepts},
    {"Site Language", ColumnContent::Language},
    {"Program Listed", ColumnContent::Listed},
    {"Version Submitted", ColumnContent::VersionSubmitted},
    {"Version Listed", ColumnContent::VersionListed},
    {"RegNow Aff.", ColumnContent::RegNowAff},
    {"ShareIt! Aff.", ColumnContent::ShareItAff},
    {"RegSoft Aff.", ColumnContent::RegSoftAff},
    {"eSellerate Aff.", ColumnContent::EsellerateAff},
    {"Affiliate", ColumnContent::Affiliate},
    {"Link required", ColumnContent::LinkRequired},
    {"PAD", ColumnContent::PadSupport},
    {"OS Supported", ColumnContent::OsSupport},
    {"URL", ColumnContent::Url},
    {"Votes", ColumnContent::Votes},
    {"Comments", ColumnContent::Comments},
    {"Download", ColumnContent::Downloads},
    {"Site's Rating", ColumnContent::SiteRating},
    {"User's Rating", ColumnContent::UserRating},
    {"Login", ColumnContent::Login},
    {"Password", ColumnContent::Password},
};

// Builds one ini line such as <Column_Size>100</Column_Size>.
std::string Tagged(std::string_view tag, std::string_view value) {
    std::string line = "<";
    line.append(tag).append(">").append(value).append("</").append(tag).append(">");
    return line;
}

} // namespace

int ColumnsR::Width() const {
    // More than six characters is taken as not a width, which also keeps the sum below from
    // overflowing int.
    if (Size.empty() || Size.size() > 6) return 100;
    int value = 0;
    for (char c : Size) {
        if (c < '0' || c > '9') return 100;
        value = value * 10 + (c - '0');
    }
    // Zero, as in "0" or "000", falls back to 100 like any non-number.
    return value > 0 ? value : 100;
}

ColumnContent ContentOfCaption(std::string_view caption) {
    // The exact tests come first because "Version Submitted" contains "Submitted" and would
    // otherwise read as Submitted. The rules are then tried in order, so a caption such as
    // "Affiliate URL" is Affiliate, not Url.
    if (SameTextNoCase(caption, SiteColumns::kSiteName)) return ColumnContent::SiteName;
    if (SameTextNoCase(caption, "Submitted")) return ColumnContent::Submitted;
    for (const auto& rule : kRules)
        if (ContainsNoCase(caption, rule.part)) return rule.content;
    return ColumnContent::None;
}

std::vector<ColumnsR> SiteColumns::DefaultColumns() {
    std::vector<ColumnsR> columns;
    for (auto caption : kDefaultCaptions) columns.push_back({std::string(caption), "Y", "100"});
    return columns;
}

std::vector<ColumnsR> SiteColumns::ParseColumns(const Lines& lines) {
    std::vector<ColumnsR> columns;
    for (const auto& line : lines) {
        if (ContainsNoCase(line, "<Column_Name>")) {
            ColumnsR column;
            column.Caption = TagContent(line);
            columns.push_back(std::move(column));
        } else if (ContainsNoCase(line, "<Column_Visible>")) {
            // Visible and size lines before the first name line have no column to apply to and are
            // dropped. An empty visible value is kept and counts as hidden, since only "Y" shows.
            if (!columns.empty()) columns.back().Visible = TagContent(line);
        } else if (ContainsNoCase(line, "<Column_Size>")) {
            if (!columns.empty()) {
                std::string size = TagContent(line);
                columns.back().Size = size.empty() ? "100" : size;
            }
        }
    }
    return columns;
}

Lines SiteColumns::ColumnLines(const std::vector<ColumnsR>& columns) {
    Lines lines;
    for (const auto& column : columns) {
        lines.push_back(Tagged("Column_Name", column.Caption));
        lines.push_back(Tagged("Column_Visible", column.Visible));
        lines.push_back(Tagged("Column_Size", column.Size));
    }
    return lines;
}

void SiteColumns::LoadColumns(const std::filesystem::path& file, bool writeDefaults) {
    std::vector<ColumnsR> columns = ParseColumns(LoadLines(file));
    if (columns.empty()) {
        columns_ = DefaultColumns();
        if (writeDefaults) SaveColumns(file);
        return;
    }
    columns_ = std::move(columns);
}

void SiteColumns::SaveColumns(const std::filesystem::path& file) const {
    SaveLines(file, ColumnLines(columns_));
}

std::vector<std::string> SiteColumns::VisibleCaptions() const {
    std::vector<std::string> captions;
    // The first column is always listed, even when its Visible is "N".
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (i == 0 || columns_[i].IsVisible()) captions.push_back(columns_[i].Caption);
    return captions;
}

int SiteColumns::WidthOf(std::string_view caption) const {
    for (const auto& column : columns_)
        if (column.Caption == caption) return column.Width();
    return 100;
}

bool SiteColumns::SetWidth(std::string_view caption, int width) {
    // Non-positive widths are refused. The width is compared as text, so a Size of "0100" against
    // 100 counts as a change.
    if (width <= 0) return false;
    bool changed = false;
    const std::string size = std::to_string(width);
    for (auto& column : columns_)
        if (column.Caption == caption && column.Size != size) {
            column.Size = size;
            changed = true;
        }
    return changed;
}

} // namespace quillon
