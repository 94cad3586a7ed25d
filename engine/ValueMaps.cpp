/*
 * Chooses a pair from a site's value maps and builds the token lists that drive the choice.
 * MapPairs turns a member's lines into label/value pairs. BestLabelChoice scores each label
 * against a token list from one of the token builders, while SizeChoice and ExpireChoice read
 * labels as numbers through ParseWholeNumber. Each choice returns a MapChoice whose failed flag
 * marks an empty map or a label that would not parse. Matching is case-insensitive substring
 * matching through ContainsNoCase, so a token also scores against any longer label that contains
 * it.
 */
#include "engine/ValueMaps.h"

#include <charconv>

namespace quillon {

// The loop condition i + 1 < size stops before a lone trailing line, so five lines give two pairs.
std::vector<MapPair> MapPairs(const Lines& lines) {
    std::vector<MapPair> pairs;
    pairs.reserve(lines.size() / 2);
    for (size_t i = 0; i + 1 < lines.size(); i += 2) pairs.push_back({lines[i], lines[i + 1]});
    return pairs;
}

int LabelScore(std::string_view label, const Lines& tokens) {
    int score = 0;
    for (const auto& token : tokens)
        if (!token.empty() && ContainsNoCase(label, token)) ++score;
    return score;
}

MapChoice BestLabelChoice(const std::vector<MapPair>& pairs, const Lines& tokens, int* bestScore) {
    MapChoice choice;
    // Starting below zero lets the first pair win even when every label scores 0, and the strict
    // comparison keeps the earlier pair on a tie. Example: tokens {"XP", "2000"} against labels
    // "Windows 98", "Windows XP/2000", "XP" score 0, 2, 1, so index 1 is chosen.
    int best = -1;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int score = LabelScore(pairs[i].label, tokens);
        if (score > best) {
            best = score;
            choice.index = static_cast<int>(i);
        }
    }
    if (bestScore) *bestScore = best;
    choice.failed = pairs.empty();
    return choice;
}

// Only blanks are trimmed, not tabs; from_chars must then consume all the rest, so "12kb" or "1 2"
// fail, as does a number beyond the range of long long.
bool ParseWholeNumber(std::string_view text, long long& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') return false;
    auto [end, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && end == last;
}

MapChoice SizeChoice(const std::vector<MapPair>& pairs, long long bytes) {
    MapChoice choice;
    if (pairs.empty()) {
        choice.failed = true;
        return choice;
    }
    // best is read only after an index is chosen, so its initial 0 never decides; >= lets a later
    // equal threshold win. Example: labels "0", "1000000", "5000000" with bytes 2500000 choose
    // index 1.
    long long best = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        long long threshold;
        // One unparsable label fails the whole choice, even after an earlier pair already matched.
        if (!ParseWholeNumber(pairs[i].label, threshold)) {
            choice.failed = true;
            return choice;
        }
        if (threshold <= bytes && (choice.index < 0 || threshold >= best)) {
            best = threshold;
            choice.index = static_cast<int>(i);
        }
    }
    if (choice.index < 0) choice.index = 0;
    return choice;
}

namespace {

// The key matches n when it is n written in decimal.
bool KeyIs(std::string_view key, long long n) { return key == std::to_string(n); }

} // namespace

MapChoice ExpireChoice(const std::vector<MapPair>& pairs, std::string_view key) {
    MapChoice choice;
    if (pairs.empty()) {
        choice.failed = true;
        return choice;
    }
    long long keyNumber = 0;
    // A key counts as a number only when written exactly in its decimal form, so " 7" or "07"
    // never falls inside a range, although ParseWholeNumber accepts both.
    const bool keyIsNumber = ParseWholeNumber(key, keyNumber) && KeyIs(key, keyNumber);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const std::string& label = pairs[i].label;
        const auto dash = label.find('-');
        bool matches = false;
        // dash > 0 keeps a label such as "-5" as a single negative number rather than a range with
        // an empty start.
        if (dash != std::string::npos && dash > 0) {
            long long from, to;
            if (!ParseWholeNumber(std::string_view(label).substr(0, dash), from) ||
                !ParseWholeNumber(std::string_view(label).substr(dash + 1), to)) {
                choice.failed = true;
                return choice;
            }
            matches = keyIsNumber && from <= keyNumber && keyNumber <= to;
        } else {
            long long single;
            if (!ParseWholeNumber(label, single)) {
                choice.failed = true;
                return choice;
            }
            // The label is normalised to decimal before the text comparison, so label "07" matches
            // key "7", while key "07" matches no single label.
            matches = KeyIs(key, single);
        }
        // There is no break, so the last matching pair wins. Example: key "30" against labels "7",
        // "14", "15-60", "30" chooses index 3; key "90" matches nothing and gets index 0.
        if (matches) choice.index = static_cast<int>(i);
    }
    if (choice.index < 0) choice.index = 0;
    return choice;
}

