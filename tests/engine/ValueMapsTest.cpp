// The choice rules of the value maps and the product token lists.
#include <gtest/gtest.h>

#include "engine/ValueMaps.h"

namespace quillon {
namespace {

// Builds pairs whose values are "v1", "v2" and so on in label order, so the choice tests below
// compare only labels, indexes and scores, never values.
std::vector<MapPair> Pairs(std::initializer_list<std::string> labels) {
    std::vector<MapPair> out;
    int n = 1;
    for (const auto& l : labels) out.push_back({l, "v" + std::to_string(n++)});
    return out;
}

// MapPairs reads a flat line list two lines at a time as label then value; five lines give two
// full pairs plus a label with no value, which is dropped, so a single line gives no pair at all.
TEST(ValueMaps, PairsIgnoreAnOddLastLine) {
    const auto pairs = MapPairs({"a", "1", "b", "2", "c"});
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[1].label, "b");
    EXPECT_EQ(pairs[1].value, "2");
    EXPECT_TRUE(MapPairs({"only"}).empty());
}

// Each case gives the pairs, the search tokens, the index expected to be chosen and the score
// expected through the out pointer; in the first case the second and third labels both contain
// "98" and "XP", score 2, and the earlier one, index 1, wins the tie.
TEST(ValueMaps, BestLabelChoice) {
    struct Case {
        std::vector<MapPair> pairs;
        Lines tokens;
        int index;
        int score;
    };
    const std::vector<Case> cases{
        // Scores 0, 2, 2: the first of the best.
        {Pairs({"Linux", "Windows XP/98", "98 and XP"}), {"98", "XP"}, 1, 2},
        // No label scores: the first pair.
        {Pairs({"Mac", "Palm"}), {"98", "XP"}, 0, 0},
        // A token occurring twice in a label counts once; tokens listed twice count twice.
        {Pairs({"XP XP XP", "both ways"}), {"XP", "both", "both"}, 1, 2},
        // Case-insensitive containment.
        {Pairs({"freeware", "SHAREWARE"}), {"Shareware"}, 1, 1},
        // Empty tokens never count.
        {Pairs({"a", "b"}), {""}, 0, 0},
    };
    for (const auto& c : cases) {
        // best starts at -5 so that a zero score can only pass if BestLabelChoice really writes
        // it, including the cases where no label scores and the first pair is taken.
        int best = -5;
        const MapChoice choice = BestLabelChoice(c.pairs, c.tokens, &best);
        EXPECT_TRUE(choice.Chose());
        EXPECT_EQ(choice.index, c.index) << c.pairs[0].label;
        EXPECT_EQ(best, c.score) << c.pairs[0].label;
    }
    // An empty pair list has nothing to choose and gives a failed choice; the score pointer may be
    // left out.
    EXPECT_TRUE(BestLabelChoice({}, {"x"}).failed);
}

// SizeChoice reads each label as a byte threshold and picks the largest one not above the byte
// count: 1500000 against 0, 1000000 and 5000000 picks 1000000 at index 1, and 999999 falls back to
// 0 at index 0.
TEST(ValueMaps, SizeChoice) {
    struct Case {
        std::vector<MapPair> pairs;
        long long bytes;
        int index;
        bool failed;
    };
    const std::vector<Case> cases{
        {Pairs({"0", "1000000", "5000000"}), 1500000, 1, false},
        {Pairs({"0", "1000000", "5000000"}), 5000000, 2, false},
        {Pairs({"0", "1000000", "5000000"}), 999999, 0, false},
        {Pairs({"100", "200"}), 50, 0, false}, // nothing fits: the first
        {Pairs({"10", "500", "500", "20"}), 600, 2, false}, // a later equal threshold wins
        {Pairs({"5000000", "0", "1000000"}), 1500000, 2, false}, // order of labels does not matter
        {Pairs({"0", "1 MB", "5000000"}), 1500000, -1, true}, // a label that is no number
        {{}, 10, -1, true},
    };
    for (const auto& c : cases) {
        const MapChoice choice = SizeChoice(c.pairs, c.bytes);
        EXPECT_EQ(choice.failed, c.failed) << c.bytes;
        // The index is only checked for cases that succeed; a failed choice carries no meaningful
        // index.
        if (!c.failed) {
            EXPECT_EQ(choice.index, c.index) << c.bytes;
        }
    }
}

// ExpireChoice matches the key against labels that are single numbers or low-high ranges, and the
// last matching label wins, so "15" picks the single label at index 1 while "16" fits only the
// range at index 0.
TEST(ValueMaps, ExpireChoice) {
    struct Case {
        std::vector<MapPair> pairs;
        std::string key;
        int index;
        bool failed;
    };
    // "015" lies inside 1-30 but is not the text "15", so only the range matches; range bounds
    // beyond 32 bits are accepted, and one label that does not parse fails the whole map.
    const std::vector<Case> cases{
        // A range then a single label: the later match wins.
        {Pairs({"1-30", "15"}), "15", 1, false},
        {Pairs({"1-30", "15"}), "16", 0, false},
        {Pairs({"0", "1-30", "31-60"}), "31", 2, false},
        {Pairs({"0", "1-30", "31-60"}), "0", 0, false},
        {Pairs({"7", "1-30"}), "100", 0, false}, // no match: the first
        {Pairs({"1-30", "15"}), "015", 0, false}, // compared as decimal text
        {Pairs({"1-1000000000000"}), "999999999999", 0, false},
        {Pairs({"1-30", "two weeks"}), "15", -1, true}, // a label that is no number
        {Pairs({"1-x"}), "15", -1, true},
        {{}, "15", -1, true},
    };
    for (const auto& c : cases) {
        const MapChoice choice = ExpireChoice(c.pairs, c.key);
        EXPECT_EQ(choice.failed, c.failed) << c.key;
        if (!c.failed) {
            EXPECT_EQ(choice.index, c.index) << c.key;
        }
    }
}

// The word is matched against labels regardless of case ("uses" finds "Uses"), an unmatched word
// falls back to the Either/Or pair, and without that pair the result is empty.
TEST(ValueMaps, ExpireBaseValue) {
    const Lines map{"Days based", "d", "Uses", "u", "Either/Or", "eo"};
    EXPECT_EQ(ExpireBaseValue(map, "Days"), "d");
    EXPECT_EQ(ExpireBaseValue(map, "uses"), "u");
    EXPECT_EQ(ExpireBaseValue(map, "Date"), "eo"); // falls back to Either/Or
    EXPECT_EQ(ExpireBaseValue({"Days", "d"}, "Date"), "");
    EXPECT_EQ(ExpireBaseValue({"Days", "d", "Date"}, "Date"), ""); // a label without value
    // "Days" here sits in a value position, the value of label "x", so it is never matched as a
    // label.
    EXPECT_EQ(ExpireBaseValue({"x", "Days"}, "Days"), ""); // values are not labels
    EXPECT_EQ(ExpireBaseValue({}, "Days"), "");
}

// The same comma list gives the same tokens for both flag values except at the end, where true
// replaces "NT" with "NT3" and "NT 3".
TEST(ValueMaps, OsTokens) {
    const std::string list =
        "Win 3.1x,Win95,WinME,WinNT 3.x,Windows2000,Windows CE,Symbian,Mac PPC,OS/2 Warp 4,MS-DOS";
    EXPECT_EQ(OsSelectTokens(list, false),
              (Lines{"3.1",         "95",        "CE",      "ME",        "2000",   "2k",   "OS/2",
                     "OS/2Warp",    "OS/2Warp4", "Symbian", "CellPhone", "MacPPC", "OS/2", "OS/2 Warp",
                     "OS/2 Warp 4", "Mac PPC",   "Mac_OS",  "MS-DOS",    "9x",     "NT"}));
    EXPECT_EQ(OsSelectTokens(list, true),
              (Lines{"3.1",         "95",        "CE",      "ME",        "2000",   "2k",   "OS/2",
                     "OS/2Warp",    "OS/2Warp4", "Symbian", "CellPhone", "MacPPC", "OS/2", "OS/2 Warp",
                     "OS/2 Warp 4", "Mac PPC",   "Mac_OS",  "MS-DOS",    "9x",     "NT3",  "NT 3"}));
    EXPECT_EQ(
        OsSelectTokens("Palm OS 2.1,Palm OS 5,Windows Mobile,Pocket PC", false),
        (Lines{"PalmOS21", "PalmOS5", "Windows Mobile", "Palm_OS", "Pocket", "Palm OS 2.1", "Palm OS 5"}));
    // OsMultiTokens orders its tokens differently from OsSelectTokens, and an entry it has no rule
    // for, like the Palm one below, adds nothing.
    EXPECT_EQ(OsMultiTokens(list, true),
              (Lines{"OS/2", "OS/2Warp",  "OS/2Warp4",   "Symbian", "CellPhone", "MacPPC", "Mac_OS",
                     "OS/2", "OS/2 Warp", "OS/2 Warp 4", "Mac PPC", "MS-DOS",    "95",     "ME",
                     "2000", "2k",        "CE",          "3.1",     "9x",        "NT3",    "NT 3"}));
    EXPECT_EQ(OsMultiTokens("Windows2003,Palm OS 4.0", false), (Lines{"2003"}));
    // A label with "nt" followed by a digit counts in any case, while "NT" alone does not.
    EXPECT_TRUE(HasNtLabels(MapPairs({"Windows nt4", "x"})));
    EXPECT_FALSE(HasNtLabels(MapPairs({"Windows NT", "x"})));
}

// Each helper turns a product field into tokens for BestLabelChoice; a token repeated in the list,
// such as "both", scores once per repeat.
TEST(ValueMaps, ProductTokenLists) {
    EXPECT_EQ(InstallTokens("install and uninstall"),
              (Lines{"Install", "Uninstall", "and", "&", "both", "both"}));
    EXPECT_EQ(InstallTokens("Install Only"), (Lines{"Install", "Only"}));
    EXPECT_EQ(InstallTokens("Uninstall Only"), (Lines{"Uninstall", "Only"}));
    EXPECT_EQ(InstallTokens("No Install Support"), (Lines{"No", "None", "Install"}));
    EXPECT_TRUE(InstallTokens("").empty());

    // TypeTokens depends on both the type text and the number passed: "Commercial" gives a
    // different token for each of 1, 2 and 3.
    EXPECT_EQ(TypeTokens("Commercial", 1), (Lines{"Commercial"}));
    EXPECT_EQ(TypeTokens("Commercial", 2), (Lines{"Demo"}));
    EXPECT_EQ(TypeTokens("Commercial", 3), (Lines{"Shareware"}));
    EXPECT_EQ(TypeTokens("Postcardware", 2), (Lines{"Shareware"}));
    EXPECT_EQ(TypeTokens("adware", 2), (Lines{"Free"}));
    EXPECT_EQ(TypeTokens("Freeware", 3), (Lines{"Free"}));
    EXPECT_TRUE(TypeTokens("Data Only", 2).empty());

    EXPECT_EQ(CountryToken("uk"), "United Kingdom");
    EXPECT_EQ(CountryToken("The United Kingdom"), "United Kingdom");
    EXPECT_EQ(CountryToken("Ukraine"), "Ukraine");
    EXPECT_EQ(ReleaseTokens("Major Update"), (Lines{"major"}));
    EXPECT_EQ(ReleaseTokens("New Release"), (Lines{"new"}));
    EXPECT_EQ(ReleaseTokens("Media Only"), (Lines{"media"}));
    EXPECT_TRUE(ReleaseTokens("").empty());
    // Entries are trimmed, empty ones skipped, and each is cut to at most three letters in upper
    // case, so " german " gives "GER" and "x" gives "X".
    EXPECT_EQ(LanguageTokens("English, german ,Japanese,,x"), (Lines{"ENG", "GER", "JAP", "X"}));
}

// ParseWholeNumber allows surrounding spaces and a leading minus but rejects a plus sign, inner
// spaces, decimals, blanks and values too large for long long.
TEST(ValueMaps, WholeNumbers) {
    long long v = 0;
    EXPECT_TRUE(ParseWholeNumber(" 42 ", v));
    EXPECT_EQ(v, 42);
    EXPECT_TRUE(ParseWholeNumber("-3", v));
    EXPECT_EQ(v, -3);
    for (std::string_view bad : {"", " ", "4 2", "+4", "4.0", "x", "99999999999999999999"})
        EXPECT_FALSE(ParseWholeNumber(bad, v)) << bad;
}

} // namespace
} // namespace quillon
