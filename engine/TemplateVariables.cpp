/*
 * Builds the variable tables used in site templates and replaces |Name| tokens in request text.
 * StartRun takes a snapshot of the product record and fills the fixed table through ProductStage;
 * StartSite then fills the per-site table with the account, category, description and site-rule
 * values, so StartRun must come first. VariableValue resolves a token in this order: the Limiting
 * and ZeroPrice forms, then dynamic kinds computed from the site's map members, then the site
 * table, then the fixed table; an unknown token comes back as written. SubstituteVariables walks
 * pipe pairs under depth, expansion and length limits that end in a failure. Further helpers
 * expand |OSSupportSelectM| fields, pick referrers, rewrite custom slots and copy saved values.
 */
#include "engine/TemplateVariables.h"

#include <algorithm>

#include <cmath>
#include <unordered_map>

#include "accounts/AccountStore.h"
#include "core/text/CodePage.h"
#include "engine/SiteRules.h"
#include "engine/ValueMaps.h"

namespace quillon {

namespace {

using U = std::u16string;

U W(std::string_view s) { return ToWide(s); }

// insert_or_assign lets a later Put of the same name replace the earlier value, so the order of
// the stage functions decides which value stays.
void Put(VariableTable& t, std::u16string_view name, std::string_view value) {
    t.insert_or_assign(U(name), W(value));
}

void PutW(VariableTable& t, std::u16string_view name, U value) {
    t.insert_or_assign(U(name), std::move(value));
}

// Counts bytes, not characters; text shorter than n is returned whole.
std::string First(std::string_view s, size_t n) { return std::string(s.substr(0, n)); }

// High surrogates are 0xD800 to 0xDBFF; such a unit must be followed by its low surrogate.
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The first n UTF-16 units, one less when the cut would split a surrogate
// pair.
U FirstW(std::u16string_view s, size_t n) {
    if (s.size() <= n) return U(s);
    // With n = 3 and a high surrogate at index 2, the cut moves to 2 so that the pair stays whole.
    if (n > 0 && IsHighSurrogate(s[n - 1])) --n;
    return U(s.substr(0, n));
}

bool AllDigits(std::string_view s) {
    // Empty text is not a number here, so callers treat it like any other non-digit text.
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TwoDigitsOf(std::string_view s) {
    // "7" gives "07" and "12" stays "12"; longer digit text is kept as it is, and empty or
    // non-digit text gives "00".
    if (!AllDigits(s)) return "00";
    std::string out(s);
    while (out.size() < 2) out.insert(0, "0");
    return out;
}

std::string DropLeadingZero(std::string s) {
    // Only exactly two characters starting with 0 lose it: "07" gives "7" and "00" gives "0",
    // while "007" is kept.
    if (s.size() == 2 && s[0] == '0') s.erase(0, 1);
    return s;
}

std::string YesNo(bool b) { return b ? "Yes" : "No"; }
// The value a checked HTML checkbox sends; an unchecked one sends nothing.
std::string On(bool b) { return b ? "on" : ""; }

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string ShortMonth(std::string_view twoDigits) {
    long long m;
    // A month number from 1 to 12 gives its three-letter name, so 3 gives "Mar"; anything else
    // gives empty text.
    if (!ParseWholeNumber(twoDigits, m) || m < 1 || m > 12) return {};
    return std::string(kMonths[m - 1]);
}

// Every occurrence of what is replaced by the whole of with.
std::string Replace(std::string_view text, char what, std::string_view with) {
    std::string out;
    for (char c : text) {
        if (c == what)
            out += with;
        else
            out += c;
    }
    return out;
}

// Drops every character found in chars: with ".," the text "1,234.5" becomes "12345".
std::string Without(std::string_view text, std::string_view chars) {
    std::string out;
    for (char c : text)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

bool EqualsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> list) {
    for (auto s : list)
        if (SameTextNoCase(text, s)) return true;
    return false;
}

// Upper case as UpperCyr does it, on UTF-16 units: ASCII, Latin-1 and
// Cyrillic small letters.
char16_t UpperCyrUnit(char16_t c) {
    // ASCII a to z move down 32 to A to Z.
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    // Latin-1 small letters 0xE0 to 0xFE move down 32, except 0xF7, the division sign; 0xFF is
    // left as it is.
    if (c >= 0x00E0 && c <= 0x00FE && c != 0x00F7) return static_cast<char16_t>(c - 32);
    // Cyrillic small letters 0x430 to 0x44F move down 32 to the capitals 0x410 to 0x42F. Every
    // mapping keeps one unit per unit, so the length never changes.
    if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
    return c;
}

U UpperCyrW(std::u16string_view s) {
    U out(s);
    for (auto& c : out) c = UpperCyrUnit(c);
    return out;
}

U TrimBlanksW(std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return U(s);
}

// --- Product stage ------------------------------------------------------------------

struct Price {
    std::string text, dollars, cents, full, rounded, euro;
};

// "12.75" gives dollars 12, cents 75, full "12.75" and rounded "13" (75 is 51 or more), and euro
// is the nearest whole number to 12 × 0.8003 = 9.6036, which is 10. An empty field gives text "0",
// full "0.00" and rounded "0".
Price MakePrice(const std::string& field) {
    Price p;
    p.text = field.empty() ? "0" : field;
    // A dot is preferred; a comma is the separator only when the text has no dot. Without either,
    // the cents are "00".
    size_t sep = p.text.rfind('.');
    if (sep == std::string::npos) sep = p.text.rfind(',');
    if (sep != std::string::npos) {
        p.dollars = p.text.substr(0, sep);
        p.cents = p.text.substr(sep + 1);
    } else {
        p.dollars = p.text;
        p.cents = "00";
    }
    p.full = p.dollars + "." + p.cents;
    long long cents = 0, dollars = 0;
    // Cents are compared as written, so "5,5" has cents 5 and rounds to "5". Dollar text that is
    // not a whole number, such as "1,234" in "1,234.50", counts as 0 for rounding up and for euro.
    if (!ParseWholeNumber(p.cents, cents)) cents = 0;
    const bool dollarsIsNumber = ParseWholeNumber(p.dollars, dollars);
    if (!dollarsIsNumber) dollars = 0;
    // Below 51 cents the rounded value is the dollar text itself; from 51 up it is the parsed
    // dollars plus one.
    if (cents < 51)
        p.rounded = p.dollars;
    else
        p.rounded = std::to_string(dollars + 1);
    // nearbyint rounds halves to the even neighbour in the default mode.
    p.euro = std::to_string(static_cast<long long>(std::nearbyint(static_cast<double>(dollars) * 0.8003)));
    return p;
}

std::string LocalAddress(const Lines& ips) {
    for (const auto& ip : ips)
        if (!ip.empty() && ip != "0.0.0.0") return ip;
    return "0.0.0.0";
}

// Variables that copy a field of the run snapshot as it is.
struct SnapshotVariable {
    // The field is a pointer to a RunSnapshot member, so ProductStage can copy every listed field
    // in one loop.
    std::u16string_view name;
    const std::string RunSnapshot::*field;
};

constexpr SnapshotVariable kSnapshotVariables[] = {
    {u"ProgramName", &RunSnapshot::programName},
    {u"ProgramNameDefis", &RunSnapshot::nameSlug},
    {u"ProgramVersion", &RunSnapshot::programVersion},
    {u"ProgramChangeInfo", &RunSnapshot::changeInfoLine},
    {u"EULA", &RunSnapshot::eulaLine},
    {u"Permissions", &RunSnapshot::distributionLine},
    {u"SizeK", &RunSnapshot::fileSizeKB},
    {u"SizeM", &RunSnapshot::fileSizeMB},
    // Company, address and contacts.
    {u"Company", &RunSnapshot::companyName},
    {u"CompanyWebSite", &RunSnapshot::companyUrl},
    {u"Address1", &RunSnapshot::address1},
    {u"Address2", &RunSnapshot::address2},
    {u"City", &RunSnapshot::cityTown},
    {u"PostalZip", &RunSnapshot::zipPostalCode},
    {u"Country", &RunSnapshot::country},
    {u"ContactFirstName", &RunSnapshot::contactFirstName},
    {u"ContactEmail", &RunSnapshot::contactEmail},
    {u"ContactFax", &RunSnapshot::faxPhone},
    {u"GeneralEmail", &RunSnapshot::generalEmail},
    {u"SalesEmail", &RunSnapshot::salesEmail},
    {u"SupportEmail", &RunSnapshot::supportEmail},
    {u"ASPNumber", &RunSnapshot::aspMemberId},
    // Links and files.
    {u"InfoURL", &RunSnapshot::infoUrl},
    {u"OrderURL", &RunSnapshot::orderUrl},
    {u"BackLink", &RunSnapshot::linksPage},
    {u"ShotURL", &RunSnapshot::screenshotUrl},
    {u"SmallShotURL", &RunSnapshot::smallScreenshotUrl},
    {u"IconURL", &RunSnapshot::iconUrl},
    {u"PADURL", &RunSnapshot::padUrl},
    {u"Download1", &RunSnapshot::primaryDownloadUrl},
    {u"Download2", &RunSnapshot::secondaryDownloadUrl},
    {u"Download3", &RunSnapshot::additionalDownloadUrl1},
    {u"Download4", &RunSnapshot::additionalDownloadUrl2},
    {u"DownloadHTTP", &RunSnapshot::firstWebDownload},
    {u"DownloadFTP", &RunSnapshot::firstFtpDownload},
    {u"PADPath", &RunSnapshot::padFile},
    {u"FilePath", &RunSnapshot::programFile},
    {u"IconPath", &RunSnapshot::iconFile},
    {u"ShotPath", &RunSnapshot::screenshotFile},
    // Resellers.
    {u"RegNowID", &RunSnapshot::regNowId},
    {u"RegSoftID", &RunSnapshot::regSoftId},
    {u"ShareItID", &RunSnapshot::shareItId},
    {u"eSellerateID", &RunSnapshot::eSellerateId},
    {u"RegNowCompanyID", &RunSnapshot::regNowVendor},
    {u"ShareItCompanyID", &RunSnapshot::shareItCompanyId},
    {u"RegNowURL", &RunSnapshot::regNowOrderLink},
    {u"RegSoftURL", &RunSnapshot::regSoftOrderLink},
    {u"ShareItURL", &RunSnapshot::shareItOrderLink},
    {u"eSellerateURL", &RunSnapshot::eSellerateOrderLink},
    {u"RegNowCommission", &RunSnapshot::regNowCommission},
    {u"RegSoftCommission", &RunSnapshot::regSoftCommission},
    {u"ShareItCommission", &RunSnapshot::shareItCommission},
    {u"eSellerateCommission", &RunSnapshot::eSellerateCommission},
    // Categories, systems, languages.
    {u"ProgramSpecificCategory", &RunSnapshot::padSpecificCategory},
    {u"OSSupport", &RunSnapshot::systemsLong},
    {u"OSSupportShort", &RunSnapshot::systemsShort},
    {u"ProgramLanguages", &RunSnapshot::allLanguages},
    {u"MainLanguage", &RunSnapshot::firstLanguage},
    {u"ExtraLanguagesWinSite", &RunSnapshot::furtherLanguages},
};

// Variables that copy a field of the product record as it is.
struct RecordVariable {
    std::u16string_view name;
    const std::string ProductRecord::*field;
};

// SoftwareType and ProgramType both copy Program_Type.
constexpr RecordVariable kRecordVariables[] = {
    {u"SoftwareType", &ProductRecord::Program_Type},
    {u"ProgramType", &ProductRecord::Program_Type},
    {u"ReleaseStatus", &ProductRecord::Program_Release_Status},
    {u"InstallSupport", &ProductRecord::Program_Install_Support},
    {u"ExpireCount", &ProductRecord::Expire_Count},
    {u"ExpireBasedOn", &ProductRecord::Expire_Based_On},
    {u"ExpireOtherInfo", &ProductRecord::Expire_Other_Info},
    {u"PriceOther", &ProductRecord::Program_Cost_Other},
    {u"PriceOtherCode", &ProductRecord::Program_Cost_Other_Code},
    {u"RegKeyWinPicks", &ProductRecord::WinPicks_Code},
    {u"FDepotRegKey", &ProductRecord::FDepot_Code},
};

// Variables made from the snapshot and the record.
struct DerivedVariable {
    std::u16string_view name;
    std::string (*value)(const RunSnapshot& s, const ProductRecord& r);
};

const DerivedVariable kDerivedVariables[] = {
    // Name forms.
    {u"ProgramNameFirstLetter",
     [](const RunSnapshot& s, const ProductRecord&) { return UpperCyr(First(s.programName, 1)); }},
    {u"ProgramName10", [](const RunSnapshot& s, const ProductRecord&) { return First(s.programName, 10); }},
    {u"ProgramName20", [](const RunSnapshot& s, const ProductRecord&) { return First(s.programName, 20); }},
    {u"ProgramName30", [](const RunSnapshot& s, const ProductRecord&) { return First(s.programName, 30); }},
    {u"ProgramNameSpecial",
     [](const RunSnapshot& s, const ProductRecord&) { return UrlEncode(s.programName, true); }},
    {u"ProgramNameExact",
     [](const RunSnapshot& s, const ProductRecord&) { return Replace(s.programName, ' ', " & "); }},
    {u"ProgramNameDefisSmall",
     [](const RunSnapshot& s, const ProductRecord&) { return LowerCase(s.nameSlug); }},
    {u"AdSupported",
     [](const RunSnapshot&, const ProductRecord& r) {
         // A case-insensitive match on "Adwar" makes any program type containing it, such as
         // Adware, give "Yes".
         return std::string(YesNo(ContainsNoCase(r.Program_Type, "Adwar")));
     }},
    {u"SysReq",
     [](const RunSnapshot& s, const ProductRecord&) {
         return s.requirements.empty() ? std::string("n/a") : s.requirements;
     }},
    {u"GeneralFileName",
     [](const RunSnapshot&, const ProductRecord& r) {
         // The text after the last slash of the primary download URL. A URL without a slash is
         // returned whole, and one ending in a slash gives empty text.
         const std::string& url = r.Primary_Download_URL;
         const auto slash = url.rfind('/');
         return slash == std::string::npos ? url : url.substr(slash + 1);
     }},
    {u"SizeB", [](const RunSnapshot&, const ProductRecord& r) { return Without(r.File_Size_Bytes, ".,"); }},
    // Contacts.
    {u"Province",
     [](const RunSnapshot& s, const ProductRecord&) {
         return s.stateProvince.empty() ? std::string("-") : s.stateProvince;
     }},
    {u"ContactLastName",
     [](const RunSnapshot& s, const ProductRecord&) {
         // Without a last name, the first name is used in both places.
         return s.contactLastName.empty() ? s.contactFirstName : s.contactLastName;
     }},
    {u"ContactPhone",
     [](const RunSnapshot& s, const ProductRecord&) {
         return s.generalPhone.empty() ? std::string("-") : s.generalPhone;
     }},
    {u"GeneralPhone",
     [](const RunSnapshot& s, const ProductRecord&) {
         return s.generalPhone.empty() ? std::string("-") : s.generalPhone;
     }},
    {u"ASPMemberYN",
     [](const RunSnapshot&, const ProductRecord& r) { return std::string(r.ASP_Member ? "Y" : "N"); }},
    {u"ASPMemberYesNo",
     [](const RunSnapshot&, const ProductRecord& r) { return std::string(YesNo(r.ASP_Member)); }},
    {u"TPAMemberYesNo",
     [](const RunSnapshot&, const ProductRecord& r) { return std::string(YesNo(r.TPA_Member)); }},
    {u"ASPMemberWinSite",
     [](const RunSnapshot&, const ProductRecord& r) { return std::string(r.ASP_Member ? "1" : "0"); }},
    {u"TPAMemberWinSite",
     [](const RunSnapshot&, const ProductRecord& r) { return std::string(r.TPA_Member ? "1" : "0"); }},
    // Links: the order page of the first reseller with an ID.
    {u"OrderURLAff",
     [](const RunSnapshot& s, const ProductRecord&) {
         // The first reseller in the order RegNow, RegSoft, ShareIt, eSellerate that has an ID
         // gives its order link; with none, the product's own order URL is used.
         if (!s.regNowId.empty()) return s.regNowOrderLink;
         if (!s.regSoftId.empty()) return s.regSoftOrderLink;
         if (!s.shareItId.empty()) return s.shareItOrderLink;
         if (!s.eSellerateId.empty()) return s.eSellerateOrderLink;
         return s.orderUrl;
     }},
    {u"PADURLSpecial", [](const RunSnapshot& s, const ProductRecord&) { return ShiftChars(s.padUrl); }},
    {u"CutPADURL", [](const RunSnapshot& s, const ProductRecord&) { return CutScheme(s.padUrl); }},
    {u"CutDownload1",
     [](const RunSnapshot& s, const ProductRecord&) { return CutScheme(s.primaryDownloadUrl); }},
    {u"CutInfoURL", [](const RunSnapshot& s, const ProductRecord&) { return CutScheme(s.infoUrl); }},
    {u"CutCompanyWebSite",
     [](const RunSnapshot& s, const ProductRecord&) { return CutScheme(s.companyUrl); }},
    {u"CutShotURL", [](const RunSnapshot& s, const ProductRecord&) { return CutScheme(s.screenshotUrl); }},
    // Resellers.
    {u"IsRegNowSoftSeek",
     [](const RunSnapshot& s, const ProductRecord&) { return std::string(s.regNowId.empty() ? "0" : "1"); }},
    {u"RegNowOrRegSoftID",
     [](const RunSnapshot& s, const ProductRecord&) {
         // The RegNow ID when set, otherwise the RegSoft ID, which may be empty.
         return !s.regNowId.empty() ? s.regNowId : s.regSoftId;
     }},
};

// Variables that are always empty.
constexpr std::u16string_view kEmptyVariables[] = {u"IsNew",
                                                   u"IsUpdate",
                                                   u"UpdateBool",
                                                   u"ReceivedAwards",
                                                   u"WebAtPrice",
                                                   u"ProgramCategories",
                                                   u"Add-Update-StuffAll",
                                                   u"Add-Update-ABCdatos",
                                                   u"Add-Update-Slaughter",
                                                   u"Add-Update-GrassHeap",
                                                   u"Add-Update-Rad",
                                                   u"ChkIncludesVB",
                                                   u"ChkIncludesDX",
                                                   u"ChkIncludesJAVA"};

void TodayVariables(VariableTable& f, std::chrono::year_month_day today) {
    // Day 5 gives TodayD "5" and TodayDD "05", and months work the same way.
    const unsigned d = static_cast<unsigned>(today.day());
    const unsigned m = static_cast<unsigned>(today.month());
    const int y = static_cast<int>(today.year());
    const std::string year = std::to_string(y);
    Put(f, u"TodayD", std::to_string(d));
    Put(f, u"TodayDD", TwoDigitsOf(std::to_string(d)));
    Put(f, u"TodayM", std::to_string(m));
    Put(f, u"TodayMM", TwoDigitsOf(std::to_string(m)));
    Put(f, u"TodayY", year);
    Put(f, u"TodayYear", year);
    // The year's last two digits, padded: a remainder of 7 gives "07". Adding 100 before the
    // second modulo keeps the remainder from being negative for negative years.
    Put(f, u"TodayYY", TwoDigitsOf(std::to_string(((y % 100) + 100) % 100)));
}

void ReleaseVariables(VariableContext& ctx, const ProductRecord& r) {
    const RunSnapshot& s = ctx.snapshot;
    VariableTable& f = ctx.fixed;
    // The day comes from the record and is padded; the month is the snapshot's text used as it is;
    // a year that is not all digits becomes empty.
    const std::string dd = TwoDigitsOf(r.Program_Release_Day);
    const std::string mm = s.releaseMonth;
    const std::string year = AllDigits(s.releaseYear) ? s.releaseYear : std::string();
    // Kept in the context because MonthSelect later matches the month map by this number.
    ctx.releaseMonthNumber = DropLeadingZero(mm);
    Put(f, u"ReleaseD", DropLeadingZero(dd));
    Put(f, u"ReleaseDD", dd);
    Put(f, u"ReleaseM", ctx.releaseMonthNumber);
    Put(f, u"ReleaseMM", mm);
    // The two characters after the first two of the year, so a four-digit year gives its last two
    // digits; shorter years give empty text.
    Put(f, u"ReleaseYY", year.size() > 2 ? year.substr(2, 2) : std::string());
    Put(f, u"RMonth", mm);
    Put(f, u"RYear", year);
}

void ExpiryVariables(VariableTable& f, const RunSnapshot& s, const ProductRecord& r) {
    const bool expires = r.Has_Expire_Info;
    const std::string& count = r.Expire_Count;
    // Without expiry the limitation is "N/A". With expiry it stays empty unless the base is DAYS
    // with a count, where count 30 gives "30 Days Trial" and #Days "30", or USES, where it gives
    // "Expires after 30 uses".
    std::string limitation = "N/A", days, uses;
    if (expires) {
        limitation.clear();
        const std::string unit = UpperCase(r.Expire_Based_On);
        if (unit == "DAYS" && !count.empty()) {
            limitation = count + " Days Trial";
            days = count;
        } else if (unit == "USES") {
            limitation = "Expires after " + count + " uses";
            uses = count;
        }
    }
    Put(f, u"ProgramLimitations", limitation);
    Put(f, u"#Days", days);
    Put(f, u"#Uses", uses);

    std::string summary;
    // The first case that holds wins: no expiry gives the other-info text or "none"; a complete
    // date gives "Expires on MM/DD/YYYY"; a count gives count and base, such as "30 Days";
    // otherwise "none".
    if (!expires) {
        summary = r.Expire_Other_Info.empty() ? "none" : r.Expire_Other_Info;
    } else if (!s.expireMonth.empty() && !s.expireDay.empty() && !s.expireYear.empty()) {
        summary = "Expires on " + s.expireMonth + "/" + s.expireDay + "/" + s.expireYear;
    } else if (!count.empty()) {
        summary = count + " " + r.Expire_Based_On;
    } else {
        summary = "none";
    }
    Put(f, u"ExpiresAfterAndBasedOn", summary);
    // A byte cut of the summary to 50.
    Put(f, u"ExpireLimitationsBrother", First(summary, 50));
    Put(f, u"ExpireDD", s.expireDay);
    Put(f, u"ExpireMM", s.expireMonth);
    Put(f, u"ExpireY", s.expireYear);
    Put(f, u"ExpireD", DropLeadingZero(s.expireDay));
    Put(f, u"ExpireM", DropLeadingZero(s.expireMonth));
    Put(f, u"ExpireMonthWinSite", ShortMonth(s.expireMonth));
}

void PriceVariables(VariableContext& ctx, const ProductRecord& r) {
    const Price p = MakePrice(r.Program_Cost_Dollars);
    // The price text is kept for ZeroPrice; an empty cost field is already "0" at this point.
    ctx.price = p.text;
    VariableTable& f = ctx.fixed;
    Put(f, u"Price", p.text);
    Put(f, u"PriceDollars", p.dollars);
    Put(f, u"PriceCents", p.cents);
    Put(f, u"FullPrice", p.full);
    Put(f, u"PriceFull", p.full);
    Put(f, u"RoundedPrice", p.rounded);
    Put(f, u"PriceEuro", p.euro);
}

// The registration code the product's code type names; none for free programs.
std::string RegistrationCode(const ProductRecord& r) {
    // Free, adware and public-domain types get no code. The Code_Type comparisons that follow are
    // case-sensitive, and any other code type gives the complex code.
    if (ContainsNoCase(r.Program_Type, "Free") || ContainsNoCase(r.Program_Type, "Adwar") ||
        ContainsNoCase(r.Program_Type, "Public"))
        return {};
    if (r.Code_Type == "Single") return r.Single_Registration_Code;
    if (r.Code_Type == "Personal")
        return "Name: \"" + r.Registration_Name + "\"; Code: \"" + r.Registration_Code + "\"";
    return r.Complex_Code;
}

// The Chk values: "on" or empty for languages, systems, resellers, types and limits.
void ChkVariables(VariableTable& f, const VariableContext& ctx, const ProductRecord& r) {
    const RunSnapshot& s = ctx.snapshot;
    const std::string& os = s.systemsLong;
    const std::string& lang = s.allLanguages;
    // Every test is a case-insensitive substring match, so a system list naming OS/2 Warp 4 turns
    // on ChkOS2, ChkOS2Warp and ChkOS2Warp4 together.
    auto osHas = [&os](std::string_view p) { return ContainsNoCase(os, p); };
    const std::pair<std::u16string_view, std::string_view> languages[] = {
        {u"ChkEnglish", "English"},    {u"ChkGerman", "German"},      {u"ChkFrench", "French"},
        {u"ChkSpanish", "Spanish"},    {u"ChkItalian", "Italian"},    {u"ChkJapanese", "Japan"},
        {u"ChkChineseS", "Chinese S"}, {u"ChkChineseT", "Chinese T"}, {u"ChkRussian", "Russian"}};
    // The language list writes the Chinese entries as one word
    // ("ChineseSimplified"): the blank is optional.
    auto langHas = [&lang](std::string_view word) {
        // "Chinese S" is tried as written and then as "ChineseS". The second lookup is skipped
        // when removing blanks changes nothing.
        if (ContainsNoCase(lang, word)) return true;
        std::string joined(word);
        joined.erase(std::remove(joined.begin(), joined.end(), ' '), joined.end());
        return joined != word && ContainsNoCase(lang, joined);
    };
    for (const auto& [var, word] : languages) Put(f, var, On(langHas(word)));
    const std::pair<std::u16string_view, std::string_view> systems[] = {{u"ChkW95", "95"},
                                                                        {u"ChkW98", "98"},
                                                                        {u"ChkWME", "ME"},
                                                                        {u"ChkWXP", "XP"},
                                                                        {u"ChkW2000", "2000"},
                                                                        {u"ChkW2003", "2003"},
                                                                        {u"ChkWCE", "CE"},
                                                                        {u"ChkW31", "3.1x"},
                                                                        {u"ChkWNT3x", "3.x"},
                                                                        {u"ChkWNT4x", "4.x"},
                                                                        {u"ChkPocket", "Pocket PC"},
                                                                        {u"ChkSymbian", "Symbian"},
                                                                        {u"ChkUnix", "Unix"},
                                                                        {u"ChkLinux", "Linux"},
                                                                        {u"ChkMSDOS", "S-DOS"},
                                                                        {u"ChkBEOS", "BEOS"},
                                                                        {u"ChkMac86k", "Mac 68k"},
                                                                        {u"ChkMacPPC", "Mac PPC"},
                                                                        {u"ChkMacOSX", "Mac OS X"},
                                                                        {u"ChkMacOther", "Mac Other"},
                                                                        {u"ChkOS2", "OS/2"},
                                                                        {u"ChkOS2Warp", "OS/2 Warp"},
                                                                        {u"ChkOS2Warp4", "OS/2 Warp 4"}};
    for (const auto& [var, word] : systems) Put(f, var, On(osHas(word)));
    // On when either the 95 or the 98 check matched.
    Put(f, u"ChkW9x", On(osHas("95") || osHas("98")));
    Put(f, u"ChkWNT", On(osHas("3.x") || osHas("4.x")));
    const std::pair<std::u16string_view, std::string_view> palms[] = {
        {u"ChkPalm10", "Palm OS 1.0"}, {u"ChkPalm20", "Palm OS 2.0"}, {u"ChkPalm21", "Palm OS 2.1"},
        {u"ChkPalm30", "Palm OS 3.0"}, {u"ChkPalm31", "Palm OS 3.1"}, {u"ChkPalm32", "Palm OS 3.2"},
        {u"ChkPalm40", "Palm OS 4.0"}, {u"ChkPalm50", "Palm OS 5"}};
    bool anyPalm = false;
    for (const auto& [var, word] : palms) {
        Put(f, var, On(osHas(word)));
        anyPalm = anyPalm || osHas(word);
    }
    Put(f, u"ChkPalmOSAny", On(anyPalm));
    Put(f, u"ChkMacAny", On(osHas("Mac 68k") || osHas("Mac PPC") || osHas("Mac OS X") || osHas("Mac Other")));
    Put(f, u"ChkASPMember", On(r.ASP_Member));
    Put(f, u"ChkTPAMember", On(r.TPA_Member));
    Put(f, u"ChkRegNow", On(!s.regNowId.empty()));
    Put(f, u"ChkRegSoft", On(!s.regSoftId.empty()));
    Put(f, u"ChkShareIt", On(!s.shareItId.empty()));
    Put(f, u"ChkeSellerate", On(!s.eSellerateId.empty()));
    Put(f, u"ChkExpires", On(r.Has_Expire_Info));
    const std::string& type = r.Program_Type;
    Put(f, u"ChkShareware", On(EqualsAnyNoCase(type, {"Shareware", "Postcardware", "Crippleware"})));
    Put(f, u"ChkDemo", On(EqualsAnyNoCase(type, {"Commercial", "Demo"})));
    Put(f, u"ChkFreeware", On(EqualsAnyNoCase(type, {"Freeware", "Adware"})));
    // A count is set when it is neither empty nor "0".
    const bool countSet = !r.Expire_Count.empty() && r.Expire_Count != "0";
    // These checks compare the base without case, whereas TimeLimitWinSite below needs "Days" or
    // "Uses" exactly and also rejects a single-blank count.
    Put(f, u"ChkEDays", On(SameTextNoCase(r.Expire_Based_On, "Days") && countSet));
    Put(f, u"ChkEUses", On(SameTextNoCase(r.Expire_Based_On, "Uses") && countSet));
    Put(f, u"ChkEOther", On(ContainsNoCase(r.Expire_Based_On, "Either")));
    // ProductStage sets beta to "No" just before this is called, so ChkBeta is empty when it is
    // first built.
    Put(f, u"ChkBeta", On(ctx.beta == "Yes"));
    Put(f, u"TimeLimitWinSite",
        On(countSet && r.Expire_Count != " " &&
           (r.Expire_Based_On == "Days" || r.Expire_Based_On == "Uses")));
    Put(f, u"FunctionLimitWinSite", On(!r.Expire_Other_Info.empty() && r.Expire_Other_Info != " "));
}

void ProductStage(VariableContext& ctx, const ProductRecord& r, const RunInputs& in) {
    const RunSnapshot& s = ctx.snapshot;
    VariableTable& f = ctx.fixed;
    // The table is emptied so that no value of an earlier run survives.
    f.clear();

    // The dynamic selects read these context copies rather than the record, and site rules may
    // change them per site.
    ctx.programType = r.Program_Type;
    ctx.releaseStatus = r.Program_Release_Status;
    ctx.installSupport = r.Program_Install_Support;
    ctx.expireCount = r.Expire_Count;
    ctx.expireBasedOn = r.Expire_Based_On;
    ctx.expireDay = s.expireDay;
    ctx.expireDayChosen = AllDigits(r.Expire_Day) ? r.Expire_Day : std::string();
    ctx.hasExpire = r.Has_Expire_Info;
    ctx.country = s.country;
    ctx.fastCategory = r.Fast_Category.empty() ? "none" : r.Fast_Category;
    ctx.beta = "No";

    // Snapshot, record, derived and empty names are put first; the stage functions below come
    // later and replace any value of the same name.
    for (const auto& v : kSnapshotVariables) Put(f, v.name, s.*v.field);
    for (const auto& v : kRecordVariables) Put(f, v.name, r.*v.field);
    for (const auto& v : kDerivedVariables) Put(f, v.name, v.value(s, r));
    for (std::u16string_view empty : kEmptyVariables) Put(f, empty, "");
    Put(f, u"IsBeta", ctx.beta);
    Put(f, u"FastCategory", ctx.fastCategory);
    Put(f, u"RegKey", RegistrationCode(r));
    // Keyword slots (English).
    for (size_t i = 0; i < s.keywords.size(); ++i) {
        U slot = u"KeyWord";
        slot += static_cast<char16_t>(u'1' + i);
        PutW(f, slot, s.keywords[i]);
    }
    TodayVariables(f, in.today);
    ReleaseVariables(ctx, r);
    ExpiryVariables(f, s, r);
    PriceVariables(ctx, r);
    ChkVariables(f, ctx, r);

    // Run stage.
    ctx.runAccounts = in.accounts;
    // When the run's accounts give no e-mail login, the product's general e-mail is used.
    if (ctx.runAccounts.emailLogin.empty()) ctx.runAccounts.emailLogin = r.General_Email;
    Put(f, u"UserName", ShiftChars(in.userName));
    Put(f, u"LocalIP", LocalAddress(in.localIPs));
}

// --- Site stage ---------------------------------------------------------------------

// The line after the first line equal to key; key itself when none.
std::string MapListed(const Lines& list, const std::string& key) {
    // i steps by one, so the list is not read as aligned pairs. With "A","B","C" and key "B" the
    // result is "C"; a key on the last line, or missing, gives the key back.
    for (size_t i = 0; i + 1 < list.size(); ++i)
        if (list[i] == key) return list[i + 1];
    return key;
}

std::string TopDownloads(std::string_view category) {
    // A case-sensitive prefix test; substr keeps a category shorter than the prefix from failing.
    // "Games..." gives "games", and anything unmatched gives "software".
    auto starts = [category](std::string_view p) { return category.substr(0, p.size()) == p; };
    if (starts("Game")) return "games";
    if (starts("Scre")) return "screensavers";
    if (starts("Desk")) return "themes";
    return "software";
}

U KeywordsWithBlanks(std::u16string_view keywords) {
    U spaced(keywords);
    for (auto& c : spaced)
        if (c == u',') c = u' ';
    U collapsed = CollapseSpaces(spaced);
    int blanks = 0;
    for (size_t i = 0; i < collapsed.size(); ++i) {
        // The text is cut just before its 13th blank, so at most 13 blank-separated words are
        // left.
        if (collapsed[i] == u' ' && ++blanks == 13) return collapsed.substr(0, i);
    }
    return collapsed;
}

// --- Dynamic variables --------------------------------------------------------------

enum class Kind {
    OsSelect,
    TypeSelect,
    InstallSelect,
    ReleaseSelect,
    CountrySelect,
    StateSelect,
    MonthSelect,
    BetaSelect,
    LanguageSelect,
    AffiliateSelect,
    SizeSelect,
    ExpireSelect,
    ExpireBaseSelect,
    TextArea,
    Validate1,
    Validate2,
    AffiliateID,
    AffiliateCompanyID,
    Captcha,
    RequestLogin,
    RequestEmail,
    Custom
};

struct KindEntry {
    Kind kind;
    int slot = 0;
};

const std::unordered_map<U, KindEntry>& Kinds() {
    // Built once on the first call and never freed, so the table still exists while other statics
    // are being destroyed.
    static const auto* table = [] {
        auto* t = new std::unordered_map<U, KindEntry>{
            {u"OSSupportSelect", {Kind::OsSelect}},
            {u"ProgramTypeSelect", {Kind::TypeSelect}},
            {u"InstallSupportSelect", {Kind::InstallSelect}},
            {u"ReleaseStatusSelect", {Kind::ReleaseSelect}},
            {u"CountrySelect", {Kind::CountrySelect}},
            {u"StateSelect", {Kind::StateSelect}},
            {u"MonthSelect", {Kind::MonthSelect}},
            {u"BetaSelect", {Kind::BetaSelect}},
            {u"LanguageSelect", {Kind::LanguageSelect}},
            {u"AffiliateSelect", {Kind::AffiliateSelect}},
            {u"SizeSelect", {Kind::SizeSelect}},
            {u"ExpireSelect", {Kind::ExpireSelect}},
            {u"ExpireBaseSelect", {Kind::ExpireBaseSelect}},
            {u"TextArea", {Kind::TextArea}},
            {u"Validate1", {Kind::Validate1}},
            {u"Validate2", {Kind::Validate2}},
            {u"AffiliateID", {Kind::AffiliateID}},
            {u"AffiliateCompanyID", {Kind::AffiliateCompanyID}},
            {u"Captcha", {Kind::Captcha}},
            {u"RequestLogin", {Kind::RequestLogin}},
            {u"RequestEmail", {Kind::RequestEmail}},
        };
        // Custom1 up to Custom<kCustomSlots> map to their own slot numbers, which Dynamic reads
        // through ctx.Slot.
        for (int n = 1; n <= VariableContext::kCustomSlots; ++n) {
            U name = u"Custom" + W(std::to_string(n));
            t->emplace(name, KindEntry{Kind::Custom, n});
        }
        return t;
    }();
    return *table;
}

// A best-label map: the chosen value, or the failure.
U ChooseFromMap(VariableContext& ctx, std::u16string_view token, std::string_view ext, const Lines& tokens) {
    // The pairs come from the site's member with extension ext. When BestLabelChoice chooses
    // nothing, the token is recorded through ctx.Fail and the value is empty.
    const auto pairs = MapPairs(ctx.Member(ext));
    const MapChoice choice = BestLabelChoice(pairs, tokens);
    if (!choice.Chose()) {
        ctx.Fail(token);
        return {};
    }
    return W(pairs[static_cast<size_t>(choice.index)].value);
}

U TypeSelect(VariableContext& ctx, std::u16string_view token) {
    const auto pairs = MapPairs(ctx.Member("typ"));
    if (pairs.empty()) {
        ctx.Fail(token);
        return {};
    }
    // Token lists from passes 1 to 3 are tried in turn, and the first pass whose best score is
    // above zero wins. When no pass scores, the first pair's value is used instead of failing;
    // only an empty map fails.
    for (int pass = 1; pass <= 3; ++pass) {
        int best = 0;
        const MapChoice choice = BestLabelChoice(pairs, TypeTokens(ctx.programType, pass), &best);
        if (best > 0) return W(pairs[static_cast<size_t>(choice.index)].value);
    }
    return W(pairs.front().value);
}

U AffiliateSelect(VariableContext& ctx, std::u16string_view token) {
    const RunSnapshot& s = ctx.snapshot;
    Lines tokens;
    // Only resellers with an ID give a token, in the order RegNow, ShareIt, RegSoft, eSellerate.
    if (!s.regNowId.empty()) tokens.emplace_back("RegNow");
    if (!s.shareItId.empty()) tokens.emplace_back("ShareIt");
    if (!s.regSoftId.empty()) tokens.emplace_back("RegSoft");
    if (!s.eSellerateId.empty()) tokens.emplace_back("eSellerate");
    const auto pairs = MapPairs(ctx.Member("aff"));
    const MapChoice choice = BestLabelChoice(pairs, tokens);
    if (!choice.Chose()) {
        ctx.Fail(token);
        return {};
    }
    const MapPair& pair = pairs[static_cast<size_t>(choice.index)];
    std::string id, company;
    // The chosen label decides which ID and company ID the AffiliateID and AffiliateCompanyID
    // tokens later return. RegSoft has no company ID, and a label naming none of the four leaves
    // both empty.
    if (ContainsNoCase(pair.label, "RegNow")) {
        id = s.regNowId;
        company = s.regNowVendor;
    } else if (ContainsNoCase(pair.label, "RegSoft")) {
        id = s.regSoftId;
    } else if (ContainsNoCase(pair.label, "eSellerate")) {
        id = s.eSellerateId;
        company = s.eSellerateCompanyId;
    } else if (ContainsNoCase(pair.label, "ShareIt")) {
        id = s.shareItId;
        company = s.shareItCompanyId;
    }
    ctx.affiliateId = W(id);
    ctx.affiliateCompanyId = W(company);
    return W(pair.value);
}

U SizeSelect(VariableContext& ctx, std::u16string_view token) {
    const auto it = ctx.fixed.find(u"SizeB");
    long long bytes = 0;
    // SizeB is the byte size with separators removed; a missing or non-number value counts as 0
    // bytes.
    if (it == ctx.fixed.end() || !ParseWholeNumber(FromWide(it->second), bytes)) bytes = 0;
    const auto pairs = MapPairs(ctx.Member("siz"));
    const MapChoice choice = SizeChoice(pairs, bytes);
    if (!choice.Chose()) {
        ctx.Fail(token);
        return {};
    }
    return W(pairs[static_cast<size_t>(choice.index)].value);
}

U ExpireSelect(VariableContext& ctx, std::u16string_view token) {
    const std::string key =
        (ctx.expireCount.empty() || ctx.expireCount == "0") ? std::string("0") : ctx.expireCount;
    const auto pairs = MapPairs(ctx.Member("exp"));
    const MapChoice choice = ExpireChoice(pairs, key);
    if (!choice.Chose()) {
        ctx.Fail(token);
        return {};
    }
    // The chosen value is itself substituted, so it may hold tokens.
    return SubstituteBytes(pairs[static_cast<size_t>(choice.index)].value, ctx);
}

U ExpireBaseSelect(VariableContext& ctx) {
    std::string key = ctx.expireBasedOn;
    // A count together with a chosen expiry day switches the key to "Date".
    if (!ctx.expireCount.empty() && ctx.expireCount != "0" && !ctx.expireDayChosen.empty()) key = "Date";
    return W(ExpireBaseValue(ctx.Member("exb"), key));
}

U TextArea(VariableContext& ctx) {
    U out;
    const Lines lines = ctx.Member("are");
    // Each line of the member is substituted on its own, and the lines are joined with CR LF.
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += u"\r\n";
        out += SubstituteBytes(lines[i], ctx);
    }
    return out;
}

U Validate1(VariableContext& ctx, std::u16string_view token) {
    const auto pairs = MapPairs(ctx.Member("val"));
    if (pairs.empty()) {
        ctx.Fail(token);
        return {};
    }
    // A random pair is picked with the context's generator. Its value is stored for |Validate2|,
    // so that token only gives this pair's value when it comes after |Validate1|.
    std::uniform_int_distribution<size_t> pick(0, pairs.size() - 1);
    const MapPair& pair = pairs[pick(ctx.random)];
    ctx.validate2 = W(pair.value);
    return W(pair.label);
}

U Dynamic(VariableContext& ctx, const KindEntry& entry, std::u16string_view token) {
    switch (entry.kind) {
    case Kind::OsSelect: {
        const auto pairs = MapPairs(ctx.Member("os"));
        const Lines tokens = OsSelectTokens(ctx.snapshot.systemsLong, HasNtLabels(pairs));
        const MapChoice choice = BestLabelChoice(pairs, tokens);
        if (!choice.Chose()) {
            ctx.Fail(token);
            return {};
        }
        return W(pairs[static_cast<size_t>(choice.index)].value);
    }
    case Kind::TypeSelect: return TypeSelect(ctx, token);
    case Kind::InstallSelect: return ChooseFromMap(ctx, token, "ins", InstallTokens(ctx.installSupport));
    case Kind::ReleaseSelect: return ChooseFromMap(ctx, token, "rel", ReleaseTokens(ctx.releaseStatus));
    case Kind::CountrySelect: return ChooseFromMap(ctx, token, "cou", {CountryToken(ctx.country)});
    case Kind::StateSelect: return ChooseFromMap(ctx, token, "sta", {CountryToken(ctx.country)});
    case Kind::MonthSelect: return ChooseFromMap(ctx, token, "mon", {ctx.releaseMonthNumber});
    case Kind::BetaSelect: return ChooseFromMap(ctx, token, "bet", {ctx.beta == "Yes" ? "Yes" : "No"});
    case Kind::LanguageSelect:
        return ChooseFromMap(ctx, token, "lng", LanguageTokens(ctx.snapshot.allLanguages));
    case Kind::AffiliateSelect: return AffiliateSelect(ctx, token);
    case Kind::SizeSelect: return SizeSelect(ctx, token);
    case Kind::ExpireSelect: return ExpireSelect(ctx, token);
    case Kind::ExpireBaseSelect: return ExpireBaseSelect(ctx);
    case Kind::TextArea: return TextArea(ctx);
    case Kind::Validate1: return Validate1(ctx, token);
    // These kinds return values stored in the context by earlier tokens or by the caller; they
    // cannot fail here.
    case Kind::Validate2: return ctx.validate2;
    case Kind::AffiliateID: return ctx.affiliateId;
    case Kind::AffiliateCompanyID: return ctx.affiliateCompanyId;
    case Kind::Captcha: return ctx.captcha;
    case Kind::RequestLogin: return ctx.requestLogin;
    case Kind::RequestEmail: return ctx.requestEmail;
    case Kind::Custom: return *ctx.Slot(entry.slot);
    }
    // Reached only for a kind outside the enum; the token is returned as written.
    return U(token);
}

constexpr std::u16string_view kLimiting = u"|Limiting(";
constexpr std::u16string_view kZeroPrice = u"|ZeroPrice";
constexpr std::u16string_view kOsSelectM = u"|OSSupportSelectM|";

struct DepthGuard {
    // The counter goes back down on every return path, early returns included.
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int& depth;
};

// |Limiting(N)Name|: the first N characters of |Name|. The name may be a
// Limiting token itself; nesting deeper than substitutions may nest fails.
U Limiting(VariableContext& ctx, std::u16string_view token) {
    // Past the depth limit the token, cut to 64 units, is recorded as the failure.
    if (ctx.depth >= VariableContext::kMaxDepth) {
        ctx.Fail(token.substr(0, 64));
        return {};
    }
    DepthGuard guard(ctx.depth);
    // For "|Limiting(10)ProgramName|" the number is 10 and the name is "ProgramName". The name is
    // resolved as "|ProgramName|" and cut to 10 UTF-16 units.
    const size_t open = token.find(kLimiting) + kLimiting.size();
    const size_t close = token.find(u')', open);
    // A missing ")" or a number that is not a whole, non-negative value gives empty text without
    // recording a failure.
    if (close == std::u16string_view::npos) return {};
    long long n;
    if (!ParseWholeNumber(FromWide(token.substr(open, close - open)), n) || n < 0) return {};
    std::u16string_view name = token.substr(close + 1);
    if (!name.empty() && name.back() == u'|') name.remove_suffix(1);
    U inner = u"|";
    inner += name;
    inner += u'|';
    return FirstW(VariableValue(inner, ctx), static_cast<size_t>(n));
}

U ZeroPrice(VariableContext& ctx, std::u16string_view token) {
    // With a price other than empty or "0" the price text is returned; "0.00" counts as a price.
    // Otherwise the text after ZeroPrice is returned: "|ZeroPriceFree|" gives "Free".
    if (!ctx.price.empty() && ctx.price != "0") return W(ctx.price);
    std::u16string_view rest = token.substr(token.find(kZeroPrice) + kZeroPrice.size());
    if (!rest.empty() && rest.back() == u'|') rest.remove_suffix(1);
    return U(rest);
}

// The .os pairs and token list for |OSSupportSelectM|: one value per match.
std::vector<std::string> OsMultiValues(VariableContext& ctx, bool& failed) {
    const auto pairs = MapPairs(ctx.Member("os"));
    // An empty map is reported through failed, and the result is then empty.
    failed = pairs.empty();
    std::vector<std::string> out;
    const Lines tokens = OsMultiTokens(ctx.snapshot.systemsLong, HasNtLabels(pairs));
    // A pair is added once for each token its label contains, so one pair can appear more than
    // once.
    for (const auto& pair : pairs)
        for (const auto& t : tokens)
            if (!t.empty() && ContainsNoCase(pair.label, t)) out.push_back(pair.value);
    return out;
}

template <typename Text, typename Convert>
void ExpandMulti(std::vector<Text>& names, std::vector<Text>& values, VariableContext& ctx, Convert convert,
                 const Text& marker) {
    // Names and values are parallel lists; lists of different lengths are left untouched.
    if (names.size() != values.size()) return;
    bool loaded = false, failed = false;
    std::vector<std::string> copies;
    std::vector<Text> outNames, outValues;
    for (size_t i = 0; i < values.size(); ++i) {
        // The marker is compared with ASCII letters folded to upper case; any other unit must
        // match exactly.
        bool isMarker = values[i].size() == marker.size();
        for (size_t k = 0; isMarker && k < marker.size(); ++k) {
            auto a = values[i][k], b = marker[k];
            if (a >= 'a' && a <= 'z') a = static_cast<decltype(a)>(a - 32);
            if (b >= 'a' && b <= 'z') b = static_cast<decltype(b)>(b - 32);
            isMarker = a == b;
        }
        if (!isMarker) {
            outNames.push_back(std::move(names[i]));
            outValues.push_back(std::move(values[i]));
            continue;
        }
        // The OS values are read once per call, and a failure is recorded once however many
        // markers there are.
        if (!loaded) {
            copies = OsMultiValues(ctx, failed);
            loaded = true;
            if (failed) ctx.Fail(kOsSelectM);
        }
        // Each marker field becomes one field per OS value under the same name; with no values,
        // the field is dropped.
        for (const auto& v : copies) {
            outNames.push_back(names[i]);
            outValues.push_back(convert(v));
        }
    }
    names = std::move(outNames);
    values = std::move(outValues);
}

} // namespace

// --- Stages -------------------------------------------------------------------------------

void StartRun(VariableContext& ctx, ProductRecord& record, const RunInputs& inputs) {
    SnapshotOptions options;
    options.dataFolder = inputs.dataFolder;
    options.keywordLimit = inputs.keywordLimit;
    // The config may adjust the snapshot options before the snapshot is taken.
    if (ctx.config) ctx.config->ApplyOrderHosts(options);
    ctx.snapshot = GetValues(record, options);
    ProductStage(ctx, record, inputs);
    // Run-wide values from the previous run, the per-site table and any recorded failure are
    // cleared after the product stage.
    for (auto& slot : ctx.custom) slot.clear();
    ctx.affiliateId.clear();
    ctx.affiliateCompanyId.clear();
    ctx.validate2.clear();
    ctx.captcha.clear();
    ctx.site.clear();
    ctx.ClearFailure();
}

void SetSiteAccount(VariableContext& ctx, const SiteAccount& account) {
    VariableTable& t = ctx.site;
    Put(t, u"SiteLogin", account.login);
    Put(t, u"SiteEMailLogin", account.emailLogin);
    Put(t, u"SitePassword", account.password);
    // The limited forms are byte cuts of the login and password.
    Put(t, u"SiteLogin-Limit8", First(account.login, 8));
    Put(t, u"SiteLogin-Limit10", First(account.login, 10));
    Put(t, u"SiteLogin-Limit12", First(account.login, 12));
    Put(t, u"SitePassword-Limit8", First(account.password, 8));
    Put(t, u"SitePassword-Limit10", First(account.password, 10));
    Put(t, u"SitePassword-Limit12", First(account.password, 12));
}

void StartSite(VariableContext& ctx, const SiteTable& sites, int siteIndex, const AccountStore* accounts) {
    ctx.sites = &sites;
    ctx.siteIndex = siteIndex;
    ctx.site.clear();
    ctx.ClearFailure();
    // Only slots 1 to kClearedSlots are cleared for a new site.
    for (int n = 1; n <= VariableContext::kClearedSlots; ++n) ctx.Slot(n)->clear();

    const SitesR* site = ctx.Site();
    // Without an account list or a known site, the run's login and password are used with an empty
    // e-mail login.
    SiteAccount account{ctx.runAccounts.login, "", ctx.runAccounts.password};
    if (accounts && site) {
        account = accounts->LookUp(site->SiteName, ctx.runAccounts);
        const AccountRow* matched = nullptr;
        // The loop goes on after a match, so the last row with the site's name decides. When its
        // loginIs contains MAIL, the e-mail login is also sent as the login.
        for (const auto& row : accounts->Rows())
            if (SameTextNoCase(row.siteName, site->SiteName)) matched = &row;
        if (matched && ContainsNoCase(matched->loginIs, "MAIL")) account.login = account.emailLogin;
    }
    SetSiteAccount(ctx, account);
    PreparePage(ctx);
}

void PreparePage(VariableContext& ctx) {
    VariableTable& t = ctx.site;
    const SitesR* site = ctx.Site();

    // Category values.
    const std::string category = site ? site->Category : std::string();
    ctx.category = category;
    ctx.subCategory = category;
    if (site && site->HasCategories) {
        const Lines cat = ctx.Member("cat");
        // The category is mapped through "cat" only for sites with categories, while "ca0" maps
        // the subcategory for any known site.
        if (!cat.empty()) ctx.category = MapListed(cat, category);
    }
    if (site) {
        const Lines ca0 = ctx.Member("ca0");
        if (!ca0.empty()) ctx.subCategory = MapListed(ca0, ctx.subCategory);
    }
    // Taken from the site's own category, before any mapping.
    Put(t, u"TopDownloadsCat", TopDownloads(category));

    // Description language.
    const auto& sets = ctx.snapshot.descriptions;
    size_t chosen = 0;
    // Set 0 is the default. The site's language codes are tried in order, and the first code
    // equal, without case, to the first three characters of a later set's language picks that set.
    if (site && sets.size() > 1) {
        bool found = false;
        for (const auto& code : ctx.Member("lan")) {
            for (size_t i = 1; i < sets.size() && !found; ++i) {
                if (SameTextNoCase(code, First(sets[i].language, 3))) {
                    chosen = i;
                    found = true;
                }
            }
            if (found) break;
        }
    }
    SnapshotDescription d;
    // With no sets, d stays empty and every description variable is empty.
    if (chosen < sets.size()) d = sets[chosen];
    ctx.descLanguage = W(d.language);
    PutW(t, u"Desc45", CollapseSpaces(FirstW(d.desc45, 45)));
    PutW(t, u"Desc80", CollapseSpaces(FirstW(d.desc80, 80)));
    PutW(t, u"Desc250", CollapseSpaces(FirstW(d.desc250, 250)));
    PutW(t, u"Desc450", CollapseSpaces(FirstW(d.desc450, 450)));
    PutW(t, u"Desc2000", CollapseSpaces(FirstW(d.desc2000, 2000)));
    PutW(t, u"KeyWords", d.keywords);
    PutW(t, u"KeyWordsShort", FirstW(d.keywords, 50));
    PutW(t, u"KeyWordsSpace", KeywordsWithBlanks(d.keywords));

    // Price values put by an earlier rule run are removed from the site table, so lookups fall
    // through to the fixed values unless the site rules put them back.
    for (std::u16string_view price : {u"Price", u"RoundedPrice", u"FullPrice", u"PriceFull"})
        t.erase(U(price));
    ApplySiteRules(ctx);
    // Written after the rules, so the rules change the category through ctx.category rather than
    // through the table.
    Put(t, u"Category", ctx.category);
    Put(t, u"SubCategory", ctx.subCategory);
}

void ApplySiteRules(VariableContext& ctx) { ApplySiteSpecificRules(ctx); }

// --- Substitution -------------------------------------------------------------------------

std::u16string VariableValue(std::u16string_view token, VariableContext& ctx) {
    // Anything not enclosed in pipes is returned as it is.
    if (token.size() < 2 || token.front() != u'|' || token.back() != u'|') return U(token);
    // Limiting is tested before ZeroPrice, so a Limiting token whose name holds ZeroPrice is still
    // treated as Limiting.
    if (token.find(kLimiting) != std::u16string_view::npos) return Limiting(ctx, token);
    if (token.find(kZeroPrice) != std::u16string_view::npos) return ZeroPrice(ctx, token);
    const U name(token.substr(1, token.size() - 2));
    const auto& kinds = Kinds();
    // Dynamic kinds shadow both tables, and site values shadow fixed values of the same name. An
    // unknown token is returned with its pipes.
    if (auto k = kinds.find(name); k != kinds.end()) return Dynamic(ctx, k->second, token);
    if (auto s = ctx.site.find(name); s != ctx.site.end()) return s->second;
    if (auto f = ctx.fixed.find(name); f != ctx.fixed.end()) return f->second;
    return U(token);
}

std::u16string SubstituteVariables(std::u16string_view text, VariableContext& ctx) {
    // The counters reset only at the outermost call, so substitutions nested inside token values
    // share one budget.
    if (ctx.depth == 0) {
        ctx.expansions = 0;
        ctx.overflow = false;
    }
    if (ctx.overflow) return {};
    // Past the depth limit the text is returned unsubstituted.
    if (ctx.depth >= VariableContext::kMaxDepth) return U(text);
    DepthGuard guard(ctx.depth);
    U out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find(u'|', i);
        if (open == std::u16string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        // The closing pipe is consumed by the token: "a|b|c|d" gives the token "|b|", then literal
        // "c", then the unmatched "|d" as written.
        const size_t close = text.find(u'|', open + 1);
        if (close == std::u16string_view::npos) {
            out.append(text.substr(open));
            break;
        }
        const std::u16string_view token = text.substr(open, close - open + 1);
        if (++ctx.expansions > VariableContext::kMaxExpansions) ctx.overflow = true;
        // A valueOf hook, when set, replaces VariableValue for every token.
        if (!ctx.overflow) out += ctx.valueOf ? ctx.valueOf(token, ctx) : VariableValue(token, ctx);
        if (out.size() > VariableContext::kMaxSubstitutedChars) ctx.overflow = true;
        // Too many tokens or too long a result records the token as the failure and empties the
        // whole result. Nested calls return empty until the next outermost call resets the flag.
        if (ctx.overflow) {
            ctx.Fail(token);
            return {};
        }
        i = close + 1;
    }
    return out;
}

std::u16string SubstituteBytes(std::string_view text, VariableContext& ctx) {
    return SubstituteVariables(ToWide(text), ctx);
}

// --- Field lists and request helpers -------------------------------------------------------

void ExpandOSSupportSelectM(std::vector<std::u16string>& names, std::vector<std::u16string>& values,
                            VariableContext& ctx) {
    ExpandMulti(
        names, values, ctx, [](const std::string& v) { return ToWide(v); }, U(kOsSelectM));
}

void ExpandOSSupportSelectM(Lines& names, Lines& values, VariableContext& ctx) {
    ExpandMulti(
        names, values, ctx, [](const std::string& v) { return v; }, std::string("|OSSupportSelectM|"));
}

std::optional<std::u16string> ReferrerFor(int page, VariableContext& ctx) {
    const auto pairs = MapPairs(ctx.Member("ref"));
    const MapPair* found = nullptr;
    for (const auto& pair : pairs) {
        long long n;
        // The last pair whose label parses to the page number wins.
        if (ParseWholeNumber(pair.label, n) && n == page) found = &pair;
    }
    if (!found) return std::nullopt;
    return SubstituteBytes(found->value, ctx);
}

bool ApplyZam(VariableContext& ctx) {
    const Lines lines = ctx.Member("zam");
    // Without a zam member the slots are left untouched and false is returned.
    if (lines.empty()) return false;
    const auto pairs = MapPairs(lines);
    constexpr int kMaxReplacements = 10000;
    for (int n = 1; n <= VariableContext::kClearedSlots; ++n) {
        U& slot = *ctx.Slot(n);
        for (const auto& pair : pairs) {
            // Matching is without case: the label and the slot are both upper-cased, and the
            // replacement goes in as written. UpperCyrW keeps one unit per unit, so a position
            // found in the upper-cased copy is the same position in the slot.
            const U find = UpperCyrW(W(pair.label));
            if (find.empty()) continue;
            const U replace = W(pair.value);
            // A replacement that holds its own find text would be found
            // again for ever: such a pair makes one pass over the slot.
            const bool onePass = UpperCyrW(replace).find(find) != U::npos;
            // With label "ab" and value "x", the slot "AbcAB" becomes "xcAB" and then "xcx". Each
            // pair is capped at 10000 replacements per slot.
            size_t from = 0;
            for (int count = 0; count < kMaxReplacements; ++count) {
                // For a one-pass pair the search resumes after the inserted text; with label "a"
                // and value "aa", "a" becomes "aa" once.
                const size_t at = UpperCyrW(slot).find(find, onePass ? from : 0);
                if (at == U::npos) break;
                slot.replace(at, find.size(), replace);
                from = at + replace.size();
            }
        }
        // Every slot is trimmed of blanks, even one that no pair changed.
        slot = TrimBlanksW(slot);
    }
    return true;
}

void LoadSavedValues(VariableContext& ctx, const SitesR& site) {
    // Entry i goes to custom slot i, so custom must hold at least as many entries as SavedValues.
    for (size_t i = 0; i < site.SavedValues.size(); ++i) ctx.custom[i] = ToWide(site.SavedValues[i]);
}

void StoreSavedValues(const VariableContext& ctx, SitesR& site) {
    // The reverse of LoadSavedValues: the site's saved values are overwritten from the slots by
    // the same index.
    for (size_t i = 0; i < site.SavedValues.size(); ++i) site.SavedValues[i] = FromWide(ctx.custom[i]);
}

} // namespace quillon
