// Saving a product: byte-exact files, refusals, renames, country rules,
// the import-save flag and the hooks.
#include <gtest/gtest.h>

#include <map>

#include <vector>

#include "CatalogueTestSupport.h"
#include "catalogue/ProductFields.h"
#include "catalogue/ProductFiles.h"

namespace quillon::test {
namespace {

const std::string kCompany = "Norbury Soft";
const std::string kProduct = "Quill Writer";

// Builds the folder a product's files are expected in, Products/<company>/<product> below the
// temporary home, so a test can check files without asking ProductFiles where it wrote them.
std::filesystem::path ProductDir(const TempHome& home, const std::string& product = kProduct) {
    return home / ("Products/" + kCompany + "/" + product);
}

// Each of the nine product files, the company folder's own company.dat and products.dat are
// compared byte for byte with stored references, so any change in tag order, spacing or line
// ending fails here.
TEST(ProductSave, WritesEveryFileByteForByte) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    ProductRecord record = FullRecord();
    // Set beforehand so the test can see a successful Save reset it.
    record.changed = true;
    ASSERT_EQ(files.Save(record), "");

    const auto expected = SourcePath("tests/catalogue/data/full");
    for (const char* name : {"product.dat", "awards.dat", "fastcat.dat", "description.dat", "company.dat",
                             "affiliate.dat", "regkey.dat", "category.dat", "urls.dat"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReadBytes(ProductDir(home) / name), ReadBytes(expected / name));
    }
    // The company folder gets its own company.dat, checked against a separate reference from the
    // copy inside the product folder.
    EXPECT_EQ(ReadBytes(home / ("Products/" + kCompany + "/company.dat")),
              ReadBytes(expected / "company-folder-company.dat"));
    // With a single entry, products.dat holds just the name, with no line break after it.
    EXPECT_EQ(ReadBytes(home / ("Products/" + kCompany + "/products.dat")), "Quill Writer");
    // The normalisation reaches the record too.
    EXPECT_EQ(record.Country, "USA");
    // Save writes its normalised country and state and the stamped Edit_Date back into the record,
    // not only into the files.
    EXPECT_EQ(record.State_Province, "California");
    EXPECT_EQ(record.Edit_Date, "07-03-2024");
    EXPECT_FALSE(record.changed);
}

// A record holding only name and version shows the empty layout: one-line descriptions close their
// tag on the same line, multi-line ones close it on the next line, lines are joined by CRLF and
// the file has no final line break.
TEST(ProductSave, EmptyDescriptionsAndBlocksWriteAdjacentTags) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, "Bare");
    ProductRecord record(DefaultOsList(), DefaultLanguageList());
    record.Program_Name = "Bare";
    record.Program_Version = "1";
    // Set so that no PAD_Imported line is written, which is what keeps product.dat at the 35 lines
    // asserted below.
    record.padImported = true;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(ReadBytes(ProductDir(home, "Bare") / "description.dat"),
              "UTF-8\r\n<English>\r\n<Keywords></Keywords>\r\n<Char_Desc_45></Char_Desc_45>\r\n"
              "<Char_Desc_80></Char_Desc_80>\r\n<Char_Desc_250>\r\n</Char_Desc_250>\r\n"
              "<Char_Desc_450>\r\n</Char_Desc_450>\r\n<Char_Desc_2000>\r\n</Char_Desc_2000>\r\n"
              "</English>");
    const Lines product = LoadLines(ProductDir(home, "Bare") / "product.dat");
    // An imported product carries no PAD_Imported line; unset dates keep
    // their placeholders; unchosen lists are empty.
    ASSERT_EQ(product.size(), 35u);
    // Unset strings write empty tags, while the release day keeps its Day placeholder, a false
    // flag writes N and the size writes 0.
    EXPECT_EQ(product[3], "<Version_Submitted></Version_Submitted>");
    EXPECT_EQ(product[4], "<Program_Type></Program_Type>");
    EXPECT_EQ(product[7], "<Program_Release_Day>Day</Program_Release_Day>");
    EXPECT_EQ(product[13], "<Has_Expire_Info>N</Has_Expire_Info>");
    EXPECT_EQ(product[21], "<File_Size_K>0</File_Size_K>");
    // An empty block still writes its opening and closing tags, each on its own line.
    EXPECT_EQ(product[27], "<Program_Change_Info>");
    EXPECT_EQ(product[28], "</Program_Change_Info>");
    // Defaults from the record constructor reach the files: Code_Type Single and a RegNow
    // commission of 30.
    EXPECT_EQ(LoadLines(ProductDir(home, "Bare") / "regkey.dat")[0], "<Code_Type>Single</Code_Type>");
    EXPECT_EQ(LoadLines(ProductDir(home, "Bare") / "affiliate.dat")[1],
              "<RegNowCommission>30</RegNowCommission>");
}

