/*
 * Resets a product record to empty or placeholder values and finds its description sets by
 * language. Both constructors end in ClearProgramData, which runs ClearCommon and then also resets
 * the affiliate, registration-code and upload fields. ClearSomeProgramData runs ClearCommon alone.
 * English is held apart from furtherLanguages, and the lookups treat it first.
 */
#include "catalogue/ProductRecord.h"

#include "catalogue/ValueLists.h"

namespace quillon {

// Delegates with empty OS and language lists, so the default record is cleared the same way.
ProductRecord::ProductRecord() : ProductRecord(Lines{}, Lines{}) {}

// The lists are moved in before ClearProgramData runs, so the clear's UnchooseAll calls work on
// the lists given here.
ProductRecord::ProductRecord(Lines osList, Lines languageList)
    : Program_OS_Support(std::move(osList)), Program_Language(std::move(languageList)) {
    ClearProgramData();
}

void ProductRecord::ClearCommon() {
    Program_Name.clear();
    Program_Version.clear();
    Edit_Date.clear();
    Version_Submitted.clear();
    Program_Type.clear();
    Program_Release_Status.clear();
    Program_Install_Support.clear();
    Program_Release_Day = kDayPlaceholder;
    Program_Release_Month = kMonthPlaceholder;
    Program_Release_Year = kYearPlaceholder;
    Program_Cost_Dollars.clear();
    Program_Cost_Other.clear();
    Program_Cost_Other_Code.clear();
    Has_Expire_Info = false;
    Expire_Count.clear();
    Expire_Based_On.clear();
    Expire_Day = kDayPlaceholder;
    Expire_Month = kMonthPlaceholder;
    Expire_Year = kYearPlaceholder;
    Expire_Other_Info.clear();
    File_Size_Bytes.clear();
    Program_OS_Support.UnchooseAll();
    Program_Language.UnchooseAll();
    Program_System_Requirements.clear();
    Program_Limitations.clear();
    Program_Change_Info.clear();
    Program_Awards.clear();
    Distribution_Permissions.clear();
    EULA.clear();

    // English is replaced by a fresh set, then its language is set back to kEnglish, since a
    // default set would not carry that name.
    English = DescriptionSet{};
    English.language = kEnglish;
    furtherLanguages.clear();

    Company_Name.clear();
    Address_1.clear();
    Address_2.clear();
    City_Town.clear();
    State_Province.clear();
    Zip_Postal_Code.clear();
    Country.clear();
    Company_WebSite_URL.clear();
    Contact_First_Name.clear();
    Contact_Last_Name.clear();
    Contact_Email.clear();
    Author_First_Name.clear();
    Author_Last_Name.clear();
    Author_Email.clear();
    General_Email.clear();
    Support_Email.clear();
    Sales_Email.clear();
    General_Phone.clear();
    Support_Phone.clear();
    Sales_Phone.clear();
    Fax_Phone.clear();
    ASP_Member = false;
    ASP_Member_Number.clear();
    TPA_Member = false;
    TPA_Member_ID.clear();

    Fast_Category = kNoFastCategory;
    PAD_Specific_Category.clear();
    Program_Category_Class.clear();

    Application_Info_URL.clear();
    Application_Order_URL.clear();
    Application_Screenshot_URL.clear();
    Application_Small_Screenshot_URL.clear();
    Application_Icon_URL.clear();
    Application_XML_File_URL.clear();
    Primary_Download_URL.clear();
    Secondary_Download_URL.clear();
    Additional_Download_URL_1.clear();
    Additional_Download_URL_2.clear();

    // onClear runs once ClearCommon's fields are reset. Under ClearProgramData the affiliate, code
    // and upload fields are reset only after it returns, so the callback still sees their old
    // values.
    if (onClear) onClear();
}

void ProductRecord::ClearProgramData() {
    ClearCommon();
    // The company identifiers of ShareIt! and eSellerate stay: they come
    // with the company data.
    RegNowAff.clear();
    RegNowCommission = kDefaultCommission;
    ShareItAff.clear();
    ShareItCommission = kDefaultCommission;
    RegSoftAff.clear();
    RegSoftCommission = kDefaultCommission;
    ESellerateAff.clear();
    ESellerateCommission = kDefaultCommission;
    Links_Page.clear();

    Code_Type = kDefaultCodeType;
    Single_Registration_Code.clear();
    Registration_Name.clear();
    Registration_Code.clear();
    Complex_Code.clear();
    WinPicks_Code.clear();
    FDepot_Code.clear();

    Upload_File_Location.clear();
    Upload_PAD_Location.clear();
    Upload_Icon_Location.clear();
    Upload_Screenshot_Location.clear();
}

// Leaves the affiliate, registration-code and upload fields as they are, unlike ClearProgramData.
void ProductRecord::ClearSomeProgramData() { ClearCommon(); }

DescriptionSet* ProductRecord::FindLanguage(std::string_view name) {
    // The name is checked against kEnglish before furtherLanguages, letter case ignored. A further
    // set also named English is never returned.
    if (SameTextNoCase(name, kEnglish)) return &English;
    for (auto& set : furtherLanguages)
        if (SameTextNoCase(set.language, name)) return &set;
    return nullptr;
}

const DescriptionSet* ProductRecord::FindLanguage(std::string_view name) const {
    // Reuses the non-const search; that search only reads, so casting away const writes nothing.
    return const_cast<ProductRecord*>(this)->FindLanguage(name);
}

std::vector<const DescriptionSet*> ProductRecord::DescriptionSets() const {
    // English always comes first, then the further languages in stored order, so the result is
    // never empty.
    std::vector<const DescriptionSet*> out{&English};
    for (const auto& set : furtherLanguages) out.push_back(&set);
    return out;
}

} // namespace quillon
