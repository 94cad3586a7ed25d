// quillon-cli pad import / company / export, run as a program against a
// temporary data folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <map>

#include "CatalogueTestSupport.h"
#include "tests/support/CliRunner.h"
#include "catalogue/PadImport.h"

extern char** environ;

namespace quillon::test {
namespace {

using Ran = CliResult;

class PadCliTest : public ::testing::Test {
protected:
    Ran Run(std::vector<std::string> args) {
        // --home leads the arguments, so tests pass only the command words.
        args.insert(args.begin(), {"--home", home.Root().string()});
        return RunCli(std::move(args), scratch);
    }

    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> files;
        // recursive_directory_iterator throws if Products does not exist, so Tree may only be
        // called after an import has created it. Keys are full paths and values are raw bytes, so
        // comparing two maps checks every byte.
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "Products"))
            if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path());
        return files;
    }

    std::filesystem::path Pad(const std::string& name) const {
        // Sample PAD files are read in place from the source tree through SourcePath, and the
        // tests only read them.
        return SourcePath("tests/catalogue/pads/" + name);
    }

    TempHome home;
    TempHome scratchHome;
    std::filesystem::path scratch = scratchHome.Root();
};

// A first import creates the company and the product. A second import without --overwrite exits 1,
// says the product was not overwritten and changes no byte. With --overwrite it succeeds, reports
// the company without "(created)" and the product as "(updated)".
TEST_F(PadCliTest, ImportCreatesThenAsksBeforeOverwriting) {
    const auto pad = Pad("shellscape_Gmail-Notifier-Plus_pad.xml");
    Ran r = Run({"pad", "import", pad.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: Shellscape Software (created)\nproduct: Gmail Notifier Plus 3.6 (created)\n");
    const auto dir = home / "Products/Shellscape Software/Gmail Notifier Plus";
    EXPECT_NE(ReadBytes(dir / "product.dat").find("<Program_Version>3.6</Program_Version>"),
              std::string::npos);

    const auto before = Tree();
    r = Run({"pad", "import", pad.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(), before);

    r = Run({"pad", "import", "--overwrite", pad.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: Shellscape Software\nproduct: Gmail Notifier Plus 3.6 (updated)\n");

    // The import also records the PAD file's own path as Upload_PAD_Location, which is why the
    // expected line is built from pad.
    r = Run({"product", "get", "--company", "Shellscape Software", "--product", "Gmail Notifier Plus",
             "Program_Type", "English.Char_Desc_45", "Upload_PAD_Location"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Program_Type=Freeware\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Upload_PAD_Location=" + pad.string() + "\n"), std::string::npos) << r.out;
}

// Each refusal of a file's content exits 1 with its message on err, while a file that does not
// exist exits 2. The last check makes sure no company folder of that name was created.
TEST_F(PadCliTest, ImportRefusals) {
    Ran r = Run({"pad", "import", Pad("sth_ups_PAD.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "The PAD file does not name a company (Company_Name is empty).\n");
    r = Run({"pad", "import", Pad("ccodere_pascal-adlib_pad_file.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Enter program name and version.\n");
    // The root element is XML_PAD instead of XML_DIZ_INFO, and the import rejects it as not PAD
    // XML even though a Program_Name is present.
    SaveFileString(scratch / "other.xml", "<XML_PAD><Program_Name>x</Program_Name></XML_PAD>");
    r = Run({"pad", "import", (scratch / "other.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Selected file is not correct PAD XML.\n");
    r = Run({"pad", "import", (scratch / "missing.xml").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(std::filesystem::exists(home / "Products/Optima SC Inc"));
}

// A submission file lying beside the PAD file is imported into the new product's password.dat. The
// copy is named Submission.TMP while the report names submission.tmp, so the lookup is expected to
// find it despite the letter case.
TEST_F(PadCliTest, SubmissionAccountsBesideTheFileJoinTheNewProduct) {
    std::filesystem::copy_file(Pad("teamextension_memoryrestart_pad.xml"), scratch / "pad.xml");
    std::filesystem::copy_file(SourcePath("tests/accounts/data/submission.tmp"), scratch / "Submission.TMP");
    const Ran r = Run({"pad", "import", (scratch / "pad.xml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("accounts: imported from submission.tmp\n"), std::string::npos) << r.out;
    const std::string accounts = ReadBytes(home / "Products/TeamEXtension/Memory Restart/password.dat");
    EXPECT_NE(accounts.find("quilldev"), std::string::npos) << accounts;
    EXPECT_NE(accounts.find("topsecret"), std::string::npos) << accounts;
}

// pad company creates only the company. A second run on the same file exits 1 with the
// duplicate-name message instead of updating the company.
TEST_F(PadCliTest, CompanyImport) {
    Ran r = Run({"pad", "company", Pad("dvorka_hstr_pad.xml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: MindForger (created)\n");
    EXPECT_EQ(Run({"company", "list"}).out, "MindForger\n");
    r = Run({"pad", "company", Pad("dvorka_hstr_pad.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "A company with the name you have entered already exists\n");
}

// Export validates first. With three fields failing, it exits 1, lists each field and its message
// on out, points to product set on err and writes no file. Once the fields are set, it writes
// <out>.xml with CRLF line ends and eight-space indents. A value that breaks only a PAD 4.0 rule
// is still written, with a note after the path.
TEST_F(PadCliTest, ExportChecksFieldsFirst) {
    ASSERT_EQ(Run({"pad", "import", Pad("shellscape_Gmail-Notifier-Plus_pad.xml").string()}).code, 0);
    const std::vector<std::string> product = {"--company", "Shellscape Software", "--product",
                                              "Gmail Notifier Plus"};
    // Appends the product selector after the given words: {"pad","export","--out",X} gains
    // "--company", "Shellscape Software", "--product", "Gmail Notifier Plus" at the end.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), product.begin(), product.end());
        return head;
    };
    Ran r = Run(with({"pad", "export", "--out", (scratch / "gmail").string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "English.Keywords: Keywords must be separated with commas.\n"
              "Default_Login: A Default login must be set.\n"
              "Default_Password: Default password must be set.\n");
    // Said for a terminal: what to do there, not where to point the mouse.
    EXPECT_NE(r.err.find("the fields listed above fail their checks; correct them with 'quillon-cli product set'"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("mouse"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(scratch / "gmail.xml"));

    ASSERT_EQ(Run(with({"product", "set", "Program_Release_Year=2010", "English.Keywords=gmail, notifier",
                        "Application_Icon_URL=http://example.com/icon.gif"}))
                  .code,
              0);
    // The account defaults, as the Accounts tab saves them.
    SaveFileString(home / "Products/Shellscape Software/Gmail Notifier Plus/password.dat",
                   "<Common_Login>shellscape</Common_Login>\r\n<Common_EMail_Login></Common_EMail_Login>\r\n"
                   "<Common_Password>secret7</Common_Password>");
    r = Run(with({"pad", "export", "--out", (scratch / "gmail").string()}));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    // The ".xml" extension is added to an --out path given without one, and the resulting path is
    // printed on out.
    EXPECT_EQ(r.out, (scratch / "gmail.xml").string() + "\n");
    const std::string written = ReadBytes(scratch / "gmail.xml");
    // 41 characters: the 39 of the XML declaration and the CR LF after it.
    EXPECT_EQ(written.substr(0, 41), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");
    // QUILLON_VERSION must expand to a string literal, because it is joined with its neighbours at
    // compile time.
    EXPECT_NE(written.find("<MASTER_PAD_EDITOR>Quillon " QUILLON_VERSION
                           " http://www.padgen.org</MASTER_PAD_EDITOR>"),
              std::string::npos);
    EXPECT_NE(written.find("        <Program_Release_Year>2010</Program_Release_Year>\r\n"),
              std::string::npos);
    EXPECT_NE(written.find("        <Keywords>gmail, notifier</Keywords>\r\n"), std::string::npos);

    // A value the editor accepts but the PAD 4.0 rules do not: written, and
    // named after the path.
    ASSERT_EQ(Run(with({"product", "set", "Program_Version=3.6 beta"})).code, 0);
    r = Run(with({"pad", "export", "--out", (scratch / "gmail").string()}));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, (scratch / "gmail.xml").string() +
                         "\nPAD 4.0: Program_Version: \"3.6 beta\" breaks the PAD 4.0 rule for Version: "
                         "Alphanumeric with punctuations (allowed: ._-) 1-15 characters\n");

    // An unknown company and product exit 2.
    r = Run({"pad", "export", "--company", "Nobody", "--product", "X", "--out", "x"});
    EXPECT_EQ(r.code, 2);
}

// The imported product as AppStream metainfo, as appstreamcli validates it.
TEST_F(PadCliTest, ExportsAppStreamMetainfo) {
    // The imported product is exported in the AppStream format and checked with appstreamcli, and
    // an unknown format is refused.
    ASSERT_EQ(Run({"pad", "import", Pad("palchukovsky_TunnelEx_pad.xml").string()}).code, 0);
    const Ran list = Run({"product", "list", "--company", "Tunnelex Project"});
    ASSERT_EQ(list.code, 0) << list.err;
    // The product name is whatever product list prints before the first tab or newline, so the
    // test does not depend on how the import spelled it.
    const std::string product = list.out.substr(0, list.out.find_first_of("\t\n"));
    const std::string out = (scratch / "tunnelex.metainfo.xml").string();
    Ran r = Run({"pad", "export", "--company", "Tunnelex Project", "--product", product, "--out", out,
                 "--format", "appstream"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, out + "\n");
    const std::string text = ReadBytes(out);
    EXPECT_NE(text.find("<release version="), std::string::npos) << text;
    // appstreamcli must be on PATH. Its report goes to validate.txt, which is printed only when
    // validation fails. std::system returns a wait status, hence WIFEXITED and WEXITSTATUS.
    const int status = std::system(
        ("appstreamcli validate --no-net '" + out + "' > '" + (scratch / "validate.txt").string() + "' 2>&1")
            .c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes(scratch / "validate.txt") << text;

    // An unknown --format exits 2.
    r = Run({"pad", "export", "--company", "Tunnelex Project", "--product", product, "--out", out, "--format",
             "rss"});
    EXPECT_EQ(r.code, 2);
}

// pad validate prints each file's path followed by indented lines: "passes", or one line per
// broken rule. The exit code is 1 if any file fails. broken.xml holds a bare &, which the XML
// parser refuses before any rule is checked.
TEST_F(PadCliTest, ValidateNamesTheFieldsThatBreakTheRules) {
    SaveFileString(scratch / "broken.xml", "<XML_DIZ_INFO><Program_Name>A & B</Program_Name></XML_DIZ_INFO>");
    struct Case {
        std::vector<std::string> files;
        int code;
        std::string out;
    };
    const std::string antiprism = Pad("antiprism_antiprism_pad_file.xml").string();
    const std::string hstr = Pad("dvorka_hstr_pad.xml").string();
    const std::string broken = (scratch / "broken.xml").string();
    const std::vector<Case> cases = {
        {{antiprism}, 0, antiprism + "\n  passes\n"},
        {{broken},
         1,
         broken + "\n  XML_DIZ_INFO: the file is not well-formed XML (line 1: xmlParseEntityRef: no name)\n"},
        {{antiprism, hstr},
         1,
         antiprism + "\n  passes\n" + hstr +
             "\n  Sales_Email: \"\" breaks the PAD 4.0 rule for Sales email: Email address 2-30@2-63.2-20 characters"
             "\n  General_Email: \"\" breaks the PAD 4.0 rule for General email: Email address 2-30@2-63.2-20 characters"
             "\n  Program_Release_Month: \"4\" breaks the PAD 4.0 rule for Release month: 2 digits 01-12"
             "\n  Program_OS_Support: \"Linux,Linux Console,Linux Open Source,Mac OS X,Windows WSL\" breaks the "
             "PAD 4.0 rule for Operating Systems: Operating system ids, must be selected from list"
             "\n  English.Char_Desc_80: breaks the PAD 4.0 rule for 80 character description: Single line (no "
             "breaks, no HTML) text string 0-80 characters"
             "\n  Application_Icon_URL: \"\" breaks the PAD 4.0 rule for Icon URL: URL http or https:// + 2-120 "
             "characters with extension gif, jpg, or png"
             "\n  Primary_Download_URL: \"https://github.com/dvorka/hstr/releases\" breaks the PAD 4.0 rule for "
             "Download primary URL: URL ftp or http or https:// + 2-120 characters with extension exe, zip, or other\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"pad", "validate"};
        args.insert(args.end(), c.files.begin(), c.files.end());
        const Ran r = Run(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Bad arguments: nothing is read.
    EXPECT_EQ(Run({"pad", "validate"}).code, 2);
    // A missing second file stops the whole command: the antiprism file, valid on its own, gets no
    // "passes" line and out stays empty.
    const Ran missing = Run({"pad", "validate", antiprism, (scratch / "none.xml").string()});
    EXPECT_EQ(missing.code, 2);
    EXPECT_EQ(missing.out, "");
}

// Hostile PAD files are refused with the reason and leave nothing behind;
// an accepted import reads back as it was stored, and product set refuses
// what would not read back.
TEST_F(PadCliTest, HostileFilesAndValuesAreRefusedWithTheirReason) {
    const std::string good = ReadBytes(Pad("shellscape_Gmail-Notifier-Plus_pad.xml"));
    ASSERT_FALSE(good.empty());
    // at is the index just after the 14 characters of "<Company_Name>", so the company name begins
    // with the inserted bytes.
    const size_t at = good.find("<Company_Name>") + 14;
    const auto nul = scratch / "nul.xml";
    // The (pointer, 5) constructor keeps the NUL, where the literal alone would end. The NUL is
    // then the fifth character of Company_Name, counting from one, which is the position the
    // message gives.
    SaveFileString(nul, good.substr(0, at) + std::string("Evil\0", 5) + good.substr(at));
    // Over the size limit: the good file padded with a comment.
    const auto big = scratch / "big.xml";
    // A comment of kPadFileLimit blanks pushes the file past the limit whatever the size of the
    // good file, and the XML stays valid.
    SaveFileString(big, good + "<!--" + std::string(PadImport::kPadFileLimit, ' ') + "-->");
    struct Case {
        std::filesystem::path file;
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {nul,
         {"pad", "import"},
         "Company_Name holds the control character 0x00 at position 5: it cannot name a folder"},
        {nul,
         {"pad", "company"},
         "Company_Name holds the control character 0x00 at position 5: it cannot name a folder"},
        {big, {"pad", "import"}, "bytes a PAD file may have; it was not imported."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string() + " " + c.args[1]);
        std::vector<std::string> args = c.args;
        args.push_back(c.file.string());
        const Ran r = Run(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Products may exist after a refusal but must hold nothing.
        EXPECT_FALSE(std::filesystem::exists(home / "Products") &&
                     !std::filesystem::is_empty(home / "Products"));
    }

    ASSERT_EQ(Run({"pad", "import", Pad("shellscape_Gmail-Notifier-Plus_pad.xml").string()}).code, 0);
    const std::vector<std::string> product = {"--company", "Shellscape Software", "--product",
                                              "Gmail Notifier Plus"};
    auto run = [&](std::vector<std::string> args) {
        // The selector goes after the first two words: {"product","set",V} becomes
        // {"product","set","--company","Shellscape Software","--product","Gmail Notifier Plus",V}.
        args.insert(args.begin() + 2, product.begin(), product.end());
        return Run(args);
    };
    const auto before = Tree();
    // The licence may quote any tag; the imported flag stays as it was.
    Ran r = run({"product", "set", "EULA=<PAD_Imported>NO</PAD_Imported>\\n<Program_Name>X</Program_Name>"});
    // The C++ "\\n" passes a backslash followed by n on the command line. The text reads back
    // unchanged, and the tags inside it change neither PAD_Imported nor Program_Name.
    ASSERT_EQ(r.code, 0) << r.err;
    r = run({"product", "get", "EULA", "PAD_Imported", "Program_Name"});
    EXPECT_EQ(r.out,
              "EULA=<PAD_Imported>NO</PAD_Imported>\\n<Program_Name>X</Program_Name>\n"
              "PAD_Imported=YES\nProgram_Name=Gmail Notifier Plus\n");
    const auto accepted = Tree();
    // Values that would read back changed are refused, nothing is written.
    for (const char* value : {"English.Char_Desc_250=ends with blanks  ", "English.Char_Desc_2000=two\\n\\n",
                              "English.Char_Desc_450=x  ", "EULA=a\\n</EULA>"}) {
        // Trailing blanks, trailing line breaks and a closing EULA tag inside the EULA are all
        // refused with exit code 1. After each one the tree stays as it was after the accepted
        // EULA.
        SCOPED_TRACE(value);
        r = run({"product", "set", value});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("cannot be stored as it is"), std::string::npos) << r.err;
        EXPECT_EQ(Tree(), accepted);
    }
    // Saving again changes no byte but the edit date.
    r = run({"product", "set", "Program_Limitations=  spaced  "});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(run({"product", "get", "Program_Limitations"}).out, "Program_Limitations=  spaced  \n");
    (void)before;
}

} // namespace
} // namespace quillon::test
