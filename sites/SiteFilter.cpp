/*
 * Keeps the site-list filter: show flags, a submitted-before cutoff and a language list, stored as
 * one "<Tag>value</Tag>" line each. The kFlagTags table drives both ParseFilter and FilterLines
 * through member pointers, so a flag in it is read and written alike. UseFilter applies a filter
 * to one site row, and the language helpers build and read the stored language list.
 */
#include "sites/SiteFilter.h"

#include <unordered_set>

#include "core/text/FileIO.h"
#include "sites/SiteDates.h"

namespace quillon {

namespace {

std::string Tagged(std::string_view tag, std::string_view value) {
    std::string line = "<";
    line.append(tag).append(">").append(value).append("</").append(tag).append(">");
    return line;
}

const char* YN(bool flag) { return flag ? "Y" : "N"; }

// The flags of the file, in the order written.
struct FlagTag {
    std::string_view tag;
    // The FilterR member the tag sets; "Submitted_Before" sets NotSubmittedAfter.
    bool FilterR::*flag;
};

constexpr FlagTag kFlagTags[] = {
    {"Shareware", &FilterR::ShowShareware},
    {"Freeware", &FilterR::ShowFreeware},
    {"Games", &FilterR::ShowGames},
    {"Submitted", &FilterR::ShowSubmitted},
    {"Not_Submitted", &FilterR::ShowNotSubmitted},
    {"Latest_Listed", &FilterR::ShowLatestListed},
    {"Latest_Submitted", &FilterR::ShowLatestSubmitted},
    {"Older_Listed", &FilterR::ShowOlderListed},
    {"Not_Listed", &FilterR::ShowNotListed},
    {"Affiliate", &FilterR::ShowAffiliate},
    {"RegNow_Aff", &FilterR::ShowRegNowAff},
    {"ShareIt_Aff", &FilterR::ShowShareItAff},
    {"RegSoft_Aff", &FilterR::ShowRegSoftAff},
    {"eSellerate_Aff", &FilterR::ShowEsellerateAff},
    {"PAD", &FilterR::ShowPad},
    {"Req_auth", &FilterR::ShowReqAuth},
    {"Not_Req_Auth", &FilterR::ShowNotReqAuth},
    {"Submitted_Before", &FilterR::NotSubmittedAfter},
};

bool HasNote(std::string_view value) { return !value.empty() && value != "-"; }

bool NotSubmittedValue(std::string_view submitted) {
    return submitted.empty() || submitted == " " || submitted == "0";
}

// The date of a Submitted text: a "dd-Mon-yyyy" text or a date-time number;
// none when it reads as neither.
std::optional<double> SubmittedDate(std::string_view submitted) {
    // A '-' selects the day-month-year reading, and a text failing it yields no date rather than
    // an error.
    if (submitted.find('-') != std::string_view::npos) {
        try {
            return DateNumber(ParseDayMonYear(submitted));
        } catch (const ConversionError&) {
            return std::nullopt;
        }
    }
    return ParseDateTimeNumber(submitted);
}

} // namespace

FilterR SiteFilter::ShowEverything(double now) {
    FilterR f;
    for (const auto& entry : kFlagTags) f.*entry.flag = true;
    f.NotSubmittedAfter = false;
    f.NotSubmittedAfterDate = now;
    f.Languages = std::string(kAllLanguages);
    return f;
}

FilterR SiteFilter::ParseFilter(const Lines& lines, double now) {
    FilterR f;
    // Flags a file leaves out start off, except ShowLatestSubmitted, so an existing but empty file
    // hides every site (both Submitted flags are off), while a missing file shows all.
    for (const auto& entry : kFlagTags) f.*entry.flag = false;
    f.ShowLatestSubmitted = true;
    f.NotSubmittedAfterDate = now;
    f.Languages = std::string(kAllLanguages);
    for (const auto& line : lines) {
        for (const auto& entry : kFlagTags) {
            // The brackets keep tags apart: "<Submitted>" is not found in "<Submitted_Before>" or
            // "<Not_Submitted>". Tags match in any case, and a later line wins.
            const std::string tag = "<" + std::string(entry.tag) + ">";
            // Any value other than "Y" turns the flag off.
            if (ContainsNoCase(line, tag)) f.*entry.flag = TagContent(line) == "Y";
        }
        if (ContainsNoCase(line, "<Submitted_Before_Date>")) {
            // An unreadable date keeps the current time as cutoff.
            if (auto date = ParseDateTimeNumber(TagContent(line))) f.NotSubmittedAfterDate = *date;
        }
        if (ContainsNoCase(line, "<Site_Language>")) f.Languages = TagContent(line);
    }
    return f;
}

Lines SiteFilter::FilterLines(const FilterR& f) {
    Lines lines;
    // Flags follow kFlagTags order, then the date and language lines; ParseFilter reads them back
    // in any order.
    for (const auto& entry : kFlagTags) lines.push_back(Tagged(entry.tag, YN(f.*entry.flag)));
    lines.push_back(Tagged("Submitted_Before_Date", FormatDateTimeNumber(f.NotSubmittedAfterDate)));
    lines.push_back(Tagged("Site_Language", f.Languages));
    return lines;
}

void SiteFilter::LoadFilter(const std::filesystem::path& file, double now) {
    if (!std::filesystem::exists(file)) {
        filter = ShowEverything(now);
        return;
    }
    filter = ParseFilter(LoadLines(file), now);
}

void SiteFilter::SaveFilter(const std::filesystem::path& file) const { SaveLines(file, FilterLines(filter)); }

bool UseFilter(const SitesR& s, const FilterR& f, const FilterFacts& facts) {
    if (!f.ShowFreeware && ContainsNoCase(s.Accepts, "free")) return false;
    if (!f.ShowGames && ContainsNoCase(s.Accepts, "game")) return false;
    if (!f.ShowShareware && ContainsNoCase(s.Accepts, "all")) return false;

    // Empty, a single blank and "0" count as not submitted.
    if (!f.ShowSubmitted && !NotSubmittedValue(s.Submitted)) return false;
    if (!f.ShowNotSubmitted && NotSubmittedValue(s.Submitted)) return false;

    // Nothing submitted is not "the latest version submitted", also when no
    // product (no version) is open.
    if (!f.ShowLatestSubmitted && !s.VersionSubmitted.empty() && s.VersionSubmitted == facts.productVersion)
        return false;

    // Only a listed version (neither empty nor "-") is compared with the product's version;
    // without one neither flag applies.
    if (HasNote(s.VersionListed)) {
        const bool latest = s.VersionListed == facts.productVersion;
        if (!f.ShowLatestListed && latest) return false;
        if (!f.ShowOlderListed && !latest) return false;
    }
    if (!f.ShowNotListed && HasNote(s.Listed) && s.Listed == "NO") return false;

    if (f.NotSubmittedAfter && HasNote(s.Submitted)) {
        const auto date = SubmittedDate(s.Submitted);
        // A Submitted text that reads as no date never hides the site.
        if (date && *date > f.NotSubmittedAfterDate) return false;
    }

    // These fields hide the site by substring in any case: "req" for Affiliate, "supported" for
    // the others.
    if (!f.ShowAffiliate && HasNote(s.Affiliate) && ContainsNoCase(s.Affiliate, "req")) return false;
    if (!f.ShowRegNowAff && HasNote(s.RegNowAff) && ContainsNoCase(s.RegNowAff, "supported")) return false;
    if (!f.ShowShareItAff && HasNote(s.ShareItAff) && ContainsNoCase(s.ShareItAff, "supported")) return false;
    if (!f.ShowRegSoftAff && HasNote(s.RegSoftAff) && ContainsNoCase(s.RegSoftAff, "supported")) return false;
    if (!f.ShowEsellerateAff && HasNote(s.EsellerateAff) && ContainsNoCase(s.EsellerateAff, "supported"))
        return false;

    // The account callback is asked only when a flag is off; without a callback every site counts
    // as having no row, and with both flags off every site is hidden.
    if (!f.ShowReqAuth || !f.ShowNotReqAuth) {
        const bool hasRow = facts.hasAccountRow && facts.hasAccountRow(s.SiteName);
        if (!f.ShowReqAuth && hasRow) return false;
        if (!f.ShowNotReqAuth && !hasRow) return false;
    }

    if (!f.ShowPad && s.PadSupport == "YES") return false;

    // The site passes on the all-languages marker or when its language occurs in the list text, in
    // any case.
    return f.Languages == SiteFilter::kAllLanguages || ContainsNoCase(f.Languages, s.Language);
}

Lines DistinctLanguages(const std::vector<SitesR>& sites) {
    Lines languages;
    std::unordered_set<std::string> seen;
    for (const auto& s : sites)
        if (seen.insert(s.Language).second) languages.push_back(s.Language);
    return languages;
}

bool LanguageChosen(const FilterR& filter, std::string_view language) {
    return filter.Languages == SiteFilter::kAllLanguages || ContainsNoCase(filter.Languages, language);
}

std::string LanguagesText(const Lines& languages, const std::vector<bool>& checked) {
    bool all = true;
    std::string text;
    for (std::size_t i = 0; i < languages.size(); ++i) {
        // Languages past the end of checked count as unchecked.
        if (i < checked.size() && checked[i]) {
            text += languages[i];
            text += ", ";
        } else {
            all = false;
        }
    }
    // All checked, also for an empty list, gives the all-languages marker; otherwise each chosen
    // name ends with ", ", e.g. "English, " with English checked and German not.
    return all ? std::string(SiteFilter::kAllLanguages) : text;
}

} // namespace quillon
