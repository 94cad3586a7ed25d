// Text outside the data folder's code page, met through quillon-cli in
// CP1252 and CP1251 data folders: names are converted in the folder's code
// page, a character it lacks is refused with its name, and PAD import
// refuses names it cannot store and lists the other fields that lost
// characters. Every case checks what is on disk afterwards.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <map>

#include "CatalogueTestSupport.h"
#include "tests/support/CliRunner.h"

extern char** environ;

namespace quillon::test {
namespace {

using Ran = CliResult;

// Ends every refusal message that Refusal builds and every "lost:" line in
// PadImportListsTheFieldsThatLostCharacters, so a change to how the setting is named shows up in
// all of them at once.
constexpr const char* kSetting = " (the Code_Page setting in Prefs.ini)";

// "Тест Софт 株式会社" and friends, as UTF-8.
constexpr const char* kCyrillicJapanese =
    "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 \xD0\xA1\xD0\xBE\xD1\x84\xD1\x82 "
    "\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A\xE7\xA4\xBE";
// The test expects kRomashka to be stored under CP1251 as the bytes of kRomashka1251, and refused
// under CP1252 with U+041E in the message; the first two cases of
// CompanyNamesAreConvertedInTheFoldersCodePage pin both outcomes.
constexpr const char* kRomashka =
    "\xD0\x9E\xD0\x9E\xD0\x9E \xD0\xA0\xD0\xBE\xD0\xBC\xD0\xB0\xD1\x88\xD0\xBA\xD0\xB0";
constexpr const char* kRomashka1251 = "\xCE\xCE\xCE \xD0\xEE\xEC\xE0\xF8\xEA\xE0";
// kSociete and kSociete1252 are the same kind of pair for CP1252; under CP1251 the name is refused
// with U+00E9 in the message.
constexpr const char* kSociete = "Soci\xC3\xA9t\xC3\xA9";
constexpr const char* kSociete1252 = "Soci\xE9t\xE9";
// Fits neither code page: each refusal built on it names U+682A, and where it is kept, as in
// non-English fields, its UTF-8 bytes are expected unchanged.
constexpr const char* kKabushiki = "\xE6\xA0\xAA\xE5\xBC\x8F\xE4\xBC\x9A\xE7\xA4\xBE"; // 株式会社

// Each test gets two fresh folders. home is the data folder that every command runs against.
// scratch holds the input PAD files, so they never show up in what Catalogue reads back.
class CodePageCliTest : public ::testing::Test {
protected:
    // Replaces the whole of Prefs.ini with the Code_Page element alone, so it must run before the
    // command it is meant to steer; the loops call it again for each case after clearing Products.
    void UseCodePage(const std::string& codePage) {
        SaveFileString(home / "Prefs.ini", "<Code_Page>" + codePage + "</Code_Page>");
    }

    Ran Run(std::vector<std::string> args) {
        // --home goes first, ahead of the subcommand, so callers pass only the command words.
        args.insert(args.begin(), {"--home", home.Root().string()});
        return RunCli(std::move(args), scratch);
    }

    // Every file of the catalogue, by its path relative to Products/.
    std::map<std::string, std::string> Catalogue() const {
        std::map<std::string, std::string> files;
        std::error_code ec;
        // The error_code form stops a missing Products folder from throwing. A refused first
        // command leaves no such folder, and the empty map then stands for "nothing was saved";
        // the before/after map comparisons rely on this too.
        if (!std::filesystem::exists(home / "Products", ec)) return files;
        for (const auto& e : std::filesystem::recursive_directory_iterator(home / "Products"))
            if (e.is_regular_file())
                files[std::filesystem::relative(e.path(), home / "Products").string()] = ReadBytes(e.path());
        return files;
    }

    // The bytes of the one file of that name in the catalogue (folder names
    // are not looked at: how they are spelled on disk is not the point here).
    std::string OnlyFile(const std::string& name) const {
        std::string found;
        int count = 0;
        for (const auto& [path, bytes] : Catalogue())
            if (std::filesystem::path(path).filename() == name) {
                found = bytes;
                ++count;
            }
        // The check does not stop the test. With no match, the empty string is returned and the
        // caller's comparison fails as well; with several matches, the last one in path order is
        // kept.
        EXPECT_EQ(count, 1) << name;
        return found;
    }

