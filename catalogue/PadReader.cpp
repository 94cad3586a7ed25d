/*
 * Turns a PAD file into values of a ProductRecord. PreparePadText first tries a full XML parse;
 * each leaf then becomes one line "<name>mark</name>" whose mark indexes pad.values, and
 * ResolvePadValues puts the text back. Otherwise the bytes are decoded (byte-order mark or
 * UTF-16), split at breaks and before each further tag, and entities are decoded per line.
 * ApplyPadText walks those lines: description, permission and EULA blocks have their own readers,
 * every other tag found in Mapping is converted by its How rule, and values that lose characters
 * in the code page are noted in PadLosses.
 */
#include "catalogue/PadReader.h"

#include <algorithm>
#include <array>

#include "catalogue/PadXml.h"
#include "catalogue/ProductEncodings.h"
#include "catalogue/ProductFields.h"
#include "catalogue/ValueLists.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

// A line of text that follows an unclosed element is taken into its value
// only this far; beyond it the element counts as having its opening line
// only.
constexpr size_t kMaxContinuationLines = 200;

// A blank is a space or tab only; IsSpace adds CR and LF, and IsLetter counts '_' so names like
// Program_Name pass.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

// Trims spaces and tabs only, leaving CR and LF; TrimSpace below trims line breaks as well.
std::string TrimBlanks(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && IsBlank(text[a])) ++a;
    while (b > a && IsBlank(text[b - 1])) --b;
    return std::string(text.substr(a, b - a));
}

std::string TrimSpace(std::string_view text) {
    size_t a = 0, b = text.size();
    while (a < b && IsSpace(text[a])) ++a;
    while (b > a && IsSpace(text[b - 1])) --b;
    return std::string(text.substr(a, b - a));
}

std::string Opening(std::string_view element) { return "<" + std::string(element) + ">"; }
std::string Closing(std::string_view element) { return "</" + std::string(element) + ">"; }

// Case-insensitive search for the whole opening tag anywhere in the line; the '>' keeps
// "Program_Name" from matching a longer tag that starts the same way, and a tag with attributes is
// not matched.
bool Holds(std::string_view line, std::string_view element) { return ContainsNoCase(line, Opening(element)); }

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A value of the file as code page text; *lost tells what became '?'.
std::string CodePageValue(std::string_view value, bool utf8, Unconvertible* lost = nullptr) {
    if (lost) *lost = {};
    // The value comes back unchanged, with nothing noted as lost, when the file is not UTF-8, the
    // value is ASCII, or its bytes are not valid UTF-8.
    if (!utf8 || IsAscii(value) || !IsValidUtf8(value)) return std::string(value);
    Unconvertible missing;
    std::string converted = Utf8ToCodePage(value, missing);
    if (lost) *lost = missing;
    return converted;
}

// Notes a field whose value lost characters. A field applied again replaces
// its note (its last value is the one kept) unless its values add up.
void NoteLoss(PadLosses* losses, std::string_view field, const Unconvertible& lost, bool adds) {
    // Example: Program_OS_Support (adds) losing 1 and then 2 characters gives one note with count
    // 3 and the first note's first character. A replacing field applied twice keeps only the note
    // of its last value, or none when that value lost nothing.
    if (!losses) return;
    auto it =
        std::find_if(losses->begin(), losses->end(), [&](const PadLoss& l) { return l.field == field; });
    if (it != losses->end() && !adds) {
        losses->erase(it);
        it = losses->end();
    }
    if (!lost.Any()) return;
    if (it == losses->end())
        losses->push_back({std::string(field), lost});
    else
        it->lost.count += lost.count;
}

// A description value of the file as wide text.
std::u16string WideValue(std::string_view value, bool utf8) {
    // Invalid UTF-8 in a UTF-8 file, and every value of a code page file, go through ToWide
    // instead.
    if (utf8 && IsValidUtf8(value)) return Utf8ToWide(value);
    return ToWide(value);
}

// Each pair of bytes is one UTF-16 unit in the given byte order, and an odd last byte is dropped.
// Example: little-endian bytes 41 00 give "A".
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        wide.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return WideToUtf8(wide);
}

// Lines end at CR LF, at a lone CR and at a lone LF.
Lines SplitAtBreaks(std::string_view text) {
    // Example: "a\r\nb\n\nc\r" gives "a", "b", "", "c"; empty lines inside are kept, and a final
    // break adds no empty line.
    Lines lines;
    std::string current;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(current));
            current.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current += c;
        }
    }
    if (!current.empty()) lines.push_back(std::move(current));
    return lines;
}

// True when the tag that ends at gt (the position of its '>') is an opening
// tag: not a closing, self-closing, declaration or comment tag.
bool EndsOpeningTag(std::string_view line, size_t gt) {
    // The nearest '<' at or before gt starts the tag. A '/' just before '>' marks a self-closing
    // tag, and '/', '?' or '!' after '<' mark closing, declaration and comment tags.
    const size_t lt = line.rfind('<', gt);
    if (lt == std::string_view::npos || lt + 1 >= line.size()) return false;
    const char first = line[lt + 1];
    if (first == '/' || first == '?' || first == '!') return false;
    return !(gt > 0 && line[gt - 1] == '/');
}

