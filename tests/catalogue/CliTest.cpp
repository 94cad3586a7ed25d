// quillon-cli run as a program against a temporary data folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <thread>

#include "CatalogueTestSupport.h"
#include "tests/support/CliRunner.h"

extern char** environ;

namespace quillon::test {
namespace {

using RunResult = CliResult;

// Runs the CLI as a separate process against home, its own temporary data folder. Each test starts
// from the default files, and exit codes, stdout and stderr are checked as a user would see them.
// capture is a second temporary folder whose capture subfolder is passed to StartCli and WaitCli
// on every run.
class CliTest : public ::testing::Test {
protected:
    // Start followed by Wait: blocks until the process ends and returns its exit code and both
    // outputs.
    RunResult Run(std::vector<std::string> args, bool withHome = true) {
        return Wait(Start(std::move(args), withHome));
    }

    // Starts quillon-cli without waiting for it; -1 when it cannot start.
    pid_t Start(std::vector<std::string> args, bool withHome = true) {
        // --home goes in front of the command words, so every run uses the test's own folder.
        // withHome false leaves it out.
        if (withHome) args.insert(args.begin(), {"--home", home.Root().string()});
        return StartCli(std::move(args), capture_);
    }

    RunResult Wait(pid_t pid) { return WaitCli(pid, capture_); }

    // Every file under the data folder with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        // Keyed by path with the full contents, so comparing two snapshots catches any file
        // created, removed or changed. Folders are skipped, so an empty folder made or removed is
        // not seen.
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Root()))
            if (entry.is_regular_file()) files[entry.path().string()] = ReadBytes(entry.path());
        return files;
    }

    // Folder of the product that MakeProduct creates, under the company folder in Products.
    std::filesystem::path Dir() const { return home / "Products/Norbury Soft/Quill Writer"; }

    // An ASSERT in a void helper returns only from the helper. The calling test goes on after a
    // failed setup, but gtest has already recorded the failure.
    void MakeProduct() {
        ASSERT_EQ(Run({"company", "add", "Norbury Soft"}).code, 0);
        ASSERT_EQ(
            Run({"product", "new", "--company", "Norbury Soft", "--name", "Quill Writer", "--version", "2.1"})
                .code,
            0);
    }

    // capture_ must exist before any Run, since every Start hands it to StartCli.
    void SetUp() override {
        capture_ = (capture.Root() / "capture").string();
        std::filesystem::create_directories(capture_);
    }

    // Both are built before SetUp, each with its own mkdtemp folder that is removed when the
    // fixture is destroyed.
    TempHome home;
    TempHome capture;
    std::string capture_;
};

