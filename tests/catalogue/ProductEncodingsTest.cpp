// The stored forms of the chosen systems and languages, and the value lists.
#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/ProductEncodings.h"
#include "catalogue/ValueLists.h"

namespace quillon::test {
namespace {

// Entry names are matched without regard to case ("windows xp"), and two entries may share one
// token, as both Windows 98 entries do.
TEST(OsSupport, EachEntryGivesItsToken) {
    struct Case {
        const char* entry;
        const char* token;
    };
    for (const Case& c :
         {Case{"Windows 3.1x", "Win 3.1x"}, Case{"Windows 95", "Win95"}, Case{"Windows 98", "Win98"},
          Case{"Windows 98 SE", "Win98"}, Case{"Windows ME", "WinME"}, Case{"Windows NT 3.x", "WinNT 3.x"},
          Case{"Windows NT 4.x", "WinNT 4.x"}, Case{"Windows 2000", "Windows2000"},
          Case{"Windows XP", "WinXP"}, Case{"windows xp", "WinXP"}, Case{"Windows 2003", "Windows2003"},
          Case{"Windows CE", "Windows CE"}, Case{"Windows Mobile", "Windows Mobile"},
          Case{"Linux", "Linux"}}) {
        EXPECT_EQ(OsToken(c.entry), c.token) << c.entry;
    }
}

TEST(OsSupport, ReadingChoosesMatchingEntriesAndWritesBackTheSameValue) {
    ChoiceList systems(DefaultOsList());
    ApplyOsSupportText(systems, "Win95,WinXP");
    // Chosen texts come back in list order, and writing joins their tokens with commas and no
    // blanks.
    EXPECT_EQ(systems.ChosenTexts(), (Lines{"Windows 95", "Windows XP"}));
    EXPECT_EQ(OsSupportToText(systems), "Win95,WinXP");

    // A name chooses the entry it names, not every entry whose text occurs
    // in it; nothing is ever unchosen by reading.
    ApplyOsSupportText(systems, "Linux Gnome");
    EXPECT_EQ(systems.ChosenTexts(), (Lines{"Windows 95", "Windows XP", "Linux Gnome"}));
    EXPECT_EQ(OsSupportToText(systems), "Win95,WinXP,Linux Gnome");

    ChoiceList none(DefaultOsList());
    // An empty value chooses nothing and writes back as empty.
    ApplyOsSupportText(none, "");
    EXPECT_TRUE(none.ChosenTexts().empty());
    EXPECT_EQ(OsSupportToText(none), "");
}

// Whatever is chosen from the shipped list reopens exactly as chosen: each
// entry alone, every pair, and all of them.
TEST(OsSupport, EveryChoiceFromTheShippedListRoundTrips) {
    const Lines entries = DefaultOsList();
    // Each round trip starts from fresh lists, so only the written text carries the choice from
    // one list to the other.
    auto roundTrip = [&](const std::vector<size_t>& picks) {
        ChoiceList chosen(entries);
        for (size_t i : picks) chosen.Choose(i);
        ChoiceList reopened(entries);
        ApplyOsSupportText(reopened, OsSupportToText(chosen));
        EXPECT_EQ(reopened.ChosenTexts(), chosen.ChosenTexts()) << OsSupportToText(chosen);
    };
    std::vector<size_t> all;
    for (size_t i = 0; i < entries.size(); ++i) {
        all.push_back(i);
        // j starts at i, so the pair {i, i} covers each entry chosen alone. The other pairs cover
        // every two entries, n(n+1)/2 calls in all for n entries.
        for (size_t j = i; j < entries.size(); ++j) roundTrip({i, j});
    }
    roundTrip(all);
}

// Names from PAD files that no entry stores choose the entry they extend.
TEST(OsSupport, ForeignNamesChooseTheLongestEntryTheyHold) {
    struct Case {
        const char* value;
        Lines chosen;
    };
    // Blanks around a name and its case are ignored, and empty names between commas are skipped. A
    // name no entry is held in, such as "Amiga", chooses nothing. The chosen texts come back in
    // list order, not in the order the value names them.
    const Case cases[] = {
        {"Linux Gnome,Mac Other,Windows 10,WinXP", {"Windows XP", "Windows 10", "Linux Gnome", "Mac Other"}},
        {"Windows Vista Starter, Windows 7 x64", {"Windows Vista", "Windows 7"}},
        {"linux gnome desktop", {"Linux Gnome"}},
        {" win95 , WINXP ", {"Windows 95", "Windows XP"}},
        {"Amiga", {}},
        {",,", {}},
    };
    for (const Case& c : cases) {
        ChoiceList systems(DefaultOsList());
        ApplyOsSupportText(systems, c.value);
        EXPECT_EQ(systems.ChosenTexts(), c.chosen) << c.value;
    }
}

// Program_OS_Support as PAD files of every published version spell it.
TEST(OsSupport, PadTokensOfEveryVersionChooseTheirEntries) {
    struct Case {
        const char* value;
        Lines chosen;
    };
    // One token can choose several entries: "iOS" chooses both "iPhone" and "iPad".
    const Case cases[] = {
        {"Win2000,WinXP,WinVista,Win7 x32", {"Windows 2000", "Windows XP", "Windows Vista", "Windows 7"}},
        {"Win10,Win11", {"Windows 10", "Windows 11"}},
        {"Win7 x64,WinVista x64,WinServer,Windows 8",
         {"Windows Vista", "Windows 7", "Windows 8", "Windows Server"}},
        {"MS-DOS,Linux,Mac OS X", {"MS-DOS", "Linux", "Mac OS X"}},
        {"iOS,Android", {"Android", "iPhone", "iPad"}},
        {"WinOther,Windows RT,Windows Phone 8,Pocket PC",
         {"Pocket PC", "Windows Other", "Windows RT", "Windows Phone"}},
        {"BlackBerry,Symbian,iTouch,Netware,OpenVMS",
         {"Netware", "OpenVMS", "iPod", "BlackBerry", "Symbian"}},
        {"Win95,WinME,WinNT 4.x,Windows2000,Windows2003",
         {"Windows 95", "Windows ME", "Windows NT 4.x", "Windows 2000", "Windows 2003"}},
        // Spellings beyond the lists: the longest token or PAD name held.
        {"Win10 x64, macOS 14+, Mac OS X 10.5", {"Windows 10", "Mac OS X"}},
        {"Windows Server 2008r2,Windows Vista Home Basic x64", {"Windows Vista", "Windows Server"}},
    };
    for (const Case& c : cases) {
        ChoiceList systems(DefaultOsList());
        ApplyOsSupportText(systems, c.value);
        EXPECT_EQ(systems.ChosenTexts(), c.chosen) << c.value;
    }
}

// Each entry written as a PAD file names it reads back as that entry alone,
// and a list written whole reads back whole.
TEST(OsSupport, PadTokensOfEachEntryReadBackAsIt) {
    const Lines entries = DefaultOsList();
    ChoiceList all(entries);
    std::string written;
    for (size_t i = 0; i < entries.size(); ++i) {
        ChoiceList back(entries);
        // PadOsToken may give several tokens joined by commas, as "Windows 7" does. Reading them
        // back must still choose that one entry alone.
        ApplyOsSupportText(back, PadOsToken(entries[i]));
        EXPECT_EQ(back.ChosenTexts(), Lines{entries[i]}) << PadOsToken(entries[i]);
        all.Choose(i);
        written += (written.empty() ? "" : ",") + PadOsToken(entries[i]);
    }
    ChoiceList back(entries);
    ApplyOsSupportText(back, written);
    // Reading every entry's tokens together chooses the whole list, in its own order.
    EXPECT_EQ(back.ChosenTexts(), entries);
    EXPECT_EQ(PadOsToken("Windows 7"), "Win7 x32,Win7 x64");
    EXPECT_EQ(PadOsToken("Windows 10"), "Win10");
    EXPECT_EQ(PadOsToken("Windows XP"), "WinXP");
}

// A list from before MS-DOS and Windows Other were shipped gains them when a
// product names them, so the product keeps them through a save.
TEST(OsSupport, PadSystemsMissingFromAnOlderListAreAdded) {
    // The older list lacks two of the names. Reading appends them after the existing entries and
    // chooses them there.
    ChoiceList systems(Lines{"Windows 95", "Windows XP", "Linux"});
    ApplyOsSupportText(systems, "MS-DOS,WinXP,WinOther");
    EXPECT_EQ(systems.ChosenTexts(), (Lines{"Windows XP", "MS-DOS", "Windows Other"}));
    ChoiceList reopened(Lines{"Windows 95", "Windows XP", "Linux"});
    // A fresh older list reading the written value gains the same entries, so the choice survives
    // a save and reopen.
    ApplyOsSupportText(reopened, OsSupportToText(systems));
    EXPECT_EQ(reopened.ChosenTexts(), systems.ChosenTexts());
}

TEST(Languages, ReadingRules) {
    struct Case {
        const char* value;
        Lines chosen;
        Lines added;
    };
    // ApplyLanguagesText returns the names it had to add to the list. "Elvish" is appended after
    // the shipped entries and chosen.
    const std::vector<Case> cases{
        {"English, German", {"English", "German"}, {}},
        {"English,", {}, {}},
        {"", {}, {}},
        {"ENGLISH", {"English"}, {}},
        {" English ,  German", {"English", " German"}, {" German"}},
        {"Elvish,English", {"English", "Elvish"}, {"Elvish"}},
        {"English,,German", {"English", "German"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ChoiceList languages(DefaultLanguageList());
        EXPECT_EQ(ApplyLanguagesText(languages, c.value), c.added);
        EXPECT_EQ(languages.ChosenTexts(), c.chosen);
    }
    ChoiceList languages(DefaultLanguageList());
    ApplyLanguagesText(languages, "German,English");
    // Languages are written in list order, whatever order the value read named them in.
    EXPECT_EQ(LanguagesToText(languages), "English,German");
}

TEST(ValueLists, HoldTheirEntries) {
    // The counts and positions pin the shipped lists, so a changed entry shows up here.
    EXPECT_EQ(CurrencyList().size(), 163u);
    EXPECT_EQ(CurrencyList().front(), "AED");
    EXPECT_EQ(CurrencyList()[48], "GBP");
    EXPECT_EQ(CurrencyList().back(), "ZWD");
    // Index 0 holds a placeholder, so a day's index equals the day: DayList()[1] is "01" and [31]
    // is "31". MonthList()[12] likewise gives the last month.
    EXPECT_EQ(DayList().size(), 32u);
    EXPECT_EQ(DayList()[1], "01");
    EXPECT_EQ(DayList()[31], "31");
    EXPECT_EQ(MonthList()[12], "December");
    {
        // The year list follows the system clock, so the test takes the current year from the same
        // clock.
        const int thisYear =
            static_cast<int>(std::chrono::year_month_day(
                                 std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()))
                                 .year());
        const Lines& years = YearList();
        // For a current year Y, the list holds the "Year" placeholder and then Y + 5 down to 1997.
        // That is Y + 5 - 1997 + 1 years plus the placeholder, hence the "+ 2".
        ASSERT_EQ(years.size(), static_cast<std::size_t>(thisYear + 5 - 1997 + 2));
        EXPECT_EQ(years.front(), "Year");
        EXPECT_EQ(years[1], std::to_string(thisYear + 5));
        EXPECT_EQ(years.back(), "1997");
        EXPECT_NE(std::find(years.begin(), years.end(), "2010"), years.end());
        EXPECT_NE(std::find(years.begin(), years.end(), std::to_string(thisYear)), years.end());
    }
    EXPECT_EQ(ProgramTypeList().back(), "Data Only");
    EXPECT_EQ(ReleaseStatusList().back(), "Media Only");
    EXPECT_EQ(InstallSupportList().size(), 4u);
    EXPECT_EQ(ExpiryUnitList(), (Lines{"Days", "Uses", "Either/Or"}));
    EXPECT_EQ(PadSpecificCategoryList().size(), 11u);
    EXPECT_EQ(DescriptionLanguageNames().size(), 139u);
    EXPECT_EQ(DescriptionLanguageNames().back(), "Zulu");
    EXPECT_EQ(StateSuggestions().size(), 49u);
}

} // namespace
} // namespace quillon::test
