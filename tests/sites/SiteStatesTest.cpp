/*
 * Exercises the rules that judge whether a product can go to a site, the row colours and legends
 * built on that judgement, the flags the site info tab shows, web-address checking and the
 * day-number dates. SiteStateOf applies several checks and reports one state. NewerProgramNeeded
 * outranks every other state, and among the rest the last failing check wins. Product and Site
 * build a pair that passes every check, so each test changes only the fields it studies.
 */
#include <gtest/gtest.h>

#include "sites/SiteDates.h"
#include "sites/SiteInfo.h"
#include "sites/SiteStates.h"

namespace quillon {
namespace {

constexpr double kRef = 45000.5; // the reference date in these tests
// The program's own version, which each site's MinimumVersion is compared against.
constexpr std::string_view kOwn = "1.853";

// A Windows shareware product in Utilities with a links page. Against the default Site it is
// Ready, so any other state a test sees comes from the field that test changed.
SiteProduct Product() {
    SiteProduct p;
    p.version = "2.0";
    p.type = "Shareware";
    p.systems = "Win95,WinXP";
    p.padSpecificCategory = "Utilities";
    p.linksPage = "http://example.test/links.html";
    return p;
}

SitesR Site() {
    SitesR s;
    s.SiteName = "S";
    s.OsSupport = "Windows";
    return s;
}

TEST(SiteStates, BackLinkNeedsMoreThanTheSchemePrefix) {
    SitesR site = Site();
    site.LinkRequired = "YES";
    SiteProduct product = Product();
    for (const char* page : {"", "http://", "HTTP://", " http:// ", "https://"}) {
        product.linksPage = page;
        EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::BackLinkMissing) << page;
    }
    product.linksPage = "http://a";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready);
    site.LinkRequired = "yes"; // only "YES" demands a link
    product.linksPage = "";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready);
}

TEST(SiteStates, FreewareSiteJudgesTheProductType) {
    SitesR site = Site();
    site.Accepts = "Freeware only";
    SiteProduct product = Product();
    // A freeware-only site refuses Shareware, Demo, Commercial and Data Only, and accepts
    // Freeware, Adware and Public Domain.
    for (const char* type : {"Shareware", "Demo", "Commercial", "Data Only"}) {
        product.type = type;
        EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::WrongType) << type;
    }
    for (const char* type : {"Freeware", "Adware", "Public Domain"}) {
        product.type = type;
        EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready) << type;
    }
}

TEST(SiteStates, GameAndSharewareOnlySites) {
    SiteProduct product = Product();
    SitesR games = Site();
    games.Accepts = "Games only";
    // A games-only site refuses the Utilities category and takes Arcade Games. A shareware-only
    // site refuses Adware and takes Shareware.
    EXPECT_TRUE(WrongType(games, product));
    product.padSpecificCategory = "Arcade Games";
    EXPECT_FALSE(WrongType(games, product));

    SitesR shareware = Site();
    shareware.Accepts = "Shareware only";
    product.type = "Adware";
    EXPECT_TRUE(WrongType(shareware, product));
    product.type = "Shareware";
    EXPECT_FALSE(WrongType(shareware, product));
}

TEST(SiteStates, SystemRules) {
    struct Case {
        const char* os;
        const char* systems;
        bool ok;
    };
    // "ALL" takes any product system. Windows covers Win95, Windows2000 and Windows 10, and also a
    // list where any one entry matches, such as "WinXP,Linux". It does not cover Windows Mobile. A
    // Linux site rejects even Linux, and an empty site system rejects everything.
    const Case cases[] = {
        {"ALL", "Linux", true},
        {"Windows", "Win95", true},
        {"Windows", "WinXP,Linux", true},
        {"Windows", "Windows2000", true},
        {"Windows", "Linux", false},
        {"Windows", "Windows 10", true},
        {"Windows", "Windows Mobile", false},
        {"Windows, Mac", "Mac OS X", true},
        {"Palm", "Palm", true},
        {"Palm", "Win98", false},
        {"MS-DOS", "MS-DOS", true},
        {"WinCE", "Windows CE", true},
        {"Pocket PC", "Pocket PC", true},
        {"BEOS", "BeOS", true},
        {"OS/2", "OS/2 Warp", true},
        {"Mac", "Linux", false},
        {"Linux", "Linux", false},
        {"", "Win95", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SystemCompatible(c.os, c.systems), c.ok) << c.os << " / " << c.systems;

    SitesR site = Site();
    site.OsSupport = "Mac";
    // A Mac-only site does not cover the product's Win95 and WinXP systems.
    EXPECT_EQ(SiteStateOf(site, Product(), kRef, kOwn), SiteState::WrongSystem);
}

TEST(SiteStates, AffiliateRequiredNeedsAServiceTheProductHas) {
    SitesR site = Site();
    site.Affiliate = "Required";
    SiteProduct product = Product();
    // A required affiliate is missing until the site supports a service the product has an ID for.
    // A ShareIt! entry does not help a product that only has a RegNow ID. When the site's
    // Affiliate is "-", nothing is required.
    EXPECT_TRUE(AffiliateMissing(site, product)); // the site lists no service
    product.regNowId = "1234-5";
    EXPECT_TRUE(AffiliateMissing(site, product));
    site.ShareItAff = "supported";
    EXPECT_TRUE(AffiliateMissing(site, product)); // the product has no ShareIt! ID
    site.RegNowAff = "supported";
    EXPECT_FALSE(AffiliateMissing(site, product));
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready);
    site.Affiliate = "-";
    product.regNowId.clear();
    EXPECT_FALSE(AffiliateMissing(site, product));
}

