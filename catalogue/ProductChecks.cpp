/*
 * Implements the product editor's field checks and the small decisions around them. ExamineText
 * fixes the text of Price (US$) and File Size, then passes every rule to ExamineTextOnly, which
 * switches on the rule and returns the message of the first failing test, or the empty text. The
 * choice, count and description checks return results the same way, and DescriptionLimit feeds
 * both the length error and the counter text. The remaining functions derive the affiliate flags,
 * list back-link codes, split chooser filters and decide what leaving a main tab does, with no
 * state kept between calls.
 */
#include "catalogue/ProductChecks.h"

#include <filesystem>
#include <initializer_list>

#include "catalogue/ProductRecord.h"
#include "catalogue/ValueLists.h"

namespace quillon {

namespace {

constexpr std::string_view kDigits = "1234567890";
constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

constexpr std::string_view kUrlHttp = "A URL must begin with http:// or https://";
constexpr std::string_view kUrlHttpOrFtp = "A URL must begin with http://, https:// or ftp://";
constexpr std::string_view kRequired = "A required field can not be empty.";
constexpr std::string_view kDownloadFormat =
    "A downloadable file must be in ZIP, EXE, MSI, DMG, SIT, TAR, JAR or TGZ format.";
constexpr std::string_view kEmailFormat = "Incorrect E-Mail format";

bool StartsNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextNoCase(text.substr(0, prefix.size()), prefix);
}

// The length test also keeps text.size() - ending.size() from wrapping around, which would make
// substr throw.
bool EndsNoCase(std::string_view text, std::string_view ending) {
    return text.size() >= ending.size() && SameTextNoCase(text.substr(text.size() - ending.size()), ending);
}

// Stops at the first ending that matches, ignoring letter case. An empty list gives false.
bool EndsWithAny(std::string_view text, std::initializer_list<std::string_view> endings) {
    for (auto e : endings)
        if (EndsNoCase(text, e)) return true;
    return false;
}

// Exactly "http://" or "https://" in any letter case: treated as an empty
// field.
bool BarePrefix(std::string_view text) { return SameTextNoCase(text, kHttp) || SameTextNoCase(text, kHttps); }

// A web address: http:// or https://.
bool IsWebUrl(std::string_view text) { return StartsNoCase(text, kHttp) || StartsNoCase(text, kHttps); }

// A loose test: one '@' and one '.' anywhere, in any order, are enough, so "a.b@c" passes. Empty
// text gets the field's own message.
std::string Email(std::string_view text, std::string_view emptyText) {
    if (text.empty()) return std::string(emptyText);
    if (text.find('@') == std::string_view::npos || text.find('.') == std::string_view::npos)
        return std::string(kEmailFormat);
    return {};
}

// Primary, secondary and additional download addresses.
std::string Download(std::string_view text, bool required, bool gzAllowed) {
    if (text.empty() || (!required && BarePrefix(text)))
        return required ? std::string(kRequired) : std::string();
    if (!IsWebUrl(text) && !StartsNoCase(text, "ftp://")) return std::string(kUrlHttpOrFtp);
    // The extension is matched on the whole address, ignoring case. ".gz" counts only for the
    // primary and secondary addresses, so "x.tar.gz" passes there but fails as an additional
    // address.
    bool ok = EndsWithAny(text, {".exe", ".jar", ".zip", ".msi", ".dmg", ".sit", ".tar", ".tgz"}) ||
              (gzAllowed && EndsNoCase(text, ".gz"));
    return ok ? std::string() : std::string(kDownloadFormat);
}

std::string Only(std::string_view text, std::string_view set, std::string_view error) {
    return AllCharsIn(text, set) ? std::string() : std::string(error);
}

} // namespace

