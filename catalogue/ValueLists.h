#pragma once
// The fixed value lists of the product record. A list field holds the
// chosen entry's text, or the empty text when none is chosen; the date
// parts hold their placeholder ("Day", "Month", "Year") while unset.
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"

namespace quillon {

const Lines& ProgramTypeList();
const Lines& ReleaseStatusList();
const Lines& InstallSupportList();
const Lines& ExpiryUnitList();
const Lines& DayList(); // "Day", "01" .. "31"
const Lines& MonthList(); // "Month", "January" .. "December"
const Lines& YearList(); // "Year", five years ahead .. "1997"
const Lines& CurrencyList(); // 163 three-letter codes
const Lines& PadSpecificCategoryList();
const Lines& CodeTypeList(); // "Single", "Personal", "Complex"
// The language names the Add Language dialogs offer.
const Lines& DescriptionLanguageNames();
// The state names the editor offers for State/Province.
const Lines& StateSuggestions();

inline constexpr std::string_view kDayPlaceholder = "Day";
inline constexpr std::string_view kMonthPlaceholder = "Month";
inline constexpr std::string_view kYearPlaceholder = "Year";

// The entry of list equal to value (exactly, or without regard to ASCII
// letter case when noCase is set); the first such entry. Empty when none.
std::string MatchEntry(const Lines& list, std::string_view value, bool noCase = false);
// Position of text in list (0-based), -1 when it is not an entry.
int EntryIndex(const Lines& list, std::string_view text);

} // namespace quillon
