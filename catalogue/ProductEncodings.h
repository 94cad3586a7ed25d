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
// The tokens a PAD file gives an entry: the PAD 4.0 token(s) where the
// stored token is another ("Windows 7" -> "Win7 x32,Win7 x64", "Windows 10"
// -> "Win10"), else the stored token (OsToken). ApplyOsSupportText reads
// each back as the entry.
std::string PadOsToken(std::string_view entry);
// Chooses the entries the stored value (or a PAD file's Program_OS_Support)
// names; never unchooses. Each comma-separated name chooses the entries
// whose token (OsToken) it equals, letter case ignored; else the entries a
// PAD token of any published version stands for ("Win2000", "Win7 x64",
// "WinVista", "Win10", "MS-DOS", "iOS"), adding such an entry when the list
// lacks it; else the entries with the longest token or PAD token it
// contains ("Windows Vista Starter", "Win10 x64"). So whatever
// OsSupportToText or PadOsToken wrote reopens as it was chosen, as long as
// the entries' tokens differ.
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
void NormaliseCountry(std::string& country, std::string& state, const std::filesystem::path& dataFolder,
                      bool ukRule = true);

} // namespace quillon
