#pragma once
// Connects the category lists to start-up and to the product's open
// sequence.
#include "catalogue/ProductHooks.h"
#include "core/StartupHooks.h"

namespace quillon {

class CategoryGrid;
class FastCategories;
class ProductRecord;

// Start-up step "Loading fast categories...": fast.LoadFastCats().
void ConnectCategoryStartup(StartupHooks& hooks, FastCategories& fast);

// After a product is opened: the fast category is applied to the product
// and the category display (the grid, when given) is filled again. A hook
// already set is kept and called first.
void ConnectCategoryProductHooks(ProductHooks& hooks, FastCategories& fast, ProductRecord& product,
                                 CategoryGrid* grid);

} // namespace quillon
