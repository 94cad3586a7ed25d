// Opening hand-written product files with the quirks the readers allow.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/ProductFiles.h"

namespace quillon::test {
namespace {

// Gives each test a temporary home whose product Tool under company Acme starts empty; a test
// writes files into its folder, then opens them through files.
class ProductOpen : public ::testing::Test {
protected:
    std::filesystem::path Dir() const { return home / "Products/Acme/Tool"; }
    void Write(const std::string& name, const Lines& lines) { WriteLines(Dir() / name, lines); }
    // Writes the exact bytes given, for tests whose line endings and encodings must not pass
    // through WriteLines.
    void WriteRaw(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(Dir());
        SaveFileString(Dir() / name, bytes);
    }
    // Each call opens into a new record built from the default lists plus one category class
    // entry, so any other value comes from the files or from the cleared state.
    ProductRecord Open() {
        ProductRecord record(DefaultOsList(), DefaultLanguageList());
        record.padCategoryClassList = {"Audio & Multimedia::Audio Encoders/Decoders"};
        files.OpenProgramData(record);
        return record;
    }

    TempHome home;
    ProductFiles files = MakeFiles(home, "Acme", "Tool");
};

// Tags are found anywhere on a line and in any letter case, a later line replaces an earlier one
// and unknown lines are ignored.
TEST_F(ProductOpen, LastOccurrenceWinsAndTagsAreFoundAnywhereInAnyCase) {
    Write("product.dat",
          {"<Program_Name>First</Program_Name>", "  <program_name>Second</PROGRAM_NAME> trailing",
           "<Program_Version>1.0</Program_Version>", "<Program_Type>Freeware</Program_Type>",
           "<Program_Type>Demo</Program_Type>", "<Program_Release_Day>05</Program_Release_Day>",
           "<Program_Release_Day>32</Program_Release_Day>",
           "<Program_Release_Month>march</Program_Release_Month>",
           "<Program_Cost_Other_Code>USD</Program_Cost_Other_Code>", "<Has_Expire_Info>y</Has_Expire_Info>",
           "<Edit_Date>01-02-2003</Edit_Date>", "<File_Size_K>999</File_Size_K>",
           "<File_Size_Bytes>2048</File_Size_Bytes>", "an unknown line"});
    const ProductRecord r = Open();
    EXPECT_EQ(r.Program_Name, "Second");
    EXPECT_EQ(r.Program_Version, "1.0");
    EXPECT_EQ(r.Program_Type, "Demo");
    // A value that is no entry leaves the cleared value; entries match exactly.
    EXPECT_EQ(r.Program_Release_Day, "Day");
    EXPECT_EQ(r.Program_Release_Month, "Month");
    EXPECT_EQ(r.Program_Cost_Other_Code, "USD");
    // A lowercase y does not set the flag.
    EXPECT_FALSE(r.Has_Expire_Info);
    EXPECT_EQ(r.File_Size_Bytes, "2048");
    EXPECT_EQ(r.Edit_Date, "01-02-2003");
    // No PAD_Imported line: the product counts as imported.
    EXPECT_TRUE(r.padImported);
}

// Only an exact NO clears the imported flag; a lowercase no leaves the product imported.
TEST_F(ProductOpen, PadImportedNoClearsTheFlag) {
    Write("product.dat", {"<Program_Name>T</Program_Name>", "<PAD_Imported>NO</PAD_Imported>"});
    EXPECT_FALSE(Open().padImported);
    Write("product.dat", {"<Program_Name>T</Program_Name>", "<PAD_Imported>no</PAD_Imported>"});
    EXPECT_TRUE(Open().padImported);
}

// Text after an opening block tag on its own line is dropped; the following lines are taken
// verbatim, tag lines and empty lines included, up to the closing tag. awards.dat replaces the
// awards read from product.dat, and a block without a closing tag runs to the end of the file.
TEST_F(ProductOpen, BlocksTakeTheLinesBetweenTheTagsAndEndAtTheEndOfTheFile) {
    Write("product.dat",
          {"<Program_Change_Info>ignored on this line", "one", "<Program_Name>inside a block</Program_Name>",
           "", "</Program_Change_Info>", "<Program_Name>Outside</Program_Name>", "<Program_Awards>",
           "old award", "</Program_Awards>", "<EULA>", "first", "last line of the file"});
    Write("awards.dat", {"<Program_Awards>", "new award", "second", "</Program_Awards>"});
    const ProductRecord r = Open();
    EXPECT_EQ(r.Program_Change_Info, (Lines{"one", "<Program_Name>inside a block</Program_Name>", ""}));
    EXPECT_EQ(r.Program_Name, "Outside");
    EXPECT_EQ(r.Program_Awards, (Lines{"new award", "second"}));
    EXPECT_EQ(r.EULA, (Lines{"first", "last line of the file"}));
}

// Systems are stored as short codes and come back as display texts. Languages match in any case
// once their blanks are trimmed; an unknown one is appended to the list, reported through the
// languageAdded hook, and ChosenTexts follows list order rather than file order.
TEST_F(ProductOpen, SystemsAndLanguagesAreChosenAndUnknownLanguagesAdded) {
    std::vector<std::string> added;
    files.hooks.languageAdded = [&](const std::string& name) { added.push_back(name); };
    Write("product.dat", {"<Program_OS_Support>Win95,WinXP</Program_OS_Support>",
                          "<Program_Language>english, Klingon,German</Program_Language>"});
    const ProductRecord r = Open();
    EXPECT_EQ(r.Program_OS_Support.ChosenTexts(), (Lines{"Windows 95", "Windows XP"}));
    EXPECT_EQ(r.Program_Language.ChosenTexts(), (Lines{"English", "German", "Klingon"}));
    EXPECT_EQ(r.Program_Language.Entries().back(), "Klingon");
    EXPECT_EQ(added, std::vector<std::string>{"Klingon"});
}

TEST_F(ProductOpen, DescriptionsFollowTheirLanguageRules) {
    // Both texts are longer than the 45 and 80 characters their English fields keep.
    const std::string long50(50, 'e');
    const std::string long90(90, 'g');
    WriteRaw("description.dat",
             "UTF-8\r\n<English>\r\n<Keywords>a, b</Keywords>\r\n"
             "<Char_Desc_45>" +
                 long50 +
                 "</Char_Desc_45>\r\n"
                 "<Char_Desc_80>" +
                 long90 +
                 "</Char_Desc_80>\r\n"
                 "<Char_Desc_250>\r\nFirst\r\n\r\n   \r\nSecond  \r\n\r\n</Char_Desc_250>\r\n"
                 "<Char_Desc_450>\r\nPara\r\n\r\nNext\r\n\r\n</Char_Desc_450>\r\n"
                 "<Char_Desc_2000>\r\n\r\nTop gap\r\n\r\nEnd \r\n</Char_Desc_2000>\r\n</English>\r\n"
                 "<Klingon>\r\n<Keywords>qa\xC3\xA4</Keywords>\r\n"
                 "<Char_Desc_45>" +
                 long50 +
                 "</Char_Desc_45>\r\n"
                 "<Char_Desc_80>" +
                 long90 +
                 "</Char_Desc_80>\r\n"
                 "<Char_Desc_250>\r\nEins\r\n\r\nZwei\r\n\r\n</Char_Desc_250>\r\n"
                 "</Klingon>\r\n<Vulcan>\r\n<Keywords>bad \xC3</Keywords>\r\n"
                 "<Char_Desc_2000>\r\nno closing tag\r\nat all");
    const ProductRecord r = Open();
    EXPECT_EQ(r.English.Keywords, u"a, b");
    EXPECT_EQ(r.English.Char_Desc_45, std::u16string(45, u'e'));
    EXPECT_EQ(r.English.Char_Desc_80, std::u16string(80, u'g'));
    // In English Char_Desc_250, blank and blank-only lines are dropped and trailing blanks
    // trimmed, so First and Second end up adjacent.
    EXPECT_EQ(r.English.Char_Desc_250, u"First\nSecond");
    // Char_Desc_450 keeps its inner blank line and drops only the trailing ones.
    EXPECT_EQ(r.English.Char_Desc_450, u"Para\n\nNext");
    // Char_Desc_2000 keeps one leading blank line and the inner one, and loses the blank after
    // End.
    EXPECT_EQ(r.English.Char_Desc_2000, u"\nTop gap\n\nEnd");
    ASSERT_EQ(r.furtherLanguages.size(), 2u);
    EXPECT_EQ(r.furtherLanguages[0].language, "Klingon");
    EXPECT_EQ(r.furtherLanguages[0].Keywords, u"qa\u00e4");
    // Further languages keep their full length, and Klingon's Char_Desc_250 keeps its blank line,
    // unlike English.
    EXPECT_EQ(r.furtherLanguages[0].Char_Desc_45, std::u16string(50, u'e'));
    EXPECT_EQ(r.furtherLanguages[0].Char_Desc_80, std::u16string(90, u'g'));
    EXPECT_EQ(r.furtherLanguages[0].Char_Desc_250, u"Eins\n\nZwei");
    EXPECT_EQ(r.furtherLanguages[1].language, "Vulcan");
    EXPECT_EQ(r.furtherLanguages[1].Keywords, u""); // malformed UTF-8
    // A malformed byte sequence empties that value, and a block whose closing tag never comes runs
    // to the end of the file.
    EXPECT_EQ(r.furtherLanguages[1].Char_Desc_2000, u"no closing tag\nat all");
}

// Without the UTF-8 first line, every byte is read as one character of the code page, for English
// and further languages alike.
TEST_F(ProductOpen, DescriptionsWithoutTheUtf8LineAreInTheCodePage) {
    WriteRaw("description.dat",
             "<English>\r\n<Keywords>caf\xE9</Keywords>\r\n</English>\r\n"
             "<German>\r\n<Keywords>f\xFCr</Keywords>\r\n</German>");
    const ProductRecord r = Open();
    EXPECT_EQ(r.English.Keywords, u"caf\u00e9");
    ASSERT_EQ(r.furtherLanguages.size(), 1u);
    EXPECT_EQ(r.furtherLanguages[0].Keywords, u"f\u00fcr");
}

TEST_F(ProductOpen, CategoriesRegistrationAndCompanyData) {
    Write("fastcat.dat", {"<Fast_Category>Text Editors</Fast_Category>"});
    Write("category.dat",
          {"<Fast_Category>Other</Fast_Category>", "<PAD_Specific_Category>utilities</PAD_Specific_Category>",
           "<Program_Category_Class>audio & multimedia::audio encoders/decoders"
           "</Program_Category_Class>"});
    Write("regkey.dat", {"<Code_Type>complex</Code_Type>", "<Complex_Code>see text</Complex_Code>"});
    Write("company.dat",
          {"<Company_Name>Acme</Company_Name>", "<ASP_Member>Y</ASP_Member>", "<TPA_Member>yes</TPA_Member>",
           "<ESellerateCompanyAff>E1</ESellerateCompanyAff>", "<ShareItCompanyAff>S1</ShareItCompanyAff>"});
    Write("affiliate.dat", {"<RegNowCommission>12</RegNowCommission>"});
    const ProductRecord r = Open();
    // Neither written Fast_Category survives: the value stays the cleared none.
    EXPECT_EQ(r.Fast_Category, "none");
    EXPECT_EQ(r.PAD_Specific_Category, "Utilities");
    // The lowercase PAD category and category class are read back in the spelling of their list
    // entries.
    EXPECT_EQ(r.Program_Category_Class, "Audio & Multimedia::Audio Encoders/Decoders");
    // complex is not accepted as a code type, so the cleared Single remains, while Complex_Code is
    // read as it stands.
    EXPECT_EQ(r.Code_Type, "Single");
    EXPECT_EQ(r.Complex_Code, "see text");
    EXPECT_EQ(r.Company_Name, "Acme");
    // Y sets the member flag, while yes leaves it unset.
    EXPECT_TRUE(r.ASP_Member);
    EXPECT_FALSE(r.TPA_Member);
    EXPECT_EQ(r.ESellerateCompanyAff, "E1");
    EXPECT_EQ(r.ShareItCompanyAff, "S1");
    EXPECT_EQ(r.RegNowCommission, "12");
    // With no ShareItCommission line, the cleared default of 30 remains.
    EXPECT_EQ(r.ShareItCommission, "30");
}

// Only urls.dat exists: it is read, every other value stays cleared, no further language appears,
// and the hooks still run in the fixed order asserted below.
TEST_F(ProductOpen, MissingFilesLeaveTheClearedValuesAndHooksRunInOrder) {
    std::vector<std::string> calls;
    files.hooks.requestSelectedProduct = [&] { calls.push_back("request"); };
    files.hooks.clearRunLogs = [&] { calls.push_back("logs"); };
    files.hooks.loadAccounts = [&] { calls.push_back("accounts"); };
    files.hooks.clearSites = [&] { calls.push_back("clearSites"); };
    files.hooks.loadSites = [&] { calls.push_back("loadSites"); };
    files.hooks.refreshSiteList = [&] { calls.push_back("refresh"); };
    files.hooks.applyFastCategory = [&] { calls.push_back("fastCategory"); };
    files.hooks.clearKeywordGrid = [&] { calls.push_back("keywordGrid"); };
    Write("urls.dat", {"<Primary_Download_URL>http://x/y.zip</Primary_Download_URL>"});
    ProductRecord r = Open();
    EXPECT_EQ(r.Primary_Download_URL, "http://x/y.zip");
    EXPECT_EQ(r.Program_Name, "");
    EXPECT_EQ(r.Expire_Month, "Month");
    EXPECT_EQ(r.Code_Type, "Single");
    EXPECT_TRUE(r.furtherLanguages.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"request", "logs", "accounts", "clearSites", "loadSites",
                                               "refresh", "fastCategory", "keywordGrid"}));
}

