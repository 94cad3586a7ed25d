#pragma once
// The scoring search behind "Keyword Search" and "Auto-Select": weighted
// keyword rows, each keyword shortened by its ending, scored against the
// category names of every site that has categories and no choice yet.
// A name scores the sum of the weights of the keywords occurring in it; the
// names scoring above 0 and above the Min. Score are the candidates, and the
// highest (the first on equal scores) is chosen, or the user confirms one.
//
// The rows and the options are the search window's and live as long as
// the program: a KeywordSearch object is created once and kept.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

class SiteTable;

class KeywordSearch {
public:
    static constexpr std::string_view kWindowTitle = "Searching for Categories...";
    static constexpr std::string_view kKeywordHeader = "Keyword";
    static constexpr std::string_view kWeightHeader = "Weight";
    static constexpr std::string_view kConfirmOption = "Confirm each category selection manually";
    static constexpr std::string_view kOnlyIfNoneOption = "Do the search only if no category selected";
    static constexpr std::string_view kMinScoreLabel = "Min. Score:";
    static constexpr std::string_view kHint =
        "Enter up to 20 keywords and a weight for each keyword. Quillon will use weight values "
        "to determine the best possible category for chosen keywords. You can use negative "
        "weight value in order to exclude unwanted keywords.";
    static constexpr std::string_view kClose = "Close";
    static constexpr std::string_view kStart = "Start the Search";
    static constexpr std::string_view kNoClassError = "You must select Category Class first.";
    static constexpr std::string_view kSelectedSuffix = " categories has been selected automatically.";
    // The weight every word of the PAD Category Class gets.
    static constexpr std::string_view kClassWeight = "10";
    static constexpr int kRowCount = 19;
    static constexpr int kDefaultMinScore = 15;

    // One row of the keyword grid as the user typed it.
    struct Row {
        std::string keyword;
        std::string weight;
        bool operator==(const Row&) const = default;
    };

    struct Options {
        bool confirm = true; // "Confirm each category selection manually"
        bool onlyIfNoCategory = true; // "Do the search only if no category selected"
        int minScore = kDefaultMinScore;
        bool operator==(const Options&) const = default;
    };

    // A row that takes part, its keyword shortened.
    struct Keyword {
        std::string text;
        int weight = 0;
        bool operator==(const Keyword&) const = default;
    };

    struct Candidate {
        std::string name;
        std::int64_t score = 0;
        bool operator==(const Candidate&) const = default;
    };

    // The user's answer in the "Categories Found" dialog.
    enum class Answer {
        Confirm,
        Skip,
        Close
    };
    struct Decision {
        Answer answer = Answer::Close;
        std::string name; // the selected candidate, for Confirm
    };
    // Asks about one site: its name, the candidates in the dialog's order;
    // confirm is the confirmation option, which the dialog may change.
    using Confirmer = std::function<Decision(const std::string& site,
                                             const std::vector<Candidate>& candidates, bool& confirm)>;

    // A category the search set.
    struct Choice {
        std::string site;
        std::string category;
        std::int64_t score = 0;
        bool confirmed = false; // confirmed in the dialog (not counted)
        bool operator==(const Choice&) const = default;
    };
    struct Result {
        std::vector<Choice> choices; // in the order the sites were searched
        int automatic = 0; // the counter of automatic choices
        bool stopped = false; // "Close" in the dialog
    };

    KeywordSearch();

    std::vector<Row> rows; // kRowCount rows
    Options options;

    // Fills the grid from the PAD Category Class when the first keyword is
    // empty: each word of the class, in order and repeats kept, goes into
    // the next row with the weight "10" (rows beyond the words keep their
    // text). Gives true when it filled the grid.
    bool PrepareFromClass(std::string_view categoryClass);

    // The rows that take part, their keywords shortened: a keyword that is
    // not empty (or any keyword when onlyIfNoCategory is off) with a weight
    // that is a whole number.
    std::vector<Keyword> Keywords() const;

    // The search over the sites with categories, in the Category grid's
    // order; sites whose Category is chosen are never changed. With the
    // confirm option and a confirmer, each site's candidates are offered to
    // it; otherwise the best candidate is taken.
    Result Run(SiteTable& table, const Confirmer& confirmer = {});

    // Auto-Select: the grid prepared from the class as when the window is
    // shown, then a search without confirmation, only on sites without a
    // choice and with Min. Score 15; the options are restored afterwards.
    // None when no class is chosen (nothing is changed then).
    std::optional<Result> AutoSelect(SiteTable& table, std::string_view categoryClass);

    // --- The rules, one by one ------------------------------------------
    // The words of a PAD Category Class: runs of the letters A-Z and a-z.
    static Lines ClassWords(std::string_view categoryClass);
    // A whole number (blanks around it allowed, optional sign); none else.
    static std::optional<int> ParseWeight(std::string_view weight);
    // The keyword without its ending, compared with exact case: "ment",
    // else "ion", else "s".
    static std::string Shorten(std::string_view keyword);
    // Whether keyword occurs in name, ignoring the case of A-Z. The name is
    // scanned from left to right; after a partial match fails, scanning
    // resumes at the character where it failed, so an occurrence that
    // overlaps a failed partial match is not found. An empty keyword occurs
    // in every name.
    static bool Occurs(std::string_view name, std::string_view keyword);
    static std::int64_t Score(std::string_view name, const std::vector<Keyword>& keywords);
    // The names scoring above 0 and above threshold, in list order.
    static std::vector<Candidate> Candidates(const Lines& names, const std::vector<Keyword>& keywords,
                                             int threshold);
    // The highest score; the first on equal scores. None for no candidate.
    static std::optional<Candidate> Best(const std::vector<Candidate>& candidates);
    // The dialog's order: score from high to low, equal scores by name in
    // reverse alphabetical order.
    static std::vector<Candidate> DialogOrder(std::vector<Candidate> candidates);
    // "N categories has been selected automatically."
    static std::string SelectedMessage(int count);
};

} // namespace quillon
