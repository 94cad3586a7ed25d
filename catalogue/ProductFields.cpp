/*
 * Describes every stored field of a product as a ProductField that pairs a tag with a kind and a
 * pointer to the ProductRecord member holding it, grouped into one table per file in the order the
 * lines are written. Each table is a function-local static built on first use, so the spans handed
 * out and the pointers collected by AllProductFields stay valid for the rest of the run. FieldText
 * and ApplyStoredValue switch on the kind to turn a member into its stored text and back.
 * TaggedLine and AppendBlock then shape that text into the file's lines.
 */
#include "catalogue/ProductFields.h"

#include <vector>

#include "catalogue/ProductEncodings.h"
#include "catalogue/ValueLists.h"

namespace quillon {

namespace {

using R = ProductRecord;

// Each builder sets only the member pointer its kind uses and leaves the others nullptr, so
// FieldText and ApplyStoredValue may follow only the pointer that matches the kind.
ProductField Text(std::string_view tag, std::string R::*m) {
    return ProductField{.tag = tag, .kind = FieldKind::Text, .text = m};
}
// list is called on every read to get the allowed entries. cleared is what the member becomes when
// a stored value matches none of them, and is empty when not given. noCase makes that match ignore
// letter case.
ProductField List(std::string_view tag, std::string R::*m, const Lines& (*list)(),
                  std::string_view cleared = {}, bool noCase = false) {
    return ProductField{.tag = tag,
                        .kind = FieldKind::List,
                        .text = m,
                        .list = list,
                        .listNoCase = noCase,
                        .cleared = cleared};
}
ProductField Flag(std::string_view tag, bool R::*m) {
    return ProductField{.tag = tag, .kind = FieldKind::Flag, .flag = m};
}
ProductField Block(std::string_view tag, Lines R::*m) {
    return ProductField{.tag = tag, .kind = FieldKind::Block, .block = m};
}
// The source member goes into .text. FieldText derives File_Size_K and File_Size_MB from it and
// gives any other derived tag the member unchanged; ApplyStoredValue never writes it.
ProductField Derived(std::string_view tag, std::string R::*source) {
    return ProductField{.tag = tag, .kind = FieldKind::Derived, .text = source};
}

// Line order of product.dat. PAD_Imported needs no member pointer because its value lives in
// record.padImported. Both size tags derive from File_Size_Bytes, so only the byte count is ever
// read back.
const std::vector<ProductField>& ProductTable() {
    static const std::vector<ProductField> t{
        Text("Program_Name", &R::Program_Name),
        Text("Program_Version", &R::Program_Version),
        Derived("Edit_Date", &R::Edit_Date),
        Text("Version_Submitted", &R::Version_Submitted),
        ProductField{.tag = "PAD_Imported", .kind = FieldKind::PadImported},
        List("Program_Type", &R::Program_Type, ProgramTypeList),
        List("Program_Release_Status", &R::Program_Release_Status, ReleaseStatusList),
        List("Program_Install_Support", &R::Program_Install_Support, InstallSupportList),
        List("Program_Release_Day", &R::Program_Release_Day, DayList, kDayPlaceholder),
        List("Program_Release_Month", &R::Program_Release_Month, MonthList, kMonthPlaceholder),
        List("Program_Release_Year", &R::Program_Release_Year, YearList, kYearPlaceholder),
        Text("Program_Cost_Dollars", &R::Program_Cost_Dollars),
        Text("Program_Cost_Other", &R::Program_Cost_Other),
        List("Program_Cost_Other_Code", &R::Program_Cost_Other_Code, CurrencyList),
        Flag("Has_Expire_Info", &R::Has_Expire_Info),
        Text("Expire_Count", &R::Expire_Count),
        List("Expire_Based_On", &R::Expire_Based_On, ExpiryUnitList),
        List("Expire_Day", &R::Expire_Day, DayList, kDayPlaceholder),
        List("Expire_Month", &R::Expire_Month, MonthList, kMonthPlaceholder),
        List("Expire_Year", &R::Expire_Year, YearList, kYearPlaceholder),
        Text("Expire_Other_Info", &R::Expire_Other_Info),
        Text("File_Size_Bytes", &R::File_Size_Bytes),
        Derived("File_Size_K", &R::File_Size_Bytes),
        Derived("File_Size_MB", &R::File_Size_Bytes),
        ProductField{
            .tag = "Program_OS_Support", .kind = FieldKind::OsList, .choice = &R::Program_OS_Support},
        ProductField{
            .tag = "Program_Language", .kind = FieldKind::LanguageList, .choice = &R::Program_Language},
        Text("Program_System_Requirements", &R::Program_System_Requirements),
        Text("Program_Limitations", &R::Program_Limitations),
        Block("Program_Change_Info", &R::Program_Change_Info),
        Block("Program_Awards", &R::Program_Awards),
        Block("Distribution_Permissions", &R::Distribution_Permissions),
        Block("EULA", &R::EULA),
    };
    return t;
}

const std::vector<ProductField>& CompanyTable() {
    static const std::vector<ProductField> t{
        Text("Company_Name", &R::Company_Name),
        Text("Address_1", &R::Address_1),
        Text("Address_2", &R::Address_2),
        Text("City_Town", &R::City_Town),
        Text("State_Province", &R::State_Province),
        Text("Zip_Postal_Code", &R::Zip_Postal_Code),
        Text("Country", &R::Country),
        Text("Company_WebSite_URL", &R::Company_WebSite_URL),
        Text("Contact_First_Name", &R::Contact_First_Name),
        Text("Contact_Last_Name", &R::Contact_Last_Name),
        Text("Contact_Email", &R::Contact_Email),
        Text("Author_First_Name", &R::Author_First_Name),
        Text("Author_Last_Name", &R::Author_Last_Name),
        Text("Author_Email", &R::Author_Email),
        Text("General_Email", &R::General_Email),
        Text("Support_Email", &R::Support_Email),
        Text("Sales_Email", &R::Sales_Email),
        Text("General_Phone", &R::General_Phone),
        Text("Support_Phone", &R::Support_Phone),
        Text("Sales_Phone", &R::Sales_Phone),
        Text("Fax_Phone", &R::Fax_Phone),
        Flag("ASP_Member", &R::ASP_Member),
        Text("ASP_Member_Number", &R::ASP_Member_Number),
        Flag("TPA_Member", &R::TPA_Member),
        Text("TPA_Member_ID", &R::TPA_Member_ID),
    };
    return t;
}

// Lines of affiliate.dat. The two company affiliate IDs listed here are also appended to the
// company folder's company.dat by CompanyFolderDatLines.
const std::vector<ProductField>& AffiliateTable() {
    static const std::vector<ProductField> t{
        Text("RegNowAff", &R::RegNowAff),
        Text("RegNowCommission", &R::RegNowCommission),
        Text("ShareItAff", &R::ShareItAff),
        Text("ShareItCompanyAff", &R::ShareItCompanyAff),
        Text("ShareItCommission", &R::ShareItCommission),
        Text("RegSoftAff", &R::RegSoftAff),
        Text("RegSoftCommission", &R::RegSoftCommission),
        Text("ESellerateAff", &R::ESellerateAff),
        Text("ESellerateCompanyAff", &R::ESellerateCompanyAff),
        Text("ESellerateCommission", &R::ESellerateCommission),
        Text("Links_Page", &R::Links_Page),
    };
    return t;
}

// A stored code type that matches no entry resets to ProductRecord::kDefaultCodeType rather than
// to empty.
const std::vector<ProductField>& RegKeyTable() {
    static const std::vector<ProductField> t{
        List("Code_Type", &R::Code_Type, CodeTypeList, ProductRecord::kDefaultCodeType),
        Text("Single_Registration_Code", &R::Single_Registration_Code),
        Text("Registration_Name", &R::Registration_Name),
        Text("Registration_Code", &R::Registration_Code),
        Text("Complex_Code", &R::Complex_Code),
        Text("WinPicks_Code", &R::WinPicks_Code),
        Text("FDepot_Code", &R::FDepot_Code),
    };
    return t;
}

// Lines of category.dat. PAD_Specific_Category matches without regard to case and has no cleared
// value, so an unknown entry becomes empty. Program_Category_Class is matched against the record's
// own padCategoryClassList, so the result depends on what that list holds when the line is read.
const std::vector<ProductField>& CategoryTable() {
    static const std::vector<ProductField> t{
        ProductField{.tag = "Fast_Category",
                     .kind = FieldKind::FastCategory,
                     .text = &R::Fast_Category,
                     .cleared = ProductRecord::kNoFastCategory},
        List("PAD_Specific_Category", &R::PAD_Specific_Category, PadSpecificCategoryList, {}, true),
        ProductField{.tag = "Program_Category_Class",
                     .kind = FieldKind::ClassList,
                     .text = &R::Program_Category_Class,
                     .listNoCase = true},
    };
    return t;
}

const std::vector<ProductField>& UrlsTable() {
    static const std::vector<ProductField> t{
        Text("Application_Info_URL", &R::Application_Info_URL),
        Text("Application_Order_URL", &R::Application_Order_URL),
        Text("Application_Screenshot_URL", &R::Application_Screenshot_URL),
        Text("Application_Small_Screenshot_URL", &R::Application_Small_Screenshot_URL),
        Text("Application_Icon_URL", &R::Application_Icon_URL),
        Text("Application_XML_File_URL", &R::Application_XML_File_URL),
        Text("Primary_Download_URL", &R::Primary_Download_URL),
        Text("Secondary_Download_URL", &R::Secondary_Download_URL),
        Text("Additional_Download_URL_1", &R::Additional_Download_URL_1),
        Text("Additional_Download_URL_2", &R::Additional_Download_URL_2),
        Text("Upload_File_Location", &R::Upload_File_Location),
        Text("Upload_PAD_Location", &R::Upload_PAD_Location),
        Text("Upload_Icon_Location", &R::Upload_Icon_Location),
        Text("Upload_Screenshot_Location", &R::Upload_Screenshot_Location),
    };
    return t;
}

// Tag order within one language section of description.dat. These values live in DescriptionSet as
// UTF-16 text rather than in the field tables.
constexpr std::string_view kDescriptionTags[] = {"Keywords",      "Char_Desc_45",  "Char_Desc_80",
                                                 "Char_Desc_250", "Char_Desc_450", "Char_Desc_2000"};

// Keeps a value on one line and free of tag characters. Angle brackets are dropped and each CR or
// LF becomes a blank, so "a<b>\r\nc" gives "ab  c" with two blanks. The output is never longer
// than the input.
std::string CleanValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (char c : value) {
        if (c == '<' || c == '>') continue;
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out;
}

} // namespace

std::span<const ProductField> ProductDatFields() { return ProductTable(); }
std::span<const ProductField> CompanyDatFields() { return CompanyTable(); }
std::span<const ProductField> AffiliateDatFields() { return AffiliateTable(); }
std::span<const ProductField> RegKeyDatFields() { return RegKeyTable(); }
std::span<const ProductField> CategoryDatFields() { return CategoryTable(); }
std::span<const ProductField> UrlsDatFields() { return UrlsTable(); }

// Built once, on the first call, by walking the six tables in file order. The pointers refer into
// static vectors that never change afterwards, so they stay valid.
std::span<const ProductField* const> AllProductFields() {
    static const std::vector<const ProductField*> all = [] {
        std::vector<const ProductField*> v;
        for (const auto* table : {&ProductTable(), &CompanyTable(), &AffiliateTable(), &RegKeyTable(),
                                  &CategoryTable(), &UrlsTable()})
            for (const auto& f : *table) v.push_back(&f);
        return v;
    }();
    return all;
}

// A linear search in file order: the first field whose tag equals the argument, ignoring case, is
// returned. nullptr means that no stored field carries the tag.
const ProductField* FindProductField(std::string_view tag) {
    for (const auto* f : AllProductFields())
        if (SameTextNoCase(f->tag, tag)) return f;
    return nullptr;
}

std::span<const std::string_view> DescriptionTags() { return kDescriptionTags; }

// Gives nullptr for any tag other than the six description tags. Callers that dereference the
// result pass tags from DescriptionTags or from a fixed list of those tags.
std::u16string DescriptionSet::*DescriptionMember(std::string_view tag) {
    if (SameTextNoCase(tag, "Keywords")) return &DescriptionSet::Keywords;
    if (SameTextNoCase(tag, "Char_Desc_45")) return &DescriptionSet::Char_Desc_45;
    if (SameTextNoCase(tag, "Char_Desc_80")) return &DescriptionSet::Char_Desc_80;
    if (SameTextNoCase(tag, "Char_Desc_250")) return &DescriptionSet::Char_Desc_250;
    if (SameTextNoCase(tag, "Char_Desc_450")) return &DescriptionSet::Char_Desc_450;
    if (SameTextNoCase(tag, "Char_Desc_2000")) return &DescriptionSet::Char_Desc_2000;
    return nullptr;
}

// Flags are written as Y or N, but PAD_Imported as YES or NO. A block joins its lines with '\n'
// and adds no trailing break, so {"a",""} gives "a\n" and an empty block gives the empty string.
// The final return runs only for a kind value outside the enumerators.
std::string FieldText(const ProductRecord& record, const ProductField& field) {
    switch (field.kind) {
    case FieldKind::Text:
    case FieldKind::List:
    case FieldKind::ClassList:
    case FieldKind::FastCategory: return record.*field.text;
    case FieldKind::Flag: return record.*field.flag ? "Y" : "N";
    case FieldKind::Block: {
        std::string out;
        const Lines& lines = record.*field.block;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (i) out += '\n';
            out += lines[i];
        }
        return out;
    }
    case FieldKind::OsList: return OsSupportToText(record.*field.choice);
    case FieldKind::LanguageList: return LanguagesToText(record.*field.choice);
    case FieldKind::Derived:
        if (field.tag == "File_Size_K") return BytesToKB(record.*field.text);
        if (field.tag == "File_Size_MB") return BytesToMB(record.*field.text);
        return record.*field.text;
    case FieldKind::PadImported: return record.padImported ? "YES" : "NO";
    }
    return {};
}

