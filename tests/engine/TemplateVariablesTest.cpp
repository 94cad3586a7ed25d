// Every template variable evaluated on the fixture product at a site with
// every value map and at a site without any; the substitution itself, the
// Custom slots, the account rules and wide texts.
#include <gtest/gtest.h>

#include <set>

#include "VariablesFixture.h"

namespace quillon::test {
namespace {

// One expected result per variable token. The expected text is compared as UTF-8, and fails says
// whether evaluating that token alone must set ctx.failed.
struct Row {
    std::string token;
    std::string expected; // UTF-8
    bool fails = false;
};

// Builds the value maps for the site that has every map. Most maps are flat lists of label then
// value pairs. For "exp" the labels are count ranges and a value may hold variables of its own: an
// expiry count of 30 falls in "1-30", and "up to |ExpireCount| days" is then substituted to "up to
// 30 days". The "are" lines are joined with CRLF by |TextArea|. The tests expect the "lan" list to
// choose the German descriptions. For "ref", index 2 appears twice and the referrer test expects
// the second URL.
std::map<std::string, Lines> AllMaps() {
    return {
        {"os",
         {"Windows 95/98/ME", "w9x", "Windows NT4 / 2000 / XP", "wnt", "Linux", "lin", "Mac OS X", "mac"}},
        {"typ", {"Freeware", "1", "Shareware / Trial", "2", "Demo", "3"}},
        {"ins", {"Install and Uninstall", "both", "Install Only", "inst", "No install", "none"}},
        {"rel", {"New Release", "n", "Major Update", "maj", "Minor Update", "min"}},
        {"cou", {"Germany", "DE", "USA", "US", "United Kingdom", "UK"}},
        {"sta", {"Alabama", "AL", "USA - any state", "XX"}},
        {"mon", {"month 1", "jan", "month 3", "mar", "month 12", "dec"}},
        {"bet", {"Yes", "b1", "No", "b0"}},
        {"lng", {"ENGLISH", "en", "GERMAN", "de", "JAPANESE and ENGLISH", "ja-en"}},
        {"aff", {"RegNow affiliate", "rn", "ShareIt affiliate", "si", "None", "none"}},
        {"siz", {"0", "small", "1000000", "medium", "5000000", "large"}},
        {"exp", {"1-30", "up to |ExpireCount| days", "15", "fortnight", "31-365", "long"}},
        {"exb", {"Days", "d", "Uses", "u", "Date", "dt", "Either/Or", "eo"}},
        {"are", {"Name: |ProgramName|", "Version |ProgramVersion|"}},
        {"val", {"What is 2+3?", "5"}},
        {"ref",
         {"0", "http://mapsite.example/|ProgramNameDefisSmall|", "2", "x", "2",
          "http://mapsite.example/form2"}},
        {"lan", {"FRE", "GER"}},
        {"cat", {"Utilities - Backup", "42", "Games", "7"}},
        {"ca0", {"Utilities - Backup", "sub-9"}},
    };
}

// The fixture mixes gtest's Test with VariablesFixture, which supplies the site table, ctx, Start,
// Enter and Value used by every test below.
class TemplateVariables : public ::testing::Test, public VariablesFixture {
protected:
    // Creates one site carrying every map and one carrying only an unrelated "sub" map. An e-mail
    // account row is added for the map site only. Start must run before any test calls Enter,
    // because the site values are evaluated against the prepared product.
    void SetUp() override {
        mapSite = AddSite("MapSite", AllMaps(), "Utilities - Backup", true);
        plainSite = AddSite("PlainSite", {{"sub", {"page"}}}, "Games - Arcade");
        // The row's login "-" counts as no login of its own, so the site login falls back to the
        // common e-mail login expected later.
        accounts.AddRow("MapSite", "MAILPASSWORD", false, false);
        AccountRow* row = accounts.FindRow("MapSite");
        // ASSERT_NE only returns from SetUp, so a missing row stops the fixture before the
        // dereference below.
        ASSERT_NE(row, nullptr);
        row->login = "-";
        row->password = "sitepassword99";
        // The record is kept as a member so a test can change fields and call Start again without
        // rebuilding the sites.
        record = Product();
        Start(record);
    }

    // Runs each row in order against the current site; rows may depend on earlier ones, such as
    // |AffiliateID| after |AffiliateSelect|.
    void Check(const std::vector<Row>& rows) {
        for (const auto& row : rows) {
            // The failure flag is cleared before every row so a failing token cannot make later
            // rows look failed.
            ctx.ClearFailure();
            EXPECT_EQ(Value(row.token), row.expected) << row.token;
            EXPECT_EQ(ctx.failed, row.fails) << row.token;
        }
    }

