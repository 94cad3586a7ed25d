/*
 * Tests how AccountStore reads and writes the company and product password files. The tests cover
 * the merge of the two files into the four fixture rows, byte-exact round trips against expected
 * data files and the owner-only file mode. They also check when each save leaves an existing file
 * alone, the e-mail login rule and stray accounts kept across open and save cycles. Each test gets
 * a fresh temporary folder and a store whose file callbacks point into it.
 */
#include <gtest/gtest.h>

#include "accounts/AccountStore.h"
#include "core/text/FileIO.h"
#include "tests/accounts/AccountsTestSupport.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

using test::AccountData;
using test::ModeOf;
using test::TempDataFolder;

class AccountFiles : public ::testing::Test {
protected:
    // The callbacks capture this, so they return the path members, which are already initialized
    // when SetUp runs.
    void SetUp() override {
        test::AddFourRows(store);
        store.productFile = [this] { return productPath; };
        store.companyFile = [this] { return companyPath; };
    }

    // Copies a data file into the temporary folder, so a test can change it without touching the
    // source.
    void CopyIn(const std::string& name, const std::filesystem::path& to) {
        SaveFileString(to, LoadFileAsString(AccountData(name)));
    }

    // Declared before the two paths because members are initialized in declaration order and the
    // paths are built from home.
    TempDataFolder home;
    std::filesystem::path companyPath = home / "company-password.dat";
    std::filesystem::path productPath = home / "product-password.dat";
    AccountStore store;
};

// beta.com sorts between Alpha Files and Gamma, so the row order ignores case.
TEST_F(AccountFiles, RowsSortedWithLoginKindAndUnique) {
    ASSERT_EQ(store.Rows().size(), 4u);
    const char* names[] = {"Alpha Files", "beta.com", "Gamma", "Omega"};
    const char* loginIs[] = {"LOGIN", "E-MAIL", "E-MAIL", "LOGIN"};
    const char* unique[] = {"", "", "YES", ""};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(store.Rows()[i].siteName, names[i]);
        EXPECT_EQ(store.Rows()[i].loginIs, loginIs[i]);
        EXPECT_EQ(store.Rows()[i].unique, unique[i]);
    }
    // The store refuses all three rows: a kind of n/a, an empty kind and an empty site name. The
    // count stays at four.
    store.AddRow("No Account", "n/a", false, false);
    store.AddRow("Empty Kind", "", false, false);
    store.AddRow("", "LOGINPASSWORD", false, false);
    EXPECT_EQ(store.Rows().size(), 4u);
}

// Both files read with their merge rules, then written back byte for byte.
TEST_F(AccountFiles, OpenMergesAndSavesExactFiles) {
    CopyIn("company_in.dat", companyPath);
    CopyIn("product_in.dat", productPath);
    store.OpenAccounts();
    // Opening marks the rows as changed, so they must still be placed into the site list.
    EXPECT_TRUE(store.dirty);
    EXPECT_EQ(store.Defaults(), (AccountDefaults{"quilldev", "dev@quill.example", "topsecret"}));
    ASSERT_EQ(store.Strays().size(), 1u);
    EXPECT_EQ(store.Strays()[0], (Passwordo{"Gone Site", "old", "oldpw"}));
    EXPECT_EQ(store.Rows()[0].login, "quill"); // the company file wins
    // Gamma is an E-MAIL row and reads nomail as its login here; the save below empties it.
    EXPECT_EQ(store.Rows()[2].login, "nomail");

    store.SaveProgramPasswords();
    store.SaveCompanyPasswords();
    EXPECT_EQ(LoadFileAsString(productPath), LoadFileAsString(AccountData("product_expected.dat")));
    EXPECT_EQ(LoadFileAsString(companyPath), LoadFileAsString(AccountData("company_expected.dat")));
    // The e-mail login rule also empties the login in the list.
    EXPECT_EQ(store.Rows()[2].login, "");
    // Both saves leave the files readable and writable by the owner only.
    EXPECT_EQ(ModeOf(productPath), 0600u);
    EXPECT_EQ(ModeOf(companyPath), 0600u);
}

