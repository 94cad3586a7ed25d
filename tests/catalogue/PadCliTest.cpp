// quillon-cli pad import / company / export, run as a program against a
// temporary data folder.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "CatalogueTestSupport.h"

extern char** environ;

namespace quillon::test {
namespace {

struct Ran {
    int code = -1;
    std::string out;
    std::string err;
};

class PadCliTest : public ::testing::Test {
protected:
    Ran Run(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home.Root().string()});
        const std::string exe = std::string(QUILLON_BIN_DIR) + "/quillon-cli";
        const std::string outPath = (scratch / "out").string(), errPath = (scratch / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        Ran ran;
        pid_t pid;
        const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << exe;
            return ran;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        ran.out = ReadBytes(outPath);
        ran.err = ReadBytes(errPath);
        return ran;
    }

    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "Products"))
            if (e.is_regular_file()) files[e.path().string()] = ReadBytes(e.path());
        return files;
    }

    std::filesystem::path Pad(const std::string& name) const {
        return SourcePath("tests/catalogue/pads/" + name);
    }

    TempHome home;
    TempHome scratchHome;
    std::filesystem::path scratch = scratchHome.Root();
};

TEST_F(PadCliTest, ImportCreatesThenAsksBeforeOverwriting) {
    const auto pad = Pad("shellscape_Gmail-Notifier-Plus_pad.xml");
    Ran r = Run({"pad", "import", pad.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: Shellscape Software (created)\nproduct: Gmail Notifier Plus 3.6 (created)\n");
    const auto dir = home / "Products/Shellscape Software/Gmail Notifier Plus";
    EXPECT_NE(ReadBytes(dir / "product.dat").find("<Program_Version>3.6</Program_Version>"), std::string::npos);

    const auto before = Tree();
    r = Run({"pad", "import", pad.string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("not overwritten"), std::string::npos) << r.err;
    EXPECT_EQ(Tree(), before);

    r = Run({"pad", "import", "--overwrite", pad.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: Shellscape Software\nproduct: Gmail Notifier Plus 3.6 (updated)\n");

    r = Run({"product", "get", "--company", "Shellscape Software", "--product", "Gmail Notifier Plus",
             "Program_Type", "English.Char_Desc_45", "Upload_PAD_Location"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Program_Type=Freeware\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Upload_PAD_Location=" + pad.string() + "\n"), std::string::npos) << r.out;
}

TEST_F(PadCliTest, ImportRefusals) {
    Ran r = Run({"pad", "import", Pad("sth_ups_PAD.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "The PAD file does not name a company (Company_Name is empty).\n");
    r = Run({"pad", "import", Pad("ccodere_pascal-adlib_pad_file.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Enter program name and version.\n");
    SaveFileString(scratch / "other.xml", "<XML_PAD><Program_Name>x</Program_Name></XML_PAD>");
    r = Run({"pad", "import", (scratch / "other.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Selected file is not correct PAD XML.\n");
    r = Run({"pad", "import", (scratch / "missing.xml").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(std::filesystem::exists(home / "Products/Optima SC Inc"));
}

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

TEST_F(PadCliTest, CompanyImport) {
    Ran r = Run({"pad", "company", Pad("dvorka_hstr_pad.xml").string()});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: MindForger (created)\n");
    EXPECT_EQ(Run({"company", "list"}).out, "MindForger\n");
    r = Run({"pad", "company", Pad("dvorka_hstr_pad.xml").string()});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "A company with the name you have entered already exists\n");
}

TEST_F(PadCliTest, ExportChecksFieldsFirst) {
    ASSERT_EQ(Run({"pad", "import", Pad("shellscape_Gmail-Notifier-Plus_pad.xml").string()}).code, 0);
    const std::vector<std::string> product = {"--company", "Shellscape Software", "--product",
                                              "Gmail Notifier Plus"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), product.begin(), product.end());
        return head;
    };
    Ran r = Run(with({"pad", "export", "--out", (scratch / "gmail").string()}));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out,
              "English.Keywords: Keywords must be separated with commas.\n"
              "Application_Icon_URL: An icon must be in GIF or JPG format.\n"
              "Default_Login: A Default login must be set.\n"
              "Default_Password: Default password must be set.\n");
    EXPECT_NE(r.err.find("Not all fields were filled out correctly."), std::string::npos);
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
    EXPECT_EQ(r.out, (scratch / "gmail.xml").string() + "\n");
    const std::string written = ReadBytes(scratch / "gmail.xml");
    EXPECT_EQ(written.substr(0, 41), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n");
    EXPECT_NE(written.find("<MASTER_PAD_EDITOR>PADGen 3.0.3.37 http://www.padgen.org</MASTER_PAD_EDITOR>"),
              std::string::npos);
    EXPECT_NE(written.find("        <Program_Release_Year>2010</Program_Release_Year>\r\n"), std::string::npos);
    EXPECT_NE(written.find("        <Keywords>gmail, notifier</Keywords>\r\n"), std::string::npos);

    r = Run({"pad", "export", "--company", "Nobody", "--product", "X", "--out", "x"});
    EXPECT_EQ(r.code, 2);
}

} // namespace
} // namespace quillon::test
