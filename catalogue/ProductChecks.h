#pragma once
// The field checks of the product editor: one fixed rule per checked field
// with its error texts, the two corrections the rules make (Price (US$)
// commas, File Size digits), the description length counters, the derived
// affiliate support flags and the marking of the affiliate-site list, the
// back-link code view, and the rules for leaving a page or a main tab.
//
// Every Examine function gives the error text of the first failing test,
// or the empty text when the field passes.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/TextHelpers.h"

namespace quillon {

class ProductRecord;

enum class FieldRule {
    // Program page
    Version,
    ProgramType,
    ReleaseStatus,
    InstallSupport,
    ReleaseDay,
    ReleaseMonth,
    ReleaseYear,
    PriceDollars,
    PriceOther,
    Currency,
    ExpiryUnit,
    FileSize,
    OperatingSystems,
    Languages,
    // Descriptions, each language
    Keywords,
    Desc45,
    Desc80,
    Desc250,
    Desc450,
    Desc2000,
    // Author and Company
    CompanyUrl,
    GeneralEmail,
    SupportEmail,
    SalesEmail,
    ContactEmail,
    AuthorEmail,
    // URL and File
    InfoUrl,
    OrderUrl,
    ScreenshotUrl,
    SmallScreenshotUrl,
    IconUrl,
    PadUrl,
    PrimaryDownloadUrl,
    SecondaryDownloadUrl,
    AdditionalDownloadUrl1,
    AdditionalDownloadUrl2,
    // Back link
    LinksPageUrl,
    // Affiliates
    RegNowId,
    RegSoftId,
    ShareItProductId,
    ShareItCompanyId,
    ESellerateCompanyId,
    ESellerateProductId,
    Commission,
    // Accounts tab
    DefaultLogin,
    DefaultPassword,
    // Category tab
    PadSpecificCategory,
};

// Single-line texts (Version, prices, file size, addresses, e-mails,
// identifiers, commission rates, login and password). Price (US$) and File
// Size are corrected in place as their rules say; no other rule changes
// the text. Rules of other kinds give the empty text.
std::string ExamineText(FieldRule rule, std::string& text);
// The same without the corrections.
std::string ExamineTextOnly(FieldRule rule, std::string_view text);

// Fields with one entry of a list: Type, Release Status, Install Support,
// the three Release Date parts (the placeholders "Day", "Month", "Year"
// count as no entry) and PAD File Specific Category. chosen is the entry's
// text, empty when none.
std::string ExamineChoice(FieldRule rule, std::string_view chosen);
// Currency: an entry is needed only while Price (other) is not empty.
std::string ExamineCurrency(std::string_view priceOther, std::string_view currency);
// The expiry unit: an entry is needed only while expire info is set.
std::string ExamineExpiryUnit(bool hasExpireInfo, std::string_view unit);
// Supported Operating Systems and Supported Languages.
std::string ExamineChosenCount(FieldRule rule, std::size_t chosenCount);
// Keywords and the five descriptions (lines separated by '\n').
std::string ExamineDescription(FieldRule rule, std::u16string_view text);

// --- Length counters ------------------------------------------------------
bool IsDescriptionRule(FieldRule rule);
// 45, 80, 250, 450, 2000; 0 for any other rule.
int DescriptionLimit(FieldRule rule);
// The length in characters (UTF-16 units), line breaks not counted.
int DescriptionLength(std::u16string_view text);
// limit - length; may be negative.
int RemainingLength(FieldRule rule, std::u16string_view text);
// The counter's text: the remaining length as a decimal number.
std::string CounterText(FieldRule rule, std::u16string_view text);

// --- Fields examined by ExamineErrors --------------------------------------
// Whether a full examination includes fields of this rule (every rule but
// the eSellerate Product ID and the commission rates).
bool ExaminedByExamineErrors(FieldRule rule);

// --- Affiliates -------------------------------------------------------------
struct AffiliateSupport {
    bool regNow = false;
    bool regSoft = false;
    bool shareIt = false;
    bool eSellerate = false;

