/*
 * Turns a site record into the read-only Site Info flags by case-insensitive matching of its text
 * fields, and decides whether an address is an http or https address with a host.
 */
#include "sites/SiteInfo.h"

#include "core/text/TextHelpers.h"

namespace quillon {

SiteInfo SiteInfo::Of(const SitesR& s, bool hasAccountRow) {
    SiteInfo info;
    info.acceptsAll = SameTextNoCase(s.Accepts, "All");
    info.acceptsGames = SameTextNoCase(s.Accepts, "Games only");
    info.acceptsFreeware = SameTextNoCase(s.Accepts, "Freeware only");
    // An Accepts text naming both games and freeware, such as "Games and freeware", sets both
    // flags; acceptsAll keeps the value set above.
    if (ContainsNoCase(s.Accepts, "game") && ContainsNoCase(s.Accepts, "free"))
        info.acceptsGames = info.acceptsFreeware = true;
    info.hasCategories = s.HasCategories;
    info.authorAccount = hasAccountRow;
    info.affiliateRequired = ContainsNoCase(s.Affiliate, "requir");
    info.regNow = ContainsNoCase(s.RegNowAff, "supported");
    info.regSoft = ContainsNoCase(s.RegSoftAff, "supported");
    info.eSellerate = ContainsNoCase(s.EsellerateAff, "supported");
    info.shareIt = ContainsNoCase(s.ShareItAff, "supported");
    info.comments = s.Comments;
    info.url = s.Url;
    return info;
}

bool IsWebAddress(std::string_view url) {
    std::string_view rest;
    if (url.size() > 7 && SameTextNoCase(url.substr(0, 7), "http://"))
        rest = url.substr(7);
    else if (url.size() > 8 && SameTextNoCase(url.substr(0, 8), "https://"))
        rest = url.substr(8);
    else
        return false;
    // A host must follow, and nothing in the address may be a control
    // character or a blank.
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#') return false;
    for (char c : url) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F) return false;
    }
    return true;
}

} // namespace quillon
