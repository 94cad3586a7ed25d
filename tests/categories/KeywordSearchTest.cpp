// The keyword search: each rule over small category lists, then whole
// searches over a small site database (order, chosen sites, confirmation,
// Auto-Select and its options).
#include <gtest/gtest.h>

#include "categories/CategoryChoice.h"
#include "categories/KeywordSearch.h"
#include "core/text/FileIO.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

using Row = KeywordSearch::Row;
using Candidate = KeywordSearch::Candidate;
using Answer = KeywordSearch::Answer;

// One search over one category list: the rows typed, the Min. Score, the
// names, and the name chosen ("" for none).
struct ListCase {
    // Printed with a failing case.
    std::string what;
    // Keyword and weight text pairs as typed; Keywords parses the weights and shortens the
    // keywords.
    std::vector<Row> rows;
    // A name is chosen only if its score is above this and above 0.
    int minScore;
    Lines names;
    // Empty when no name should be chosen.
    std::string chosen;
};

// Runs only the scoring steps: Keywords turns rows into weighted keywords, Candidates scores each
// name against minScore, and Best takes the highest score, the first listed on ties.
// onlyIfNoCategory is set because it decides whether empty keywords take part.
std::string ChosenFrom(const std::vector<Row>& rows, int minScore, const Lines& names,
                       bool onlyIfNoCategory = true) {
    KeywordSearch search;
    search.rows = rows;
    search.options.onlyIfNoCategory = onlyIfNoCategory;
    const auto best = KeywordSearch::Best(KeywordSearch::Candidates(names, search.Keywords(), minScore));
    return best ? best->name : std::string();
}

// A name's score is the sum of the weights of the keywords occurring in it; a repeated keyword
// adds its weight each time.
TEST(KeywordSearchRules, EveryRuleOverSmallLists) {
    const ListCase cases[] = {
        // The threshold: above 0 and above the Min. Score.
        {"one occurrence of weight 10 is not enough", {{"Audio", "10"}}, 15, {"Audio & Video"}, ""},
        {"two occurrences are", {{"Audio", "10"}, {"Video", "10"}}, 15, {"Audio & Video"}, "Audio & Video"},
        {"a score equal to the threshold is not enough",
         {{"Audio", "10"}, {"Video", "10"}},
         20,
         {"Audio & Video"},
         ""},
        {"above a negative threshold a score must still be above 0",
         {{"Audio", "-3"}, {"Video", "3"}},
         -5,
         {"Audio & Video"},
         ""},
        {"a small positive score above a negative threshold",
         {{"Video", "3"}},
         -5,
         {"Audio & Video"},
         "Audio & Video"},
        // Negative weights exclude.
        {"without the exclusion the longer name wins",
         {{"Audio", "10"}, {"Video", "10"}, {"Tools", "10"}},
         15,
         {"Audio Video Tools for Karaoke", "Audio Video"},
         "Audio Video Tools for Karaoke"},
        {"-100 removes a name whatever else occurs in it",
         {{"Audio", "10"}, {"Video", "10"}, {"Tools", "10"}, {"Karaoke", "-100"}},
         15,
         {"Audio Video Tools for Karaoke", "Audio Video"},
         "Audio Video"},
        // Repeated keywords.
        {"a keyword once", {{"Games", "10"}}, 15, {"Games & Fun"}, ""},
        {"the same keyword twice counts twice",
         {{"Games", "10"}, {"Games", "10"}},
         15,
         {"Games & Fun"},
         "Games & Fun"},
        // Endings, compared with exact case.
        {"Tools matches tool", {{"Tools", "20"}}, 15, {"Audio", "Developer tool"}, "Developer tool"},
        {"Compression matches Compress",
         {{"Compression", "20"}},
         15,
         {"Utilities", "File Compress"},
         "File Compress"},
        {"Management matches Managers", {{"Management", "20"}}, 15, {"Disk Managers"}, "Disk Managers"},
        {"an ending in es loses only the s", {{"Classes", "20"}}, 15, {"Class Libraries"}, ""},
        {"TOOLS keeps its upper-case S", {{"TOOLS", "20"}}, 15, {"Developer tool"}, ""},
        {"TOOLS matches Tools", {{"TOOLS", "20"}}, 15, {"Developer Tools"}, "Developer Tools"},
        {"ION is no ending", {{"COMPRESSION", "20"}}, 15, {"File Compress"}, ""},
        // The occurrence test.
        {"the case of A-Z is ignored", {{"audio", "20"}}, 15, {"AUDIO & VIDEO"}, "AUDIO & VIDEO"},
        {"other letters keep their case", {{"\xE9t\xE9", "20"}}, 15, {"\xC9T\xC9"}, ""},
        {"a plain occurrence inside a word", {{"ana", "20"}}, 15, {"Bananas"}, "Bananas"},
        {"the scan misses an occurrence overlapping a failed partial match",
         {{"aab", "20"}},
         15,
         {"aaab"},
         ""},
        {"the same keyword after a failed partial match that does not overlap",
         {{"aab", "20"}},
         15,
         {"aacaab"},
         "aacaab"},
        {"Paper is missed in PaPaper", {{"Papers", "20"}}, 15, {"PaPaper Tools"}, ""},
        // Ties and order.
        {"the first of equal scores wins",
         {{"Utilities", "20"}},
         15,
         {"Utilities A", "Utilities B"},
         "Utilities A"},
        {"the highest score wins",
         {{"Utilities", "20"}, {"Backup", "5"}},
         15,
         {"Utilities A", "Utilities Backup"},
         "Utilities Backup"},
        // Rows that take part.
        {"a weight that is not a whole number is ignored",
         {{"Audio", "10"}, {"Video", "10.5"}, {"Video", "ten"}, {"Video", ""}, {"Video", "+-3"}},
         15,
         {"Audio & Video"},
         ""},
        {"signs and blanks around a whole number",
         {{"Audio", " +10 "}, {"Video", "10"}},
         15,
         {"Audio & Video"},
         "Audio & Video"},
        {"an empty keyword is left out", {{"", "50"}}, 15, {"Audio"}, ""},
        {"no rows, no choice", {}, 15, {"Audio"}, ""},
    };
    // Each case runs with onlyIfNoCategory on, so empty keywords are left out.
    for (const auto& c : cases) {
        EXPECT_EQ(ChosenFrom(c.rows, c.minScore, c.names), c.chosen) << c.what;
    }
}

