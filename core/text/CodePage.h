#pragma once
// Conversions between the three text kinds Quillon handles:
//  - byte strings of the configured single-byte code page (std::string),
//  - wide texts in UTF-16 (std::u16string),
//  - UTF-8, which appears only at the edges (PAD files, description.dat,
//    the command line, the UI) and is returned in std::string by functions
//    whose name says so.
// All conversions go through iconv. The code page is process-wide and is
// chosen once at start from the settings; it may be changed at any time.
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

class CodePage {
public:
    // "CP1252" (the default) or "CP1251"; any single-byte code page iconv
    // knows is accepted. Returns false (and keeps the current one) for a
    // name iconv rejects or a multi-byte encoding.
    static bool Set(const std::string& name);
    static std::string Current();
};

// Code page bytes -> UTF-16. Bytes the code page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D in 1252) map to the C1 control of the same value,
// so that every byte string survives the round trip.
std::u16string ToWide(std::string_view text);
// UTF-16 -> code page bytes; a character the code page lacks becomes '?'.
// Only for texts where nothing can be lost (they came from the code page)
// or where the loss is intended; user text goes through the checked forms
// below.
std::string FromWide(std::u16string_view text);

// What a conversion to the code page could not keep.
struct Unconvertible {
    char32_t first = 0; // the first character the code page lacks
    size_t count = 0; // how many characters became '?'
    bool Any() const { return count > 0; }
};
// FromWide that also tells which characters became '?'. A character
// outside the BMP counts once; an unpaired surrogate counts as itself.
std::string FromWide(std::u16string_view text, Unconvertible& lost);
// The first character of text the code page lacks; nullopt when every
// character converts.
std::optional<char32_t> FirstUnconvertible(std::u16string_view text);
// UTF-16 -> code page bytes, refusing: nullopt when a character is not in
// the code page (*lacking then names the first one).
std::optional<std::string> FromWideStrict(std::u16string_view text, char32_t* lacking = nullptr);
// The message that refuses a character, in UTF-8, e.g.
//   "Ж" (U+0416) cannot be stored in the code page CP1252 (the Code_Page
//   setting in Prefs.ini)
// Control characters and surrogates are named by their number only.
std::string UnconvertibleMessage(char32_t character);
// "U+0416", "U+1F600".
std::string CodePointName(char32_t character);

// Strict UTF-8 -> UTF-16: a malformed or truncated sequence makes the whole
// result empty. Four-byte sequences become surrogate pairs.
std::u16string Utf8ToWide(std::string_view utf8);
// UTF-16 -> UTF-8; an unpaired surrogate becomes U+FFFD.
std::string WideToUtf8(std::u16string_view text);

// Code page <-> UTF-8 shortcuts (through UTF-16).
std::string CodePageToUtf8(std::string_view text);
std::string Utf8ToCodePage(std::string_view utf8);
// The same, telling what became '?' (malformed bytes count as U+FFFD).
std::string Utf8ToCodePage(std::string_view utf8, Unconvertible& lost);

// Appends one code point (up to U+10FFFF) to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t codePoint);

// Tolerant UTF-8 -> UTF-16 for outside input: malformed bytes become U+FFFD.
std::u16string Utf8ToWideLenient(std::string_view utf8);
// True when the bytes are well-formed UTF-8.
bool IsValidUtf8(std::string_view bytes);

} // namespace quillon
