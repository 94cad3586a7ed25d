/*
 * Holds the list of fast categories and resets a product's fast category to "none" whenever it is
 * not in that list.
 */
#include "categories/FastCategories.h"

#include "catalogue/ProductRecord.h"

namespace quillon {

void FastCategories::LoadFastCats() { names_ = {std::string(kNone)}; }

bool FastCategories::IsKnown(std::string_view name) const {
    for (const auto& n : names_)
        if (n == name) return true;
    return false;
}

void FastCategories::Apply(ProductRecord& product) const {
    if (!IsKnown(product.Fast_Category)) product.Fast_Category = std::string(kNone);
}

} // namespace quillon
