#pragma once
// Small pure text helpers on code page byte strings (std::string) and wide
// texts (std::u16string). Positions are 1-based; case folding is ASCII only
// unless a function says otherwise. None keeps state, except the decimal
// separator flag that start-up sets once.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

using Lines = std::vector<std::string>;

// Raised by conversions that pass their failure on (ParseDayMonYear).
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// --- Tags and entities ----------------------------------------------------
// The text between the first ">" and the following "<" of a tagged line
// (further ">" dropped).
std::string TagContent(std::string_view line);
std::string DecodeEntities(std::string_view text);
// DecodeEntities that also turns "&nbsp;" into a blank.
std::string DecodeEntitiesNbsp(std::string_view text);
std::string EncodeEntities(std::string_view text);
std::u16string EncodeEntities(std::u16string_view text);
// Every "&" doubled, so that a menu or caption shows it instead of an accelerator.
std::string DoubleAmpersands(std::string_view text);

// --- Cleaning ---------------------------------------------------------------
// "Remove invalid symbols": the text without , . / : and \, trimmed of
// blanks; what a company or product name becomes as a folder name.
std::string RIS(std::string_view text);
std::string TrimLeading(std::string_view text);
std::string TrimTrailing(std::string_view text);
std::string RemoveDoubleSpaces(std::string_view text);
std::u16string CollapseSpaces(std::u16string_view text);
// Upper case of ASCII and of the Cyrillic letters of code page 1251.
std::string UpperCyr(std::string_view text);
std::string Capitalize(std::string_view text);
std::string UpperCase(std::string_view text); // ASCII letters only
std::string LowerCase(std::string_view text); // ASCII letters only
bool SameTextNoCase(std::string_view a, std::string_view b);
bool AllCharsIn(std::string_view text, std::string_view set);
std::string KeepCharsIn(std::string_view text, std::string_view set);
bool ContainsNoCase(std::string_view text, std::string_view pattern);
// First 1-based position of pattern; -1 when absent or longer than the text;
// 0 for an empty pattern.
int PosNoCase(std::string_view text, std::string_view pattern);
// Keeps the first n-1 comma-separated items (n = 1 keeps one character);
// n < 1 gives the empty text.
std::u16string FirstItems(std::u16string_view text, int n);
std::string ShiftChars(std::string_view text);
// The offset ShiftChars adds to every byte.
constexpr int kShiftCharsOffset = 3;

// --- URL encoding -----------------------------------------------------------
std::string UrlEncode(std::string_view text, bool blanksAsPercent);
std::string SpacesToPercent20(std::string_view text);
// Cuts "http://" or "ftp://" (the first seven, respectively six, characters
// of a text starting with HTT or FTP in any case; "https://" and "ftps://"
// go whole). Any other text gives the empty text.
std::string CutScheme(std::string_view url);
// Percent-decoding (%XX -> byte; '+' is kept). Used on redirect locations.
std::string UrlDecode(std::string_view text);

// --- Numbers ----------------------------------------------------------------
std::string DotToComma(std::string_view text);
std::string CommaToDot(std::string_view text);
// The decimal separator flag: start-up tries to read "1,1" as a number in
// the user's locale and records whether the comma is the separator.
void SetDecimalComma(bool commaIsSeparator);
bool DecimalComma();
bool DetectDecimalComma(); // the start-up test, without side effects
std::string ToLocaleDecimal(std::string_view text);
std::string NormalizeNumber(std::string_view text);
long long DigitsToInt(std::string_view text);
std::string BytesToKB(std::string_view text);
// Two significant digits, always in plain (not exponent) notation, '.' as
// the separator: "1.5", "10", "120".
std::string BytesToMB(std::string_view text);

// --- Dates and boundaries ---------------------------------------------------
// "dd-Mon-yyyy" style texts (English or Windows-1251 Russian month names, or
// month numbers). Two-digit years below 50 are 20xx, others 19xx.
// Throws ConversionError when the result is not a date.
std::chrono::year_month_day ParseDayMonYear(std::string_view text);
// 29 hyphens followed by the local time as "mmddyyhhnnsszzz".
std::string MakeBoundary();

// --- Names from outside -----------------------------------------------------
// True when the text can be used as one path component: not empty, no '/',
// no '\\', no NUL, not "." or "..".
bool IsPlainFileName(std::string_view name);

} // namespace quillon