// Splits a line before every further element: at a '<' that follows a tag
// (blanks between allowed) and starts an opening tag, or starts a closing
// tag after a tag that was not an opening one. "<A>x</A><B>" and
// "</A></B>" are split; "<A></A>" (an empty element) is not.
void SplitElements(const std::string& line, Lines& out) {
    // p starts at 1 and stops before the last character, so a '<' at either end never splits.
    // Tracing "<A>x</A><B>": the '<' at 4 follows 'x', not a tag, so there is no split there; the
    // '<' at 8 follows '>' and starts "B", giving "<A>x</A>" and "<B>".
    size_t start = 0;
    for (size_t p = 1; p + 1 < line.size(); ++p) {
        if (line[p] != '<') continue;
        size_t q = p;
        while (q > start && IsBlank(line[q - 1])) --q;
        if (q == start || line[q - 1] != '>') continue;
        const char next = line[p + 1];
        // In "<A></A>", the '<' at 3 starts a closing tag right after the opening tag "<A>", so
        // EndsOpeningTag is true and the empty element stays whole.
        const bool split = IsLetter(next) || (next == '/' && !EndsOpeningTag(line, q - 1));
        if (!split) continue;
        out.push_back(line.substr(start, p - start));
        start = p;
    }
    out.push_back(line.substr(start));
}

// The lines of a value that may span several lines, from the line holding
// the opening tag up to the one holding the closing tag (or up to end).
struct Gathered {
    std::string text; // what stands between the tags
    size_t last = 0; // the last line taken
    bool multiLine = false;
};

// In XML mode the element is one line, and its value comes resolved from pad.values. In line mode,
// a closing tag on the same line gives a single-line value. Otherwise lines are joined with CR LF
// until one holds the closing tag, and an unclosed value runs to end - 1; multiLine is set
// whenever lines were joined.
Gathered GatherValue(const PadText& pad, size_t index, std::string_view element, size_t end) {
    const Lines& lines = pad.lines;
    if (pad.xml) {
        // One line per element; the value may hold line breaks of its own.
        const std::string value = ResolvePadValues(pad, TagContent(lines[index]));
        return {value, index, value.find_first_of("\r\n") != std::string::npos};
    }
    const std::string closing = Closing(element);
    if (ContainsNoCase(lines[index], closing)) return {TagContent(lines[index]), index, false};
    std::string joined = lines[index];
    size_t last = index;
    for (size_t j = index + 1; j < end; ++j) {
        const std::string& line = lines[j];
        const bool closes = ContainsNoCase(line, closing);
        joined += "\r\n";
        joined += line;
        last = j;
        if (closes) break;
    }
    return {TagContent(joined), last, true};
}

// A multi-line value as the record keeps it: '\n' between its lines, the
// indentation around it dropped.
std::string CleanValue(const Gathered& g) {
    // CR LF and lone CR become '\n', and a lone LF stays as it is. Only the ends are trimmed of
    // spaces, tabs and breaks, so indentation inside the value is kept.
    std::string text;
    text.reserve(g.text.size());
    for (size_t i = 0; i < g.text.size(); ++i) {
        if (g.text[i] == '\r') {
            if (i + 1 < g.text.size() && g.text[i + 1] == '\n') ++i;
            text += '\n';
        } else {
            text += g.text[i];
        }
    }
    return TrimSpace(text);
}

// Used for Keywords, Char_Desc_45 and Char_Desc_80, which the record keeps on one line: each '\n'
// becomes a space.
std::u16string OneLine(std::u16string text) {
    std::replace(text.begin(), text.end(), u'\n', u' ');
    return text;
}

// Example: limit 250 with a high surrogate at index 249 keeps 249 units, dropping the whole pair;
// the limit counts UTF-16 units, not characters.
std::u16string CutTo(std::u16string text, size_t limit) {
    if (text.size() <= limit) return text;
    // Never keep half of a surrogate pair.
    if (limit > 0 && text[limit - 1] >= 0xD800 && text[limit - 1] <= 0xDBFF) --limit;
    text.resize(limit);
    return text;
}

// Joins single-line values of one field with '\n'; the first value gets no leading break.
void AppendLine(std::u16string& text, const std::u16string& line) {
    if (!text.empty()) text += u'\n';
    text += line;
}

