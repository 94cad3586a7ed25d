// Companies, products and description languages: lists, actions, messages.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/Catalogue.h"

namespace quillon::test {
namespace {

// Members are built in declaration order, so files and record exist before the catalogue that
// takes them; each test gets its own temp home.
class CatalogueTest : public ::testing::Test {
protected:
    std::filesystem::path Products() const { return home / "Products"; }
    // Records the questions and answers them with `answer`.
    Ask Answer(bool answer) {
        return [this, answer](const std::string& q) {
            questions.push_back(q);
            return answer;
        };
    }
    void AddProductOnDisk(const std::string& companyFolder, const std::string& folder,
                          const Lines& productDat) {
        // Writes only product.dat and does not add the folder to products.dat.
        WriteLines(Products() / companyFolder / folder / "product.dat", productDat);
    }

    TempHome home;
    ProductFiles files = MakeFiles(home, "", "");
    ProductRecord record{DefaultOsList(), DefaultLanguageList()};
    Catalogue catalogue{files, record};
    std::vector<std::string> questions;
};

TEST_F(CatalogueTest, EmptyCatalogueHints) {
    // With no companies, ShowProductTab returns a hint that points to New Company or Import.
    EXPECT_EQ(catalogue.ShowProductTab(),
              "Click \"New Company\" button to enter your company information or \"Import\" "
              "button to import data from PAD file.");
    EXPECT_TRUE(catalogue.Companies().empty());
    EXPECT_EQ(catalogue.SelectedCompany(), -1);
    // Trailing spaces are trimmed: both the folder and the stored name use the trimmed name.
    ASSERT_TRUE(catalogue.NewCompany("Acme  ").done);
    EXPECT_EQ(catalogue.Status(),
              "Click \"New Product\" button to enter your product information or \"Import\" "
              "button to import product data from PAD file.");
    // company.dat holds a single tag line with no trailing line break.
    EXPECT_EQ(ReadBytes(Products() / "Acme/company.dat"), "<Company_Name>Acme</Company_Name>");
}

TEST_F(CatalogueTest, CompanyListComesFromFoldersWithCompanyFiles) {
    // Folders directly under Products that hold a company.dat, in any letter case, are listed with
    // their last Company_Name tag, also matched in any case. Folders without that file, and nested
    // folders, are skipped.
    WriteLines(Products() / "A Co/company.dat", {"<Company_Name>Alpha</Company_Name>"});
    WriteLines(Products() / "B Co/Company.dat",
               {"<Company_Name>Old</Company_Name>", "x", "<COMPANY_NAME>Beta</COMPANY_NAME>"});
    WriteLines(Products() / "C Co/company.dat", {"<Company_Name>Gamma</Company_Name>"});
    WriteLines(Products() / "D Co/products.dat", {"Orphan"});
    WriteLines(Products() / "C Co/Sub/company.dat", {"<Company_Name>Nested</Company_Name>"});
    catalogue.ShowProductTab();
    // Here the list comes out in reverse alphabetical order of the folders, with the first entry
    // selected.
    EXPECT_EQ(catalogue.Companies(), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(catalogue.SelectedCompany(), 0);
}

TEST_F(CatalogueTest, NewCompanyChecksAndMessages) {
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    const std::string before = ReadBytes(Products() / "Acme/company.dat");

    struct Case {
        std::string name;
        bool done;
        std::string message;
    };
    // A name equal to an existing one after trimming is refused with a message; empty, blank and
    // .. are refused silently. None of them changes the list or the existing file.
    const std::vector<Case> cases{
        {"Acme", false, "A company with the name you have entered already exists"},
        {"Acme   ", false, "A company with the name you have entered already exists"},
        {"", false, ""},
        {"   ", false, ""},
        {"..", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = catalogue.NewCompany(c.name);
        EXPECT_EQ(o.done, c.done);
        EXPECT_EQ(o.message, c.message);
        EXPECT_EQ(catalogue.Companies(), std::vector<std::string>{"Acme"});
        EXPECT_EQ(ReadBytes(Products() / "Acme/company.dat"), before);
    }

    // A name whose folder a listed company uses would replace its data.
    const Outcome shared = catalogue.NewCompany("acme");
    EXPECT_FALSE(shared.done);
    EXPECT_EQ(shared.message, "A company with the name you have entered already exists");
    EXPECT_EQ(ReadBytes(Products() / "Acme/company.dat"), before);
    // Reloading from disk confirms that no second company folder appeared.
    catalogue.ShowProductTab();
    EXPECT_EQ(catalogue.Companies(), std::vector<std::string>{"Acme"});
}

TEST_F(CatalogueTest, DeleteCompanyAsksAndKeepsTheProducts) {
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    ASSERT_TRUE(catalogue.NewProduct("Tool", "1.0").done);
    ASSERT_TRUE(catalogue.NewCompany("Zeta").done);
    catalogue.SelectCompany(catalogue.FindCompany("Acme"));

    // Answering no keeps company.dat; the question names the selected company.
    EXPECT_FALSE(catalogue.DeleteCompany(Answer(false)).done);
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure you want to delete Acme company?"});
    EXPECT_TRUE(std::filesystem::exists(Products() / "Acme/company.dat"));

    // Answering yes removes only company.dat, so the company leaves the list while the product
    // folder inside stays.
    EXPECT_TRUE(catalogue.DeleteCompany(Answer(true)).done);
    EXPECT_EQ(catalogue.Companies(), std::vector<std::string>{"Zeta"});
    EXPECT_FALSE(std::filesystem::exists(Products() / "Acme/company.dat"));
    EXPECT_TRUE(std::filesystem::exists(Products() / "Acme/Tool/product.dat"));

    // The same name again brings the products back.
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    // Recreating the company writes company.dat into the same folder, where the old product list
    // is found again.
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].name, "Tool");

    // A catalogue with no companies and no selection refuses the delete without asking.
    catalogue.SelectCompany(-1);
    questions.clear();
    TempHome other;
    ProductFiles emptyFiles = MakeFiles(other, "", "");
    ProductRecord emptyRecord;
    Catalogue empty(emptyFiles, emptyRecord);
    empty.ShowProductTab();
    EXPECT_FALSE(empty.DeleteCompany(Answer(true)).done);
    EXPECT_TRUE(questions.empty());
}

TEST_F(CatalogueTest, NewProductCreatesOpensAndCopiesCompanyFiles) {
    // Without a company nothing is written, not even the Products folder.
    EXPECT_EQ(catalogue.NewProduct("Tool", "1.0").message, "Company must be created first.");
    EXPECT_FALSE(std::filesystem::exists(Products()));

    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    WriteLines(Products() / "Acme/password.dat", {"<Login>me</Login>"});
    int cleared = 0;
    // clearSites has to run when a product is created; the counter checks that it ran at least
    // once.
    files.hooks.clearSites = [&] { ++cleared; };
    // Stale values in the record must be replaced when the new product is opened.
    record.Country = "stale";
    record.padImported = true;

    const Outcome o = catalogue.NewProduct("Tool", "1.0");
    ASSERT_TRUE(o.done);
    EXPECT_EQ(o.message, "");
    // product.dat joins its tags with CRLF and has no trailing line break.
    EXPECT_EQ(ReadBytes(Products() / "Acme/Tool/product.dat"),
              "<Program_Name>Tool</Program_Name>\r\n<Program_Version>1.0</Program_Version>\r\n"
              "<Edit_Date>07-03-2024</Edit_Date>");
    EXPECT_EQ(ReadBytes(Products() / "Acme/products.dat"), "Tool");
    // Files kept in the company folder, such as password.dat and company.dat, are copied into the
    // new product folder.
    EXPECT_EQ(LoadLines(Products() / "Acme/Tool/password.dat"), Lines{"<Login>me</Login>"});
    EXPECT_EQ(ReadBytes(Products() / "Acme/Tool/company.dat"), "<Company_Name>Acme</Company_Name>");
    // Opened: the company data came from the copied file.
    EXPECT_EQ(record.Company_Name, "Acme");
    EXPECT_EQ(record.Country, "");
    EXPECT_EQ(record.Program_Name, "Tool");
    EXPECT_FALSE(record.padImported);
    EXPECT_GE(cleared, 1);
    ASSERT_EQ(catalogue.Products().size(), 1u);
    // The row holds name, version, edit date and submitted version; the last is empty for a new
    // product.
    EXPECT_EQ(catalogue.Products()[0], (ProductRow{"Tool", "1.0", "07-03-2024", ""}));
    EXPECT_EQ(files.currentProduct, "Tool");

    struct Case {
        std::string name, version, message;
    };
    // A duplicate name is refused with a pointer to Edit, and an empty name or version is refused
    // silently. None of them changes products.dat.
    for (const Case& c :
         std::vector<Case>{{"Tool", "2.0",
                            "A product with the same name already exists. Please use the \"Edit\" button "
                            "instead."},
                           {"", "2.0", ""},
                           {"Other", "", ""}}) {
        SCOPED_TRACE(c.name);
        const Outcome refused = catalogue.NewProduct(c.name, c.version);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.message, c.message);
    }
    EXPECT_EQ(ReadBytes(Products() / "Acme/products.dat"), "Tool");
    EXPECT_EQ(catalogue.Products().size(), 1u);

