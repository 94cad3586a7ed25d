// The text helpers and the code page conversions on any bytes, in both
// code pages the program offers, with the round trips they promise.
#include "core/text/CodePage.h"
#include "core/text/TextHelpers.h"
#include "fuzz/FuzzSupport.h"

using namespace quillon;

namespace {

// Each text helper runs on the raw input and its result is dropped, so a crash, hang or sanitizer
// report is the finding; only two properties below are checked.
void Helpers(std::string_view text) {
    (void)TagContent(text);
    (void)DecodeEntities(text);
    (void)DecodeEntitiesNbsp(text);
    (void)EncodeEntities(text);
    (void)DoubleAmpersands(text);
    (void)RIS(text);
    (void)TrimLeading(text);
    (void)TrimTrailing(text);
    (void)RemoveDoubleSpaces(text);
    (void)UpperCyr(text);
    (void)Capitalize(text);
    (void)UpperCase(text);
    (void)LowerCase(text);
    // The input is cut in two to feed the two-argument helpers: for 5 bytes, a gets the first 2
    // and b the last 3.
    const std::size_t half = text.size() / 2;
    const std::string_view a = text.substr(0, half), b = text.substr(half);
    (void)SameTextNoCase(a, b);
    (void)AllCharsIn(a, b);
    (void)KeepCharsIn(a, b);
    const bool contains = ContainsNoCase(b, a);
    const int pos = PosNoCase(b, a);
    // A negative position means not found, so PosNoCase must be negative exactly when
    // ContainsNoCase is false.
    if (contains != (pos >= 0)) fuzz::Broken("ContainsNoCase and PosNoCase disagree");
    (void)ShiftChars(text);
    (void)SpacesToPercent20(text);
    (void)CutScheme(text);
    // Encoding with the true flag and then decoding must give back every byte, NUL and high bytes
    // included.
    if (UrlDecode(UrlEncode(text, true)) != text) fuzz::Broken("UrlDecode does not undo UrlEncode");
    (void)UrlEncode(text, false);
    (void)DotToComma(text);
    (void)CommaToDot(text);
    (void)ToLocaleDecimal(text);
    (void)NormalizeNumber(text);
    (void)DigitsToInt(text);
    (void)BytesToKB(text);
    (void)BytesToMB(text);
    // Text that is not a date may throw ConversionError, which is expected; any other exception
    // ends the run as a finding.
    try {
        (void)ParseDayMonYear(text);
    } catch (const ConversionError&) {}
    (void)IsPlainFileName(text);
}

void Conversions(std::string_view bytes) {
    const std::u16string wide = ToWide(bytes);
    // Every byte of the active code page must map to a wide character and back unchanged.
    if (FromWide(wide) != bytes) fuzz::Broken("code page bytes do not survive ToWide and FromWide");
    (void)CollapseSpaces(wide);
    (void)EncodeEntities(std::u16string_view(wide));
    for (int n : {0, 1, 3, 12}) (void)FirstItems(wide, n);
    (void)CodePageToUtf8(bytes);

    // The same bytes as UTF-8 and as UTF-16 from outside.
    const bool valid = IsValidUtf8(bytes);
    const std::u16string strict = Utf8ToWide(bytes);
    // Only valid UTF-8 is held to the round trip; invalid input need only not crash.
    if (valid && WideToUtf8(strict) != bytes) fuzz::Broken("valid UTF-8 does not survive the round trip");
    const std::u16string lenient = Utf8ToWideLenient(bytes);
    if (valid && lenient != strict) fuzz::Broken("lenient and strict reading differ on valid UTF-8");
    Unconvertible lost;
    (void)Utf8ToCodePage(bytes, lost);
    (void)FromWide(lenient, lost);
    char32_t lacking = 0;
    const auto stored = FromWideStrict(lenient, &lacking);
    const auto first = FirstUnconvertible(lenient);
    // A stored result must exist exactly when no unconvertible character is found, so equal
    // has_value results mean the two disagree.
    if (stored.has_value() == first.has_value())
        fuzz::Broken("FromWideStrict and FirstUnconvertible disagree");
    if (first) {
        if (lacking != *first) fuzz::Broken("FromWideStrict names another character");
        (void)UnconvertibleMessage(*first);
    }
    // Byte pairs are read little-endian as UTF-16 units and an odd last byte is dropped: bytes
    // 0x41 0x00 give u'A'.
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
    (void)WideToUtf8(units);
    (void)FromWide(units, lost);
    (void)FirstUnconvertible(units);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Bytes(data, size);
    Helpers(text);
    // The code page is global state, so it is set back to CP1252 afterwards and every input starts
    // alike.
    for (const char* page : {"CP1252", "CP1251"}) {
        CodePage::Set(page);
        Conversions(text);
    }
    CodePage::Set("CP1252");
    return 0;
}