// Checks the text and may also change it. Callers that must leave the text alone use
// ExamineTextOnly.
std::string ExamineText(FieldRule rule, std::string& text) {
    switch (rule) {
    case FieldRule::PriceDollars: {
        std::string error = ExamineTextOnly(rule, text);
        // The comma is replaced only after the text has passed and only when it holds one. For
        // example, "9,95" is stored as "9.95", and a failing text stays as typed.
        if (error.empty() && text.find(',') != std::string::npos) text = CommaToDot(text);
        return error;
    }
    case FieldRule::FileSize:
        // Characters outside kDigits are dropped before the check, so "1,024 KB" is stored as
        // "1024". A text with no digits ends up empty and fails as empty.
        if (!AllCharsIn(text, kDigits)) text = KeepCharsIn(text, kDigits);
        return ExamineTextOnly(rule, text);
    default: return ExamineTextOnly(rule, text);
    }
}

std::string ExamineTextOnly(FieldRule rule, std::string_view text) {
    switch (rule) {
    case FieldRule::Version:
        if (text.empty()) return "Product version must be entered.";
        // Only a lowercase 'v' at the start is rejected, so "V2.1" passes.
        if (text.front() == 'v') return "A version must be entered without the leading \"v\".";
        return {};
    case FieldRule::PriceDollars:
        // A comma is allowed here because ExamineText turns it into a dot. Price (other) gets no
        // such correction, so its set has no comma.
        return Only(text, "1234567890.,",
                    "A numeric value must be entered into the price field without the dollar "
                    "sign ($).");
    case FieldRule::PriceOther:
        return Only(text, "1234567890.",
                    "A numeric value must be entered into the price field without the currency.");
    case FieldRule::FileSize:
        // Checks the digits-only form of the text, so this gives the same result ExamineText gives
        // after its correction, without changing the caller's text.
        if (!AllCharsIn(text, kDigits)) return ExamineTextOnly(rule, KeepCharsIn(text, kDigits));
        return text.empty() ? "The field must not be empty." : "";
    case FieldRule::CompanyUrl:
        if (text.empty()) return "A Company URL must be entered.";
        return IsWebUrl(text) ? "" : std::string(kUrlHttp);
    case FieldRule::GeneralEmail: return Email(text, "General E-Mail must be entered.");
    case FieldRule::SupportEmail: return Email(text, "Support E-Mail must be entered.");
    case FieldRule::SalesEmail: return Email(text, "Sales E-Mail must be entered.");
    case FieldRule::ContactEmail: return Email(text, "Contact E-Mail must be entered.");
    case FieldRule::AuthorEmail: return Email(text, "Author E-Mail must be entered.");
    case FieldRule::InfoUrl:
        if (text.empty()) return std::string(kRequired);
        return IsWebUrl(text) ? "" : std::string(kUrlHttp);
    // Order URL is optional: empty text passes, and anything else must be a web address.
    case FieldRule::OrderUrl: return text.empty() || IsWebUrl(text) ? "" : std::string(kUrlHttp);
    case FieldRule::ScreenshotUrl:
    case FieldRule::SmallScreenshotUrl:
        // Screenshots and the icon are optional, and a bare prefix counts as empty. The image
        // extension must end the whole address.
        if (text.empty() || BarePrefix(text)) return {};
        if (!IsWebUrl(text)) return std::string(kUrlHttp);
        return EndsWithAny(text, {".gif", ".png", ".jpg", ".jpeg"})
                   ? ""
                   : "A screenshot must be in JPG, PNG or GIF format.";
    case FieldRule::IconUrl:
        if (text.empty() || BarePrefix(text)) return {};
        if (!IsWebUrl(text)) return std::string(kUrlHttp);
        return EndsWithAny(text, {".gif", ".png", ".jpg", ".jpeg"})
                   ? ""
                   : "An icon must be in GIF, JPG or PNG format.";
    case FieldRule::PadUrl:
        if (text.empty()) return std::string(kRequired);
        if (!IsWebUrl(text)) return std::string(kUrlHttp);
        // The ".xml" ending is matched without regard to case.
        return EndsNoCase(text, ".xml") ? "" : "A PAD file is an XML file and must have .xml extention.";
    case FieldRule::PrimaryDownloadUrl: return Download(text, true, true);
    case FieldRule::SecondaryDownloadUrl: return Download(text, false, true);
    case FieldRule::AdditionalDownloadUrl1:
    // Additional download addresses do not accept ".gz".
    case FieldRule::AdditionalDownloadUrl2: return Download(text, false, false);
    case FieldRule::LinksPageUrl: return text.empty() || IsWebUrl(text) ? "" : std::string(kUrlHttp);
    case FieldRule::RegNowId:
        return Only(text, "1234567890-", "A RegNow Product ID must be entered in xxxx-x format.");
    case FieldRule::RegSoftId:
        return Only(text, kDigits, "A RegSoft Product ID must be entered in xxxxxxx format.");
    case FieldRule::ShareItProductId:
        return Only(text, kDigits, "A ShareIt! Product ID must be entered in xxxxxxx format.");
    case FieldRule::ShareItCompanyId:
        return Only(text, kDigits, "A ShareIt! Company ID must be entered in xxxxx format.");
    case FieldRule::ESellerateCompanyId:
        // Only the characters are tested, not their order or count, so the letters S, R and T may
        // appear anywhere.
        return Only(text, "SRT1234567890", "A eSellerate Company ID must be entered in STRxxxxxxxxx format.");
    case FieldRule::ESellerateProductId:
        return Only(text, "SKU1234567890", "A eSellerate Product ID must be entered in SKUxxxxxxxxx format.");
    case FieldRule::Commission:
        if (!AllCharsIn(text, kDigits)) return "Affiliate commission percent must be a numeric value.";
        return text.empty() ? "Affiliate commission percent cannot be empty." : "";
    case FieldRule::DefaultLogin:
        if (text.empty()) return "A Default login must be set.";
        // A login of exactly 4 characters fails, and one of 5 goes on to the character test.
        if (text.size() <= 4) return "A Default login must have more than 4 characters.";
        return Only(text, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890_",
                    "A Default login must contain only alphabetic characters and numerals.");
    case FieldRule::DefaultPassword:
        if (text.empty()) return "Default password must be set.";
        // A password of 5 characters fails, and one of 6 passes.
        return text.size() < 6 ? "A Default password must have from 6 to 10 characters." : "";
    default: return {};
    }
}

