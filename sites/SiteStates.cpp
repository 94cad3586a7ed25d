/*
 * Judges whether a site can take the open product, and gives the legend texts and row colours for
 * the result. SiteStateOf runs every check in a fixed order, and each failing check overwrites the
 * state set before it. So the last failure wins: a newer program needed beats timing, which beats
 * wrong type, then affiliate, then system, then back link. RowColourOf folds the state into three
 * row colours, which RowColourRgb and MiniLegendText turn into a colour and words.
 */
#include "sites/SiteStates.h"

#include "core/text/TextHelpers.h"
#include "sites/SiteDates.h"

namespace quillon {

namespace {

// Used on the site's affiliate notes, so a cell holding only "-" counts the same as an empty one.
bool HasNote(std::string_view value) { return !value.empty() && value != "-"; }

// The product's systems that a site taking "Windows" accepts.
constexpr std::string_view kWindowsParts[] = {
    "95",
    "98",
    "3.x",
    "4.x",
    "WinME",
    "2000",
    "XP",
    "2003",
    // Systems of the resource list newer than the ones above.
    "Vista",
    "Windows 7",
    "Windows 8",
    "Windows 10",
    "Windows 11",
    "Windows Server",
};

// Site OsSupport part, product systems part.
struct SystemRule {
    std::string_view site;
    std::string_view product;
};
// A pair matches when the site's OsSupport contains the first text and the product's systems
// contain the second, both ignoring case; for example "WinCE" needs "CE" among the systems.
constexpr SystemRule kSystemRules[] = {
    {"Palm", "Palm"}, {"MS-DOS", "MS-DOS"}, {"WinCE", "CE"},  {"Pocket", "Pocket"},
    {"BEOS", "BEOS"}, {"Mac", "Mac"},       {"os/2", "OS/2"},
};

std::string Trimmed(std::string_view text) { return TrimTrailing(TrimLeading(text)); }

} // namespace

std::string_view LegendText(SiteState state) {
    switch (state) {
    case SiteState::Ready: return "The site is ready for submission";
    case SiteState::WrongType: return "The site does not match by its type";
    case SiteState::AffiliateMissing: return "The site demands affiliate program";
    case SiteState::WrongSystem: return "The site does not accepts programs for the chosen OS";
    case SiteState::BackLinkMissing: return "The site demands to place a back link";
    case SiteState::NewerProgramNeeded: return "Updated version of Quillon is required to use this site";
    case SiteState::UpdateTooEarly: return "At least 10 days must pass before update can be submitted";
    case SiteState::ResubmissionTooEarly:
        return "At least 25 days must pass before same version can be resubmitted";
    }
    return {};
}

bool BackLinkMissing(const SitesR& site, const SiteProduct& product) {
    if (site.LinkRequired != "YES") return false;
    const std::string page = Trimmed(product.linksPage);
    return page.empty() || SameTextNoCase(page, "http://") || SameTextNoCase(page, "https://");
}

bool SystemCompatible(std::string_view os, std::string_view systems) {
    // These are substring tests with case ignored. "ALL" anywhere accepts every product. A site
    // naming Windows accepts a product whose systems contain any Windows part, so OsSupport
    // "Windows" with systems "XP,Mac" passes on "XP".
    if (ContainsNoCase(os, "ALL")) return true;
    if (ContainsNoCase(os, "Windows"))
        for (auto part : kWindowsParts)
            if (ContainsNoCase(systems, part)) return true;
    for (const auto& rule : kSystemRules)
        if (ContainsNoCase(os, rule.site) && ContainsNoCase(systems, rule.product)) return true;
    return false;
}

bool AffiliateMissing(const SitesR& site, const SiteProduct& product) {
    // Only a note containing "Required" demands an affiliate. One service is enough: the check
    // passes as soon as any service the site notes has a non-blank product ID.
    if (!HasNote(site.Affiliate) || !ContainsNoCase(site.Affiliate, "Required")) return false;
    const std::pair<const std::string*, const std::string*> services[] = {
        {&site.RegNowAff, &product.regNowId},
        {&site.ShareItAff, &product.shareItId},
        {&site.RegSoftAff, &product.regSoftId},
        {&site.EsellerateAff, &product.eSellerateId},
    };
    for (const auto& [note, id] : services)
        if (HasNote(*note) && !Trimmed(*id).empty()) return false;
    return true;
}

bool WrongType(const SitesR& site, const SiteProduct& product) {
    const std::string& type = product.type;
    // Three independent tests, each on substrings with case ignored. A Free site refuses types
    // naming none of Free, Adwar or Public. A game site needs "game" in the PAD specific category.
    // A shareware-only site refuses free or adware types.
    if (ContainsNoCase(site.Accepts, "Free") && !ContainsNoCase(type, "Free") &&
        !ContainsNoCase(type, "Adwar") && !ContainsNoCase(type, "Public"))
        return true;
    if (ContainsNoCase(site.Accepts, "game") && !ContainsNoCase(product.padSpecificCategory, "game"))
        return true;
    if (ContainsNoCase(site.Accepts, "shareware only") &&
        (ContainsNoCase(type, "free") || ContainsNoCase(type, "adware")))
        return true;
    return false;
}

SiteState TimingState(const SitesR& site, const SiteProduct& product, double referenceDate) {
    // Skipped sites, and sites with no parsable Submitted date, have no waiting period.
    if (site.Skipped) return SiteState::Ready;
    const auto submitted = ParseDateTimeNumber(site.Submitted);
    if (!submitted) return SiteState::Ready;
    // The versions are compared as exact text. A different version waits 10 days and the same
    // version waits 25. For example, with a same-version submission at 100, a reference of 124
    // gives ResubmissionTooEarly and 125 gives Ready.
    if (site.VersionSubmitted != product.version) {
        if (*submitted + 10 > referenceDate) return SiteState::UpdateTooEarly;
    } else if (*submitted + 25 > referenceDate) {
        return SiteState::ResubmissionTooEarly;
    }
    return SiteState::Ready;
}

bool NeedsNewerProgram(std::string_view minimumVersion, std::string_view ownVersion) {
    // Both versions are read as date-time numbers, and only the minimum is trimmed. When either
    // one fails to parse, the program counts as new enough.
    const auto minimum = ParseDateTimeNumber(Trimmed(minimumVersion));
    const auto own = ParseDateTimeNumber(ownVersion);
    return minimum && own && *minimum > *own;
}

SiteState SiteStateOf(const SitesR& site, const SiteProduct& product, double referenceDate,
                      std::string_view ownVersion) {
    // The order of these checks sets their precedence, because a later failing check replaces the
    // state an earlier one set.
    SiteState state = SiteState::Ready;
    if (BackLinkMissing(site, product)) state = SiteState::BackLinkMissing;
    if (!SystemCompatible(site.OsSupport, product.systems)) state = SiteState::WrongSystem;
    if (AffiliateMissing(site, product)) state = SiteState::AffiliateMissing;
    if (WrongType(site, product)) state = SiteState::WrongType;
    if (SiteState timing = TimingState(site, product, referenceDate); timing != SiteState::Ready)
        state = timing;
    if (NeedsNewerProgram(site.MinimumVersion, ownVersion)) state = SiteState::NewerProgramNeeded;
    return state;
}

RowColour RowColourOf(SiteState state, std::string_view categoryCell) {
    // Any state other than Ready colours the row Unable. A ready site whose category cell is "-"
    // still needs a category chosen.
    if (state != SiteState::Ready) return RowColour::Unable;
    return categoryCell == "-" ? RowColour::NeedsCategory : RowColour::Ready;
}

Rgb RowColourRgb(RowColour colour) {
    switch (colour) {
    case RowColour::Ready: return {213, 255, 213};
    case RowColour::NeedsCategory: return {255, 255, 197};
    case RowColour::Unable: return {255, 205, 205};
    }
    // Reached only for a value outside the enum, which is shown white.
    return {255, 255, 255};
}

std::string_view MiniLegendText(RowColour colour) {
    switch (colour) {
    case RowColour::Ready: return "Ready for submission";
    case RowColour::NeedsCategory: return "Category must be selected before submission";
    case RowColour::Unable: return "Unable to submit (examine icons near site name)";
    }
    return {};
}

} // namespace quillon