// Both files exist with mode 0644 beforehand; saving must tighten the mode, not keep it.
TEST_F(AccountFiles, PasswordFilesAreOwnerOnlyEvenWhenTheyExisted) {
    SaveFileString(productPath, "<Common_Login>x</Common_Login>", 0644);
    SaveFileString(companyPath, "<Common_Login>x</Common_Login>", 0644);
    ASSERT_EQ(ModeOf(productPath), 0644u);
    store.Defaults().login = "quilldev";
    store.SaveProgramPasswords(); // keeps its site entries: no login in the list
    store.SaveCompanyPasswords();
    EXPECT_EQ(ModeOf(productPath), 0600u);
    EXPECT_EQ(ModeOf(companyPath), 0600u);
    // The product file keeps its single original line; only its mode changed.
    EXPECT_EQ(LoadLines(productPath).size(), 1u); // too short to take the defaults
}

TEST_F(AccountFiles, MergeRules) {
    // The cases show that the company file matches site names exactly, so a case difference makes
    // a stray, while the product file matches without case. Tags are found in any case, anywhere
    // on a line.
    struct Case {
        const char* what;
        Lines company;
        Lines product;
        std::string alphaLogin;
        std::string alphaPassword;
        std::string alphaRequested;
        std::string defaultLogin;
        size_t strays;
    } cases[] = {
        {"company wins",
         {"<Site_Name>Alpha Files</Site_Name>", "<Site_Login>c</Site_Login>"},
         {"<Site_Name>Alpha Files</Site_Name>", "<Site_Login>p</Site_Login>",
          "<Site_Password>pp</Site_Password>"},
         "c",
         "pp",
         "",
         "",
         0},
        {"product fills the gaps",
         {},
         {"<Common_Login>pd</Common_Login>", "<Site_Name>ALPHA FILES</Site_Name>",
          "<Site_Login>p</Site_Login>", "<Requested>01-Feb-09</Requested>"},
         "p",
         "",
         "01-Feb-09",
         "pd",
         0},
        {"company name differing in case is a stray",
         {"<Site_Name>alpha files</Site_Name>", "<Site_Login>c</Site_Login>",
          "<Requested>02-Feb-09</Requested>"},
         {"<site_name>alpha files</site_name>", "<site_login>p</site_login>"},
         "p",
         "",
         "",
         "",
         1},
        {"site lines before any site name are ignored",
         {"<Site_Login>c</Site_Login>", "<Site_Password>c</Site_Password>",
          "<Common_Login>cd</Common_Login>"},
         {"<Site_Login>p</Site_Login>", "<Common_Login>pd</Common_Login>"},
         "",
         "",
         "",
         "cd",
         0},
        {"unknown product site is dropped",
         {},
         {"<Site_Name>Nowhere</Site_Name>", "<Site_Login>p</Site_Login>",
          "<Site_Name>Alpha Files</Site_Name>", "<Site_Password>q</Site_Password>"},
         "",
         "q",
         "",
         "",
         0},
        {"an empty company default is still filled by the product",
         {"<Common_Login></Common_Login>"},
         {"<Common_Login>pd</Common_Login>"},
         "",
         "",
         "",
         "pd",
         0},
        {"tag test ignores case and surrounding text",
         {"  <SITE_NAME>Alpha Files</SITE_NAME> trailing", "x<site_password>cp</site_password>"},
         {},
         "",
         "cp",
         "",
         "",
         0},
    };
    // Each case starts from fresh rows and reads the company lines before the product lines, so
    // the order of precedence is tested.
    for (const auto& c : cases) {
        AccountStore s;
        test::AddFourRows(s);
        // The fixture rows carry a Requested date; emptying it shows whether a file supplied one.
        s.Rows()[0].requested = "";
        s.ReadCompanyAccounts(c.company);
        s.ReadProductAccounts(c.product);
        // Placed after the reads, it still labels every failing check below with the case.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(s.Rows()[0].login, c.alphaLogin);
        EXPECT_EQ(s.Rows()[0].password, c.alphaPassword);
        EXPECT_EQ(s.Rows()[0].requested, c.alphaRequested);
        EXPECT_EQ(s.Defaults().login, c.defaultLogin);
        EXPECT_EQ(s.Strays().size(), c.strays);
    }
}