// The values of the product under data/full, as command-line assignments.
std::vector<std::string> FullAssignments() {
    // Multi-line fields use a backslash-n escape inside the value, booleans are Y and N, and OS
    // choices use the short names stored in product.dat. Program_Name and Program_Version are
    // absent because MakeProduct already set them. Country and State_Province read back in another
    // form; see the all-fields check below.
    return {
        "Version_Submitted=2.0",
        "Program_Type=Shareware",
        "Program_Release_Status=Minor Update",
        "Program_Install_Support=Install and Uninstall",
        "Program_Release_Day=05",
        "Program_Release_Month=March",
        "Program_Release_Year=2009",
        "Program_Cost_Dollars=19.95",
        "Program_Cost_Other=15",
        "Program_Cost_Other_Code=EUR",
        "Has_Expire_Info=Y",
        "Expire_Count=30",
        "Expire_Based_On=Days",
        "Expire_Day=31",
        "Expire_Month=December",
        "Expire_Year=2010",
        "Expire_Other_Info=Trial ends",
        "File_Size_Bytes=1572864",
        "Program_OS_Support=Win98,WinXP,Linux",
        "Program_Language=English,German,Japanese",
        "Program_System_Requirements=256 MB RAM",
        "Program_Limitations=30 days",
        "Program_Change_Info=Fixed printing.\\nNew export",
        "Program_Awards=Editor's pick",
        "Distribution_Permissions=Free to distribute.",
        "EULA=Line one\\n\\nLine three",
        "English.Keywords=writer, editor, text",
        "English.Char_Desc_45=A small writer",
        "English.Char_Desc_80=A small writer for plain text files, caf\u00e9 style",
        "English.Char_Desc_250=First line\\nSecond line",
        "English.Char_Desc_450=Para one\\n\\nPara two",
        "German.Keywords=Schreiber, Editor",
        "German.Char_Desc_45=Ein kleiner Schreiber f\u00fcr Texte",
        "German.Char_Desc_80=Kleines Schreibprogramm f\u00fcr reine Textdateien",
        "German.Char_Desc_250=Erste Zeile\\n\\nDritte Zeile",
        "German.Char_Desc_450=Gr\u00f6\u00dfer",
        "Japanese.Keywords=\u30a8\u30c7\u30a3\u30bf, \u30c6\u30ad\u30b9\u30c8",
        "Japanese.Char_Desc_45=\u5c0f\u3055\u306a\u30c6\u30ad\u30b9\u30c8\u30a8\u30c7\u30a3\u30bf",
        "Japanese.Char_Desc_80=\u30d7\u30ec\u30fc\u30f3\u30c6\u30ad\u30b9\u30c8\u7528\u306e\u5c0f"
        "\u3055\u306a\u30a8\u30c7\u30a3\u30bf",
        "Japanese.Char_Desc_250=\u4e00\u884c\u76ee\\n\u4e8c\u884c\u76ee",
        "Japanese.Char_Desc_2000=\u9577\u3044\u8aac\u660e",
        "Company_Name=Norbury Soft",
        "Address_1=1 Main Street",
        "Address_2=Suite 4",
        "City_Town=Springfield",
        "State_Province=ca",
        "Zip_Postal_Code=90210",
        "Country=United States",
        "Company_WebSite_URL=http://www.example.com",
        "Contact_First_Name=Ann",
        "Contact_Last_Name=Lee",
        "Contact_Email=ann@example.com",
        "Author_First_Name=Bob",
        "Author_Last_Name=Ray",
        "Author_Email=bob@example.com",
        "General_Email=info@example.com",
        "Support_Email=support@example.com",
        "Sales_Email=sales@example.com",
        "General_Phone=555-0100",
        "Support_Phone=555-0101",
        "Sales_Phone=555-0102",
        "Fax_Phone=555-0103",
        "ASP_Member=Y",
        "ASP_Member_Number=1234",
        "TPA_Member=N",
        "RegNowAff=1234-5",
        "RegNowCommission=25",
        "ShareItAff=300",
        "ShareItCompanyAff=SI-88",
        "ESellerateAff=SKU1",
        "ESellerateCompanyAff=ES-77",
        "ESellerateCommission=40",
        "Links_Page=http://www.example.com/links.html",
        "Code_Type=Personal",
        "Registration_Name=Reviewer",
        "Registration_Code=ABC-123",
        "WinPicks_Code=WP-1",
        "FDepot_Code=FD-2",
        "PAD_Specific_Category=Utilities",
        "Application_Info_URL=http://www.example.com/writer.html",
        "Application_Order_URL=http://www.example.com/buy.html",
        "Application_Screenshot_URL=http://www.example.com/shot.png",
        "Application_Small_Screenshot_URL=http://www.example.com/small.png",
        "Application_Icon_URL=http://www.example.com/icon.png",
        "Application_XML_File_URL=http://www.example.com/writer.xml",
        "Primary_Download_URL=ftp://ftp.example.com/writer.zip",
        "Secondary_Download_URL=http://www.example.com/writer.zip",
        "Upload_File_Location=/home/ann/writer.zip",
        "Upload_PAD_Location=/home/ann/writer.xml",
    };
}

