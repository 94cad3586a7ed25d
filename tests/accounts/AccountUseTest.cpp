/*
 * Tests how stored accounts are used. The tests cover LookUp's choice of login and password for
 * each site kind and StoreAccount writing the product file only when needed. They also cover
 * reading and importing a submission file's account block, building the account list from the site
 * index and placing it into the site list. The Accounts tab panel and saving and opening accounts
 * with a product through ProductFiles are tested too.
 */
#include <sys/stat.h>

#include <fstream>

#include <gtest/gtest.h>

#include "accounts/AccountHooks.h"
#include "accounts/AccountPanel.h"
#include "accounts/AccountStore.h"
#include "accounts/SubmissionImport.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "categories/SiteRowTable.h"
#include "core/text/FileIO.h"
#include "tests/accounts/AccountsTestSupport.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

using test::AccountData;
using test::ModeOf;
using test::TempDataFolder;

// --- Look-up ------------------------------------------------------------------------

TEST(AccountLookUp, SiteVariablesFromRowsAndDefaults) {
    AccountStore store;
    store.AddRow("Login Site", AccountStore::kLoginPassword, false, false);
    store.AddRow("Dash Site", AccountStore::kLoginPassword, false, false);
    store.AddRow("Mail Site", AccountStore::kMailPassword, false, false);
    store.AddRow("Mail Empty", AccountStore::kMailPassword, false, false);
    store.AddRow("Pass Site", AccountStore::kPasswordOnly, false, false);
    auto set = [&](const char* site, const char* login, const char* password) {
        AccountRow* row = store.FindRow(site);
        ASSERT_NE(row, nullptr);
        row->login = login;
        row->password = password;
    };
    set("Login Site", "ls", "lp");
    set("Dash Site", "-", "n/a");
    set("Mail Site", "m@quill.example", "");
    set("Mail Empty", "", "mp");
    set("Pass Site", "n/a", "pp");
    store.Defaults() = {"dl", "", "dp"};
    // RunDefaults fills the empty default e-mail login with the address given for the run; a
    // default e-mail login of its own wins, as the end of the test shows.
    const AccountDefaults run = store.RunDefaults("g@quill.example");
    EXPECT_EQ(run, (AccountDefaults{"dl", "g@quill.example", "dp"}));

    // LookUp gives login, e-mail login and password. Site names match without case. A login-kind
    // row with - or n/a takes the default login and the run's e-mail. An empty or n/a password
    // takes the default password. A mail-kind row uses its login for both logins, or the run's
    // e-mail when that login is empty. A password-only row takes the run's e-mail as its login.
    struct Case {
        std::string site;
        SiteAccount expected;
    } cases[] = {
        {"Login Site", {"ls", "ls", "lp"}},
        {"LOGIN SITE", {"ls", "ls", "lp"}},
        {"Dash Site", {"dl", "g@quill.example", "dp"}},
        {"Mail Site", {"m@quill.example", "m@quill.example", "dp"}},
        {"Mail Empty", {"g@quill.example", "g@quill.example", "mp"}},
        {"Pass Site", {"g@quill.example", "g@quill.example", "pp"}},
        // No row: the default login and password, no e-mail login.
        {"No Row", {"dl", "", "dp"}},
    };
    for (const auto& c : cases) EXPECT_EQ(store.LookUp(c.site, run), c.expected) << c.site;

    store.Defaults().emailLogin = "own@quill.example";
    EXPECT_EQ(store.RunDefaults("g@quill.example").emailLogin, "own@quill.example");
}

// --- Storing accounts -----------------------------------------------------------------

class StoredAccounts : public ::testing::Test {
protected:
    // Only the product file callback is set, so StoreAccount writes only that file in these tests.
    void SetUp() override {
        test::AddFourRows(store);
        store.productFile = [this] { return productPath; };
    }
    TempDataFolder home;
    std::filesystem::path productPath = home / "password.dat";
    AccountStore store;
};

