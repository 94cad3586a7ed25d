// Renaming products and companies, names taken by another product or
// company, names on disk, and saves finished or dropped after a crash.
#include <gtest/gtest.h>

#include <set>

#include "CatalogueTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/SaveTransaction.h"
#include "core/text/CodePage.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// Every file under folder (relative name -> bytes).
std::map<std::string, std::string> FilesUnder(const fs::path& folder) {
    std::map<std::string, std::string> out;
    // A missing folder gives an empty map instead of the error the directory iterator would raise,
    // so a snapshot can be taken before Products exists.
    if (!fs::exists(folder)) return out;
    // Keys are paths relative to folder, so snapshots of different roots compare by name, such as
    // Acme/Gamma before a rename and Acme/Delta after it; only regular files count, so an empty
    // subfolder leaves no trace.
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out[fs::relative(e.path(), folder).string()] = ReadBytes(e.path());
    return out;
}

// Only the names of the direct children, not recursive; used to check that no stage folder is left
// beside the company folders after a save.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// Each test starts from one company, Acme, with two products, Beta and Gamma; each product is
// saved with an English short description, a German keyword set and three extra files that the
// save itself does not write.
class RenameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The products created below end up in Acme's folder, as the later paths
        // Products()/Acme/Beta show.
        ASSERT_TRUE(catalogue.NewCompany("Acme").done);
        for (const char* name : {"Beta", "Gamma"}) {
            ASSERT_TRUE(catalogue.NewProduct(name, "1.0").done);
            // The catalogue was built on this same record, so these edits reach the product just
            // created when Save writes it.
            record.English.Char_Desc_45 = u"The " + ToWide(name) + u" tool";
            DescriptionSet german;
            german.language = "German";
            german.Keywords = u"Werkzeug";
            record.furtherLanguages.push_back(german);
            // An empty string from Save means success; any other text is the message for the user,
            // as the refusal cases below expect.
            ASSERT_EQ(files.Save(record), "");
            // What other parts keep in the product folder.
            WriteLines(files.ProductFile("sites.dat"), {std::string("state of ") + name});
            WriteLines(files.ProductFile("password.dat"), {"login"});
            // A file in a subfolder checks that a rename moves nested folders too, not only
            // top-level files.
            WriteLines(files.ProductFile("Resume/resume.dat"), {"resume"});
        }
        // Refreshes the lists that Companies, Products and the Find lookups read.
        catalogue.ShowProductTab();
    }

    // Selects the company and the product, then loads the product into record for editing; the
    // callback given to EditProduct always answers false, and EditProduct must still report done.
    void Open(const std::string& product) {
        catalogue.SelectCompany(
            catalogue.FindCompany(files.currentCompany.empty() ? "Acme" : files.currentCompany));
        catalogue.SelectProduct(catalogue.FindProduct(product));
        ASSERT_TRUE(catalogue.EditProduct([](const std::string&) { return false; }).done);
    }

    fs::path Products() const { return home / "Products"; }

    // Members are built in declaration order, and each later member is built from the earlier
    // ones: files from home, catalogue from files and record.
    TempHome home;
    ProductFiles files = MakeFiles(home, "", "");
    ProductRecord record{DefaultOsList(), DefaultLanguageList()};
    Catalogue catalogue{files, record};
};

// Renaming Gamma to Delta must move the whole product folder, including the files other parts keep
// there, and must rewrite product.dat with the new name.
TEST_F(RenameTest, RenameMovesTheWholeProductFolder) {
    Open("Gamma");
    // Taken before the save, so byte-for-byte equality afterwards shows the move copied the files
    // without rewriting them.
    const auto before = FilesUnder(Products() / "Acme/Gamma");
    record.Program_Name = "Delta";
    ASSERT_EQ(files.Save(record), "");
    EXPECT_FALSE(fs::exists(Products() / "Acme/Gamma"));
    const auto after = FilesUnder(Products() / "Acme/Delta");
    // Everything kept beside the product files came along unchanged.
    for (const char* name : {"sites.dat", "password.dat", "Resume/resume.dat", "description.dat"})
        EXPECT_EQ(after.at(name), before.at(name)) << name;
    // The first line of product.dat holds the program name tag.
    EXPECT_EQ(LoadLines(Products() / "Acme/Delta/product.dat")[0], "<Program_Name>Delta</Program_Name>");
    catalogue.ShowProductTab();
    std::vector<std::string> names;
    for (const auto& row : catalogue.Products()) names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Delta", "Beta"}));
    // The selection follows the renamed product instead of jumping to Beta.
    EXPECT_EQ(catalogue.Products()[static_cast<size_t>(catalogue.SelectedProduct())].name, "Delta");
    // Nothing of the save is left behind.
    EXPECT_EQ(Entries(Products()), (std::set<std::string>{".lock", "Acme"}));
}