// A first open fills the rows; a second open with both files gone empties every login and the
// strays. It keeps row 0's Requested date and the defaults.
TEST_F(AccountFiles, OpeningEmptiesLoginsAndStraysButNotRequested) {
    CopyIn("company_in.dat", companyPath);
    store.OpenAccounts();
    store.Rows()[3].login = "typed";
    std::filesystem::remove(companyPath);
    store.OpenAccounts(); // both files missing now
    EXPECT_EQ(store.Rows()[0].login, "");
    EXPECT_EQ(store.Rows()[3].login, "");
    EXPECT_EQ(store.Rows()[0].requested, "05-Mar-09");
    EXPECT_TRUE(store.Strays().empty());
    EXPECT_EQ(store.Defaults().login, "quilldev"); // defaults are the record's to clear
}

// Gamma is the unique row. Its values are read from the company file at open, but the company save
// leaves it out, so only the product file carries them into the reopened store.
TEST_F(AccountFiles, UniqueSiteLeavesTheCompanyFileButStaysInTheProductFile) {
    SaveLines(companyPath, {"<Common_Login>d</Common_Login>", "<Site_Name>Gamma</Site_Name>",
                            "<Site_Login>g@quill.example</Site_Login>", "<Site_Password>gp</Site_Password>"});
    store.OpenAccounts();
    EXPECT_EQ(store.Rows()[2].login, "g@quill.example");
    EXPECT_EQ(store.Rows()[2].password, "gp");
    store.SaveProgramPasswords();
    store.SaveCompanyPasswords();
    EXPECT_EQ(LoadFileAsString(companyPath).find("Gamma"), std::string::npos);

    AccountStore reopened;
    test::AddFourRows(reopened);
    // The paths are given directly, since reopened has no file callbacks set.
    reopened.OpenAccounts(companyPath, productPath);
    EXPECT_EQ(reopened.Rows()[2].login, "g@quill.example");
    EXPECT_EQ(reopened.Rows()[2].password, "gp");
}

// The product save rewrites the site entries only when some row has a login and some row has a
// password. With logins alone, only the three default lines at the top change.
TEST_F(AccountFiles, ProductSaveWithoutAnyPasswordKeepsTheSiteEntries) {
    CopyIn("product_expected.dat", productPath);
    // Logins but no password at all.
    store.Defaults() = {"newlogin", "new@quill.example", "newpw"};
    store.Rows()[0].login = "somebody";
    store.SaveProgramPasswords();
    Lines expected = LoadLines(AccountData("product_expected.dat"));
    expected[0] = "<Common_Login>newlogin</Common_Login>";
    expected[1] = "<Common_EMail_Login>new@quill.example</Common_EMail_Login>";
    expected[2] = "<Common_Password>newpw</Common_Password>";
    EXPECT_EQ(LoadLines(productPath), expected);

    // With a login and a password somewhere the file is rewritten whole.
    store.Rows()[3].password = "op";
    store.SaveProgramPasswords();
    const Lines lines = LoadLines(productPath);
    // Three default lines plus four lines for each of four sites: 3 + 16 = 19.
    EXPECT_EQ(lines.size(), 3u + 4 * 4);
    EXPECT_EQ(lines[4], "<Site_Login>somebody</Site_Login>");
}

TEST_F(AccountFiles, ProductSaveWritesAMissingFileEvenWhenEmpty) {
    store.SaveProgramPasswords();
    const Lines lines = LoadLines(productPath);
    ASSERT_EQ(lines.size(), 3u + 4 * 4);
    EXPECT_EQ(lines[0], "<Common_Login></Common_Login>");
    EXPECT_EQ(lines[15], "<Site_Name>Omega</Site_Name>");
}

