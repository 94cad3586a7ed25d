// The rules of particular sites: what each puts into the Custom slots and
// the other variables it changes, for products with and without reseller
// IDs.
#include <gtest/gtest.h>

#include "VariablesFixture.h"

namespace quillon::test {
namespace {

using Slots = std::map<int, std::string>; // slot -> expected value (UTF-8)

// Runs site rules against a product record; VariablesFixture supplies the site table, the context
// and the helpers used here.
class SiteRules : public ::testing::Test, public VariablesFixture {
protected:
    // Each test starts from the fixture product.
    void SetUp() override { record = Product(); }

    // Enters the named site (created on first use) and checks the slots.
    void Expect(const std::string& site, const Slots& slots, const std::string& category = "-") {
        // A negative index means the site is absent, so it is added with the category.
        int index = Table().FindDBIndex(site);
        if (index < 0) index = AddSite(site, {}, category);
        // Set on every call, even for an existing site, because rules such as GoGetFiles and
        // SoftPedia Games read the category.
        Table()[index].Category = category;
        // Start takes the record as it is now, so changes made between calls show in the next
        // Expect.
        Start(record);
        Enter(index);
        // Only the listed slots are checked; the others may hold anything.
        for (const auto& [slot, value] : slots)
            EXPECT_EQ(WideToUtf8(*ctx.Slot(slot)), value) << site << " |Custom" << slot << "|";
    }

    // Clears all four reseller IDs, the case with no reseller at all.
    void NoResellers() {
        record.RegNowAff.clear();
        record.RegSoftAff.clear();
        record.ShareItAff.clear();
        record.ESellerateAff.clear();
    }