TEST_F(CliTest, SetWritesTheSameFilesAsTheEditorAndGetReadsThemBack) {
    MakeProduct();
    std::vector<std::string> args{"product", "set", "--company", "Norbury Soft", "--product", "Quill Writer"};
    for (auto& a : FullAssignments()) args.push_back(a);
    // A single set carrying every assignment must succeed and print nothing; all of its effect is
    // in the files.
    const RunResult set = Run(args);
    ASSERT_EQ(set.code, 0) << set.err;
    EXPECT_EQ(set.out, "");

    // The expected files are the ones FullRecord matches, so this set must write exactly what the
    // editor writes for that record.
    const auto expected = SourcePath("tests/catalogue/data/full");
    for (const char* name : {"awards.dat", "fastcat.dat", "description.dat", "company.dat", "affiliate.dat",
                             "regkey.dat", "urls.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(Dir() / name), ReadBytes(expected / name));
    }
    // The company folder holds its own company.dat besides the one in the product folder, and it
    // has its own expected file.
    EXPECT_EQ(ReadBytes(home / "Products/Norbury Soft/company.dat"),
              ReadBytes(expected / "company-folder-company.dat"));
    // product.dat differs only in the date of the save.
    std::string product = ReadBytes(Dir() / "product.dat");
    std::smatch date;
    ASSERT_TRUE(
        std::regex_search(product, date, std::regex("<Edit_Date>(\\d\\d-\\d\\d-\\d{4})</Edit_Date>")));
    std::string want = ReadBytes(expected / "product.dat");
    // The save date here comes from the real clock, not a fixed callback. It is taken from the
    // saved file and written over the first date in the expected text (10 characters) before the
    // whole files are compared.
    want.replace(want.find("07-03-2024"), 10, date[1].str());
    EXPECT_EQ(product, want);
    // Checked literally: CR LF between lines, none after the last, and Program_Category_Class
    // empty because no assignment sets it.
    EXPECT_EQ(ReadBytes(Dir() / "category.dat"),
              "<Fast_Category>none</Fast_Category>\r\n"
              "<PAD_Specific_Category>Utilities</PAD_Specific_Category>\r\n"
              "<Program_Category_Class></Program_Category_Class>");

    // Field names are matched without regard to case (german.char_desc_45) and printed back in
    // canonical case, in the order they were asked for. Derived fields can be read too.
    // File_Size_MB comes from 1572864 bytes / 1048576 = 1.5, and Country and State_Province come
    // back in their long forms.
    const RunResult get =
        Run({"product", "get", "--company", "Norbury Soft", "--product", "Quill Writer", "EULA",
             "german.char_desc_45", "Country", "State_Province", "Program_OS_Support", "PAD_Imported",
             "Japanese.Char_Desc_250", "English.Char_Desc_80", "File_Size_MB"});
    ASSERT_EQ(get.code, 0) << get.err;
    EXPECT_EQ(get.out,
              "EULA=Line one\\n\\nLine three\n"
              "German.Char_Desc_45=Ein kleiner Schreiber f\u00fcr Texte\n"
              "Country=USA\n"
              "State_Province=California\n"
              "Program_OS_Support=Win98,WinXP,Linux\n"
              "PAD_Imported=NO\n"
              "Japanese.Char_Desc_250=\u4e00\u884c\u76ee\\n\u4e8c\u884c\u76ee\n"
              "English.Char_Desc_80=A small writer for plain text files, caf\u00e9 style\n"
              "File_Size_MB=1.5\n");

    // All fields: every assignment shows up as it was given.
    const RunResult all = Run({"product", "get", "--company", "Norbury Soft", "--product", "Quill Writer"});
    ASSERT_EQ(all.code, 0) << all.err;
    for (const auto& a : FullAssignments()) {
        // Skipped because these two read back as USA and California, not as they were set.
        if (a.rfind("Country=", 0) == 0 || a.rfind("State_Province=", 0) == 0) continue;
        // The leading and trailing newline keep a field from matching part of another line. This
        // works only if no assignment is on the first line, and the next check pins Program_Name
        // there.
        EXPECT_NE(all.out.find("\n" + a + "\n"), std::string::npos) << a;
    }
    EXPECT_EQ(all.out.rfind("Program_Name=Quill Writer\n", 0), 0u);

    const RunResult list = Run({"product", "list", "--company", "Norbury Soft"});
    // One line per product: name, version, edit date and submitted version, separated by tabs.
    EXPECT_EQ(list.out, "Quill Writer\t2.1\t" + date[1].str() + "\t2.0\n");
}

TEST_F(CliTest, EscapesLanguagesAndRenames) {
    MakeProduct();
    const std::vector<std::string> base{"product",      "set",       "--company",
                                        "Norbury Soft", "--product", "Quill Writer"};
    auto set = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    };
    // Each pair of backslashes is the CLI escape for one literal backslash. French is not ticked,
    // yet setting its keywords is accepted and creates a French block.
    ASSERT_EQ(
        set({"Program_Limitations=C:\\\\temp\\\\new", "French.Keywords=un, deux", "German.Keywords=eins"})
            .code,
        0);
    // The index into product.dat's lines ties this check to the field order of that file; the file
    // holds single backslashes.
    EXPECT_EQ(LoadLines(Dir() / "product.dat")[27],
              "<Program_Limitations>C:\\temp\\new</Program_Limitations>");
    RunResult get = Run(
        {"product", "get", "--company", "Norbury Soft", "--product", "Quill Writer", "Program_Limitations"});
    // get escapes the backslashes again, so the value prints exactly as it was given.
    EXPECT_EQ(get.out, "Program_Limitations=C:\\\\temp\\\\new\n");

    // Removing French deletes its block from description.dat and leaves the German block with the
    // keywords just set.
    ASSERT_EQ(set({"--delete-language", "French"}).code, 0);
    const std::string description = ReadBytes(Dir() / "description.dat");
    EXPECT_EQ(description.find("<French>"), std::string::npos);
    EXPECT_NE(description.find("<German>\r\n<Keywords>eins</Keywords>"), std::string::npos);

    // Setting Program_Name renames the product folder: the old product.dat is gone, and list shows
    // one product under the new name.
    ASSERT_EQ(set({"Program_Name=Quill Editor"}).code, 0);
    EXPECT_FALSE(std::filesystem::exists(Dir() / "product.dat"));
    EXPECT_TRUE(std::filesystem::exists(home / "Products/Norbury Soft/Quill Editor/product.dat"));
    const RunResult list = Run({"product", "list", "--company", "Norbury Soft"});
    EXPECT_EQ(list.out.rfind("Quill Editor\t2.1\t", 0), 0u);
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1);
}

