#pragma once
// Value maps of a site package: line pairs of a label (an option of the
// site's form in the site's words) and a value (what the form sends for
// it). These functions choose a pair; the template variables read the maps
// and turn the choice into a value. All texts are code page byte strings.
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

struct MapPair {
    std::string label;
    std::string value;
};

// Lines 1 and 2 form the first pair, 3 and 4 the second, ...; an odd last
// line is ignored.
std::vector<MapPair> MapPairs(const Lines& lines);

// The outcome of a choice: the chosen pair's index, or failed (a map
// without pairs, or a label that had to be a number and was not).
struct MapChoice {
    int index = -1;
    bool failed = false;
    bool Chose() const { return !failed && index >= 0; }
};

// The number of tokens that occur in the label (ContainsNoCase); every
// entry of the list counts, so a token listed twice counts twice. Empty
// tokens never count.
int LabelScore(std::string_view label, const Lines& tokens);
// The best-label choice: the first pair with the greatest score (the first
// pair when no label scores). bestScore, when given, receives that score.
MapChoice BestLabelChoice(const std::vector<MapPair>& pairs, const Lines& tokens, int* bestScore = nullptr);

// .siz: labels are whole byte counts; the pair with the greatest threshold
// not above bytes (a later equal threshold wins), else the first pair.
MapChoice SizeChoice(const std::vector<MapPair>& pairs, long long bytes);
// .exp: labels are whole numbers or ranges "a-b" (inclusive); the last pair
// whose label matches the key (compared as text with the numbers written in
// decimal), else the first pair.
MapChoice ExpireChoice(const std::vector<MapPair>& pairs, std::string_view key);
// .exb: the value after the first label (lines 1, 3, 5, ...) containing the
// key; with the key "Date" and no match, the search is repeated with
// "Either/Or". Empty when nothing matches.
std::string ExpireBaseValue(const Lines& lines, std::string_view key);

// --- Token lists -------------------------------------------------------------------
// |OSSupportSelect| from the long systems list; ntLabels tells whether some
// label of the map contains "NT3" or "NT4".
Lines OsSelectTokens(std::string_view systemsLong, bool ntLabels);
// |OSSupportSelectM|.
Lines OsMultiTokens(std::string_view systemsLong, bool ntLabels);
// Whether some label of the pairs contains "NT3" or "NT4".
bool HasNtLabels(const std::vector<MapPair>& pairs);
Lines InstallTokens(std::string_view installSupport);
// The three passes of |ProgramTypeSelect| (pass 1 to 3).
Lines TypeTokens(std::string_view programType, int pass);
// The token of |CountrySelect| and |StateSelect|.
std::string CountryToken(std::string_view country);
Lines ReleaseTokens(std::string_view releaseStatus);
// First three letters, upper-cased, of each comma-separated language.
Lines LanguageTokens(std::string_view languages);

// A whole number: optional blanks around an optional '-' and digits.
bool ParseWholeNumber(std::string_view text, long long& value);

} // namespace quillon