// "<German>" -> "German". Only a line that holds nothing but one opening tag
// names a language; anything else (closing tags, comments, text) names none.
std::string HeaderName(std::string_view line) {
    // Examples: "  <zh-CN>  " gives "zh-CN"; "</German>" starts with '/' and
    // "<Keywords>x</Keywords>" holds '<' and '/', so both give empty. A name starting with a digit
    // is refused as well.
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.size() < 3 || trimmed.front() != '<' || trimmed.back() != '>') return {};
    const std::string name = trimmed.substr(1, trimmed.size() - 2);
    if (!IsLetter(name[0])) return {};
    for (char c : name)
        if (!(IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.')) return {};
    return name;
}

// --- The description block -------------------------------------------------

constexpr std::array<std::string_view, 6> kDescriptionTags = {
    "Keywords", "Char_Desc_45", "Char_Desc_80", "Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"};

// The six values of a section, in kDescriptionTags order; applies them to
// the English set as they come (when english is set).
struct SectionValues {
    // Indexed like kDescriptionTags: 0 is Keywords and 5 is Char_Desc_2000; a tag the section
    // lacks stays empty.
    std::array<std::u16string, 6> values;
};

// Each line of [from, to) is checked against all six tags, and a value spanning lines moves j to
// its last line so those lines are not read again. Every value is collected for the caller; only
// the English section is also written into record.English here.
void ReadSection(ProductRecord& record, const PadText& pad, size_t from, size_t to, bool english,
                 SectionValues& collected, PadLosses* losses) {
    const Lines& lines = pad.lines;
    for (size_t j = from; j < to; ++j) {
        size_t last = j;
        for (size_t t = 0; t < kDescriptionTags.size(); ++t) {
            const std::string_view tag = kDescriptionTags[t];
            if (!Holds(lines[j], tag)) continue;
            const Gathered g = GatherValue(pad, j, tag, to);
            last = std::max(last, g.last);
            std::u16string value = WideValue(CleanValue(g), pad.utf8);
            // Keywords, Char_Desc_45 and Char_Desc_80 are flattened to one line.
            if (t < 3) value = OneLine(std::move(value));
            collected.values[t] = value;
            if (!english) continue;
            // The English descriptions are stored in the code page: the
            // record gets them as they will be stored.
            Unconvertible lost;
            // When the code page lacks characters, the value is replaced by its stored form, so
            // the record holds the same '?' a save would write.
            const std::string stored = FromWide(value, lost);
            if (lost.Any()) value = ToWide(stored);
            // Single-line long descriptions append, so their losses add up; every other tag
            // replaces its note.
            NoteLoss(losses, std::string(ProductRecord::kEnglish) + "." + std::string(tag), lost,
                     t >= 3 && !g.multiLine);
            DescriptionSet& set = record.English;
            switch (t) {
            case 0: set.Keywords = value; break;
            case 1: set.Char_Desc_45 = value; break;
            case 2: set.Char_Desc_80 = value; break;
            default: {
                static constexpr size_t kLimits[] = {250, 450, 2000};
                std::u16string DescriptionSet::*member = t == 3   ? &DescriptionSet::Char_Desc_250
                                                         : t == 4 ? &DescriptionSet::Char_Desc_450
                                                                  : &DescriptionSet::Char_Desc_2000;
                // A multi-line value replaces the field and is cut to its limit (2000 units for
                // Char_Desc_2000). Single-line values are appended with '\n' between them and are
                // not cut.
                if (g.multiLine)
                    set.*member = CutTo(value, kLimits[t - 3]);
                else
                    AppendLine(set.*member, value);
            }
            }
        }
        j = last;
    }
}

// Reads the block that starts at index; gives the last line it consumed.
size_t ReadDescriptions(ProductRecord& record, const PadText& pad, size_t index, PadLosses* losses) {
    const Lines& lines = pad.lines;
    const std::string blockEndTag = Closing("Program_Descriptions");
    // A block opened and closed on one line holds nothing, and the caller continues after it.
    if (ContainsNoCase(lines[index], blockEndTag)) return index;
    // blockEnd becomes the first later line holding the closing tag, or lines.size() when none
    // does; blockLimit then includes that closing line.
    size_t blockEnd = index + 1;
    while (blockEnd < lines.size() && !ContainsNoCase(lines[blockEnd], blockEndTag)) ++blockEnd;
    // The line that closes the block may still hold values.
    const size_t blockLimit = std::min(blockEnd + 1, lines.size());

    size_t i = index + 1;
    while (i < blockLimit) {
        const std::string name = HeaderName(lines[i]);
        // Lines that name no language (values, closing tags, text) and a nested
        // Program_Descriptions opening are stepped over.
        if (name.empty() || SameTextNoCase(name, "Program_Descriptions")) {
            ++i;
            continue;
        }
        const std::string closing = Closing(name);
        // A section runs to the line holding its closing tag, or to blockEnd when it is never
        // closed. sectionLimit includes the closing line but never goes past blockLimit.
        size_t sectionEnd = i + 1;
        while (sectionEnd < blockEnd && !ContainsNoCase(lines[sectionEnd], closing)) ++sectionEnd;
        const size_t sectionLimit = std::min(sectionEnd + 1, blockLimit);
        SectionValues values;
        // Only the section whose Capitalize(name) equals ProductRecord::kEnglish counts as English
        // and was written by ReadSection.
        const bool english = Capitalize(name) == ProductRecord::kEnglish;
        ReadSection(record, pad, i + 1, sectionLimit, english, values, losses);
        // Another language is stored only when all six of its values are non-empty; a section
        // missing any value is dropped. An existing set of that name is overwritten, and a name
        // FindLanguage resolves to English gets a new set of its own.
        if (!english) {
            const bool complete = std::all_of(values.values.begin(), values.values.end(),
                                              [](const std::u16string& v) { return !v.empty(); });
            if (complete) {
                DescriptionSet* set = record.FindLanguage(name);
                if (!set || set == &record.English) {
                    DescriptionSet added;
                    added.language = name;
                    record.furtherLanguages.push_back(std::move(added));
                    set = &record.furtherLanguages.back();
                }
                set->Keywords = values.values[0];
                set->Char_Desc_45 = values.values[1];
                set->Char_Desc_80 = values.values[2];
                set->Char_Desc_250 = values.values[3];
                set->Char_Desc_450 = values.values[4];
                set->Char_Desc_2000 = values.values[5];
            }
        }
        i = sectionLimit;
    }
    // Gives the closing line, or the file's last line when the block is never closed; the caller's
    // ++i then resumes after it.
    return std::min(blockEnd, lines.size() - 1);
}

// Distribution_Permissions and EULA: appended to their blocks.
size_t AppendPermissions(Lines& block, const PadText& pad, size_t index, std::string_view element,
                         PadLosses* losses) {
    // The value may run to the end of the file when its closing tag is missing; losses add up
    // because each block appends.
    const Gathered g = GatherValue(pad, index, element, pad.lines.size());
    Unconvertible lost;
    const std::string value = CodePageValue(CleanValue(g), pad.utf8, &lost);
    NoteLoss(losses, element, lost, true);
    // Each '\n'-separated piece becomes a line of the block, so "a\nb" appends "a" and "b"; an
    // empty value appends nothing.
    if (!value.empty()) {
        size_t start = 0;
        while (true) {
            const size_t nl = value.find('\n', start);
            block.push_back(value.substr(start, nl == std::string::npos ? nl : nl - start));
            if (nl == std::string::npos) break;
            start = nl + 1;
        }
    }
    return g.last;
}

// --- The element mapping --------------------------------------------------------

enum class How {
    Trimmed, // blanks trimmed at both ends
    // Kept exactly as read, blanks included.
    AsIs,
    Stored, // through the field's stored-value rule (lists, flags)
    Month, // month number or name, then the list
    Day, // one digit gets a leading "0", then the list
    Price, // "," -> "."
    IfNotEmpty, // affiliate identifiers
    // Any other value leaves the field as it was.
    Rate, // decimal integers only
    // Ticks systems in Program_OS_Support through ApplyOsSupportText.
    Systems,
    // Through ApplyLanguagesText; the names it adds are reported to the caller.
    Languages,
    FileSize, // "." and "," removed
    ChangeInfo, // appended as one line
    OrderPage, // as is, and the identifiers the address carries
};

// One row of Mapping: the PAD tag, its How rule, and either the record member written directly
// (text) or the field name ApplyStored looks up. Systems, Languages and ChangeInfo use neither.
struct PadElement {
    std::string_view element;
    How how;
    std::string ProductRecord::*text = nullptr;
    std::string_view field = {}; // the stored field for Stored, Month and Day
};

using R = ProductRecord;

// Built once on the first call. ApplyPadText tries every row against each line.
// Program_Specific_Category is stored under the field PAD_Specific_Category.
const std::vector<PadElement>& Mapping() {
    static const std::vector<PadElement> mapping = {
        {"Program_Name", How::Trimmed, &R::Program_Name},
        {"Program_Version", How::Trimmed, &R::Program_Version},
        {"Program_Release_Month", How::Month, nullptr, "Program_Release_Month"},
        {"Program_Release_Day", How::Day, nullptr, "Program_Release_Day"},
        {"Program_Release_Year", How::Stored, nullptr, "Program_Release_Year"},
        {"Limitations", How::AsIs, &R::Program_Limitations},
        {"Program_Cost_Dollars", How::Price, &R::Program_Cost_Dollars},
        {"Program_Cost_Other", How::Price, &R::Program_Cost_Other},
        {"Program_Cost_Other_Code", How::Stored, nullptr, "Program_Cost_Other_Code"},
        {"Program_Type", How::Stored, nullptr, "Program_Type"},
        {"Has_Expire_Info", How::Stored, nullptr, "Has_Expire_Info"},
        {"Expire_Count", How::AsIs, &R::Expire_Count},
        {"Expire_Based_On", How::Stored, nullptr, "Expire_Based_On"},
        {"Expire_Other_Info", How::AsIs, &R::Expire_Other_Info},
        {"Expire_Month", How::Month, nullptr, "Expire_Month"},
        {"Expire_Day", How::Day, nullptr, "Expire_Day"},
        {"Expire_Year", How::Stored, nullptr, "Expire_Year"},
        {"Affiliates_Regsoft_Product_ID", How::IfNotEmpty, &R::RegSoftAff},
        {"Affiliates_Regnow_Product_ID", How::IfNotEmpty, &R::RegNowAff},
        {"Affiliates_ShareIt_Product_ID", How::IfNotEmpty, &R::ShareItAff},
        {"Affiliates_ShareIt_Vendor_ID", How::IfNotEmpty, &R::ShareItCompanyAff},
        {"Affiliates_eSellerate_Vendor_ID", How::IfNotEmpty, &R::ESellerateCompanyAff},
        {"Affiliates_eSellerate_Product_ID", How::IfNotEmpty, &R::ESellerateAff},
        {"Affiliates_Regnow_Maximum_Commission_Rate", How::Rate, &R::RegNowCommission},
        {"Affiliates_Regsoft_Maximum_Commission_Rate", How::Rate, &R::RegSoftCommission},
        {"Affiliates_ShareIt_Maximum_Commission_Rate", How::Rate, &R::ShareItCommission},
        {"Affiliates_eSellerate_Maximum_Commission_Rate", How::Rate, &R::ESellerateCommission},
        {"Program_Release_Status", How::Stored, nullptr, "Program_Release_Status"},
        {"Program_Install_Support", How::Stored, nullptr, "Program_Install_Support"},
        {"Program_OS_Support", How::Systems},
        {"Program_Language", How::Languages},
        {"Program_System_Requirements", How::AsIs, &R::Program_System_Requirements},
        {"File_Size_Bytes", How::FileSize, &R::File_Size_Bytes},
        {"Program_Change_Info", How::ChangeInfo},
        {"Company_Name", How::Trimmed, &R::Company_Name},
        {"Address_1", How::AsIs, &R::Address_1},
        {"Address_2", How::AsIs, &R::Address_2},
        {"City_Town", How::AsIs, &R::City_Town},
        {"State_Province", How::AsIs, &R::State_Province},
        {"Zip_Postal_Code", How::AsIs, &R::Zip_Postal_Code},
        {"Country", How::AsIs, &R::Country},
        {"Company_WebSite_URL", How::AsIs, &R::Company_WebSite_URL},
        {"Contact_First_Name", How::AsIs, &R::Contact_First_Name},
        {"Contact_Last_Name", How::AsIs, &R::Contact_Last_Name},
        {"Contact_Email", How::AsIs, &R::Contact_Email},
        {"Author_First_Name", How::AsIs, &R::Author_First_Name},
        {"Author_Last_Name", How::AsIs, &R::Author_Last_Name},
        {"Author_Email", How::AsIs, &R::Author_Email},
        {"General_Email", How::AsIs, &R::General_Email},
        {"Support_Email", How::AsIs, &R::Support_Email},
        {"Sales_Email", How::AsIs, &R::Sales_Email},
        {"General_Phone", How::AsIs, &R::General_Phone},
        {"Support_Phone", How::AsIs, &R::Support_Phone},
        {"Sales_Phone", How::AsIs, &R::Sales_Phone},
        {"Fax_Phone", How::AsIs, &R::Fax_Phone},
        {"ASP_Member_Number", How::AsIs, &R::ASP_Member_Number},
        {"TPA_Member_ID", How::AsIs, &R::TPA_Member_ID},
        {"ASP_Member", How::Stored, nullptr, "ASP_Member"},
        {"TPA_Member", How::Stored, nullptr, "TPA_Member"},
        {"Application_Info_URL", How::AsIs, &R::Application_Info_URL},
        {"Application_Order_URL", How::OrderPage, &R::Application_Order_URL},
        {"Application_Screenshot_URL", How::AsIs, &R::Application_Screenshot_URL},
        {"Application_Icon_URL", How::AsIs, &R::Application_Icon_URL},
        {"Application_XML_File_URL", How::AsIs, &R::Application_XML_File_URL},
        {"Primary_Download_URL", How::AsIs, &R::Primary_Download_URL},
        {"Secondary_Download_URL", How::AsIs, &R::Secondary_Download_URL},
        {"Additional_Download_URL_1", How::AsIs, &R::Additional_Download_URL_1},
        {"Additional_Download_URL_2", How::AsIs, &R::Additional_Download_URL_2},
        {"Program_Specific_Category", How::Stored, nullptr, "PAD_Specific_Category"},
        {"Program_Category_Class", How::Stored, nullptr, "Program_Category_Class"},
    };
    return mapping;
}

// Empty text is not decimal, so an empty rate never overwrites.
bool IsDecimal(std::string_view text) { return !text.empty() && AllCharsIn(text, "0123456789"); }

// A tag FindProductField does not know is ignored.
void ApplyStored(ProductRecord& record, std::string_view fieldTag, std::string_view value) {
    if (const ProductField* field = FindProductField(fieldTag)) ApplyStoredValue(record, *field, value);
}

void ApplyElement(ProductRecord& record, const PadElement& e, const std::string& line,
                  const std::string& value, Lines& added) {
    switch (e.how) {
    case How::Trimmed: record.*e.text = TrimBlanks(value); break;
    case How::AsIs: record.*e.text = value; break;
    case How::Stored: ApplyStored(record, e.field, value); break;
    case How::Month: ApplyStored(record, e.field, PadMonthName(value)); break;
    case How::Day: ApplyStored(record, e.field, PadDay(value)); break;
    // Example: "9,95" becomes "9.95".
    case How::Price: {
        std::string price = value;
        std::replace(price.begin(), price.end(), ',', '.');
        record.*e.text = price;
        break;
    }
    case How::IfNotEmpty:
        if (!value.empty()) record.*e.text = value;
        break;
    // "30" is stored; "30%" or "" leaves the previous rate.
    case How::Rate:
        if (IsDecimal(value)) record.*e.text = value;
        break;
    case How::Systems: ApplyOsSupportText(record.Program_OS_Support, value); break;
    case How::Languages:
        for (auto& name : ApplyLanguagesText(record.Program_Language, value)) added.push_back(name);
        break;
    // Example: "1.234.567" or "1,234,567" becomes "1234567".
    case How::FileSize: {
        std::string size;
        for (char c : value)
            if (c != '.' && c != ',') size += c;
        record.*e.text = size;
        break;
    }
    // Each non-empty occurrence adds a line, so repeated tags accumulate.
    case How::ChangeInfo:
        if (!value.empty()) record.Program_Change_Info.push_back(value);
        break;
    case How::OrderPage:
        record.*e.text = value;
        // The address may have come from the lines after the tag.
        ApplyOrderPageIdentifiers(record, ContainsNoCase(line, Closing(e.element))
                                              ? line
                                              : Opening(e.element) + value + Closing(e.element));
        break;
    }
}

} // namespace