TEST(KeywordSearchRules, EmptyKeywordRowsTakePartWhenTheOptionIsOff) {
    const std::vector<Row> rows = {{"", "5"}, {"Audio", "10"}};
    // With the option on, the empty row is dropped and Audio's 10 is not above 12; with it off,
    // the empty keyword's 5 is added to every name, giving Audio 15.
    EXPECT_EQ(ChosenFrom(rows, 12, {"Video", "Audio"}, true), "");
    EXPECT_EQ(ChosenFrom(rows, 12, {"Video", "Audio"}, false), "Audio");
    // The empty keyword occurs in every name.
    EXPECT_EQ(ChosenFrom({{"", "5"}}, 4, {"Video", "Audio"}, false), "Video");
}

// The endings dropped here are s, ion and ment ("Tools" to "Tool", "Mention" to "Ment",
// "Management" to "Manage"). The row whose weight is not a whole number and the empty keyword are
// left out, but a weight of 0 is kept.
TEST(KeywordSearchRules, ShortenedKeywordsAndWeights) {
    KeywordSearch search;
    search.rows = {{"Tools", "10"},  {"Compression", "-7"}, {"Management", "3"},
                   {"Classes", "1"}, {"Gases", "x"},        {"", "4"},
                   {"Mention", "2"}, {"Suites", "0"}};
    const std::vector<KeywordSearch::Keyword> expected = {{"Tool", 10},  {"Compress", -7}, {"Manage", 3},
                                                          {"Classe", 1}, {"Ment", 2},      {"Suite", 0}};
    EXPECT_EQ(search.Keywords(), expected);
    // Keywords works on a copy: the typed rows stay as they are.
    EXPECT_EQ(search.rows.size(), 8u);
    // A default search holds kRowCount rows.
    EXPECT_EQ(KeywordSearch().rows.size(), static_cast<size_t>(KeywordSearch::kRowCount));
}

TEST(KeywordSearchRules, ClassWordsAreRunsOfAsciiLetters) {
    // Any character outside A–Z and a–z ends a word, so punctuation, digits and other bytes split
    // words, and repeated words are kept.
    EXPECT_EQ(KeywordSearch::ClassWords("Business::Office Suites & Tools"),
              (Lines{"Business", "Office", "Suites", "Tools"}));
    EXPECT_EQ(KeywordSearch::ClassWords("Games & Entertainment::Strategy & War Games"),
              (Lines{"Games", "Entertainment", "Strategy", "War", "Games"}));
    EXPECT_EQ(KeywordSearch::ClassWords("Development::C / C++ / C#"), (Lines{"Development", "C", "C", "C"}));
    EXPECT_EQ(KeywordSearch::ClassWords("Utilit\xE0::Anti-Virus2go"),
              (Lines{"Utilit", "Anti", "Virus", "go"}));
    EXPECT_TRUE(KeywordSearch::ClassWords("").empty());
}