// Each case must return the same message, leave no Products folder at all and keep changed set;
// "./." is refused exactly like an empty name.
TEST(ProductSave, RefusesWithoutNameOrVersionAndWritesNothing) {
    struct Case {
        std::string name, version;
    };
    for (const Case& c : std::vector<Case>{{"", "1.0"}, {"Tool", ""}, {"", ""}, {"./.", "1.0"}}) {
        SCOPED_TRACE(c.name + "|" + c.version);
        TempHome home;
        ProductFiles files = MakeFiles(home, kCompany, "Tool");
        ProductRecord record;
        record.Program_Name = c.name;
        record.Program_Version = c.version;
        record.changed = true;
        EXPECT_EQ(files.Save(record), "Enter program name and version.");
        // The check comes before any folder is created: not even Products exists afterwards.
        EXPECT_FALSE(std::filesystem::exists(home / "Products"));
        EXPECT_TRUE(record.changed);
    }
}

// A value the files cannot hold as it is (it would read back as something
// else) stops the save with a message naming the field; nothing is written.
TEST(ProductSave, ValuesThatWouldNotReadBackAreRefusedWithAMessage) {
    // A captureless lambda converts to the plain function pointer, so each case is a label, one
    // setter and the expected start of the message.
    struct Case {
        const char* what;
        void (*set)(ProductRecord&);
        const char* message;
    };
    // Messages quote the value with line breaks shown as \n and give what a reader would make of
    // it: tags lose their angle brackets, and a line break in a one-line value becomes a space.
    // Keywords get a shorter message. For folder names a control character is reported in hex with
    // a 1-based position: the NUL is the fifth character of the company name (position 5) and the
    // third of the product name (position 3). The length argument to std::string keeps the
    // embedded NUL.
    const Case cases[] = {
        {"tag in a one-line value", [](ProductRecord& r) { r.Program_Version = "1<Program_Type>Demo"; },
         "Program_Version cannot be stored as it is: \"1<Program_Type>Demo\" would read back as \"1Program_TypeDemo\""},
        {"line break in a one-line value", [](ProductRecord& r) { r.File_Size_Bytes = "12\n34"; },
         "File_Size_Bytes cannot be stored as it is: \"12\\n34\" would read back as \"12 34\""},
        {"closing tag inside its block",
         [](ProductRecord& r) {
             // A block value is refused only when one of its lines is its own closing tag; other
             // tags inside blocks are accepted.
             r.EULA = {"text", "</EULA>", "more"};
         },
         "EULA cannot be stored as it is: \"text\\n</EULA>\\nmore\" would read back as \"text\\n/EULA\\nmore\""},
        {"angle bracket in keywords", [](ProductRecord& r) { r.English.Keywords = u"a<b"; },
         "English.Keywords cannot be stored as it is: it would read back changed"},
        {"NUL in the company name", [](ProductRecord& r) { r.Company_Name = std::string("Evil\0Corp", 9); },
         "Company_Name holds the control character 0x00 at position 5: it cannot name a folder"},
        {"NUL in the product name", [](ProductRecord& r) { r.Program_Name = std::string("To\0ol", 5); },
         "Program_Name holds the control character 0x00 at position 3: it cannot name a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ProductFiles files = MakeFiles(home, kCompany, "Tool");
        ProductRecord record;
        record.Program_Name = "Tool";
        record.Program_Version = "1.0";
        c.set(record);
        record.changed = true;
        const std::string message = files.Save(record);
        // Only the prefix is compared, so a message may carry more text; the whole message is
        // printed on failure.
        EXPECT_EQ(message.substr(0, std::string_view(c.message).size()), c.message) << message;
        EXPECT_FALSE(std::filesystem::exists(ProductDir(home, "Tool")));
        EXPECT_TRUE(record.changed);
    }
}

// What a save accepts reads back as itself, and a second save changes no
// byte: quoted tags in blocks, blanks at the ends of values, descriptions
// (which take the form they are read in).
TEST(ProductSave, AcceptedValuesReadBackAndASecondSaveChangesNothing) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, "Tool");
    ProductRecord record = FullRecord();
    record.Program_Name = "Tool";
    record.padImported = true;
    // Lines that look like the PAD_Imported and Program_Name tags must stay EULA text on reading
    // and not set those fields; the blanks around the third line must survive too.
    record.EULA = {"<PAD_Imported>NO</PAD_Imported>", "<Program_Name>Other</Program_Name>", "  indented  "};
    record.Program_Limitations = "  blanks at both ends  ";
    record.File_Size_Bytes = "1234567";
    // Blank lines and trailing blanks in a description are accepted rather than refused, and Save
    // replaces the value in the record with the form it reads back in.
    record.English.Char_Desc_250 = u"first\n\nsecond  \n\n";
    // This text is exactly 45 characters long, the length the reader keeps for English
    // Char_Desc_45, so it survives unchanged.
    record.English.Char_Desc_45 = u"Exactly forty-five characters, no more, ok...";
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(record.English.Char_Desc_250, u"first\nsecond"); // as it reads back
    const auto folder = ProductDir(home, "Tool");
    // Maps each file name in the product folder to its bytes, so the second save can be compared
    // file by file.
    auto snapshot = [&] {
        std::map<std::string, std::string> bytes;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            bytes[e.path().filename().string()] = ReadBytes(e.path());
        return bytes;
    };
    const auto first = snapshot();
    ProductRecord back(record);
    // The callback is unset before clearing, so clearing the copy runs without it before the files
    // are read back into it.
    back.onClear = nullptr;
    back.ClearProgramData();
    files.OpenProgramData(back);
    EXPECT_TRUE(back.padImported);
    EXPECT_EQ(back.Program_Name, "Tool");
    EXPECT_EQ(back.EULA, record.EULA);
    EXPECT_EQ(back.Program_Limitations, "  blanks at both ends  ");
    EXPECT_EQ(back.English, record.English);
    // A record as read back reports no storage problems, which is what allows it to be saved a
    // second time.
    EXPECT_TRUE(ProductFiles::StorageProblems(back).empty());
    ASSERT_EQ(files.Save(back), "");
    // The second save must reproduce every file byte for byte.
    EXPECT_EQ(snapshot(), first);
}

