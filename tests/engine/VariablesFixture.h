/*
 * Builds everything a template variable test needs: a complete product record, a temporary data
 * folder holding real site packages loaded into a site table, a test configuration and fixed run
 * inputs. A test creates a VariablesFixture, adds sites with AddSite, takes a record from Product
 * and edits it, then calls Start to begin the run and Enter to select a site before reading tokens
 * with Value. All three share the public ctx, which points at the fixture's own config_, so the
 * fixture must outlive every use of ctx. Every Start takes its date, accounts and addresses from
 * Inputs, so results never depend on the clock or the machine.
 */
#pragma once
// A product, a data folder with real site packages and an account list for
// the template variable tests. Every value the tests expect is worked out
// from the fields set here.
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "../sites/SitesTestSupport.h"
#include "accounts/AccountStore.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "engine/EngineConfig.h"
#include "engine/TemplateVariables.h"
#include "sites/SiteTable.h"

namespace quillon::test {

// The systems the record offers as choices; Tick matches these texts exactly, so a renamed entry
// would silently stay unticked.
inline const Lines& FixtureOsList() {
    static const Lines list{"Windows 3.1x",   "Windows 95",   "Windows 98", "Windows ME",   "Windows NT 3.x",
                            "Windows NT 4.x", "Windows 2000", "Windows XP", "Windows 2003", "Windows CE",
                            "Windows Mobile", "Linux",        "Mac OS X",   "Mac 68k",      "Palm OS 3.0",
                            "OS/2 Warp",      "Symbian",      "Unix",       "MS-DOS",       "BEOS",
                            "Pocket PC"};
    return list;
}

// The languages offered by the record; the German and Japanese description sets below match two of
// the ticked ones.
inline const Lines& FixtureLanguages() {
    static const Lines list{"English", "German", "French", "Japanese", "Russian", "Chinese Simplified"};
    return list;
}

// Chooses every entry equal to one of the texts; a text that is not in the list is ignored without
// any error.
inline void Tick(ChoiceList& list, std::initializer_list<std::string_view> texts) {
    for (auto t : texts)
        for (size_t i = 0; i < list.Size(); ++i)
            if (list.Entries()[i] == t) list.Choose(i);
}

// The same key encrypts the packages in AddSite and is handed to the table to read them, so the
// two uses must stay equal.
inline constexpr std::string_view kKey = "fixture-key";

// The test configuration: hosts and site names of its own, not the
// shipped file's.
inline EngineConfig FixtureConfig() {
    // Order hosts mix http and https, which lets tests see the scheme carried into order links.
    EngineConfig c;
    c.regNowOrderHost = "https://rn.example";
    c.regSoftOrderHost = "http://rs.example";
    c.eSellerateOrderHost = "http://es.example";
    c.shareItOrderHost = "http://si.example";
    c.termsText = "I accept the terms";
    c.domainSites = {"SiteA.com", "SiteB.com", "SiteC.com", "SiteD.com",
                     "SiteE.com", "SiteF.com", "SiteG.com"};
    c.numberPairs = {{"111111", "222222"}, {"333333", "444444"}};
    c.mailWithIds = "ids@sitef.example";
    c.mailWithoutIds = "plain@sitef.example";
    return c;
}

class VariablesFixture {
public:
    // table_ is built from home_.Root(), which only works because home_ is declared before table_;
    // the pad file is written so that PadFile names a file that exists.
    VariablesFixture() : table_(DataFolder(home_.Root()), {}) {
        WriteRaw(home_ / "files/pad.xml", "<XML_DIZ_INFO/>");
        config_ = FixtureConfig();
        // ctx keeps a pointer to config_, so a copied fixture's ctx would still point at the
        // original's config.
        ctx.config = &config_;
    }