TEST(KeywordSearchRules, DialogOrderIsScoreThenNameInReverse) {
    // Score descending, then names in reverse order ignoring case: Gamma, delta, Beta. Best
    // ignores this order and takes the top score.
    const std::vector<Candidate> found = {{"Beta", 20}, {"alpha", 30}, {"Gamma", 20}, {"delta", 20}};
    const std::vector<Candidate> expected = {{"alpha", 30}, {"Gamma", 20}, {"delta", 20}, {"Beta", 20}};
    EXPECT_EQ(KeywordSearch::DialogOrder(found), expected);
    EXPECT_EQ(KeywordSearch::Best(found)->name, "alpha");
    EXPECT_EQ(KeywordSearch::SelectedMessage(3), "3 categories has been selected automatically.");
}

// A small site database; grid order: alpha, Chosen, mu, NoCats is left
// out (no categories), Zeta.
class KeywordSearchSites : public ::testing::Test {
protected:
    // Scores with these rows: alpha's "File Compress" 20, Zeta's "Audio & Video" 20 and "Developer
    // Tools" 16, mu's name 0; Chosen (table[3]) is given "Other" so it is never searched.
    void SetUp() override {
        test::WriteIndex(home.Root(), {{"Zeta", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"alpha", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"NoCats", {"<CATEGORIES>NO</CATEGORIES>"}},
                                       {"Chosen", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"mu", {"<CATEGORIES>YES</CATEGORIES>"}}});
        test::WritePackage(home.Root(), "Zeta",
                           {{"cat", {"Audio & Video", "a", "Developer Tools", "d", "Games & Fun", "g"}}});
        test::WritePackage(home.Root(), "alpha", {{"cat", {"Utilities", "u", "File Compress", "c"}}});
        test::WritePackage(home.Root(), "NoCats", {{"cat", {"Audio Video", "x"}}});
        test::WritePackage(home.Root(), "Chosen", {{"cat", {"Audio Video", "x", "Other", "o"}}});
        test::WritePackage(home.Root(), "mu", {{"cat", {"Nothing Here", "n"}}});
        test::LoadWholeTable(table);
        ASSERT_EQ(table.Count(), 5);
        table[3].Category = "Other";
        search.rows[0] = {"Audio", "10"};
        search.rows[1] = {"Video", "10"};
        search.rows[2] = {"Compression", "20"};
        search.rows[3] = {"Tools", "16"};
    }
    // Looks the site up by name, because table indices follow the index order, not the grid order.
    const std::string& Category(const std::string& site) const {
        return table[table.FindDBIndex(site)].Category;
    }
    bool IsChosen(const std::string& site) const { return IsCategoryChosen(Category(site)); }

    test::TempDataFolder home;
    SiteTable table{DataFolder(home.Root()), home.Root() / "Temp00001"};
    KeywordSearch search;
};

TEST_F(KeywordSearchSites, WithoutConfirmationTheBestIsTakenAndCounted) {
    // Without confirmation, no callback is needed; the best name is stored and counted as
    // automatic.
    search.options.confirm = false;
    const auto result = search.Run(table);
    // Choices come in grid order, each with the score and confirmed false.
    const std::vector<KeywordSearch::Choice> expected = {{"alpha", "File Compress", 20, false},
                                                         {"Zeta", "Audio & Video", 20, false}};
    EXPECT_EQ(result.choices, expected);
    EXPECT_EQ(result.automatic, 2);
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(Category("Chosen"), "Other"); // "Audio Video" would score 20
    EXPECT_NE(Category("NoCats"), "Audio Video");
    EXPECT_FALSE(IsChosen("mu"));
    // A second search changes nothing: every site that qualifies is chosen.
    EXPECT_TRUE(search.Run(table).choices.empty());
}

TEST_F(KeywordSearchSites, AChosenSiteIsUntouchedWhateverTheOptions) {
    for (bool confirm : {false, true})
        for (bool onlyIfNone : {false, true}) {
            // Each pass restores the fixture's choices; Zeta's "Games & Fun" scores 0 but is still
            // never replaced, even with onlyIfNoCategory off.
            table[3].Category = "Other";
            table[0].Category = "Games & Fun";
            search.options = {confirm, onlyIfNone, 15};
            std::vector<std::string> asked;
            // The callback receives the site, its candidates in dialog order and the confirmation
            // flag, and returns an answer with the name to take.
            search.Run(table, [&](const std::string& site, const std::vector<Candidate>& c, bool&) {
                asked.push_back(site);
                return KeywordSearch::Decision{Answer::Confirm, c.front().name};
            });
            EXPECT_EQ(Category("Chosen"), "Other");
            EXPECT_EQ(Category("Zeta"), "Games & Fun");
            for (const auto& site : asked) EXPECT_TRUE(site != "Chosen" && site != "Zeta") << site;
            // A confirming pass chooses alpha, so it is reset for the next pass to search it
            // again.
            table[1].Category = "-";
        }
}

