/*
 * Turns a product's snapshot values into the text of a PAD XML file and drives the file's
 * creation. PadFileText walks the constant kPadLayout table row by row: fixed lines are copied,
 * element rows call their value function on a PadSource, and one row expands into a block per
 * description language. XmlText escapes the values, and PadWriter ends every line with CR LF.
 * PadGenerator::Prepare loads the selected product, merges the editor's and the examination's
 * flagged fields, and stores the text only when none remain; Write saves that text and refuses to
 * run before a successful Prepare.
 */
#include "catalogue/PadGenerator.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/PadXml.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

// Indents of the elements: four and eight blanks.
constexpr std::string_view k4 = "    ";
constexpr std::string_view k8 = "        ";

// Line breaks of a value as the file has them.
std::string CrLf(std::string_view text) {
    // Each lone CR, lone LF and CR LF pair becomes one CR LF: "a\nb\r\nc\rd" turns into
    // "a\r\nb\r\nc\r\nd".
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            // Skipping the LF of a pair keeps it from producing a second line break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out += "\r\n";
        } else if (text[i] == '\n') {
            out += "\r\n";
        } else {
            out += text[i];
        }
    }
    return out;
}

// The next code point of UTF-8 text at i (advanced past it); a byte that
// starts no valid sequence gives U+FFFD.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The length is read from the high bits of the lead byte: 0xxxxxxx gives 1, 110xxxxx 2,
    // 1110xxxx 3 and 11110xxx 4; a continuation byte or any other lead gives 0, which counts as
    // invalid.
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is invalid too; only one byte is consumed, so the
    // bytes after it are read again as their own characters.
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four. For C3 A9 this gives 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = length == 1 ? b : (b & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        // A byte other than 10xxxxxx breaks the sequence; again only the lead byte is consumed.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (next & 0x3F);
    }
    i += length;
    return c;
}

} // namespace

// Works code point by code point, so multibyte characters pass through whole and the five markup
// characters become entities: "a<b & c" becomes "a&lt;b &amp; c".
std::string XmlText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const char32_t c = NextCodePoint(utf8, i);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (!PadXml::IsXmlChar(c)) break; // form feeds and the like: no XML holds them
            // A U+FFFD that came from a failed decode is written by AppendUtf8 in place of the bad
            // bytes; a genuine U+FFFD and every other character are copied byte for byte.
            if (c == 0xFFFD && utf8.substr(start, i - start) != "\xEF\xBF\xBD")
                AppendUtf8(out, c);
            else
                out.append(utf8.substr(start, i - start));
        }
    }
    return out;
}

namespace {

// A code page value as written: UTF-8, as XML text.
std::string Encoded(std::string_view codePage) { return XmlText(CodePageToUtf8(codePage)); }
// A description value: UTF-8, as XML text.
std::string EncodedWide(std::u16string_view text) { return XmlText(WideToUtf8(text)); }

// A language name as an element name: blanks around it dropped, any
// character an XML name cannot hold replaced by "_".
std::string ElementName(std::string_view codePage) {
    // Example: " 2nd lang " is trimmed to "2nd lang" and written as "_nd_lang", because a digit
    // cannot start the name and a blank is allowed nowhere.
    std::string name = CodePageToUtf8(codePage);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // Bytes from 0x80 up are kept, so non-ASCII text in UTF-8 passes unchanged.
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                            static_cast<unsigned char>(c) >= 0x80;
        const bool more = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && more)) name[i] = '_';
    }
    // A name that is empty after trimming becomes "_", so a tag is never empty.
    return name.empty() ? "_" : name;
}

// Accumulates the whole file in one string; every line it writes ends in CR LF, and element values
// go through CrLf so line breaks inside them match.
class PadWriter {
public:
    void Fixed(std::string_view line) {
        text_ += line;
        text_ += "\r\n";
    }
    void Element(std::string_view indent, std::string_view tag, std::string_view value) {
        text_ += indent;
        text_ += '<';
        text_ += tag;
        text_ += '>';
        // The value is already XML text; only its line breaks are changed here.
        text_ += CrLf(value);
        text_ += "</";
        text_ += tag;
        text_ += ">\r\n";
    }
    // Returned by reference so PadFileText can move the text out instead of copying it.
    std::string& Text() { return text_; }

private:
    std::string text_;
};

} // namespace