// --- Preparing the lines -----------------------------------------------------------

std::string PadFileBytes(std::string_view raw, bool* utf8) {
    // Without a recognised mark, utf8 stays false and the bytes come back unchanged. Example: FF
    // FE followed by 41 00 gives "A" with utf8 true.
    if (utf8) *utf8 = false;
    auto known = [&] {
        if (utf8) *utf8 = true;
    };
    if (StartsWith(raw, "\xEF\xBB\xBF")) {
        known();
        return std::string(raw.substr(3));
    }
    if (StartsWith(raw, "\xFF\xFE")) {
        known();
        return Utf16ToUtf8(raw.substr(2), false);
    }
    if (StartsWith(raw, "\xFE\xFF")) {
        known();
        return Utf16ToUtf8(raw.substr(2), true);
    }
    // UTF-16 without a byte-order mark: the declaration's "<?" tells.
    if (StartsWith(raw, std::string_view("<\0?\0", 4))) {
        known();
        return Utf16ToUtf8(raw, false);
    }
    if (StartsWith(raw, std::string_view("\0<\0?", 4))) {
        known();
        return Utf16ToUtf8(raw, true);
    }
    return std::string(raw);
}

// Line breaks are dropped first; then all five names must occur somewhere, in any letter case. Tag
// structure is not checked, so a mention of each name is enough.
bool LooksLikePadText(std::string_view bytes) {
    std::string joined;
    joined.reserve(bytes.size());
    for (char c : bytes)
        if (c != '\r' && c != '\n') joined += c;
    for (std::string_view tag :
         {"Program_Name", "Program_Version", "XML_DIZ_INFO", "Company_Name", "Primary_Download_URL"})
        if (!ContainsNoCase(joined, tag)) return false;
    return true;
}