TEST(ProductSave, RenameDeletesTheOldFolderAndKeepsTheOldListLine) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, "Alpha");
    std::string caption;
    files.hooks.captionChanged = [&](const std::string& name) { caption = name; };
    ProductRecord record = FullRecord();
    record.Program_Name = "Alpha";
    ASSERT_EQ(files.Save(record), "");
    // A file in a subfolder shows that the rename removes the whole old folder, subfolders
    // included.
    WriteLines(ProductDir(home, "Alpha") / "Resume/resume.dat", {"x"});

    record.Program_Name = "Beta";
    ASSERT_EQ(files.Save(record), "");
    // currentProduct follows the new name, and the captionChanged hook receives it.
    EXPECT_EQ(files.currentProduct, "Beta");
    EXPECT_EQ(caption, "Beta");
    EXPECT_FALSE(std::filesystem::exists(ProductDir(home, "Alpha") / "product.dat"));
    EXPECT_FALSE(std::filesystem::exists(ProductDir(home, "Alpha") / "Resume/resume.dat"));
    for (const char* name : {"product.dat", "awards.dat", "fastcat.dat", "description.dat", "company.dat",
                             "affiliate.dat", "regkey.dat", "category.dat", "urls.dat"})
        EXPECT_TRUE(std::filesystem::exists(ProductDir(home, "Beta") / name)) << name;
    // products.dat keeps the old name's line and appends the new name after it.
    EXPECT_EQ(LoadLines(home / ("Products/" + kCompany + "/products.dat")), (Lines{"Alpha", "Beta"}));
}

// "Quill Writer." names the same folder as "Quill Writer", so nothing is renamed: the other files
// there (sites.dat) survive, currentProduct and products.dat stay as they were, and only
// product.dat stores the name with the dot.
TEST(ProductSave, ChangesThatRisRemovesAreNoRename) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    ProductRecord record = FullRecord();
    ASSERT_EQ(files.Save(record), "");
    WriteLines(ProductDir(home) / "sites.dat", {"kept"});

    record.Program_Name = "Quill Writer.";
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(files.currentProduct, kProduct);
    EXPECT_EQ(LoadLines(ProductDir(home) / "sites.dat"), Lines{"kept"});
    EXPECT_EQ(LoadLines(ProductDir(home) / "product.dat")[0], "<Program_Name>Quill Writer.</Program_Name>");
    EXPECT_EQ(LoadLines(home / ("Products/" + kCompany + "/products.dat")), Lines{kProduct});
}

