// The run snapshot built from a product.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/RunSnapshot.h"

namespace quillon::test {
namespace {

// Builds a snapshot from a fully filled record and checks each derived text, plus the changes
// GetValues makes to the record itself.
TEST(RunSnapshot, ValuesOfAFullProduct) {
    TempHome home;
    // A PAD file that exists, so padFile gives its path instead of the empty-text marker seen in
    // EdgeValues.
    WriteLines(home / "files/writer.xml", {"<XML_DIZ_INFO>"});
    ProductRecord r = FullRecord();
    r.Upload_PAD_Location = (home / "files/writer.xml").string();
    // Short codes that GetValues expands in the record to the full names checked below.
    r.Country = "us";
    r.State_Province = "ny";
    // Left empty so that GetValues fills in Days.
    r.Expire_Based_On.clear();
    // Entries with and without an ending period or comma: "New export" gains a period, "Faster,"
    // keeps its comma, and every entry is followed by a space.
    r.Program_Change_Info = {"Fixed printing.", "New export", "Faster,", "Done"};
    // Empty entries are skipped and outer spaces trimmed, which gives Free to copy.
    r.Distribution_Permissions = {"Free ", "to", "", "copy "};
    // The trailing space is trimmed in the snapshot's desc250.
    r.English.Char_Desc_250 = u"Short text ";
    // Fourteen keywords with keywordLimit 12; the English keywords come out as a through k, eleven
    // of them.
    r.English.Keywords = u"a,b,c,d,e,f,g,h,i,j,k,l,m,n";
    // The order hosts open the order links expected below; regSoftOrderLink still comes out empty
    // for this record.
    const RunSnapshot s = GetValues(r, {.dataFolder = home.Root(),
                                        .keywordLimit = 12,
                                        .regNowOrderHost = "https://www.regnow.com",
                                        .regSoftOrderHost = "http://www.regsoft.net",
                                        .eSellerateOrderHost = "http://store.esellerate.net",
                                        .shareItOrderHost = "http://www.shareit.com"});

    // The record side effects.
    EXPECT_EQ(r.Expire_Based_On, "Days");
    EXPECT_EQ(r.Country, "USA");
    EXPECT_EQ(r.State_Province, "New York");

    // Pairs of actual and expected text, checked in one loop with the index as the failure note.
    const std::vector<std::pair<std::string, std::string>> values{
        {s.padFile, r.Upload_PAD_Location},
        {s.iconFile, "-empty binary-"},
        {s.programFile, "-empty binary-"},
        {s.regNowId, "1234-5"},
        {s.regNowOrderLink, "https://www.regnow.com/softsell/nph-softsell.cgi?item=1234-5"},
        {s.regNowVendor, "1234"},
        {s.regSoftOrderLink, ""},
        {s.eSellerateOrderLink,
         "http://store.esellerate.net/store/cart.aspx?s=ES-77&Cmd=BUY&SkuIDC=SKU1&pc="},
        {s.shareItOrderLink, "http://www.shareit.com/product.html?productid=300"},
        {s.shareItCompanyId, "SI-88"},
        {s.regNowCommission, "25"},
        {s.regSoftCommission, "30"},
        {s.padSpecificCategory, "Utilities"},
        {s.padCategoryClass, "Business::Office Suites & Tools"},
        {s.nameSlug, "Quill-Writer"},
        {s.releaseDay, "05"},
        {s.releaseMonth, "03"},
        {s.releaseYear, "2009"},
        {s.priceDollars, "19.95"},
        {s.currency, "EUR"},
        {s.hasExpire, "Y"},
        {s.expireUnit, "Days"},
        {s.expireDay, "31"},
        {s.expireMonth, "12"},
        {s.expireYear, "2010"},
        {s.fileSizeKB, "1536"},
        {s.fileSizeMB, "1.5"},
        {s.systemsLong, "Win98,WinXP,Linux"},
        {s.systemsShort, "Win 98 XP Linux"},
        {s.languages, "English,German,Japanese"},
        {s.changeInfoLine, "Fixed printing. New export. Faster, Done. "},
        {s.distributionLine, "Free to copy"},
        {s.eulaLine, "Line one Line three"},
        {s.address1, "1 Main Street"},
        {s.country, "USA"},
        {s.stateProvince, "New York"},
        {s.aspMember, "Y"},
        {s.aspMember10, "1"},
        {s.tpaMember, "N"},
        {s.tpaMember10, "0"},
        {s.firstWebDownload, "http://www.example.com/writer.zip"},
        {s.firstFtpDownload, "ftp://ftp.example.com/writer.zip"},
        {s.firstLanguage, "English"},
        {s.allLanguages, "English,German,Japanese"},
        {s.furtherLanguages, "German,Japanese"},
        {s.reviewerCode, "Name: \"Reviewer\"; Code: \"ABC-123\""},
        {s.winPicksCode, "WP-1"},
    };
    for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].first, values[i].second) << i;

    // One description set per language: English first, then the two further languages of the
    // record.
    ASSERT_EQ(s.descriptions.size(), 3u);
    EXPECT_EQ(s.descriptions[0].language, "English");
    EXPECT_EQ(s.descriptions[0].keywords, u"a,b,c,d,e,f,g,h,i,j,k");
    EXPECT_EQ(s.descriptions[0].desc250, u"Short text");
    EXPECT_EQ(s.descriptions[2].language, "Japanese");
    EXPECT_EQ(s.descriptions[2].desc2000, r.furtherLanguages[1].Char_Desc_2000);
    // keywords holds the English keywords split one per slot.
    EXPECT_EQ(s.keywords[0], u"a");
    EXPECT_EQ(s.keywords[4], u"e");
}