std::string ExamineChoice(FieldRule rule, std::string_view chosen) {
    switch (rule) {
    case FieldRule::ProgramType: return chosen.empty() ? "Program type must be selected." : "";
    case FieldRule::ReleaseStatus: return chosen.empty() ? "Release status must be selected." : "";
    case FieldRule::InstallSupport: return chosen.empty() ? "Install support must be selected." : "";
    case FieldRule::ReleaseDay:
        // The list's placeholder entry counts as nothing chosen.
        return chosen.empty() || chosen == kDayPlaceholder ? "Release day must be selected." : "";
    case FieldRule::ReleaseMonth:
        return chosen.empty() || chosen == kMonthPlaceholder ? "Release month must be selected." : "";
    case FieldRule::ReleaseYear:
        return chosen.empty() || chosen == kYearPlaceholder ? "Release year must be selected." : "";
    case FieldRule::PadSpecificCategory:
        return chosen.empty() ? "PAD File Specific Category must be selected." : "";
    // Passing "0" as Price (other) and true as hasExpireInfo makes an entry always needed here.
    // The conditional checks call ExamineCurrency or ExamineExpiryUnit with the real values.
    case FieldRule::Currency: return ExamineCurrency("0", chosen);
    case FieldRule::ExpiryUnit: return ExamineExpiryUnit(true, chosen);
    default: return {};
    }
}

std::string ExamineCurrency(std::string_view priceOther, std::string_view currency) {
    // A currency is needed only when Price (other) holds text and none is chosen.
    if (priceOther.empty() || !currency.empty()) return {};
    return "A currency code must be selected.";
}

std::string ExamineExpiryUnit(bool hasExpireInfo, std::string_view unit) {
    if (!hasExpireInfo || !unit.empty()) return {};
    return "You should choose what expire is based on: Days, Uses or Either/Or.";
}

