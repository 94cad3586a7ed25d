/*
 * Builds and keeps the site list's rows. SetColumns maps each caption to a content kind, column 0
 * always being the site name. RefreshSites walks the table, skips nameless, blacklisted and
 * filtered sites, writes corrected Category values back into the table, fills one cell per column
 * through CellText and FillAccountCells, and then sorts and judges the rows. Each row keeps its
 * table index, so later calls such as ProcessIcons, PlaceAccounts and Sort read the table again
 * and skip indices outside it. The sort column is remembered by caption, so it survives a change
 * of columns.
 */
#include "sites/SiteListRows.h"

#include <algorithm>
#include <unordered_set>

#include "sites/SiteDates.h"
#include "sites/SiteSort.h"
#include "sites/SiteTable.h"

namespace quillon {

namespace {

// Returned by reference for missing cells and for rows outside the table, so it must outlive those
// references.
const std::string kEmpty;
constexpr std::string_view kNoValue = "-";
constexpr std::string_view kNoAccount = "n/a";

// Picks the affiliate sites: both "" and "-" mean no affiliate.
bool HasNote(std::string_view value) { return !value.empty() && value != "-"; }

// Empty for "" or "-", the raw text when it is not a date-time number, otherwise the number
// formatted by the context's formatter or by DateTimeText.
std::string SubmittedCell(const SitesR& site, const SiteListContext& context) {
    if (site.Submitted.empty() || site.Submitted == "-") return {};
    const auto number = ParseDateTimeNumber(site.Submitted);
    if (!number) return site.Submitted;
    // "0" is what the index gives before any submission: nothing to show.
    if (*number <= 0) return {};
    return context.formatDateTime ? context.formatDateTime(*number) : DateTimeText(*number);
}

} // namespace

void SiteListRows::SetColumns(std::vector<std::string> captions) {
    captions_ = std::move(captions);
    contents_.clear();
    for (std::size_t i = 0; i < captions_.size(); ++i)
        contents_.push_back(i == 0 ? ColumnContent::SiteName : ContentOfCaption(captions_[i]));
    // Cells follow the columns; the caller rebuilds the rows.
    for (auto& row : rows_) row.cells.assign(captions_.size(), std::string());
    // Until the rebuild, existing rows keep only their name in cell 0.
    for (auto& row : rows_)
        if (!row.cells.empty()) row.cells[0] = row.name;
}

int SiteListRows::ColumnOf(std::string_view caption) const {
    for (std::size_t i = 0; i < captions_.size(); ++i)
        if (captions_[i] == caption) return static_cast<int>(i);
    return -1;
}

ColumnContent SiteListRows::ContentOf(int column) const {
    if (column < 0 || column >= ColumnCount()) return ColumnContent::None;
    return contents_[static_cast<std::size_t>(column)];
}

int SiteListRows::ColumnWith(ColumnContent content) const {
    for (std::size_t i = 0; i < contents_.size(); ++i)
        if (contents_[i] == content) return static_cast<int>(i);
    return -1;
}

std::string SiteListRows::CellText(ColumnContent content, const SitesR& s, const SiteListContext& context) {
    switch (content) {
    case ColumnContent::SiteName: return s.SiteName;
    // A site without categories shows the table's not-available text instead of its Category.
    case ColumnContent::Category: return s.HasCategories ? s.Category : std::string(SiteTable::kNotAvailable);
    case ColumnContent::Accepts: return s.Accepts;
    case ColumnContent::Language: return s.Language;
    case ColumnContent::Submitted: return SubmittedCell(s, context);
    case ColumnContent::Listed: return s.Listed;
    case ColumnContent::VersionSubmitted: return s.VersionSubmitted;
    case ColumnContent::VersionListed: return s.VersionListed;
    case ColumnContent::Affiliate: return s.Affiliate;
    case ColumnContent::RegNowAff: return s.RegNowAff;
    case ColumnContent::ShareItAff: return s.ShareItAff;
    case ColumnContent::RegSoftAff: return s.RegSoftAff;
    case ColumnContent::EsellerateAff: return s.EsellerateAff;
    case ColumnContent::LinkRequired: return s.LinkRequired;
    case ColumnContent::PadSupport: return s.PadSupport;
    case ColumnContent::OsSupport: return s.OsSupport;
    case ColumnContent::Url: return s.Url;
    case ColumnContent::Votes: return s.Votes;
    case ColumnContent::Comments: return s.Comments;
    case ColumnContent::Downloads: return s.Downloads;
    case ColumnContent::SiteRating: return s.SiteRating;
    case ColumnContent::UserRating: return s.UserRating;
    // Login and Password come from FillAccountCells and not from the record, so they are empty
    // here.
    case ColumnContent::Login:
    case ColumnContent::Password:
    case ColumnContent::None: break;
    }
    return {};
}

void SiteListRows::FillAccountCells(SiteRow& row, const SitesR& site, const SiteListContext& context) const {
    const int loginColumn = ColumnWith(ColumnContent::Login);
    const int passwordColumn = ColumnWith(ColumnContent::Password);
    if (loginColumn < 0 && passwordColumn < 0) return;
    // Kind empty or "n/a" gives "n/a" in both cells. Kind "PASSWORD" with account values {"x",
    // "y"} gives login "n/a" and password "y". Any other kind without an account row gives "-" in
    // both.
    std::string login = "-", password = "-";
    const std::string& kind = site.AccountKind;
    if (kind.empty() || kind == kNoAccount) {
        login = password = std::string(kNoAccount);
    } else {
        if (context.accountValues)
            if (auto values = context.accountValues(site.SiteName)) {
                if (!values->login.empty()) login = values->login;
                if (!values->password.empty()) password = values->password;
            }
        if (kind == "PASSWORD") login = std::string(kNoAccount);
    }
    // Every column of that content is filled, not only the first one found above.
    for (std::size_t i = 0; i < contents_.size(); ++i) {
        if (contents_[i] == ColumnContent::Login) row.cells[i] = login;
        if (contents_[i] == ColumnContent::Password) row.cells[i] = password;
    }
}

void SiteListRows::RefreshSites(SiteTable& table, const FilterR& filter, const Lines& blacklist,
                                const SiteListContext& context) {
    rows_.clear();
    linkSites_.clear();
    affiliateSites_.clear();
    // Blacklisted names are matched exactly, with case; the set gives one lookup per site.
    const std::unordered_set<std::string> blacklisted(blacklist.begin(), blacklist.end());
    FilterFacts facts{context.product.version, context.hasAccountRow};
    auto& sites = table.Sites();
    rows_.reserve(sites.size());
    for (std::size_t i = 0; i < sites.size(); ++i) {
        SitesR& s = sites[i];
        const int index = static_cast<int>(i);
        // Both lists are built before any site is skipped, so they cover every site, shown or not.
        if (s.LinkRequired == "YES") linkSites_.push_back(index);
        if (HasNote(s.Affiliate)) affiliateSites_.push_back(index);
        if (s.SiteName.empty() || blacklisted.count(s.SiteName)) continue;
        if (!UseFilter(s, filter, facts)) continue;

        // A Category that is not one of the site's names is dropped; a site
        // whose list is not loaded keeps its choice.
        if (s.Category != kNoValue) {
            // The correction is written into the table record itself, not only into the cell.
            if (!s.HasCategories) {
                s.Category = std::string(kNoValue);
            } else {
                const Lines names = table.CategoryNames(index);
                // An empty name list counts as not loaded, so the choice stays; with names {A, B},
                // a Category of C becomes "-".
                if (!names.empty() && std::find(names.begin(), names.end(), s.Category) == names.end())
                    s.Category = std::string(kNoValue);
            }
        }

        SiteRow row;
        row.name = s.SiteName;
        row.tableIndex = index;
        row.cells.resize(captions_.size());
        // Cells are taken after the Category fix, so a dropped Category shows "-".
        for (std::size_t c = 0; c < captions_.size(); ++c) row.cells[c] = CellText(contents_[c], s, context);
        FillAccountCells(row, s, context);
        // Only with autoSelectFailed is a MustBeChecked site checked, and ProcessIcons unchecks it
        // again when it is not ready.
        if (context.autoSelectFailed && s.MustBeChecked == "YES") row.checked = true;
        rows_.push_back(std::move(row));
    }
    // The rows are sorted first; ProcessIcons then sets the states and may uncheck rows or remove
    // them, without changing the order of the rest.
    Sort(table);
    ProcessIcons(table, context);
}

void SiteListRows::ProcessIcons(const SiteTable& table, const SiteListContext& context) {
    for (auto& row : rows_) {
        // A row whose index is no longer in the table keeps its old state and check mark.
        if (row.tableIndex < 0 || row.tableIndex >= table.Count()) continue;
        row.state =
            SiteStateOf(table[row.tableIndex], context.product, context.referenceDate, context.ownVersion);
        if (row.state != SiteState::Ready) row.checked = false;
    }
    if (context.hideUnsuitable)
        std::erase_if(rows_, [](const SiteRow& row) { return row.state != SiteState::Ready; });
}

void SiteListRows::PlaceAccounts(const SiteTable& table, const SiteListContext& context) {
    for (auto& row : rows_)
        if (row.tableIndex >= 0 && row.tableIndex < table.Count())
            FillAccountCells(row, table[row.tableIndex], context);
}

void SiteListRows::ClearCells() {
    for (auto& row : rows_)
        for (std::size_t c = 0; c < contents_.size() && c < row.cells.size(); ++c) {
            std::string& cell = row.cells[c];
            switch (contents_[c]) {
            case ColumnContent::Category:
                if (cell.find("Not Available") == std::string::npos) cell = kNoValue;
                break;
            case ColumnContent::Login:
            case ColumnContent::Password:
                if (cell != kNoAccount) cell = std::string(kNoValue);
                break;
            case ColumnContent::Submitted: cell.clear(); break;
            default: break;
            }
        }
}

int SiteListRows::SortColumn() const {
    // Falls back to column 0, the site name, when the remembered caption is no longer shown.
    const int column = ColumnOf(sortCaption_);
    return column < 0 ? 0 : column;
}

void SiteListRows::SortBy(const SiteTable& table, int column, bool descending) {
    // An out-of-range column keeps the old sort caption, but the direction is still set and the
    // rows are sorted again.
    if (column >= 0 && column < ColumnCount()) sortCaption_ = captions_[static_cast<std::size_t>(column)];
    descending_ = descending;
    Sort(table);
}

void SiteListRows::Sort(const SiteTable& table) {
    if (captions_.empty()) return;
    const int column = SortColumn();
    const SortKind kind =
        column == 0 ? SortKind::Text : SortKindOf(captions_[static_cast<std::size_t>(column)]);
    // Submitted sorting reads the table's stored Submitted value, not the formatted cell, so the
    // display format cannot change the order.
    auto submitted = [&table](const SiteRow& row) -> const std::string& {
        if (row.tableIndex < 0 || row.tableIndex >= table.Count()) return kEmpty;
        return table[row.tableIndex].Submitted;
    };
    const auto c = static_cast<std::size_t>(column);
    const bool descending = descending_;
    std::sort(rows_.begin(), rows_.end(), [&](const SiteRow& a, const SiteRow& b) {
        int order = kind == SortKind::Submitted ? CompareCells(kind, submitted(a), submitted(b))
                                                : CompareCells(kind, a.cells[c], b.cells[c]);
        // Ties fall to the name and then to the table index, so two rows compare equal only when
        // both match, and the order does not depend on the sort algorithm. Descending flips these
        // tie-breaks too: equal cells with names A and B come out B before A.
        if (order == 0) order = a.name.compare(b.name);
        // Yields -1, 0 or 1, like the comparisons above.
        if (order == 0) order = a.tableIndex < b.tableIndex ? -1 : (a.tableIndex > b.tableIndex);
        return descending ? order > 0 : order < 0;
    });
}

void SiteListRows::SelectAll(const SiteTable& table, const SiteListContext& context) {
    for (auto& row : rows_) row.checked = true;
    ProcessIcons(table, context);
}

void SiteListRows::DeselectAll() {
    for (auto& row : rows_) row.checked = false;
}

const std::string& SiteListRows::Cell(int row, int column) const {
    const SiteRow& r = Row(row);
    // A column out of range gives the shared empty string; a row out of range throws from Row's
    // at().
    if (column < 0 || column >= static_cast<int>(r.cells.size())) return kEmpty;
    return r.cells[static_cast<std::size_t>(column)];
}

void SiteListRows::SetCell(int row, int column, std::string_view text) {
    // at() throws for a bad row, while a bad column is ignored.
    SiteRow& r = rows_.at(static_cast<std::size_t>(row));
    if (column < 0 || column >= static_cast<int>(r.cells.size())) return;
    r.cells[static_cast<std::size_t>(column)] = text;
}

void SiteListRows::SetChecked(int row, bool checked) {
    rows_.at(static_cast<std::size_t>(row)).checked = checked;
}

bool SiteListRows::RemoveRow(int row) {
    if (row < 0 || row >= RowCount()) return false;
    rows_.erase(rows_.begin() + row);
    return true;
}

int SiteListRows::RowOfTableIndex(int tableIndex) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].tableIndex == tableIndex) return static_cast<int>(i);
    return -1;
}

RowColour SiteListRows::ColourOf(int row) const {
    const SiteRow& r = Row(row);
    const int category = ColumnWith(ColumnContent::Category);
    // With no Category column, the colour is judged from the state and an empty Category.
    return RowColourOf(r.state, category < 0 ? std::string_view() : std::string_view(Cell(row, category)));
}

SiteCounters SiteListRows::Counters(const SiteTable& table, std::string_view productVersion) const {
    SiteCounters counters;
    // The submitted and listed counts cover the whole table; only showing depends on the rows, and
    // an empty product version counts no submissions.
    counters.total = table.Count();
    counters.showing = RowCount();
    for (const auto& s : table.Sites()) {
        if (!productVersion.empty() && s.VersionSubmitted == productVersion) ++counters.submittedTo;
        if (s.Listed == "YES") ++counters.listedAt;
    }
    return counters;
}

std::vector<int> SiteListRows::CheckedTableIndices() const {
    std::vector<int> indices;
    for (const auto& row : rows_)
        if (row.checked) indices.push_back(row.tableIndex);
    return indices;
}

} // namespace quillon