// A nearly default record: missing values become fixed fallbacks such as "-", "00" and empty text.
TEST(RunSnapshot, EdgeValues) {
    TempHome home;
    ProductRecord r(DefaultOsList(), DefaultLanguageList());
    // Spaces after the commas are dropped in the split, and the slots past the third stay empty.
    r.English.Keywords = u"a, b, c";
    r.Expire_Day = "05";
    // A day and a month name but no year: both expire fields come out empty.
    r.Expire_Month = "May"; // the year stays unset
    // With Code_Type Complex, the reviewer code is Complex_Code as given.
    r.Code_Type = "Complex";
    r.Complex_Code = "see readme";
    r.RegNowAff = "777";
    // Upper-case schemes are still taken as the web and FTP download addresses.
    r.Primary_Download_URL = "HTTPS://secure.example.com/a.zip";
    r.Secondary_Download_URL = "FTP://ftp.example.com/a.zip";
    SnapshotOptions options;
    options.dataFolder = home.Root();
    const RunSnapshot s = GetValues(r, options);
    EXPECT_EQ(s.keywords[0], u"a");
    EXPECT_EQ(s.keywords[1], u"b");
    EXPECT_EQ(s.keywords[2], u"c");
    EXPECT_EQ(s.keywords[3], u"");
    EXPECT_EQ(s.keywords[4], u"");
    EXPECT_EQ(s.releaseMonth, "00");
    // With no release date, the month reads 00 while the day reads the word Day.
    EXPECT_EQ(s.releaseDay, "Day");
    EXPECT_EQ(s.priceDollars, "0");
    EXPECT_EQ(s.expireDay, "");
    EXPECT_EQ(s.expireMonth, "");
    EXPECT_EQ(s.address1, "-");
    EXPECT_EQ(s.cityTown, "-");
    EXPECT_EQ(s.zipPostalCode, "-");
    EXPECT_EQ(s.padFile, "-empty text-");
    EXPECT_EQ(s.reviewerCode, "see readme");
    EXPECT_EQ(s.regNowVendor, "777");
    EXPECT_EQ(s.regSoftOrderLink, "");
    EXPECT_EQ(s.shareItOrderLink, "");
    EXPECT_EQ(s.eSellerateOrderLink, "");
    EXPECT_EQ(s.firstWebDownload, "HTTPS://secure.example.com/a.zip");
    EXPECT_EQ(s.firstFtpDownload, "FTP://ftp.example.com/a.zip");
    EXPECT_EQ(s.firstLanguage, "");
    EXPECT_EQ(s.systemsShort, "");
    // Expire_Based_On is set to Days even on a default record.
    EXPECT_EQ(r.Expire_Based_On, "Days");
}

// Checks the short form, the long form and the long form for PAD files; Windows versions are
// listed before the other systems, and in the short form they share one Win prefix.
TEST(RunSnapshot, SystemsForms) {
    struct Case {
        Lines chosen;
        std::string shortForm, longForm, longForPad;
    };
    // Windows Mobile has no PAD form and is left out of the third form; when it is the only
    // choice, that form is empty.
    const std::vector<Case> cases{
        {{"Windows 98", "Windows XP"}, "Win 98 XP", "Win98,WinXP", "Win98,WinXP"},
        {{"Linux"}, "Linux", "Linux", "Linux"},
        {{"Windows Mobile"}, "Windows Mobile", "Windows Mobile", ""},
        {{"Windows XP", "Windows Mobile", "Unix"},
         "Win XP Windows Mobile Unix",
         "WinXP,Windows Mobile,Unix",
         "WinXP,Unix"},
        {{"Windows 3.1x", "Windows NT 4.x", "Windows 2000"},
         "Win 3.x NT4 2000",
         "Win 3.1x,WinNT 4.x,Windows2000",
         "Win 3.1x,WinNT 4.x,Windows2000"},
        {{"Mac OS X"}, "Mac OS X", "Mac OS X", "Mac OS X"},
        // Names that hold "ME", "XP" or "200" are not Windows versions.
        {{"Linux Gnome"}, "Linux Gnome", "Linux Gnome", "Linux Gnome"},
        {{"Linux Gnome", "Mac Other"},
         "Linux Gnome Mac Other",
         "Linux Gnome,Mac Other",
         "Linux Gnome,Mac Other"},
        {{"Windows 10", "Linux Gnome"},
         "Windows 10 Linux Gnome",
         "Windows 10,Linux Gnome",
         "Windows 10,Linux Gnome"},
        {{"Windows ME", "Linux Gnome"}, "Win ME Linux Gnome", "WinME,Linux Gnome", "WinME,Linux Gnome"},
        {{"Unix", "Windows XP"}, "Win XP Unix", "WinXP,Unix", "WinXP,Unix"},
        {{"Windows Vista", "Windows XP"},
         "Win XP Windows Vista",
         "WinXP,Windows Vista",
         "WinXP,Windows Vista"},
    };
    for (const Case& c : cases) {
        // A fresh list per case, so earlier choices do not carry over.
        ChoiceList systems(DefaultOsList());
        for (const auto& text : c.chosen) ChooseByText(systems, text);
        // Guards that each text named an entry of the default list.
        ASSERT_EQ(systems.ChosenTexts().size(), c.chosen.size());
        EXPECT_EQ(SystemsShortForm(systems, false), c.shortForm);
        EXPECT_EQ(SystemsLongForm(systems, false), c.longForm);
        // true asks for the form written to PAD files.
        EXPECT_EQ(SystemsLongForm(systems, true), c.longForPad);
    }
}

} // namespace
} // namespace quillon::test
