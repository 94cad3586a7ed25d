#include <gtest/gtest.h>

#include "categories/CategoryLists.h"

namespace quillon {
namespace {

TEST(CategoryLists, NamesAreTheOddLinesInOrder) {
    struct Case {
        Lines pairs;
        Lines names;
    } cases[] = {
        {{}, {}},
        {{"Games", "10"}, {"Games"}},
        {{"Games", "10", "Audio", "20"}, {"Games", "Audio"}},
        // A trailing name without its value still counts as a name.
        {{"Games", "10", "Audio"}, {"Games", "Audio"}},
        {{"", "1", "Utilities", ""}, {"", "Utilities"}},
    };
    for (const auto& c : cases) EXPECT_EQ(CategoryNamesOf(c.pairs), c.names);
}

TEST(CategoryLists, NameTestIsExactAndIgnoresValueLines) {
    const Lines pairs = {"Games - Action", "12", "Internet", "Games"};
    EXPECT_TRUE(IsCategoryName(pairs, "Games - Action"));
    EXPECT_TRUE(IsCategoryName(pairs, "Internet"));
    EXPECT_FALSE(IsCategoryName(pairs, "games - action")); // case matters
    EXPECT_FALSE(IsCategoryName(pairs, "Games")); // a value line only
    EXPECT_FALSE(IsCategoryName(pairs, "12"));
    EXPECT_FALSE(IsCategoryName(pairs, ""));
}

TEST(CategoryLists, PairedValueSearchesEveryLine) {
    const Lines list = {"Audio", "Internet", "Internet", "77", "Last"};
    struct Case {
        std::string name;
        std::optional<std::string> value;
    } cases[] = {
        {"Audio", "Internet"},
        // The value line of "Audio" equals the name "Internet" and is found
        // first, so its follower (the name line) is taken.
        {"Internet", "Internet"},
        {"77", "Last"},
        {"Last", std::nullopt}, // no line after it
        {"audio", std::nullopt}, // exact comparison
        {"Missing", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PairedValue(list, c.name), c.value) << c.name;
}

} // namespace
} // namespace quillon