// Only &quot;, &apos;, &amp; and numeric references are decoded; other entities such as &lt; are
// copied as written.
std::string DecodePadEntities(std::string_view line, bool utf8) {
    std::string out;
    out.reserve(line.size());
    for (size_t i = 0; i < line.size();) {
        if (line[i] != '&') {
            out += line[i++];
            continue;
        }
        const std::string_view rest = line.substr(i);
        if (StartsWith(rest, "&quot;")) {
            out += '"';
            i += 6;
            continue;
        }
        if (StartsWith(rest, "&apos;")) {
            out += '\'';
            i += 6;
            continue;
        }
        if (StartsWith(rest, "&amp;")) {
            out += '&';
            i += 5;
            continue;
        }
        // Example: "&#233;" reads three decimal digits, finds ';' at 5 and moves i by 6; "&#x41;"
        // reads hex 41 and gives "A". At most 8 digits are read, so cp cannot overflow before the
        // range check.
        if (StartsWith(rest, "&#")) {
            const bool hex = rest.size() > 2 && (rest[2] == 'x' || rest[2] == 'X');
            size_t p = hex ? 3 : 2;
            char32_t cp = 0;
            size_t digits = 0;
            for (; p < rest.size() && digits < 8; ++p, ++digits) {
                const char c = rest[p];
                int d = -1;
                if (c >= '0' && c <= '9')
                    d = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    d = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    d = c - 'A' + 10;
                if (d < 0) break;
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
            }
            const bool wellFormed = digits > 0 && p < rest.size() && rest[p] == ';';
            // Controls other than tab, '<', '>', surrogates and values above 0x10FFFF are never
            // decoded; such a reference stays as text.
            const bool holdable = (cp >= 0x20 || cp == '\t') && cp != '<' && cp != '>' && cp <= 0x10FFFF &&
                                  !(cp >= 0xD800 && cp <= 0xDFFF);
            if (wellFormed && holdable) {
                std::string decoded;
                // In a non-UTF-8 file, only BMP characters the code page holds are decoded;
                // otherwise decoded stays empty and the reference is kept.
                if (utf8) {
                    AppendUtf8(decoded, cp);
                } else if (cp < 0x10000) {
                    // A character the code page lacks stays a reference.
                    decoded = FromWideStrict(std::u16string(1, static_cast<char16_t>(cp))).value_or("");
                }
                if (!decoded.empty()) {
                    out += decoded;
                    i += p + 1;
                    continue;
                }
            }
        }
        // An '&' that was not decoded is copied alone, and scanning goes on at the next character.
        out += line[i++];
    }
    return out;
}