std::string ExamineChosenCount(FieldRule rule, std::size_t chosenCount) {
    // Any chosen entry passes. A rule other than the two list rules gives no error even at zero.
    if (chosenCount > 0) return {};
    if (rule == FieldRule::OperatingSystems) return "At least one operating system must be selected.";
    if (rule == FieldRule::Languages) return "At least one language must be selected.";
    return {};
}

std::string ExamineDescription(FieldRule rule, std::u16string_view text) {
    switch (rule) {
    case FieldRule::Keywords:
        if (text.empty()) return "Keywords must be entered.";
        // At least one comma is needed, and a lone "," is rejected. "a," passes.
        if (text.find(u',') == std::u16string_view::npos || text == u",")
            return "Keywords must be separated with commas.";
        return {};
    case FieldRule::Desc45: return text.empty() ? "45 Chars Description must be entered." : "";
    case FieldRule::Desc80: return text.empty() ? "80 Chars Description must be entered." : "";
    case FieldRule::Desc250:
    case FieldRule::Desc450:
    case FieldRule::Desc2000: {
        // Lines are kept with '\n' between them, so a text without lines and
        // one of a single empty line are both the empty text.
        std::string limit = std::to_string(DescriptionLimit(rule));
        if (text.empty()) return limit + " Chars Description must be entered.";
        // Line breaks are not counted, so 251 characters over two lines leave -1 for Desc250 and
        // fail. Desc45 and Desc80 are checked here only for emptiness.
        if (RemainingLength(rule, text) < 0)
            return "The description must not exceed " + limit + " characters.";
        return {};
    }
    default: return {};
    }
}

bool IsDescriptionRule(FieldRule rule) { return DescriptionLimit(rule) > 0; }

int DescriptionLimit(FieldRule rule) {
    switch (rule) {
    case FieldRule::Desc45: return 45;
    case FieldRule::Desc80: return 80;
    case FieldRule::Desc250: return 250;
    case FieldRule::Desc450: return 450;
    case FieldRule::Desc2000: return 2000;
    default: return 0;
    }
}

// Counts UTF-16 units, so a character outside the basic plane counts as two. Both halves of "\r\n"
// are skipped.
int DescriptionLength(std::u16string_view text) {
    int n = 0;
    for (char16_t c : text)
        if (c != u'\n' && c != u'\r') ++n;
    return n;
}

int RemainingLength(FieldRule rule, std::u16string_view text) {
    // With a rule that has no limit, the limit is 0, so the result is minus the length.
    return DescriptionLimit(rule) - DescriptionLength(text);
}

std::string CounterText(FieldRule rule, std::u16string_view text) {
    return std::to_string(RemainingLength(rule, text));
}

// Every rule passes except these two, including rules that ExamineTextOnly gives no message for.
bool ExaminedByExamineErrors(FieldRule rule) {
    return rule != FieldRule::ESellerateProductId && rule != FieldRule::Commission;
}

AffiliateSupport DeriveAffiliateSupport(std::string_view regNowId, std::string_view regSoftId,
                                        std::string_view shareItProductId, std::string_view shareItCompanyId,
                                        std::string_view eSellerateCompanyId,
                                        std::string_view eSellerateProductId) {
    AffiliateSupport s;
    s.regNow = !regNowId.empty();
    s.regSoft = !regSoftId.empty();
    // ShareIt! and eSellerate each need both identifiers. If either is empty, the flag stays
    // false.
    s.shareIt = !shareItProductId.empty() && !shareItCompanyId.empty();
    s.eSellerate = !eSellerateCompanyId.empty() && !eSellerateProductId.empty();
    return s;
}

AffiliateSupport DeriveAffiliateSupport(const ProductRecord& r) {
    // The arguments follow the order of the first overload: ShareItAff is the product ID and
    // ESellerateAff the eSellerate product ID.
    return DeriveAffiliateSupport(r.RegNowAff, r.RegSoftAff, r.ShareItAff, r.ShareItCompanyAff,
                                  r.ESellerateCompanyAff, r.ESellerateAff);
}

