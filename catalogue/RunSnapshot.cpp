/*
 * Turns a product record into the flat values of a RunSnapshot. GetValues first corrects the
 * record itself, then copies the plain string fields through the kCopiedValues table of member
 * pointers. It then fills the derived values with one Set function per group. The correction must
 * come first, because the copied expiry unit, country and state are read after it. The three
 * operating system forms are also public on their own.
 */
#include "catalogue/RunSnapshot.h"

#include <optional>
#include <system_error>

#include "catalogue/ProductEncodings.h"
#include "catalogue/ValueLists.h"

namespace quillon {

namespace {

// Maps an entry that holds entryPart, anywhere and in any letter case, to the short token. The
// rules are searched top down and the first hit wins, so a part must stand above any shorter part
// it contains.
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

// Gives the path only when it is non-empty and names a regular file, and the missing mark
// otherwise. The error_code overload makes an unreadable path count as missing instead of
// throwing.
std::string FileOr(const std::string& path, std::string_view missing) {
    std::error_code ec;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec)) return path;
    return std::string(missing);
}

// Pads a single digit with one zero: 5 gives "05", and 12 stays "12".
std::string TwoDigits(int n) {
    std::string out = std::to_string(n);
    return out.size() < 2 ? "0" + out : out;
}

// Gives the month's position in MonthList as two digits; a month that is not found (index below
// zero) becomes "00".
std::string MonthNumber(const std::string& month) {
    int index = EntryIndex(MonthList(), month);
    return TwoDigits(index < 0 ? 0 : index);
}

// Removes at most one blank, so "text  " keeps one of its two blanks.
std::u16string DropOneTrailingBlank(std::u16string text) {
    if (!text.empty() && text.back() == u' ') text.pop_back();
    return text;
}

std::string DashWhenEmpty(const std::string& text) { return text.empty() ? "-" : text; }

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

} // namespace

// Writes the chosen entries in list order, each as its OsToken, joined by commas. An entry whose
// OsToken comes back unchanged and that holds "s Mobile" is written as kMobileToken, or left out
// when forPadGeneration is set. The comma after the last token is trimmed.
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

// Works like the long form but uses PadOsToken. The unchanged mobile entry is left out in every
// run, since this form takes no forPadGeneration flag.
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
                // The offset is taken before the token is appended, so it marks where that token
                // starts. Example: entries giving "Linux", then one holding "s XP", then one
                // holding "2000" build "Linux XP 2000 " with offset 6. Trimming and the insert
                // then give "Linux Win XP 2000".
                if (!firstWindows) firstWindows = out.size();
                break;
            }
        }
        // The mobile test runs only when no short rule matched; a skipped mobile entry adds no
        // blank either.
        if (!found && ContainsNoCase(entry, kMobile)) {
            if (forPadGeneration) continue;
            token = kMobileToken;
            found = true;
        }
        if (!found) token = entry;
        out += token;
        out += ' ';
    }
    // The trim comes before the insert, and the offset never lies past the trimmed end, because
    // only the final blank is cut.
    out = TrimTrailingChar(std::move(out), ' ');
    if (firstWindows) out.insert(*firstWindows, "Win ");
    return out;
}