// The index into pad.values between \x01 and \x02; AddXmlLines puts it where the text goes, and
// ResolvePadValues swaps it back.
std::string PadValueMark(size_t index) { return "\x01" + std::to_string(index) + "\x02"; }

// Line-mode text comes back unchanged. A mark with no digits, a non-decimal character or an index
// past pad.values is copied as it stands; a valid mark with index 3 becomes pad.values[3].
std::string ResolvePadValues(const PadText& pad, std::string_view text) {
    if (!pad.xml) return std::string(text);
    std::string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '\x01') {
            const size_t end = text.find('\x02', i);
            if (end != std::string_view::npos) {
                size_t index = 0;
                bool digits = end > i + 1;
                for (size_t k = i + 1; k < end && digits; ++k) {
                    if (text[k] < '0' || text[k] > '9')
                        digits = false;
                    else
                        index = index * 10 + static_cast<size_t>(text[k] - '0');
                }
                if (digits && index < pad.values.size()) {
                    out += pad.values[index];
                    i = end + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

namespace {

// The lines of a parsed file (see PadText).
void AddXmlLines(const PadXmlNode& node, PadText& pad) {
    // A leaf becomes one line "<name>mark</name>" (no mark for empty text), so tag tests work as
    // on a line file while values keep their own breaks. A node with children gives its opening
    // line, its children's lines and its closing line; its own text is not kept.
    const std::string open = "<" + node.name + ">";
    const std::string close = "</" + node.name + ">";
    if (node.children.empty()) {
        std::string line = open;
        if (!node.text.empty()) {
            line += PadValueMark(pad.values.size());
            pad.values.push_back(node.text);
        }
        pad.lines.push_back(line + close);
        return;
    }
    pad.lines.push_back(open);
    for (const PadXmlNode& child : node.children) AddXmlLines(child, pad);
    pad.lines.push_back(close);
}

} // namespace

PadText PreparePadText(std::string_view raw) {
    // A file PadXml::Parse accepts is read in XML mode and counted as UTF-8; line mode handles
    // every other file.
    if (std::optional<PadXmlNode> root = PadXml::Parse(raw)) {
        PadText pad;
        pad.xml = true;
        pad.utf8 = true;
        AddXmlLines(*root, pad);
        return pad;
    }
    bool knownUtf8 = false;
    const std::string bytes = PadFileBytes(raw, &knownUtf8);
    PadText pad;
    for (const std::string& line : SplitAtBreaks(bytes)) SplitElements(line, pad.lines);

    const std::string first = pad.lines.empty() ? std::string() : pad.lines.front();
    const bool declaresUtf8 = ContainsNoCase(first, "\"UTF-8\"") || ContainsNoCase(first, "'UTF-8'");
    const bool declaresEncoding = ContainsNoCase(first, "<?xml") && ContainsNoCase(first, "encoding");
    // UTF-8 when a mark or UTF-16 said so, when the first line declares UTF-8, or when no encoding
    // is declared and all bytes are valid UTF-8. A declared other encoding keeps even valid UTF-8
    // bytes as code page text.
    pad.utf8 = knownUtf8 || declaresUtf8 || (!declaresEncoding && IsValidUtf8(bytes));

    // Entities are decoded only now, because how numeric references decode depends on pad.utf8.
    for (std::string& line : pad.lines) line = DecodePadEntities(line, pad.utf8);
    return pad;
}

PadText ReadPadFile(const std::filesystem::path& path) { return PreparePadText(LoadFileAsString(path)); }

// --- Values ------------------------------------------------------------------------

namespace {

// The value of a plain element as the file has it (see PadElementValue).
std::string RawElementValue(const PadText& pad, size_t index, std::string_view element) {
    const Lines& lines = pad.lines;
    const std::string& line = lines[index];
    if (pad.xml) {
        // A value that spans lines is taken as the line reading takes it:
        // its lines trimmed and joined by one blank.
        const std::string value = ResolvePadValues(pad, TagContent(line));
        if (value.find_first_of("\r\n") == std::string::npos) return value;
        std::string joined;
        for (const std::string& piece : SplitAtBreaks(value)) {
            const std::string trimmed = TrimBlanks(piece);
            if (!trimmed.empty()) joined += (joined.empty() ? "" : " ") + trimmed;
        }
        return joined;
    }
    // In line mode with the closing tag missing, up to kMaxContinuationLines following lines are
    // joined by single blanks. Example: "<Program_Name>My" and "Tool</Program_Name>" give "My
    // Tool".
    std::string value = TagContent(line);
    const std::string closing = Closing(element);
    if (!ContainsNoCase(line, closing)) {
        std::string joined = TrimBlanks(value);
        bool closed = false;
        for (size_t j = index + 1; j < lines.size() && j <= index + kMaxContinuationLines; ++j) {
            std::string_view text = lines[j];
            // PosNoCase counts from 1 and gives 0 when the text is absent, so at - 1 is the index
            // of the closing tag.
            const int at = PosNoCase(text, closing);
            if (at > 0) text = text.substr(0, static_cast<size_t>(at - 1));
            // A line holding another tag ends the search, and the element then keeps the text of
            // its opening line only.
            if (text.find('<') != std::string_view::npos) break; // another element
            const std::string piece = TrimBlanks(text);
            if (!piece.empty()) joined += (joined.empty() ? "" : " ") + piece;
            if (at > 0) {
                closed = true;
                break;
            }
        }
        if (closed) value = joined;
    }
    return value;
}

// Program_Language of a UTF-8 file: a language the code page cannot hold is
// left out, since with '?' in its name it would become a language of its own.
std::string LanguagesValue(const PadText& pad, size_t index, Unconvertible& lost) {
    // Example: "A,B,C" where B holds a character the code page lacks gives "A,C"; lost counts B's
    // missing characters and holds the first of them. Parts are not trimmed here.
    lost = {};
    const std::string raw = RawElementValue(pad, index, "Program_Language");
    if (!pad.utf8 || IsAscii(raw) || !IsValidUtf8(raw)) return raw;
    std::string kept;
    bool first = true;
    size_t start = 0;
    while (true) {
        const size_t comma = raw.find(',', start);
        const std::string part = raw.substr(start, comma == std::string::npos ? comma : comma - start);
        Unconvertible missing;
        const std::string converted = Utf8ToCodePage(part, missing);
        if (missing.Any()) {
            if (!lost.Any()) lost.first = missing.first;
            lost.count += missing.count;
        } else {
            if (!first) kept += ',';
            kept += converted;
            first = false;
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return kept;
}

// Whether a field's values add up (each one chooses or appends) rather than
// replace one another.
bool ValuesAddUp(How how) { return how == How::ChangeInfo || how == How::Systems || how == How::Languages; }

} // namespace

// The raw value, converted to the code page when the file is UTF-8.
std::string PadElementValue(const PadText& pad, size_t index, std::string_view element, Unconvertible* lost) {
    return CodePageValue(RawElementValue(pad, index, element), pad.utf8, lost);
}

// Each line holding the tag sets the name, so the last occurrence wins; names are trimmed of
// blanks, and the loss records belong to that last value.
PadNames PrescanPad(const PadText& pad) {
    PadNames names;
    for (size_t i = 0; i < pad.lines.size(); ++i) {
        if (Holds(pad.lines[i], "Program_Name"))
            names.programName = TrimBlanks(PadElementValue(pad, i, "Program_Name", &names.programNameLost));
        if (Holds(pad.lines[i], "Company_Name"))
            names.companyName = TrimBlanks(PadElementValue(pad, i, "Company_Name", &names.companyNameLost));
    }
    return names;
}

// Example: "3" becomes "03" and then MonthList()[3]. "13", "0" or a month name come back as they
// are, a single digit with its added '0'.
std::string PadMonthName(std::string_view value) {
    std::string month(value);
    if (month.size() == 1) month = "0" + month;
    if (month.size() == 2 && IsDecimal(month)) {
        const int n = (month[0] - '0') * 10 + (month[1] - '0');
        if (n >= 1 && n <= 12) return MonthList()[static_cast<size_t>(n)];
    }
    return month;
}

// Example: "7" becomes "07"; longer values are kept.
std::string PadDay(std::string_view value) {
    std::string day(value);
    if (day.size() == 1) day = "0" + day;
    return day;
}

// Rules are tried in order, and each match overwrites its field, so a later rule for the same
// field wins. Service and key are matched anywhere in the line, ignoring case, but the characters
// after the key are compared case-sensitively. Example:
// "...regnow...item=1234-5</Application_Order_URL>" sets RegNowAff to "1234-5".
void ApplyOrderPageIdentifiers(ProductRecord& record, std::string_view line) {
    struct Rule {
        std::string_view service;
        std::string_view key;
        std::string_view chars;
        std::string ProductRecord::*field;
    };
    static const Rule rules[] = {
        {"regnow", "item=", "1234567890-", &R::RegNowAff},
        {kShareItResellerHost, "PRODUCT[", "1234567890", &R::ShareItAff},
        {"shareit", "productid=", "1234567890", &R::ShareItAff},
        {"shareit", "PRODUCT[", "1234567890", &R::ShareItAff},
        {"regsoft", "productid=", "1234567890", &R::RegSoftAff},
        {"esellerate", "s=", "1234567890STR", &R::ESellerateCompanyAff},
    };
    for (const Rule& rule : rules) {
        if (!ContainsNoCase(line, rule.service)) continue;
        const int at = PosNoCase(line, rule.key);
        if (at <= 0) continue;
        const std::string_view rest = line.substr(static_cast<size_t>(at - 1) + rule.key.size());
        size_t run = 0;
        while (run < rest.size() && rule.chars.find(rest[run]) != std::string_view::npos) ++run;
        // The run is taken only when something, such as the closing tag, follows it in the line.
        if (run > 0 && run < rest.size()) record.*rule.field = std::string(rest.substr(0, run));
    }
}

// Tags are tested on the unresolved line, so value text never matches a tag; the resolved line
// goes on to ApplyElement for the order page identifiers. A block reader returns its last line,
// and the loop's ++i moves past it. Returns the languages Program_Language added.
Lines ApplyPadText(ProductRecord& record, const PadText& pad, PadLosses* losses) {
    Lines added;
    const Lines& lines = pad.lines;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = ResolvePadValues(pad, lines[i]);
        if (Holds(lines[i], "Program_Descriptions")) {
            i = ReadDescriptions(record, pad, i, losses);
            continue;
        }
        if (Holds(lines[i], "Distribution_Permissions")) {
            i = AppendPermissions(record.Distribution_Permissions, pad, i, "Distribution_Permissions",
                                  losses);
            continue;
        }
        if (Holds(lines[i], "EULA")) {
            i = AppendPermissions(record.EULA, pad, i, "EULA", losses);
            continue;
        }
        // Every Mapping row is tried, so a line holding two mapped tags applies both.
        for (const PadElement& e : Mapping()) {
            if (!Holds(lines[i], e.element)) continue;
            Unconvertible lost;
            const std::string value = e.how == How::Languages ? LanguagesValue(pad, i, lost)
                                                              : PadElementValue(pad, i, e.element, &lost);
            ApplyElement(record, e, line, value, added);
            // Values these fields ignore leave them (and their notes) as they were.
            const bool ignored =
                (e.how == How::IfNotEmpty && value.empty()) || (e.how == How::Rate && !IsDecimal(value));
            // Systems, Languages and ChangeInfo add to their note; other fields keep only the note
            // of their last value.
            if (!ignored) NoteLoss(losses, e.element, lost, ValuesAddUp(e.how));
        }
    }
    return added;
}

} // namespace quillon