// Joins the change lines into one: a line is preceded by ". " unless the text so far ends in '.'
// or ',', in which case a blank alone is used. {"Faster", "New icons.", "Fixes"} gives "Faster.
// New icons. Fixes"; an empty list gives an empty string.
std::string ChangeInfoLine(const Lines& changes) {
    std::string out;
    for (const std::string& line : changes) {
        // While out is still empty no separator is added, so an empty first line adds nothing.
        if (!out.empty()) out += (out.back() == '.' || out.back() == ',') ? " " : ". ";
        out += line;
    }
    return out;
}

namespace {

// What a row of the layout reads its value from.
struct PadSource {
    // References only: a PadSource must not outlive the snapshot, record and addresses it was
    // built from, which holds because PadFileText keeps it as a local.
    const RunSnapshot& snapshot;
    const ProductRecord& record;
    const PadAddresses& addresses;
};

// How a row obtains its element value (already XML text).
using PadValue = std::string (*)(const PadSource&);

// A snapshot value as XML text.
template <std::string RunSnapshot::*Field>
std::string Snap(const PadSource& p) {
    // The member pointer is a template argument, so each field gets its own plain function that
    // fits the PadValue pointer type.
    return Encoded(p.snapshot.*Field);
}

// A snapshot value written as it is: the fixed "Y"/"N" member marks.
template <std::string RunSnapshot::*Field>
std::string Mark(const PadSource& p) {
    // Unlike Snap, this does no code page conversion and no escaping.
    return p.snapshot.*Field;
}

// The editor, followed by its web address when one is set.
std::string EditorValue(const PadSource& p) {
    const PadAddresses& a = p.addresses;
    // With no address, only the editor is written, with no trailing blank.
    return Encoded(a.editor + (a.editorUrl.empty() ? std::string() : " " + a.editorUrl));
}

// The sentence about PAD files, ending in the address of the format's description.
std::string PadInfoValue(const PadSource& p) {
    // The address follows kPadInfoText with no separator inserted here.
    return Encoded(std::string(kPadInfoText) + p.addresses.specUrl);
}

std::string ChangeInfoValue(const PadSource& p) {
    // The change lines come from the record, not the snapshot.
    return Encoded(ChangeInfoLine(p.record.Program_Change_Info));
}

// Read from the record, not the snapshot.
std::string TpaMemberIdValue(const PadSource& p) { return Encoded(p.record.TPA_Member_ID); }

enum class PadRowKind {
    Line,
    Element,
    Descriptions
};

// One row of the file's layout: a fixed line (with the indent it has in
// the file), an element with its indent and value (none: written empty),
// or the place of the language blocks of the descriptions.
struct PadRow {
    PadRowKind kind;
    std::string_view text; // the line, or the element's tag
    // The defaults let FixedLine give only kind and text; Line rows ignore indent and value.
    std::string_view indent = {};
    // Null means the element is written with no content.
    PadValue value = nullptr;
};

// constexpr, so the whole layout table is a compile-time constant.
constexpr PadRow FixedLine(std::string_view line) { return {PadRowKind::Line, line}; }
constexpr PadRow Element(std::string_view indent, std::string_view tag, PadValue value = nullptr) {
    return {PadRowKind::Element, tag, indent, value};
}
// Marks where WriteDescriptions runs; its text is empty and unused.
constexpr PadRow kDescriptionBlocks{PadRowKind::Descriptions, {}};

// A tab and four blanks, the indent the fixed TPA lines carry.
constexpr std::string_view kTpa = "\t    ";

using S = RunSnapshot; // keeps the layout rows on one line each

// The file from its first line to its last, in writing order.
constexpr PadRow kPadLayout[] = {
    FixedLine("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"),
    FixedLine("<XML_DIZ_INFO>"),
    FixedLine("<MASTER_PAD_VERSION_INFO>"),
    Element(k4, "MASTER_PAD_VERSION", [](const PadSource&) { return std::string("3.03"); }),
    Element(k4, "MASTER_PAD_EDITOR", EditorValue),
    Element(k4, "MASTER_PAD_INFO", PadInfoValue),
    FixedLine("</MASTER_PAD_VERSION_INFO>"),

    FixedLine("<Company_Info>"),
    Element(k8, "Company_Name", Snap<&S::companyName>),
    Element(k8, "Address_1", Snap<&S::address1>),
    Element(k8, "Address_2", Snap<&S::address2>),
    Element(k8, "City_Town", Snap<&S::cityTown>),
    Element(k8, "State_Province", Snap<&S::stateProvince>),
    Element(k8, "Zip_Postal_Code", Snap<&S::zipPostalCode>),
    Element(k8, "Country", Snap<&S::country>),
    Element(k8, "Company_WebSite_URL", Snap<&S::companyUrl>),
    FixedLine("<Contact_Info>"),
    Element(k8, "Author_First_Name", Snap<&S::authorFirstName>),
    Element(k8, "Author_Last_Name", Snap<&S::authorLastName>),
    Element(k8, "Author_Email", Snap<&S::authorEmail>),
    Element(k8, "Contact_First_Name", Snap<&S::contactFirstName>),
    Element(k8, "Contact_Last_Name", Snap<&S::contactLastName>),
    Element(k8, "Contact_Email", Snap<&S::contactEmail>),
    FixedLine("    </Contact_Info>"),
    FixedLine("<Support_Info>"),
    Element(k8, "Sales_Email", Snap<&S::salesEmail>),
    Element(k8, "Support_Email", Snap<&S::supportEmail>),
    Element(k8, "General_Email", Snap<&S::generalEmail>),
    Element(k8, "Sales_Phone", Snap<&S::salesPhone>),
    Element(k8, "Support_Phone", Snap<&S::supportPhone>),
    Element(k8, "General_Phone", Snap<&S::generalPhone>),
    Element(k8, "Fax_Phone", Snap<&S::faxPhone>),
    FixedLine("    </Support_Info>"),
    FixedLine("</Company_Info>"),

    FixedLine("<Program_Info>"),
    Element(k8, "Program_Name", Snap<&S::programName>),
    Element(k8, "Program_Version", Snap<&S::programVersion>),
    Element(k8, "Program_Release_Month", Snap<&S::releaseMonth>),
    Element(k8, "Program_Release_Day", Snap<&S::releaseDay>),
    Element(k8, "Program_Release_Year", Snap<&S::releaseYear>),
    Element(k8, "Program_Cost_Dollars", Snap<&S::priceDollars>),
    Element(k8, "Program_Cost_Other", Snap<&S::priceOther>),
    Element(k8, "Program_Cost_Other_Code", Snap<&S::currency>),
    Element(k8, "Program_Type", Snap<&S::programType>),
    Element(k8, "Program_Release_Status", Snap<&S::releaseStatus>),
    Element(k8, "Program_Install_Support", Snap<&S::installSupport>),
    Element(k8, "Program_OS_Support", Snap<&S::systemsPad>),
    Element(k8, "Program_Language", Snap<&S::allLanguages>),
    FixedLine("<File_Info>"),
    Element(k8, "File_Size_Bytes", Snap<&S::fileSizeBytes>),
    Element(k8, "File_Size_K", Snap<&S::fileSizeKB>),
    Element(k8, "File_Size_MB", Snap<&S::fileSizeMB>),
    FixedLine("    </File_Info>"),
    FixedLine("<Expire_Info>"),
    Element(k8, "Has_Expire_Info", Snap<&S::hasExpire>),
    Element(k8, "Expire_Count", Snap<&S::expireCount>),
    Element(k8, "Expire_Based_On", Snap<&S::expireUnit>),
    Element(k8, "Expire_Other_Info", Snap<&S::expireOtherInfo>),
    Element(k8, "Expire_Month", Snap<&S::expireMonth>),
    Element(k8, "Expire_Day", Snap<&S::expireDay>),
    Element(k8, "Expire_Year", Snap<&S::expireYear>),
    FixedLine("    </Expire_Info>"),
    Element(k8, "Program_Change_Info", ChangeInfoValue),
    Element(k8, "Program_Specific_Category", Snap<&S::padSpecificCategory>),
    Element(k8, "Program_Category_Class", Snap<&S::padCategoryClass>),
    Element(k8, "Program_Categories"),
    Element(k8, "Program_System_Requirements", Snap<&S::requirements>),
    Element(k8, "Limitations", Snap<&S::limitations>),
    FixedLine("</Program_Info>"),

    FixedLine("<Program_Descriptions>"),
    kDescriptionBlocks,
    FixedLine("</Program_Descriptions>"),

    FixedLine("  <Affiliates>"),
    FixedLine("    <Affiliates_FORM>Y</Affiliates_FORM>"),
    FixedLine("    <Affiliates_FORM_VER>1.1 12/04/2002</Affiliates_FORM_VER>"),
    Element(k4, "Affiliates_Regsoft_Order_Page", Snap<&S::regSoftOrderLink>),
    Element(k4, "Affiliates_Regsoft_Vendor_ID"),
    Element(k4, "Affiliates_Regsoft_Product_ID", Snap<&S::regSoftId>),
    Element(k4, "Affiliates_Regsoft_Maximum_Commission_Rate", Snap<&S::regSoftCommission>),
    Element(k4, "Affiliates_Regnow_Order_Page", Snap<&S::regNowOrderLink>),
    Element(k4, "Affiliates_Regnow_Vendor_ID", Snap<&S::regNowVendor>),
    Element(k4, "Affiliates_Regnow_Product_ID", Snap<&S::regNowId>),
    Element(k4, "Affiliates_Regnow_Maximum_Commission_Rate", Snap<&S::regNowCommission>),
    Element(k4, "Affiliates_ShareIt_Vendor_ID", Snap<&S::shareItCompanyId>),
    Element(k4, "Affiliates_ShareIt_Product_ID", Snap<&S::shareItId>),
    Element(k4, "Affiliates_ShareIt_Maximum_Commission_Rate", Snap<&S::shareItCommission>),
    Element(k4, "Affiliates_eSellerate_Vendor_ID", Snap<&S::eSellerateCompanyId>),
    Element(k4, "Affiliates_eSellerate_Product_ID", Snap<&S::eSellerateId>),
    Element(k4, "Affiliates_eSellerate_Maximum_Commission_Rate", Snap<&S::eSellerateCommission>),
    FixedLine("  </Affiliates>"),

    FixedLine("<Web_Info>"),
    FixedLine("<Application_URLs>"),
    Element(k8, "Application_Info_URL", Snap<&S::infoUrl>),
    Element(k8, "Application_Order_URL", Snap<&S::orderUrl>),
    Element(k8, "Application_Screenshot_URL", Snap<&S::screenshotUrl>),
    Element(k8, "Application_Icon_URL", Snap<&S::iconUrl>),
    Element(k8, "Application_XML_File_URL", Snap<&S::padUrl>),
    FixedLine("    </Application_URLs>"),
    FixedLine("<Download_URLs>"),
    Element(k8, "Primary_Download_URL", Snap<&S::primaryDownloadUrl>),
    Element(k8, "Secondary_Download_URL", Snap<&S::secondaryDownloadUrl>),
    Element(k8, "Additional_Download_URL_1", Snap<&S::additionalDownloadUrl1>),
    Element(k8, "Additional_Download_URL_2", Snap<&S::additionalDownloadUrl2>),
    FixedLine("    </Download_URLs>"),
    FixedLine("</Web_Info>"),

    FixedLine("<Permissions>"),
    Element(k8, "Distribution_Permissions", Snap<&S::distributionLine>),
    Element(k8, "EULA", Snap<&S::eulaLine>),
    FixedLine("</Permissions>"),
    FixedLine("<ASP>"),
    FixedLine("    <ASP_FORM>Y</ASP_FORM>"),
    Element(k4, "ASP_Member", Mark<&S::aspMember>),
    Element(k4, "ASP_Member_Number", Snap<&S::aspMemberId>),
    FixedLine("</ASP>"),
    FixedLine("\t<TPA>"),
    FixedLine("\t    <TPA_FORM>Y</TPA_FORM>"),
    Element(kTpa, "TPA_Member", Mark<&S::tpaMember>),
    Element(kTpa, "TPA_Member_ID", TpaMemberIdValue),
    FixedLine("\t    <Trial_License_Type>Trialware</Trial_License_Type>"),
    FixedLine("\t</TPA>"),
    FixedLine("</XML_DIZ_INFO>"),
};

// One element of a language's block of descriptions.
struct DescriptionRow {
    std::string_view tag;
    // Points at the UTF-16 member of SnapshotDescription that holds the text.
    std::u16string SnapshotDescription::*text;
};

// The six elements of each language block in writing order: keywords, then the descriptions from
// 45 to 2000 characters.
constexpr DescriptionRow kDescriptionLayout[] = {
    {"Keywords", &SnapshotDescription::keywords},     {"Char_Desc_45", &SnapshotDescription::desc45},
    {"Char_Desc_80", &SnapshotDescription::desc80},   {"Char_Desc_250", &SnapshotDescription::desc250},
    {"Char_Desc_450", &SnapshotDescription::desc450}, {"Char_Desc_2000", &SnapshotDescription::desc2000},
};

// One block per language, named after it, English first.
void WriteDescriptions(PadWriter& w, const RunSnapshot& s) {
    // Blocks follow the order of s.descriptions; the language tags get no indent and their
    // elements get eight blanks.
    for (const SnapshotDescription& d : s.descriptions) {
        const std::string name = ElementName(d.language);
        w.Fixed("<" + name + ">");
        for (const DescriptionRow& row : kDescriptionLayout) w.Element(k8, row.tag, EncodedWide(d.*row.text));
        w.Fixed("</" + name + ">");
    }
}

} // namespace