    bool operator==(const AffiliateSupport&) const = default;
};

// The four flags, derived from the identifiers.
AffiliateSupport DeriveAffiliateSupport(std::string_view regNowId, std::string_view regSoftId,
                                        std::string_view shareItProductId, std::string_view shareItCompanyId,
                                        std::string_view eSellerateCompanyId,
                                        std::string_view eSellerateProductId);
AffiliateSupport DeriveAffiliateSupport(const ProductRecord& record);

// One row of the affiliate-site list: the site name and its notes.
struct AffiliateSiteRow {
    std::string site;
    std::string regNow;
    std::string regSoft;
    std::string shareIt;
    std::string eSellerate;
    std::string affiliate;
};

inline constexpr std::string_view kAffiliateRequired = "Required";
inline constexpr std::string_view kAffiliatePageHint =
    "To submit to the sites listed below you have to be registered at one of the following "
    "services as vendor and to offer Affiliate Program: RegNow, RegSoft, ShareIt! or "
    "eSellerate.";

// Whether a site's Affiliate note puts it on the list (neither empty nor "-").
bool IsAffiliateSite(std::string_view affiliateNote);
// False exactly when the row's Affiliate cell is "Required" and no service
// the row lists (cell not "-") is supported by the product.
bool AffiliateRowReady(const AffiliateSiteRow& row, const AffiliateSupport& support);

// --- Registration code --------------------------------------------------------
inline constexpr std::string_view kCodeTypeSingleText =
    "Registration code does not depend on Regsitration name.";
inline constexpr std::string_view kCodeTypePersonalText =
    "Registration code is generated for each name individually.";
inline constexpr std::string_view kCodeTypeComplexText =
    "Product registration requires more than 1 code or other complicated method is used. "
    "Describe it below and enter codes in one line.";
inline constexpr std::string_view kWinPicksName = "Winpicks Review";
inline constexpr std::string_view kFDepotName = "fdepot";

// --- Back link ----------------------------------------------------------------
inline constexpr std::string_view kAllSitesEntry = " -= ALL SITES =- ";

// Whether a site's LinkRequired value puts it on the back-link list.
bool IsBackLinkSite(std::string_view linkRequired);
// The items of the code view for entry `selected` of a list whose first
// entry is kAllSitesEntry followed by siteNames: for entry 0 the code of
// every site in list order, for entry n the code of site n - 1. codeOf
// gives a site's back-link code (loading the site when needed).
Lines BackLinkCodes(int selected, const Lines& siteNames,
                    const std::function<std::string(const std::string& site)>& codeOf);

// --- File choosers ------------------------------------------------------------
struct FileChooser {
    std::string_view title;
    std::string_view filter; // "Name (*.ext)|*.ext|..." pairs
};

inline constexpr FileChooser kChooseFileSize = {"", "All files (*.*)|*.*"};
inline constexpr FileChooser kChooseUploadFile = {
    "Select program file for upload",
    "Exe package (*.exe)|*.exe|Zip Package (*.zip)|*.zip|MSI package (*.msi)|*.msi|Mac dump "
    "file (*.dmg)|*.dmg|Stuffit Package (*.sit)|*.sit|TAR Package (*.tar)|*.tar|GZ Package "
    "(*.gz)|*.gz|JAR Package (*.jar)|*.jar|TGZ Package (*.tgz)|*.tgz|All Files (*.*)|*.*"};
inline constexpr FileChooser kChoosePadFile = {"Select PAD file for upload",
                                               "XML PAD Files (*.xml)|*.xml|All Files (*.*)|*.*"};
inline constexpr FileChooser kChooseIconFile = {"Select icon for upload",
                                                "GIF Icon (*.gif)|*.gif|All Files (*.*)|*.*"};
inline constexpr FileChooser kChooseScreenshotFile = {
    "Select screenshot for upload",
    "JPG Screenshot (*.jpg,*.jpeg)|*.jp*|PNG Screenshot (*.png)|*.png|GIF Screenshot "
    "(*.gif)|*.gif|All Files (*.*)|*.*"};

// One entry of a chooser filter: its label and its patterns.
struct FilterEntry {
    std::string label;
    std::vector<std::string> patterns;

    bool operator==(const FilterEntry&) const = default;
};
// Splits a "label|patterns|label|patterns" filter; patterns are split at ';'.
std::vector<FilterEntry> ParseFileFilter(std::string_view filter);
// The folder of a chosen file with a trailing '/', as the remembered folder.
std::string RememberedFolder(std::string_view chosenFile);

// --- Leaving a main tab ---------------------------------------------------------
enum class MainTab {
    Product,
    ProductInformation,
    Accounts,
    Category,
    Sites,
    Submit
};

struct TabLeaveSituation {
    MainTab from = MainTab::Product;
    bool networkJobRunning = false;
    // The Accounts tab shows the password-retrieval panel with "Cancel".
    bool retrievalCancelShowing = false;
    // The Submit tab shows step 2, 3, the error report step or the report.
    bool wizardInLaterStage = false;
};

struct TabLeaveSteps {
    bool refuse = false;
    // Cancel the running password retrieval first.
    bool cancelRetrieval = false;
    // Open the selected product as Edit product does; the change is
    // refused when no product gets opened.
    bool openSelectedProduct = false;
    // Save the product (when there is something to save).
    bool save = false;

    bool operator==(const TabLeaveSteps&) const = default;
};

// What the main window does before its tab changes.
TabLeaveSteps DecideTabLeave(const TabLeaveSituation& situation);
// Whether a change of editor page saves the product.
bool SavesOnPageChange(bool productChanged);

} // namespace quillon
