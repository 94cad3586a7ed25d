// The public PAD files under tests/catalogue/pads: each one imports into a
// catalogue, the values it visibly holds land in the product, and the PAD
// file generated from the imported product imports back to the same product.
#include <gtest/gtest.h>

#include <algorithm>

#include "CatalogueTestSupport.h"
#include "catalogue/Catalogue.h"
#include "catalogue/PadGenerator.h"
#include "catalogue/PadImport.h"
#include "catalogue/PadReader.h"
#include "catalogue/PadXml.h"
#include "catalogue/RecordExamination.h"
#include "catalogue/ProductFields.h"
#include "core/text/CodePage.h"

namespace quillon::test {
namespace {

// Lists the `.xml` names (not full paths) in the pads folder. Directory iteration order is
// unspecified, so the names are sorted: test instances run in a stable order, and
// `SoundFilesPassWithoutEdits` can compare against an alphabetical list.
std::vector<std::string> PadFiles() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(SourcePath("tests/catalogue/pads")))
        if (e.path().extension() == ".xml") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Every test builds its record here, so each import sees the same default OS and language lists
// and the category class list read from `padclass.txt`.
ProductRecord NewRecord() {
    ProductRecord r(DefaultOsList(), DefaultLanguageList());
    r.padCategoryClassList = LoadLines(SourcePath("data/defaults/resources/padclass.txt"));
    return r;
}

// --- An independent look at the file: the text between <Tag> and </Tag> ---

std::string Lower(std::string s) {
    // Only ASCII letters change and the length stays the same, so an offset found in the lowered
    // copy also points into the original text. Bytes of UTF-8 sequences pass through unchanged.
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Blank runs (line breaks included) become one blank; trimmed.
std::string Collapse(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Leading blanks are dropped because nothing is added while `out` is empty, so " a \r\n  b
        // " becomes "a b".
        const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The predefined and numeric entities, as a reader of the file sees them
// (references to '<' and '>' stay, the line reading cannot hold them).
std::string Entities(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto starts = [&](std::string_view s) { return text.substr(i, s.size()) == s; };
        // Each named entity is consumed whole (5 or 6 bytes) and scanning resumes right after it.
        if (starts("&amp;")) {
            out += '&';
            i += 5;
            continue;
        }
        if (starts("&quot;")) {
            out += '"';
            i += 6;
            continue;
        }
        if (starts("&apos;")) {
            out += '\'';
            i += 6;
            continue;
        }
        // A numeric reference is decoded only if a ';' follows and the code point lies in [0x20,
        // 0xD800) and is not '<' or '>'. Otherwise the loop falls through and copies the '&' as a
        // plain byte.
        if (starts("&#")) {
            const size_t semi = text.find(';', i);
            const bool hex = i + 2 < text.size() && (text[i + 2] == 'x' || text[i + 2] == 'X');
            if (semi != std::string_view::npos) {
                // The digits start after "&#" (decimal) or "&#x" (hex). With "&#xE9;" the digits
                // are "E9", parsed in base 16.
                const std::string digits(text.substr(i + (hex ? 3 : 2), semi - i - (hex ? 3 : 2)));
                // If the digits are not a number, `strtol` gives 0, which fails the range check
                // below, so the reference stays literal.
                const long cp = std::strtol(digits.c_str(), nullptr, hex ? 16 : 10);
                if (cp >= 0x20 && cp != '<' && cp != '>' && cp < 0xD800) {
                    // One UTF-16 unit is enough here because the range check keeps the code point
                    // below the surrogates.
                    out += WideToUtf8(std::u16string(1, static_cast<char16_t>(cp)));
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += text[i++];
    }
    return out;
}

// The last value of <tag> in text (between the opening and the closing
// tag), or nothing when the element is missing or self-closing.
std::optional<std::string> LastValue(const std::string& text, const std::string& tag) {
    // Tags match without regard to case. Because `Lower` keeps the length, `at` and `end` can
    // slice the original text directly.
    const std::string lower = Lower(text);
    const std::string open = "<" + Lower(tag) + ">", close = "</" + Lower(tag) + ">";
    // `rfind` picks the last opening tag, and the closing tag is searched only after it. A tag
    // with attributes or a self-closing "<Tag/>" never matches "<tag>", so it gives nothing.
    const size_t at = lower.rfind(open);
    if (at == std::string::npos) return std::nullopt;
    const size_t end = lower.find(close, at);
    if (end == std::string::npos) return std::nullopt;
    const size_t from = at + open.size();
    // Blanks are collapsed before entities are decoded, so "  A &amp;  B " becomes "A &amp; B" and
    // then "A & B".
    return Entities(Collapse(std::string_view(text).substr(from, end - from)));
}

// The file's text together with whether it was read as UTF-8. `AsCodePage` uses the flag to put
// expected values in the same form as the product's narrow fields.
struct RealPad {
    std::string bytes; // UTF-8 (or code page) text after the byte-order mark
    bool utf8 = false;
};

// `utf8` comes from the same preparation that the import applies to these bytes.
RealPad Load(const std::string& name) {
    RealPad pad;
    pad.bytes = PadFileBytes(ReadBytes(SourcePath("tests/catalogue/pads/" + name)));
    pad.utf8 = PreparePadText(pad.bytes).utf8;
    return pad;
}

// Narrow product fields are compared in code-page form. A UTF-8 file's value is converted first,
// while a code-page file's bytes are used unchanged.
std::string AsCodePage(const RealPad& pad, const std::string& value) {
    return pad.utf8 ? Utf8ToCodePage(value) : value;
}

// Each instance receives one file name from the pads folder.
class RealPadFile : public ::testing::TestWithParam<std::string> {};

// What the editor's checks flag in the product a file imports into.
std::vector<FlaggedField> FlaggedAfterImport(const std::string& name) {
    // A fresh record, so the flags reflect only what this one file imports.
    ProductRecord record = NewRecord();
    ApplyPadText(record, ReadPadFile(SourcePath("tests/catalogue/pads/" + name)));
    return ExamineRecord(record);
}

TEST_P(RealPadFile, VisibleValuesLandInTheProduct) {
    const RealPad pad = Load(GetParam());
    ProductRecord record = NewRecord();
    // The import reads the same bytes `Load` prepared, so `LastValue` and the importer see the
    // same text.
    ApplyPadText(record, PreparePadText(pad.bytes));

    struct Plain {
        std::string tag;
        std::string ProductRecord::*field;
        bool trimmed;
    };
    const std::vector<Plain> plain = {
        {"Program_Name", &ProductRecord::Program_Name, true},
        {"Program_Version", &ProductRecord::Program_Version, true},
        {"Company_Name", &ProductRecord::Company_Name, true},
        {"Company_WebSite_URL", &ProductRecord::Company_WebSite_URL, false},
        {"Address_1", &ProductRecord::Address_1, false},
        {"City_Town", &ProductRecord::City_Town, false},
        {"Country", &ProductRecord::Country, false},
        {"Contact_First_Name", &ProductRecord::Contact_First_Name, false},
        {"Contact_Email", &ProductRecord::Contact_Email, false},
        {"Author_Email", &ProductRecord::Author_Email, false},
        {"Support_Email", &ProductRecord::Support_Email, false},
        {"General_Phone", &ProductRecord::General_Phone, false},
        {"Program_System_Requirements", &ProductRecord::Program_System_Requirements, false},
        {"Limitations", &ProductRecord::Program_Limitations, false},
        {"Expire_Count", &ProductRecord::Expire_Count, false},
        {"Application_Info_URL", &ProductRecord::Application_Info_URL, false},
        {"Application_Order_URL", &ProductRecord::Application_Order_URL, false},
        {"Application_Screenshot_URL", &ProductRecord::Application_Screenshot_URL, false},
        {"Application_XML_File_URL", &ProductRecord::Application_XML_File_URL, false},
        {"Primary_Download_URL", &ProductRecord::Primary_Download_URL, false},
        {"Secondary_Download_URL", &ProductRecord::Secondary_Download_URL, false},
    };
    // Only tags that appear in the file are compared, and at least 5 must appear. Without that
    // floor, a file that `LastValue` cannot read would pass with nothing checked.
    int compared = 0;
    for (const Plain& p : plain) {
        const auto value = LastValue(pad.bytes, p.tag);
        if (!value) continue;
        ++compared;
        // The product value is collapsed too, so blank runs kept by the import don't count as a
        // difference.
        EXPECT_EQ(Collapse(record.*p.field), AsCodePage(pad, *value)) << p.tag;
    }
    EXPECT_GE(compared, 5) << "the file should show some of the plain fields";

    // The English descriptions.
    const std::string lower = Lower(pad.bytes);
    // The English block runs from the first "<english>" to the first "</english>". Searching only
    // inside it keeps another language's same-named tags from being taken as the last value.
    const size_t from = lower.find("<english>"), to = lower.find("</english>");
    if (from != std::string::npos && to != std::string::npos) {
        const std::string english = pad.bytes.substr(from, to - from);
        struct Desc {
            std::string tag;
            std::u16string DescriptionSet::*member;
        };
        for (const Desc& d : std::vector<Desc>{{"Keywords", &DescriptionSet::Keywords},
                                               {"Char_Desc_45", &DescriptionSet::Char_Desc_45},
                                               {"Char_Desc_80", &DescriptionSet::Char_Desc_80},
                                               {"Char_Desc_450", &DescriptionSet::Char_Desc_450}}) {
            const auto value = LastValue(english, d.tag);
            if (!value) continue;
            // A code-page file's value is widened with `ToWide`, and a UTF-8 file's value is
            // decoded as UTF-8, so both sides end up as UTF-16.
            std::u16string expected = pad.utf8 ? Utf8ToWide(*value) : ToWide(*value);
            // The comparison only holds while the file's text fits the 450-unit field.
            if (d.tag == "Char_Desc_450" && expected.size() > 450) continue; // cut on import
            // The stored UTF-16 text goes through UTF-8 so that the same `Collapse` can be applied
            // before comparing.
            EXPECT_EQ(Utf8ToWide(Collapse(WideToUtf8(record.English.*d.member))), expected) << d.tag;
        }
    }
}

TEST_P(RealPadFile, ImportsIntoTheCatalogue) {
    // A temporary home, so the `Products` folder checked below belongs only to this test.
    TempHome home;
    ProductFiles files = MakeFiles(home, "", "");
    ProductRecord record = NewRecord();
    Catalogue catalogue(files, record);
    // The product tab is shown before `PadImport` is built over the same files, record and
    // catalogue.
    catalogue.ShowProductTab();
    PadImport import(files, record, catalogue);
    const auto path = SourcePath("tests/catalogue/pads/" + GetParam());

    // The callback answers yes to any question the first import asks.
    const PadImportOutcome first = import.ImportPad(path, [](const std::string&) { return true; });
    // The names are prescanned from the file independently. The version is read from the record
    // after the import has filled it.
    const PadNames names = PrescanPad(ReadPadFile(path));
    // With no company name or no version, the import must refuse: not done, a message given, and
    // no `Products` folder created.
    if (names.companyName.empty() || record.Program_Version.empty()) {
        EXPECT_FALSE(first.done);
        EXPECT_FALSE(first.message.empty());
        EXPECT_FALSE(std::filesystem::exists(home / "Products"));
        return;
    }
    // `ASSERT` here because the checks that follow index the product list.
    ASSERT_TRUE(first.done) << first.message;
    EXPECT_TRUE(first.productCreated);
    ASSERT_EQ(catalogue.Products().size(), 1u);
    EXPECT_EQ(catalogue.Products()[0].name, record.Program_Name);

    // A second import of the same file asks and overwrites the product.
    std::string question;
    // The captured question must name the product's current version, and the product count stays
    // 1, which shows the product was overwritten rather than added.
    const PadImportOutcome second = import.ImportPad(path, [&](const std::string& q) {
        question = q;
        return true;
    });
    EXPECT_TRUE(second.done) << second.message;
    EXPECT_FALSE(second.productCreated);
    EXPECT_NE(question.find("Current Version: " + record.Program_Version), std::string::npos);
    EXPECT_EQ(catalogue.Products().size(), 1u);
}

// What a product looks like after a trip through a generated file: the
// values the format writes in another form (one-line texts, placeholders,
// dashes, the keyword limit, Windows Mobile left out).
ProductRecord AfterGeneration(ProductRecord r) {
    // The generated file holds change info as a single line built by `ChangeInfoLine`.
    if (!r.Program_Change_Info.empty()) r.Program_Change_Info = {ChangeInfoLine(r.Program_Change_Info)};
    // Joins lines with single blanks and adds no blank after an empty line. {"a", "", "b"} becomes
    // {"a b"}, and lines that are all empty become no lines.
    auto oneLine = [](const Lines& lines) {
        std::string out;
        for (const auto& line : lines) {
            out += line;
            if (!out.empty() && out.back() != ' ') out += ' ';
        }
        if (!out.empty() && out.back() == ' ') out.pop_back();
        return out.empty() ? Lines{} : Lines{out};
    };
    r.Distribution_Permissions = oneLine(r.Distribution_Permissions);
    r.EULA = oneLine(r.EULA);
    // An empty cost reads back as "0", and empty address, city or zip read back as "-".
    if (r.Program_Cost_Dollars.empty()) r.Program_Cost_Dollars = "0";
    for (std::string* dash : {&r.Address_1, &r.City_Town, &r.Zip_Postal_Code})
        if (dash->empty()) *dash = "-";
    // If any of the three expiry parts is still a placeholder, all three read back as
    // placeholders.
    if (r.Expire_Day == "Day" || r.Expire_Month == "Month" || r.Expire_Year == "Year") {
        r.Expire_Day = "Day";
        r.Expire_Month = "Month";
        r.Expire_Year = "Year";
    }
    // Windows Mobile is unchosen if it is present. `FindNoCase` gives a negative value when it is
    // absent.
    const int mobile = r.Program_OS_Support.FindNoCase("Windows Mobile");
    if (mobile >= 0) r.Program_OS_Support.Choose(static_cast<size_t>(mobile), false);
    // Only the first 12 keywords survive in every language.
    r.English.Keywords = FirstItems(r.English.Keywords, 12);
    for (auto& set : r.furtherLanguages) set.Keywords = FirstItems(set.Keywords, 12);
    return r;
}

TEST_P(RealPadFile, GeneratedFileImportsBackToTheSameProduct) {
    // The snapshot is made for generation, with its data folder inside the temporary home.
    TempHome home;
    SnapshotOptions options;
    options.dataFolder = home.Root();
    options.forPadGeneration = true;
    const PadAddresses addresses{"http://editor.example", "http://format.example"};

    ProductRecord first = NewRecord();
    // `ReadPadFile` produces the first product from the real file. The second product comes from
    // the generated text.
    ApplyPadText(first, ReadPadFile(SourcePath("tests/catalogue/pads/" + GetParam())));
    const std::string generated = PadFileText(GetValues(first, options), first, addresses);
    ProductRecord second = NewRecord();
    ApplyPadText(second, PreparePadText(generated));

    const ProductRecord expected = AfterGeneration(first);
    // Fields of the `Derived`, `PadImported` and `FastCategory` kinds are skipped. Every other
    // field must equal the value predicted by `AfterGeneration`.
    for (const ProductField* field : AllProductFields()) {
        if (field->kind == FieldKind::Derived || field->kind == FieldKind::PadImported ||
            field->kind == FieldKind::FastCategory)
            continue;
        EXPECT_EQ(FieldText(second, *field), FieldText(expected, *field)) << field->tag;
    }
    // Description sets are compared whole, in every language.
    EXPECT_EQ(second.English, expected.English);
    EXPECT_EQ(second.furtherLanguages, expected.furtherLanguages);

    // And the file of the second product is the same file.
    EXPECT_EQ(PadFileText(GetValues(second, options), second, addresses), generated);
}

// Imported as it is and written out again, a file meets the editor's
// checks exactly as its data does: the trip flags nothing new, https://
// addresses and PNG images are never what is flagged, and the written file
// is well-formed XML that imports back.
TEST_P(RealPadFile, ExportPassesTheChecksItsDataPasses) {
    // The generated text here uses empty addresses.
    TempHome home;
    SnapshotOptions options;
    options.dataFolder = home.Root();
    options.forPadGeneration = true;
    ProductRecord first = NewRecord();
    ApplyPadText(first, ReadPadFile(SourcePath("tests/catalogue/pads/" + GetParam())));
    // These are the flags the imported data raises before any export.
    const std::vector<FlaggedField> flagged = FlaggedAfterImport(GetParam());
    for (const FlaggedField& f : flagged) {
        EXPECT_EQ(f.error.find("must begin with"), std::string::npos) << f.field << ": " << f.error;
        EXPECT_EQ(f.error.find("An icon must be"), std::string::npos) << f.field;
        EXPECT_EQ(f.error.find("A screenshot must be"), std::string::npos) << f.field;
    }
    const std::string generated = PadFileText(GetValues(first, options), first, {});
    std::string error;
    // The export must parse as XML before it is imported again.
    ASSERT_TRUE(PadXml::Parse(generated, &error)) << error;
    ProductRecord second = NewRecord();
    ApplyPadText(second, PreparePadText(generated));
    // The list must be equal, in the same order, so the trip neither adds nor removes a flag.
    EXPECT_EQ(ExamineRecord(second), flagged);
}

INSTANTIATE_TEST_SUITE_P(Pads, RealPadFile, ::testing::ValuesIn(PadFiles()),
                         [](const ::testing::TestParamInfo<std::string>& file) {
                             // Test names drop the 4-character ".xml" suffix and turn each
                             // non-alphanumeric byte into '_', so "a-b.xml" becomes "a_b". The
                             // cast to `unsigned char` keeps `isalnum` defined for bytes above
                             // 127.
                             std::string name;
                             for (char c : file.param.substr(0, file.param.size() - 4))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// Adding or removing a file under `pads` changes this count.
TEST(RealPadFiles, AllThere) { EXPECT_EQ(PadFiles().size(), 32u); }

// The files whose data meets every check of the editor, https:// addresses
// and PNG images included: they export without any field edited.
TEST(RealPadFiles, SoundFilesPassWithoutEdits) {
    // `PadFiles` is sorted, so `passing` comes out in the alphabetical order of the expected list.
    std::vector<std::string> passing;
    for (const std::string& name : PadFiles())
        if (FlaggedAfterImport(name).empty()) passing.push_back(name);
    EXPECT_EQ(passing,
              (std::vector<std::string>{
                  "DANTravisD_PAD_files_pad_file.xml", "antiprism_antiprism_pad_file.xml",
                  "hunterbeanland_AutoVer_InstallPackage_pad_file.xml", "palchukovsky_TunnelEx_pad.xml",
                  "pponec_jworksheet_docs_pad.xml", "teamextension_memoryrestart_pad.xml"}));
}

} // namespace
} // namespace quillon::test