// Walks kPadLayout once from first row to last, so the row order of the table is the element order
// of the file.
std::string PadFileText(const RunSnapshot& s, const ProductRecord& record, const PadAddresses& a) {
    const PadSource source{s, record, a};
    PadWriter w;
    for (const PadRow& row : kPadLayout) {
        switch (row.kind) {
        case PadRowKind::Line: w.Fixed(row.text); break;
        case PadRowKind::Element:
            // An element row without a value function is written empty, as in
            // <Program_Categories></Program_Categories>.
            w.Element(row.indent, row.text, row.value ? row.value(source) : std::string());
            break;
        case PadRowKind::Descriptions: WriteDescriptions(w, s); break;
        }
    }
    return std::move(w.Text());
}

PadFindings ProductPadFindings(const ProductRecord& record, const SnapshotOptions& options,
                               const PadAddresses& addresses) {
    // GetValues receives a mutable record, so it is given a copy and the caller's record stays
    // untouched; the options copy gets forPadGeneration set, as Prepare does.
    ProductRecord copy = record;
    SnapshotOptions padOptions = options;
    padOptions.forPadGeneration = true;
    return PadValidator::Validate(PadFileText(GetValues(copy, padOptions), copy, addresses));
}

std::string SuggestedPadFileName(std::string_view productName) {
    std::string name;
    for (char c : productName) {
        if (c == ' ')
            name += '_';
        else if (std::string_view("\"':,./\\").find(c) == std::string_view::npos)
            name += c;
    }
    return name + ".xml";
}

