/*
 * Runs every field rule over a product record and collects the failures in the order the checks
 * are called. ExamineRecord passes each field through an Examiner that wraps the output vector.
 * Text hands a string to ExamineText, Choice hands a chosen value to ExamineChoice, and Add keeps
 * a result only when its error text is non-empty. Description sets go through ExamineDescriptions,
 * which names each failure after its language and tag.
 */
#include "catalogue/RecordExamination.h"

#include "catalogue/ProductRecord.h"

namespace quillon {

namespace {

// Holds the caller's vector by reference, so it must not outlive that vector; ExamineRecord keeps
// both on its own stack.
class Examiner {
public:
    explicit Examiner(std::vector<FlaggedField>& out) : out_(out) {}

    // An empty error text means the rule passed, so only failures become entries.
    void Add(std::string field, std::string error) {
        if (!error.empty()) out_.push_back({std::move(field), std::move(error)});
    }
    // Rules that ExaminedByExamineErrors rejects are skipped without calling ExamineText. The text
    // goes by non-const reference because ExamineText may rewrite the record's value in place.
    void Text(std::string_view field, FieldRule rule, std::string& text) {
        if (ExaminedByExamineErrors(rule)) Add(std::string(field), ExamineText(rule, text));
    }
    // Unlike Text, a choice is always examined, and its value is only read.
    void Choice(std::string_view field, FieldRule rule, std::string_view chosen) {
        Add(std::string(field), ExamineChoice(rule, chosen));
    }

private:
    std::vector<FlaggedField>& out_;
};

// Each failure is named language, dot, tag: a "German" set failing its 80-character rule gives
// "German.Char_Desc_80". The member-pointer table keeps the six checks in one loop, Keywords
// first.
void ExamineDescriptions(Examiner& x, const DescriptionSet& set) {
    struct Item {
        std::string_view tag;
        FieldRule rule;
        std::u16string DescriptionSet::*member;
    };
    static const Item items[] = {
        {"Keywords", FieldRule::Keywords, &DescriptionSet::Keywords},
        {"Char_Desc_45", FieldRule::Desc45, &DescriptionSet::Char_Desc_45},
        {"Char_Desc_80", FieldRule::Desc80, &DescriptionSet::Char_Desc_80},
        {"Char_Desc_250", FieldRule::Desc250, &DescriptionSet::Char_Desc_250},
        {"Char_Desc_450", FieldRule::Desc450, &DescriptionSet::Char_Desc_450},
        {"Char_Desc_2000", FieldRule::Desc2000, &DescriptionSet::Char_Desc_2000},
    };
    for (const Item& item : items)
        x.Add(set.language + "." + std::string(item.tag), ExamineDescription(item.rule, set.*item.member));
}

} // namespace

// The record is non-const because the Text checks may correct values in it, so a call can change
// the record even when nothing is flagged.
std::vector<FlaggedField> ExamineRecord(ProductRecord& r, const ExamineOptions& options) {
    std::vector<FlaggedField> flagged;
    Examiner x(flagged);

    // Program
    x.Text("Program_Version", FieldRule::Version, r.Program_Version);
    x.Choice("Program_Type", FieldRule::ProgramType, r.Program_Type);
    x.Choice("Program_Release_Status", FieldRule::ReleaseStatus, r.Program_Release_Status);
    x.Choice("Program_Install_Support", FieldRule::InstallSupport, r.Program_Install_Support);
    x.Choice("Program_Release_Day", FieldRule::ReleaseDay, r.Program_Release_Day);
    x.Choice("Program_Release_Month", FieldRule::ReleaseMonth, r.Program_Release_Month);
    x.Choice("Program_Release_Year", FieldRule::ReleaseYear, r.Program_Release_Year);
    x.Text("Program_Cost_Dollars", FieldRule::PriceDollars, r.Program_Cost_Dollars);
    x.Text("Program_Cost_Other", FieldRule::PriceOther, r.Program_Cost_Other);
    // The currency code is judged together with the other price, and the expiry unit together with
    // the expiry flag, so each of these goes through Add with its own function instead of one
    // rule.
    x.Add("Program_Cost_Other_Code", ExamineCurrency(r.Program_Cost_Other, r.Program_Cost_Other_Code));
    x.Add("Expire_Based_On", ExamineExpiryUnit(r.Has_Expire_Info, r.Expire_Based_On));
    x.Text("File_Size_Bytes", FieldRule::FileSize, r.File_Size_Bytes);
    // Only the number of chosen entries is judged here, not which ones are chosen.
    x.Add("Program_OS_Support",
          ExamineChosenCount(FieldRule::OperatingSystems, r.Program_OS_Support.ChosenTexts().size()));
    x.Add("Program_Language",
          ExamineChosenCount(FieldRule::Languages, r.Program_Language.ChosenTexts().size()));

    // Descriptions, English first
    for (const DescriptionSet* set : r.DescriptionSets()) ExamineDescriptions(x, *set);

    // Author and Company
    x.Text("Company_WebSite_URL", FieldRule::CompanyUrl, r.Company_WebSite_URL);
    x.Text("General_Email", FieldRule::GeneralEmail, r.General_Email);
    x.Text("Support_Email", FieldRule::SupportEmail, r.Support_Email);
    x.Text("Sales_Email", FieldRule::SalesEmail, r.Sales_Email);
    x.Text("Contact_Email", FieldRule::ContactEmail, r.Contact_Email);
    x.Text("Author_Email", FieldRule::AuthorEmail, r.Author_Email);

    // URL and File
    x.Text("Application_Info_URL", FieldRule::InfoUrl, r.Application_Info_URL);
    x.Text("Application_Order_URL", FieldRule::OrderUrl, r.Application_Order_URL);
    x.Text("Application_Screenshot_URL", FieldRule::ScreenshotUrl, r.Application_Screenshot_URL);
    x.Text("Application_Small_Screenshot_URL", FieldRule::SmallScreenshotUrl,
           r.Application_Small_Screenshot_URL);
    x.Text("Application_Icon_URL", FieldRule::IconUrl, r.Application_Icon_URL);
    x.Text("Application_XML_File_URL", FieldRule::PadUrl, r.Application_XML_File_URL);
    x.Text("Primary_Download_URL", FieldRule::PrimaryDownloadUrl, r.Primary_Download_URL);
    x.Text("Secondary_Download_URL", FieldRule::SecondaryDownloadUrl, r.Secondary_Download_URL);
    x.Text("Additional_Download_URL_1", FieldRule::AdditionalDownloadUrl1, r.Additional_Download_URL_1);
    x.Text("Additional_Download_URL_2", FieldRule::AdditionalDownloadUrl2, r.Additional_Download_URL_2);

    // Back link
    x.Text("Links_Page", FieldRule::LinksPageUrl, r.Links_Page);

    // Affiliates (the eSellerate Product ID and the rates only when edited)
    x.Text("RegNowAff", FieldRule::RegNowId, r.RegNowAff);
    x.Text("RegSoftAff", FieldRule::RegSoftId, r.RegSoftAff);
    x.Text("ShareItAff", FieldRule::ShareItProductId, r.ShareItAff);
    x.Text("ShareItCompanyAff", FieldRule::ShareItCompanyId, r.ShareItCompanyAff);
    x.Text("ESellerateCompanyAff", FieldRule::ESellerateCompanyId, r.ESellerateCompanyAff);
    x.Text("ESellerateAff", FieldRule::ESellerateProductId, r.ESellerateAff);

    // Accounts
    if (options.defaultLogin) {
        // The value is copied into a local because options is const and Text needs a mutable
        // string; anything the rule corrects in the copy is dropped after the check.
        std::string login = *options.defaultLogin;
        x.Text("Default_Login", FieldRule::DefaultLogin, login);
    }
    if (options.defaultPassword) {
        std::string password = *options.defaultPassword;
        x.Text("Default_Password", FieldRule::DefaultPassword, password);
    }

    // Category
    x.Choice("PAD_Specific_Category", FieldRule::PadSpecificCategory, r.PAD_Specific_Category);
    return flagged;
}

} // namespace quillon
