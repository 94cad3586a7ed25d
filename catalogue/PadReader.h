#pragma once
// Reading a PAD file (root element XML_DIZ_INFO) into the product record.
// The file is not parsed as a tree: it is turned into lines, and every line
// is tested for the opening tags of the elements the reader knows, as the
// product files are. These functions touch neither the disk (except
// ReadPadFile) nor the catalogue; PadImport builds the import actions on them.
#include <filesystem>
#include <string>
#include <string_view>

#include "catalogue/ProductRecord.h"
#include "core/text/CodePage.h"
#include "core/text/TextHelpers.h"

namespace quillon {

// A field of a PAD file whose value held characters the code page lacks
// (only a UTF-8 file can hold them); they were replaced by '?', or, in
// Program_Language, the languages holding them were left out.
struct PadLoss {
    std::string field; // the PAD element; LANGUAGE.TAG for a description
    Unconvertible lost;
};
using PadLosses = std::vector<PadLoss>;

// The lines of a PAD file, ready for the reader.
struct PadText {
    Lines lines; // split at every line break, entities decoded
    bool utf8 = false; // values are UTF-8 (else code page bytes)
    // The file was well-formed XML: the lines are its elements, one line
    // per element without child elements and one line for the opening and
    // the closing tag of every other, and each value stands in values,
    // named in its line by a mark (PadValueMark) between the tags.
    bool xml = false;
    std::vector<std::string> values; // UTF-8, as the parser decoded them
};

// The mark a line of a parsed file holds in place of values[index].
std::string PadValueMark(size_t index);
// text with every value mark replaced by its value.
std::string ResolvePadValues(const PadText& pad, std::string_view text);

// The host of the reseller that serves ShareIt! order pages; an order page
// address naming it carries the product number as PRODUCT[number].
inline constexpr std::string_view kShareItResellerHost = "element5.com";

// The file's bytes as the reader takes them: a UTF-16 file (byte-order mark,
// or an XML declaration in UTF-16) is converted to UTF-8, a UTF-8
// byte-order mark is dropped. *utf8 tells whether the result is known to
// be UTF-8 because of a byte-order mark or the conversion.
std::string PadFileBytes(std::string_view raw, bool* utf8 = nullptr);

// The PAD file test on bytes: joined without line breaks, they contain
// (any letter case) "Program_Name", "Program_Version", "XML_DIZ_INFO",
// "Company_Name" and "Primary_Download_URL".
bool LooksLikePadText(std::string_view bytes);

// Prepares the lines of a PAD file. A well-formed file is parsed as XML
// (PadXml): its elements become lines as PadText says, so that the rules
// of the line reading decide which element gives which value while the
// values are what the XML holds (CDATA sections, references decoded once,
// "<Tag >" and values spanning lines). Any other file is read as lines:
//  - lines end at CR LF, CR or LF;
//  - a line that holds several elements is split before each further
//    element (so that a file written on one line is read element by
//    element);
//  - the file is UTF-8 when a byte-order mark says so, when its first line
//    names the encoding "UTF-8" (any case, in quotation marks), or when it
//    declares no encoding at all and its bytes are valid UTF-8 (the XML
//    default); otherwise it is in the code page;
//  - entities are decoded: &quot; &apos; &amp; and numeric character
//    references (except those of '<', '>' and control characters, which
//    the line reading could not hold).
PadText PreparePadText(std::string_view raw);
// The same from a file; a missing file gives no lines.
PadText ReadPadFile(const std::filesystem::path& path);

// The entity decoding of PreparePadText for one line.
std::string DecodePadEntities(std::string_view line, bool utf8);

// The value of a plain element that starts on line index: TagContent of the
// line; when the line lacks the closing tag and the following lines hold
// text only up to a line with the closing tag, that text too (lines trimmed
// and joined by one blank). Converted to the code page for a UTF-8 file;
// *lost tells what the code page could not hold.
std::string PadElementValue(const PadText& pad, size_t index, std::string_view element,
                            Unconvertible* lost = nullptr);

// The last Program_Name and Company_Name values of the file, trimmed of
// blanks at both ends, and what of them the code page could not hold.
struct PadNames {
    std::string programName;
    std::string companyName;
    Unconvertible programNameLost;
    Unconvertible companyNameLost;
};
PadNames PrescanPad(const PadText& pad);

// The main pass: every line in order is applied to the record through the
// element mapping (the description block, Distribution_Permissions and
// EULA consume the lines of their values). The record is not cleared
// first. Gives the language names appended to the record's language list.
// *losses receives, in file order, the fields whose final values lost
// characters (the English descriptions included: they are stored in the
// code page, so the record gets them as they will be stored).
Lines ApplyPadText(ProductRecord& record, const PadText& pad, PadLosses* losses = nullptr);

// The affiliate identifiers an order page address carries (the line that
// holds Application_Order_URL).
void ApplyOrderPageIdentifiers(ProductRecord& record, std::string_view line);

// "3" and "03" -> "March"; a month name is kept; other values as they are.
std::string PadMonthName(std::string_view value);
// "7" -> "07"; other values as they are.
std::string PadDay(std::string_view value);

} // namespace quillon
