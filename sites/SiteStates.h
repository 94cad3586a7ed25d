#pragma once
// Whether a site can take the open product: the state icon of its row, the
// tests behind it, and the row colours.
#include <string_view>

#include "sites/SiteProduct.h"
#include "sites/SitesR.h"

namespace quillon {

enum class SiteState {
    Ready,
    WrongType,
    AffiliateMissing,
    WrongSystem,
    BackLinkMissing,
    NewerProgramNeeded,
    UpdateTooEarly,
    ResubmissionTooEarly,
};

constexpr SiteState kAllSiteStates[] = {
    SiteState::Ready,
    SiteState::WrongType,
    SiteState::AffiliateMissing,
    SiteState::WrongSystem,
    SiteState::BackLinkMissing,
    SiteState::NewerProgramNeeded,
    SiteState::UpdateTooEarly,
    SiteState::ResubmissionTooEarly,
};

// The legend text of a state.
std::string_view LegendText(SiteState state);

// The site demands a back link and the product's links page is empty or a
// bare scheme prefix.
bool BackLinkMissing(const SitesR& site, const SiteProduct& product);
// The site takes software for one of the product's systems.
bool SystemCompatible(std::string_view osSupport, std::string_view productSystems);
// The site demands an affiliate programme the product has no ID for.
bool AffiliateMissing(const SitesR& site, const SiteProduct& product);
// The site does not take the product's type.
bool WrongType(const SitesR& site, const SiteProduct& product);
// UpdateTooEarly, ResubmissionTooEarly or Ready by the last submission.
SiteState TimingState(const SitesR& site, const SiteProduct& product, double referenceDate);
// The site's MinimumVersion, as a decimal number, is above ownVersion.
bool NeedsNewerProgram(std::string_view minimumVersion, std::string_view ownVersion);

// ProcessIcons for one site: Ready, or the icon of the last failing test in
// the order back link, system, affiliate, type, timing, minimum version.
SiteState SiteStateOf(const SitesR& site, const SiteProduct& product, double referenceDate,
                      std::string_view ownVersion);

// Row colours.
enum class RowColour {
    Ready,
    NeedsCategory,
    Unable
};
struct Rgb {
    int red;
    int green;
    int blue;
};
RowColour RowColourOf(SiteState state, std::string_view categoryCell);
Rgb RowColourRgb(RowColour colour);

// The mini-legend of the Sites page, by colour.
std::string_view MiniLegendText(RowColour colour);

} // namespace quillon
