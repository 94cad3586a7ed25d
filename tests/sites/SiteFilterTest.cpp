/*
 * Checks SiteFilter's filter file and the UseFilter rules that decide whether a site row shows.
 * ParseFilter starts with flags such as ShowShareware cleared but ShowLatestSubmitted set, the
 * cutoff date at the given now and Languages ALL, then sets a flag only for a value of exactly Y.
 * FilterLines writes every flag and field in a fixed order, with the date's decimal sign following
 * SetDecimalComma. UseFilter weighs a SitesR against a FilterR and FilterFacts, which supply the
 * product version and which site names have account rows. DistinctLanguages and LanguagesText
 * build the Languages string that LanguageChosen matches against.
 */
#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"
#include "sites/SiteDates.h"
#include "sites/SiteFilter.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

// A date number passed wherever the code needs the current time, so results do not depend on the
// clock.
constexpr double kNow = 45000.25;

TEST(SiteFilterFile, MissingFileShowsEverything) {
    TempTree tree;
    SiteFilter f;
    f.LoadFilter(tree / "filter.ini", kNow);
    // With no file the filter is the show-everything set, and nothing is written.
    EXPECT_EQ(f.filter, SiteFilter::ShowEverything(kNow));
    EXPECT_TRUE(f.filter.ShowShareware && f.filter.ShowReqAuth && f.filter.ShowNotReqAuth &&
                f.filter.ShowPad && f.filter.ShowAffiliate);
    EXPECT_FALSE(f.filter.NotSubmittedAfter);
    EXPECT_EQ(f.filter.Languages, "ALL");
    EXPECT_FALSE(std::filesystem::exists(tree / "filter.ini"));
}

TEST(SiteFilterFile, StartsFromClearedFlagsAndTakesOnlyY) {
    const Lines lines = {
        "<Shareware>Y</Shareware>",
        " <FREEWARE>Y</FREEWARE> ", // tag letter case ignored
        "<Games>y</Games>", // only "Y" sets
        "<Submitted_Before>N</Submitted_Before>",
        "<Submitted_Before_Date>44000,5</Submitted_Before_Date>",
        "<Site_Language>English, Italian, </Site_Language>",
        "<Not_Req_Auth>Y</Not_Req_Auth>",
    };
    // Tag names match ignoring case and surrounding spaces, but a value counts only when it is
    // exactly Y; the date reads 44000,5 as 44000.5.
    const FilterR f = SiteFilter::ParseFilter(lines, kNow);
    EXPECT_TRUE(f.ShowShareware);
    EXPECT_TRUE(f.ShowFreeware);
    EXPECT_FALSE(f.ShowGames);
    EXPECT_TRUE(f.ShowLatestSubmitted); // set before the lines, no line for it
    EXPECT_FALSE(f.ShowSubmitted);
    EXPECT_FALSE(f.ShowNotSubmitted);
    EXPECT_FALSE(f.ShowReqAuth);
    EXPECT_TRUE(f.ShowNotReqAuth);
    EXPECT_FALSE(f.NotSubmittedAfter); // the date line does not set the flag
    EXPECT_DOUBLE_EQ(f.NotSubmittedAfterDate, 44000.5);
    EXPECT_EQ(f.Languages, "English, Italian, ");

    // With no lines the cutoff date is the given now and Languages is ALL, while ShowShareware
    // stays cleared.
    const FilterR bare = SiteFilter::ParseFilter({}, kNow);
    EXPECT_DOUBLE_EQ(bare.NotSubmittedAfterDate, kNow);
    EXPECT_EQ(bare.Languages, "ALL");
    EXPECT_FALSE(bare.ShowShareware);
}