    // A product saved by hand keeps its PAD_Imported line.
    ASSERT_EQ(files.Save(record), "");
    // Index 4 is the fifth line Save writes; a product that was not imported from PAD gets NO
    // there.
    EXPECT_EQ(LoadLines(Products() / "Acme/Tool/product.dat")[4], "<PAD_Imported>NO</PAD_Imported>");
}

TEST_F(CatalogueTest, ProductListIsReversedAndSkipsWhatCannotBeShown) {
    WriteLines(Products() / "Acme/company.dat", {"<Company_Name>Acme</Company_Name>"});
    // Entries are skipped when their folder is missing, when it lacks product.dat, when the
    // version is empty, or when the line is blank.
    WriteLines(Products() / "Acme/products.dat", {"First", "Gone", "NoVersion", "NoFile", "", "Second"});
    AddProductOnDisk("Acme", "First",
                     {"<Program_Name>First Name</Program_Name>", "<Program_Version>1</Program_Version>",
                      "<Edit_Date>01-01-2020</Edit_Date>", "<Version_Submitted>0.9</Version_Submitted>"});
    AddProductOnDisk("Acme", "NoVersion",
                     {"<Program_Name>NoVersion</Program_Name>", "<Program_Version></Program_Version>"});
    WriteLines(Products() / "Acme/NoFile/urls.dat", {"x"});
    AddProductOnDisk("Acme", "Second",
                     {"<Program_Name>Second</Program_Name>", "<Program_Version>2</Program_Version>",
                      "<Program_Version>2.5</Program_Version>"});
    catalogue.ShowProductTab();
    ASSERT_EQ(catalogue.Products().size(), 2u);
    // Rows appear in reverse file order. Of two Program_Version tags the last wins, and the name
    // comes from product.dat, not from the folder.
    EXPECT_EQ(catalogue.Products()[0], (ProductRow{"Second", "2.5", "", ""}));
    EXPECT_EQ(catalogue.Products()[1], (ProductRow{"First Name", "1", "01-01-2020", "0.9"}));
    EXPECT_EQ(catalogue.SelectedProduct(), 0);
    EXPECT_EQ(catalogue.Status(), "");

    // The positions are kept when the tab is shown again.
    catalogue.SelectProduct(1);
    catalogue.ShowProductTab();
    EXPECT_EQ(catalogue.SelectedProduct(), 1);
}

TEST_F(CatalogueTest, DeleteProductRemovesTheListLinesOnly) {
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    ASSERT_TRUE(catalogue.NewProduct("Tool", "1.0").done);
    ASSERT_TRUE(catalogue.NewProduct("Other", "3").done);
    // products.dat is rewritten to hold a second entry that differs only in letter case.
    WriteLines(Products() / "Acme/products.dat", {"Tool", "TOOL", "Other"});
    catalogue.ShowProductTab();
    catalogue.SelectProduct(catalogue.FindProduct("Tool"));

    EXPECT_FALSE(catalogue.DeleteProduct(Answer(false)).done);
    EXPECT_EQ(questions, std::vector<std::string>{"Are you sure?"});
    EXPECT_EQ(LoadLines(Products() / "Acme/products.dat"), (Lines{"Tool", "TOOL", "Other"}));

    // Deleting removes every line that matches the name in any case, but leaves the product folder
    // on disk.
    EXPECT_TRUE(catalogue.DeleteProduct(Answer(true)).done);
    EXPECT_EQ(LoadLines(Products() / "Acme/products.dat"), Lines{"Other"});
    EXPECT_TRUE(std::filesystem::exists(Products() / "Acme/Tool/product.dat"));
    catalogue.ShowProductTab();
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].name, "Other");

    // The same name again reuses the folder and the files left in it.
    WriteLines(Products() / "Acme/Tool/urls.dat",
               {"<Primary_Download_URL>http://x/t.zip</Primary_Download_URL>"});
    // A new product with a deleted product's name opens the folder left behind, so its urls.dat
    // fills the record.
    ASSERT_TRUE(catalogue.NewProduct("Tool", "1.1").done);
    EXPECT_EQ(record.Primary_Download_URL, "http://x/t.zip");
}