bool IsAffiliateSite(std::string_view affiliateNote) {
    return !affiliateNote.empty() && affiliateNote != "-";
}

bool AffiliateRowReady(const AffiliateSiteRow& row, const AffiliateSupport& support) {
    // The match with "Required" is exact and case-sensitive. Any other Affiliate note makes the
    // row ready regardless of support.
    if (row.affiliate != kAffiliateRequired) return true;
    return (row.regNow != "-" && support.regNow) || (row.regSoft != "-" && support.regSoft) ||
           (row.shareIt != "-" && support.shareIt) || (row.eSellerate != "-" && support.eSellerate);
}

bool IsBackLinkSite(std::string_view linkRequired) { return SameTextNoCase(linkRequired, "YES"); }

Lines BackLinkCodes(int selected, const Lines& siteNames,
                    const std::function<std::string(const std::string& site)>& codeOf) {
    Lines out;
    // Entry 0 is kAllSitesEntry, so codeOf is called once for each site in list order. Entry n
    // maps to siteNames[n - 1]; for example, 2 gives the second site. A negative or too-large
    // entry gives an empty list.
    if (selected == 0) {
        for (const auto& site : siteNames) out.push_back(codeOf(site));
    } else if (selected > 0 && static_cast<std::size_t>(selected) <= siteNames.size()) {
        out.push_back(codeOf(siteNames[static_cast<std::size_t>(selected - 1)]));
    }
    return out;
}

std::vector<FilterEntry> ParseFileFilter(std::string_view filter) {
    std::vector<FilterEntry> out;
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Splits at every '|', keeping empty parts. "A|*.a|B" gives A, *.a and B.
    while (true) {
        std::size_t bar = filter.find('|', start);
        // When bar is npos, substr takes everything to the end.
        parts.emplace_back(filter.substr(start, bar == std::string_view::npos ? bar : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    // Parts are read in label and pattern pairs. An odd last part with no patterns is not used.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        FilterEntry e{parts[i], {}};
        std::string_view pats = parts[i + 1];
        std::size_t s = 0;
        while (true) {
            std::size_t semi = pats.find(';', s);
            std::string_view p = pats.substr(s, semi == std::string_view::npos ? semi : semi - s);
            // Empty patterns are skipped, so "*.jpg;;*.png" gives two patterns.
            if (!p.empty()) e.patterns.emplace_back(p);
            if (semi == std::string_view::npos) break;
            s = semi + 1;
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::string RememberedFolder(std::string_view chosenFile) {
    // "/home/u/a.zip" gives "/home/u", and '/' is then added to make "/home/u/". A parent path
    // such as "/" that already ends in '/' gets no second one.
    std::string folder = std::filesystem::path(chosenFile).parent_path().string();
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

TabLeaveSteps DecideTabLeave(const TabLeaveSituation& s) {
    TabLeaveSteps steps;
    // While a network job runs, leaving is refused unless the retrieval panel offers Cancel. In
    // that case the retrieval is cancelled and the remaining tests still apply.
    if (s.networkJobRunning) {
        if (!s.retrievalCancelShowing) {
            steps.refuse = true;
            return steps;
        }
        steps.cancelRetrieval = true;
    }
    // Refused even after the cancel step, so the result can carry both refuse and cancelRetrieval.
    if (s.from == MainTab::Submit && s.wizardInLaterStage) {
        steps.refuse = true;
        return steps;
    }
    // Leaving Product opens the selected product. Product Information and Accounts save. Category,
    // Sites and an early Submit step need nothing.
    if (s.from == MainTab::Product) steps.openSelectedProduct = true;
    if (s.from == MainTab::ProductInformation || s.from == MainTab::Accounts) steps.save = true;
    return steps;
}

bool SavesOnPageChange(bool productChanged) { return productChanged; }

} // namespace quillon
