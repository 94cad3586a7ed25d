/*
 * Fills three product hooks with lambdas that hold the table by reference, so the table must
 * outlive them; saving and loading ask productFolder anew on each call.
 */
#include "sites/SiteHooks.h"

#include "core/text/FileIO.h"

namespace quillon {

void ConnectProductHooks(SiteTable& table, ProductHooks& hooks,
                         std::function<std::filesystem::path()> productFolder) {
    hooks.saveSites = [&table, productFolder] {
        table.SaveSites(ResolveNoCase(productFolder(), SiteTable::kStateFile));
    };
    hooks.clearSites = [&table] { table.ClearSites(); };
    hooks.loadSites = [&table, productFolder] {
        table.LoadSiteState(ResolveNoCase(productFolder(), SiteTable::kStateFile));
    };
}

} // namespace quillon
