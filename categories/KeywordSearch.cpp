/*
 * Turns the keyword grid into shortened, weighted keywords and scores every listed name of each
 * eligible site with them. Run builds a Category grid for the site order and keeps sites that
 * already have a choice. For each remaining site it either asks the confirmer or takes the best
 * candidate, and records every choice in a Result. AutoSelect fills the grid from the PAD Category
 * Class and runs with fixed options, then puts the user's options back.
 */
#include "categories/KeywordSearch.h"

#include <algorithm>
#include <charconv>

#include "categories/CategoryChoice.h"
#include "categories/CategoryGrid.h"
#include "sites/SiteTable.h"

namespace quillon {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EndsWith(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && text.substr(text.size() - ending.size()) == ending;
}

} // namespace

KeywordSearch::KeywordSearch() : rows(kRowCount) {}

bool KeywordSearch::PrepareFromClass(std::string_view categoryClass) {
    // A non-empty first keyword makes this return false without touching any row, so typed
    // keywords are never overwritten.
    if (rows.empty() || !rows.front().keyword.empty()) return false;
    const Lines words = ClassWords(categoryClass);
    if (words.empty()) return false;
    // Words beyond the last row are dropped.
    for (std::size_t i = 0; i < words.size() && i < rows.size(); ++i)
        rows[i] = {words[i], std::string(kClassWeight)};
    return true;
}

std::vector<KeywordSearch::Keyword> KeywordSearch::Keywords() const {
    std::vector<Keyword> keywords;
    for (const Row& row : rows) {
        // With onlyIfNoCategory off, an empty keyword with a valid weight takes part, and because
        // an empty keyword occurs in every name, it adds its weight to all names.
        if (row.keyword.empty() && options.onlyIfNoCategory) continue;
        const auto weight = ParseWeight(row.weight);
        // A blank or non-numeric weight leaves the row out.
        if (!weight) continue;
        keywords.push_back({Shorten(row.keyword), *weight});
    }
    return keywords;
}

KeywordSearch::Result KeywordSearch::Run(SiteTable& table, const Confirmer& confirmer) {
    Result result;
    const std::vector<Keyword> keywords = Keywords();
    // The grid gets no site list. Its Fill also resets unlisted Categories to "-", which makes
    // those sites eligible below.
    CategoryGrid grid(table);
    grid.Fill();
    for (const CategoryGrid::Row& row : grid.Rows()) {
        // A site whose category is chosen is never changed.
        if (IsCategoryChosen(table[row.tableIndex].Category)) continue;
        const std::vector<Candidate> candidates =
            Candidates(SiteCategoryNames(table, row.tableIndex), keywords, options.minScore);
        if (candidates.empty()) continue;

        // confirm is passed by reference, so if the dialog clears it, the remaining sites of this
        // run are chosen automatically.
        if (options.confirm && confirmer) {
            const Decision decision = confirmer(row.siteName, DialogOrder(candidates), options.confirm);
            if (decision.answer == Answer::Close) {
                result.stopped = true;
                break;
            }
            if (decision.answer == Answer::Skip) continue;
            const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                             [&](const Candidate& c) { return c.name == decision.name; });
            // A decision naming no candidate is treated like a skip.
            if (chosen == candidates.end() || !ChooseCategory(table, row.tableIndex, chosen->name)) continue;
            result.choices.push_back({row.siteName, chosen->name, chosen->score, true});
            continue;
        }

        const auto best = Best(candidates);
        if (!ChooseCategory(table, row.tableIndex, best->name)) continue;
        result.choices.push_back({row.siteName, best->name, best->score, false});
        // Only automatic choices are counted; confirmed ones are recorded but not counted.
        ++result.automatic;
    }
    return result;
}

std::optional<KeywordSearch::Result> KeywordSearch::AutoSelect(SiteTable& table,
                                                               std::string_view categoryClass) {
    if (categoryClass.empty()) return std::nullopt;
    PrepareFromClass(categoryClass);
    const Options kept = options;
    // Confirmation off, only sites without a choice, Min. Score 15; Run gets no confirmer.
    options = {false, true, kDefaultMinScore};
    Result result = Run(table);
    // Only the options are restored; rows filled from the class stay filled.
    options = kept;
    return result;
}

