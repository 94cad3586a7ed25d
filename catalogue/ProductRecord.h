#pragma once
// The open product: every stored field of the product files, named after
// its tag, plus the description sets and the in-memory flags. Texts are
// code page byte strings, except the descriptions and keywords (UTF-16).
// Multi-line texts keep '\n' between their lines in memory; the files get
// CR LF.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/ChoiceList.h"
#include "core/text/TextHelpers.h"

namespace quillon {

// Keywords and the five descriptions of one language.
struct DescriptionSet {
    std::string language; // code page text; "English" for the first set
    std::u16string Keywords;
    std::u16string Char_Desc_45;
    std::u16string Char_Desc_80;
    std::u16string Char_Desc_250;
    std::u16string Char_Desc_450;
    std::u16string Char_Desc_2000;

    bool operator==(const DescriptionSet&) const = default;
};

class ProductRecord {
public:
    static constexpr std::string_view kEnglish = "English";
    static constexpr std::string_view kNoFastCategory = "none";
    static constexpr std::string_view kDefaultCommission = "30";
    static constexpr std::string_view kDefaultCodeType = "Single";

    ProductRecord();
    // osList and languageList are the resource lists (AppCore::OsList and
    // LanguageList); nothing is chosen at first.
    ProductRecord(Lines osList, Lines languageList);

    // --- product.dat ---------------------------------------------------------
    std::string Program_Name;
    std::string Program_Version;
    std::string Edit_Date; // as last saved or read; not edited
    std::string Version_Submitted;
    std::string Program_Type;
    std::string Program_Release_Status;
    std::string Program_Install_Support;
    std::string Program_Release_Day;
    std::string Program_Release_Month;
    std::string Program_Release_Year;
    std::string Program_Cost_Dollars;
    std::string Program_Cost_Other;
    std::string Program_Cost_Other_Code;
    bool Has_Expire_Info = false;
    std::string Expire_Count;
    std::string Expire_Based_On;
    std::string Expire_Day;
    std::string Expire_Month;
    std::string Expire_Year;
    std::string Expire_Other_Info;
    std::string File_Size_Bytes;
    ChoiceList Program_OS_Support;
    ChoiceList Program_Language;
    std::string Program_System_Requirements;
    std::string Program_Limitations;
    Lines Program_Change_Info;
    Lines Program_Awards;
    Lines Distribution_Permissions;
    Lines EULA;

    // --- description.dat -----------------------------------------------------
    DescriptionSet English;
    std::vector<DescriptionSet> furtherLanguages; // in the order they were added

    // --- company.dat -----------------------------------------------------------
    std::string Company_Name;
    std::string Address_1;
    std::string Address_2;
    std::string City_Town;
    std::string State_Province;
    std::string Zip_Postal_Code;
    std::string Country;
    std::string Company_WebSite_URL;
    std::string Contact_First_Name;
    std::string Contact_Last_Name;
    std::string Contact_Email;
    std::string Author_First_Name;
    std::string Author_Last_Name;
    std::string Author_Email;
    std::string General_Email;
    std::string Support_Email;
    std::string Sales_Email;
    std::string General_Phone;
    std::string Support_Phone;
    std::string Sales_Phone;
    std::string Fax_Phone;
    bool ASP_Member = false;
    std::string ASP_Member_Number;
    bool TPA_Member = false;
    std::string TPA_Member_ID;

    // --- affiliate.dat ---------------------------------------------------------
    std::string RegNowAff;
    std::string RegNowCommission;
    std::string ShareItAff;
    std::string ShareItCompanyAff;
    std::string ShareItCommission;
    std::string RegSoftAff;
    std::string RegSoftCommission;
    std::string ESellerateAff;
    std::string ESellerateCompanyAff;
    std::string ESellerateCommission;
    std::string Links_Page;

    // --- regkey.dat --------------------------------------------------------------
    std::string Code_Type;
    std::string Single_Registration_Code;
    std::string Registration_Name;
    std::string Registration_Code;
    std::string Complex_Code;
    std::string WinPicks_Code;
    std::string FDepot_Code;

    // --- category.dat / fastcat.dat ---------------------------------------------
    std::string Fast_Category;
    std::string PAD_Specific_Category;
    std::string Program_Category_Class;
    // The PAD category class entries ("Group::Subgroup"), from the category
    // data; a stored class is kept only when it is one of them.
    Lines padCategoryClassList;

    // --- urls.dat ------------------------------------------------------------------
    std::string Application_Info_URL;
    std::string Application_Order_URL;
    std::string Application_Screenshot_URL;
    std::string Application_Small_Screenshot_URL;
    std::string Application_Icon_URL;
    std::string Application_XML_File_URL;
    std::string Primary_Download_URL;
    std::string Secondary_Download_URL;
    std::string Additional_Download_URL_1;
    std::string Additional_Download_URL_2;
    std::string Upload_File_Location;
    std::string Upload_PAD_Location;
    std::string Upload_Icon_Location;
    std::string Upload_Screenshot_Location;

    // --- flags (memory only) -------------------------------------------------------
    bool changed = false; // any edit; cleared by a save
    bool versionChanged = false; // the Version field was edited
    bool padImported = false; // stored through the PAD_Imported line
    bool importSave = false; // set while a PAD import saves

    // Called when clearing; lets the account store empty its defaults and
    // editing fields along with the record.
    std::function<void()> onClear;

    // The empty product; every further description language is removed.
    void ClearProgramData();
    // The same, except that the four local file paths, the affiliate data and
    // the registration codes stay.
    void ClearSomeProgramData();

    // The description set of a language ("English" or a further one, found
    // without regard to letter case); nullptr when the product lacks it.
    DescriptionSet* FindLanguage(std::string_view name);
    const DescriptionSet* FindLanguage(std::string_view name) const;
    // All sets, English first.
    std::vector<const DescriptionSet*> DescriptionSets() const;

private:
    void ClearCommon();
};

} // namespace quillon