namespace {

// A value the snapshot takes from the record as it is.
struct CopiedValue {
    // Each row pairs a snapshot member with the record field it copies, so a new plain value needs
    // only a row in kCopiedValues.
    std::string RunSnapshot::*value;
    const std::string ProductRecord::*field;
};

using R = ProductRecord; // keeps the rows of kCopiedValues on one line each

constexpr CopiedValue kCopiedValues[] = {
    // Affiliate data.
    {&RunSnapshot::regNowId, &R::RegNowAff},
    {&RunSnapshot::regSoftId, &R::RegSoftAff},
    {&RunSnapshot::eSellerateId, &R::ESellerateAff},
    {&RunSnapshot::eSellerateCompanyId, &R::ESellerateCompanyAff},
    {&RunSnapshot::shareItId, &R::ShareItAff},
    {&RunSnapshot::shareItCompanyId, &R::ShareItCompanyAff},
    {&RunSnapshot::regNowCommission, &R::RegNowCommission},
    {&RunSnapshot::shareItCommission, &R::ShareItCommission},
    {&RunSnapshot::regSoftCommission, &R::RegSoftCommission},
    {&RunSnapshot::eSellerateCommission, &R::ESellerateCommission},
    // Categories.
    {&RunSnapshot::padSpecificCategory, &R::PAD_Specific_Category},
    {&RunSnapshot::padCategoryClass, &R::Program_Category_Class},
    // The program.
    {&RunSnapshot::programName, &R::Program_Name},
    {&RunSnapshot::programVersion, &R::Program_Version},
    {&RunSnapshot::programType, &R::Program_Type},
    {&RunSnapshot::releaseStatus, &R::Program_Release_Status},
    {&RunSnapshot::installSupport, &R::Program_Install_Support},
    {&RunSnapshot::releaseDay, &R::Program_Release_Day},
    {&RunSnapshot::releaseYear, &R::Program_Release_Year},
    {&RunSnapshot::priceOther, &R::Program_Cost_Other},
    {&RunSnapshot::currency, &R::Program_Cost_Other_Code},
    {&RunSnapshot::expireCount, &R::Expire_Count},
    {&RunSnapshot::expireUnit, &R::Expire_Based_On},
    {&RunSnapshot::expireOtherInfo, &R::Expire_Other_Info},
    {&RunSnapshot::fileSizeBytes, &R::File_Size_Bytes},
    {&RunSnapshot::requirements, &R::Program_System_Requirements},
    {&RunSnapshot::limitations, &R::Program_Limitations},
    // The company and its people.
    {&RunSnapshot::companyName, &R::Company_Name},
    {&RunSnapshot::address2, &R::Address_2},
    {&RunSnapshot::stateProvince, &R::State_Province},
    {&RunSnapshot::country, &R::Country},
    {&RunSnapshot::companyUrl, &R::Company_WebSite_URL},
    {&RunSnapshot::generalEmail, &R::General_Email},
    {&RunSnapshot::supportEmail, &R::Support_Email},
    {&RunSnapshot::salesEmail, &R::Sales_Email},
    {&RunSnapshot::generalPhone, &R::General_Phone},
    {&RunSnapshot::supportPhone, &R::Support_Phone},
    {&RunSnapshot::salesPhone, &R::Sales_Phone},
    {&RunSnapshot::faxPhone, &R::Fax_Phone},
    {&RunSnapshot::contactFirstName, &R::Contact_First_Name},
    {&RunSnapshot::contactLastName, &R::Contact_Last_Name},
    {&RunSnapshot::contactEmail, &R::Contact_Email},
    {&RunSnapshot::authorFirstName, &R::Author_First_Name},
    {&RunSnapshot::authorLastName, &R::Author_Last_Name},
    {&RunSnapshot::authorEmail, &R::Author_Email},
    {&RunSnapshot::aspMemberId, &R::ASP_Member_Number},
    // Web addresses.
    {&RunSnapshot::infoUrl, &R::Application_Info_URL},
    {&RunSnapshot::orderUrl, &R::Application_Order_URL},
    {&RunSnapshot::screenshotUrl, &R::Application_Screenshot_URL},
    {&RunSnapshot::smallScreenshotUrl, &R::Application_Small_Screenshot_URL},
    {&RunSnapshot::iconUrl, &R::Application_Icon_URL},
    {&RunSnapshot::padUrl, &R::Application_XML_File_URL},
    {&RunSnapshot::primaryDownloadUrl, &R::Primary_Download_URL},
    {&RunSnapshot::secondaryDownloadUrl, &R::Secondary_Download_URL},
    {&RunSnapshot::additionalDownloadUrl1, &R::Additional_Download_URL_1},
    {&RunSnapshot::additionalDownloadUrl2, &R::Additional_Download_URL_2},
    {&RunSnapshot::linksPage, &R::Links_Page},
    // Registration.
    {&RunSnapshot::registrationName, &R::Registration_Name},
    {&RunSnapshot::registrationCode, &R::Registration_Code},
    {&RunSnapshot::winPicksCode, &R::WinPicks_Code},
    {&RunSnapshot::fDepotCode, &R::FDepot_Code},
};

// The record's own corrections: the expiry unit "Days" when none is chosen,
// and the USA rule for the country and the state.
void CorrectRecord(ProductRecord& r, const SnapshotOptions& options) {
    // This writes into the record itself, so the caller's product keeps "Days" and the normalised
    // country and state after GetValues.
    if (r.Expire_Based_On.empty()) r.Expire_Based_On = "Days";
    NormaliseCountry(r.Country, r.State_Province, options.dataFolder, false);
}

void CopyValues(RunSnapshot& s, const ProductRecord& r) {
    for (const CopiedValue& c : kCopiedValues) s.*c.value = r.*c.field;
}

// The files to upload; the empty marks for those that are not there.
void SetUploadFiles(RunSnapshot& s, const ProductRecord& r) {
    // The PAD file falls back to the empty text mark; the icon, screenshot and program files fall
    // back to the empty binary mark.
    s.padFile = FileOr(r.Upload_PAD_Location, RunSnapshot::kEmptyText);
    s.iconFile = FileOr(r.Upload_Icon_Location, RunSnapshot::kEmptyBinary);
    s.screenshotFile = FileOr(r.Upload_Screenshot_Location, RunSnapshot::kEmptyBinary);
    s.programFile = FileOr(r.Upload_File_Location, RunSnapshot::kEmptyBinary);
}

// The order page of an affiliate identifier on its configured host; none
// without an identifier.
std::string OrderLink(const std::string& host, std::string_view page, const std::string& id) {
    // Example: host H, page P and id 42 give "HP42"; an empty id gives an empty link whatever the
    // host.
    return id.empty() ? "" : host + std::string(page) + id;
}

void SetOrderPages(RunSnapshot& s, const ProductRecord& r, const SnapshotOptions& options) {
    s.regNowOrderLink = OrderLink(options.regNowOrderHost, kRegNowOrderPage, r.RegNowAff);
    s.regSoftOrderLink = OrderLink(options.regSoftOrderHost, kRegSoftOrderPage, r.RegSoftAff);
    // The link is built only when the eSellerate product ID is non-empty. The company ID goes
    // before "&Cmd=BUY", the product ID after "SkuIDC=", and the link ends on an empty "pc"
    // parameter. For "1234-5", the vendor below is "1234".
    s.eSellerateOrderLink = r.ESellerateAff.empty()
                                ? ""
                                : options.eSellerateOrderHost + std::string(kESellerateOrderPage) +
                                      r.ESellerateCompanyAff + "&Cmd=BUY&SkuIDC=" + r.ESellerateAff + "&pc=";
    s.shareItOrderLink = OrderLink(options.shareItOrderHost, kShareItOrderPage, r.ShareItAff);
    // Without a "-" the whole identifier is taken as the vendor number.
    s.regNowVendor = r.RegNowAff.substr(0, r.RegNowAff.find('-'));
}

// The program name for addresses: blanks become "-", letters stay, the
// rest is dropped.
std::string NameSlug(std::string_view name) {
    std::string slug;
    // Only ASCII letters are kept, so digits and letters beyond ASCII are dropped: "My App 2"
    // gives "My-App-".
    for (char c : name) {
        if (c == ' ')
            slug += '-';
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            slug += c;
    }
    return slug;
}

// The program's derived values: the name for addresses, the release month
// as a number, the price in dollars ("0" when empty) and the file size in
// KB and MB.
void SetProgramValues(RunSnapshot& s, const ProductRecord& r) {
    s.nameSlug = NameSlug(r.Program_Name);
    s.releaseMonth = MonthNumber(r.Program_Release_Month);
    s.priceDollars = r.Program_Cost_Dollars.empty() ? "0" : r.Program_Cost_Dollars;
    s.fileSizeKB = BytesToKB(r.File_Size_Bytes);
    s.fileSizeMB = BytesToMB(r.File_Size_Bytes);
}

// The expiry date is given only when day, month and year are all chosen.
void SetExpiry(RunSnapshot& s, const ProductRecord& r) {
    // The Y/N mark follows Has_Expire_Info alone. The date is filled whenever all three entries
    // are found past index 0, even with the flag off; otherwise the date members keep the
    // snapshot's defaults.
    s.hasExpire = r.Has_Expire_Info ? "Y" : "N";
    if (EntryIndex(DayList(), r.Expire_Day) > 0 && EntryIndex(MonthList(), r.Expire_Month) > 0 &&
        EntryIndex(YearList(), r.Expire_Year) > 0) {
        s.expireDay = r.Expire_Day;
        s.expireMonth = MonthNumber(r.Expire_Month);
        s.expireYear = r.Expire_Year;
    }
}

void SetSystems(RunSnapshot& s, const ProductRecord& r, const SnapshotOptions& options) {
    s.systemsLong = SystemsLongForm(r.Program_OS_Support, options.forPadGeneration);
    s.systemsShort = SystemsShortForm(r.Program_OS_Support, options.forPadGeneration);
    s.systemsPad = SystemsPadForm(r.Program_OS_Support);
}

// The recent changes as one line, each line followed by ". " (or " " after
// a "." or ","), the last one included.
std::string ChangesLine(const Lines& changes) {
    // The test looks at the text built so far, so leading empty lines add nothing. Example: "Fixed
    // crash" and "Faster start." give "Fixed crash. Faster start. ".
    std::string out;
    for (const auto& line : changes) {
        out += line;
        if (!out.empty()) {
            const char last = out.back();
            out += (last == '.' || last == ',') ? " " : ". ";
        }
    }
    return out;
}

// Lines joined by one blank, no blank at the end.
std::string OneLine(const Lines& lines) {
    // A line that already ends in a blank gets no extra blank, and one trailing blank is cut at
    // the end: "a" and "b " give "a b".
    std::string out;
    for (const auto& line : lines) {
        out += line;
        if (!out.empty() && out.back() != ' ') out += ' ';
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void SetTextLines(RunSnapshot& s, const ProductRecord& r) {
    s.changeInfoLine = ChangesLine(r.Program_Change_Info);
    s.distributionLine = OneLine(r.Distribution_Permissions);
    s.eulaLine = OneLine(r.EULA);
}

void SetDescriptions(RunSnapshot& s, const ProductRecord& r, const SnapshotOptions& options) {
    for (const DescriptionSet* set : r.DescriptionSets()) {
        // Adds one entry per set, English first. Keywords are cut to options.keywordLimit items by
        // FirstItems, the 45 and 80 descriptions are kept as they are, and the three longer ones
        // lose one trailing blank.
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
}

// The first English keywords, one per slot: items between commas without
// one blank on either side; empty items are skipped.
void SetKeywordSlots(RunSnapshot& s, const ProductRecord& r) {
    // The slot count is s.keywords.size(), and slots past the last item found keep what they held.
    // Example with three slots: "a, b,,c" gives "a", "b" and "c", because the empty item between
    // the commas takes no slot.
    size_t next = 0, start = 0;
    const std::u16string& kw = r.English.Keywords;
    while (next < s.keywords.size()) {
        size_t comma = kw.find(u',', start);
        // When no comma follows, npos as the length takes the rest of the text; an empty Keywords
        // text yields one empty item and then stops.
        std::u16string item = kw.substr(start, comma == std::u16string::npos ? comma : comma - start);
        // Only one blank is removed on each side, so "  x" becomes " x".
        if (!item.empty() && item.back() == u' ') item.pop_back();
        if (!item.empty() && item.front() == u' ') item.erase(0, 1);
        if (!item.empty()) s.keywords[next++] = item;
        if (comma == std::u16string::npos) break;
        start = comma + 1;
    }
}

// The address lines given as "-" when empty, and the member marks.
void SetCompanyValues(RunSnapshot& s, const ProductRecord& r) {
    s.address1 = DashWhenEmpty(r.Address_1);
    s.cityTown = DashWhenEmpty(r.City_Town);
    s.zipPostalCode = DashWhenEmpty(r.Zip_Postal_Code);
    // Each membership is given twice, once as Y/N and once as 1/0.
    s.aspMember = r.ASP_Member ? "Y" : "N";
    s.aspMember10 = r.ASP_Member ? "1" : "0";
    s.tpaMember = r.TPA_Member ? "Y" : "N";
    s.tpaMember10 = r.TPA_Member ? "1" : "0";
}

// The first download address of each kind: web (http, https) and FTP.
void SetFirstDownloads(RunSnapshot& s, const ProductRecord& r) {
    // The addresses are tried in this order and each kind keeps its first match, so the web and
    // FTP downloads may come from different fields. The scheme test ignores letter case.
    for (const std::string* url : {&r.Primary_Download_URL, &r.Secondary_Download_URL,
                                   &r.Additional_Download_URL_1, &r.Additional_Download_URL_2}) {
        if (s.firstWebDownload.empty() && (StartsNoCase(*url, "HTTP://") || StartsNoCase(*url, "HTTPS://")))
            s.firstWebDownload = *url;
        if (s.firstFtpDownload.empty() && StartsNoCase(*url, "FTP://")) s.firstFtpDownload = *url;
    }
}

void SetLanguages(RunSnapshot& s, const ProductRecord& r) {
    // languages and allLanguages both get the full LanguagesToText of the list; firstLanguage
    // stays unset when nothing is chosen.
    s.languages = LanguagesToText(r.Program_Language);
    const Lines chosen = r.Program_Language.ChosenTexts();
    if (!chosen.empty()) s.firstLanguage = chosen.front();
    s.allLanguages = LanguagesToText(r.Program_Language);
    // The chosen languages after the list's first entry.
    for (size_t i = 1; i < r.Program_Language.Size(); ++i) {
        if (!r.Program_Language.IsChosen(i)) continue;
        // The languages are joined by commas without blanks, and the list's entry at index 0 is
        // never included, even when chosen.
        if (!s.furtherLanguages.empty()) s.furtherLanguages += ',';
        s.furtherLanguages += r.Program_Language.Entries()[i];
    }
}

// The registration code a reviewer is given, by the product's code type.
std::string ReviewerCode(const ProductRecord& r) {
    // The type is compared exactly, case included. "Personal" gives Name: "N"; Code: "C" with both
    // values quoted, and any other type, empty included, gives no code.
    if (r.Code_Type == "Single") return r.Single_Registration_Code;
    if (r.Code_Type == "Personal")
        return "Name: \"" + r.Registration_Name + "\"; Code: \"" + r.Registration_Code + "\"";
    if (r.Code_Type == "Complex") return r.Complex_Code;
    return {};
}

} // namespace

RunSnapshot GetValues(ProductRecord& r, const SnapshotOptions& options) {
    // Correction comes first so that every later step sees the corrected record; the steps after
    // it only read the record.
    CorrectRecord(r, options);
    RunSnapshot s;
    CopyValues(s, r);
    SetUploadFiles(s, r);
    SetOrderPages(s, r, options);
    SetProgramValues(s, r);
    SetExpiry(s, r);
    SetSystems(s, r, options);
    SetLanguages(s, r);
    SetTextLines(s, r);
    SetDescriptions(s, r, options);
    SetKeywordSlots(s, r);
    SetCompanyValues(s, r);
    SetFirstDownloads(s, r);
    s.reviewerCode = ReviewerCode(r);
    return s;
}

} // namespace quillon