TEST(SiteFilterFile, WritesEveryLineInOrderAndReadsBack) {
    // SetDecimalComma is shared state that changes how dates are written, so it is set before
    // writing and put back to false at the end.
    SetDecimalComma(false);
    FilterR f = SiteFilter::ShowEverything(kNow);
    f.ShowGames = false;
    f.ShowLatestSubmitted = false;
    f.NotSubmittedAfter = true;
    f.NotSubmittedAfterDate = 44123.5;
    f.Languages = "German, ";
    TempTree tree;
    SiteFilter file;
    file.filter = f;
    file.SaveFilter(tree / "filter.ini");
    EXPECT_EQ(ReadRaw(tree / "filter.ini"),
              "<Shareware>Y</Shareware>\r\n<Freeware>Y</Freeware>\r\n<Games>N</Games>\r\n"
              "<Submitted>Y</Submitted>\r\n<Not_Submitted>Y</Not_Submitted>\r\n"
              "<Latest_Listed>Y</Latest_Listed>\r\n<Latest_Submitted>N</Latest_Submitted>\r\n"
              "<Older_Listed>Y</Older_Listed>\r\n<Not_Listed>Y</Not_Listed>\r\n"
              "<Affiliate>Y</Affiliate>\r\n<RegNow_Aff>Y</RegNow_Aff>\r\n"
              "<ShareIt_Aff>Y</ShareIt_Aff>\r\n<RegSoft_Aff>Y</RegSoft_Aff>\r\n"
              "<eSellerate_Aff>Y</eSellerate_Aff>\r\n<PAD>Y</PAD>\r\n<Req_auth>Y</Req_auth>\r\n"
              "<Not_Req_Auth>Y</Not_Req_Auth>\r\n<Submitted_Before>Y</Submitted_Before>\r\n"
              "<Submitted_Before_Date>44123.5</Submitted_Before_Date>\r\n"
              "<Site_Language>German, </Site_Language>");
    SiteFilter back;
    back.LoadFilter(tree / "filter.ini", kNow);
    // Loading what was written gives back the same filter, field for field.
    EXPECT_EQ(back.filter, f);

    SetDecimalComma(true);
    // Entry 18 is the date line, the nineteenth in the order shown above; with decimal commas on,
    // 44123.5 is written as 44123,5.
    EXPECT_EQ(SiteFilter::FilterLines(f)[18], "<Submitted_Before_Date>44123,5</Submitted_Before_Date>");
    SetDecimalComma(false);
}

// Builds a site record with only its name set and every other field at its default.
SitesR Site(std::string name) {
    SitesR s;
    s.SiteName = std::move(name);
    return s;
}

// One rule per case: the site shows with every flag on and hides when the
// named flag is cleared (or set, for NotSubmittedAfter).
struct RuleCase {
    const char* what;
    // Sets the fields the rule looks at on a fresh site.
    std::function<void(SitesR&)> site;
    // Changes a show-everything filter so that the rule applies.
    std::function<void(FilterR&)> change;
    // Whether the site should still show after the change.
    bool shownAfter;
};

