#pragma once
// The run snapshot: the values derived from the open product that PAD
// generation and the template variables read. GetValues rebuilds it from
// the record each time.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/ProductRecord.h"

namespace quillon {

struct SnapshotDescription {
    std::string language;
    std::u16string keywords; // cut to the keyword item limit
    std::u16string desc45;
    std::u16string desc80;
    std::u16string desc250; // each of the three long ones without one trailing blank
    std::u16string desc450;
    std::u16string desc2000;
};

struct RunSnapshot {
    static constexpr std::string_view kEmptyText = "-empty text-";
    static constexpr std::string_view kEmptyBinary = "-empty binary-";

    // Files to upload ("-empty text-" / "-empty binary-" when missing).
    std::string padFile;
    std::string iconFile;
    std::string screenshotFile;
    std::string programFile;

    // Order pages and affiliate data.
    std::string regNowId;
    std::string regNowOrderLink;
    std::string regSoftId;
    std::string regSoftOrderLink;
    std::string eSellerateId;
    std::string eSellerateCompanyId;
    std::string eSellerateOrderLink;
    std::string shareItId;
    std::string shareItOrderLink;
    std::string shareItCompanyId;
    std::string regNowVendor;
    std::string regNowCommission;
    std::string shareItCommission;
    std::string regSoftCommission;
    std::string eSellerateCommission;

    std::string padSpecificCategory;
    std::string padCategoryClass;

    std::string programName;
    std::string programVersion;
    std::string nameSlug;
    std::string programType;
    std::string releaseStatus;
    std::string installSupport;
    std::string releaseDay;
    std::string releaseMonth; // "01".."12", "00" when unset
    std::string releaseYear;
    std::string priceDollars; // "0" when empty
    std::string priceOther;
    std::string currency;

    std::string hasExpire; // "Y" / "N"
    std::string expireCount;
    std::string expireUnit;
    std::string expireDay; // these three are empty unless all three are set
    std::string expireMonth;
    std::string expireYear;
    std::string expireOtherInfo;

    std::string fileSizeBytes;
    std::string fileSizeKB;
    std::string fileSizeMB;

    std::string systemsLong;
    std::string systemsShort;
    // The systems as a PAD file names them (PadOsToken), Windows Mobile left out.
    std::string systemsPad;
    std::string languages;
    std::string requirements;
    std::string limitations;
    std::string changeInfoLine;
    std::string distributionLine;
    std::string eulaLine;

    std::vector<SnapshotDescription> descriptions; // English first
    std::array<std::u16string, 5> keywords;

    std::string companyName;
    std::string address1; // "-" when empty
    std::string address2;
    std::string cityTown; // "-" when empty
    std::string stateProvince;
    std::string zipPostalCode; // "-" when empty
    std::string country;
    std::string companyUrl;
    std::string generalEmail;
    std::string supportEmail;
    std::string salesEmail;
    std::string generalPhone;
    std::string supportPhone;
    std::string salesPhone;
    std::string faxPhone;
    std::string contactFirstName;
    std::string contactLastName;
    std::string contactEmail;
    std::string authorFirstName;
    std::string authorLastName;
    std::string authorEmail;

    std::string aspMember; // "Y" / "N"
    std::string aspMember10; // "1" / "0"
    std::string aspMemberId;
    std::string tpaMember;
    std::string tpaMember10;

    std::string infoUrl;
    std::string orderUrl;
    std::string screenshotUrl;
    std::string smallScreenshotUrl;
    std::string iconUrl;
    std::string padUrl;
    std::string primaryDownloadUrl;
    std::string secondaryDownloadUrl;
    std::string additionalDownloadUrl1;
    std::string additionalDownloadUrl2;
    std::string linksPage;
    std::string firstWebDownload;
    std::string firstFtpDownload;

    std::string firstLanguage;
    std::string allLanguages;
    std::string furtherLanguages;

    std::string registrationName;
    std::string registrationCode;
    std::string reviewerCode;
    std::string winPicksCode;
    std::string fDepotCode;
};

struct SnapshotOptions {
    std::filesystem::path dataFolder; // for states.dat
    int keywordLimit = 12; // the keyword item limit
    bool forPadGeneration = false; // leaves "Windows Mobile" out
    // Hosts of the four order pages (configuration, see EngineConfig).
    std::string regNowOrderHost;
    std::string regSoftOrderHost;
    std::string eSellerateOrderHost;
    std::string shareItOrderHost;
};

// The paths and query keys of the four order pages; the hosts come with
// the options (scheme and host, such as "https://host", no trailing '/').
inline constexpr std::string_view kRegNowOrderPage = "/softsell/nph-softsell.cgi?item=";
inline constexpr std::string_view kRegSoftOrderPage = "/purchase.php3?productid=";
inline constexpr std::string_view kESellerateOrderPage = "/store/cart.aspx?s=";
inline constexpr std::string_view kShareItOrderPage = "/product.html?productid=";

// Builds the snapshot. Also sets the expiry unit to "Days" when none is
// chosen and applies the USA rule to the record's country and state.
RunSnapshot GetValues(ProductRecord& record, const SnapshotOptions& options);

// The short and long systems forms on their own. The short form puts "Win "
// before the first Windows version number ("Win 98 XP"), never before
// another system's name.
std::string SystemsLongForm(const ChoiceList& systems, bool forPadGeneration);
std::string SystemsShortForm(const ChoiceList& systems, bool forPadGeneration);
// The chosen entries' PAD tokens (PadOsToken) joined by ","; Windows Mobile
// is left out, as PAD generation always leaves it.
std::string SystemsPadForm(const ChoiceList& systems);

} // namespace quillon
