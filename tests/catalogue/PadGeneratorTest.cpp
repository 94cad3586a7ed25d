// Writing PAD files: the layout line by line, file names, and Create PAD
// with its field checks against a temporary catalogue.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadReader.h"
#include "catalogue/PadXml.h"

namespace quillon::test {
namespace {

// Addresses handed both to PadFileText in the line-by-line test and to the Create PAD generator,
// so every file written here is built from the same pair, and the stored expected file has to
// agree with that pair.
const PadAddresses kAddresses{"http://www.padgen.org", "http://www.asp-shareware.org/pad"};

// Snapshot settings for GetValues: the data folder is the temporary home, keywords are limited to
// 12, and each order service gets a host. PAD generation is switched on here; the Create PAD
// fixture copies these settings and switches it off again.
SnapshotOptions Options(const TempHome& home) {
    SnapshotOptions o;
    o.dataFolder = home.Root();
    o.keywordLimit = 12;
    o.forPadGeneration = true;
    o.regNowOrderHost = "https://www.regnow.com";
    o.regSoftOrderHost = "http://www.regsoft.net";
    o.eSellerateOrderHost = "http://store.esellerate.net";
    o.shareItOrderHost = "http://www.shareit.com";
    return o;
}

// Splits on CR LF only, so a bare LF stays inside a line. The rest after the last CR LF is always
// pushed: "a\r\nb\r\n" gives {"a", "b", ""} and "" gives {""}, so a missing final line end shows
// up as one line fewer.
Lines SplitCrLf(const std::string& text) {
    Lines lines;
    size_t start = 0;
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
        lines.push_back(text.substr(start, at - start));
        // Steps over both bytes of the CR LF; the next search starts here.
        start = at + 2;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// The full product with two further languages, an ampersand in the company
// name, a '<' in the limitations (written as a reference: the file is
// well-formed XML) and Windows Mobile among its systems.
ProductRecord TwoLanguageProduct() {
    ProductRecord r = FullRecord();
    r.Company_Name = "Norbury & Sons";
    r.Program_Limitations = "Demo < 30 days, \"full\" after";
    r.TPA_Member_ID = "T&1";
    // Chosen in the product, yet the first test requires that "Mobile" appears nowhere in the
    // written text.
    ChooseByText(r.Program_OS_Support, "Windows Mobile");
    return r;
}

TEST(PadGenerator, WritesTheExpectedFileLineByLine) {
    TempHome home;
    ProductRecord record = TwoLanguageProduct();
    // GetValues collects the product's values under the snapshot settings, and PadFileText lays
    // them out as the file's text.
    const std::string text = PadFileText(GetValues(record, Options(home)), record, kAddresses);
    // The editor is named with the program's version.
    std::string expectedText = ReadBytes(SourcePath("tests/catalogue/data/pad/two-languages.xml"));
    // The stored file holds a placeholder where the editor's version goes. 9 is the length of
    // "@VERSION@", so exactly the placeholder is replaced by QUILLON_VERSION.
    const size_t version = expectedText.find("@VERSION@");
    ASSERT_NE(version, std::string::npos);
    expectedText.replace(version, 9, QUILLON_VERSION);
    ASSERT_FALSE(expectedText.empty());
    const Lines written = SplitCrLf(text), expected = SplitCrLf(expectedText);
    // Runs to the longer of the two line counts, so a missing or extra line is reported with its
    // 1-based number. When i is past the end of one list it is still inside the other, so the
    // message may index that one. The ASSERT then stops the loop.
    for (size_t i = 0; i < std::max(written.size(), expected.size()); ++i) {
        ASSERT_LT(i, written.size()) << "missing line " << i + 1 << ": " << expected[i];
        ASSERT_LT(i, expected.size()) << "extra line " << i + 1 << ": " << written[i];
        EXPECT_EQ(written[i], expected[i]) << "line " << i + 1;
    }
    // The per-line loop points at the first differing line. This comparison of the whole text also
    // covers the line ends that the split removed.
    EXPECT_EQ(text, expectedText) << "every line ends with CR LF, the last one included";
    EXPECT_EQ(text.find("Mobile"), std::string::npos);
}

// Each case pairs an input with the text XmlText must return. The five markup characters become
// references, and form feed and other low control bytes vanish while tab, CR and LF stay. The last
// three cases cover multi-byte UTF-8 that is kept, a sequence that is dropped and a lone byte that
// is replaced.
TEST(PadGenerator, ValuesAsXmlText) {
    struct Case {
        std::string in, out;
    };
    for (const Case& c : std::vector<Case>{
             {"<fast> & \"safe\" 'quick'", "&lt;fast&gt; &amp; &quot;safe&quot; &apos;quick&apos;"},
             {"page\fbreak\x01\x1F", "pagebreak"},
             {"tab\tline\r\nend", "tab\tline\r\nend"},
             {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
             {"\xEF\xBF\xBE\xEF\xBF\xBF", ""},
             {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},
         }) {
        // The input is printed on failure to tell the cases apart.
        EXPECT_EQ(XmlText(c.in), c.out) << c.in;
    }
}

// Whatever the product holds, the file is well-formed XML, and what it
// holds comes back: "<fast>" is written as &lt;fast&gt; and read as <fast>.
TEST(PadGenerator, WrittenFilesAreWellFormedAndReadBack) {
    TempHome home;
    ProductRecord record = TwoLanguageProduct();
    // Markup characters in a one-line field: the file must still parse and must carry them as
    // references.
    record.Program_Name = "<fast> & \"safe\"";
    // Form feed and vertical tab in EULA lines must not reach the file. On reading back, the two
    // lines come out as one, joined by a blank.
    record.EULA = {"Section 1\f", "\x0BSection 2 <b>"};
    record.English.Char_Desc_450 = u"Line <one>\fand\nline two \u0001";
    // Blanks around a language name. The name is written as its own element tag, so it has to be
    // trimmed, giving "<German>" on a line of its own.
    record.furtherLanguages[0].language = " German ";
    record.furtherLanguages[0].Char_Desc_2000 = u"Lang";
    record.ASP_Member_Number = "A&B<1>";
    const std::string text = PadFileText(GetValues(record, Options(home)), record, kAddresses);
    std::string error;
    // The parser fills error when the text is not well-formed, and it is printed with the failure.
    ASSERT_TRUE(PadXml::Parse(text, &error)) << error;
    EXPECT_NE(text.find("<Program_Name>&lt;fast&gt; &amp; &quot;safe&quot;</Program_Name>"),
              std::string::npos);
    EXPECT_NE(text.find("<ASP_Member_Number>A&amp;B&lt;1&gt;</ASP_Member_Number>"), std::string::npos);
    EXPECT_NE(text.find("\r\n<German>\r\n"), std::string::npos);

    // A fresh record with the default OS and language lists, so only the written text can give it
    // values.
    ProductRecord back(DefaultOsList(), DefaultLanguageList());
    ApplyPadText(back, PreparePadText(text));
    EXPECT_EQ(back.Program_Name, "<fast> & \"safe\"");
    EXPECT_EQ(back.EULA, Lines{"Section 1 Section 2 <b>"});
    // The form feed, the trailing blank and the control character are gone on the way back, so
    // "Line <one>" and "and" meet directly.
    EXPECT_EQ(back.English.Char_Desc_450, u"Line <one>and\nline two");
    EXPECT_EQ(back.ASP_Member_Number, "A&B<1>");
    ASSERT_FALSE(back.furtherLanguages.empty());
    EXPECT_EQ(back.furtherLanguages[0].language, "German");
}

// ChangeInfoLine joins the entries with a blank. It first adds a period to an entry that ends in
// neither '.' nor ',', and the last entry gets none. "Faster, smaller" is followed by ". ", but
// "Fixed printing." and "One," only by the blank. No entries give "".
TEST(PadGenerator, RecentChangesAsOneLine) {
    EXPECT_EQ(ChangeInfoLine({}), "");
    EXPECT_EQ(ChangeInfoLine({"Bug fixes"}), "Bug fixes");
    EXPECT_EQ(ChangeInfoLine({"Fixed printing.", "New export", "Faster, smaller", "Done"}),
              "Fixed printing. New export. Faster, smaller. Done");
    EXPECT_EQ(ChangeInfoLine({"One,", "two"}), "One, two");
}

TEST(PadGenerator, FileNames) {
    // Punctuation, quotes and slashes are dropped and blanks become underscores. "My Tool: Pro
    // 2.0" loses ':' and '.' and becomes "My_Tool_Pro_20", and then ".xml" is added.
    EXPECT_EQ(SuggestedPadFileName("My Tool: Pro 2.0"), "My_Tool_Pro_20.xml");
    EXPECT_EQ(SuggestedPadFileName("A \"b\" 'c', d/e\\f"), "A_b_c_def.xml");
    // ".xml" is added only when the last path component does not already end in it, letter case
    // ignored. A ".xml" in a folder name does not count.
    EXPECT_EQ(WithXmlExtension("/tmp/pads/test"), "/tmp/pads/test.xml");
    EXPECT_EQ(WithXmlExtension("/tmp/pads/test.XML"), "/tmp/pads/test.XML");
    EXPECT_EQ(WithXmlExtension("/tmp/x.xml/test"), "/tmp/x.xml/test.xml") << "the folder does not count";
}

// Create PAD against an empty catalogue in a temporary home, with one open record that catalogue
// and generator share.
class CreatePadTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so home and files exist before the catalogue and
    // generator that refer to them.
    CreatePadTest()
        : files(MakeFiles(home, "", "")),
          record(DefaultOsList(), DefaultLanguageList()),
          catalogue(files, record),
          generator(files, record, catalogue) {
        catalogue.ShowProductTab();
        generator.snapshotOptions = Options(home);
        generator.snapshotOptions.forPadGeneration = false;
        generator.addresses = kAddresses;
    }

    // Creates company and product through the catalogue so their folders exist, then copies values
    // into the shared record and saves it. The record's onClear is kept across the assignment,
    // which would otherwise replace it with the one values carries. A failed ASSERT returns from
    // this helper and marks the test failed.
    void SaveProduct(const ProductRecord& values) {
        ASSERT_TRUE(catalogue.NewCompany("Norbury Soft").done);
        ASSERT_TRUE(catalogue.NewProduct(values.Program_Name, values.Program_Version).done);
        const auto onClear = record.onClear;
        record = values;
        record.onClear = onClear;
        ASSERT_EQ(files.Save(record), "");
    }

    TempHome home;
    ProductFiles files;
    ProductRecord record;
    Catalogue catalogue;
    PadGenerator generator;
};

// With no product saved, Prepare is not ready and gives no message, and Write then throws instead
// of writing.
TEST_F(CreatePadTest, NothingWithoutProducts) {
    const PadGenerator::Prepared p = generator.Prepare();
    EXPECT_FALSE(p.ready);
    EXPECT_EQ(p.message, "");
    EXPECT_THROW(generator.Write(home / "x.xml"), std::logic_error);
}

TEST_F(CreatePadTest, FlaggedFieldsStopIt) {
    // FullRecord leaves out the 2000 descriptions for English and German, a 450 for Japanese and
    // two affiliate company IDs, so Prepare flags them in this order with kNotAllFields.
    SaveProduct(FullRecord());
    const PadGenerator::Prepared p = generator.Prepare();
    EXPECT_FALSE(p.ready);
    EXPECT_EQ(p.message, PadGenerator::kNotAllFields);
    const std::vector<FlaggedField> expected = {
        {"English.Char_Desc_2000", "2000 Chars Description must be entered."},
        {"German.Char_Desc_2000", "2000 Chars Description must be entered."},
        {"Japanese.Char_Desc_450", "450 Chars Description must be entered."},
        {"ShareItCompanyAff", "A ShareIt! Company ID must be entered in xxxxx format."},
        {"ESellerateCompanyAff", "A eSellerate Company ID must be entered in STRxxxxxxxxx format."},
    };
    EXPECT_EQ(p.flagged, expected);
    // Even when not ready, Prepare suggests a file name from the program name and creates the PAD
    // Files folder, but Write refuses and leaves no file.
    EXPECT_EQ(p.suggestedName, "Quill_Writer.xml");
    EXPECT_TRUE(std::filesystem::is_directory(home / "PAD Files"));
    EXPECT_THROW(generator.Write(home / "x.xml"), std::logic_error);
    EXPECT_FALSE(std::filesystem::exists(home / "x.xml"));
}

TEST_F(CreatePadTest, WritesTheSelectedProduct) {
    ProductRecord values = TwoLanguageProduct();
    // Supplies each field that the previous test saw flagged.
    values.English.Char_Desc_2000 = u"Long";
    values.furtherLanguages[0].Char_Desc_2000 = u"Lang";
    values.furtherLanguages[1].Char_Desc_450 = u"\u4e2d";
    values.Application_Icon_URL = "http://www.example.com/icon.gif";
    values.ShareItCompanyAff = "88";
    values.ESellerateCompanyAff = "STR77";
    values.Program_Limitations = "Demo for 30 days"; // a '<' cannot be stored in product.dat
    SaveProduct(values);
    record.ClearProgramData(); // Create PAD opens the product itself

    const PadGenerator::Prepared p = generator.Prepare();
    // On failure, the first flagged field and its error are printed.
    ASSERT_TRUE(p.ready) << (p.flagged.empty() ? "" : p.flagged[0].field + ": " + p.flagged[0].error);
    EXPECT_EQ(p.initialFolder, home / "PAD Files");
    // Write adds ".xml" to "test" and returns the path it wrote.
    const auto written = generator.Write(p.initialFolder / "test");
    EXPECT_EQ(written, home / "PAD Files/test.xml");

    ProductRecord back(DefaultOsList(), DefaultLanguageList());
    // Reading the file back confirms that it carries the saved product, both further languages
    // included.
    ApplyPadText(back, ReadPadFile(written));
    EXPECT_EQ(back.Program_Name, "Quill Writer");
    EXPECT_EQ(back.Company_Name, "Norbury & Sons");
    EXPECT_EQ(back.English.Char_Desc_2000, u"Long");
    ASSERT_EQ(back.furtherLanguages.size(), 2u);
    EXPECT_EQ(back.furtherLanguages[1].Char_Desc_450, u"\u4e2d");
    EXPECT_EQ(back.ESellerateCompanyAff, "STR77");
    // The generated file is recorded nowhere.
    ProductRecord stored(DefaultOsList(), DefaultLanguageList());
    files.OpenProgramData(stored);
    EXPECT_EQ(stored.Upload_PAD_Location, values.Upload_PAD_Location);
}

} // namespace
} // namespace quillon::test