TEST(UseFilter, EachRuleHidesOnlyItsSites) {
    // Only the exact name Acc has an account row, so the authentication rules treat acc as a site
    // without one.
    FilterFacts facts;
    // Version 2.0 counts as latest for VersionSubmitted and VersionListed; 1.0 counts as older.
    facts.productVersion = "2.0";
    facts.hasAccountRow = [](std::string_view name) { return name == "Acc"; };
    // The cutoff date for the NotSubmittedAfter cases, 10 March 2023.
    const double date = DateNumber(std::chrono::year{2023} / 3 / 10);

    // The cases come in pairs that show both sides of a rule: Submitted 0 does not count as
    // submitted, while empty or blank Submitted counts as not submitted; Accepts All survives
    // hiding freeware but is hidden with shareware; a VersionListed of - is not older; Listed YES
    // is not hidden as not listed.
    const std::vector<RuleCase> cases = {
        {"freeware", [](SitesR& s) { s.Accepts = "Freeware only"; },
         [](FilterR& f) { f.ShowFreeware = false; }, false},
        {"freeware keeps All", [](SitesR& s) { s.Accepts = "All"; },
         [](FilterR& f) { f.ShowFreeware = false; }, true},
        {"games", [](SitesR& s) { s.Accepts = "GAMES only"; }, [](FilterR& f) { f.ShowGames = false; },
         false},
        {"shareware", [](SitesR& s) { s.Accepts = "all"; }, [](FilterR& f) { f.ShowShareware = false; },
         false},
        {"submitted", [](SitesR& s) { s.Submitted = "44000"; }, [](FilterR& f) { f.ShowSubmitted = false; },
         false},
        {"submitted 0 is not", [](SitesR& s) { s.Submitted = "0"; },
         [](FilterR& f) { f.ShowSubmitted = false; }, true},
        {"not submitted empty", [](SitesR& s) { s.Submitted = ""; },
         [](FilterR& f) { f.ShowNotSubmitted = false; }, false},
        {"not submitted blank", [](SitesR& s) { s.Submitted = " "; },
         [](FilterR& f) { f.ShowNotSubmitted = false; }, false},
        {"not submitted keeps a date", [](SitesR& s) { s.Submitted = "44000"; },
         [](FilterR& f) { f.ShowNotSubmitted = false; }, true},
        {"latest submitted", [](SitesR& s) { s.VersionSubmitted = "2.0"; },
         [](FilterR& f) { f.ShowLatestSubmitted = false; }, false},
        {"older submitted", [](SitesR& s) { s.VersionSubmitted = "1.0"; },
         [](FilterR& f) { f.ShowLatestSubmitted = false; }, true},
        {"latest listed", [](SitesR& s) { s.VersionListed = "2.0"; },
         [](FilterR& f) { f.ShowLatestListed = false; }, false},
        {"latest listed keeps older", [](SitesR& s) { s.VersionListed = "1.0"; },
         [](FilterR& f) { f.ShowLatestListed = false; }, true},
        {"older listed", [](SitesR& s) { s.VersionListed = "1.0"; },
         [](FilterR& f) { f.ShowOlderListed = false; }, false},
        {"older listed keeps -", [](SitesR& s) { s.VersionListed = "-"; },
         [](FilterR& f) { f.ShowOlderListed = false; }, true},
        {"not listed", [](SitesR& s) { s.Listed = "NO"; }, [](FilterR& f) { f.ShowNotListed = false; },
         false},
        {"not listed keeps YES", [](SitesR& s) { s.Listed = "YES"; },
         [](FilterR& f) { f.ShowNotListed = false; }, true},
        {"submitted after", [date](SitesR& s) { s.Submitted = FormatDateTimeNumber(date + 1); },
         [date](FilterR& f) {
             // A submission one day after the cutoff hides the site once NotSubmittedAfter is set.
             f.NotSubmittedAfter = true;
             f.NotSubmittedAfterDate = date;
         },
         false},
        {"submitted before", [date](SitesR& s) { s.Submitted = FormatDateTimeNumber(date - 1); },
         [date](FilterR& f) {
             // One day before the cutoff, the site stays.
             f.NotSubmittedAfter = true;
             f.NotSubmittedAfterDate = date;
         },
         true},
        {"submitted after, day-month-year", [](SitesR& s) { s.Submitted = "11-Mar-2023"; },
         [date](FilterR& f) {
             // Day-month-year text is read as a date too: 11-Mar-2023 is after the 10 March
             // cutoff.
             f.NotSubmittedAfter = true;
             f.NotSubmittedAfterDate = date;
         },
         false},
        {"submitted before, day-month-year", [](SitesR& s) { s.Submitted = "09-Mar-2023"; },
         [date](FilterR& f) {
             f.NotSubmittedAfter = true;
             f.NotSubmittedAfterDate = date;
         },
         true},
        {"unreadable date is not hidden", [](SitesR& s) { s.Submitted = "xx-Foo-yy"; },
         [date](FilterR& f) {
             // A Submitted value that reads as no date leaves the site shown.
             f.NotSubmittedAfter = true;
             f.NotSubmittedAfterDate = date;
         },
         true},
        {"affiliate required", [](SitesR& s) { s.Affiliate = "Required"; },
         [](FilterR& f) { f.ShowAffiliate = false; }, false},
        {"regnow", [](SitesR& s) { s.RegNowAff = "Supported"; }, [](FilterR& f) { f.ShowRegNowAff = false; },
         false},
        {"regnow -", [](SitesR& s) { s.RegNowAff = "-"; }, [](FilterR& f) { f.ShowRegNowAff = false; }, true},
        {"shareit", [](SitesR& s) { s.ShareItAff = "supported"; },
         [](FilterR& f) { f.ShowShareItAff = false; }, false},
        {"regsoft", [](SitesR& s) { s.RegSoftAff = "supported"; },
         [](FilterR& f) { f.ShowRegSoftAff = false; }, false},
        {"esellerate", [](SitesR& s) { s.EsellerateAff = "supported"; },
         [](FilterR& f) { f.ShowEsellerateAff = false; }, false},
        {"requires authentication", [](SitesR& s) { s.SiteName = "Acc"; },
         [](FilterR& f) { f.ShowReqAuth = false; }, false},
        {"no authentication kept", [](SitesR& s) { s.SiteName = "acc"; },
         [](FilterR& f) { f.ShowReqAuth = false; }, true},
        {"not requires authentication", [](SitesR& s) { s.SiteName = "Other"; },
         [](FilterR& f) { f.ShowNotReqAuth = false; }, false},
        {"pad", [](SitesR& s) { s.PadSupport = "YES"; }, [](FilterR& f) { f.ShowPad = false; }, false},
        {"language", [](SitesR& s) { s.Language = "German"; },
         [](FilterR& f) { f.Languages = "English, Italian, "; }, false},
        {"language chosen", [](SitesR& s) { s.Language = "Italian"; },
         [](FilterR& f) { f.Languages = "English, Italian, "; }, true},
    };
    // Each case starts from a plain site with every flag on, which must show, then applies its one
    // change and compares the result with shownAfter.
    for (const auto& c : cases) {
        SitesR site = Site("Plain");
        c.site(site);
        FilterR filter = SiteFilter::ShowEverything(kNow);
        EXPECT_TRUE(UseFilter(site, filter, facts)) << c.what << " (everything shown)";
        c.change(filter);
        EXPECT_EQ(UseFilter(site, filter, facts), c.shownAfter) << c.what;
    }
}