TEST(SiteStates, UpdateAndResubmissionNeedTheirDays) {
    SitesR site = Site();
    const SiteProduct product = Product();
    struct Case {
        double daysAgo;
        const char* version;
        SiteState state;
    };
    // A different version (1.0 submitted against 2.0 now) is too early at 9 days and Ready at 11.
    // The same version is too early at 24 days and Ready at 26. At 9 days with the same version,
    // the resubmission state is the one reported.
    const Case cases[] = {
        {9, "1.0", SiteState::UpdateTooEarly},        {11, "1.0", SiteState::Ready},
        {24, "2.0", SiteState::ResubmissionTooEarly}, {26, "2.0", SiteState::Ready},
        {9, "2.0", SiteState::ResubmissionTooEarly},
    };
    for (const auto& c : cases) {
        site.Submitted = FormatDateTimeNumber(kRef - c.daysAgo);
        site.VersionSubmitted = c.version;
        EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), c.state) << c.daysAgo << " " << c.version;
    }
    // A skipped site is Ready even 9 days after a submission.
    site.Submitted = FormatDateTimeNumber(kRef - 9);
    site.Skipped = true;
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready);
    site.Skipped = false;
    // Submitted text that does not parse means there is no date to check, so the site is Ready.
    for (const char* text : {"", "-", "abc"}) {
        site.Submitted = text;
        EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::Ready) << text;
    }
    // 44995.5 is 5 days before kRef and the version differs, so the comma-separated date still
    // triggers the update wait.
    site.Submitted = "44995,5"; // a comma separator reads as well
    site.VersionSubmitted = "1.0";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::UpdateTooEarly);
}

TEST(SiteStates, MinimumVersionAgainstOurs) {
    // The minimum is compared as a number, with either separator. "1,9" reads as 1.9, above 1.853;
    // an equal version passes; text that is not a number, or is empty, never demands a newer
    // program.
    EXPECT_TRUE(NeedsNewerProgram("2.0", kOwn));
    EXPECT_TRUE(NeedsNewerProgram("1,9", kOwn));
    EXPECT_FALSE(NeedsNewerProgram("1.5", kOwn));
    EXPECT_FALSE(NeedsNewerProgram("1,5", kOwn));
    EXPECT_FALSE(NeedsNewerProgram("1.853", kOwn));
    EXPECT_FALSE(NeedsNewerProgram("beta", kOwn));
    EXPECT_FALSE(NeedsNewerProgram("", kOwn));

    // Any system, and it outranks every earlier icon.
    SitesR site = Site();
    site.MinimumVersion = "2.0";
    site.OsSupport = "Palm";
    site.Accepts = "Freeware only";
    site.LinkRequired = "YES";
    SiteProduct product = Product();
    product.linksPage.clear();
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::NewerProgramNeeded);
    site.MinimumVersion = "1.5";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::WrongType); // last failing test
    site.Accepts = "All";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::WrongSystem);
    site.OsSupport = "ALL";
    EXPECT_EQ(SiteStateOf(site, product, kRef, kOwn), SiteState::BackLinkMissing);
}

