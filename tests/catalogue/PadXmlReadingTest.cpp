// Well-formed PAD files are read as XML: CDATA sections, references decoded
// once, values spanning lines, blanks inside tags, comments; files that are
// not well-formed keep the line reading.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/PadReader.h"
#include "catalogue/PadXml.h"
#include "core/text/CodePage.h"

namespace quillon::test {
namespace {

// Wraps a body in an XML declaration and the XML_DIZ_INFO root with CRLF line ends, as PAD files
// are written. The declared encoding is what the code-page test changes; the body bytes are passed
// through as given.
std::string Pad(const std::string& body, const std::string& encoding = "UTF-8") {
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n<XML_DIZ_INFO>\r\n" + body +
           "\r\n</XML_DIZ_INFO>\r\n";
}

// Builds a record over the default system and language lists, then prepares and applies the bytes.
// Losses may be null, so tests that are not about lost characters simply ignore them.
ProductRecord Read(const std::string& bytes, PadLosses* losses = nullptr) {
    ProductRecord record(DefaultOsList(), DefaultLanguageList());
    ApplyPadText(record, PreparePadText(bytes), losses);
    return record;
}

TEST(PadXmlReading, PlainValuesAsXmlGivesThem) {
    struct Case {
        const char* what;
        std::string body;
        std::string name; // Program_Name as stored (code page)
    };
    // The "decoded once" row shows that "&amp;lt;" becomes "&lt;" and stays there rather than
    // going on to "<". The "numeric" row's expected bytes are the code-page form of the two
    // references, since Program_Name is stored in the code page.
    const Case cases[] = {
        {"CDATA", "<Program_Name><![CDATA[Quill & <Writer>]]></Program_Name>", "Quill & <Writer>"},
        {"entities", "<Program_Name>&lt;fast&gt; &amp; &quot;safe&quot;</Program_Name>", "<fast> & \"safe\""},
        {"decoded once", "<Program_Name>&amp;lt;b&amp;gt;</Program_Name>", "&lt;b&gt;"},
        {"numeric", "<Program_Name>Caf&#233; &#x20AC;5</Program_Name>",
         "Caf\xE9 \x80"
         "5"},
        {"blank in tags", "<Program_Name >Quill</Program_Name >", "Quill"},
        {"attribute", "<Program_Name lang=\"en\">Quill</Program_Name>", "Quill"},
        {"comment inside", "<Program_Name>Qu<!-- note -->ill</Program_Name>", "Quill"},
        {"self-closing", "<Program_Name/>", ""},
        {"trimmed", "<Program_Name>  Quill </Program_Name>", "Quill"},
        {"spanning lines", "<Program_Name>\r\n   Quill\r\n   Writer\r\n</Program_Name>", "Quill Writer"},
        {"tag text in a value", "<Program_Name>&lt;EULA&gt;x</Program_Name>", "<EULA>x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProductRecord r = Read(Pad(c.body));
        EXPECT_EQ(r.Program_Name, c.name);
        // EULA stays empty in every row, including "tag text in a value", so decoded "<EULA>"
        // inside a value never opens the EULA section.
        EXPECT_TRUE(r.EULA.empty());
    }
}

TEST(PadXmlReading, DescriptionsPermissionsAndOrderPage) {
    const ProductRecord r = Read(Pad(
        "<Program_Descriptions>\r\n<English>\r\n"
        "<Keywords><![CDATA[fast, <small>]]></Keywords>\r\n"
        "<Char_Desc_45>&lt;fast&gt; editor</Char_Desc_45>\r\n"
        "<Char_Desc_80>A\r\n  B</Char_Desc_80>\r\n"
        "<Char_Desc_2000><![CDATA[First & foremost\r\nSecond line]]></Char_Desc_2000>\r\n"
        "</English >\r\n<German><Keywords>a, b</Keywords><Char_Desc_45>k</Char_Desc_45>"
        "<Char_Desc_80>m</Char_Desc_80><Char_Desc_250>l</Char_Desc_250><Char_Desc_450>&#x2603;</Char_Desc_450>"
        "<Char_Desc_2000>g</Char_Desc_2000></German>\r\n</Program_Descriptions>\r\n"
        "<EULA>Line one\r\nLine &lt;two&gt;</EULA>\r\n"
        "<Application_Order_URL>http://www.regnow.com/softsell/nph-softsell.cgi?item=123-4&amp;x=1"
        "</Application_Order_URL>"));
    EXPECT_EQ(r.English.Keywords, u"fast, <small>");
    EXPECT_EQ(r.English.Char_Desc_45, u"<fast> editor");
    EXPECT_EQ(r.English.Char_Desc_80, u"A   B") << "one line, as the line reading makes it";
    // The CRLF inside the CDATA section is stored as a single "\n" in the wide description.
    EXPECT_EQ(r.English.Char_Desc_2000, u"First & foremost\nSecond line");
    ASSERT_EQ(r.furtherLanguages.size(), 1u);
    EXPECT_EQ(r.furtherLanguages[0].language, "German");
    // The wide description fields keep a character from a numeric reference, even one that
    // Program_Name's code page could not hold.
    EXPECT_EQ(r.furtherLanguages[0].Char_Desc_450, u"\u2603");
    // EULA is kept as separate lines, with references decoded in each line.
    EXPECT_EQ(r.EULA, (Lines{"Line one", "Line <two>"}));
    // "&amp;" in the URL is decoded once, and the affiliate field below is taken from the item=
    // parameter of the decoded URL.
    EXPECT_EQ(r.Application_Order_URL, "http://www.regnow.com/softsell/nph-softsell.cgi?item=123-4&x=1");
    EXPECT_EQ(r.RegNowAff, "123-4");
}

// Program_Name holds code-page bytes, so a byte in a declared single-byte encoding comes back
// unchanged.
TEST(PadXmlReading, CodePagesAndCharactersTheCodePageLacks) {
    // A file in a declared single-byte encoding.
    EXPECT_EQ(Read(Pad("<Program_Name>Caf\xE9</Program_Name>", "windows-1252")).Program_Name, "Caf\xE9");
    EXPECT_EQ(Read(Pad("<Program_Name>Caf\xE9</Program_Name>", "ISO-8859-1")).Program_Name, "Caf\xE9");

    // A character the code page cannot hold is never replaced silently: the
    // field is named with the character.
    PadLosses losses;
    // Each loss records the field it happened in and the character that was lost, which the
    // message then names.
    Read(Pad("<Company_WebSite_URL>http://&#x4E2D;.example/</Company_WebSite_URL>"), &losses);
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0].field, "Company_WebSite_URL");
    EXPECT_NE(UnconvertibleMessage(losses[0].lost.first).find("U+4E2D"), std::string::npos)
        << UnconvertibleMessage(losses[0].lost.first);
    // PrescanPad reports a lost program name on its own, before any record is filled.
    const PadNames names = PrescanPad(PreparePadText(Pad("<Program_Name>&#x4E2D;</Program_Name>")));
    EXPECT_TRUE(names.programNameLost.Any());
}

TEST(PadXmlReading, FilesThatAreNotWellFormedKeepTheLineReading) {
    // A bare ampersand and an unclosed element: not XML.
    const std::string bytes =
        Pad("<Program_Name>A & B</Program_Name>\r\n<Program_Version>2.0</Program_Version>\r\n"
            "<Application_Icon_URL>");
    // A false xml flag selects the line reading, which keeps the bare ampersand as literal text.
    EXPECT_FALSE(PreparePadText(bytes).xml);
    const ProductRecord r = Read(bytes);
    EXPECT_EQ(r.Program_Name, "A & B");
    EXPECT_EQ(r.Program_Version, "2.0");
    // The same wrapper with well-formed content is read as XML, so the wrapper itself never forces
    // the line reading.
    EXPECT_TRUE(PreparePadText(Pad("<Program_Name>A</Program_Name>")).xml);

    std::string error;
    EXPECT_FALSE(PadXml::Parse("<a><b></a>", &error));
    // rfind with position 0 only matches at the start, so this checks that the error begins with
    // the line number.
    EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
}

// A DOCTYPE's entities are not expanded (no entity bombs, no outside files).
TEST(PadXmlReading, DocumentTypeEntitiesAreNotExpanded) {
    const std::string bytes =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE XML_DIZ_INFO [<!ENTITY a \"AAAAAAAAAA\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY ext SYSTEM \"file:///etc/passwd\">]>\n"
        "<XML_DIZ_INFO><Program_Name>x&b;&ext;</Program_Name></XML_DIZ_INFO>";
    // Only the literal text survives. Both the internal and the external entity reference yield
    // nothing.
    EXPECT_EQ(Read(bytes).Program_Name, "x");
}

} // namespace
} // namespace quillon::test