// A change of letter case keeps the folder and its Resume files, while currentProduct and
// product.dat take the new spelling.
TEST(ProductSave, RenameToOtherLetterCaseKeepsTheSharedFolder) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    ProductRecord record = FullRecord();
    ASSERT_EQ(files.Save(record), "");
    WriteLines(ProductDir(home) / "Resume/resume.dat", {"kept"});
    record.Program_Name = "QUILL WRITER";
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(files.currentProduct, "QUILL WRITER");
    EXPECT_EQ(LoadLines(ProductDir(home) / "Resume/resume.dat"), Lines{"kept"});
    EXPECT_EQ(LoadLines(ProductDir(home) / "product.dat")[0], "<Program_Name>QUILL WRITER</Program_Name>");
    // The list already holds the name without regard to case.
    EXPECT_EQ(LoadLines(home / ("Products/" + kCompany + "/products.dat")), Lines{kProduct});
}

// Any country containing England in any case, and gb in any case, becomes United Kingdom, but "Gb
// " with its trailing blank stays as it is, so gb is matched without trimming. The US spellings
// all become USA, and for USA a two-letter state code in any case is expanded (ca gives
// California); full names and unknown states are kept. The same codes stay untouched under any
// other country.
TEST(ProductSave, CountryAndStateRules) {
    struct Case {
        std::string country, state, savedCountry, savedState;
    };
    const std::vector<Case> cases{
        {"England", "Kent", "United Kingdom", "Kent"},
        {"ENGLAND", "", "United Kingdom", ""},
        {"New England Isles", "", "United Kingdom", ""},
        {"gb", "x", "United Kingdom", "x"},
        {"Gb ", "", "Gb ", ""},
        {"us", "ca", "USA", "California"},
        {"United States", "NY", "USA", "New York"},
        {"the united states of america", "tx", "USA", "Texas"},
        {"Usa", "Texas", "USA", "Texas"},
        {"USA", "Nowhere", "USA", "Nowhere"},
        {"United Kingdom", "ca", "United Kingdom", "ca"},
        {"Germany", "ca", "Germany", "ca"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.country + "/" + c.state);
        TempHome home;
        ProductFiles files = MakeFiles(home, kCompany, "Tool");
        ProductRecord record;
        record.Program_Name = "Tool";
        record.Program_Version = "1";
        record.Country = c.country;
        record.State_Province = c.state;
        ASSERT_EQ(files.Save(record), "");
        EXPECT_EQ(record.Country, c.savedCountry);
        EXPECT_EQ(record.State_Province, c.savedState);
        const Lines company = LoadLines(ProductDir(home, "Tool") / "company.dat");
        EXPECT_EQ(company[4], "<State_Province>" + c.savedState + "</State_Province>");
        EXPECT_EQ(company[6], "<Country>" + c.savedCountry + "</Country>");
    }
}

// Records the order in which the save hooks fire; the lambdas capture this, so the log must
// outlive any save that can call them.
struct HookLog {
    std::vector<std::string> calls;
    void Install(ProductFiles& files) {
        files.hooks.saveProductAccounts = [this] { calls.push_back("productAccounts"); };
        files.hooks.saveCompanyAccounts = [this] { calls.push_back("companyAccounts"); };
        files.hooks.saveSites = [this] { calls.push_back("sites"); };
    }
};

// With accountSaveEnabled unset, as after MakeFiles, only the sites hook runs. Once it is set, the
// product accounts run first, then the company accounts, then the sites.
TEST(ProductSave, HooksRunInOrderOnlyWhenAllowed) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    HookLog log;
    log.Install(files);
    ProductRecord record = FullRecord();

    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(log.calls, std::vector<std::string>{"sites"}); // no product opened yet

    log.calls.clear();
    files.accountSaveEnabled = true;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"productAccounts", "companyAccounts", "sites"}));
}