    // The fixture product. Tests change fields before StartRun.
    static ProductRecord Product(const std::filesystem::path& padFile) {
        // Built from the fixture lists, so Tick below can find the texts it chooses.
        ProductRecord r(FixtureOsList(), FixtureLanguages());
        r.Program_Name = "Super Tool 2";
        r.Program_Version = "3.0.1";
        r.Program_Type = "Shareware";
        r.Program_Release_Status = "Major Update";
        r.Program_Install_Support = "Install Only";
        // Date parts are text; the day keeps its leading zero and the month is a name.
        r.Program_Release_Day = "07";
        r.Program_Release_Month = "March";
        r.Program_Release_Year = "2009";
        r.Program_Cost_Dollars = "19.50";
        r.Program_Cost_Other = "15";
        r.Program_Cost_Other_Code = "EUR";
        r.Has_Expire_Info = true;
        r.Expire_Count = "30";
        r.Expire_Based_On = "Days";
        r.Expire_Day = "15";
        r.Expire_Month = "June";
        r.Expire_Year = "2010";
        r.Expire_Other_Info = "Full version unlocks export";
        r.File_Size_Bytes = "1500000";
        Tick(r.Program_OS_Support,
             {"Windows 98", "Windows NT 4.x", "Windows XP", "Linux", "Mac OS X", "Palm OS 3.0"});
        Tick(r.Program_Language, {"English", "German", "Japanese"});
        // Several fields are left empty here and further down (first address line, postal code,
        // last name, phone, one affiliate, icon location), so tests can check what an empty value
        // produces.
        r.Program_System_Requirements = "";
        r.Program_Limitations = "never sent";
        r.Program_Change_Info = {"Faster sync.", "New icons"};
        r.Distribution_Permissions = {"Free to share"};
        r.EULA = {"Use at", "your own risk. "};

        r.English.Keywords =
            u"tool, utility, super tool kit, file manager, backup, sync, copy, disk, drive, folder, zip, archive, extra";
        // The doubled spaces and the trailing space are part of the input that the tests' expected
        // values are worked out from.
        r.English.Char_Desc_45 = u"Super Tool  keeps files in sync across all of your drives";
        r.English.Char_Desc_80 = u"Keeps   folders in sync";
        r.English.Char_Desc_250 = u"Two-way folder sync for Windows. ";
        r.English.Char_Desc_450 = u"Long English text";
        r.English.Char_Desc_2000 = u"Longest English text";
        DescriptionSet german;
        german.language = "German";
        // The German and Japanese texts hold non-ASCII characters in UTF-16 literals; Value turns
        // what is derived from them into UTF-8.
        german.Keywords = u"Werkzeug, Sicherung, Gr\u00f6\u00dfe";
        german.Char_Desc_45 = u"H\u00e4lt Ordner  synchron";
        german.Char_Desc_80 = u"Gleicht Ordner ab \u2013 schnell und gr\u00fcndlich";
        german.Char_Desc_250 = u"\u00c4nderungen werden sofort \u00fcbertragen.";
        german.Char_Desc_450 = u"Deutsch lang";
        german.Char_Desc_2000 = u"Deutsch am l\u00e4ngsten";
        DescriptionSet japanese;
        japanese.language = "Japanese";
        japanese.Keywords = u"\u540c\u671f, \u30c4\u30fc\u30eb";
        japanese.Char_Desc_45 = u"\u30d5\u30a9\u30eb\u30c0\u3092\u540c\u671f\u3059\u308b\u30c4\u30fc\u30eb";
        japanese.Char_Desc_80 = u"\u901f\u304f\u3066\u5b89\u5168";
        japanese.Char_Desc_250 = u"\u4e8c\u65b9\u5411\u306e\u540c\u671f";
        japanese.Char_Desc_450 = u"\u65e5\u672c\u8a9e";
        japanese.Char_Desc_2000 = u"\u9577\u3044\u8aac\u660e";
        r.furtherLanguages = {german, japanese};

        r.Company_Name = "Super Soft";
        r.Address_1 = "";
        r.Address_2 = "Unit 2";
        r.City_Town = "Springfield";
        r.State_Province = "California";
        r.Zip_Postal_Code = "";
        r.Country = "United States";
        r.Company_WebSite_URL = "http://www.supertool.example";
        r.Contact_First_Name = "Ann";
        r.Contact_Last_Name = "";
        r.Contact_Email = "ann@supertool.example";
        r.General_Email = "info@supertool.example";
        r.Sales_Email = "sales@supertool.example";
        r.Support_Email = "support@supertool.example";
        r.General_Phone = "";
        r.Fax_Phone = "555-0199";
        r.ASP_Member = true;
        r.ASP_Member_Number = "A-77";
        r.TPA_Member = false;

        r.RegNowAff = "12345-7";
        r.RegNowCommission = "25";
        r.ShareItAff = "";
        r.ShareItCompanyAff = "SIC";
        r.ShareItCommission = "30";
        r.RegSoftAff = "RS9";
        r.RegSoftCommission = "30";
        r.ESellerateAff = "ES1";
        r.ESellerateCompanyAff = "ESC";
        r.ESellerateCommission = "40";
        r.Links_Page = "http://www.supertool.example/links.html";

        r.Code_Type = "Personal";
        r.Registration_Name = "Reviewer";
        r.Registration_Code = "XYZ-1";
        r.WinPicks_Code = "WP-9";
        r.FDepot_Code = "FD-8";
        r.Fast_Category = "";
        r.PAD_Specific_Category = "Utilities";

        r.Application_Info_URL = "http://www.supertool.example/info.html";
        r.Application_Order_URL = "https://shop.supertool.example/buy";
        r.Application_Screenshot_URL = "http://www.supertool.example/shot.png";
        r.Application_Small_Screenshot_URL = "http://www.supertool.example/small.png";
        r.Application_Icon_URL = "http://www.supertool.example/icon.png";
        r.Application_XML_File_URL = "http://www.supertool.example/pad.xml";
        r.Primary_Download_URL = "ftp://ftp.supertool.example/pub/supertool.zip";
        r.Secondary_Download_URL = "HTTP://www.supertool.example/supertool.zip";
        r.Additional_Download_URL_1 = "http://mirror.example/st.zip";
        r.Additional_Download_URL_2 = "";
        // Only the pad location points at a real file, the one written by the constructor; the
        // file and screenshot locations name paths that do not exist.
        r.Upload_PAD_Location = padFile.string();
        r.Upload_File_Location = "/nonexistent/quillon/supertool.zip";
        r.Upload_Icon_Location = "";
        r.Upload_Screenshot_Location = "/nonexistent/quillon/shot.png";
        return r;
    }