// An empty login keeps the row's login and replaces only the password. The product file is written
// at once.
TEST_F(StoredAccounts, StoreReplacesOnlyGivenValuesOfTheExactRow) {
    store.Rows()[3].login = "keep";
    store.Rows()[3].password = "oldpw";
    store.StoreAccount("Omega", "", "newpw");
    EXPECT_EQ(store.Rows()[3].login, "keep");
    EXPECT_EQ(store.Rows()[3].password, "newpw");
    // TakeDirty returns the flag and resets it.
    EXPECT_TRUE(store.TakeDirty());
    EXPECT_FALSE(store.dirty);
    const Lines lines = LoadLines(productPath);
    EXPECT_EQ(lines[16], "<Site_Login>keep</Site_Login>");
    EXPECT_EQ(lines[17], "<Site_Password>newpw</Site_Password>");
    EXPECT_EQ(ModeOf(productPath), 0600u);
}

TEST_F(StoredAccounts, StoreWithoutMatchingRowStillWritesTheFile) {
    store.Rows()[0].login = "a";
    store.Rows()[0].password = "b";
    // StoreAccount needs an exact name match, unlike LookUp. The file is still written with the
    // other rows' values.
    store.StoreAccount("omega", "x", "y"); // the name must match exactly
    EXPECT_EQ(store.Rows()[3].login, "");
    ASSERT_TRUE(std::filesystem::exists(productPath));
    EXPECT_EQ(LoadLines(productPath)[4], "<Site_Login>a</Site_Login>");
}

// For a mail-kind site the row keeps the created e-mail login; for a login-kind site it keeps the
// created login.
TEST_F(StoredAccounts, RunAccountKeepsTheLoginOfTheSiteKind) {
    const SiteAccount created{"runlogin", "run@quill.example", "runpw"};
    store.StoreRunAccount("beta.com", AccountStore::kMailPassword, created);
    store.StoreRunAccount("Omega", AccountStore::kLoginPassword, created);
    EXPECT_EQ(store.Rows()[1].login, "run@quill.example");
    EXPECT_EQ(store.Rows()[1].password, "runpw");
    EXPECT_EQ(store.Rows()[3].login, "runlogin");
    EXPECT_EQ(store.LookUp("Omega", store.RunDefaults("")), (SiteAccount{"runlogin", "runlogin", "runpw"}));
}

TEST_F(StoredAccounts, RepeatedStoreLeavesTheFileButMendsOneChangedBehindItsBack) {
    store.StoreAccount("Omega", "ol", "op");
    const std::string written = LoadFileAsString(productPath);
    // Reads the file's inode number with stat, so the test can compare it before and after the
    // repeated store.
    const auto inode = [this] {
        struct stat st {};
        EXPECT_EQ(::stat(productPath.c_str(), &st), 0);
        return st.st_ino;
    };
    const auto first = inode();
    // The same account again: the file is left as it is.
    store.StoreAccount("Omega", "ol", "op");
    EXPECT_EQ(inode(), first);
    // Another program writes the file (same size, other text), or the
    // file is replaced: the next store writes the store's accounts back.
    std::string edited = written;
    // Changes one character of the stored password, so the size stays the same and only the
    // content differs.
    edited[edited.find("op</Site_Password>")] = 'x';
    {
        std::ofstream out(productPath, std::ios::binary | std::ios::trunc);
        out << edited;
    }
    store.StoreAccount("Omega", "ol", "op");
    // The store notices a change of content, not only of size, and writes its own accounts back.
    EXPECT_EQ(LoadFileAsString(productPath), written);
    // A deleted file is written again, with owner-only mode.
    std::filesystem::remove(productPath);
    store.StoreAccount("Omega", "ol", "op");
    EXPECT_EQ(LoadFileAsString(productPath), written);
    EXPECT_EQ(ModeOf(productPath), 0600u);
}

// Whether to write depends on every row and the defaults, not only the account being stored.
TEST_F(StoredAccounts, RepeatedStoreWritesWhatChangedInTheListMeanwhile) {
    store.StoreAccount("Omega", "ol", "op");
    // Changed in the list (the Accounts tab), not saved: the next store of
    // an unchanged account takes the change to the file all the same.
    store.Rows()[0].login = "al";
    store.Rows()[0].password = "ap";
    store.StoreAccount("Omega", "ol", "op");
    EXPECT_EQ(LoadLines(productPath)[4], "<Site_Login>al</Site_Login>");
    store.Defaults().login = "dl";
    store.StoreAccount("Omega", "ol", "op");
    EXPECT_EQ(LoadLines(productPath)[0], "<Common_Login>dl</Common_Login>");
}

