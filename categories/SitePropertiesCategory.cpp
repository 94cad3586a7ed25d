/*
 * Builds the Category tab's drop-down list for one site and tracks a single selected index into
 * it. The constructor fills the items in one of two ways. If the site has no categories, the list
 * holds only the not-available entry and every search is off. Otherwise it holds the no-category
 * entry, then the site's names, with the site's current category preselected. Select, Clear and
 * the Find methods only move the selection, and each search starts just after it. Result and Apply
 * read the selection when "OK" is pressed and write it to the site and its list rows.
 */
#include "categories/SitePropertiesCategory.h"

#include "categories/CategoryChoice.h"
#include "sites/SiteTable.h"

namespace quillon {

SitePropertiesCategory::SitePropertiesCategory(const SiteTable& table, int index,
                                               std::string padSpecificCategory)
    : index_(index), padSpecific_(std::move(padSpecificCategory)) {
    // The range check guards table[index]: an index outside the table is handled like a site
    // without categories.
    const bool hasCategories = index >= 0 && index < table.Count() && table[index].HasCategories;
    if (!hasCategories) {
        items_.emplace_back(kCategoryNotAvailable);
        return;
    }
    searchEnabled_ = true;
    items_.emplace_back(kNoCategory);
    for (auto& name : SiteCategoryNames(table, index)) items_.push_back(std::move(name));
    const std::string& current = table[index].Category;
    // Starts at 1 so the "-" entry is never matched; when the current category is not among the
    // names, the selection stays 0, that is "-".
    for (size_t i = 1; i < items_.size(); ++i)
        if (items_[i] == current) {
            selected_ = static_cast<int>(i);
            break;
        }
}

const std::string& SitePropertiesCategory::SelectedText() const {
    // The constructor always adds at least one item, and selected_ is only ever set to a valid
    // index, so this lookup stays in range.
    return items_[static_cast<size_t>(selected_)];
}

void SitePropertiesCategory::Select(int item) {
    if (item >= 0 && item < static_cast<int>(items_.size())) selected_ = item;
}

void SitePropertiesCategory::Clear() {
    // On a site without categories the only item is already at 0, so there is nothing to clear.
    if (searchEnabled_) selected_ = 0;
}

bool SitePropertiesCategory::FindContaining(std::string_view text) {
    if (!searchEnabled_) return false;
    const std::string wanted = UpperCyr(text);
    // Starting after the selection makes repeated Finds step forward. For example, with "-",
    // "Audio", "Audio Tools" and the text "audio", the first Find selects 1, the second selects 2,
    // and the third returns false and leaves 2 selected.
    for (size_t i = static_cast<size_t>(selected_) + 1; i < items_.size(); ++i)
        if (UpperCyr(items_[i]).find(wanted) != std::string::npos) {
            selected_ = static_cast<int>(i);
            return true;
        }
    return false;
}

bool SitePropertiesCategory::FindPadSpecific() { return FindContaining(padSpecific_); }

bool SitePropertiesCategory::FindPadCategory(int entry) {
    // An entry outside the PAD categories list finds nothing and leaves the selection as it is.
    if (entry < 0 || entry >= static_cast<int>(padCategories_.size())) return false;
    return FindContaining(padCategories_[static_cast<size_t>(entry)]);
}

Lines SitePropertiesCategory::KeywordWords(std::string_view text) {
    // The list starts with one empty word so the first character has a word to join, and each
    // blank or comma opens a new one. For example, "red, blue" gives "RED", "" and "BLUE".
    Lines words(1);
    for (char c : UpperCyr(text)) {
        if (c == ' ' || c == ',')
            words.emplace_back();
        else
            words.back() += c;
    }
    return words;
}

bool SitePropertiesCategory::FindKeywords(std::string_view text) {
    if (!searchEnabled_ || text.empty()) return false;
    const Lines words = KeywordWords(text);
    int best = 0;
    size_t bestItem = 0;
    // The strict comparison below keeps the earliest item on ties; bestItem is only used once best
    // is above 0.
    for (size_t i = static_cast<size_t>(selected_) + 1; i < items_.size(); ++i) {
        int count = 0;
        for (const auto& word : words)
            if (ContainsNoCase(items_[i], word)) ++count;
        if (count > best) {
            best = count;
            bestItem = i;
        }
    }
    if (best == 0) return false;
    selected_ = static_cast<int>(bestItem);
    return true;
}

std::optional<std::string> SitePropertiesCategory::Result() const {
    // Without categories there is nothing to apply, so the not-available text never reaches the
    // site.
    if (!searchEnabled_) return std::nullopt;
    return SelectedText();
}

bool SitePropertiesCategory::Apply(SiteTable& table, SiteListCells* list) const {
    auto result = Result();
    // When ChooseCategory refuses the value, the site list is left untouched.
    if (!result || !ChooseCategory(table, index_, *result)) return false;
    // Every row that points at this site's table index gets the new Category cell.
    if (list)
        for (int row = 0; row < list->RowCount(); ++row)
            if (list->RowTableIndex(row) == index_)
                list->SetCell(row, SiteListCells::kCategoryColumn, *result);
    return true;
}

} // namespace quillon
