#pragma once
// The "Category" tab of the Site Properties window: the site's drop-down
// list ("-" and its names, or only "--== Not Available ==--"), "Clear", the
// three "Find" searches and what "OK" applies.
#include <optional>
#include <string>
#include <string_view>

#include "categories/SiteListCells.h"
#include "core/text/TextHelpers.h"

namespace quillon {

class SiteTable;

class SitePropertiesCategory {
public:
    static constexpr std::string_view kTabTitle = "Category";
    static constexpr std::string_view kHint =
        "Please select categories manually or use one of search methods.";
    static constexpr std::string_view kClear = "Clear";
    static constexpr std::string_view kFind = "Find";
    static constexpr std::string_view kPadSpecificLabel = "PAD File Specific Category:";
    static constexpr std::string_view kPadCategoriesLabel = "PAD File Categories:";
    static constexpr std::string_view kKeywordsLabel = "Find using keywords (separate keywords with spaces):";

    // Opens the tab for the site at index; padSpecificCategory is the
    // product's PAD specific category (shown read-only).
    SitePropertiesCategory(const SiteTable& table, int index, std::string padSpecificCategory);

    const Lines& Items() const { return items_; }
    int Selected() const { return selected_; }
    const std::string& SelectedText() const;
    // False for a site without categories: the searches are disabled.
    bool SearchEnabled() const { return searchEnabled_; }
    const std::string& PadSpecificCategory() const { return padSpecific_; }
    // The "PAD File Categories:" list; it is never filled.
    const Lines& PadCategories() const { return padCategories_; }

    void Select(int item);
    // "Clear": selects "-".
    void Clear();
    // "Find" beside the PAD specific category: the next name after the
    // selection containing the text, both sides upper-cased with UpperCyr.
    bool FindPadSpecific();
    // "Find" beside the PAD categories list, on its chosen entry.
    bool FindPadCategory(int entry);
    // "Find" with keywords: the text, upper-cased with UpperCyr, is cut into
    // words at every blank and comma (empty words included); the name
    // after the selection that contains the most words (first on ties) is
    // selected when that count is not 0. An empty text finds nothing.
    bool FindKeywords(std::string_view text);
    // The words FindKeywords counts.
    static Lines KeywordWords(std::string_view text);

    // "OK": the Category to set, "-" when "-" is selected, none for a site
    // without categories.
    std::optional<std::string> Result() const;
    // Applies Result to the site and to the Category cell of its rows in
    // the site list (when given). Gives true when something was applied.
    bool Apply(SiteTable& table, SiteListCells* list) const;

private:
    bool FindContaining(std::string_view text);

    int index_;
    std::string padSpecific_;
    Lines items_;
    Lines padCategories_;
    int selected_ = 0;
    bool searchEnabled_ = false;
};

} // namespace quillon