    // The bytes of the file in the product folder of the named product (UTF-8,
    // as folder names are on disk).
    std::string ProductFile(const std::string& product, const std::string& name) const {
        for (const auto& [path, bytes] : Catalogue()) {
            const std::filesystem::path p(path);
            // Only the immediate parent folder is compared with product, so a product of the same
            // name under another company would also match; the first one in path order wins.
            if (p.filename() == name && p.parent_path().filename() == product) return bytes;
        }
        ADD_FAILURE() << "no " << name << " of " << product;
        return {};
    }

    // Builds a minimal PAD document with one company, one product at version 1.0 and a download
    // URL. extra is pasted verbatim between Program_Info and Web_Info, so it can carry more
    // Company_Info or Program_Info sections; names are inserted without XML escaping.
    std::filesystem::path WritePad(const std::string& name, const std::string& company,
                                   const std::string& product, const std::string& extra = {}) {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            "<XML_DIZ_INFO>\n"
            "<Company_Info>\n"
            "<Company_Name>" +
            company +
            "</Company_Name>\n"
            "</Company_Info>\n"
            "<Program_Info>\n"
            "<Program_Name>" +
            product +
            "</Program_Name>\n"
            "<Program_Version>1.0</Program_Version>\n"
            "</Program_Info>\n" +
            extra +
            "<Web_Info><Download_URLs>\n"
            "<Primary_Download_URL>http://example.test/p.zip</Primary_Download_URL>\n"
            "</Download_URLs></Web_Info>\n"
            "</XML_DIZ_INFO>\n";
        // The file goes under scratch, so a second call with the same name replaces the earlier
        // file.
        const auto path = scratch / name;
        SaveFileString(path, xml);
        return path;
    }