TEST_F(CliTest, BadInputExitsWithTwoAndWritesNothing) {
    MakeProduct();
    const auto before = Snapshot();
    const std::vector<std::string> p{"--company", "Norbury Soft", "--product", "Quill Writer"};
    auto with = [&](std::vector<std::string> head, std::vector<std::string> tail) {
        head.insert(head.end(), p.begin(), p.end());
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Each case is malformed usage or a value the schema rejects: unknown commands and options,
    // missing arguments, an unknown company, product, field or language, a value outside a fixed
    // choice, Edit_Date, control characters or markup in a value, 46 characters in Char_Desc_45,
    // and non-ASCII in English keywords. The Country/Release_Day case pairs a valid assignment
    // with an invalid one, and neither may be applied.
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate"},
        {"--verbose", "company", "list"},
        {"company"},
        {"company", "rename", "x"},
        {"company", "delete", "Nobody"},
        {"company", "add", "   "},
        {"product", "list"},
        {"product", "list", "--company", "Nobody"},
        {"product", "get", "--company", "Norbury Soft", "--product", "Nothing"},
        {"product", "new", "--company", "Norbury Soft", "--name", "X"},
        with({"product", "get"}, {"No_Such_Field"}),
        with({"product", "get"}, {"Klingon.Keywords"}),
        with({"product", "get"}, {"English.Nonsense"}),
        with({"product", "set"}, {}),
        with({"product", "set"}, {"Program_Type"}),
        with({"product", "set"}, {"No_Such_Field=1"}),
        with({"product", "set"}, {"Program_Type=Nagware"}),
        with({"product", "set"}, {"Has_Expire_Info=yes"}),
        with({"product", "set"}, {"Edit_Date=01-01-2000"}),
        with({"product", "set"}, {"Program_Version=1\\t"}),
        with({"product", "set"}, {"Program_Version=a\\nb"}),
        with({"product", "set"}, {"Program_Version=<b>"}),
        with({"product", "set"}, {"English.Char_Desc_45=" + std::string(46, 'x')}),
        with({"product", "set"}, {"English.Keywords=\u4e00"}),
        with({"product", "set"}, {"Country=UK", "Program_Release_Day=32"}),
        with({"product", "set"}, {"--delete-language", "Klingon"}),
        with({"product", "set"}, {"Bad<Lang>.Keywords=x"}),
        with({"product", "set"}, {"--colour", "red"}),
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += a + " ";
        SCOPED_TRACE(shown);
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, 2);
        // Every failure gives exactly one line on stderr and nothing on stdout.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
    }
    // The snapshot taken before all cases must be unchanged, so no case leaves a partial write
    // behind.
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(CliTest, RefusedActionsExitWithOneAndTheirMessage) {
    MakeProduct();
    const auto before = Snapshot();
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Exit code 1 marks a well-formed request that the catalogue refuses, with the message on
    // stderr word for word. An empty Program_Version is refused, and English cannot be deleted
    // even under its lower-case name.
    const std::vector<Case> cases{
        {{"company", "add", "Norbury Soft"}, "A company with the name you have entered already exists\n"},
        {{"product", "new", "--company", "Norbury Soft", "--name", "Quill Writer", "--version", "3"},
         "A product with the same name already exists. Please use the \"Edit\" button instead.\n"},
        {{"product", "set", "--company", "Norbury Soft", "--product", "Quill Writer", "Program_Version="},
         "Enter program name and version.\n"},
        {{"product", "set", "--company", "Norbury Soft", "--product", "Quill Writer", "--delete-language",
          "english"},
         "English language cannot be deleted\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const RunResult r = Run(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, c.message);
    }
    EXPECT_EQ(Snapshot(), before);
}

// Supported systems chosen on the command line reopen exactly as chosen.
TEST_F(CliTest, OperatingSystemsReopenAsChosen) {
    MakeProduct();
    const std::vector<std::string> product = {"--company", "Norbury Soft", "--product", "Quill Writer"};
    struct Case {
        const char* set;
        const char* got;
        const char* stored;
    };
    // The stored and printed order is the same for every input order. Set in any order, the
    // choices come back in one fixed order, and product.dat holds that same order.
    const Case cases[] = {
        {"Linux Gnome,Mac Other,Windows 10,WinXP", "WinXP,Windows 10,Linux Gnome,Mac Other",
         "<Program_OS_Support>WinXP,Windows 10,Linux Gnome,Mac Other</Program_OS_Support>"},
        {"Linux", "Linux", "<Program_OS_Support>Linux</Program_OS_Support>"},
        {"Other,Windows 11", "Windows 11,Other", "<Program_OS_Support>Windows 11,Other</Program_OS_Support>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        std::vector<std::string> set = {"product", "set"};
        set.insert(set.end(), product.begin(), product.end());
        set.push_back(std::string("Program_OS_Support=") + c.set);
        ASSERT_EQ(Run(set).code, 0);
        std::vector<std::string> get = {"product", "get"};
        get.insert(get.end(), product.begin(), product.end());
        get.push_back("Program_OS_Support");
        const RunResult r = Run(get);
        EXPECT_EQ(r.code, 0);
        // find rather than equality, because the output line is prefixed with Program_OS_Support=.
        EXPECT_NE(r.out.find(c.got), std::string::npos) << r.out;
        EXPECT_NE(ReadBytes(Dir() / "product.dat").find(c.stored), std::string::npos);
    }
}

TEST_F(CliTest, CompaniesAndHelp) {
    ASSERT_EQ(Run({"company", "add", "Beta"}).code, 0);
    ASSERT_EQ(Run({"company", "add", "Alpha"}).code, 0);
    ASSERT_EQ(Run({"company", "add", "Gamma"}).code, 0);
    EXPECT_EQ(Run({"company", "list"}).out, "Gamma\nBeta\nAlpha\n");
    ASSERT_EQ(Run({"company", "delete", "Beta"}).code, 0);
    EXPECT_EQ(Run({"company", "list"}).out, "Gamma\nAlpha\n");
    // Deleting a company also removes its company.dat, not just its entry in the list.
    EXPECT_FALSE(std::filesystem::exists(home / "Products/Beta/company.dat"));

    // --help at every level exits 0 and prints usage on stdout.
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                  {"company", "--help"},
                                                                  {"company", "list", "--help"},
                                                                  {"company", "add", "--help"},
                                                                  {"product", "--help"},
                                                                  {"product", "get", "--help"},
                                                                  {"product", "set", "--help"},
                                                                  {"product", "new", "--help"},
                                                                  {"product", "list", "--help"}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.code, 0) << args.back();
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << args.back();
    }
}

} // namespace
} // namespace quillon::test