// Each refused rename must leave every file under Products unchanged and put the refused name back
// into record, while keeping the other edits.
TEST_F(RenameTest, RefusedNamesLeaveEveryProductAsItWas) {
    struct Case {
        std::string company, product, message;
    };
    // 300 characters is past the 255 a single folder name may hold on common file systems, so the
    // length check refuses it.
    const std::string longName(300, 'N');
    // Beta, beta and Be.ta. are all treated as the existing Beta, so letter case and dots do not
    // make names different; the message quotes the stored name, not the typed one.
    const std::vector<Case> cases{
        {"Acme", longName,
         "The product name is too long to name a folder on disk. Please use a shorter name."},
        {"Acme", "Beta",
         "Another product of this company is already named \"Beta\". Please choose another name."},
        {"Acme", "beta",
         "Another product of this company is already named \"Beta\". Please choose another name."},
        {"Acme", "Be.ta.",
         "Another product of this company is already named \"Beta\". Please choose another name."},
        {longName, "Gamma",
         "The company name is too long to name a folder on disk. Please use a shorter name."},
    };
    for (const Case& c : cases) {
        // Only the first ten characters go into the trace, which keeps the 300-character names
        // readable.
        SCOPED_TRACE(c.company.substr(0, 10) + "/" + c.product.substr(0, 10));
        // Each case reopens Gamma, so record holds Gamma and Acme again before the next edit.
        Open("Gamma");
        const auto before = FilesUnder(Products());
        record.Company_Name = c.company;
        record.Program_Name = c.product;
        // An edit that is not a name checks that a refusal does not drop the other changes.
        record.English.Char_Desc_45 = u"changed";
        EXPECT_EQ(files.Save(record), c.message);
        EXPECT_EQ(FilesUnder(Products()), before);
        // The refused name is put back; the other edits stay to be saved.
        EXPECT_EQ(record.Program_Name, "Gamma");
        EXPECT_EQ(record.Company_Name, "Acme");
        EXPECT_EQ(record.English.Char_Desc_45, u"changed");
        // The current product stays Gamma, so no folder switch took place.
        EXPECT_EQ(files.currentProduct, "Gamma");
    }
}

// Deleting a product leaves its folder on disk; a later rename onto that name replaces the old
// folder with the renamed product's contents.
TEST_F(RenameTest, RenameOntoADeletedProductsFolderReplacesIt) {
    Open("Beta");
    // DeleteProduct gets a callback that answers true; the folder still exists afterwards, as the
    // next line checks.
    ASSERT_TRUE(catalogue.DeleteProduct([](const std::string&) { return true; }).done);
    ASSERT_TRUE(fs::exists(Products() / "Acme/Beta/sites.dat"));
    Open("Gamma");
    record.Program_Name = "Beta";
    ASSERT_EQ(files.Save(record), "");
    // sites.dat now holds Gamma's text instead of Beta's.
    EXPECT_EQ(LoadLines(Products() / "Acme/Beta/sites.dat"), Lines{"state of Gamma"});
    EXPECT_FALSE(fs::exists(Products() / "Acme/Gamma"));
    EXPECT_EQ(Entries(Products()), (std::set<std::string>{".lock", "Acme"}));
}

// Names that differ from existing ones only in letter case or a trailing dot are refused for new
// products and for new companies, and nothing on disk changes.
TEST_F(RenameTest, NewProductOrCompanyNeverTakesAnotherOnesFolder) {
    const auto before = FilesUnder(Products());
    for (const char* name : {"beta", "BETA", "Beta."}) {
        SCOPED_TRACE(name);
        const Outcome o = catalogue.NewProduct(name, "2.0");
        EXPECT_FALSE(o.done);
        EXPECT_EQ(o.message, Catalogue::kProductExists);
    }
    for (const char* name : {"acme", "Acme.", "ACME"}) {
        SCOPED_TRACE(name);
        const Outcome o = catalogue.NewCompany(name);
        EXPECT_FALSE(o.done);
        EXPECT_EQ(o.message, Catalogue::kCompanyExists);
    }
    EXPECT_EQ(FilesUnder(Products()), before);
}

