// The PAD 4.0 field rules: values the format's own documentation
// names as good and bad, whole files with their findings, and files that
// are not XML.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/PadValidator.h"

namespace quillon::test {
namespace {

// The result of `Passes` is discarded. The loop only requires that every rule can be evaluated on
// the empty text without failing.
TEST(PadValidator, HoldsEveryPublishedRule) {
    EXPECT_EQ(PadValidator::Rules().size(), 95u);
    for (const PadRule& rule : PadValidator::Rules()) {
        // Every expression compiles and decides on the empty text.
        (void)PadValidator::Passes(rule, "");
    }
}

TEST(PadValidator, GoodAndBadValuesOfTheDocumentation) {
    // One value checked against the rule of `field`, and whether it must pass.
    struct Case {
        const char* field;
        std::string value;
        bool passes;
    };
    // Many cases sit on a boundary: `Company_Name` fails at 1 and at 41 characters, `Char_Desc_45`
    // passes at 45 and fails at 46, and `EULA` passes at 20000 and fails at 20001. An empty value
    // passes for optional fields such as `Sales_Phone` but fails for `Program_Name`.
    // `Program_Release_Month` needs two digits, so "4" fails while "01" passes. The `City_Town`
    // case checks that a UTF-8 multibyte sequence is accepted.
    const std::vector<Case> cases = {
        {"MASTER_PAD_VERSION", "4.0", true},
        {"MASTER_PAD_VERSION", "four", false},
        {"Company_Name", "Acme", true},
        {"Company_Name", "A", false},
        {"Company_Name", std::string(41, 'x'), false},
        {"Country", "United Kingdom", true},
        {"Country", "U.K.", false},
        {"Address_1", "12 High St., #4", true},
        {"Address_1", "P.O. Box <5>", false},
        {"City_Town", "M\xC3\xBCnchen", true},
        {"Company_WebSite_URL", "https://acme.example", true},
        {"Company_WebSite_URL", "www.acme.example", false},
        {"Author_Email", "me@acme.example", true},
        {"Author_Email", "me@acme", false},
        {"Sales_Phone", "+1 (555) 123-4567", true},
        {"Sales_Phone", "", true},
        {"Sales_Phone", "555-12", false},
        {"Sales_Phone", "call us", false},
        {"Program_Name", "Quill", true},
        {"Program_Name", "", false},
        {"Program_Name", "Tab\there", false},
        {"Program_Version", "1.0.2-beta_3", true},
        {"Program_Version", "v 1.0", false},
        {"Program_Version", "1234567890123456", false},
        {"Program_Release_Month", "01", true},
        {"Program_Release_Month", "12", true},
        {"Program_Release_Month", "4", false},
        {"Program_Release_Month", "13", false},
        {"Program_Release_Day", "31", true},
        {"Program_Release_Day", "32", false},
        {"Program_Release_Year", "2026", true},
        {"Program_Release_Year", "1899", false},
        {"Program_Cost_Dollars", "19.95", true},
        {"Program_Cost_Dollars", "", true},
        {"Program_Cost_Dollars", "19,95", false},
        {"Program_Cost_Dollars", "$5", false},
        {"Program_Cost_Other_Code", "EUR", true},
        {"Program_Cost_Other_Code", "eur", false},
        {"Program_Type", "Freeware", true},
        {"Program_Type", "Open-Source", false},
        {"Program_Release_Status", "Minor Update", true},
        {"Program_Release_Status", "Stable", false},
        {"Program_OS_Support", "Win7 x32,Win7 x64,Linux", true},
        {"Program_OS_Support", "Win2000, WinXP, Mac OS X", true},
        {"Program_OS_Support", "Win11,Win10,MS-DOS", true},
        {"Program_OS_Support", "Windows 7", false},
        {"Program_OS_Support", "macOS 14+", false},
        {"Program_Language", "English,German", true},
        {"Program_Language", "English, Russian", false},
        {"File_Size_Bytes", "12345", true},
        {"File_Size_Bytes", "12", false},
        {"Has_Expire_Info", "y", true},
        {"Has_Expire_Info", "yes", false},
        {"Expire_Based_On", "Either/Or", true},
        {"Expire_Based_On", "Weeks", false},
        {"Program_Specific_Category", "Utilities", true},
        {"Program_Specific_Category", "Utility", false},
        {"Char_Desc_45", std::string(45, 'a'), true},
        {"Char_Desc_45", std::string(46, 'a'), false},
        {"Char_Desc_80", "two\nlines", false},
        {"Char_Desc_2000", "two\nlines", true},
        {"Char_Desc_2000", "<b>bold</b>", false},
        {"Keywords", "fast, small", true},
        {"EULA", std::string(20000, 'x'), true},
        {"EULA", std::string(20001, 'x'), false},
        {"Application_Info_URL", "https://acme.example/tool", true},
        {"Application_Info_URL", "ftp://acme.example/tool", false},
        {"Application_Icon_URL", "https://acme.example/i.png", true},
        {"Application_Icon_URL", "https://acme.example/i.jpeg", false},
        {"Application_Screenshot_URL", "http://acme.example/s.gif", true},
        {"Application_Screenshot_URL", "http://acme.example/shot", false},
        {"Application_XML_File_URL", "https://acme.example/pad.xml", true},
        {"Application_XML_File_URL", "https://acme.example/pad.txt", false},
        {"Primary_Download_URL", "https://acme.example/tool.apk", true},
        {"Primary_Download_URL", "ftp://acme.example/tool.tar.gz", true},
        {"Primary_Download_URL", "http://acme.example/download.php", false},
        {"Secondary_Download_URL", "", true},
        {"ASP_Member", "N", true},
        {"Program_OS_Support", std::string(6000, ','), false},
    };
    // `ASSERT` stops at an unknown field name instead of dereferencing null. The message shows the
    // field and the quoted value.
    for (const Case& c : cases) {
        const PadRule* rule = PadValidator::RuleOf(c.field);
        ASSERT_NE(rule, nullptr) << c.field;
        EXPECT_EQ(PadValidator::Passes(*rule, c.value), c.passes) << c.field << " \"" << c.value << "\"";
    }
}

// The file is well-formed and holds English and German descriptions. Each finding is a deliberate
// fault: month "4", a category not from the list, a 46-character German description, a `.bmp`
// icon, and no `Program_Name`. `Country` "UK" is not among them.
TEST(PadValidator, FindingsOfAFile) {
    const std::string bytes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<XML_DIZ_INFO>\n"
        " <MASTER_PAD_VERSION_INFO><MASTER_PAD_VERSION>4.0</MASTER_PAD_VERSION></MASTER_PAD_VERSION_INFO>\n"
        " <Company_Info><Company_Name>Acme</Company_Name><City_Town>Leeds</City_Town><Country>UK</Country>\n"
        "  <Company_WebSite_URL>https://acme.example</Company_WebSite_URL>\n"
        "  <Contact_Info><Author_First_Name>Ann</Author_First_Name><Author_Last_Name>Lee</Author_Last_Name>\n"
        "   <Author_Email>ann@acme.example</Author_Email><Contact_First_Name>Ann</Contact_First_Name>\n"
        "   <Contact_Last_Name>Lee</Contact_Last_Name><Contact_Email>ann@acme.example</Contact_Email></Contact_Info>\n"
        "  <Support_Info><Sales_Email>sales@acme.example</Sales_Email><Support_Email>help@acme.example</Support_Email>\n"
        "   <General_Email>info@acme.example</General_Email></Support_Info></Company_Info>\n"
        " <Program_Info><Program_Version>1.0</Program_Version><Program_Release_Month>4</Program_Release_Month>\n"
        "  <Program_Release_Day>01</Program_Release_Day><Program_Release_Year>2024</Program_Release_Year>\n"
        "  <Program_Type>Freeware</Program_Type><Program_Release_Status>Beta</Program_Release_Status>\n"
        "  <Program_Install_Support>Install Only</Program_Install_Support>\n"
        "  <Program_OS_Support>Win10</Program_OS_Support><Program_Language>English</Program_Language>\n"
        "  <File_Info><File_Size_Bytes>1000</File_Size_Bytes><File_Size_K>1</File_Size_K><File_Size_MB>0.01</File_Size_MB></File_Info>\n"
        "  <Expire_Info><Has_Expire_Info>N</Has_Expire_Info></Expire_Info>\n"
        "  <Program_Category_Class>Utilities::Others</Program_Category_Class></Program_Info>\n"
        " <Program_Descriptions><English><Char_Desc_45>ok</Char_Desc_45></English>\n"
        "  <German><Char_Desc_45>" +
        std::string(46, 'x') +
        "</Char_Desc_45></German></Program_Descriptions>\n"
        " <Web_Info><Application_URLs><Application_Info_URL>https://acme.example/q</Application_Info_URL>\n"
        "  <Application_Screenshot_URL>https://acme.example/s.png</Application_Screenshot_URL>\n"
        "  <Application_Icon_URL>https://acme.example/i.bmp</Application_Icon_URL>\n"
        "  <Application_XML_File_URL>https://acme.example/pad.xml</Application_XML_File_URL></Application_URLs>\n"
        "  <Download_URLs><Primary_Download_URL>https://acme.example/q.zip</Primary_Download_URL></Download_URLs></Web_Info>\n"
        " <ASP><ASP_Member>N</ASP_Member></ASP>\n"
        "</XML_DIZ_INFO>\n";
    // Findings appear in file order, with missing fields after the present ones. A finding from a
    // non-English description carries its language as a prefix, such as "German.Char_Desc_45".
    const PadFindings findings = PadValidator::Validate(bytes);
    std::vector<std::string> lines;
    for (const PadFinding& f : findings) lines.push_back(PadValidator::FindingLine(f));
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  "Program_Release_Month: \"4\" breaks the PAD 4.0 rule for Release month: 2 digits 01-12",
                  "Program_Category_Class: \"Utilities::Others\" breaks the PAD 4.0 rule for "
                  "Category: class and subclass: Category class identifier, must be selected from list",
                  "German.Char_Desc_45: \"" + std::string(46, 'x') +
                      "\" breaks the PAD 4.0 rule for 45 character description: Single "
                      "line (no breaks, no HTML) text string 0-45 characters",
                  "Application_Icon_URL: \"https://acme.example/i.bmp\" breaks the PAD 4.0 rule for "
                  "Icon URL: URL http or https:// + 2-120 characters with extension gif, jpg, or png",
                  "Program_Name: missing; the PAD 4.0 rule for Program name: Text string 1-40 characters",
              }));
    ASSERT_FALSE(findings.empty());
    EXPECT_EQ(findings[0].line, 11);
}

TEST(PadValidator, FilesThatAreNoPadXml) {
    // The bare '&' makes the text ill-formed XML. That yields exactly one finding, charged to the
    // root element.
    PadFindings f = PadValidator::Validate("<XML_DIZ_INFO><Program_Name>A & B</Program_Name></XML_DIZ_INFO>");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].field, "XML_DIZ_INFO");
    // `rfind(prefix, 0) == 0` checks that the message begins with `kNotXml` followed by the line
    // where parsing failed.
    EXPECT_EQ(f[0].message.rfind(std::string(PadValidator::kNotXml) + " (line 1: ", 0), 0u) << f[0].message;
    // Well-formed XML with another root is reported by name as a single finding.
    f = PadValidator::Validate("<Other/>");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].message, "the root element is Other, not XML_DIZ_INFO");
}

} // namespace
} // namespace quillon::test