    ProductRecord Product() const { return Product(PadFile()); }
    std::filesystem::path PadFile() const { return home_ / "files/pad.xml"; }

    RunInputs Inputs() const {
        RunInputs in;
        // A fixed run date keeps every date-derived value the same on each run.
        in.today =
            std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{5}};
        // The account list has an empty second entry between two filled ones.
        in.accounts = {"superuser", "", "commonpass"};
        in.userName = "ann";
        in.localIPs = {"0.0.0.0", "192.168.1.20"};
        in.dataFolder = home_.Root();
        return in;
    }

    // A site with the given plain member texts (lines joined with CR LF),
    // written to a real package and loaded through the site table.
    int AddSite(const std::string& name, const std::map<std::string, Lines>& members,
                const std::string& category = "-", bool hasCategories = false) {
        std::map<std::string, std::string> plain;
        // Each member's lines are joined with CR LF into one plain text.
        for (const auto& [ext, lines] : members) plain[ext] = JoinLines(lines);
        // An empty member map still produces a package with one placeholder member, "sub".
        if (plain.empty()) plain["sub"] = "page";
        WritePackage(home_ / "Sites", name, plain, std::string(kKey));
        // index_ accumulates one record per added site and the whole sites.dat is rewritten, so
        // every earlier site stays listed.
        index_ += Record(name, hasCategories ? "<CATEGORIES>YES</CATEGORIES>\r\n" : "");
        WriteRaw(home_ / "Sites/sites.dat", index_);
        // The table and every package are reloaded on each call; the index returned is looked up
        // by name after the reload.
        table_.LoadSites();
        table_.SetPackageKey(kKey, "");
        for (int i = 0; i < table_.Count(); ++i) table_.LoadSitePackage(i);
        categories_[name] = category;
        // The reload rebuilds the sites, so categories are reapplied by name from categories_; a
        // site missing from that map gets an empty category through operator[].
        for (auto& site : table_.Sites()) site.Category = categories_[site.SiteName];
        return table_.FindDBIndex(name);
    }

    // Each Start uses fresh Inputs, so earlier runs leave no dates or accounts behind.
    void Start(ProductRecord& record) { StartRun(ctx, record, Inputs()); }
    void Enter(int site, const AccountStore* accounts = nullptr) { StartSite(ctx, table_, site, accounts); }
    // Converts the token to a wide string, resolves it through VariableValue with ctx and returns
    // the result as UTF-8.
    std::string Value(std::string_view token) { return WideToUtf8(VariableValue(ToWide(token), ctx)); }

    SiteTable& Table() { return table_; }
    const std::filesystem::path& Root() const { return home_.Root(); }

    // Public so tests can inspect or adjust the context between Start, Enter and Value.
    VariableContext ctx;

private:
    TempTree home_;
    SiteTable table_;
    EngineConfig config_;
    // The text of sites.dat, grown by one record per AddSite.
    std::string index_;
    std::map<std::string, std::string> categories_;
};

} // namespace quillon::test
