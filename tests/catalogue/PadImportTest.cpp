// Import PAD and company import against a temporary catalogue on disk.
#include <gtest/gtest.h>

#include <map>

#include "CatalogueTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PadImport.h"

namespace quillon::test {
namespace {

// Builds a minimal PAD file with CR LF line ends: company, program name and version, then any
// extra lines after Program_Info, then a fixed download address. Values go in unescaped, so a
// caller wanting a reference writes it already encoded, as "&lt;b&gt;" further down.
std::string PadFile(const std::string& company, const std::string& name, const std::string& version,
                    const std::vector<std::string>& extra = {}) {
    std::string t = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<XML_DIZ_INFO>\r\n<Company_Info>\r\n";
    t += "<Company_Name>" + company + "</Company_Name>\r\n</Company_Info>\r\n<Program_Info>\r\n";
    t +=
        "<Program_Name>" + name + "</Program_Name>\r\n<Program_Version>" + version + "</Program_Version>\r\n";
    t += "</Program_Info>\r\n";
    for (const auto& line : extra) t += line + "\r\n";
    t += "<Web_Info><Download_URLs><Primary_Download_URL>http://example.com/t.zip</Primary_Download_URL>"
         "</Download_URLs></Web_Info>\r\n</XML_DIZ_INFO>\r\n";
    return t;
}

// Import against an empty catalogue in a temporary home, with one open record shared by catalogue
// and import.
class PadImportTest : public ::testing::Test {
protected:
    PadImportTest()
        : files(MakeFiles(home, "", "")),
          record(DefaultOsList(), DefaultLanguageList()),
          catalogue(files, record),
          import(files, record, catalogue) {
        catalogue.ShowProductTab();
    }

    // Places the PAD file under incoming in the temporary home, apart from the Products folder the
    // import writes to, and creates the folder first.
    std::filesystem::path Write(const std::string& name, const std::string& bytes) {
        const auto path = home / ("incoming/" + name);
        std::filesystem::create_directories(path.parent_path());
        SaveFileString(path, bytes);
        return path;
    }

    // Maps every regular file below folder to its bytes. The map's ordering lets two snapshots be
    // compared with == whatever order the directory walk took.
    std::map<std::string, std::string> Files(const std::filesystem::path& folder) const {
        std::map<std::string, std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file()) out[e.path().string()] = ReadBytes(e.path());
        return out;
    }

    // An existing product 1.0 of Norbury Soft with codes and identifiers.
    void MakeExisting() {
        ASSERT_TRUE(catalogue.NewCompany("Norbury Soft").done);
        ASSERT_TRUE(catalogue.NewProduct("Quill Writer", "1.0").done);
        // Codes and identifiers set in the open record after NewProduct; the overwrite tests check
        // which of them an import keeps.
        record.Single_Registration_Code = "CODE-1";
        record.RegNowAff = "1000-1";
        record.ShareItAff = "4000";
        record.Program_Awards = {"Best of 2009"};
        record.Upload_File_Location = "/home/ann/writer.zip";
        ASSERT_EQ(files.Save(record), "");
        catalogue.ShowProductTab();
    }