// Changing Company_Name on an opened product renames the company folder, and all of its products
// move with it.
TEST_F(RenameTest, ChangedCompanyNameRenamesTheCompany) {
    Open("Beta");
    record.Company_Name = "Acme Inc";
    ASSERT_EQ(files.Save(record), "");
    EXPECT_FALSE(fs::exists(Products() / "Acme"));
    EXPECT_EQ(LoadLines(Products() / "Acme Inc/company.dat")[0], "<Company_Name>Acme Inc</Company_Name>");
    // currentCompany follows the new name, which Open relies on for the next selection.
    EXPECT_EQ(files.currentCompany, "Acme Inc");
    catalogue.ShowProductTab();
    EXPECT_EQ(catalogue.Companies(), std::vector<std::string>{"Acme Inc"});
    // Both products went with it, the other one untouched.
    ASSERT_EQ(catalogue.Products().size(), 2u);
    EXPECT_EQ(LoadLines(Products() / "Acme Inc/Gamma/sites.dat"), Lines{"state of Gamma"});
    EXPECT_EQ(LoadLines(Products() / "Acme Inc/Beta/Resume/resume.dat"), Lines{"resume"});

    // A company name in use by another company is refused.
    ASSERT_TRUE(catalogue.NewCompany("Other").done);
    // Reopens Beta under Acme Inc by name, with the same steps as Open.
    catalogue.SelectCompany(catalogue.FindCompany("Acme Inc"));
    catalogue.SelectProduct(catalogue.FindProduct("Beta"));
    ASSERT_TRUE(catalogue.EditProduct([](const std::string&) { return false; }).done);
    const auto before = FilesUnder(Products());
    // Lower-case other still matches Other, so the company clash check also ignores letter case;
    // its message differs from the product one.
    record.Company_Name = "other";
    EXPECT_EQ(files.Save(record), "A company with the name you have entered already exists");
    // The refused company name is put back into record.
    EXPECT_EQ(record.Company_Name, "Acme Inc");
    EXPECT_EQ(FilesUnder(Products()), before);

    // A letter-case change keeps the folder and renames the entry.
    record.Company_Name = "ACME INC";
    // A change in letter case only is not refused as a clash with the company's own name.
    ASSERT_EQ(files.Save(record), "");
    // The path with the old spelling still holds the product.
    EXPECT_TRUE(fs::exists(Products() / "Acme Inc/Beta/product.dat"));
    catalogue.ShowProductTab();
    // An index of zero or more means a company with the new spelling is listed.
    EXPECT_GE(catalogue.FindCompany("ACME INC"), 0);
}

// Names are held in the active code page in memory, but folders on disk get UTF-8 names; folders
// named in code page bytes are still read and are moved on the next save.
TEST(DiskNames, NamesOnDiskAreUtf8AndOldCodePageNamesStillOpen) {
    TempHome home;
    // Sets the code page the byte strings below are written in, as the comment on company says.
    ASSERT_TRUE(CodePage::Set("CP1252"));
    const std::string company = "Soci\xe9t\xe9"; // Société in CP1252
    const std::string product = "Caf\xe9";
    {
        ProductFiles files = MakeFiles(home, "", "");
        ProductRecord record{DefaultOsList(), DefaultLanguageList()};
        Catalogue catalogue{files, record};
        ASSERT_TRUE(catalogue.NewCompany(company).done);
        ASSERT_TRUE(catalogue.NewProduct(product, "1").done);
        ASSERT_EQ(files.Save(record), "");
    }
    // The same names written as Unicode escapes give the UTF-8 path of the folder.
    EXPECT_TRUE(fs::is_regular_file(home / "Products/Soci\u00e9t\u00e9/Caf\u00e9/product.dat"));

    // A folder written in code page bytes by an older version.
    TempHome old;
    // Both the folder names and the file contents use the raw code page bytes here.
    WriteLines(old / "Products/Soci\xe9t\xe9/company.dat", {"<Company_Name>" + company + "</Company_Name>"});
    WriteLines(old / "Products/Soci\xe9t\xe9/products.dat", {product});
    WriteLines(old / "Products/Soci\xe9t\xe9/Caf\xe9/product.dat",
               {"<Program_Name>" + product + "</Program_Name>", "<Program_Version>3</Program_Version>"});
    WriteLines(old / "Products/Soci\xe9t\xe9/Caf\xe9/sites.dat", {"kept"});
    ProductFiles files = MakeFiles(old, "", "");
    ProductRecord record{DefaultOsList(), DefaultLanguageList()};
    Catalogue catalogue{files, record};
    catalogue.ShowProductTab();
    // Read from the old folder, the company name comes back in the same code page bytes the first
    // part used.
    ASSERT_EQ(catalogue.Companies(), std::vector<std::string>{company});
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].version, "3");
    // EditProduct runs without a SelectProduct call and still loads the only product, whose
    // version 3 reaches record.
    ASSERT_TRUE(catalogue.EditProduct([](const std::string&) { return false; }).done);
    EXPECT_EQ(record.Program_Version, "3");
    // Saving moves the product to its UTF-8 name, with what it held.
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(LoadLines(old / "Products/Soci\u00e9t\u00e9/Caf\u00e9/sites.dat"), Lines{"kept"});
    // The folder named in code page bytes is gone after the move.
    EXPECT_FALSE(fs::exists(old / "Products/Soci\xe9t\xe9"));
}

