#pragma once
// The "Site Info" tab of the Site Properties window: what it shows of a
// site, read-only; and which addresses may be opened in the web browser.
#include <string>
#include <string_view>

#include "sites/SitesR.h"

namespace quillon {

struct SiteInfo {
    // "Accepts:"
    bool acceptsAll = false;
    bool acceptsGames = false;
    bool acceptsFreeware = false;
    // "Categories:" Yes/No
    bool hasCategories = false;
    // "Author account:" Yes when the account list has a row for the site.
    bool authorAccount = false;
    // "Affiliate:"
    bool affiliateRequired = false;
    bool regNow = false;
    bool regSoft = false;
    bool eSellerate = false;
    bool shareIt = false;
    std::string comments;
    std::string url;

    static SiteInfo Of(const SitesR& site, bool hasAccountRow);
};

// True for an address the browser may be asked to open: an http or https
// address with a host, nothing else (no file:, javascript:, mailto: ...).
bool IsWebAddress(std::string_view url);

} // namespace quillon