    TempHome home;
    ProductFiles files;
    ProductRecord record;
    Catalogue catalogue;
    PadImport import;
};

TEST_F(PadImportTest, CreatesCompanyAndProduct) {
    // Nothing exists yet, so the import must create company and product without asking. The file
    // also brings English keywords and a complete German description set.
    const auto pad = Write(
        "tool.xml", PadFile("Norbury Soft", "Quill Writer", "2.1",
                            {"<Program_Descriptions>", "<English>", "<Keywords>a, b</Keywords>", "</English>",
                             "<German>", "<Keywords>x, y</Keywords>", "<Char_Desc_45>45</Char_Desc_45>",
                             "<Char_Desc_80>80</Char_Desc_80>", "<Char_Desc_250>250</Char_Desc_250>",
                             "<Char_Desc_450>450</Char_Desc_450>", "<Char_Desc_2000>2000</Char_Desc_2000>",
                             "</German>", "</Program_Descriptions>"}));
    bool asked = false;
    // The callback records that a question came and answers yes. It must not be called here.
    const PadImportOutcome out = import.ImportPad(pad, [&](const std::string&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_TRUE(out.done);
    EXPECT_TRUE(out.productCreated);
    EXPECT_TRUE(out.companyCreated);
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(out.status, PadImport::kImported);
    EXPECT_EQ(out.company, "Norbury Soft");
    EXPECT_EQ(out.product, "Quill Writer");

    ASSERT_EQ(catalogue.Companies(), std::vector<std::string>{"Norbury Soft"});
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].version, "2.1");
    // The new product is the selected one, at index 0.
    EXPECT_EQ(catalogue.SelectedProduct(), 0);

    // Products are stored as Products/<company>/<product> under the home.
    const auto dir = home / "Products/Norbury Soft/Quill Writer";
    const Lines product = LoadLines(dir / "product.dat");
    EXPECT_EQ(product[0], "<Program_Name>Quill Writer</Program_Name>");
    EXPECT_EQ(product[1], "<Program_Version>2.1</Program_Version>");
    EXPECT_EQ(product[4].find("PAD_Imported"), std::string::npos) << "an imported product has no NO line";
    EXPECT_NE(ReadBytes(dir / "description.dat").find("<German>"), std::string::npos);
    // The PAD file's own path is saved as Upload_PAD_Location. The trailing '<' checks that
    // nothing follows the path inside the element.
    EXPECT_NE(ReadBytes(dir / "urls.dat").find("<Upload_PAD_Location>" + pad.string() + "<"),
              std::string::npos);
    // The product is open again, as saved.
    EXPECT_TRUE(record.padImported);
    EXPECT_EQ(record.Upload_PAD_Location, pad.string());
    ASSERT_EQ(record.furtherLanguages.size(), 1u);
    // Only German counts as a further language, and its 2000 description reaches the reopened
    // record.
    EXPECT_EQ(record.furtherLanguages[0].Char_Desc_2000, u"2000");
}

// Company and product differ from the existing ones only in letter case and still count as the
// same product, so the import asks whether to overwrite. Answering no writes nothing, yet the open
// record already holds the file's values together with the existing codes.
TEST_F(PadImportTest, OverwriteQuestionNoLeavesFilesAndKeepsValuesInTheEditor) {
    MakeExisting();
    // Snapshot of every byte under Products, compared after the declined import.
    const auto before = Files(home / "Products");
    const auto pad = Write("tool.xml", PadFile("norbury soft", "QUILL WRITER", "2.0"));
    std::string question;
    const PadImportOutcome out = import.ImportPad(pad, [&](const std::string& q) {
        question = q;
        return false;
    });
    // The question names both versions, the existing one first.
    EXPECT_EQ(question,
              "A product with the same name already exists. Would you like to overwrite it?\n\n"
              "Current Version: 1.0\nNew Version: 2.0");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "");
    EXPECT_EQ(Files(home / "Products"), before);
    EXPECT_EQ(record.Program_Name, "QUILL WRITER");
    EXPECT_EQ(record.Program_Version, "2.0");
    EXPECT_EQ(record.Single_Registration_Code, "CODE-1") << "the existing product's codes stay";
}

// Answering yes rewrites the product. Version and padImported come from the import, and what the
// file lacks (registration code, RegNowAff, upload file location) stays. ShareItAff takes the
// file's 5000 over the stored 4000.
TEST_F(PadImportTest, OverwriteYesKeepsCodesAndIdentifiersUnlessTheFileHasItsOwn) {
    MakeExisting();
    const auto dir = home / "Products/Norbury Soft/Quill Writer";
    // Saved bytes of awards.dat, compared after the import.
    const std::string awards = ReadBytes(dir / "awards.dat");
    const auto pad =
        Write("tool.xml", PadFile("Norbury Soft", "Quill Writer", "2.0",
                                  {"<Affiliates_ShareIt_Product_ID>5000</Affiliates_ShareIt_Product_ID>"}));
    const PadImportOutcome out = import.ImportPad(pad, [](const std::string&) { return true; });
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(out.productCreated);
    EXPECT_FALSE(out.companyCreated);
    EXPECT_EQ(out.status, PadImport::kImported);
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].version, "2.0");

    // Opened fresh from disk, so the checks see what was saved rather than the editor's record.
    ProductRecord reopened(DefaultOsList(), DefaultLanguageList());
    files.OpenProgramData(reopened);
    EXPECT_EQ(reopened.Program_Version, "2.0");
    EXPECT_TRUE(reopened.padImported);
    EXPECT_EQ(reopened.Single_Registration_Code, "CODE-1");
    EXPECT_EQ(reopened.RegNowAff, "1000-1");
    EXPECT_EQ(reopened.ShareItAff, "5000");
    EXPECT_EQ(reopened.Upload_File_Location, "/home/ann/writer.zip");
    EXPECT_EQ(reopened.Upload_PAD_Location, pad.string());
    EXPECT_EQ(ReadBytes(dir / "awards.dat"), awards) << "an import save leaves awards.dat alone";
}

