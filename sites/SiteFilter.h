#pragma once
// The site list's filter: the FilterR record, its file filter.ini, the
// rules that decide which sites are shown, and what the filter window
// needs (the distinct site languages and the Languages text).
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"
#include "sites/SitesR.h"

namespace quillon {

struct FilterR {
    std::string Languages = "ALL"; // "ALL" or each chosen language followed by ", "
    bool ShowShareware = false;
    bool ShowFreeware = false;
    bool ShowGames = false;
    bool ShowSubmitted = false;
    bool ShowNotSubmitted = false;
    bool ShowLatestListed = false;
    bool ShowOlderListed = false;
    bool ShowNotListed = false;
    bool ShowRegNowAff = false;
    bool ShowShareItAff = false;
    bool ShowRegSoftAff = false;
    bool ShowEsellerateAff = false;
    bool ShowLatestSubmitted = true;
    bool ShowPad = false;
    bool ShowReqAuth = false;
    bool ShowNotReqAuth = false;
    bool NotSubmittedAfter = false;
    double NotSubmittedAfterDate = 0; // date-time number
    bool ShowAffiliate = false;

    bool operator==(const FilterR&) const = default;
};

// What the rules need besides the site and the filter.
struct FilterFacts {
    std::string productVersion;
    // True when the account list has a row named exactly like the site.
    std::function<bool(std::string_view siteName)> hasAccountRow;
};

class SiteFilter {
public:
    static constexpr std::string_view kFileName = "filter.ini";
    static constexpr std::string_view kAllLanguages = "ALL";

    // The filter a data folder without a filter file starts with: every
    // flag that shows sites set, NotSubmittedAfter cleared, all languages.
    static FilterR ShowEverything(double now);
    // The record of the file's lines, starting from every flag cleared but
    // ShowLatestSubmitted, the date now and all languages; a flag is set
    // only by the value "Y".
    static FilterR ParseFilter(const Lines& lines, double now);
    static Lines FilterLines(const FilterR& filter);

    // LoadFilter: the file's record, or ShowEverything when there is no file.
    void LoadFilter(const std::filesystem::path& file, double now);
    // Throws IoError.
    void SaveFilter(const std::filesystem::path& file) const;

    FilterR filter = ShowEverything(0);
};

// UseFilter: true when no rule hides the site.
bool UseFilter(const SitesR& site, const FilterR& filter, const FilterFacts& facts);

// The distinct Language values of the sites, in table order.
Lines DistinctLanguages(const std::vector<SitesR>& sites);
// Whether the filter window shows a language checked.
bool LanguageChosen(const FilterR& filter, std::string_view language);
// "ALL" when every language is checked, otherwise each checked language
// followed by ", ".
std::string LanguagesText(const Lines& languages, const std::vector<bool>& checked);

} // namespace quillon