TEST_F(CatalogueTest, EditProductOpensAndOffersToResume) {
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    ASSERT_TRUE(catalogue.NewProduct("Tool", "1.0").done);
    record.Primary_Download_URL = "http://x/t.zip";
    ASSERT_EQ(files.Save(record), "");
    // The saved data stays on disk while the record is emptied, so EditProduct must reload it.
    // Account saving is turned off to show that opening turns it back on.
    record.ClearProgramData();
    files.accountSaveEnabled = false;

    int resumed = 0, dropped = 0;
    catalogue.resumeSubmission = [&] { ++resumed; };
    catalogue.deleteResumeData = [&] { ++dropped; };
    // With no resume files, no question is asked.
    EXPECT_TRUE(catalogue.EditProduct(Answer(true)).done);
    EXPECT_TRUE(questions.empty());
    EXPECT_EQ(record.Primary_Download_URL, "http://x/t.zip");
    EXPECT_EQ(catalogue.Status(), "Editing Tool");
    EXPECT_TRUE(files.accountSaveEnabled);

    WriteLines(Products() / "Acme/Tool/Resume/sites.dat", {"1"});
    WriteLines(Products() / "Acme/Tool/Resume/resume.dat", {"1"});
    // With resume files in place, EditProduct asks whether to resume: no calls deleteResumeData
    // and yes calls resumeSubmission.
    EXPECT_TRUE(catalogue.EditProduct(Answer(false)).done);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0],
              "The last submission was not finished. Would you like to resume the last "
              "submission?\n\nProduct Name: Tool\nProduct Version: 1.0\n\nWarning! If you "
              "choose \"No\", the resume data will be lost!");
    EXPECT_EQ(dropped, 1);
    EXPECT_TRUE(catalogue.EditProduct(Answer(true)).done);
    EXPECT_EQ(resumed, 1);

    // Without a site database the product is not opened.
    questions.clear();
    int updates = 0;
    // An empty site table makes EditProduct ask to download the database. Yes starts the update,
    // the product is not opened, and the record ends with no download URL.
    catalogue.siteTableEmpty = [] { return true; };
    catalogue.startDatabaseUpdate = [&] { ++updates; };
    EXPECT_FALSE(catalogue.EditProduct(Answer(true)).done);
    EXPECT_EQ(questions,
              std::vector<std::string>{"A new site database should be downloaded before you can submit "
                                       "your products. Would you like to download it now?"});
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(record.Primary_Download_URL, "");
}