// An import save runs no hooks even with account saving enabled, writes neither awards.dat nor
// fastcat.dat, and writes category.dat with only the two PAD category lines.
TEST(ProductSave, ImportSaveLeavesOutFastCategoryAwardsAndHooks) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    HookLog log;
    log.Install(files);
    files.accountSaveEnabled = true;
    ProductRecord record = FullRecord();
    record.importSave = true;
    record.padImported = true;
    ASSERT_EQ(files.Save(record), "");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_FALSE(std::filesystem::exists(ProductDir(home) / "awards.dat"));
    EXPECT_FALSE(std::filesystem::exists(ProductDir(home) / "fastcat.dat"));
    EXPECT_EQ(ReadBytes(ProductDir(home) / "category.dat"),
              "<PAD_Specific_Category>Utilities</PAD_Specific_Category>\r\n"
              "<Program_Category_Class>Business::Office Suites & Tools</Program_Category_Class>");
    // Program_Type is still written from the record.
    EXPECT_EQ(LoadLines(ProductDir(home) / "product.dat")[4], "<Program_Type>Shareware</Program_Type>");
}

// The failed write surfaces as an IoError exception rather than as a returned message.
TEST(ProductSave, WriteFailureIsPassedOnAndWritesNothing) {
    TempHome home;
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    ProductRecord record = FullRecord();
    ASSERT_EQ(files.Save(record), "");
    const std::string before = ReadBytes(ProductDir(home) / "product.dat");
    // A folder where description.dat belongs cannot be replaced by a file.
    std::filesystem::remove(ProductDir(home) / "description.dat");
    // A non-empty folder now sits where description.dat is written.
    std::filesystem::create_directories(ProductDir(home) / "description.dat/inner");
    record.Program_Version = "9.9";
    record.changed = true;
    EXPECT_THROW(files.Save(record), IoError);
    // The product stays as it was, whole: no file of the failed save landed.
    EXPECT_EQ(ReadBytes(ProductDir(home) / "product.dat"), before);
    EXPECT_TRUE(record.changed);
    for (const auto& e : std::filesystem::directory_iterator(home / "Products"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".save-")) << e.path();
}

// SaveProgramInfo writes only the name, version and Edit_Date lines. The existing lowercase "quill
// writer" entry counts as this product, so products.dat is left unchanged.
TEST(ProductSave, SaveProgramInfoWritesTheMinimalProduct) {
    TempHome home;
    WriteLines(home / ("Products/" + kCompany + "/products.dat"), {"Other", "quill writer"});
    ProductFiles files = MakeFiles(home, kCompany, kProduct);
    ProductRecord record;
    record.Program_Name = kProduct;
    record.Program_Version = "0.9";
    files.SaveProgramInfo(record);
    EXPECT_EQ(ReadBytes(ProductDir(home) / "product.dat"),
              "<Program_Name>Quill Writer</Program_Name>\r\n"
              "<Program_Version>0.9</Program_Version>\r\n<Edit_Date>07-03-2024</Edit_Date>");
    EXPECT_EQ(LoadLines(home / ("Products/" + kCompany + "/products.dat")), (Lines{"Other", "quill writer"}));
}

// Every stored field, the chosen systems and languages, every description
// language with its texts and the PAD-imported state survive save and open.
TEST(ProductSave, SaveAndOpenGiveBackEveryField) {
    // Both values of padImported are run, since only one of them writes a PAD_Imported line.
    for (bool imported : {false, true}) {
        SCOPED_TRACE(imported);
        TempHome home;
        ProductFiles files = MakeFiles(home, kCompany, kProduct);
        ProductRecord record = FullRecord();
        record.padImported = imported;
        ASSERT_EQ(files.Save(record), "");

        ProductRecord back(DefaultOsList(), DefaultLanguageList());
        // The category class list is copied so that the stored Program_Category_Class can be
        // matched against it when opened.
        back.padCategoryClassList = record.padCategoryClassList;
        files.OpenProgramData(back);
        // Every field that AllProductFields lists is compared as text, with its tag named on
        // failure.
        for (const ProductField* field : AllProductFields()) {
            EXPECT_EQ(FieldText(back, *field), FieldText(record, *field)) << field->tag;
        }
        EXPECT_EQ(back.English, record.English);
        EXPECT_EQ(back.furtherLanguages, record.furtherLanguages);
        EXPECT_EQ(back.Program_OS_Support, record.Program_OS_Support);
        EXPECT_EQ(back.Program_Language, record.Program_Language);
        EXPECT_EQ(back.padImported, imported);
        EXPECT_EQ(back.Program_Awards, record.Program_Awards);
        EXPECT_EQ(back.EULA, record.EULA);
    }
}

} // namespace
} // namespace quillon::test