    // Site indices stay -1 until SetUp stores what AddSite returns.
    int mapSite = -1, plainSite = -1;
    // SetUp holds the only row, for MapSite, so at PlainSite the tests see the no-row fallbacks.
    AccountStore accounts;
    ProductRecord record;
};

// Walks every variable at the site with all maps and the account row.
TEST_F(TemplateVariables, EveryVariableAtASiteWithEveryMap) {
    Enter(mapSite, &accounts);
    // The PAD path depends on where the fixture writes its file, so it is read at run time instead
    // of being a literal.
    const std::string pad = PadFile().string();
    // Worked values in the list below: a size of 1500000 bytes gives 1465 K (1464.8 rounded) and
    // 1.4 M (1.43 cut to one decimal). |Limiting(4)Desc45| counts characters, not UTF-8 bytes, so
    // "Hält" keeps its umlaut, and a non-numeric limit such as (x) yields an empty value.
    // |AffiliateID| is listed twice because |AffiliateSelect| is what sets it.
    Check({
        // Product and texts.
        {"|ProgramName|", "Super Tool 2"},
        {"|ProgramNameFirstLetter|", "S"},
        {"|ProgramName10|", "Super Tool"},
        {"|ProgramName20|", "Super Tool 2"},
        {"|ProgramName30|", "Super Tool 2"},
        {"|ProgramNameSpecial|", "Super%20Tool%202"},
        {"|ProgramNameExact|", "Super & Tool & 2"},
        {"|ProgramNameDefis|", "Super-Tool-"},
        {"|ProgramNameDefisSmall|", "super-tool-"},
        {"|ProgramVersion|", "3.0.1"},
        {"|SoftwareType|", "Shareware"},
        {"|ProgramType|", "Shareware"},
        {"|ProgramTypeSelect|", "2"},
        {"|ReleaseStatus|", "Major Update"},
        {"|ReleaseStatusSelect|", "maj"},
        {"|InstallSupport|", "Install Only"},
        {"|InstallSupportSelect|", "inst"},
        {"|AdSupported|", "No"},
        {"|SysReq|", "n/a"},
        {"|ProgramLimitations|", "30 Days Trial"},
        {"|ProgramChangeInfo|", "Faster sync. New icons. "},
        {"|EULA|", "Use at your own risk."},
        {"|Permissions|", "Free to share"},
        {"|GeneralFileName|", "supertool.zip"},
        {"|IsNew|", ""},
        {"|IsUpdate|", ""},
        {"|UpdateBool|", ""},
        {"|ReceivedAwards|", ""},
        {"|WebAtPrice|", ""},
        {"|ProgramCategories|", ""},
        {"|Add-Update-StuffAll|", ""},
        {"|Add-Update-ABCdatos|", ""},
        {"|Add-Update-Slaughter|", ""},
        {"|Add-Update-GrassHeap|", ""},
        {"|Add-Update-Rad|", ""},
        {"|IsBeta|", "No"},
        {"|BetaSelect|", "b0"},
        // Descriptions and keywords: the .lan map chooses German.
        {"|Desc45|", "Hält Ordner synchron"},
        {"|Desc80|", "Gleicht Ordner ab – schnell und gründlich"},
        {"|Desc250|", "Änderungen werden sofort übertragen."},
        {"|Desc450|", "Deutsch lang"},
        {"|Desc2000|", "Deutsch am längsten"},
        {"|KeyWords|", "Werkzeug, Sicherung, Größe"},
        {"|KeyWordsShort|", "Werkzeug, Sicherung, Größe"},
        {"|KeyWordsSpace|", "Werkzeug Sicherung Größe"},
        {"|KeyWord1|", "tool"},
        {"|KeyWord2|", "utility"},
        {"|KeyWord3|", "super tool kit"},
        {"|KeyWord4|", "file manager"},
        {"|KeyWord5|", "backup"},
        {"|Limiting(10)ProgramName|", "Super Tool"},
        {"|Limiting(4)Desc45|", "Hält"},
        {"|Limiting(x)ProgramName|", ""},
        {"|TextArea|", "Name: Super Tool 2\r\nVersion 3.0.1"},
        // Size and dates.
        {"|SizeB|", "1500000"},
        {"|SizeK|", "1465"},
        {"|SizeM|", "1.4"},
        {"|SizeSelect|", "medium"},
        {"|TodayD|", "5"},
        {"|TodayDD|", "05"},
        {"|TodayM|", "3"},
        {"|TodayMM|", "03"},
        {"|TodayY|", "2024"},
        {"|TodayYear|", "2024"},
        {"|TodayYY|", "24"},
        {"|ReleaseD|", "7"},
        {"|ReleaseDD|", "07"},
        {"|ReleaseM|", "3"},
        {"|ReleaseMM|", "03"},
        {"|ReleaseYY|", "09"},
        {"|RMonth|", "03"},
        {"|RYear|", "2009"},
        {"|MonthSelect|", "mar"},
        // Expiry.
        {"|ExpireCount|", "30"},
        {"|ExpireBasedOn|", "Days"},
        {"|ExpireOtherInfo|", "Full version unlocks export"},
        {"|ExpireDD|", "15"},
        {"|ExpireMM|", "06"},
        {"|ExpireY|", "2010"},
        {"|ExpireD|", "15"},
        {"|ExpireM|", "6"},
        {"|#Days|", "30"},
        {"|#Uses|", ""},
        {"|ExpiresAfterAndBasedOn|", "Expires on 06/15/2010"},
        {"|ExpireLimitationsBrother|", "Expires on 06/15/2010"},
        {"|ExpireMonthWinSite|", "Jun"},
        {"|ExpireSelect|", "up to 30 days"},
        {"|ExpireBaseSelect|", "dt"},
        // Price.
        {"|Price|", "19.50"},
        {"|PriceDollars|", "19"},
        {"|PriceCents|", "50"},
        {"|FullPrice|", "19.50"},
        {"|PriceFull|", "19.50"},
        {"|RoundedPrice|", "19"},
        {"|PriceEuro|", "15"},
        {"|PriceOther|", "15"},
        {"|PriceOtherCode|", "EUR"},
        {"|ZeroPriceFree|", "19.50"},
        // Links and files.
        {"|InfoURL|", "http://www.supertool.example/info.html"},
        {"|OrderURL|", "https://shop.supertool.example/buy"},
        {"|BackLink|", "http://www.supertool.example/links.html"},
        {"|OrderURLAff|", "https://rn.example/softsell/nph-softsell.cgi?item=12345-7"},
        {"|ShotURL|", "http://www.supertool.example/shot.png"},
        {"|SmallShotURL|", "http://www.supertool.example/small.png"},
        {"|IconURL|", "http://www.supertool.example/icon.png"},
        {"|PADURL|", "http://www.supertool.example/pad.xml"},
        {"|PADURLSpecial|", "kwws=22zzz1vxshuwrro1h{dpsoh2sdg1{po"},
        {"|Download1|", "ftp://ftp.supertool.example/pub/supertool.zip"},
        {"|Download2|", "HTTP://www.supertool.example/supertool.zip"},
        {"|Download3|", "http://mirror.example/st.zip"},
        {"|Download4|", ""},
        {"|DownloadHTTP|", "HTTP://www.supertool.example/supertool.zip"},
        {"|DownloadFTP|", "ftp://ftp.supertool.example/pub/supertool.zip"},
        {"|CutPADURL|", "www.supertool.example/pad.xml"},
        {"|CutDownload1|", "ftp.supertool.example/pub/supertool.zip"},
        {"|CutInfoURL|", "www.supertool.example/info.html"},
        {"|CutCompanyWebSite|", "www.supertool.example"},
        {"|CutShotURL|", "www.supertool.example/shot.png"},
        {"|PADPath|", pad},
        {"|FilePath|", "-empty binary-"},
        {"|IconPath|", "-empty binary-"},
        {"|ShotPath|", "-empty binary-"},
        // Company and memberships.
        {"|Company|", "Super Soft"},
        {"|CompanyWebSite|", "http://www.supertool.example"},
        {"|Address1|", "-"},
        {"|Address2|", "Unit 2"},
        {"|City|", "Springfield"},
        {"|Province|", "California"},
        {"|PostalZip|", "-"},
        {"|Country|", "USA"},
        {"|CountrySelect|", "US"},
        {"|StateSelect|", "XX"},
        {"|ContactFirstName|", "Ann"},
        {"|ContactLastName|", "Ann"},
        {"|ContactEmail|", "ann@supertool.example"},
        {"|ContactPhone|", "-"},
        {"|GeneralPhone|", "-"},
        {"|ContactFax|", "555-0199"},
        {"|GeneralEmail|", "info@supertool.example"},
        {"|SalesEmail|", "sales@supertool.example"},
        {"|SupportEmail|", "support@supertool.example"},
        {"|ASPNumber|", "A-77"},
        {"|ASPMemberYN|", "Y"},
        {"|ASPMemberYesNo|", "Yes"},
        {"|TPAMemberYesNo|", "No"},
        {"|ASPMemberWinSite|", "1"},
        {"|TPAMemberWinSite|", "0"},
        // Resellers and registration.
        {"|RegNowID|", "12345-7"},
        {"|RegSoftID|", "RS9"},
        {"|ShareItID|", ""},
        {"|eSellerateID|", "ES1"},
        {"|RegNowCompanyID|", "12345"},
        {"|ShareItCompanyID|", "SIC"},
        {"|RegNowURL|", "https://rn.example/softsell/nph-softsell.cgi?item=12345-7"},
        {"|RegSoftURL|", "http://rs.example/purchase.php3?productid=RS9"},
        {"|ShareItURL|", ""},
        {"|eSellerateURL|", "http://es.example/store/cart.aspx?s=ESC&Cmd=BUY&SkuIDC=ES1&pc="},
        {"|IsRegNowSoftSeek|", "1"},
        {"|RegNowOrRegSoftID|", "12345-7"},
        {"|RegNowCommission|", "25"},
        {"|RegSoftCommission|", "30"},
        {"|ShareItCommission|", "30"},
        {"|eSellerateCommission|", "40"},
        {"|AffiliateID|", ""}, // not yet set by |AffiliateSelect|
        {"|AffiliateSelect|", "rn"},
        {"|AffiliateID|", "12345-7"},
        {"|AffiliateCompanyID|", "12345"},
        {"|RegKey|", "Name: \"Reviewer\"; Code: \"XYZ-1\""},
        {"|RegKeyWinPicks|", "WP-9"},
        {"|FDepotRegKey|", "FD-8"},
        // Categories, systems and languages.
        {"|Category|", "42"},
        {"|SubCategory|", "sub-9"},
        {"|TopDownloadsCat|", "software"},
        {"|FastCategory|", "none"},
        {"|ProgramSpecificCategory|", "Utilities"},
        {"|OSSupport|", "Win98,WinNT 4.x,WinXP,Linux,Mac OS X,Palm OS 3.0"},
        {"|OSSupportShort|", "Win 98 NT4 XP Linux Mac OS X Palm OS 3.0"},
        {"|OSSupportSelect|", "wnt"},
        {"|ProgramLanguages|", "English,German,Japanese"},
        {"|MainLanguage|", "English"},
        {"|ExtraLanguagesWinSite|", "German,Japanese"},
        {"|LanguageSelect|", "ja-en"},
        // Chk values.
        {"|ChkEnglish|", "on"},
        {"|ChkGerman|", "on"},
        {"|ChkFrench|", ""},
        {"|ChkSpanish|", ""},
        {"|ChkItalian|", ""},
        {"|ChkJapanese|", "on"},
        {"|ChkChineseS|", ""},
        {"|ChkChineseT|", ""},
        {"|ChkRussian|", ""},
        {"|ChkW9x|", "on"},
        {"|ChkW95|", ""},
        {"|ChkW98|", "on"},
        {"|ChkWME|", ""},
        {"|ChkWXP|", "on"},
        {"|ChkW2000|", ""},
        {"|ChkW2003|", ""},
        {"|ChkWCE|", ""},
        {"|ChkW31|", ""},
        {"|ChkWNT|", "on"},
        {"|ChkWNT3x|", ""},
        {"|ChkWNT4x|", "on"},
        {"|ChkPalm10|", ""},
        {"|ChkPalm20|", ""},
        {"|ChkPalm21|", ""},
        {"|ChkPalm30|", "on"},
        {"|ChkPalm31|", ""},
        {"|ChkPalm32|", ""},
        {"|ChkPalm40|", ""},
        {"|ChkPalm50|", ""},
        {"|ChkPalmOSAny|", "on"},
        {"|ChkPocket|", ""},
        {"|ChkSymbian|", ""},
        {"|ChkUnix|", ""},
        {"|ChkLinux|", "on"},
        {"|ChkMSDOS|", ""},
        {"|ChkBEOS|", ""},
        {"|ChkMac86k|", ""},
        {"|ChkMacPPC|", ""},
        {"|ChkMacOSX|", "on"},
        {"|ChkMacOther|", ""},
        {"|ChkMacAny|", "on"},
        {"|ChkOS2|", ""},
        {"|ChkOS2Warp|", ""},
        {"|ChkOS2Warp4|", ""},
        {"|ChkASPMember|", "on"},
        {"|ChkTPAMember|", ""},
        {"|ChkRegNow|", "on"},
        {"|ChkRegSoft|", "on"},
        {"|ChkShareIt|", ""},
        {"|ChkeSellerate|", "on"},
        {"|ChkExpires|", "on"},
        {"|ChkShareware|", "on"},
        {"|ChkDemo|", ""},
        {"|ChkFreeware|", ""},
        {"|ChkEDays|", "on"},
        {"|ChkEUses|", ""},
        {"|ChkEOther|", ""},
        {"|ChkBeta|", ""},
        {"|TimeLimitWinSite|", "on"},
        {"|FunctionLimitWinSite|", "on"},
        {"|ChkIncludesVB|", ""},
        {"|ChkIncludesDX|", ""},
        {"|ChkIncludesJAVA|", ""},
        // Accounts and run: the row has no login of its own and is an
        // e-mail account, so both logins are the common e-mail login.
        {"|SiteLogin|", "info@supertool.example"},
        {"|SiteEMailLogin|", "info@supertool.example"},
        {"|SitePassword|", "sitepassword99"},
        {"|SiteLogin-Limit8|", "info@sup"},
        {"|SiteLogin-Limit10|", "info@super"},
        {"|SiteLogin-Limit12|", "info@superto"},
        {"|SitePassword-Limit8|", "sitepass"},
        {"|SitePassword-Limit10|", "sitepasswo"},
        {"|SitePassword-Limit12|", "sitepassword"},
        {"|UserName|", "dqq"},
        {"|RequestLogin|", ""},
        {"|RequestEmail|", ""},
        {"|Captcha|", ""},
        {"|LocalIP|", "192.168.1.20"},
        {"|Validate1|", "What is 2+3?"},
        {"|Validate2|", "5"},
        {"|Custom1|", ""},
        {"|Custom14|", ""},
    });
    // The product's own limitation text is never sent.
    EXPECT_EQ(SubstituteVariables(u"|ProgramLimitations|", ctx).find(u"never sent"), std::u16string::npos);
}

// At a site with only the "sub" map, every Select variable and |Validate1| fail with an empty
// value. The other variables fall back to record data.
TEST_F(TemplateVariables, SiteWithoutMapsFailsTheMapVariablesOnly) {
    Enter(plainSite, &accounts);
    Check({
        {"|OSSupportSelect|", "", true},
        {"|ProgramTypeSelect|", "", true},
        {"|InstallSupportSelect|", "", true},
        {"|ReleaseStatusSelect|", "", true},
        {"|CountrySelect|", "", true},
        {"|StateSelect|", "", true},
        {"|MonthSelect|", "", true},
        {"|BetaSelect|", "", true},
        {"|LanguageSelect|", "", true},
        {"|AffiliateSelect|", "", true},
        {"|SizeSelect|", "", true},
        {"|ExpireSelect|", "", true},
        {"|Validate1|", "", true},
        // Maps with rules of their own are not errors when missing.
        {"|ExpireBaseSelect|", ""},
        {"|TextArea|", ""},
        // No .lan: the English descriptions, cut and with blanks collapsed.
        {"|Desc45|", "Super Tool keeps files in sync across all of"},
        {"|Desc80|", "Keeps folders in sync"},
        {"|Desc250|", "Two-way folder sync for Windows."},
        {"|KeyWords|",
         "tool, utility, super tool kit, file manager, backup, sync, copy, disk, drive, folder, zip"},
        {"|KeyWordsShort|", "tool, utility, super tool kit, file manager, backu"},
        {"|KeyWordsSpace|", "tool utility super tool kit file manager backup sync copy disk drive folder"},
        // No .cat list: the record's category.
        {"|Category|", "Games - Arcade"},
        {"|SubCategory|", "Games - Arcade"},
        {"|TopDownloadsCat|", "games"},
        // No account row: the common login and password, no e-mail login.
        {"|SiteLogin|", "superuser"},
        {"|SitePassword|", "commonpass"},
        {"|SiteEMailLogin|", ""},
    });
    // Without a "ref" map there is no referrer for any index.
    EXPECT_FALSE(ReferrerFor(0, ctx).has_value());
    // Without a "zam" map nothing is rewritten and ApplyZam reports false.
    EXPECT_FALSE(ApplyZam(ctx));
}

// Passing no account store here means the account rules play no part.
TEST_F(TemplateVariables, FailureKeepsTheFirstTokenAndStartSiteClearsIt) {
    Enter(plainSite);
    // Substitution carries on past a failed token: each failing token becomes empty and later
    // tokens are still replaced.
    EXPECT_EQ(SubstituteVariables(u"a=|SizeSelect|&b=|OSSupportSelect|&c=|ProgramVersion|", ctx),
              u"a=&b=&c=3.0.1");
    EXPECT_TRUE(ctx.failed);
    // Only the first failing token is recorded; the later |OSSupportSelect| failure does not
    // overwrite it.
    EXPECT_EQ(ctx.failure, "|SizeSelect|");
    // Entering a site resets both the flag and the recorded token.
    Enter(mapSite);
    EXPECT_FALSE(ctx.failed);
    EXPECT_TRUE(ctx.failure.empty());
}

// Checks how the scanner pairs bars and which tokens it leaves untouched.
TEST_F(TemplateVariables, SubstitutionScan) {
    Enter(mapSite, &accounts);
    // The scanner pairs bars from left to right. An empty token "||", an unknown or wrongly cased
    // name, or a bar with no partner is copied through unchanged. In "x|y|ProgramVersion|" the
    // pair "|y|" is the token, so the final bar has no partner. |OSSupportSelectM| is only
    // expanded by ExpandOSSupportSelectM, so plain substitution leaves it as written.
    const std::vector<std::pair<std::u16string, std::u16string>> cases{
        {u"name=|ProgramName|&v=|ProgramVersion|", u"name=Super Tool 2&v=3.0.1"},
        {u"a||b", u"a||b"},
        {u"|NoSuchVariable| stays", u"|NoSuchVariable| stays"},
        {u"|programname| is case-sensitive", u"|programname| is case-sensitive"},
        {u"open |ProgramName", u"open |ProgramName"},
        {u"|ProgramVersion| then |open", u"3.0.1 then |open"},
        {u"x|y|ProgramVersion|", u"x|y|ProgramVersion|"}, // "|y|" is the token
        {u"|ZeroPriceFree|", u"19.50"},
        {u"", u""},
        {u"|", u"|"},
        {u"|ProgramVersion||ProgramVersion|", u"3.0.13.0.1"},
        {u"|OSSupportSelectM|", u"|OSSupportSelectM|"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SubstituteVariables(text, ctx), expected) << FromWide(text);
    // Unknown tokens are left in place without setting the failure flag.
    EXPECT_FALSE(ctx.failed);
    // SubstituteBytes takes narrow input but returns the same UTF-16 result as
    // SubstituteVariables.
    EXPECT_EQ(SubstituteBytes("p=|ProgramNameExact|", ctx), u"p=Super & Tool & 2");
}

// A map value that names its own variable recurses until VariableContext::kMaxDepth, where the
// innermost token stays literal instead of looping forever.
TEST_F(TemplateVariables, MapValueNamingItsOwnVariableIsBounded) {
    const int loop = AddSite("LoopSite", {{"exp", {"0-1000", "again |ExpireSelect|"}}});
    Enter(loop);
    const std::u16string value = SubstituteVariables(u"|ExpireSelect|", ctx);
    // Eight nestings of "again ", then the token is left as it is.
    std::u16string expected;
    // The expectation is built from kMaxDepth, so it follows that constant if it changes.
    for (int i = 0; i < VariableContext::kMaxDepth; ++i) expected += u"again ";
    expected += u"|ExpireSelect|";
    EXPECT_EQ(value, expected);
}

// Each of the two lines holds |TextArea| twice, so every nesting multiplies the text instead of
// just deepening it.
TEST_F(TemplateVariables, MapValuesThatMultiplyFailInsteadOfGrowing) {
    // Two lines naming their own variable twice: every nesting quadruples.
    const int grow = AddSite("GrowSite", {{"are", {"a|TextArea||TextArea|", "b|TextArea||TextArea|"}}});
    Enter(grow);
    const std::u16string value = SubstituteVariables(u"x=|TextArea|", ctx);
    // Hitting the size limit fails the substitution, and the returned text never exceeds
    // kMaxSubstitutedChars.
    EXPECT_TRUE(ctx.failed);
    EXPECT_LE(value.size(), VariableContext::kMaxSubstitutedChars);
    // The next substitution starts with fresh bounds.
    ctx.ClearFailure();
    EXPECT_EQ(SubstituteVariables(u"|ProgramVersion|", ctx), u"3.0.1");
    EXPECT_FALSE(ctx.failed);
}

// Tick marks chosen entries of the choice list, and Start re-derives the Chk values from it.
TEST_F(TemplateVariables, ChineseLanguagesOfTheShippedList) {
    // resources/language.txt writes them as one word each.
    record.Program_Language =
        ChoiceList(Lines{"English", "Chinese", "ChineseSimplified", "ChineseTraditional"});
    Tick(record.Program_Language, {"English", "ChineseSimplified", "ChineseTraditional"});
    Start(record);
    // The one-word Chinese names turn on both Chinese boxes, while German is off because it is
    // absent from the list.
    EXPECT_EQ(SubstituteVariables(u"|ChkChineseS|/|ChkChineseT|/|ChkGerman|", ctx), u"on/on/");
}

// An empty cost on a freeware product: prices read as zero in their various forms, and
// |ZeroPriceFree| gives "Free" instead of the number it gives for a priced product.
TEST_F(TemplateVariables, ZeroPriceAndPricesOfAFreeProduct) {
    record.Program_Cost_Dollars = "";
    record.Program_Type = "Freeware";
    Start(record);
    Enter(plainSite);
    Check({
        {"|ZeroPriceFree|", "Free"},
        {"|ZeroPrice|", ""},
        {"|ZeroPrice0.00|", "0.00"},
        {"|Price|", "0"},
        {"|PriceCents|", "00"},
        {"|FullPrice|", "0.00"},
        {"|RoundedPrice|", "0"},
        {"|PriceEuro|", "0"},
        {"|RegKey|", ""}, // no code is sent for free products
        {"|ChkFreeware|", "on"},
        {"|ChkShareware|", ""},
    });
}

// Each case re-runs Start on a new cost and reads the price forms without entering a site. A comma
// is taken as the decimal point, so 19,51 is full price 19.51.
TEST_F(TemplateVariables, PriceForms) {
    struct Case {
        std::string price, dollars, cents, full, rounded, euro;
    };
    // Rounding: 19.50 gives 19 and 19,51 gives 20, so a cents part of exactly 50 rounds down. In
    // the euro column the whole part of 0.8 times the price is taken: 19.50 gives 15.6, then 15.
    // With "1.234.99" the split is at the last dot; the dollars count as 0, so 99 cents round to 1
    // and the euro value is 0.
    const std::vector<Case> cases{
        {"19.50", "19", "50", "19.50", "19", "15"},
        {"19,51", "19", "51", "19.51", "20", "15"},
        {"25", "25", "00", "25.00", "25", "20"},
        {"1.234.99", "1.234", "99", "1.234.99", "1", "0"}, // dollars not a number count as 0
        {"10.xx", "10", "xx", "10.xx", "10", "8"}, // cents not a number count as 0
        {"100.00", "100", "00", "100.00", "100", "80"},
    };
    for (const auto& c : cases) {
        record.Program_Cost_Dollars = c.price;
        Start(record);
        EXPECT_EQ(Value("|PriceDollars|"), c.dollars) << c.price;
        EXPECT_EQ(Value("|PriceCents|"), c.cents) << c.price;
        EXPECT_EQ(Value("|FullPrice|"), c.full) << c.price;
        EXPECT_EQ(Value("|RoundedPrice|"), c.rounded) << c.price;
        EXPECT_EQ(Value("|PriceEuro|"), c.euro) << c.price;
    }
}

// Each case sets the five expiry fields, re-runs Start and enters MapSite so |ExpireBaseSelect|
// can use its .exb map. The Has_Expire_Info flag, the count and the unit decide the limitation,
// day and use counts, and the summary.
TEST_F(TemplateVariables, ExpiryForms) {
    struct Case {
        bool has;
        std::string count, unit, day, other;
        std::string limitation, days, uses, summary, base;
    };
    // .exb of MapSite: Days d, Uses u, Date dt, Either/Or eo.
    const std::vector<Case> cases{
        {false, "30", "Days", "15", "", "N/A", "", "", "none", "dt"},
        {false, "30", "Days", "15", "Nag screen", "N/A", "", "", "Nag screen", "dt"},
        {true, "10", "Uses", "Day", "", "Expires after 10 uses", "", "10", "10 Uses", "u"},
        {true, "", "Days", "Day", "", "", "", "", "none", "d"},
        {true, "14", "Either/Or", "Day", "", "", "", "", "14 Either/Or", "eo"},
        {true, "0", "Days", "15", "", "0 Days Trial", "0", "", "Expires on 06/15/2010", "d"},
    };
    for (const auto& c : cases) {
        record.Has_Expire_Info = c.has;
        record.Expire_Count = c.count;
        record.Expire_Based_On = c.unit;
        record.Expire_Day = c.day;
        record.Expire_Other_Info = c.other;
        Start(record);
        Enter(mapSite);
        // Labels failing expectations with the case's count, unit and day.
        const std::string at = c.count + " " + c.unit + " " + c.day;
        EXPECT_EQ(Value("|ProgramLimitations|"), c.limitation) << at;
        EXPECT_EQ(Value("|#Days|"), c.days) << at;
        EXPECT_EQ(Value("|#Uses|"), c.uses) << at;
        EXPECT_EQ(Value("|ExpiresAfterAndBasedOn|"), c.summary) << at;
        EXPECT_EQ(Value("|ExpireBaseSelect|"), c.base) << at;
    }
    // Without a whole expiry date the date forms are empty.
    EXPECT_EQ(Value("|ExpireDD|") + Value("|ExpireMM|") + Value("|ExpireY|") + Value("|ExpireD|"),
              "15062010"
              "15");
    // The check above still sees the last case's day 15, hence 15, 06, 2010 and 15. The
    // placeholder "Day" then leaves no whole date, so every date form, the month name included, is
    // empty.
    record.Expire_Day = "Day";
    Start(record);
    EXPECT_EQ(Value("|ExpireDD|") + Value("|ExpireMM|") + Value("|ExpireY|") + Value("|ExpireMonthWinSite|"),
              "");
}

// Fills the Custom slots 1 to 14 and checks which tokens reach them.
TEST_F(TemplateVariables, CustomSlots) {
    Enter(mapSite);
    // Slot returns a pointer into the context for 1 to 14.
    for (int n = 1; n <= 14; ++n) *ctx.Slot(n) = u"v" + ToWide(std::to_string(n));
    EXPECT_EQ(SubstituteVariables(u"|Custom1|-|Custom10|-|Custom11|-|Custom14|", ctx), u"v1-v10-v11-v14");
    // Out-of-range or zero-padded numbers are not Custom tokens, so they are copied through
    // unchanged.
    EXPECT_EQ(SubstituteVariables(u"|Custom0||Custom15||Custom01|", ctx), u"|Custom0||Custom15||Custom01|");
    // Slot returns null outside 1 to 14, so callers must check before writing.
    EXPECT_EQ(ctx.Slot(0), nullptr);
    EXPECT_EQ(ctx.Slot(15), nullptr);

    // A new site empties slots 1 to 10 and keeps 11 to 14.
    Enter(plainSite);
    // Enter clears slots 1 to 10 but keeps 11 to 14 from site to site.
    for (int n = 1; n <= 10; ++n) EXPECT_TRUE(ctx.Slot(n)->empty()) << n;
    for (int n = 11; n <= 14; ++n) EXPECT_EQ(*ctx.Slot(n), u"v" + ToWide(std::to_string(n)));
    // A page does not empty them.
    *ctx.Slot(2) = u"kept";
    // PreparePage leaves every slot as it is.
    PreparePage(ctx);
    EXPECT_EQ(*ctx.Slot(2), u"kept");
}

TEST_F(TemplateVariables, SavedValuesTravelWithTheSiteRecord) {
    // A reference into the site table, so the saved values and later writes stay on the site
    // record itself.
    SitesR& site = Table()[mapSite];
    // The third saved value holds a code page byte and the fourth is empty.
    site.SavedValues = {"a1", "b2", "c\xe9", "", "e5", "f6"};
    Enter(mapSite);
    *ctx.Slot(7) = u"seven";
    // Loading the six saved values overwrites slots 1 to 6 and leaves slot 7's "seven" alone; the
    // code page byte comes through widened to é.
    LoadSavedValues(ctx, site);
    EXPECT_EQ(SubstituteVariables(u"|Custom1||Custom3||Custom6||Custom7|", ctx), u"a1c\u00e9f6seven");
    *ctx.Slot(2) = u"new";
    // Storing writes the slots back into the site record and narrows é back to the same code page
    // byte.
    StoreSavedValues(ctx, site);
    EXPECT_EQ(site.SavedValues[1], "new");
    EXPECT_EQ(site.SavedValues[2], "c\xe9");
}

TEST_F(TemplateVariables, UnicodeDescriptionsReachTheText) {
    // The "lan" list of this site makes the Japanese descriptions the ones used.
    const int japan = AddSite("JapanSite", {{"lan", {"ENG", "jap"}}});
    Enter(japan);
    EXPECT_EQ(SubstituteVariables(u"d=|Desc45|&k=|KeyWordsSpace|&s=|Desc250|", ctx),
              u"d=\u30d5\u30a9\u30eb\u30c0\u3092\u540c\u671f\u3059\u308b\u30c4\u30fc\u30eb"
              u"&k=\u540c\u671f \u30c4\u30fc\u30eb&s=\u4e8c\u65b9\u5411\u306e\u540c\u671f");
    // descLanguage records which description language the substitution picked.
    EXPECT_EQ(ctx.descLanguage, u"Japanese");
    // The limit counts UTF-16 units, and these kana are one unit each, so four units are four
    // kana.
    EXPECT_EQ(Value("|Limiting(4)Desc45|"), "フォルダ");
    // Characters outside the code page survive in the substituted text next
    // to widened code page values.
    Enter(mapSite);
    // The en dash is outside the code page, yet it survives beside the widened product name; the
    // result is converted to UTF-8 to compare with the literal.
    EXPECT_EQ(WideToUtf8(SubstituteVariables(u"|Desc80| (|ProgramName|)", ctx)),
              "Gleicht Ordner ab – schnell und gründlich (Super Tool 2)");
}

// Builds descriptions longer than their limits to check where they are cut.
TEST_F(TemplateVariables, LongDescriptionsAreCutWithoutSplittingASurrogatePair) {
    std::u16string longText(44, u'a');
    // The emoji takes UTF-16 units 45 and 46, so a cut at 45 units would leave half a pair.
    longText += u"\U0001F600tail"; // a pair at units 45 and 46
    record.English.Char_Desc_45 = longText;
    record.English.Char_Desc_2000 = std::u16string(2100, u'x');
    Start(record);
    Enter(plainSite);
    // The cut drops the whole pair and returns 44 units.
    EXPECT_EQ(VariableValue(u"|Desc45|", ctx), std::u16string(44, u'a'));
    // A text of 2100 units is cut to exactly 2000.
    EXPECT_EQ(VariableValue(u"|Desc2000|", ctx).size(), 2000u);
}

TEST_F(TemplateVariables, ReferrerFromTheRefMap) {
    Enter(mapSite);
    // Index 0's URL contains |ProgramNameDefisSmall|, which is substituted to "super-tool-".
    EXPECT_EQ(ReferrerFor(0, ctx), std::optional<std::u16string>(u"http://mapsite.example/super-tool-"));
    EXPECT_EQ(ReferrerFor(2, ctx), std::optional<std::u16string>(u"http://mapsite.example/form2"));
    // The map has no entry for index 1.
    EXPECT_FALSE(ReferrerFor(1, ctx).has_value());
}

// |Validate1| picks one question and answer pair at random, and |Validate2| returns the answer of
// that same pair. The answer check therefore depends on the question being read first in each
// round.
TEST_F(TemplateVariables, ValidatePicksOnePairAndItsValue) {
    const int val = AddSite("ValSite", {{"val", {"q1", "a1", "q2", "a2", "q3", "a3"}}});
    Enter(val);
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        // The returned question must be one of the three shown, and its digit names the expected
        // answer.
        const std::string label = Value("|Validate1|");
        ASSERT_TRUE(label == "q1" || label == "q2" || label == "q3") << label;
        EXPECT_EQ(Value("|Validate2|"), "a" + label.substr(1));
        seen.insert(label);
    }
    EXPECT_EQ(seen.size(), 3u); // 200 uniform draws miss a pair with odds (2/3)^200
}

// The "zam" list holds find and replace pairs applied to slots 1 to 10. The finds match regardless
// of case, and an empty find is skipped, so "never" is never written. In slot 1, the upper- and
// mixed-case words are both replaced and the outer blanks are trimmed.
TEST_F(TemplateVariables, ZamRewritesTheCustomSlots) {
    const int zam = AddSite("ZamSite", {{"zam", {"version", "v", "x", "x-x", "", "never", "b", "a"}}});
    Enter(zam);
    *ctx.Slot(1) = u"  VERSION 2.1 Version  ";
    *ctx.Slot(2) = u"xx";
    *ctx.Slot(3) = u"abbb";
    *ctx.Slot(11) = u"version";
    EXPECT_TRUE(ApplyZam(ctx));
    EXPECT_EQ(*ctx.Slot(1), u"v 2.1 v");
    // The result is not scanned again, so "x" becoming "x-x" does not loop.
    EXPECT_EQ(*ctx.Slot(2), u"x-xx-x"); // one pass for a replacement holding its find text
    // Every "b" is replaced, not only the first.
    EXPECT_EQ(*ctx.Slot(3), u"aaaa");
    EXPECT_EQ(*ctx.Slot(11), u"version"); // slots 11 to 14 are left alone
}

TEST_F(TemplateVariables, OSSupportSelectMExpandsFieldsInPlace) {
    // Each map label holds one value; a label can match more than one of the product's system
    // tokens.
    const int multi = AddSite("MultiSite", {{"os",
                                             {"Linux / Unix", "1", "Palm OS 3.0 or later", "2",
                                              "Mac OS X and Windows XP", "3", "Windows 95", "4"}}});
    Enter(multi);
    // The field whose value is the lower-case token is still found, so the token match ignores
    // case.
    std::vector<std::u16string> names{u"before", u"os[]", u"after"};
    std::vector<std::u16string> values{u"b", u"|ossupportselectm|", u"a"};
    // The matching field is replaced in place by one field per match, each repeating its name;
    // "Windows 95" matches no token and adds nothing.
    ExpandOSSupportSelectM(names, values, ctx);
    // Tokens for Win98,WinNT 4.x,WinXP,Linux,Mac OS X,Palm OS 3.0 (no NT
    // labels): PalmOS30 Palm_OS MacOSX Mac_OS "Palm OS 3.0" "Mac OS X"
    // Linux 98 XP 9x NT. "Linux / Unix" holds Linux; "Palm OS 3.0 or later"
    // holds "Palm OS 3.0"; "Mac OS X and Windows XP" holds "Mac OS X" and XP.
    const std::vector<std::u16string> expectNames{u"before", u"os[]", u"os[]", u"os[]", u"os[]", u"after"};
    const std::vector<std::u16string> expectValues{u"b", u"1", u"2", u"3", u"3", u"a"};
    EXPECT_EQ(names, expectNames);
    EXPECT_EQ(values, expectValues);
    EXPECT_FALSE(ctx.failed);

    // The narrow Lines overload expands the same way.
    Lines byteNames{"os"}, byteValues{"|OSSupportSelectM|"};
    ExpandOSSupportSelectM(byteNames, byteValues, ctx);
    EXPECT_EQ(byteValues, (Lines{"1", "2", "3", "3"}));

    // With no "os" map the expansion fails and the field is removed, leaving the other fields in
    // order.
    Enter(plainSite);
    Lines n2{"os", "x"}, v2{"|OSSupportSelectM|", "y"};
    ExpandOSSupportSelectM(n2, v2, ctx);
    EXPECT_TRUE(ctx.failed);
    EXPECT_EQ(n2, (Lines{"x"}));
}

// Each case enters PlainSite with one account row of the given kind, login and password.
TEST_F(TemplateVariables, AccountRules) {
    struct Case {
        std::string login, password, kind;
        std::string siteLogin, siteEMail, sitePassword;
    };
    // An own login and password are used as they are. "n/a" as login and an empty password fall
    // back to the common login, common e-mail and common password. On the e-mail row, "-" as
    // password falls back to the common password while the own login stays.
    const std::vector<Case> cases{
        {"annlogin", "pw1", "LOGINPASSWORD", "annlogin", "annlogin", "pw1"},
        {"n/a", "", "LOGINPASSWORD", "superuser", "info@supertool.example", "commonpass"},
        {"ann@mail.example", "-", "MAILPASSWORD", "ann@mail.example", "ann@mail.example", "commonpass"},
    };
    for (const auto& c : cases) {
        // A fresh store per case, so rows from earlier cases cannot leak in.
        AccountStore store;
        store.AddRow("PlainSite", c.kind, false, false);
        store.FindRow("PlainSite")->login = c.login;
        store.FindRow("PlainSite")->password = c.password;
        Enter(plainSite, &store);
        EXPECT_EQ(Value("|SiteLogin|"), c.siteLogin) << c.login;
        EXPECT_EQ(Value("|SiteEMailLogin|"), c.siteEMail) << c.login;
        EXPECT_EQ(Value("|SitePassword|"), c.sitePassword) << c.login;
    }
    // A product with its own common e-mail login uses it.
    RunInputs in = Inputs();
    // Inputs supplies the default run inputs; only the common e-mail login is replaced.
    in.accounts.emailLogin = "common@mail.example";
    // StartRun prepares the run again with these inputs, so the new e-mail login is in place
    // before the site is entered.
    StartRun(ctx, record, in);
    AccountStore store;
    store.AddRow("PlainSite", "MAILPASSWORD", false, false);
    Enter(plainSite, &store);
    // The e-mail row has no login of its own, so the site login becomes the common e-mail login.
    EXPECT_EQ(Value("|SiteLogin|"), "common@mail.example");
}

// A code page name, placeholder release date, different contact fields, Adware with a complex
// code, one reseller id and an HTTPS download.
TEST_F(TemplateVariables, ProductStageEdgeForms) {
    // The name is code page bytes.
    record.Program_Name = "\xe9t\xe9 plus"; // code page text
    record.Program_Release_Day = "Day";
    record.Program_Release_Month = "Month";
    record.Program_Release_Year = "Year";
    record.Contact_Last_Name = "Lee";
    record.General_Phone = "555";
    record.Program_Type = "Adware";
    record.Code_Type = "Complex";
    record.Complex_Code = "ask us";
    record.RegNowAff = "";
    record.RegSoftAff = "";
    record.ESellerateAff = "";
    record.ShareItAff = "77";
    record.Primary_Download_URL = "https://cdn.example/get/st.exe";
    record.Secondary_Download_URL = "";
    record.Additional_Download_URL_1 = "";
    // Start must re-run after the edits, because variables are read from the prepared product, not
    // from the record directly.
    Start(record);
    // The first letter comes out upper-cased, so é becomes É. The hyphen form keeps only letters
    // and turns blanks into hyphens: é is dropped as the 2 in "Super Tool 2" is, so the name gives
    // "t-plus". The special form percent-encodes the code page byte. The "Day" and "Month"
    // placeholders give zeros, while "Year" gives empty year forms.
    Check({
        {"|ProgramNameFirstLetter|", "É"},
        {"|ProgramNameDefis|", "t-plus"},
        {"|ProgramNameSpecial|", "%E9t%E9%20plus"},
        {"|ReleaseDD|", "00"},
        {"|ReleaseD|", "0"},
        {"|ReleaseMM|", "00"},
        {"|ReleaseM|", "0"},
        {"|RYear|", ""},
        {"|ReleaseYY|", ""},
        {"|ContactLastName|", "Lee"},
        {"|GeneralPhone|", "555"},
        {"|AdSupported|", "Yes"},
        {"|RegKey|", ""},
        {"|OrderURLAff|", "http://si.example/product.html?productid=77"},
        {"|IsRegNowSoftSeek|", "0"},
        {"|RegNowOrRegSoftID|", ""},
        {"|RegNowCompanyID|", ""},
        {"|GeneralFileName|", "st.exe"},
        {"|DownloadHTTP|", "https://cdn.example/get/st.exe"},
        {"|DownloadFTP|", ""},
    });
    // The same complex code is sent once the product is shareware.
    record.Program_Type = "Shareware";
    Start(record);
    EXPECT_EQ(Value("|RegKey|"), "ask us");
}

// Each case edits the map site's category and switch, enters it again and reads the three category
// variables.
TEST_F(TemplateVariables, CategoryMapsAndTopDownloads) {
    struct Case {
        std::string category;
        bool hasCategories;
        std::string mapped, sub, top;
    };
    // MapSite .cat: "Utilities - Backup" -> 42, Games -> 7; .ca0: "Utilities - Backup" -> sub-9.
    const std::vector<Case> cases{
        {"Utilities - Backup", true, "42", "sub-9", "software"},
        {"Games", true, "7", "Games", "games"},
        {"Screen Savers", true, "Screen Savers", "Screen Savers", "screensavers"},
        {"Desktop - Themes", true, "Desktop - Themes", "Desktop - Themes", "themes"},
        {"Utilities - Backup", false, "Utilities - Backup", "sub-9", "software"},
        {"games", true, "games", "games", "software"},
    };
    for (const auto& c : cases) {
        // The table is edited directly; Enter reads the site record again.
        Table()[mapSite].Category = c.category;
        Table()[mapSite].HasCategories = c.hasCategories;
        Enter(mapSite);
        EXPECT_EQ(Value("|Category|"), c.mapped) << c.category;
        EXPECT_EQ(Value("|SubCategory|"), c.sub) << c.category;
        EXPECT_EQ(Value("|TopDownloadsCat|"), c.top) << c.category;
    }
}

TEST_F(TemplateVariables, AffiliateValuesKeepTheirValuesAcrossSites) {
    // The reseller tokens score each label by matches, and on equal scores the earlier pair wins.
    const int shareIt = AddSite("AffSite", {{"aff", {"eSellerate", "es", "RegSoft / SellShareware", "rs"}}});
    Enter(shareIt);
    // Tokens RegNow, RegSoft, eSellerate: both labels score 1, the first wins.
    EXPECT_EQ(Value("|AffiliateSelect|"), "es");
    EXPECT_EQ(Value("|AffiliateID|"), "ES1");
    EXPECT_EQ(Value("|AffiliateCompanyID|"), "ESC");
    // The chosen id and company id stay in the context after leaving the site.
    Enter(plainSite);
    EXPECT_EQ(Value("|AffiliateID|"), "ES1");
    // Without an "aff" map the select fails but does not clear the values set before.
    EXPECT_EQ(Value("|AffiliateSelect|"), ""); // no map: fails, the values stay
    EXPECT_TRUE(ctx.failed);
    EXPECT_EQ(Value("|AffiliateCompanyID|"), "ESC");
}

// The matching of the product's type against the "typ" labels works in passes: first the type
// itself, then a related kind, then shareware. When no pass matches, the first pair's value is
// used.
TEST_F(TemplateVariables, ProgramTypeSelectPasses) {
    const int two =
        AddSite("TypeSite2", {{"typ", {"Free programs", "f", "Demo versions", "d", "Shareware", "s"}}});
    const int three = AddSite("TypeSite3", {{"typ", {"Freeware", "f", "Shareware", "s"}}});
    struct Case {
        int site;
        std::string type, expected;
    };
    const std::vector<Case> cases{
        {two, "Shareware", "s"}, // first pass: the type itself
        {two, "Commercial", "d"}, // second pass: Demo
        {two, "Adware", "f"}, // second pass: Free
        {three, "Demo", "s"}, // third pass: Shareware
        {three, "Adware", "f"}, // second pass already finds Free
        {three, "Data Only", "f"}, // no pass scores: the first pair
        {three, "", "f"},
    };
    // Each case restarts the product with its type, enters the site and expects a value without
    // failure.
    for (const auto& c : cases) {
        record.Program_Type = c.type;
        Start(record);
        Enter(c.site);
        EXPECT_EQ(Value("|ProgramTypeSelect|"), c.expected) << c.type;
        EXPECT_FALSE(ctx.failed);
    }
}

// Blanks around items are trimmed and empty items between commas take no slot, so "c" is third.
// Slots beyond the list are empty.
TEST_F(TemplateVariables, KeywordSlotsTakeTheItemAfterTheLastComma) {
    record.English.Keywords = u" a , b,,c";
    Start(record);
    Check({{"|KeyWord1|", "a"}, {"|KeyWord2|", "b"}, {"|KeyWord3|", "c"}, {"|KeyWord4|", ""}});
}

} // namespace
} // namespace quillon::test
