/*
 * Shared fixtures for the catalogue tests: paths into the source tree, line helpers, a throwaway
 * data folder and a product record with every field set. TempHome builds a fresh folder from the
 * files in data/defaults and deletes it when it goes out of scope. MakeFiles binds ProductFiles to
 * such a folder, with a fixed today callback so that saved files can be compared byte for byte.
 * FullRecord gives each field the value held by the expected files under data/full. Its choice
 * lists come from the same default lists that TempHome copies, so a record and a home agree on the
 * available entries.
 */
#pragma once
// A temporary data folder with the default resource lists and states.dat,
// and a product record filled in every field.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"

namespace quillon::test {

// Joins relative onto the source root named by the QUILLON_SOURCE_DIR macro. Fixtures and default
// lists are found the same way from any working directory the test runner uses.
inline std::filesystem::path SourcePath(const std::string& relative) {
    return std::filesystem::path(QUILLON_SOURCE_DIR) / relative;
}

// Whole file as one string, used wherever a test compares saved output with an expected file byte
// for byte.
inline std::string ReadBytes(const std::filesystem::path& path) { return LoadFileAsString(path); }

// Read from the source copies of the same two files that TempHome copies into resources/. A record
// built from them has the entries the CLI sees in a fresh home.
inline Lines DefaultOsList() { return LoadLines(SourcePath("data/defaults/resources/os.txt")); }
inline Lines DefaultLanguageList() { return LoadLines(SourcePath("data/defaults/resources/language.txt")); }

// Writes CR LF separated lines (none after the last).
inline void WriteLines(const std::filesystem::path& path, const Lines& lines) {
    // Parent folders are created first, so a test can drop a file into a product subfolder that
    // does not exist yet, such as a Resume folder.
    std::filesystem::create_directories(path.parent_path());
    SaveLines(path, lines);
}

// Owns one unique temporary data folder for one test, seeded with states.dat and the os and
// language lists. Copying is deleted because two copies would both remove the same folder when
// destroyed.
class TempHome {
public:
    TempHome() {
        // mkdtemp swaps the trailing XXXXXX for a unique suffix in place and creates the
        // directory. The template must therefore be a writable, NUL-terminated buffer, which
        // data() of a non-const string provides.
        std::string templ = (std::filesystem::temp_directory_path() / "quillon-cat-XXXXXX").string();
        // On failure the constructor throws before root_ is set, so the test fails at fixture
        // setup instead of working in an unknown folder.
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        root_ = templ;
        std::filesystem::create_directories(root_ / "resources");
        // copy_file throws if the target already exists. The folder is new from mkdtemp, so
        // nothing is there yet.
        std::filesystem::copy_file(SourcePath("data/defaults/states.dat"), root_ / "states.dat");
        std::filesystem::copy_file(SourcePath("data/defaults/resources/os.txt"), root_ / "resources/os.txt");
        std::filesystem::copy_file(SourcePath("data/defaults/resources/language.txt"),
                                   root_ / "resources/language.txt");
    }
    ~TempHome() {
        // The error_code overload keeps the destructor from throwing; a folder that cannot be
        // removed is left behind without a report.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    // Lets tests write home / "Products/..." just as with a path.
    std::filesystem::path operator/(const std::string& relative) const { return root_ / relative; }

private:
    std::filesystem::path root_;
};

// Chooses each entry whose visible text equals text exactly, by index. A text that is not in the
// list chooses nothing and raises no error, so a misspelled entry shows up only as a difference in
// the saved file.
inline void ChooseByText(ChoiceList& list, const std::string& text) {
    for (size_t i = 0; i < list.Size(); ++i)
        if (list.Entries()[i] == text) list.Choose(i);
}

// Every field filled; matches the files under data/full (saved on 07-03-2024).
inline ProductRecord FullRecord() {
    // The OS and language choice lists start from the default lists. The ChooseByText calls below
    // tick entries by their text, so those strings must match lines of os.txt and language.txt
    // exactly.
    ProductRecord r(DefaultOsList(), DefaultLanguageList());
    r.Program_Name = "Quill Writer";
    r.Program_Version = "2.1";
    r.Version_Submitted = "2.0";
    r.padImported = false;
    r.Program_Type = "Shareware";
    r.Program_Release_Status = "Minor Update";
    r.Program_Install_Support = "Install and Uninstall";
    r.Program_Release_Day = "05";
    r.Program_Release_Month = "March";
    r.Program_Release_Year = "2009";
    r.Program_Cost_Dollars = "19.95";
    r.Program_Cost_Other = "15";
    r.Program_Cost_Other_Code = "EUR";
    r.Has_Expire_Info = true;
    r.Expire_Count = "30";
    r.Expire_Based_On = "Days";
    r.Expire_Day = "31";
    r.Expire_Month = "December";
    r.Expire_Year = "2010";
    r.Expire_Other_Info = "Trial ends";
    r.File_Size_Bytes = "1572864";
    ChooseByText(r.Program_OS_Support, "Windows 98");
    ChooseByText(r.Program_OS_Support, "Windows XP");
    ChooseByText(r.Program_OS_Support, "Linux");
    ChooseByText(r.Program_Language, "English");
    ChooseByText(r.Program_Language, "German");
    ChooseByText(r.Program_Language, "Japanese");
    r.Program_System_Requirements = "256 MB RAM";
    r.Program_Limitations = "30 days";
    r.Program_Change_Info = {"Fixed printing.", "New export"};
    r.Program_Awards = {"Editor's pick"};
    r.Distribution_Permissions = {"Free to distribute."};
    // The empty middle entry is a blank line inside the EULA. The CLI form of the same value is
    // Line one\n\nLine three.
    r.EULA = {"Line one", "", "Line three"};

    // Descriptions are UTF-16 strings. The escapes put non-ASCII characters into every language,
    // so saving and reading back must carry them through unchanged.
    r.English.Keywords = u"writer, editor, text";
    r.English.Char_Desc_45 = u"A small writer";
    r.English.Char_Desc_80 = u"A small writer for plain text files, caf\u00e9 style";
    r.English.Char_Desc_250 = u"First line\nSecond line";
    r.English.Char_Desc_450 = u"Para one\n\nPara two";
    // Each extra language is a DescriptionSet named by its language field. German and Japanese are
    // also ticked in Program_Language above.
    DescriptionSet german;
    german.language = "German";
    german.Keywords = u"Schreiber, Editor";
    german.Char_Desc_45 = u"Ein kleiner Schreiber f\u00fcr Texte";
    german.Char_Desc_80 = u"Kleines Schreibprogramm f\u00fcr reine Textdateien";
    german.Char_Desc_250 = u"Erste Zeile\n\nDritte Zeile";
    german.Char_Desc_450 = u"Gr\u00f6\u00dfer";
    DescriptionSet japanese;
    japanese.language = "Japanese";
    japanese.Keywords = u"\u30a8\u30c7\u30a3\u30bf, \u30c6\u30ad\u30b9\u30c8";
    japanese.Char_Desc_45 = u"\u5c0f\u3055\u306a\u30c6\u30ad\u30b9\u30c8\u30a8\u30c7\u30a3\u30bf";
    japanese.Char_Desc_80 =
        u"\u30d7\u30ec\u30fc\u30f3\u30c6\u30ad\u30b9\u30c8\u7528\u306e\u5c0f\u3055\u306a\u30a8\u30c7\u30a3\u30bf";
    japanese.Char_Desc_250 = u"\u4e00\u884c\u76ee\n\u4e8c\u884c\u76ee";
    // Japanese fills Char_Desc_2000 where the others fill Char_Desc_450, so both long-description
    // fields reach the saved files.
    japanese.Char_Desc_2000 = u"\u9577\u3044\u8aac\u660e";
    r.furtherLanguages = {german, japanese};

    r.Company_Name = "Norbury Soft";
    r.Address_1 = "1 Main Street";
    r.Address_2 = "Suite 4";
    r.City_Town = "Springfield";
    // Lower-case state code. CliTest sets the same value and reads it back as the full state name,
    // looked up through states.dat.
    r.State_Province = "ca";
    r.Zip_Postal_Code = "90210";
    r.Country = "United States";
    r.Company_WebSite_URL = "http://www.example.com";
    r.Contact_First_Name = "Ann";
    r.Contact_Last_Name = "Lee";
    r.Contact_Email = "ann@example.com";
    r.Author_First_Name = "Bob";
    r.Author_Last_Name = "Ray";
    r.Author_Email = "bob@example.com";
    r.General_Email = "info@example.com";
    r.Support_Email = "support@example.com";
    r.Sales_Email = "sales@example.com";
    r.General_Phone = "555-0100";
    r.Support_Phone = "555-0101";
    r.Sales_Phone = "555-0102";
    r.Fax_Phone = "555-0103";
    r.ASP_Member = true;
    r.ASP_Member_Number = "1234";
    r.TPA_Member = false;

    r.RegNowAff = "1234-5";
    r.RegNowCommission = "25";
    r.ShareItAff = "300";
    r.ShareItCompanyAff = "SI-88";
    r.ESellerateAff = "SKU1";
    r.ESellerateCompanyAff = "ES-77";
    r.ESellerateCommission = "40";
    r.Links_Page = "http://www.example.com/links.html";

    r.Code_Type = "Personal";
    r.Registration_Name = "Reviewer";
    r.Registration_Code = "ABC-123";
    r.WinPicks_Code = "WP-1";
    r.FDepot_Code = "FD-2";

    r.padCategoryClassList = {"Business::Accounting & Finance", "Business::Office Suites & Tools"};
    r.PAD_Specific_Category = "Utilities";
    r.Program_Category_Class = "Business::Office Suites & Tools";

    r.Application_Info_URL = "http://www.example.com/writer.html";
    r.Application_Order_URL = "http://www.example.com/buy.html";
    r.Application_Screenshot_URL = "http://www.example.com/shot.png";
    r.Application_Small_Screenshot_URL = "http://www.example.com/small.png";
    r.Application_Icon_URL = "http://www.example.com/icon.png";
    r.Application_XML_File_URL = "http://www.example.com/writer.xml";
    r.Primary_Download_URL = "ftp://ftp.example.com/writer.zip";
    r.Secondary_Download_URL = "http://www.example.com/writer.zip";
    r.Upload_File_Location = "/home/ann/writer.zip";
    r.Upload_PAD_Location = "/home/ann/writer.xml";
    return r;
}

// Product files bound to a temporary home, with a fixed date.
inline ProductFiles MakeFiles(const TempHome& home, const std::string& company, const std::string& product) {
    // The fixed today callback makes the saved Edit_Date deterministic, so product.dat can equal
    // the expected file exactly. currentCompany and currentProduct select the product that the
    // files address.
    ProductFiles files{DataFolder(home.Root())};
    files.today = [] { return std::string("07-03-2024"); };
    files.currentCompany = company;
    files.currentProduct = product;
    return files;
}

} // namespace quillon::test