std::string ExpireBaseValue(const Lines& lines, std::string_view key) {
    auto search = [&lines](std::string_view k, std::string& out) {
        if (k.empty()) return false;
        for (size_t i = 0; i < lines.size(); i += 2) {
            if (ContainsNoCase(lines[i], k)) {
                // A label on an odd last line still counts as found and gives an empty value,
                // which also stops the "Either/Or" retry.
                out = i + 1 < lines.size() ? lines[i + 1] : std::string();
                return true;
            }
        }
        return false;
    };
    std::string value;
    if (search(key, value)) return value;
    if (key == "Date" && search("Either/Or", value)) return value;
    return {};
}

namespace {

bool Has(std::string_view list, std::string_view part) { return ContainsNoCase(list, part); }

struct Rename {
    std::string_view part;
    std::string_view token;
};

// These six are also the first six entries of kPalmTokens, which OsMultiTokens relies on when it
// loops over indexes 0 to 5.
constexpr std::string_view kPalmEarly[] = {"Palm OS 1.0", "Palm OS 2.0", "Palm OS 2.1",
                                           "Palm OS 3.0", "Palm OS 3.1", "Palm OS 3.2"};
constexpr Rename kPalmTokens[] = {{"Palm OS 1.0", "PalmOS10"}, {"Palm OS 2.0", "PalmOS20"},
                                  {"Palm OS 2.1", "PalmOS21"}, {"Palm OS 3.0", "PalmOS30"},
                                  {"Palm OS 3.1", "PalmOS31"}, {"Palm OS 3.2", "PalmOS32"},
                                  {"Palm OS 4.0", "PalmOS40"}, {"Palm OS 5", "PalmOS5"}};
constexpr std::string_view kMacs[] = {"Mac 68k", "Mac PPC", "Mac OS X", "Mac Other"};
// Because matching is by substring, a list naming "OS/2 Warp 4" also contains "OS/2" and "OS/2
// Warp" and yields all three tokens.
constexpr Rename kOs2Tokens[] = {{"OS/2", "OS/2"}, {"OS/2 Warp", "OS/2Warp"}, {"OS/2 Warp 4", "OS/2Warp4"}};
constexpr Rename kMacTokens[] = {
    {"Mac 68k", "Mac68k"}, {"Mac PPC", "MacPPC"}, {"Mac OS X", "MacOSX"}, {"Mac Other", "MacOther"}};

void AddWhen(Lines& tokens, std::string_view list, std::string_view part, std::string_view token) {
    if (Has(list, part)) tokens.emplace_back(token);
}

bool AnyOf(std::string_view list, std::initializer_list<std::string_view> parts) {
    for (auto p : parts)
        if (Has(list, p)) return true;
    return false;
}

bool AnyMac(std::string_view list) {
    for (auto m : kMacs)
        if (Has(list, m)) return true;
    return false;
}

bool AnyEarlyPalm(std::string_view list) {
    for (auto p : kPalmEarly)
        if (Has(list, p)) return true;
    return false;
}

// With ntLabels, "4.x" and "3.x" give both spellings, "NT4"/"NT 4" and "NT3"/"NT 3", so labels
// written either way score; otherwise only "WinNT" gives a plain "NT".
void AddNtTokens(Lines& tokens, std::string_view list, bool ntLabels) {
    if (ntLabels) {
        AddWhen(tokens, list, "4.x", "NT4");
        AddWhen(tokens, list, "3.x", "NT3");
        AddWhen(tokens, list, "4.x", "NT 4");
        AddWhen(tokens, list, "3.x", "NT 3");
    } else {
        AddWhen(tokens, list, "WinNT", "NT");
    }
}

} // namespace

bool HasNtLabels(const std::vector<MapPair>& pairs) {
    for (const auto& p : pairs)
        if (ContainsNoCase(p.label, "NT3") || ContainsNoCase(p.label, "NT4")) return true;
    return false;
}

// Each token is one entry for LabelScore, so an item that adds several tokens weighs more: "Mac OS
// X" adds "MacOSX", "Mac OS X" and "Mac_OS". The part "s 2003" ties "2003" to text such as
// "Windows 2003".
Lines OsSelectTokens(std::string_view list, bool ntLabels) {
    Lines t;
    AddWhen(t, list, "3.1x", "3.1");
    AddWhen(t, list, "95", "95");
    AddWhen(t, list, "Windows CE", "CE");
    AddWhen(t, list, "98", "98");
    AddWhen(t, list, "XP", "XP");
    AddWhen(t, list, "ME", "ME");
    AddWhen(t, list, "2000", "2000");
    AddWhen(t, list, "s 2003", "2003");
    AddWhen(t, list, "2000", "2k");
    for (const auto& r : kPalmTokens) AddWhen(t, list, r.part, r.token);
    AddWhen(t, list, "Windows Mobile", "Windows Mobile");
    if (AnyEarlyPalm(list)) t.emplace_back("Palm_OS");
    for (const auto& r : kOs2Tokens) AddWhen(t, list, r.part, r.token);
    AddWhen(t, list, "Pocket PC", "Pocket");
    if (Has(list, "Symbian")) {
        t.emplace_back("Symbian");
        t.emplace_back("CellPhone");
    }
    for (const auto& r : kMacTokens) AddWhen(t, list, r.part, r.token);
    for (const auto& r : kPalmTokens) AddWhen(t, list, r.part, r.part);
    for (const auto& r : kOs2Tokens) AddWhen(t, list, r.part, r.part);
    for (auto m : kMacs) AddWhen(t, list, m, m);
    if (AnyMac(list)) t.emplace_back("Mac_OS");
    for (std::string_view s : {"Unix", "Linux", "MS-DOS", "BEOS"}) AddWhen(t, list, s, s);
    if (AnyOf(list, {"95", "98", "ME"})) t.emplace_back("9x");
    AddNtTokens(t, list, ntLabels);
    return t;
}

