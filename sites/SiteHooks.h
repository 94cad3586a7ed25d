#pragma once
// Connects the site table to the product's save and open sequence: the
// product's site-state file is written when the product is saved and read
// (after ClearSites) when it is opened.
#include <filesystem>
#include <functional>

#include "catalogue/ProductHooks.h"
#include "sites/SiteTable.h"

namespace quillon {

// productFolder gives the open product's folder; saveSites writes
// productFolder()/sites.dat, clearSites resets the table's product state,
// loadSites reads the file back.
void ConnectProductHooks(SiteTable& table, ProductHooks& hooks,
                         std::function<std::filesystem::path()> productFolder);

} // namespace quillon