TEST_F(PadImportTest, RefusedFilesChangeNothing) {
    // Stands for an open product whose name must survive each refused import.
    record.Program_Name = "Open product";
    const auto notPad =
        Write("notes.xml", "<?xml version=\"1.0\"?><XML_PAD><Program_Name>x</Program_Name></XML_PAD>");
    // A file whose root is XML_PAD instead of XML_DIZ_INFO is refused by both imports with the
    // same message; here the callback is null.
    PadImportOutcome out = import.ImportPad(notPad, nullptr);
    EXPECT_EQ(out.message, "Selected file is not correct PAD XML.");
    EXPECT_EQ(record.Program_Name, "Open product");
    out = import.ImportCompany(notPad);
    EXPECT_EQ(out.message, "Selected file is not correct PAD XML.");

    // A file that does not exist gives no message and does not even create the Products folder.
    out = import.ImportPad(home / "incoming/missing.xml", nullptr);
    EXPECT_EQ(out.message, "");
    EXPECT_FALSE(out.done);
    EXPECT_EQ(record.Program_Name, "Open product");
    EXPECT_FALSE(std::filesystem::exists(home / "Products"));

    // Without a version or a company nothing is written; the values stay.
    for (const auto& [company, version, message] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"Norbury Soft", "", std::string(ProductFiles::kEnterNameAndVersion)},
             {"", "1.0", std::string(PadImport::kNoCompanyName)},
             {"...", "1.0", std::string(PadImport::kNoCompanyName)}}) {
        // part.xml is overwritten in each round.
        out = import.ImportPad(Write("part.xml", PadFile(company, "Tool", version)), nullptr);
        EXPECT_EQ(out.message, message);
        EXPECT_FALSE(out.done);
        EXPECT_EQ(record.Program_Name, "Tool");
        EXPECT_FALSE(std::filesystem::exists(home / "Products/Norbury Soft"));
    }
}

TEST_F(PadImportTest, CompanyOnlyImport) {
    // Trailing blanks in the company name are trimmed, so the company is stored as "Acme".
    const auto pad = Write("c.xml", PadFile("Acme  ", "Tool", "1.0"));
    record.Program_Name = "Something open";
    // Imports only the company. company.dat gets its single name line and no product folder is
    // made. The open product is cleared, and the status hints that there is no product yet.
    PadImportOutcome out = import.ImportCompany(pad);
    EXPECT_TRUE(out.done);
    EXPECT_EQ(out.company, "Acme");
    EXPECT_EQ(record.Program_Name, "") << "the open product is cleared";
    EXPECT_EQ(LoadLines(home / "Products/Acme/company.dat"), Lines{"<Company_Name>Acme</Company_Name>"});
    EXPECT_FALSE(std::filesystem::exists(home / "Products/Acme/Tool"));
    EXPECT_EQ(out.status, Catalogue::kHintNoProduct);

    // The same company a second time is refused as a duplicate.
    out = import.ImportCompany(pad);
    EXPECT_FALSE(out.done);
    EXPECT_EQ(out.message, "A company with the name you have entered already exists");
}

TEST(PadImportDialog, RememberedFolder) {
    // XmlDirOf returns the folder of the chosen file; for a file in the root it is "/".
    EXPECT_EQ(PadImport::XmlDirOf("/home/ann/pads/tool.xml"), "/home/ann/pads");
    EXPECT_EQ(PadImport::XmlDirOf("/tool.xml"), "/");
}

} // namespace
} // namespace quillon::test

namespace quillon::test {
namespace {

// References are decoded once: "&lt;fast&gt;" is stored as "<fast>" where
// the product files hold it (multi-line descriptions, EULA); a one-line
// field cannot hold '<' and the import is refused naming it.
TEST_F(PadImportTest, ReferencesDecodedOnceAndStoredOrRefused) {
    // The description holds references, one of them double-encoded, plus a CR LF. The EULA comes
    // in a CDATA section.
    const auto stored =
        Write("lt.xml", PadFile("Acme", "Quill", "1.0",
                                {"<Program_Descriptions><English><Char_Desc_2000>Line &lt;fast&gt; "
                                 "&amp;amp;\r\ntwo</Char_Desc_2000></English></Program_Descriptions>",
                                 "<Permissions><EULA><![CDATA[No <b>warranty</b>]]></EULA></Permissions>"}));
    PadImportOutcome outcome = import.ImportPad(stored, [](const std::string&) { return true; });
    ASSERT_TRUE(outcome.done) << outcome.message;
    ProductRecord back(DefaultOsList(), DefaultLanguageList());
    files.OpenProgramData(back);
    // Each reference is decoded once: "&amp;amp;" becomes "&amp;", and the CR LF inside the value
    // becomes "\n".
    EXPECT_EQ(back.English.Char_Desc_2000, u"Line <fast> &amp;\ntwo");
    // CDATA text is taken as it stands, tags included.
    EXPECT_EQ(back.EULA, Lines{"No <b>warranty</b>"});

    // The program name decodes to "Quill <b>", which a one-line field cannot hold, so this import
    // is refused.
    const auto refused = Write("short.xml", PadFile("Acme", "Quill &lt;b&gt;", "2.0"));
    outcome = import.ImportPad(refused, [](const std::string&) { return true; });
    EXPECT_FALSE(outcome.done);
    // The message starts with kNotImported and then names the field with its decoded value.
    EXPECT_NE(outcome.message.find(std::string(PadImport::kNotImported) +
                                   "\nProgram_Name cannot be stored as it is: \"Quill <b>\""),
              std::string::npos)
        << outcome.message;
    // Only the product from the first import exists.
    EXPECT_EQ(catalogue.Products().size(), 1u);
}

} // namespace
} // namespace quillon::test