// With no product version in the facts, an empty VersionSubmitted is not taken as the latest
// version, so the site still shows.
TEST(UseFilter, NoProductVersionHidesNothingAsLatestSubmitted) {
    FilterR filter = SiteFilter::ShowEverything(kNow);
    filter.ShowLatestSubmitted = false;
    SitesR site = Site("A");
    site.VersionSubmitted = "";
    EXPECT_TRUE(UseFilter(site, filter, FilterFacts{}));
}

TEST(UseFilter, DefaultsOfAnEmptyFileHideEverySite) {
    // What an empty filter file gives: every site's Accepts names a kind
    // whose flag is off.
    const FilterR filter = SiteFilter::ParseFilter({}, kNow);
    // Each value is hidden on its own, including All, which ShowShareware governs in the rule
    // cases above.
    for (const char* accepts : {"All", "Freeware only", "Games only"}) {
        SitesR site = Site("A");
        site.Accepts = accepts;
        EXPECT_FALSE(UseFilter(site, filter, FilterFacts{})) << accepts;
    }
}

TEST(FilterWindow, LanguagesTextAndDistinctLanguages) {
    std::vector<SitesR> sites(4);
    sites[0].Language = "English";
    sites[1].Language = "Italian";
    sites[2].Language = "English";
    sites[3].Language = "German";
    // Duplicates are dropped and the first-seen order is kept.
    const Lines languages = DistinctLanguages(sites);
    EXPECT_EQ(languages, (Lines{"English", "Italian", "German"}));
    // Every language checked gives ALL; a partial choice lists each chosen name followed by a
    // comma and a space; none checked gives an empty text.
    EXPECT_EQ(LanguagesText(languages, {true, true, true}), "ALL");
    EXPECT_EQ(LanguagesText(languages, {true, false, true}), "English, German, ");
    EXPECT_EQ(LanguagesText(languages, {false, false, false}), "");

    FilterR f;
    f.Languages = "English, German, ";
    // LanguageChosen finds a name in the listed text, and ALL accepts any language.
    EXPECT_TRUE(LanguageChosen(f, "German"));
    EXPECT_FALSE(LanguageChosen(f, "Italian"));
    f.Languages = "ALL";
    EXPECT_TRUE(LanguageChosen(f, "Italian"));
}

} // namespace
} // namespace quillon