    ProductRecord record;
};

// The fixture product has RegNow 12345-7, RegSoft RS9, eSellerate ES1 and no ShareIt ID.
TEST_F(SiteRules, ResellerSlots) {
    Expect("SiteA.com", {{10, "12345-7"}});
    Expect("Perfect Downloads", {{6, "regnow"}, {7, "12345-7"}});
    Expect("SiteB.com", {{6, "12345-7"}, {7, ""}, {10, "0"}});
    Expect("SiteC.com", {{6, "RegNow"}, {7, "12345-7"}});
    Expect("Sharewared", {{6, "Yes"}});
    Expect("SiteE.com", {{6, "12345-7"}, {7, "0"}});
    // SiteF.com writes each present ID into its own slot, starting at 1, and its slot 10 address
    // changes once no reseller is left.
    Expect("SiteF.com", {{1, "RegNow Product ID: 12345-7"},
                         {2, "RegSoft Product ID: RS9"},
                         {3, ""},
                         {10, "ids@sitef.example"}});

    // Clearing IDs one by one shows the order that Perfect Downloads and SiteC.com choose in:
    // RegNow, then ShareIt, then RegSoft, then eSellerate, each with the site's own spelling in
    // slot 6.
    record.RegNowAff.clear();
    record.ShareItAff = "SI4";
    Expect("Perfect Downloads", {{6, "shareit"}, {7, "SI4"}});
    Expect("SiteB.com", {{6, "0"}, {7, "SI4"}, {10, ""}});
    Expect("SiteC.com", {{6, "Shareit"}, {7, "SI4"}});
    Expect("SiteF.com", {{1, "RegSoft Product ID: RS9"}, {2, "ShareIt Product ID: SI4"}, {3, ""}});
    record.ShareItAff.clear();
    Expect("Perfect Downloads", {{6, "sellshareware"}, {7, "RS9"}});
    Expect("SiteC.com", {{6, "Regsoft"}, {7, "RS9"}});
    record.RegSoftAff.clear();
    Expect("Perfect Downloads", {{6, "esellerate"}, {7, "ES1"}});
    Expect("SiteC.com", {{6, "eSellerate"}, {7, "ES1"}});

    NoResellers();
    Expect("SiteA.com", {{10, "0"}});
    // With no reseller, the rules fall back to fixed text, checked here exactly as each rule
    // spells it.
    Expect("Perfect Downloads", {{6, "Select Affilate Program"}, {7, ""}});
    Expect("SiteC.com", {{6, "None"}, {7, "9999"}});
    Expect("Sharewared", {{6, "No"}});
    Expect("SiteE.com", {{6, "0"}, {7, "0"}});
    Expect("SiteF.com", {{1, ""}, {2, ""}, {3, ""}, {10, "plain@sitef.example"}});
}

TEST_F(SiteRules, ProductFactSlots) {
    // These cases check slots drawn from facts of the fixture product other than resellers.
    Expect("DownloadThat", {{6, "I accept the terms"}});
    // Windows 98, NT 4.x, XP, Linux, Mac OS X, Palm OS 3.0.
    Expect("Simply Software", {{10, "XP /NT /98 /Palm OS Macintosh"}});
    // Each site sets |SubCategory| its own way, and the value read is the one left by the site
    // entered last.
    EXPECT_EQ(Value("|SubCategory|"), "s");
    Expect("Pass The Shareware", {});
    EXPECT_EQ(Value("|SubCategory|"), "S");
    Expect("WindowsPC", {{6, "ZIP"}});
    Expect("the MYZIP site", {{1, "30"}});
    Expect("webattack.example", {{5, "4"}});
    Expect("Global Shareware Network", {{10, "1"}});
    Expect("SHAREWARE KING", {{2, "$19.50"}});
    Expect("EASYCAB", {{3, "Two-way folder sync for Windows."}});
    Expect("www.SiteG.com", {{3, "30"}}); // matched by containment

    // Changing the release status, expiry, price and operating systems moves each site's value, as
    // the expectations that follow show.
    record.Program_Release_Status = "Minor Update";
    record.Expire_Count = "0";
    record.Expire_Based_On = "Uses";
    record.Program_Cost_Dollars = "0";
    record.Program_OS_Support.UnchooseAll();
    Tick(record.Program_OS_Support,
         {"Windows ME", "Windows 2000", "Windows CE", "Unix", "MS-DOS", "OS/2 Warp"});
    Expect("webattack.example", {{5, "2"}});
    Expect("the MYZIP site", {{1, "Unlimited"}});
    Expect("Global Shareware Network", {{10, "8"}});
    Expect("SHAREWARE KING", {{2, "freeware"}});
    Expect("Simply Software", {{10, "ME /2000 /CE /UNIX OS2 DOS"}});
    // With no expiry count, SiteG writes "000" while MYZIP still says "Unlimited".
    record.Expire_Count = "";
    Expect("www.SiteG.com", {{3, "000"}});
    Expect("the MYZIP site", {{1, "Unlimited"}});
    // Without expiry information, the Global Shareware Network code becomes 2.
    record.Has_Expire_Info = false;
    Expect("Global Shareware Network", {{10, "2"}});

    // Each other program type maps to its own Global Shareware Network code.
    for (const auto& [type, code] : std::vector<std::pair<std::string, std::string>>{
             {"Freeware", "6"}, {"Demo", "5"}, {"Commercial", "4"}, {"Adware", "7"}}) {
        record.Program_Type = type;
        Expect("Global Shareware Network", {{10, code}});
    }
}

TEST_F(SiteRules, GoGetFilesPutsTheCategoryInItsMainSlot) {
    // With the default category "-", the category slots hold "0" and slot 8 is empty.
    Expect("GoGetFiles", {{1, "0"}, {2, "0"}, {3, "0"}, {7, "0"}, {8, ""}, {9, "0"}, {14, "0"}});
    // A Security category goes into slot 12 and an Educational one into slot 9, with the unused
    // category slots holding "0".
    Expect("GoGetFiles", {{12, "Security - Encryption"}, {2, "0"}}, "Security - Encryption");
    Expect("GoGetFiles", {{9, "Educational - Science"}, {12, "0"}}, "Educational - Science");
    // Slot 8 is left as the script set it.
    Start(record);
    Enter(Table().FindDBIndex("GoGetFiles"));
    *ctx.Slot(8) = u"kept";
    // PreparePage run on its own after Enter must not clear slot 8.
    PreparePage(ctx);
    EXPECT_EQ(*ctx.Slot(8), u"kept");
}

TEST_F(SiteRules, SoftPediaGamesAndWinSite) {
    // For SoftPedia Games, the category "Games" gets the program type in front; other categories
    // pass unchanged.
    Expect("SoftPedia Games", {}, "Games");
    EXPECT_EQ(Value("|Category|"), "Shareware Games");
    record.Program_Type = "Freeware";
    Expect("SoftPedia Games", {}, "Games");
    EXPECT_EQ(Value("|Category|"), "Freeware Games");
    Expect("SoftPedia Games", {}, "Puzzles");
    EXPECT_EQ(Value("|Category|"), "Puzzles");

    // WinSite blanks every price token except |PriceDollars|.
    Expect("WinSite", {});
    for (auto token : {"|Price|", "|RoundedPrice|", "|FullPrice|", "|PriceFull|"})
        EXPECT_EQ(Value(token), "") << token;
    EXPECT_EQ(Value("|PriceDollars|"), "19");
    // Other sites see the prices again.
    Expect("Sharewared", {});
    // The blanking lasts only while WinSite is entered.
    EXPECT_EQ(Value("|Price|"), "19.50");
}

TEST_F(SiteRules, DomainSiteDDrawsAPairOnce) {
    Expect("SiteD.com", {});
    const std::string first = WideToUtf8(*ctx.Slot(7)), second = WideToUtf8(*ctx.Slot(8));
    // The drawn pair must be one of the two fixed pairs, never a mix of them.
    EXPECT_TRUE((first == "111111" && second == "222222") || (first == "333333" && second == "444444"))
        << first << " " << second;
    // Later pages keep the drawn pair.
    for (int i = 0; i < 20; ++i) {
        // Repeated page preparation keeps the pair drawn on entry.
        PreparePage(ctx);
        EXPECT_EQ(WideToUtf8(*ctx.Slot(7)), first);
        EXPECT_EQ(WideToUtf8(*ctx.Slot(8)), second);
    }
    // A slot the script filled is not overwritten.
    Enter(Table().FindDBIndex("SiteD.com"));
    *ctx.Slot(7) = u"mine";
    *ctx.Slot(8) = u"";
    // Both slots were set after Enter, one of them to an empty string, and PreparePage keeps each.
    PreparePage(ctx);
    EXPECT_EQ(*ctx.Slot(7), u"mine");
    EXPECT_EQ(*ctx.Slot(8), u"");
}

TEST_F(SiteRules, NamesMustMatchAsTheRuleSays) {
    // Exact-name rules do not match other spellings; a site named like none
    // keeps its slots empty.
    for (std::string site : {"downloadthat", "Perfect Downloads 2", "SiteA.com.mirror", "Other"}) {
        // Lower case, an extra suffix and an unknown name all leave slots 6, 7 and 10 empty.
        Expect(site, {{6, ""}, {7, ""}, {10, ""}});
    }
    // Without a configuration the domain-named rules match nothing.
    ctx.config = nullptr;
    Start(record);
    Enter(Table().FindDBIndex("SiteA.com.mirror"));
    EXPECT_TRUE(ctx.Slot(10)->empty());
}

} // namespace
} // namespace quillon::test