TEST_F(StoredAccounts, NoProductMeansNoFile) {
    // An empty path means no product is open: the row still changes, but nothing is created in the
    // folder.
    store.productFile = [] { return std::filesystem::path{}; };
    store.StoreAccount("Omega", "x", "y");
    EXPECT_EQ(store.Rows()[3].login, "x");
    EXPECT_TRUE(std::filesystem::is_empty(home.Root()));
}

// --- submission.tmp -------------------------------------------------------------------

TEST(SubmissionBlock, FoundBetweenAtLineAndSecondSeparatorFromTheEnd) {
    // A separator is a line starting with five or more = signs. The block is the lines after the
    // nearest line that is exactly @, up to the second separator from the end. Fewer than two
    // separators, no such @ line, or a separator inside the block gives nullopt.
    struct Case {
        const char* what;
        Lines lines;
        std::optional<Lines> block;
    } cases[] = {
        {"plain", {"head", "@", "a", "b", "=====", "tail", "====="}, Lines{"a", "b"}},
        {"longer separators count", {"@", "a", "==========x", "t", "======"}, Lines{"a"}},
        {"four signs are no separator", {"@", "a", "====", "=====", "t", "====="}, Lines{"a", "===="}},
        {"the nearest @ before the block",
         {"@", "old", "@", "l1", "l2", "=====", "====="},
         Lines{"l1", "l2"}},
        {"empty block", {"@", "=====", "====="}, Lines{}},
        {"no separators", {"@", "a", "b"}, std::nullopt},
        {"one separator", {"@", "a", "====="}, std::nullopt},
        {"@ only after the second separator", {"a", "=====", "@", "x", "====="}, std::nullopt},
        {"third separator first", {"@", "a", "=====", "b", "=====", "c", "====="}, std::nullopt},
        {"@ must be the whole line", {"@ ", "a", "=====", "====="}, std::nullopt},
        {"empty file", {}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(FindSubmissionAccountBlock(c.lines), c.block) << c.what;
}

TEST(SubmissionBlock, DefaultsAndWholeGroups) {
    // Sites come in groups of lines; a site whose group lacks its password line is dropped. Values
    // such as None or a single space come through as read.
    const auto accounts = ReadSubmissionAccounts(LoadLines(AccountData("submission.tmp")));
    ASSERT_TRUE(accounts.has_value());
    EXPECT_EQ(accounts->defaultLogin, "quilldev");
    EXPECT_EQ(accounts->defaultPassword, "topsecret");
    const std::vector<SubmissionAccounts::Site> expected = {
        {"Alpha Files", "imported", "imppw"},
        {"beta.com", "None", "betapw"},
        {"Gamma", " ", "gpw"},
        {"Omega", "omega@quill.example", "None"},
    };
    EXPECT_EQ(accounts->sites, expected); // "Truncated Site" lacks its password line
}

// Import fills only empty values: the row's own login and the default password stay. None and a
// blank login come in as empty.
TEST_F(StoredAccounts, ImportFillsOnlyEmptyValues) {
    store.Rows()[0].login = "mine";
    store.Defaults().password = "ownpw";
    ASSERT_TRUE(store.ImportSubmissionFile(AccountData("submission.tmp")));
    EXPECT_EQ(store.Defaults().login, "quilldev");
    EXPECT_EQ(store.Defaults().password, "ownpw");
    struct Expect {
        const char* login;
        const char* password;
    } expected[] = {{"mine", "imppw"}, {"", "betapw"}, {"", "gpw"}, {"omega@quill.example", ""}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(store.Rows()[i].login, expected[i].login) << store.Rows()[i].siteName;
        EXPECT_EQ(store.Rows()[i].password, expected[i].password) << store.Rows()[i].siteName;
    }
    // Lines without a block and a missing file both give false.
    EXPECT_FALSE(store.ImportSubmission({"no", "block", "here"}));
    EXPECT_FALSE(store.ImportSubmissionFile(home / "missing.tmp"));
}

// Site names match without case, a site with no row is skipped, and empty default values are not
// taken.
TEST_F(StoredAccounts, ImportMatchesSiteNamesWithoutCase) {
    ASSERT_TRUE(store.ImportSubmission(
        {"@", "x", "y", "", "", "ALPHA FILES", "al", "ap", "Nowhere", "nl", "np", "=====", "====="}));
    EXPECT_EQ(store.Rows()[0].login, "al");
    EXPECT_EQ(store.Rows()[0].password, "ap");
    EXPECT_EQ(store.Defaults(), AccountDefaults{}); // empty defaults are not taken
}

// The submission file is found in the PAD file's folder under any case of its name; a folder
// without it gives an empty path.
TEST(SubmissionBlock, FileBesideThePadFileInAnyCase) {
    TempDataFolder home;
    std::filesystem::create_directories(home / "pad");
    SaveLines(home / "pad/Submission.TMP", {"@", "=====", "====="});
    EXPECT_EQ(SubmissionFileBeside(home / "pad/quill.xml"), home / "pad/Submission.TMP");
    EXPECT_TRUE(SubmissionFileBeside(home / "other/quill.xml").empty());
}

// --- The account list and the site list ------------------------------------------------

TEST(AccountList, BuiltFromTheSiteIndex) {
    // The hook replaces the leftover row with one row per site that has an account kind, sorted
    // without case. Sites with no PASSWORD tag or an empty one get no row. MAILPASSWORD and
    // PASSWORD both give an E-MAIL login, and a REQUEST of yes sets canRequest.
    TempDataFolder home;
    test::WriteIndex(
        home.Root(),
        {{"Zed", {"<PASSWORD>LOGINPASSWORD</PASSWORD>", "<UNIQUE>YES</UNIQUE>", "<REQUEST>yes</REQUEST>"}},
         {"apple", {"<PASSWORD>MAILPASSWORD</PASSWORD>"}},
         {"NoAcc", {}},
         {"EmptyKind", {"<PASSWORD></PASSWORD>"}},
         {"Banana", {"<PASSWORD>PASSWORD</PASSWORD>", "<UNIQUE>yes</UNIQUE>"}}});
    SiteTable table{DataFolder(home.Root()), home / "Temp00003"};
    table.LoadSites();
    ASSERT_EQ(table.Count(), 5);
    AccountStore store;
    store.AddRow("Leftover", AccountStore::kLoginPassword, false, false);
    StartupHooks hooks;
    // Connecting only sets hooks.loadPasswords; the rows are built when that hook is called.
    ConnectAccountStartup(hooks, store, table);
    ASSERT_TRUE(hooks.loadPasswords);
    hooks.loadPasswords();
    std::vector<AccountRow> expected(3);
    expected[0].siteName = "apple";
    expected[0].loginIs = "E-MAIL";
    expected[1].siteName = "Banana";
    expected[1].loginIs = "E-MAIL";
    expected[2].siteName = "Zed";
    expected[2].loginIs = "LOGIN";
    expected[2].unique = "YES";
    expected[2].canRequest = true;
    EXPECT_EQ(store.Rows(), expected);
}

TEST(AccountList, PlacedIntoTheSiteListWhenDirty) {
    AccountStore store;
    store.AddRow("apple", AccountStore::kMailPassword, false, false);
    store.AddRow("Banana", AccountStore::kPasswordOnly, false, false);
    store.FindRow("apple")->login = "a@quill.example";
    store.FindRow("apple")->password = "ap";
    SiteRowTable list({"Site Name", "Login", "Password"});
    list.AddRow("apple", 0);
    list.AddRow("BANANA", 1);
    list.AddRow("NoAcc", 2);
    list.SetCell(2, "Login", "n/a");
    list.SetCell(2, "Password", "n/a");

    // Nothing happens unless dirty is set.
    store.PlacePasswordstoSites(list); // not dirty: nothing
    EXPECT_EQ(list.Cell(0, "Login"), "");

    store.dirty = true;
    store.PlacePasswordstoSites(list);
    EXPECT_FALSE(store.dirty);
    EXPECT_EQ(list.Cell(0, "Login"), "a@quill.example");
    EXPECT_EQ(list.Cell(0, "Password"), "ap");
    // Banana has no values, so both its cells show -.
    EXPECT_EQ(list.Cell(1, "Login"), "-");
    EXPECT_EQ(list.Cell(1, "Password"), "-");
    // NoAcc has no account row, so its cells keep what the list had.
    EXPECT_EQ(list.Cell(2, "Login"), "n/a");

    // A list showing neither column leaves the flag for later.
    SiteRowTable bare({"Site Name"});
    bare.AddRow("apple", 0);
    store.dirty = true;
    store.PlacePasswordstoSites(bare);
    EXPECT_TRUE(store.dirty);

    // The Site Properties window writes back what the list shows.
    EXPECT_TRUE(store.SetFromSiteProperties("Banana", "-", "bp"));
    EXPECT_EQ(store.FindRow("Banana")->login, "");
    EXPECT_EQ(store.FindRow("Banana")->password, "bp");
    EXPECT_FALSE(store.SetFromSiteProperties("NoAcc", "x", "y"));
}

// --- The Accounts tab ------------------------------------------------------------------

TEST(AccountsTab, PanelFollowsTheSelection) {
    AccountStore store;
    test::AddFourRows(store);
    store.Rows()[1].login = "b@quill.example";
    AccountPanel panel(store);
    int saves = 0;
    panel.saveProduct = [&] { ++saves; };

    // The panel shows the selected row, and PrevSite on the first row stays put.
    panel.Show();
    EXPECT_EQ(panel.Selected(), 0);
    EXPECT_EQ(panel.Title(), "Alpha Files");
    EXPECT_EQ(panel.LoginLabel(), "Login:");
    panel.PrevSite();
    EXPECT_EQ(panel.Selected(), 0);

    panel.NextSite();
    EXPECT_EQ(panel.Title(), "beta.com");
    // beta.com is an E-MAIL row, so the login label changes with the selection.
    EXPECT_EQ(panel.LoginLabel(), "E-Mail:");
    EXPECT_EQ(panel.LoginField(), "b@quill.example");

    store.dirty = false;
    // Typing changes the row at once and sets dirty. Apply and DialogOk also call saveProduct.
    panel.TypePassword("typed");
    EXPECT_EQ(store.Rows()[1].password, "typed");
    EXPECT_TRUE(store.dirty);
    panel.TypeLogin("new@quill.example");
    panel.Apply();
    EXPECT_EQ(store.Rows()[1].login, "new@quill.example");
    EXPECT_EQ(saves, 1);

    panel.Select(3);
    // NextSite on the last row stays put.
    panel.NextSite();
    EXPECT_EQ(panel.Selected(), 3);
    panel.DialogOk("omegalogin", "omegapw");
    EXPECT_EQ(store.Rows()[3].login, "omegalogin");
    EXPECT_EQ(store.Rows()[3].password, "omegapw");
    EXPECT_EQ(panel.PasswordField(), "omegapw");
    EXPECT_EQ(saves, 2);

    panel.ClearAll();
    for (const auto& row : store.Rows()) {
        EXPECT_EQ(row.login, "");
        EXPECT_EQ(row.password, "");
    }
    EXPECT_EQ(panel.LoginField(), "");
    EXPECT_EQ(saves, 2); // saved with the next save only
}

// SelectUndefined ticks rows missing a login or a password: row 0 lacks a password and row 2 a
// login. Once the tick boxes are shown, Greyed marks the rows that cannot request a password.
TEST(AccountsTab, TicksForPasswordRetrieval) {
    AccountStore store;
    test::AddFourRows(store); // canRequest: beta.com and Omega
    for (auto& row : store.Rows()) {
        row.login = "l";
        row.password = "p";
    }
    store.Rows()[0].password = "";
    store.Rows()[2].login = "";
    AccountPanel panel(store);
    panel.SelectUndefined();
    const bool ticked[] = {true, false, true, false};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(store.Rows()[i].ticked, ticked[i]) << i;
    panel.SelectAll();
    for (const auto& row : store.Rows()) EXPECT_TRUE(row.ticked);
    panel.DeselectAll();
    for (const auto& row : store.Rows()) EXPECT_FALSE(row.ticked);

    EXPECT_FALSE(panel.Greyed(0)); // tick boxes hidden
    panel.ticksShown = true;
    const bool greyed[] = {true, false, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(panel.Greyed(i), greyed[i]) << i;
}

// --- With the product's save and open ----------------------------------------------------

class ProductAccounts : public ::testing::Test {
protected:
    // ProductFiles points into the temporary folder with a current company and product;
    // ConnectAccountHooks ties the store and panel to the product's save and open.
    void SetUp() override {
        test::AddFourRows(store);
        files.currentCompany = "Norbury Labs.";
        files.currentProduct = "Quill Writer";
        files.accountSaveEnabled = true;
        record.Program_Name = "Quill Writer";
        record.Program_Version = "2.1";
        ConnectAccountHooks(store, files, record, &panel);
    }
    // The company folder name lacks the trailing dot that currentCompany has.
    std::filesystem::path CompanyFile() const { return home / "Products/Norbury Labs/password.dat"; }
    std::filesystem::path ProductFile() const {
        return home / "Products/Norbury Labs/Quill Writer/password.dat";
    }

    TempDataFolder home;
    ProductFiles files{DataFolder(home.Root())};
    ProductRecord record;
    AccountStore store;
    AccountPanel panel{store};
};

// Saving the product writes both password files with mode 0600, and the unique Gamma password goes
// only into the product file. After everything is cleared, opening the product reads both back and
// sets dirty.
TEST_F(ProductAccounts, SavedAndOpenedWithTheProduct) {
    store.Defaults() = {"quilldev", "dev@quill.example", "topsecret"};
    store.Rows()[0].login = "quill";
    store.Rows()[0].password = "s3cret";
    store.Rows()[2].password = "uniquepw"; // Gamma: product file only
    ASSERT_EQ(files.Save(record), "");
    ASSERT_TRUE(std::filesystem::exists(CompanyFile()));
    ASSERT_TRUE(std::filesystem::exists(ProductFile()));
    EXPECT_EQ(ModeOf(CompanyFile()), 0600u);
    EXPECT_EQ(ModeOf(ProductFile()), 0600u);
    EXPECT_NE(LoadFileAsString(ProductFile()).find("uniquepw"), std::string::npos);
    EXPECT_EQ(LoadFileAsString(CompanyFile()).find("uniquepw"), std::string::npos);

    panel.Show();
    record.ClearProgramData(); // empties the defaults and the panel
    store.ClearPasswords();
    EXPECT_EQ(store.Defaults(), AccountDefaults{});
    EXPECT_EQ(panel.Title(), "");
    store.dirty = false;
    files.OpenProgramData(record);
    EXPECT_TRUE(store.dirty);
    EXPECT_EQ(store.Defaults(), (AccountDefaults{"quilldev", "dev@quill.example", "topsecret"}));
    EXPECT_EQ(store.Rows()[0].login, "quill");
    EXPECT_EQ(store.Rows()[2].password, "uniquepw");
}

// No password file is written while importSave is set or while accountSaveEnabled is false.
TEST_F(ProductAccounts, NotWrittenWhileImportingOrBeforeAnOpen) {
    store.Defaults().login = "quilldev";
    record.importSave = true;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_FALSE(std::filesystem::exists(ProductFile()));
    EXPECT_FALSE(std::filesystem::exists(CompanyFile()));
    record.importSave = false;
    files.accountSaveEnabled = false;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_FALSE(std::filesystem::exists(ProductFile()));
    files.accountSaveEnabled = true;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_TRUE(std::filesystem::exists(ProductFile()));
}

// StoreAccount writes to the open product's file; a second store reading only that file sees the
// account.
TEST_F(ProductAccounts, StoreAccountGoesToTheOpenProductsFile) {
    ASSERT_EQ(files.Save(record), "");
    store.StoreAccount("Omega", "ol", "op");
    AccountStore other;
    test::AddFourRows(other);
    // An empty company path, so only the product file is read.
    other.OpenAccounts({}, ProductFile());
    EXPECT_EQ(other.Rows()[3].login, "ol");
    EXPECT_EQ(other.Rows()[3].password, "op");
}

} // namespace
} // namespace quillon