    TempHome home;
    TempHome scratchHome;
    // Initialized from scratchHome, which must stay declared above it, because members are
    // constructed in declaration order.
    std::filesystem::path scratch = scratchHome.Root();
};

// For example, Refusal("the company name", "\xD0\x9E", "U+041E", "CP1252") gives the name, a
// colon, the quoted bytes, then "(U+041E) cannot be stored in the code page CP1252" followed by
// kSetting. Callers add the "quillon-cli: " prefix or the PAD import's trailing period themselves.
std::string Refusal(const std::string& what, const std::string& quoted, const std::string& code,
                    const std::string& codePage) {
    return what + ": \"" + quoted + "\" (" + code + ") cannot be stored in the code page " + codePage +
           kSetting;
}

// Six cases cross three names with the two code pages. A stored case checks the exact bytes of
// company.dat and that company list returns the original UTF-8. A refused case checks exit code 2,
// the message and an empty catalogue.
TEST_F(CodePageCliTest, CompanyNamesAreConvertedInTheFoldersCodePage) {
    struct Case {
        const char* codePage;
        const char* name; // UTF-8
        // A null stored marks a refusal. In that case lacking holds the UTF-8 bytes of the
        // character the message quotes, and number holds its code point as the message prints it.
        const char* stored; // code page bytes; nullptr: refused
        const char* lacking; // the refused character and its number
        const char* number;
    };
    const Case cases[] = {
        {"CP1251", kRomashka, kRomashka1251, nullptr, nullptr},
        {"CP1252", kRomashka, nullptr, "\xD0\x9E", "U+041E"},
        {"CP1252", kSociete, kSociete1252, nullptr, nullptr},
        {"CP1251", kSociete, nullptr, "\xC3\xA9", "U+00E9"},
        {"CP1251", kKabushiki, nullptr, "\xE6\xA0\xAA", "U+682A"},
        {"CP1252", kKabushiki, nullptr, "\xE6\xA0\xAA", "U+682A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.name);
        // Each case starts with no Products folder, so a company left by an earlier case cannot
        // clash and a refused case can require an empty catalogue.
        std::filesystem::remove_all(home / "Products");
        UseCodePage(c.codePage);
        const Ran r = Run({"company", "add", c.name});
        if (c.stored) {
            ASSERT_EQ(r.code, 0) << r.err;
            // The whole file is compared, so company.dat must hold only the Company_Name element,
            // in code-page bytes rather than UTF-8.
            EXPECT_EQ(OnlyFile("company.dat"), "<Company_Name>" + std::string(c.stored) + "</Company_Name>");
            EXPECT_EQ(Run({"company", "list"}).out, std::string(c.name) + "\n");
        } else {
            EXPECT_EQ(r.code, 2);
            EXPECT_EQ(r.err,
                      "quillon-cli: " + Refusal("the company name", c.lacking, c.number, c.codePage) + "\n");
            EXPECT_TRUE(Catalogue().empty());
        }
    }
}

// Under CP1251, the product name and the English fields are converted to the code page while the
// German keywords stay in UTF-8. A set and a new that each need a character CP1251 lacks must then
// both be refused without touching any file.
TEST_F(CodePageCliTest, ProductNamesAndEnglishDescriptionsFollowTheCodePage) {
    UseCodePage("CP1251");
    ASSERT_EQ(Run({"company", "add", kRomashka}).code, 0);
    // "Тест" as product name, Cyrillic English keywords: all in 1251.
    const std::string test = "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82";
    Ran r = Run({"product", "new", "--company", kRomashka, "--name", test, "--version", "1.0"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Both assignments go in one set command. The German one holds kKabushiki, which CP1251 cannot
    // hold, yet the command succeeds.
    r = Run({"product", "set", "--company", kRomashka, "--product", test,
             "English.Keywords=" + test + ", " + test, std::string("German.Keywords=") + kKabushiki + ", x"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The product name must appear in product.dat as four code-page bytes, not as the eight UTF-8
    // bytes of test.
    EXPECT_NE(ProductFile(test, "product.dat").find("<Program_Name>\xD2\xE5\xF1\xF2</Program_Name>"),
              std::string::npos);
    const std::string descriptions = ProductFile(test, "description.dat");
    EXPECT_NE(descriptions.find("<Keywords>\xD2\xE5\xF1\xF2, \xD2\xE5\xF1\xF2</Keywords>"),
              std::string::npos);
    EXPECT_NE(descriptions.find(std::string("<Keywords>") + kKabushiki + ", x</Keywords>"),
              std::string::npos);

    // The English descriptions are stored in the code page: what it lacks is
    // refused, and nothing is saved.
    const auto before = Catalogue();
    // Country=x is acceptable on its own. Because the command is refused as a whole, Country must
    // not be saved either, and the map comparison below shows that no file changed.
    r = Run({"product", "set", "--company", kRomashka, "--product", test, "Country=x",
             std::string("English.Char_Desc_45=") + kSociete});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err,
              "quillon-cli: " + Refusal("English.Char_Desc_45", "\xC3\xA9", "U+00E9", "CP1251") + "\n");
    EXPECT_EQ(Catalogue(), before);
    // Product names are refused the same way, with "the product name" in place of a field path.
    r = Run({"product", "new", "--company", kRomashka, "--name", kSociete, "--version", "1.0"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "quillon-cli: " + Refusal("the product name", "\xC3\xA9", "U+00E9", "CP1251") + "\n");
    EXPECT_EQ(Catalogue(), before);
}

// Each case runs pad import and then pad company on the same file. err holds the full expected
// message of pad import: one Refusal line per field, Program_Name before Company_Name, then
// "Nothing was imported."
TEST_F(CodePageCliTest, PadImportRefusesNamesTheCodePageCannotHold) {
    struct Case {
        const char* codePage;
        std::string company;
        std::string product;
        std::string err; // empty: imported
    };
    const Case cases[] = {
        {"CP1252", kCyrillicJapanese, "Tool",
         Refusal("Company_Name", "\xD0\xA2", "U+0422", "CP1252") + ".\nNothing was imported.\n"},
        {"CP1251", kCyrillicJapanese, "Tool",
         Refusal("Company_Name", "\xE6\xA0\xAA", "U+682A", "CP1251") + ".\nNothing was imported.\n"},
        {"CP1252", "Acme", "Ab \xD0\x96\xD1\x83\xD0\xBA",
         Refusal("Program_Name", "\xD0\x96", "U+0416", "CP1252") + ".\nNothing was imported.\n"},
        {"CP1252", kRomashka, kKabushiki,
         Refusal("Program_Name", "\xE6\xA0\xAA", "U+682A", "CP1252") + ".\n" +
             Refusal("Company_Name", "\xD0\x9E", "U+041E", "CP1252") + ".\nNothing was imported.\n"},
        {"CP1251", kRomashka, "\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.codePage) + " " + c.company + " / " + c.product);
        std::filesystem::remove_all(home / "Products");
        UseCodePage(c.codePage);
        const auto pad = WritePad("pad.xml", c.company, c.product);
        // pad company reads only the company name, so its expectation is derived from err. It is
        // not refused when the message begins with Program_Name; otherwise the message is cut to
        // start at the Company_Name line. In the fourth case this drops the Program_Name line and
        // keeps the Company_Name refusal and the closing sentence.
        for (const char* command : {"import", "company"}) {
            const Ran r = Run({"pad", command, pad.string()});
            const bool companyOnly = std::string(command) == "company";
            // The company import looks at the company name only.
            const bool refused = !c.err.empty() && !(companyOnly && c.err.rfind("Program_Name", 0) == 0);
            if (refused) {
                // PAD refusals exit with 1, unlike the 2 that company add returns, and leave
                // Products empty.
                EXPECT_EQ(r.code, 1) << command;
                std::string expected = c.err;
                if (companyOnly && expected.find("\nCompany_Name") != std::string::npos)
                    expected = expected.substr(expected.find("\nCompany_Name") + 1);
                EXPECT_EQ(r.err, expected) << command;
                EXPECT_TRUE(Catalogue().empty()) << command;
            } else if (!companyOnly) {
                // Only pad import of an accepted case is checked here; a pad company run that is
                // not refused, as in the third and last cases, has no expectation.
                ASSERT_EQ(r.code, 0) << r.err;
                EXPECT_EQ(r.out,
                          "company: " + c.company + " (created)\nproduct: " + c.product + " 1.0 (created)\n");
                // Only the last case reaches this line; products.dat must hold the product name in
                // CP1251 bytes and nothing else.
                EXPECT_EQ(OnlyFile("products.dat"), "\xD2\xE5\xF1\xF2");
            }
        }
    }
}

// Under CP1252, the existing product Alpha of Acme must survive two --overwrite imports whose
// product names hold Cyrillic or Japanese characters. Each import is refused with a Program_Name
// message and exit code 1, and no file changes.
TEST_F(CodePageCliTest, ASecondNonLatinNameDoesNotOverwriteTheFirst) {
    UseCodePage("CP1252");
    ASSERT_EQ(Run({"pad", "import", WritePad("a.xml", "Acme", "Alpha").string()}).code, 0);
    const auto before = Catalogue();
    for (const std::string& name :
         {std::string("\xD0\x91\xD0\xB5\xD1\x82\xD0\xB0"), std::string(kKabushiki)}) {
        // Both passes write b.xml, so the second replaces the first input file.
        const Ran r = Run({"pad", "import", "--overwrite", WritePad("b.xml", "Acme", name).string()});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("Program_Name: "), std::string::npos) << r.err;
        EXPECT_EQ(Catalogue(), before);
    }
    // A product list line starts with the name, a tab and the version, so the first nine
    // characters show that Alpha is still present at 1.0.
    EXPECT_EQ(Run({"product", "list", "--company", "Acme"}).out.substr(0, 9), "Alpha\t1.0");
}

// The extra sections mix fields that fit CP1252, fields that do not, and non-English fields kept
// in UTF-8. Unlike names, these are imported with exit code 0. Each affected field gets one
// "lost:" line naming the first character it lost and how many characters became "?";
// Program_Language instead drops the languages that hold such characters.
TEST_F(CodePageCliTest, PadImportListsTheFieldsThatLostCharacters) {
    UseCodePage("CP1252");
    const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"; // Москва
    const std::string privet = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"; // Привет
    // The literals are split after \x escapes because a hex escape takes every hex digit that
    // follows it: "\x9Fe" would be read as a single escape.
    const std::string extra =
        "<Company_Info>\n"
        "<Address_2>Stra\xC3\x9F"
        "e 1</Address_2>\n" // fits 1252
        "<City_Town>" +
        moskva +
        "</City_Town>\n"
        "</Company_Info>\n"
        "<Program_Info>\n"
        "<Program_Language>English,\xC4\x8C"
        "esky,German</Program_Language>\n"
        "<Program_System_Requirements>none</Program_System_Requirements>\n"
        "</Program_Info>\n"
        "<Program_Descriptions>\n"
        "<English>\n"
        "<Keywords>quill, pen</Keywords>\n"
        "<Char_Desc_45>" +
        privet +
        " world</Char_Desc_45>\n"
        "<Char_Desc_80>Eighty</Char_Desc_80>\n"
        "</English>\n"
        "<German>\n"
        "<Keywords>" +
        std::string(kKabushiki) +
        ", x</Keywords>\n"
        "<Char_Desc_45>a</Char_Desc_45>\n"
        "<Char_Desc_80>b</Char_Desc_80>\n"
        "<Char_Desc_250>c</Char_Desc_250>\n"
        "<Char_Desc_450>d</Char_Desc_450>\n"
        "<Char_Desc_2000>" +
        std::string(kKabushiki) +
        "</Char_Desc_2000>\n"
        "</German>\n"
        "</Program_Descriptions>\n"
        "<Permissions>\n"
        "<EULA>Use it \xE6\xA0\xAA</EULA>\n"
        "</Permissions>\n";
    const Ran r = Run({"pad", "import", WritePad("lossy.xml", "Acme", "Quill", extra).string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string lost = " cannot be stored in the code page CP1252" + std::string(kSetting);
    EXPECT_EQ(r.out,
              "company: Acme (created)\n"
              "product: Quill 1.0 (created)\n"
              "lost: City_Town: \"\xD0\x9C\" (U+041C)" +
                  lost +
                  "; 6 characters were replaced by \"?\"\n"
                  "lost: Program_Language: \"\xC4\x8C\" (U+010C)" +
                  lost +
                  "; the languages holding such characters were left out\n"
                  "lost: English.Char_Desc_45: \"\xD0\x9F\" (U+041F)" +
                  lost +
                  "; 6 characters were replaced by \"?\"\n"
                  "lost: EULA: \"\xE6\xA0\xAA\" (U+682A)" +
                  lost + "; 1 character was replaced by \"?\"\n");

    const std::string company = ProductFile("Quill", "company.dat");
    EXPECT_NE(company.find("<City_Town>??"
                           "??"
                           "??"
                           "</City_Town>"),
              std::string::npos)
        << company;
    // The Address_2 character must be stored as a single code-page byte; the literal is split
    // again so that e is not read as part of the escape.
    EXPECT_NE(company.find("<Address_2>Stra\xDF"
                           "e 1</Address_2>"),
              std::string::npos)
        << company;
    const std::string product = ProductFile("Quill", "product.dat");
    // The language holding U+010C is removed together with its comma, and the other two keep their
    // order.
    EXPECT_NE(product.find("<Program_Language>English,German</Program_Language>"), std::string::npos)
        << product;
    EXPECT_NE(product.find("Use it ?"), std::string::npos) << product;
    const std::string descriptions = ProductFile("Quill", "description.dat");
    EXPECT_NE(descriptions.find("<Char_Desc_45>?????? world</Char_Desc_45>"), std::string::npos)
        << descriptions;
    // Further languages are stored in UTF-8: nothing of them is lost.
    EXPECT_NE(descriptions.find(std::string("<Keywords>") + kKabushiki + ", x</Keywords>"),
              std::string::npos);
    // product get returns the German text as stored, in UTF-8, and the English text with the
    // question marks that the import left in place.
    const Ran got = Run({"product", "get", "--company", "Acme", "--product", "Quill", "German.Char_Desc_2000",
                         "English.Char_Desc_45"});
    EXPECT_EQ(got.out,
              std::string("German.Char_Desc_2000=") + kKabushiki + "\nEnglish.Char_Desc_45=?????? world\n");
}

} // namespace
} // namespace quillon::test