TEST_F(AccountFiles, CompanyFileIsNeverReplacedByAnEmptySet) {
    store.SaveCompanyPasswords(); // missing: written
    // Three default lines and three sites of four lines each, because the unique row Gamma is not
    // written.
    EXPECT_EQ(LoadLines(companyPath).size(), 3u + 3 * 4);

    CopyIn("company_in.dat", companyPath);
    const std::string before = LoadFileAsString(companyPath);
    store.SaveCompanyPasswords(); // nothing set: kept
    EXPECT_EQ(LoadFileAsString(companyPath), before);

    // A value of the unique site does not count: it is not written.
    store.Rows()[2].password = "gp";
    // Gamma is left out of the company file, so its password does not make the set non-empty.
    store.SaveCompanyPasswords();
    EXPECT_EQ(LoadFileAsString(companyPath), before);

    store.Rows()[1].requested = "03-Mar-09"; // a Requested date counts
    store.SaveCompanyPasswords();
    EXPECT_NE(LoadFileAsString(companyPath), before);
    EXPECT_EQ(LoadLines(companyPath)[10], "<Requested>03-Mar-09</Requested>");
}

// Only a row whose kind is E-MAIL, matched without case, and whose login is exactly nomail has its
// login emptied. Real addresses and LOGIN rows keep theirs.
TEST_F(AccountFiles, EMailLoginRule) {
    struct Case {
        std::string loginIs;
        std::string login;
        std::string kept;
    } cases[] = {
        {"E-MAIL", "nomail", ""}, {"E-MAIL", "me@quill.example", "me@quill.example"},
        {"e-mail", "nomail", ""}, {"LOGIN", "nomail", "nomail"},
        {"E-MAIL", "", ""},
    };
    for (const auto& c : cases) {
        AccountRow row;
        row.loginIs = c.loginIs;
        row.login = c.login;
        AccountStore::ApplyEMailLoginRule(row);
        EXPECT_EQ(row.login, c.kept) << c.loginIs << " " << c.login;
    }
}

// From the second cycle on, each file must equal the previous cycle's file, so the stray account
// is written and read back without change.
TEST_F(AccountFiles, StrayAccountSurvivesOpenSaveCycles) {
    CopyIn("company_in.dat", companyPath);
    CopyIn("product_in.dat", productPath);
    std::string company, product;
    for (int cycle = 0; cycle < 3; ++cycle) {
        store.OpenAccounts();
        ASSERT_EQ(store.Strays().size(), 1u);
        EXPECT_EQ(store.Strays()[0], (Passwordo{"Gone Site", "old", "oldpw"}));
        store.SaveProgramPasswords();
        store.SaveCompanyPasswords();
        if (cycle > 0) {
            EXPECT_EQ(LoadFileAsString(companyPath), company);
            EXPECT_EQ(LoadFileAsString(productPath), product);
        }
        company = LoadFileAsString(companyPath);
        product = LoadFileAsString(productPath);
    }
    // After three cycles the company file still matches the expected data file byte for byte.
    EXPECT_EQ(company, LoadFileAsString(AccountData("company_expected.dat")));
}

// "Clear All" then "Apply" on one site: the product file keeps its site
// entries unless a login and a password are both set somewhere; the company
// file takes the cleared rows as soon as anything is set.
TEST_F(AccountFiles, ClearAllThenApplyOnOneSite) {
    CopyIn("company_in.dat", companyPath);
    CopyIn("product_in.dat", productPath);
    store.OpenAccounts();
    store.SaveProgramPasswords();
    store.SaveCompanyPasswords();
    const Lines productBefore = LoadLines(productPath);

    store.ClearPasswords();
    store.Rows()[3].login = "omegalogin"; // Apply on Omega with a login only
    store.SaveProgramPasswords();
    store.SaveCompanyPasswords();
    EXPECT_EQ(LoadLines(productPath), productBefore);
    const Lines company = LoadLines(companyPath);
    EXPECT_EQ(company[4], "<Site_Login></Site_Login>"); // Alpha Files cleared
    EXPECT_EQ(company[12], "<Site_Login>omegalogin</Site_Login>");

    store.Rows()[3].password = "omegapw";
    store.SaveProgramPasswords();
    const Lines product = LoadLines(productPath);
    EXPECT_EQ(product[4], "<Site_Login></Site_Login>");
    EXPECT_EQ(product[16], "<Site_Login>omegalogin</Site_Login>");
    EXPECT_EQ(product[17], "<Site_Password>omegapw</Site_Password>");
}

} // namespace
} // namespace quillon
