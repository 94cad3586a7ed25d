// quillon-cli categories auto and show, run as the built program on a data
// folder whose site database is a few small category lists.
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/CliRunner.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

// Outcome of one program run; code stays -1 until a run fills it in.
struct Result {
    int code = -1;
    std::string out;
};

// stderrToo: the error lines are read as well, after the output.
Result Cli(const std::vector<std::string>& args, bool stderrToo = false) {
    // RunCli runs the built program; stderr is added only on request, so tests that compare out
    // exactly never see error lines by accident.
    const test::CliResult ran = test::RunCli(args);
    return {ran.code, stderrToo ? ran.out + ran.err : ran.out};
}

// A data folder seeded as at a first start, then given its own site
// database; grid order: alpha, Chosen, Zeta (NoCats has no categories).
class CategoriesCli : public ::testing::Test {
protected:
    // The company is added first so the data folder is seeded; removing Sites afterwards drops the
    // seeded database, leaving only the four sites written below.
    void SetUp() override {
        ASSERT_EQ(Run({"company", "add", "Acme"}).code, 0);
        std::filesystem::remove_all(home.Root() / "Sites");
        // The index lists Zeta before alpha, yet Show prints alpha first, so the printed order
        // comes from sorting names without regard to case, not from the index.
        test::WriteIndex(home.Root(), {{"Zeta", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"alpha", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"NoCats", {"<CATEGORIES>NO</CATEGORIES>"}},
                                       {"Chosen", {"<CATEGORIES>YES</CATEGORIES>"}}});
        // Each cat list alternates a name line and a value line; only the names ("Audio & Video",
        // "Developer Tools", "Games & Fun") are scored by auto.
        test::WritePackage(
            home.Root(), "Zeta",
            {{"cat", {"Audio & Video", "a", "Developer Tools", "d", "Games & Fun", "g"}}, {"sub", {"page"}}});
        test::WritePackage(
            home.Root(), "alpha",
            {{"cat", {"Utilities", "u", "File Compress", "c", "Mississippi", "m"}}, {"sub", {"page"}}});
        // NoCats has a list, but its index entry says NO, so its "Audio Video" never appears in
        // Show and is never chosen.
        test::WritePackage(home.Root(), "NoCats", {{"cat", {"Audio Video", "x"}}, {"sub", {"page"}}});
        test::WritePackage(home.Root(), "Chosen",
                           {{"cat", {"Audio Video", "x", "Other", "o"}}, {"sub", {"page"}}});
        // Every Product(...) call below names Acme and Rocket, so this product must exist before
        // any of them run.
        ASSERT_EQ(Run({"product", "new", "--company", "Acme", "--name", "Rocket", "--version", "1.0"}).code,
                  0);
        // Giving Chosen a choice up front lets each test check that auto leaves an existing choice
        // alone, even though "Audio Video" would score 20.
        ASSERT_EQ(Run(Product("sites", "choose", {"Chosen=Other"})).code, 0);
    }