namespace quillon::test {
namespace {

TEST_F(CliTest, ReadingAndEditingKeepAnInterruptedSubmission) {
    MakeProduct();
    const std::filesystem::path resume = Dir() / "Resume";
    std::filesystem::create_directories(resume);
    // The two files a paused submission keeps in the product's Resume folder. Their contents don't
    // matter; only their survival across get and set is checked.
    for (const char* name : {"sites.dat", "resume.dat"}) std::ofstream(resume / name) << "state";

    ASSERT_EQ(
        Run({"product", "get", "--company", "Norbury Soft", "--product", "Quill Writer", "Program_Version"})
            .code,
        0);
    ASSERT_EQ(Run({"product", "set", "--company", "Norbury Soft", "--product", "Quill Writer",
                   "Program_Version=2.0"})
                  .code,
              0);
    EXPECT_TRUE(std::filesystem::exists(resume / "sites.dat"));
    EXPECT_TRUE(std::filesystem::exists(resume / "resume.dat"));
}

} // namespace
} // namespace quillon::test

namespace quillon::test {
namespace {

TEST_F(CliTest, RenamesAndDeletesKeepEveryProductWhole) {
    MakeProduct();
    const std::string company = "Norbury Soft";
    auto set = [&](const std::string& product, std::vector<std::string> values) {
        std::vector<std::string> args{"product", "set", "--company", company, "--product", product};
        args.insert(args.end(), values.begin(), values.end());
        return Run(args);
    };
    ASSERT_EQ(Run({"product", "new", "--company", company, "--name", "Beta", "--version", "1"}).code, 0);
    ASSERT_EQ(set("Beta", {"English.Char_Desc_45=Beta tool", "German.Keywords=Werkzeug"}).code, 0);
    // Resume data under Beta lets the later steps show that renames and deletes carry folder
    // contents along.
    WriteLines(home / "Products/Norbury Soft/Beta/Resume/resume.dat", {"resume data"});
    // Baseline for the refused cases: each must leave every file exactly as it was.
    const auto before = Snapshot();

    struct Case {
        std::vector<std::string> values;
        std::string err;
    };
    // 300 characters is too long for a folder name. A name that differs from another product only
    // in case is refused as taken, so product names are compared without regard to case.
    const std::vector<Case> refused{
        {{"Program_Name=" + std::string(300, 'N')}, "too long to name a folder"},
        {{"Program_Name=quill writer"}, "already named \"Quill Writer\""},
        {{"Company_Name=" + std::string(300, 'C')}, "too long to name a folder"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.values[0].substr(0, 20));
        const RunResult r = set("Beta", c.values);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(Snapshot(), before);
    }
    // product new uses the same check, so BETA collides with Beta.
    const RunResult taken = Run({"product", "new", "--company", company, "--name", "BETA", "--version", "2"});
    EXPECT_EQ(taken.code, 1);
    EXPECT_EQ(Snapshot(), before);

    // A new company name takes the company and its products along.
    ASSERT_EQ(set("Beta", {"Company_Name=Norbury Ltd"}).code, 0);
    EXPECT_EQ(Run({"company", "list"}).out, "Norbury Ltd\n");
    const RunResult moved = Run({"product", "list", "--company", "Norbury Ltd"});
    EXPECT_EQ(std::count(moved.out.begin(), moved.out.end(), '\n'), 2) << moved.out;
    EXPECT_EQ(Run({"product", "list", "--company", company}).code, 2);
    EXPECT_EQ(LoadLines(home / "Products/Norbury Ltd/Beta/Resume/resume.dat"), Lines{"resume data"});

    // Delete takes the product off the list and leaves its files.
    const RunResult deleted = Run({"product", "delete", "--company", "Norbury Ltd", "--product", "Beta"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    EXPECT_EQ(Run({"product", "list", "--company", "Norbury Ltd"}).out.find("Beta\t"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home / "Products/Norbury Ltd/Beta/Resume/resume.dat"));
    EXPECT_EQ(Run({"product", "delete", "--company", "Norbury Ltd", "--product", "Beta"}).code, 2);
    EXPECT_EQ(Run({"product", "delete", "--company", "Norbury Ltd"}).code, 2);
    // Created again, the product takes up its files.
    ASSERT_EQ(Run({"product", "new", "--company", "Norbury Ltd", "--name", "Beta", "--version", "1"}).code,
              0);
    // Recreating Beta reuses the kept folder, so the resume file is there again.
    EXPECT_EQ(LoadLines(home / "Products/Norbury Ltd/Beta/Resume/resume.dat"), Lines{"resume data"});
}

TEST_F(CliTest, KilledRenamesLeaveExactlyOneWholeProduct) {
    ASSERT_EQ(Run({"company", "add", "Acme"}).code, 0);
    ASSERT_EQ(Run({"product", "new", "--company", "Acme", "--name", "Beta", "--version", "1"}).code, 0);
    // Five languages with multi-line long descriptions make each save write more data, which
    // widens the window for a kill to land mid-save.
    const std::vector<std::string> languages{"English", "German", "French", "Italian", "Spanish"};
    std::vector<std::string> fill{"product", "set", "--company", "Acme", "--product", "Beta"};
    for (const auto& l : languages) {
        fill.push_back(l + ".Keywords=" + l + " words");
        fill.push_back(l + ".Char_Desc_2000=" + l + " long text\\nsecond line");
    }
    ASSERT_EQ(Run(fill).code, 0);
    // Fixed seed, so the kill delays repeat from run to run and a failure can be reproduced.
    std::mt19937 random(20261213);
    std::string name = "Beta";
    int interrupted = 0, midSave = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // Each round renames to the other name and stamps a round mark into the English short
        // description in the same set.
        const std::string next = name == "Beta" ? "Gamma" : "Beta";
        const std::string mark = "round " + std::to_string(round);
        const pid_t pid = Start({"product", "set", "--company", "Acme", "--product", name,
                                 "Program_Name=" + next, "English.Char_Desc_45=" + mark});
        // A run takes about 0.2 s here, most of it start-up; the kills
        // spread over all of it.
        std::this_thread::sleep_for(std::chrono::microseconds(30000 + random() % 250000));
        kill(pid, SIGKILL);
        // Counted when Wait reports a nonzero code, which is taken to mean the kill landed before
        // the run ended.
        if (Wait(pid).code != 0) ++interrupted;
        // .save- entries directly under Products count the kills that left a save in progress.
        for (const auto& entry : std::filesystem::directory_iterator(home / "Products"))
            if (entry.path().filename().string().starts_with(".save-")) ++midSave;

        // The next start finishes or drops the save: one product, whole.
        const RunResult list = Run({"product", "list", "--company", "Acme"});
        ASSERT_EQ(list.code, 0) << list.err;
        ASSERT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
        const std::string listed = list.out.substr(0, list.out.find('\t'));
        ASSERT_TRUE(listed == name || listed == next) << listed;
        const std::string gone = listed == "Beta" ? "Gamma" : "Beta";
        EXPECT_FALSE(std::filesystem::exists(home / ("Products/Acme/" + gone)));
        const RunResult get = Run({"product", "get", "--company", "Acme", "--product", listed});
        ASSERT_EQ(get.code, 0) << get.err;
        EXPECT_NE(get.out.find("Program_Name=" + listed + "\n"), std::string::npos);
        // The new name and the new description go together, or neither.
        const bool renamed = listed == next;
        EXPECT_EQ(get.out.find("English.Char_Desc_45=" + mark + "\n") != std::string::npos, renamed);
        // Data written before the loop must survive every round in all five languages.
        for (const auto& l : languages) {
            EXPECT_NE(get.out.find(l + ".Keywords=" + l + " words\n"), std::string::npos) << l;
            EXPECT_NE(get.out.find(l + ".Char_Desc_2000=" + l + " long text\\nsecond line\n"),
                      std::string::npos)
                << l;
        }
        // No staging folder and no temporary file outlives the next start.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home / "Products")) {
            const std::string file = entry.path().filename().string();
            EXPECT_FALSE(file.starts_with(".save-") || file.ends_with(".tmp")) << entry.path();
        }
        // The next round renames from whichever name survived.
        name = listed;
    }
    // Printed in gtest's log style to show how the kills spread over the runs. The test passes
    // even if no run was interrupted.
    std::cout << "[          ] " << interrupted << " of 40 runs were killed before they ended, " << midSave
              << " of them in the middle of a save\n";
}

} // namespace
} // namespace quillon::test

