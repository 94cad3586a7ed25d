#include "catalogue/PadGenerator.h"

#include <algorithm>
#include <stdexcept>

#include "catalogue/PadXml.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"

namespace quillon {

namespace {

constexpr std::string_view k4 = "    ";
constexpr std::string_view k8 = "        ";

// Line breaks of a value as the file has them.
std::string CrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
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
    size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? b : (b & (0x7F >> length));
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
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
    std::string name = CodePageToUtf8(codePage);
    while (!name.empty() && name.front() == ' ') name.erase(0, 1);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
                            static_cast<unsigned char>(c) >= 0x80;
        const bool more = (c >= '0' && c <= '9') || c == '-' || c == '.';
        if (!letter && !(i > 0 && more)) name[i] = '_';
    }
    return name.empty() ? "_" : name;
}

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
        text_ += CrLf(value);
        text_ += "</";
        text_ += tag;
        text_ += ">\r\n";
    }
    std::string& Text() { return text_; }

private:
    std::string text_;
};

} // namespace

std::string ChangeInfoLine(const Lines& changes) {
    std::string out;
    for (const std::string& line : changes) {
        if (!out.empty()) out += (out.back() == '.' || out.back() == ',') ? " " : ". ";
        out += line;
    }
    return out;
}

std::string PadFileText(const RunSnapshot& s, const ProductRecord& record, const PadAddresses& a) {
    PadWriter w;
    w.Fixed("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
    w.Fixed("<XML_DIZ_INFO>");
    w.Fixed("<MASTER_PAD_VERSION_INFO>");
    w.Element(k4, "MASTER_PAD_VERSION", "3.03");
    w.Element(k4, "MASTER_PAD_EDITOR",
              Encoded(a.editor + (a.editorUrl.empty() ? std::string() : " " + a.editorUrl)));
    w.Element(k4, "MASTER_PAD_INFO", Encoded(std::string(kPadInfoText) + a.specUrl));
    w.Fixed("</MASTER_PAD_VERSION_INFO>");

    w.Fixed("<Company_Info>");
    w.Element(k8, "Company_Name", Encoded(s.companyName));
    w.Element(k8, "Address_1", Encoded(s.address1));
    w.Element(k8, "Address_2", Encoded(s.address2));
    w.Element(k8, "City_Town", Encoded(s.cityTown));
    w.Element(k8, "State_Province", Encoded(s.stateProvince));
    w.Element(k8, "Zip_Postal_Code", Encoded(s.zipPostalCode));
    w.Element(k8, "Country", Encoded(s.country));
    w.Element(k8, "Company_WebSite_URL", Encoded(s.companyUrl));
    w.Fixed("<Contact_Info>");
    w.Element(k8, "Author_First_Name", Encoded(s.authorFirstName));
    w.Element(k8, "Author_Last_Name", Encoded(s.authorLastName));
    w.Element(k8, "Author_Email", Encoded(s.authorEmail));
    w.Element(k8, "Contact_First_Name", Encoded(s.contactFirstName));
    w.Element(k8, "Contact_Last_Name", Encoded(s.contactLastName));
    w.Element(k8, "Contact_Email", Encoded(s.contactEmail));
    w.Fixed("    </Contact_Info>");
    w.Fixed("<Support_Info>");
    w.Element(k8, "Sales_Email", Encoded(s.salesEmail));
    w.Element(k8, "Support_Email", Encoded(s.supportEmail));
    w.Element(k8, "General_Email", Encoded(s.generalEmail));
    w.Element(k8, "Sales_Phone", Encoded(s.salesPhone));
    w.Element(k8, "Support_Phone", Encoded(s.supportPhone));
    w.Element(k8, "General_Phone", Encoded(s.generalPhone));
    w.Element(k8, "Fax_Phone", Encoded(s.faxPhone));
    w.Fixed("    </Support_Info>");
    w.Fixed("</Company_Info>");

    w.Fixed("<Program_Info>");
    w.Element(k8, "Program_Name", Encoded(s.programName));
    w.Element(k8, "Program_Version", Encoded(s.programVersion));
    w.Element(k8, "Program_Release_Month", Encoded(s.releaseMonth));
    w.Element(k8, "Program_Release_Day", Encoded(s.releaseDay));
    w.Element(k8, "Program_Release_Year", Encoded(s.releaseYear));
    w.Element(k8, "Program_Cost_Dollars", Encoded(s.priceDollars));
    w.Element(k8, "Program_Cost_Other", Encoded(s.priceOther));
    w.Element(k8, "Program_Cost_Other_Code", Encoded(s.currency));
    w.Element(k8, "Program_Type", Encoded(s.programType));
    w.Element(k8, "Program_Release_Status", Encoded(s.releaseStatus));
    w.Element(k8, "Program_Install_Support", Encoded(s.installSupport));
    w.Element(k8, "Program_OS_Support", Encoded(s.systemsPad));
    w.Element(k8, "Program_Language", Encoded(s.allLanguages));
    w.Fixed("<File_Info>");
    w.Element(k8, "File_Size_Bytes", Encoded(s.fileSizeBytes));
    w.Element(k8, "File_Size_K", Encoded(s.fileSizeKB));
    w.Element(k8, "File_Size_MB", Encoded(s.fileSizeMB));
    w.Fixed("    </File_Info>");
    w.Fixed("<Expire_Info>");
    w.Element(k8, "Has_Expire_Info", Encoded(s.hasExpire));
    w.Element(k8, "Expire_Count", Encoded(s.expireCount));
    w.Element(k8, "Expire_Based_On", Encoded(s.expireUnit));
    w.Element(k8, "Expire_Other_Info", Encoded(s.expireOtherInfo));
    w.Element(k8, "Expire_Month", Encoded(s.expireMonth));
    w.Element(k8, "Expire_Day", Encoded(s.expireDay));
    w.Element(k8, "Expire_Year", Encoded(s.expireYear));
    w.Fixed("    </Expire_Info>");
    w.Element(k8, "Program_Change_Info", Encoded(ChangeInfoLine(record.Program_Change_Info)));
    w.Element(k8, "Program_Specific_Category", Encoded(s.padSpecificCategory));
    w.Element(k8, "Program_Category_Class", Encoded(s.padCategoryClass));
    w.Element(k8, "Program_Categories", "");
    w.Element(k8, "Program_System_Requirements", Encoded(s.requirements));
    w.Element(k8, "Limitations", Encoded(s.limitations));
    w.Fixed("</Program_Info>");

    w.Fixed("<Program_Descriptions>");
    for (const SnapshotDescription& d : s.descriptions) {
        const std::string name = ElementName(d.language);
        w.Fixed("<" + name + ">");
        w.Element(k8, "Keywords", EncodedWide(d.keywords));
        w.Element(k8, "Char_Desc_45", EncodedWide(d.desc45));
        w.Element(k8, "Char_Desc_80", EncodedWide(d.desc80));
        w.Element(k8, "Char_Desc_250", EncodedWide(d.desc250));
        w.Element(k8, "Char_Desc_450", EncodedWide(d.desc450));
        w.Element(k8, "Char_Desc_2000", EncodedWide(d.desc2000));
        w.Fixed("</" + name + ">");
    }
    w.Fixed("</Program_Descriptions>");

    w.Fixed("  <Affiliates>");
    w.Fixed("    <Affiliates_FORM>Y</Affiliates_FORM>");
    w.Fixed("    <Affiliates_FORM_VER>1.1 12/04/2002</Affiliates_FORM_VER>");
    w.Element(k4, "Affiliates_Regsoft_Order_Page", Encoded(s.regSoftOrderLink));
    w.Element(k4, "Affiliates_Regsoft_Vendor_ID", "");
    w.Element(k4, "Affiliates_Regsoft_Product_ID", Encoded(s.regSoftId));
    w.Element(k4, "Affiliates_Regsoft_Maximum_Commission_Rate", Encoded(s.regSoftCommission));
    w.Element(k4, "Affiliates_Regnow_Order_Page", Encoded(s.regNowOrderLink));
    w.Element(k4, "Affiliates_Regnow_Vendor_ID", Encoded(s.regNowVendor));
    w.Element(k4, "Affiliates_Regnow_Product_ID", Encoded(s.regNowId));
    w.Element(k4, "Affiliates_Regnow_Maximum_Commission_Rate", Encoded(s.regNowCommission));
    w.Element(k4, "Affiliates_ShareIt_Vendor_ID", Encoded(s.shareItCompanyId));
    w.Element(k4, "Affiliates_ShareIt_Product_ID", Encoded(s.shareItId));
    w.Element(k4, "Affiliates_ShareIt_Maximum_Commission_Rate", Encoded(s.shareItCommission));
    w.Element(k4, "Affiliates_eSellerate_Vendor_ID", Encoded(s.eSellerateCompanyId));
    w.Element(k4, "Affiliates_eSellerate_Product_ID", Encoded(s.eSellerateId));
    w.Element(k4, "Affiliates_eSellerate_Maximum_Commission_Rate", Encoded(s.eSellerateCommission));
    w.Fixed("  </Affiliates>");

    w.Fixed("<Web_Info>");
    w.Fixed("<Application_URLs>");
    w.Element(k8, "Application_Info_URL", Encoded(s.infoUrl));
    w.Element(k8, "Application_Order_URL", Encoded(s.orderUrl));
    w.Element(k8, "Application_Screenshot_URL", Encoded(s.screenshotUrl));
    w.Element(k8, "Application_Icon_URL", Encoded(s.iconUrl));
    w.Element(k8, "Application_XML_File_URL", Encoded(s.padUrl));
    w.Fixed("    </Application_URLs>");
    w.Fixed("<Download_URLs>");
    w.Element(k8, "Primary_Download_URL", Encoded(s.primaryDownloadUrl));
    w.Element(k8, "Secondary_Download_URL", Encoded(s.secondaryDownloadUrl));
    w.Element(k8, "Additional_Download_URL_1", Encoded(s.additionalDownloadUrl1));
    w.Element(k8, "Additional_Download_URL_2", Encoded(s.additionalDownloadUrl2));
    w.Fixed("    </Download_URLs>");
    w.Fixed("</Web_Info>");

    w.Fixed("<Permissions>");
    w.Element(k8, "Distribution_Permissions", Encoded(s.distributionLine));
    w.Element(k8, "EULA", Encoded(s.eulaLine));
    w.Fixed("</Permissions>");
    w.Fixed("<ASP>");
    w.Fixed("    <ASP_FORM>Y</ASP_FORM>");
    w.Element(k4, "ASP_Member", s.aspMember);
    w.Element(k4, "ASP_Member_Number", Encoded(s.aspMemberId));
    w.Fixed("</ASP>");
    w.Fixed("\t<TPA>");
    w.Fixed("\t    <TPA_FORM>Y</TPA_FORM>");
    w.Element("\t    ", "TPA_Member", s.tpaMember);
    w.Element("\t    ", "TPA_Member_ID", Encoded(record.TPA_Member_ID));
    w.Fixed("\t    <Trial_License_Type>Trialware</Trial_License_Type>");
    w.Fixed("\t</TPA>");
    w.Fixed("</XML_DIZ_INFO>");
    return std::move(w.Text());
}

PadFindings ProductPadFindings(const ProductRecord& record, const SnapshotOptions& options,
                               const PadAddresses& addresses) {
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
    if (ContainsNoCase(chosen.filename().string(), ".xml")) return chosen;
    std::filesystem::path out = chosen;
    out += ".xml";
    return out;
}

PadGenerator::PadGenerator(ProductFiles& files, ProductRecord& record, Catalogue& catalogue)
    : files_(files), record_(record), catalogue_(catalogue) {
    snapshotOptions.dataFolder = files.Folder().Root();
}

PadGenerator::Prepared PadGenerator::Prepare() {
    prepared_ = false;
    text_.clear();
    Prepared out;
    if (catalogue_.Products().empty()) return out;
    record_.ClearProgramData();
    catalogue_.RequestSelectedProduct();
    if (files_.currentProduct.empty()) return out;
    out.suggestedName = SuggestedPadFileName(files_.currentProduct);
    out.initialFolder = files_.Folder().Path(kPadFilesFolder);
    ForceFolders(out.initialFolder);
    files_.OpenProgramData(record_);

    SnapshotOptions options = snapshotOptions;
    options.forPadGeneration = true;
    GetValues(record_, options);
    std::vector<FlaggedField> shown;
    if (examineErrors) shown = examineErrors(record_);
    out.flagged = ExamineRecord(record_, examineOptions ? examineOptions() : ExamineOptions{});
    auto sameError = [](const std::vector<FlaggedField>& list, const FlaggedField& f) {
        return std::any_of(list.begin(), list.end(),
                           [&](const FlaggedField& g) { return g.error == f.error; });
    };
    std::vector<FlaggedField> unshown;
    for (const FlaggedField& f : out.flagged)
        if (!sameError(shown, f)) unshown.push_back(f);
    // Whatever the editor flagged also stops the generation.
    for (const FlaggedField& f : shown)
        if (!sameError(out.flagged, f)) out.flagged.push_back(f);
    if (!out.flagged.empty()) {
        out.message = std::string(kNotAllFields);
        if (examineErrors && !unshown.empty()) {
            out.message.append("\n");
            for (const FlaggedField& f : unshown) out.message.append("\n").append(f.error);
        }
        return out;
    }
    // Built again: the checks may have corrected the price and the file size.
    text_ = PadFileText(GetValues(record_, options), record_, addresses);
    prepared_ = out.ready = true;
    return out;
}

std::filesystem::path PadGenerator::Write(const std::filesystem::path& chosen) {
    if (!prepared_) throw std::logic_error("Create PAD: Write without a successful Prepare");
    const std::filesystem::path target = WithXmlExtension(chosen);
    SaveFileString(target, text_);
    return target;
}

} // namespace quillon