TEST(ProductClear, ClearAndPartialClear) {
    ProductRecord r = FullRecord();
    // The partial clear empties names, country and description languages, unchooses languages and
    // resets placeholders, but keeps upload location, affiliate, commission and registration
    // values.
    r.ClearSomeProgramData();
    EXPECT_EQ(r.Program_Name, "");
    EXPECT_EQ(r.Country, "");
    EXPECT_TRUE(r.furtherLanguages.empty());
    EXPECT_TRUE(r.Program_Language.ChosenTexts().empty());
    EXPECT_EQ(r.Program_Release_Day, "Day");
    EXPECT_EQ(r.Fast_Category, "none");
    // Kept by the partial clear.
    EXPECT_EQ(r.Upload_File_Location, "/home/ann/writer.zip");
    EXPECT_EQ(r.RegNowAff, "1234-5");
    EXPECT_EQ(r.RegNowCommission, "25");
    EXPECT_EQ(r.Code_Type, "Personal");
    EXPECT_EQ(r.Registration_Code, "ABC-123");

    // The full clear also resets those, returns commissions to 30 and Code_Type to Single, yet
    // leaves the company identifiers in place.
    r.ClearProgramData();
    EXPECT_EQ(r.Upload_File_Location, "");
    EXPECT_EQ(r.RegNowAff, "");
    EXPECT_EQ(r.RegNowCommission, "30");
    EXPECT_EQ(r.ESellerateCommission, "30");
    EXPECT_EQ(r.Code_Type, "Single");
    EXPECT_EQ(r.Registration_Code, "");
    // The company identifiers come with the company data.
    EXPECT_EQ(r.ShareItCompanyAff, "SI-88");
    EXPECT_EQ(r.ESellerateCompanyAff, "ES-77");
    // The lists stay; nothing is chosen.
    EXPECT_EQ(r.Program_OS_Support.Size(), DefaultOsList().size());
    EXPECT_TRUE(r.Program_OS_Support.ChosenTexts().empty());
}

} // namespace
} // namespace quillon::test