// Recover returns how many committed saves it finished: stage folders without a readable journal
// are deleted, and one with a complete journal is applied.
TEST(SaveRecovery, UncommittedSavesAreDroppedAndCommittedOnesFinished) {
    TempHome home;
    const fs::path products = home / "Products";
    // A product Beta with an extra file, and a company list that names only Beta.
    WriteLines(products / "Acme/Beta/product.dat", {"<Program_Name>Beta</Program_Name>"});
    WriteLines(products / "Acme/Beta/sites.dat", {"state"});
    WriteLines(products / "Acme/products.dat", {"Beta"});
    {
        // Staged but never committed: as if killed before the journal.
        SaveTransaction save(products, {"", "Acme", "Beta", "Gamma"});
        // Staging writes into a folder under products whose name starts with .save-.
        save.StageProductFile("product.dat", {"<Program_Name>Gamma</Program_Name>"});
        save.StageCompanyFile("products.dat", {"Beta", "Gamma"});
        fs::path stage;
        // The stage folder's full name is not known, so it is found by its prefix.
        for (const auto& e : fs::directory_iterator(products))
            if (e.path().filename().string().starts_with(".save-")) stage = e.path();
        ASSERT_FALSE(stage.empty());
        // Copies the stage under a fixed name before save is destroyed at the closing brace, so a
        // stage without a journal is there for Recover to find.
        fs::copy(stage, products / ".save-left", fs::copy_options::recursive);
    }
    // Zero means nothing was finished; the copied stage is dropped and the originals stay as they
    // were.
    EXPECT_EQ(SaveTransaction::Recover(products), 0);
    EXPECT_FALSE(fs::exists(products / ".save-left"));
    EXPECT_EQ(LoadLines(products / "Acme/Beta/product.dat")[0], "<Program_Name>Beta</Program_Name>");
    EXPECT_EQ(LoadLines(products / "Acme/products.dat"), Lines{"Beta"});

    // A damaged journal counts as never committed.
    WriteLines(products / ".save-bad/journal", {"quillon-save 1", "zz"});
    // A staged product file that must not reach Acme/Beta because its journal cannot be read.
    WriteLines(products / ".save-bad/product/product.dat", {"garbage"});
    EXPECT_EQ(SaveTransaction::Recover(products), 0);
    EXPECT_FALSE(fs::exists(products / ".save-bad"));
    EXPECT_EQ(LoadLines(products / "Acme/Beta/product.dat")[0], "<Program_Name>Beta</Program_Name>");

    // Committed: the journal of a rename Beta -> Gamma ("4265" "74" ... hex).
    WriteLines(products / ".save-done/journal",
               {"quillon-save 1", "", "41636d65", "42657461", "47616d6d61", "end"});
    // Staged files sit in product and company subfolders of the stage.
    WriteLines(products / ".save-done/product/product.dat", {"<Program_Name>Gamma</Program_Name>"});
    WriteLines(products / ".save-done/company/products.dat", {"Beta", "Gamma"});
    // One committed save was finished.
    EXPECT_EQ(SaveTransaction::Recover(products), 1);
    // The product folder moved to Gamma with its sites.dat, and the staged product.dat and
    // products.dat replaced the old ones.
    EXPECT_FALSE(fs::exists(products / "Acme/Beta"));
    EXPECT_EQ(LoadLines(products / "Acme/Gamma/product.dat")[0], "<Program_Name>Gamma</Program_Name>");
    EXPECT_EQ(LoadLines(products / "Acme/Gamma/sites.dat"), Lines{"state"});
    EXPECT_EQ(LoadLines(products / "Acme/products.dat"), (Lines{"Beta", "Gamma"}));
    // The finished stage folder is removed as well.
    EXPECT_EQ(Entries(products), (std::set<std::string>{".lock", "Acme"}));
    // Finishing twice changes nothing.
    EXPECT_EQ(SaveTransaction::Recover(products), 0);
}

} // namespace
} // namespace quillon::test