TEST_F(CatalogueTest, RenamedProductIsListedUnderItsNewNameOnly) {
    ASSERT_TRUE(catalogue.NewCompany("Acme").done);
    ASSERT_TRUE(catalogue.NewProduct("Alpha", "1").done);
    // Save appends the new name to products.dat and keeps the old line, yet the tab shows a single
    // row.
    record.Program_Name = "Beta";
    ASSERT_EQ(files.Save(record), "");
    catalogue.ShowProductTab();
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].name, "Beta");
    EXPECT_EQ(LoadLines(Products() / "Acme/products.dat"), (Lines{"Alpha", "Beta"}));
}

TEST_F(CatalogueTest, DescriptionLanguages) {
    struct Case {
        std::string name;
        bool done;
        std::string message;
    };
    // English exists from the start. A language already present, in any case, is refused with the
    // typed spelling in the message; empty names and names with markup characters are refused
    // silently.
    const std::vector<Case> adds{
        {"German", true, ""},
        {"Japanese", true, ""},
        {"French", true, ""},
        {"german", false, "german description is already created."},
        {"ENGLISH", false, "ENGLISH description is already created."},
        {"", false, ""},
        {"Bad<Name>", false, ""},
    };
    for (const Case& c : adds) {
        SCOPED_TRACE(c.name);
        const Outcome o = catalogue.AddLanguage(c.name);
        EXPECT_EQ(o.done, c.done);
        EXPECT_EQ(o.message, c.message);
    }
    // Keywords are set so the delete below can show that the remaining languages keep their data.
    record.FindLanguage("German")->Keywords = u"de";
    record.FindLanguage("French")->Keywords = u"fr";

    // English is refused before any question is asked.
    EXPECT_EQ(catalogue.DeleteLanguage("English", Answer(true)).message,
              "English language cannot be deleted");
    EXPECT_TRUE(questions.empty());
    // Answering no keeps all three added languages.
    EXPECT_FALSE(catalogue.DeleteLanguage("Japanese", Answer(false)).done);
    EXPECT_EQ(record.furtherLanguages.size(), 3u);
    EXPECT_TRUE(catalogue.DeleteLanguage("Japanese", Answer(true)).done);
    EXPECT_EQ(questions, (std::vector<std::string>{"Are you sure you want to delete this language?",
                                                   "Are you sure you want to delete this language?"}));
    // Deleting the middle language keeps the others' order and their keywords.
    ASSERT_EQ(record.furtherLanguages.size(), 2u);
    EXPECT_EQ(record.furtherLanguages[0].language, "German");
    EXPECT_EQ(record.furtherLanguages[0].Keywords, u"de");
    EXPECT_EQ(record.furtherLanguages[1].language, "French");
    EXPECT_EQ(record.furtherLanguages[1].Keywords, u"fr");

    const std::vector<Case> listAdds{
        {"english", false, "english language already is in the list."},
        {"GERMAN", false, "GERMAN language already is in the list."},
        {"Elvish", true, ""},
        {"elvish", false, "elvish language already is in the list."},
    };
    // AddNewLanguage extends the program language list and refuses names already in it, in any
    // case, English and German included.
    for (const Case& c : listAdds) {
        SCOPED_TRACE(c.name);
        const Outcome o = catalogue.AddNewLanguage(c.name);
        EXPECT_EQ(o.done, c.done);
        EXPECT_EQ(o.message, c.message);
    }
    // The new name is appended last and left unchosen.
    EXPECT_EQ(record.Program_Language.Entries().back(), "Elvish");
    EXPECT_FALSE(record.Program_Language.IsChosen(record.Program_Language.Size() - 1));
}

} // namespace
} // namespace quillon::test