    // Prepends --home so every run reads and writes this fixture's temporary folder.
    Result Run(std::vector<std::string> args, bool stderrToo = false) {
        args.insert(args.begin(), {"--home", home.Root().string()});
        return Cli(args, stderrToo);
    }
    // Builds "group command --company Acme --product Rocket" followed by the extra arguments.
    static std::vector<std::string> Product(const std::string& group, const std::string& command,
                                            const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {group, command, "--company", "Acme", "--product", "Rocket"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    // One line per site with categories: the site name, a tab, then the choice or "-".
    std::string Show() { return Run(Product("categories", "show")).out; }
    // When no --keyword is given, auto takes its keywords from this class.
    void SetClass(const std::string& categoryClass) {
        ASSERT_EQ(Run(Product("product", "set", {"Program_Category_Class=" + categoryClass})).code, 0);
    }

    test::TempDataFolder home;
};

TEST_F(CategoriesCli, AutoTakesTheClassChoosesSavesAndShows) {
    // Before any auto run, only Chosen has a choice.
    EXPECT_EQ(Show(), "alpha\t-\nChosen\tOther\nZeta\t-\n");
    // Audio, Multimedia, Video, Tools, 10 each: "Audio & Video" scores 20,
    // "Developer Tools" 10; Chosen's "Audio Video" would score 20.
    SetClass("Audio & Multimedia::Video Tools");
    // Without options, the keywords come from the words of the class just set.
    const Result r = Run(Product("categories", "auto"));
    EXPECT_EQ(r.code, 0);
    // One tab-separated line per site chosen (site, name, score), then the count; alpha's names
    // contain none of the class words.
    EXPECT_EQ(r.out, "Zeta\tAudio & Video\t20\n1 categories has been selected automatically.\n");
    EXPECT_EQ(Show(), "alpha\t-\nChosen\tOther\nZeta\tAudio & Video\n");
    // Nothing left to choose.
    EXPECT_EQ(Run(Product("categories", "auto")).out, "0 categories has been selected automatically.\n");
    // A choice changed by hand afterwards is kept.
    ASSERT_EQ(Run(Product("sites", "choose", {"Zeta=Games & Fun"})).code, 0);
    EXPECT_EQ(Show(), "alpha\t-\nChosen\tOther\nZeta\tGames & Fun\n");
}

TEST_F(CategoriesCli, KeywordRulesOnTheCommandLine) {
    // Any --keyword replaces the class, so none of these class words take part in scoring.
    SetClass("Business::Office Suites & Tools"); // not used when keywords are given
    struct Case {
        std::string what;
        std::vector<std::string> options;
        std::string out;
    } cases[] = {
        {"Compression matches Compress", {"--keyword", "Compression=20"}, "alpha\tFile Compress\t20\n"},
        {"Tools matches Tool", {"--keyword", "Tools=20"}, "Zeta\tDeveloper Tools\t20\n"},
        {"one keyword of 10 is not enough", {"--keyword", "Audio=10"}, ""},
        {"the same keyword twice counts twice",
         {"--keyword", "Audio=10", "--keyword", "Audio=10"},
         "Zeta\tAudio & Video\t20\n"},
        {"a score equal to the Min. Score is not enough",
         {"--keyword", "Audio=10", "--keyword", "Video=10", "--min-score", "20"},
         ""},
        {"a lower Min. Score", {"--keyword", "Audio=10", "--min-score", "9"}, "Zeta\tAudio & Video\t10\n"},
        {"the highest score wins",
         {"--keyword", "Audio=10", "--keyword", "Video=10", "--keyword", "Games=30"},
         "Zeta\tGames & Fun\t30\n"},
        {"-100 excludes a name",
         {"--keyword", "Audio=10", "--keyword", "Video=10", "--keyword", "Games=30", "--keyword", "Fun=-100"},
         "Zeta\tAudio & Video\t20\n"},
        {"the first of equal scores",
         {"--keyword", "e=20"},
         "alpha\tUtilities\t20\nZeta\tAudio & Video\t20\n"},
        // "issip" occurs in "Mississippi" from its 5th letter, inside the
        // partial match "issis" that fails on the 6th.
        {"the scan misses an overlapping occurrence", {"--keyword", "issip=20"}, ""},
        {"an occurrence after a failed partial match", {"--keyword", "ssipp=20"}, "alpha\tMississippi\t20\n"},
    };
    // Each case starts with alpha and Zeta at "-", because the reset at the end of the loop undoes
    // the previous case's choices.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = Run(Product("categories", "auto", c.options));
        EXPECT_EQ(r.code, 0);
        // The expected count is the number of lines in the expected output, so an empty
        // expectation means "0 categories has been selected automatically."
        const int count = static_cast<int>(std::count(c.out.begin(), c.out.end(), '\n'));
        EXPECT_EQ(r.out, c.out + std::to_string(count) + " categories has been selected automatically.\n");
        // The chosen site is never changed.
        EXPECT_NE(Show().find("Chosen\tOther\n"), std::string::npos);
        // Resets alpha and Zeta so the next case sees the same unchosen sites.
        ASSERT_EQ(Run(Product("sites", "choose", {"alpha=-", "Zeta=-"})).code, 0);
    }
}

TEST_F(CategoriesCli, RefusalsAndBadArguments) {
    // No class and no keywords.
    Result r = Run(Product("categories", "auto"), true);
    // A refusal exits with 1, while bad arguments below exit with 2.
    EXPECT_EQ(r.code, 1);
    // out holds stdout followed by stderr here, so this also checks that nothing else was printed.
    EXPECT_EQ(r.out, "You must select Category Class first.\n");
    struct Case {
        std::vector<std::string> options;
    } bad[] = {
        {{"--keyword", "Audio=ten"}},
        {{"--keyword", "Audio=1.5"}},
        {{"--keyword", "Audio"}},
        {{"--keyword", "=10"}},
        {{"--min-score", "high"}},
        {{"--min-score", "1", "--min-score", "2"}},
        {{"extra"}},
    };
    // The first option of the case is printed to show which one failed.
    for (const auto& c : bad)
        EXPECT_EQ(Run(Product("categories", "auto", c.options)).code, 2) << c.options[0];
    std::vector<std::string> twenty;
    // Twenty well-formed --keyword options, k0=1 to k19=1, are still rejected with code 2.
    for (int i = 0; i < 20; ++i) twenty.insert(twenty.end(), {"--keyword", "k" + std::to_string(i) + "=1"});
    EXPECT_EQ(Run(Product("categories", "auto", twenty)).code, 2);
    // An unknown product is an argument error.
    EXPECT_EQ(Run({"categories", "show", "--company", "Acme", "--product", "Nope"}).code, 2);
    // An unknown categories command is an argument error too.
    EXPECT_EQ(Run({"categories", "pick"}).code, 2);
    // None of the refused or rejected runs changed any site's choice.
    EXPECT_EQ(Show(), "alpha\t-\nChosen\tOther\nZeta\t-\n");
}

} // namespace
} // namespace quillon