Lines KeywordSearch::ClassWords(std::string_view categoryClass) {
    Lines words;
    std::string word;
    for (char c : categoryClass) {
        // Any non-letter, digits included, ends a word: "Audio & Multimedia::MP3" gives "Audio",
        // "Multimedia" and "MP".
        if (IsAsciiLetter(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

std::optional<int> KeywordSearch::ParseWeight(std::string_view weight) {
    while (!weight.empty() && (weight.front() == ' ' || weight.front() == '\t')) weight.remove_prefix(1);
    while (!weight.empty() && (weight.back() == ' ' || weight.back() == '\t')) weight.remove_suffix(1);
    // from_chars does not take a leading '+', so the sign is stripped here, and a digit must
    // follow, which makes "+-5" fail.
    if (!weight.empty() && weight.front() == '+') {
        weight.remove_prefix(1);
        if (weight.empty() || weight.front() < '0' || weight.front() > '9') return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(weight.data(), weight.data() + weight.size(), value);
    // Trailing text such as "12a", or a value outside the int range, gives none.
    if (error != std::errc() || end != weight.data() + weight.size()) return std::nullopt;
    return value;
}

std::string KeywordSearch::Shorten(std::string_view keyword) {
    // Only the first matching ending is removed: "Management" becomes "Manage", "Education"
    // becomes "Educat", "Games" becomes "Game".
    if (EndsWith(keyword, "ment"))
        keyword.remove_suffix(4);
    else if (EndsWith(keyword, "ion"))
        keyword.remove_suffix(3);
    else if (EndsWith(keyword, "s"))
        keyword.remove_suffix(1);
    return std::string(keyword);
}

bool KeywordSearch::Occurs(std::string_view name, std::string_view keyword) {
    if (keyword.empty()) return true;
    std::size_t matched = 0;
    for (char c : name) {
        if (FoldAscii(c) == FoldAscii(keyword[matched])) {
            ++matched;
        } else if (matched > 0) {
            // The partial match failed here: the scan goes on from this
            // character, which may start a new match.
            matched = FoldAscii(c) == FoldAscii(keyword[0]) ? 1 : 0;
        }
        // The check follows every character, so matched never indexes past the keyword's end.
        if (matched == keyword.size()) return true;
    }
    return false;
}

std::int64_t KeywordSearch::Score(std::string_view name, const std::vector<Keyword>& keywords) {
    std::int64_t score = 0;
    for (const Keyword& keyword : keywords)
        if (Occurs(name, keyword.text)) score += keyword.weight;
    return score;
}

std::vector<KeywordSearch::Candidate> KeywordSearch::Candidates(const Lines& names,
                                                                const std::vector<Keyword>& keywords,
                                                                int threshold) {
    std::vector<Candidate> candidates;
    for (const std::string& name : names) {
        const std::int64_t score = Score(name, keywords);
        // The score > 0 test matters only when the threshold is negative. With threshold 15, a
        // name scoring 20 is kept and one scoring 10 is dropped.
        if (score > 0 && score > threshold) candidates.push_back({name, score});
    }
    return candidates;
}

std::optional<KeywordSearch::Candidate> KeywordSearch::Best(const std::vector<Candidate>& candidates) {
    if (candidates.empty()) return std::nullopt;
    auto best = candidates.begin();
    for (auto it = candidates.begin(); it != candidates.end(); ++it)
        if (it->score > best->score) best = it;
    return *best;
}

std::vector<KeywordSearch::Candidate> KeywordSearch::DialogOrder(std::vector<Candidate> candidates) {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        const std::string upperA = UpperCase(a.name), upperB = UpperCase(b.name);
        // Equal scores fall back to names compared ignoring case, in descending order, then to the
        // exact names, also descending.
        if (upperA != upperB) return upperA > upperB;
        return a.name > b.name;
    });
    return candidates;
}

std::string KeywordSearch::SelectedMessage(int count) {
    return std::to_string(count) + std::string(kSelectedSuffix);
}

} // namespace quillon