TEST(SiteStates, RowColoursAndLegends) {
    // A passing site shows the Ready colour when it has any category other than "-", and the
    // NeedsCategory colour with "-". Every failing state shows Unable whatever the category.
    EXPECT_EQ(RowColourOf(SiteState::Ready, "Games"), RowColour::Ready);
    EXPECT_EQ(RowColourOf(SiteState::Ready, "--== Not Available ==--"), RowColour::Ready);
    EXPECT_EQ(RowColourOf(SiteState::Ready, "-"), RowColour::NeedsCategory);
    EXPECT_EQ(RowColourOf(SiteState::WrongType, "Games"), RowColour::Unable);
    EXPECT_EQ(RowColourOf(SiteState::UpdateTooEarly, "-"), RowColour::Unable);
    const Rgb green = RowColourRgb(RowColour::Ready), yellow = RowColourRgb(RowColour::NeedsCategory),
              red = RowColourRgb(RowColour::Unable);
    EXPECT_EQ(std::tie(green.red, green.green, green.blue), std::make_tuple(213, 255, 213));
    EXPECT_EQ(std::tie(yellow.red, yellow.green, yellow.blue), std::make_tuple(255, 255, 197));
    EXPECT_EQ(std::tie(red.red, red.green, red.blue), std::make_tuple(255, 205, 205));
    EXPECT_EQ(LegendText(SiteState::ResubmissionTooEarly),
              "At least 25 days must pass before same version can be resubmitted");
    EXPECT_EQ(LegendText(SiteState::NewerProgramNeeded),
              "Updated version of Quillon is required to use this site");
}

TEST(SiteInfo, WhatTheInfoTabShows) {
    SitesR s = Site();
    // Accepts is matched without regard to letter case: "all" sets acceptsAll, and "Free games"
    // sets both the games and freeware flags. The second argument of Of is what authorAccount
    // reports.
    s.Accepts = "all";
    EXPECT_TRUE(SiteInfo::Of(s, false).acceptsAll);
    s.Accepts = "Games only";
    SiteInfo info = SiteInfo::Of(s, true);
    EXPECT_TRUE(info.acceptsGames);
    EXPECT_FALSE(info.acceptsFreeware || info.acceptsAll);
    EXPECT_TRUE(info.authorAccount);
    s.Accepts = "Free games";
    info = SiteInfo::Of(s, false);
    EXPECT_TRUE(info.acceptsGames && info.acceptsFreeware);
    EXPECT_FALSE(info.authorAccount);

    // A service counts as supported when its text contains "supported" in any case, even "not
    // supported". A "-" entry counts as no support.
    s.Affiliate = "Affiliate program required";
    s.RegNowAff = "Supported";
    s.ShareItAff = "-";
    s.RegSoftAff = "supported";
    s.EsellerateAff = "not supported"; // contains "supported" as well
    info = SiteInfo::Of(s, false);
    EXPECT_TRUE(info.affiliateRequired && info.regNow && info.regSoft && info.eSellerate);
    EXPECT_FALSE(info.shareIt);
}

TEST(SiteInfo, OnlyHttpAndHttpsAddressesOpen) {
    // Only http and https addresses with a host open. Other schemes, bare host names, empty hosts
    // and addresses with spaces or line breaks are refused.
    for (const char* url : {"http://example.test/", "HTTPS://example.test/x?y=1", "http://127.0.0.1:8080"})
        EXPECT_TRUE(IsWebAddress(url)) << url;
    for (const char* url :
         {"", "http://", "https://", "ftp://example.test/", "file:///etc/passwd", "javascript:alert(1)",
          "mailto:a@b.test", "example.test", "http:///path", "http://exa mple.test/", "http://a\nb"})
        EXPECT_FALSE(IsWebAddress(url)) << url;
}

// Dates count days from 30 December 1899, so 1 January 2000 is 36526. The fraction holds the time
// of day, and the text form is dd.mm.yyyy hh:mm:ss. Parsing takes either separator but refuses
// date text, a leading space and the empty string.
TEST(SiteDates, NumbersDaysSince1899) {
    EXPECT_DOUBLE_EQ(DateNumber(std::chrono::year{1899} / 12 / 30), 0);
    EXPECT_DOUBLE_EQ(DateNumber(std::chrono::year{2000} / 1 / 1), 36526);
    const double noon = DateTimeNumber(DateTimeParts{2024, 2, 29, 12, 30, 15});
    EXPECT_EQ(DateTimeText(noon), "29.02.2024 12:30:15");
    EXPECT_EQ(ParseDateTimeNumber("36526,5").value(), 36526.5);
    EXPECT_EQ(ParseDateTimeNumber("36526.5").value(), 36526.5);
    EXPECT_FALSE(ParseDateTimeNumber("12-Mar-2020"));
    EXPECT_FALSE(ParseDateTimeNumber(" 1"));
    EXPECT_FALSE(ParseDateTimeNumber(""));
}

} // namespace
} // namespace quillon