// Unlike OsSelectTokens, only the six early Palm versions are renamed and kept, and the Windows
// versions are added under their own names, with "2003" needing no "s " before it.
Lines OsMultiTokens(std::string_view list, bool ntLabels) {
    Lines t;
    for (size_t i = 0; i < 6; ++i) AddWhen(t, list, kPalmTokens[i].part, kPalmTokens[i].token);
    if (AnyEarlyPalm(list)) t.emplace_back("Palm_OS");
    for (const auto& r : kOs2Tokens) AddWhen(t, list, r.part, r.token);
    AddWhen(t, list, "Pocket PC", "Pocket");
    AddWhen(t, list, "Windows Mobile", "Windows Mobile");
    if (Has(list, "Symbian")) {
        t.emplace_back("Symbian");
        t.emplace_back("CellPhone");
    }
    for (const auto& r : kMacTokens) AddWhen(t, list, r.part, r.token);
    if (AnyMac(list)) t.emplace_back("Mac_OS");
    for (auto p : kPalmEarly) AddWhen(t, list, p, p);
    for (const auto& r : kOs2Tokens) AddWhen(t, list, r.part, r.part);
    for (auto m : kMacs) AddWhen(t, list, m, m);
    for (std::string_view s : {"Unix", "Linux", "MS-DOS", "BEOS", "95", "98", "XP", "ME", "2000", "2003"})
        AddWhen(t, list, s, s);
    AddWhen(t, list, "2000", "2k");
    AddWhen(t, list, "Windows CE", "CE");
    AddWhen(t, list, "3.1x", "3.1");
    if (AnyOf(list, {"95", "98", "ME"})) t.emplace_back("9x");
    AddNtTokens(t, list, ntLabels);
    return t;
}

// "both" is listed twice, so a label containing it scores 2 from that word alone. Any text other
// than these four phrases gives an empty list, so every label scores 0 and the first pair is
// chosen.
Lines InstallTokens(std::string_view install) {
    if (SameTextNoCase(install, "Install and Uninstall"))
        return {"Install", "Uninstall", "and", "&", "both", "both"};
    if (SameTextNoCase(install, "Install Only")) return {"Install", "Only"};
    if (SameTextNoCase(install, "Uninstall Only")) return {"Uninstall", "Only"};
    if (SameTextNoCase(install, "No Install Support")) return {"No", "None", "Install"};
    return {};
}

Lines TypeTokens(std::string_view type, int pass) {
    auto is = [type](std::initializer_list<std::string_view> names) {
        for (auto n : names)
            if (SameTextNoCase(type, n)) return true;
        return false;
    };
    // Pass 2 keeps "Demo" apart from "Shareware"; pass 3 folds Commercial and Demo into
    // "Shareware". Other types give no tokens in passes 2 and 3.
    if (pass == 1) return {std::string(type)};
    if (pass == 2) {
        if (is({"Shareware", "Postcardware", "Crippleware"})) return {"Shareware"};
        if (is({"Commercial", "Demo"})) return {"Demo"};
        if (is({"Freeware", "Adware"})) return {"Free"};
        return {};
    }
    if (is({"Shareware", "Postcardware", "Commercial", "Demo", "Crippleware"})) return {"Shareware"};
    if (is({"Freeware", "Adware"})) return {"Free"};
    return {};
}

std::string CountryToken(std::string_view country) {
    if (SameTextNoCase(country, "UK") || ContainsNoCase(country, "kingdom")) return "United Kingdom";
    return std::string(country);
}

Lines ReleaseTokens(std::string_view status) {
    // The first word found in this order is the only token, so "New minor update" gives "minor".
    for (std::string_view word : {"minor", "major", "new", "beta", "alpha", "media"})
        if (ContainsNoCase(status, word)) return {std::string(word)};
    return {};
}

Lines LanguageTokens(std::string_view languages) {
    Lines tokens;
    size_t start = 0;
    // Using <= lets the text after the last comma be read; once no comma is left, start passes the
    // size and the loop ends. Example: "English, german,,Fr" gives "ENG", "GER", "FR", and the
    // empty item is skipped.
    while (start <= languages.size()) {
        size_t comma = languages.find(',', start);
        if (comma == std::string_view::npos) comma = languages.size();
        std::string item(languages.substr(start, comma - start));
        while (!item.empty() && item.front() == ' ') item.erase(0, 1);
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (!item.empty()) tokens.push_back(UpperCase(item.substr(0, 3)));
        start = comma + 1;
    }
    return tokens;
}

} // namespace quillon