// Each case reverses what FieldText writes for the same kind. Only LanguageList returns anything:
// the names ApplyLanguagesText appended to the list.
Lines ApplyStoredValue(ProductRecord& record, const ProductField& field, std::string_view value) {
    switch (field.kind) {
    case FieldKind::Text: record.*field.text = std::string(value); break;
    case FieldKind::List: {
        // An empty match result means the value is no entry of the list, so the member takes the
        // field's cleared value instead.
        std::string entry = MatchEntry(field.list(), value, field.listNoCase);
        record.*field.text = entry.empty() ? std::string(field.cleared) : entry;
        break;
    }
    case FieldKind::ClassList:
        // There is no cleared fallback here, so an unmatched class leaves the member empty.
        record.*field.text = MatchEntry(record.padCategoryClassList, value, true);
        break;
    // Only the exact text Y sets the flag; "y", "YES" or an empty value all clear it.
    case FieldKind::Flag: record.*field.flag = (value == "Y"); break;
    case FieldKind::Block: {
        Lines lines;
        // Splitting at every '\n' keeps empty lines, trailing ones included. "a\nb\n" gives a, b
        // and an empty line, which FieldText joins back to "a\nb\n". An empty value gives no lines
        // at all, so a block made of a single empty line reads back as no lines.
        if (!value.empty()) {
            size_t start = 0;
            while (true) {
                size_t nl = value.find('\n', start);
                lines.emplace_back(
                    value.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
                if (nl == std::string_view::npos) break;
                start = nl + 1;
            }
        }
        record.*field.block = std::move(lines);
        break;
    }
    case FieldKind::OsList: ApplyOsSupportText(record.*field.choice, value); break;
    case FieldKind::LanguageList: return ApplyLanguagesText(record.*field.choice, value);
    case FieldKind::FastCategory:
        // A stored fast category is not applied; the product starts without one.
        record.*field.text = std::string(ProductRecord::kNoFastCategory);
        break;
    // Derived values are recomputed when writing, and the PAD-imported flag is set by the
    // product.dat reader, so both kinds ignore the stored text.
    case FieldKind::Derived:
    case FieldKind::PadImported: break;
    }
    return {};
}

// Reserves an upper bound: the tag twice, the value, and five markup characters. CleanValue never
// lengthens the value, so the bound holds.
std::string TaggedLine(std::string_view tag, std::string_view value) {
    std::string line;
    line.reserve(tag.size() * 2 + value.size() + 5);
    line += '<';
    line += tag;
    line += '>';
    line += CleanValue(value);
    line += "</";
    line += tag;
    line += '>';
    return line;
}

// The lines are copied, so the caller's block is untouched. CR characters are dropped. Any text
// matching the closing tag, in any letter case, loses its angle brackets, so "x</EULA>y" inside an
// EULA block is written as "x/EULAy" and the reader's search for the closing tag cannot stop
// early.
void AppendBlock(Lines& out, std::string_view tag, const Lines& lines) {
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    out.push_back(open);
    for (std::string line : lines) {
        std::erase(line, '\r');
        int pos;
        // PosNoCase is treated as 1-based, with 0 for no match. Removing the '>' first keeps the
        // index of the '<' valid, and the loop repeats until no occurrence is left.
        while ((pos = PosNoCase(line, close)) > 0) {
            const size_t at = static_cast<size_t>(pos - 1);
            line.erase(at + close.size() - 1, 1); // '>'
            line.erase(at, 1); // '<'
        }
        out.push_back(std::move(line));
    }
    out.push_back(close);
}

} // namespace quillon