namespace quillon::test {
namespace {

TEST_F(CliTest, KilledPadImportsLeaveTheProductWholeOrAbsent) {
    const std::string pad = SourcePath("data/demo/quillon-demo.xml").string();
    std::mt19937 random(1312);
    int imported = 0;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        // Each round starts with no Products folder, so anything listed afterwards came from this
        // import.
        std::filesystem::remove_all(home / "Products");
        const pid_t pid = Start({"pad", "import", pad});
        std::this_thread::sleep_for(std::chrono::microseconds(30000 + random() % 250000));
        kill(pid, SIGKILL);
        Wait(pid);
        const RunResult list = Run({"product", "list", "--company", "Quillon Demo Works"});
        // A kill before the import saved anything leaves an unknown company or an empty list, and
        // the round checks nothing more.
        if (list.code != 0 || list.out.empty()) continue; // nothing of it arrived
        // Otherwise the import must be whole: one product, with its description readable in full.
        ASSERT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 1) << list.out;
        const RunResult get = Run({"product", "get", "--company", "Quillon Demo Works", "--product",
                                   "Quillon Demo", "English.Char_Desc_45", "Program_Version"});
        ASSERT_EQ(get.code, 0) << get.err;
        EXPECT_NE(get.out.find("English.Char_Desc_45=Keeps your notes tidy and easy to find\n"),
                  std::string::npos)
            << get.out;
        ++imported;
    }
    // Only reports how many killed imports had saved the product; zero would still pass.
    std::cout << "[          ] " << imported << " of 15 killed imports had saved the product\n";
}

} // namespace
} // namespace quillon::test
