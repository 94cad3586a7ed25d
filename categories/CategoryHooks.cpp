/*
 * Wires fast-category loading into the start-up and product-open hook slots. It stores lambdas
 * that capture the FastCategories, the product and the grid by reference, so those objects must
 * outlive the hooks.
 */
#include "categories/CategoryHooks.h"

#include "catalogue/ProductRecord.h"
#include "categories/CategoryGrid.h"
#include "categories/FastCategories.h"

namespace quillon {

void ConnectCategoryStartup(StartupHooks& hooks, FastCategories& fast) {
    hooks.loadFastCats = [&fast] { fast.LoadFastCats(); };
}

void ConnectCategoryProductHooks(ProductHooks& hooks, FastCategories& fast, ProductRecord& product,
                                 CategoryGrid* grid) {
    hooks.applyFastCategory = [previous = std::move(hooks.applyFastCategory), &fast, &product, grid] {
        if (previous) previous();
        // The list is loaded on first use when the start-up step has not filled it.
        if (!fast.Loaded()) fast.LoadFastCats();
        fast.Apply(product);
        if (grid) grid->Fill();
    };
}

} // namespace quillon