std::filesystem::path WithXmlExtension(const std::filesystem::path& chosen) {
    // The test is a case-insensitive search anywhere in the file name, so "Pad.XML" and
    // "pad.xml.bak" are both kept as chosen, while "Pad" becomes "Pad.xml".
    if (ContainsNoCase(chosen.filename().string(), ".xml")) return chosen;
    std::filesystem::path out = chosen;
    out += ".xml";
    return out;
}

// Only references are kept, so files, record and catalogue must outlive the generator.
PadGenerator::PadGenerator(ProductFiles& files, ProductRecord& record, Catalogue& catalogue)
    : files_(files), record_(record), catalogue_(catalogue) {
    // The data folder defaults to the root of the product folder; callers may change
    // snapshotOptions before Prepare.
    snapshotOptions.dataFolder = files.Folder().Root();
}

PadGenerator::Prepared PadGenerator::Prepare() {
    // Reset first, so every early return leaves Write refusing and no text from an earlier run.
    prepared_ = false;
    text_.clear();
    Prepared out;
    // ready is set true only at the end, so each early return gives a result that is not ready;
    // with no products nothing else is filled in.
    if (catalogue_.Products().empty()) return out;
    // The program data is cleared before the catalogue is asked for its selected product; an empty
    // currentProduct afterwards means none was selected.
    record_.ClearProgramData();
    catalogue_.RequestSelectedProduct();
    if (files_.currentProduct.empty()) return out;
    out.suggestedName = SuggestedPadFileName(files_.currentProduct);
    out.initialFolder = files_.Folder().Path(kPadFilesFolder);
    // The PAD files folder is created before its path is offered as the starting folder.
    ForceFolders(out.initialFolder);
    files_.OpenProgramData(record_);

    SnapshotOptions options = snapshotOptions;
    options.forPadGeneration = true;
    GetValues(record_, options);
    std::vector<FlaggedField> shown;
    // examineErrors is optional; when it is set, it gives the fields the editor has flagged.
    if (examineErrors) shown = examineErrors(record_);
    // Without an examineOptions callback, default ExamineOptions are used.
    out.flagged = ExamineRecord(record_, examineOptions ? examineOptions() : ExamineOptions{});
    // Two flagged fields count as the same when their error texts are equal; the fields themselves
    // are not compared.
    auto sameError = [](const std::vector<FlaggedField>& list, const FlaggedField& f) {
        return std::any_of(list.begin(), list.end(),
                           [&](const FlaggedField& g) { return g.error == f.error; });
    };
    // These are the findings of the examination that the editor has not shown; only these are
    // spelled out in the message.
    std::vector<FlaggedField> unshown;
    for (const FlaggedField& f : out.flagged)
        if (!sameError(shown, f)) unshown.push_back(f);
    // Whatever the editor flagged also stops the generation.
    for (const FlaggedField& f : shown)
        if (!sameError(out.flagged, f)) out.flagged.push_back(f);
    if (!out.flagged.empty()) {
        out.message = std::string(kNotAllFields);
        // With two unshown errors, the message is kNotAllFields, a blank line, then each error on
        // its own line; without examineErrors no details are added.
        if (examineErrors && !unshown.empty()) {
            out.message.append("\n");
            for (const FlaggedField& f : unshown) out.message.append("\n").append(f.error);
        }
        return out;
    }
    // Built again: the checks may have corrected the price and the file size.
    text_ = PadFileText(GetValues(record_, options), record_, addresses);
    // The stored text is what Write saves; prepared_ stays true after Write, so the same text can
    // be written again.
    prepared_ = out.ready = true;
    return out;
}

std::filesystem::path PadGenerator::Write(const std::filesystem::path& chosen) {
    // Write cannot run before Prepare has produced text; calling it earlier is a programming
    // error.
    if (!prepared_) throw std::logic_error("Create PAD: Write without a successful Prepare");
    // The target gets ".xml" unless its name already contains it, and the path actually written is
    // returned.
    const std::filesystem::path target = WithXmlExtension(chosen);
    SaveFileString(target, text_);
    return target;
}

} // namespace quillon