TEST_F(KeywordSearchSites, ConfirmationAsksInGridOrderAndCountsNothing) {
    struct Asked {
        std::string site;
        std::vector<Candidate> candidates;
    };
    std::vector<Asked> asked;
    // Zeta: "Developer Tools" scores 16 with Tools 16; the dialog lists it
    // after "Audio & Video" (20).
    const auto result =
        search.Run(table, [&](const std::string& site, const std::vector<Candidate>& c, bool&) {
            asked.push_back({site, c});
            // Taking the last candidate stores the lower-scoring "Developer Tools"; confirmed
            // choices do not count as automatic.
            return KeywordSearch::Decision{Answer::Confirm, c.back().name};
        });
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].site, "alpha");
    EXPECT_EQ(asked[0].candidates, (std::vector<Candidate>{{"File Compress", 20}}));
    EXPECT_EQ(asked[1].site, "Zeta");
    EXPECT_EQ(asked[1].candidates, (std::vector<Candidate>{{"Audio & Video", 20}, {"Developer Tools", 16}}));
    EXPECT_EQ(Category("Zeta"), "Developer Tools");
    EXPECT_EQ(result.automatic, 0);
    ASSERT_EQ(result.choices.size(), 2u);
    EXPECT_TRUE(result.choices[1].confirmed);
}

TEST_F(KeywordSearchSites, SkipLeavesTheSiteCloseStops) {
    int calls = 0;
    // Skip leaves alpha unchosen and goes on to Zeta, so the callback runs twice.
    auto result = search.Run(table, [&](const std::string&, const std::vector<Candidate>&, bool&) {
        ++calls;
        return KeywordSearch::Decision{Answer::Skip, {}};
    });
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(result.choices.empty());
    EXPECT_FALSE(IsChosen("alpha"));

    calls = 0;
    // Close stops at the first site without storing the name it returned, so Zeta is never asked.
    result = search.Run(table, [&](const std::string&, const std::vector<Candidate>& c, bool&) {
        ++calls;
        return KeywordSearch::Decision{Answer::Close, c.front().name};
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(IsChosen("alpha"));
    EXPECT_FALSE(IsChosen("Zeta"));
}

TEST_F(KeywordSearchSites, UncheckingConfirmationInTheDialogMakesTheRestAutomatic) {
    int calls = 0;
    const auto result =
        search.Run(table, [&](const std::string&, const std::vector<Candidate>& c, bool& confirm) {
            ++calls;
            confirm = false;
            return KeywordSearch::Decision{Answer::Confirm, c.front().name};
        });
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(search.options.confirm); // copied back to the window's option
    EXPECT_EQ(Category("alpha"), "File Compress");
    EXPECT_EQ(Category("Zeta"), "Audio & Video");
    EXPECT_EQ(result.automatic, 1);
}

TEST_F(KeywordSearchSites, AutoSelectUsesTheClassAndRestoresTheOptions) {
    // An empty class gives no result, chooses nothing and leaves the rows empty.
    KeywordSearch fresh;
    fresh.options = {true, false, 40};
    EXPECT_FALSE(fresh.AutoSelect(table, "").has_value());
    EXPECT_FALSE(IsChosen("Zeta"));
    EXPECT_TRUE(fresh.rows[0].keyword.empty());

    // Audio 10, Multimedia 10, Video 10, Tools 10: "Audio & Video" 20.
    const auto result = fresh.AutoSelect(table, "Audio & Multimedia::Video Tools");
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->automatic, 1);
    EXPECT_EQ(Category("Zeta"), "Audio & Video");
    // The run used its own settings: with the stored Min. Score of 40, a score of 20 would not
    // have been enough, yet Zeta was chosen, and the stored options are back afterwards.
    EXPECT_EQ(fresh.options, (KeywordSearch::Options{true, false, 40}));
    // The class words fill the first rows with weight 10 each, and the rows after them stay empty.
    EXPECT_EQ(fresh.rows[0], (Row{"Audio", "10"}));
    EXPECT_EQ(fresh.rows[3], (Row{"Tools", "10"}));
    EXPECT_EQ(fresh.rows[4], (Row{}));

    // A changed class: the grid keeps the keywords of the first run.
    table[0].Category = "-";
    // The rows are no longer empty, so the new class is not used; the old keywords score 0 in
    // alpha's names, and Zeta keeps its choice.
    const auto again = fresh.AutoSelect(table, "System Utilities::File Compression");
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(fresh.rows[0], (Row{"Audio", "10"}));
    EXPECT_EQ(Category("Zeta"), "Audio & Video");
    EXPECT_FALSE(IsChosen("alpha"));
}

} // namespace
} // namespace quillon
