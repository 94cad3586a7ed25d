#include "catalogue/RunSnapshot.h"

#include <optional>
#include <system_error>

#include "catalogue/ProductEncodings.h"
#include "catalogue/ValueLists.h"

namespace quillon {

namespace {

struct ShortRule {
    std::string_view entryPart;
    std::string_view token;
};

constexpr ShortRule kShortRules[] = {
    {"3.1x", "3.x"}, {"95", "95"},     {"98", "98"},   {"s ME", "ME"},     {"NT 3", "NT3"},
    {"NT 4", "NT4"}, {"2000", "2000"}, {"s XP", "XP"}, {"s 2003", "2003"}, {"s CE", "CE"},
};

constexpr std::string_view kMobile = "s Mobile";
constexpr std::string_view kMobileToken = "Windows Mobile";

std::string FileOr(const std::string& path, std::string_view missing) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
    return std::string(missing);
}

std::string TwoDigits(int n) {
    std::string out = std::to_string(n);
    return out.size() < 2 ? "0" + out : out;
}

std::string MonthNumber(const std::string& month) {
    int index = EntryIndex(MonthList(), month);
    return TwoDigits(index < 0 ? 0 : index);
}

std::u16string DropOneTrailingBlank(std::u16string text) {
    if (!text.empty() && text.back() == u' ') text.pop_back();
    return text;
}

std::string DashWhenEmpty(const std::string& text) { return text.empty() ? "-" : text; }

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

std::string SystemsLongForm(const ChoiceList& systems, bool forPadGeneration) {
    std::string out;
    for (size_t i = 0; i < systems.Size(); ++i) {
        if (!systems.IsChosen(i)) continue;
        const std::string& entry = systems.Entries()[i];
        std::string token = OsToken(entry);
        if (token == entry && ContainsNoCase(entry, kMobile)) {
            if (forPadGeneration) continue;
            token = kMobileToken;
        }
        out += token;
        out += ',';
    }
    return TrimTrailingChar(std::move(out), ',');
}

std::string SystemsPadForm(const ChoiceList& systems) {
    std::string out;
    for (size_t i = 0; i < systems.Size(); ++i) {
        if (!systems.IsChosen(i)) continue;
        const std::string& entry = systems.Entries()[i];
        if (OsToken(entry) == entry && ContainsNoCase(entry, kMobile)) continue;
        out += PadOsToken(entry);
        out += ',';
    }
    return TrimTrailingChar(std::move(out), ',');
}

std::string SystemsShortForm(const ChoiceList& systems, bool forPadGeneration) {
    std::string out;
    // Where the first Windows version number stands: "Win " goes there, so
    // that it names those numbers and never a system such as "Linux Gnome"
    // or "Mac OS X" whose name happens to hold "ME" or "XP".
    std::optional<size_t> firstWindows;
    for (size_t i = 0; i < systems.Size(); ++i) {
        if (!systems.IsChosen(i)) continue;
        const std::string& entry = systems.Entries()[i];
        std::string token;
        bool found = false;
        for (const auto& rule : kShortRules) {
            if (ContainsNoCase(entry, rule.entryPart)) {
                token = rule.token;
                found = true;
                if (!firstWindows) firstWindows = out.size();
                break;
            }
        }
        if (!found && ContainsNoCase(entry, kMobile)) {
            if (forPadGeneration) continue;
            token = kMobileToken;
            found = true;
        }
        if (!found) token = entry;
        out += token;
        out += ' ';
    }
    out = TrimTrailingChar(std::move(out), ' ');
    if (firstWindows) out.insert(*firstWindows, "Win ");
    return out;
}

RunSnapshot GetValues(ProductRecord& r, const SnapshotOptions& options) {
    RunSnapshot s;
    if (r.Expire_Based_On.empty()) r.Expire_Based_On = "Days";
    NormaliseCountry(r.Country, r.State_Province, options.dataFolder, false);

    s.padFile = FileOr(r.Upload_PAD_Location, RunSnapshot::kEmptyText);
    s.iconFile = FileOr(r.Upload_Icon_Location, RunSnapshot::kEmptyBinary);
    s.screenshotFile = FileOr(r.Upload_Screenshot_Location, RunSnapshot::kEmptyBinary);
    s.programFile = FileOr(r.Upload_File_Location, RunSnapshot::kEmptyBinary);

    s.regNowId = r.RegNowAff;
    s.regNowOrderLink =
        r.RegNowAff.empty() ? "" : options.regNowOrderHost + std::string(kRegNowOrderPage) + r.RegNowAff;
    s.regSoftId = r.RegSoftAff;
    s.regSoftOrderLink =
        r.RegSoftAff.empty() ? "" : options.regSoftOrderHost + std::string(kRegSoftOrderPage) + r.RegSoftAff;
    s.eSellerateId = r.ESellerateAff;
    s.eSellerateCompanyId = r.ESellerateCompanyAff;
    s.eSellerateOrderLink = r.ESellerateAff.empty()
                                ? ""
                                : options.eSellerateOrderHost + std::string(kESellerateOrderPage) +
                                      r.ESellerateCompanyAff + "&Cmd=BUY&SkuIDC=" + r.ESellerateAff + "&pc=";
    s.shareItId = r.ShareItAff;
    s.shareItOrderLink =
        r.ShareItAff.empty() ? "" : options.shareItOrderHost + std::string(kShareItOrderPage) + r.ShareItAff;
    s.shareItCompanyId = r.ShareItCompanyAff;
    // Without a "-" the whole identifier is taken as the vendor number.
    s.regNowVendor = r.RegNowAff.substr(0, r.RegNowAff.find('-'));
    s.regNowCommission = r.RegNowCommission;
    s.shareItCommission = r.ShareItCommission;
    s.regSoftCommission = r.RegSoftCommission;
    s.eSellerateCommission = r.ESellerateCommission;

    s.padSpecificCategory = r.PAD_Specific_Category;
    s.padCategoryClass = r.Program_Category_Class;

    s.programName = r.Program_Name;
    s.programVersion = r.Program_Version;
    for (char c : r.Program_Name) {
        if (c == ' ')
            s.nameSlug += '-';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            s.nameSlug += c;
    }
    s.programType = r.Program_Type;
    s.releaseStatus = r.Program_Release_Status;
    s.installSupport = r.Program_Install_Support;
    s.releaseDay = r.Program_Release_Day;
    s.releaseMonth = MonthNumber(r.Program_Release_Month);
    s.releaseYear = r.Program_Release_Year;
    s.priceDollars = r.Program_Cost_Dollars.empty() ? "0" : r.Program_Cost_Dollars;
    s.priceOther = r.Program_Cost_Other;
    s.currency = r.Program_Cost_Other_Code;

    s.hasExpire = r.Has_Expire_Info ? "Y" : "N";
    s.expireCount = r.Expire_Count;
    s.expireUnit = r.Expire_Based_On;
    if (EntryIndex(DayList(), r.Expire_Day) > 0 && EntryIndex(MonthList(), r.Expire_Month) > 0 &&
        EntryIndex(YearList(), r.Expire_Year) > 0) {
        s.expireDay = r.Expire_Day;
        s.expireMonth = MonthNumber(r.Expire_Month);
        s.expireYear = r.Expire_Year;
    }
    s.expireOtherInfo = r.Expire_Other_Info;

    s.fileSizeBytes = r.File_Size_Bytes;
    s.fileSizeKB = BytesToKB(r.File_Size_Bytes);
    s.fileSizeMB = BytesToMB(r.File_Size_Bytes);

    s.systemsLong = SystemsLongForm(r.Program_OS_Support, options.forPadGeneration);
    s.systemsShort = SystemsShortForm(r.Program_OS_Support, options.forPadGeneration);
    s.systemsPad = SystemsPadForm(r.Program_OS_Support);
    s.languages = LanguagesToText(r.Program_Language);
    s.requirements = r.Program_System_Requirements;
    s.limitations = r.Program_Limitations;

    for (const auto& line : r.Program_Change_Info) {
        s.changeInfoLine += line;
        if (!s.changeInfoLine.empty()) {
            const char last = s.changeInfoLine.back();
            s.changeInfoLine += (last == '.' || last == ',') ? " " : ". ";
        }
    }
    auto oneLine = [](const Lines& lines) {
        std::string out;
        for (const auto& line : lines) {
            out += line;
            if (!out.empty() && out.back() != ' ') out += ' ';
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    };
    s.distributionLine = oneLine(r.Distribution_Permissions);
    s.eulaLine = oneLine(r.EULA);

    for (const DescriptionSet* set : r.DescriptionSets()) {
        s.descriptions.push_back(SnapshotDescription{
            .language = set->language,
            .keywords = FirstItems(set->Keywords, options.keywordLimit),
            .desc45 = set->Char_Desc_45,
            .desc80 = set->Char_Desc_80,
            .desc250 = DropOneTrailingBlank(set->Char_Desc_250),
            .desc450 = DropOneTrailingBlank(set->Char_Desc_450),
            .desc2000 = DropOneTrailingBlank(set->Char_Desc_2000),
        });
    }
    {
        size_t next = 0, start = 0;
        const std::u16string& kw = r.English.Keywords;
        while (next < s.keywords.size()) {
            size_t comma = kw.find(u',', start);
            std::u16string item = kw.substr(start, comma == std::u16string::npos ? comma : comma - start);
            if (!item.empty() && item.back() == u' ') item.pop_back();
            if (!item.empty() && item.front() == u' ') item.erase(0, 1);
            if (!item.empty()) s.keywords[next++] = item;
            if (comma == std::u16string::npos) break;
            start = comma + 1;
        }
    }

    s.companyName = r.Company_Name;
    s.address1 = DashWhenEmpty(r.Address_1);
    s.address2 = r.Address_2;
    s.cityTown = DashWhenEmpty(r.City_Town);
    s.stateProvince = r.State_Province;
    s.zipPostalCode = DashWhenEmpty(r.Zip_Postal_Code);
    s.country = r.Country;
    s.companyUrl = r.Company_WebSite_URL;
    s.generalEmail = r.General_Email;
    s.supportEmail = r.Support_Email;
    s.salesEmail = r.Sales_Email;
    s.generalPhone = r.General_Phone;
    s.supportPhone = r.Support_Phone;
    s.salesPhone = r.Sales_Phone;
    s.faxPhone = r.Fax_Phone;
    s.contactFirstName = r.Contact_First_Name;
    s.contactLastName = r.Contact_Last_Name;
    s.contactEmail = r.Contact_Email;
    s.authorFirstName = r.Author_First_Name;
    s.authorLastName = r.Author_Last_Name;
    s.authorEmail = r.Author_Email;

    s.aspMember = r.ASP_Member ? "Y" : "N";
    s.aspMember10 = r.ASP_Member ? "1" : "0";
    s.aspMemberId = r.ASP_Member_Number;
    s.tpaMember = r.TPA_Member ? "Y" : "N";
    s.tpaMember10 = r.TPA_Member ? "1" : "0";

    s.infoUrl = r.Application_Info_URL;
    s.orderUrl = r.Application_Order_URL;
    s.screenshotUrl = r.Application_Screenshot_URL;
    s.smallScreenshotUrl = r.Application_Small_Screenshot_URL;
    s.iconUrl = r.Application_Icon_URL;
    s.padUrl = r.Application_XML_File_URL;
    s.primaryDownloadUrl = r.Primary_Download_URL;
    s.secondaryDownloadUrl = r.Secondary_Download_URL;
    s.additionalDownloadUrl1 = r.Additional_Download_URL_1;
    s.additionalDownloadUrl2 = r.Additional_Download_URL_2;
    s.linksPage = r.Links_Page;
    for (const std::string* url : {&r.Primary_Download_URL, &r.Secondary_Download_URL,
                                   &r.Additional_Download_URL_1, &r.Additional_Download_URL_2}) {
        if (s.firstWebDownload.empty() && (StartsNoCase(*url, "HTTP://") || StartsNoCase(*url, "HTTPS://")))
            s.firstWebDownload = *url;
        if (s.firstFtpDownload.empty() && StartsNoCase(*url, "FTP://")) s.firstFtpDownload = *url;
    }

    const Lines chosen = r.Program_Language.ChosenTexts();
    if (!chosen.empty()) s.firstLanguage = chosen.front();
    s.allLanguages = LanguagesToText(r.Program_Language);
    for (size_t i = 1; i < r.Program_Language.Size(); ++i) {
        if (!r.Program_Language.IsChosen(i)) continue;
        if (!s.furtherLanguages.empty()) s.furtherLanguages += ',';
        s.furtherLanguages += r.Program_Language.Entries()[i];
    }

    s.registrationName = r.Registration_Name;
    s.registrationCode = r.Registration_Code;
    if (r.Code_Type == "Single")
        s.reviewerCode = r.Single_Registration_Code;
    else if (r.Code_Type == "Personal")
        s.reviewerCode = "Name: \"" + r.Registration_Name + "\"; Code: \"" + r.Registration_Code + "\"";
    else if (r.Code_Type == "Complex")
        s.reviewerCode = r.Complex_Code;
    s.winPicksCode = r.WinPicks_Code;
    s.fDepotCode = r.FDepot_Code;
    return s;
}

} // namespace quillon
