#pragma once
// Fast categories: a product-wide category that would choose a category at
// every site at once. The site database carries no fast category data, so
// the only fast category is "none": LoadFastCats offers just that entry,
// opening a product always sets it (whatever its files hold), and applying
// it chooses nothing, which is why the pre-submission warning always counts
// 0 sites "Selected via Fast Category".
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

class ProductRecord;

class FastCategories {
public:
    static constexpr std::string_view kNone = "none";
    static constexpr std::string_view kLoadingStatus = "Loading fast categories...";

    // LoadFastCats: the list of fast categories the product can take.
    void LoadFastCats();
    const Lines& Names() const { return names_; }
    bool Loaded() const { return !names_.empty(); }
    bool IsKnown(std::string_view name) const;

    // Applies the product's fast category: a name that is not in the list
    // becomes "none"; "none" chooses no site's category.
    void Apply(ProductRecord& product) const;

private:
    Lines names_;
};

} // namespace quillon
