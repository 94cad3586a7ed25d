#pragma once
// How the chosen systems and languages are stored in product.dat, and the
// country and state rules applied before company data is written.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/ChoiceList.h"
#include "core/text/TextHelpers.h"

namespace quillon {

// The stored token of one operating-system entry ("Windows XP" -> "WinXP").
std::string OsToken(std::string_view entry);
// The chosen entries' tokens joined by ",".
std::string OsSupportToText(const ChoiceList& systems);
// Chooses the entries the stored value names; never unchooses. Each
// comma-separated name chooses the entries whose token (OsToken) it equals,
// letter case ignored; a name equal to no token chooses the entries with
// the longest token it contains. So whatever OsSupportToText wrote reopens
// as it was chosen, as long as the entries' tokens differ.
void ApplyOsSupportText(ChoiceList& systems, std::string_view value);

// The chosen languages joined by "," without blanks.
std::string LanguagesToText(const ChoiceList& languages);
// Chooses the languages the stored value names (nothing when the value ends
// with a comma). A name the list lacks is appended as a chosen entry; the
// appended names are returned.
Lines ApplyLanguagesText(ChoiceList& languages, std::string_view value);

// Removes up to three trailing occurrences of ch.
std::string TrimTrailingChar(std::string text, char ch, int times = 3);

// "england" anywhere or "GB" (any case) -> "United Kingdom" (when ukRule);
// then "united" and "state" anywhere, or "USA"/"US" (any case) -> "USA",
// with the state passed through StateLookup of states.dat in dataFolder.
void NormaliseCountry(std::string& country, std::string& state,
                      const std::filesystem::path& dataFolder, bool ukRule = true);

} // namespace quillon
