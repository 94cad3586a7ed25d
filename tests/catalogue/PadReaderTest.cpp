// Reading PAD files into the product record: the element mapping, the
// description block, multi-line values, order page identifiers and the
// encodings PAD files come in.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/PadReader.h"
#include "catalogue/ProductEncodings.h"
#include "core/text/CodePage.h"

namespace quillon::test {
namespace {

// A PAD file around the given lines (CR LF between lines).
std::string PadFile(const std::vector<std::string>& body, bool utf8Declaration = true) {
    // With utf8Declaration false the declaration names Windows-1252, so the bytes are read as that
    // code page.
    std::string text = utf8Declaration ? "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                                       : "<?xml version=\"1.0\" encoding=\"Windows-1252\" ?>\r\n";
    text += "<XML_DIZ_INFO>\r\n";
    for (const auto& line : body) text += line + "\r\n";
    text += "</XML_DIZ_INFO>\r\n";
    return text;
}

// Reads bytes the way a file is read: a fresh record with the default OS and language lists,
// PreparePadText works out the text, and ApplyPadText fills the record.
ProductRecord Read(const std::string& bytes) {
    ProductRecord record(DefaultOsList(), DefaultLanguageList());
    ApplyPadText(record, PreparePadText(bytes));
    return record;
}

// Month and day arrive in several forms and are turned into list entries. "3", "03" and "March"
// all give "March", and days get two digits ("7" gives "07"). Out-of-range values (13, 32) give
// the placeholders "Month" and "Day". Expire_Month follows the same rule as the release month.
TEST(PadReader, DatePartsPricesAndSizes) {
    struct Case {
        std::string month, day, expectMonth, expectDay;
    };
    for (const Case& c : std::vector<Case>{{"3", "7", "March", "07"},
                                           {"03", "07", "March", "07"},
                                           {"March", "31", "March", "31"},
                                           {"13", "32", "Month", "Day"},
                                           {"12", "1", "December", "01"}}) {
        // Names the failing case as month/day.
        SCOPED_TRACE(c.month + "/" + c.day);
        const ProductRecord r =
            Read(PadFile({"<Program_Release_Month>" + c.month + "</Program_Release_Month>",
                          "<Program_Release_Day>" + c.day + "</Program_Release_Day>",
                          "<Expire_Month>" + c.month + "</Expire_Month>"}));
        EXPECT_EQ(r.Program_Release_Month, c.expectMonth);
        EXPECT_EQ(r.Program_Release_Day, c.expectDay);
        EXPECT_EQ(r.Expire_Month, c.expectMonth);
    }
    // One file carrying the remaining converted fields.
    const ProductRecord r = Read(PadFile({
        "<Program_Release_Year>2009</Program_Release_Year>",
        "<Expire_Year>1990</Expire_Year>",
        "<Program_Cost_Dollars>19,95</Program_Cost_Dollars>",
        "<Program_Cost_Other>1,5</Program_Cost_Other>",
        "<Program_Cost_Other_Code>EUR</Program_Cost_Other_Code>",
        "<File_Size_Bytes>1.234.567</File_Size_Bytes>",
        "<Program_Type>freeware</Program_Type>",
        "<Program_Release_Status>Beta</Program_Release_Status>",
        "<Has_Expire_Info>Y</Has_Expire_Info>",
        "<Expire_Based_On>Uses</Expire_Based_On>",
        "<ASP_Member>y</ASP_Member>",
        "<TPA_Member>Y</TPA_Member>",
    }));
    EXPECT_EQ(r.Program_Release_Year, "2009");
    // 1990 lies before 1997 and gives the placeholder "Year", while 2009 is taken.
    EXPECT_EQ(r.Expire_Year, "Year") << "years before 1997 are no entries";
    // Decimal commas become points: "19,95" gives "19.95" and "1,5" gives "1.5".
    EXPECT_EQ(r.Program_Cost_Dollars, "19.95");
    EXPECT_EQ(r.Program_Cost_Other, "1.5");
    EXPECT_EQ(r.Program_Cost_Other_Code, "EUR");
    // Grouping points are removed from the byte count: "1.234.567" gives "1234567".
    EXPECT_EQ(r.File_Size_Bytes, "1234567");
    // "freeware" matches no entry because letter case counts, so the field is left empty.
    EXPECT_EQ(r.Program_Type, "") << "list entries match letter case included";
    EXPECT_EQ(r.Program_Release_Status, "Beta");
    EXPECT_TRUE(r.Has_Expire_Info);
    EXPECT_EQ(r.Expire_Based_On, "Uses");
    // A lowercase "y" leaves ASP_Member unset, while "Y" sets TPA_Member.
    EXPECT_FALSE(r.ASP_Member) << "set only by Y";
    EXPECT_TRUE(r.TPA_Member);
}

// Names and versions are trimmed, an address keeps its blanks, and categories are matched to their
// list entries without regard to letter case.
TEST(PadReader, NamesTrimmedTextsAsIsCategoriesWithoutCase) {
    ProductRecord record(DefaultOsList(), DefaultLanguageList());
    // The category class list to match against. The file's lowercase value, with "&amp;" decoded,
    // is found here and stored in this list's spelling.
    record.padCategoryClassList = {"Audio & Multimedia::Audio Encoders/Decoders", "Utilities::Other"};
    // Short OS codes are mapped to list entries ("Win98" gives "Windows 98"), and a language
    // missing from the list ("Klingon") is still chosen. The Limitations element fills
    // Program_Limitations, and a one-line change info becomes a one-entry list.
    ApplyPadText(
        record,
        PreparePadText(PadFile({
            "<Program_Name>  Quill Writer </Program_Name>",
            "<Program_Version> 2.1</Program_Version>",
            "<Company_Name>Norbury Soft  </Company_Name>",
            "<Address_1> 1 Main St </Address_1>",
            "<Program_Specific_Category>utilities</Program_Specific_Category>",
            "<Program_Category_Class>audio &amp; multimedia::audio encoders/decoders</Program_Category_Class>",
            "<Limitations>30 days</Limitations>",
            "<Program_Change_Info>Fixed printing.</Program_Change_Info>",
            "<Program_OS_Support>Win98,WinXP,Linux</Program_OS_Support>",
            "<Program_Language>English,Klingon</Program_Language>",
        })));
    EXPECT_EQ(record.Program_Name, "Quill Writer");
    EXPECT_EQ(record.Program_Version, "2.1");
    EXPECT_EQ(record.Company_Name, "Norbury Soft");
    EXPECT_EQ(record.Address_1, " 1 Main St ");
    // "utilities" is stored as the list entry "Utilities".
    EXPECT_EQ(record.PAD_Specific_Category, "Utilities");
    EXPECT_EQ(record.Program_Category_Class, "Audio & Multimedia::Audio Encoders/Decoders");
    EXPECT_EQ(record.Program_Limitations, "30 days");
    EXPECT_EQ(record.Program_Change_Info, Lines{"Fixed printing."});
    EXPECT_EQ(record.Program_OS_Support.ChosenTexts(), (Lines{"Windows 98", "Windows XP", "Linux"}));
    EXPECT_EQ(record.Program_Language.ChosenTexts(), (Lines{"English", "Klingon"}));
}

// Product identifiers from the file replace those the record has, unless the file's value is
// empty. Commission rates are taken only as decimal integers; otherwise the rate is "30".
TEST(PadReader, AffiliateIdentifiersAndRates) {
    ProductRecord record(DefaultOsList(), DefaultLanguageList());
    // Identifiers already in the product, as an existing product would bring them.
    record.RegNowAff = "111-1";
    record.ShareItAff = "222";
    ApplyPadText(
        record,
        PreparePadText(PadFile({
            "<Affiliates_Regnow_Product_ID></Affiliates_Regnow_Product_ID>",
            "<Affiliates_ShareIt_Product_ID>333</Affiliates_ShareIt_Product_ID>",
            "<Affiliates_eSellerate_Vendor_ID>STR77</Affiliates_eSellerate_Vendor_ID>",
            "<Affiliates_Regnow_Maximum_Commission_Rate>45</Affiliates_Regnow_Maximum_Commission_Rate>",
            "<Affiliates_ShareIt_Maximum_Commission_Rate>4.5</Affiliates_ShareIt_Maximum_Commission_Rate>",
            "<Affiliates_eSellerate_Maximum_Commission_Rate></Affiliates_eSellerate_Maximum_Commission_Rate>",
        })));
    EXPECT_EQ(record.RegNowAff, "111-1") << "an empty identifier keeps the one the product has";
    EXPECT_EQ(record.ShareItAff, "333");
    EXPECT_EQ(record.ESellerateCompanyAff, "STR77");
    EXPECT_EQ(record.RegNowCommission, "45");
    // "4.5" is no decimal integer and the empty eSellerate rate is no number, so both give "30",
    // while "45" is kept.
    EXPECT_EQ(record.ShareItCommission, "30") << "not a decimal integer";
    EXPECT_EQ(record.ESellerateCommission, "30");
}

// The order page address is stored as written, and for a known order host the product identifier
// is taken from its query: item= (any letter case), PRODUCT[...], productid= or s=. An unknown
// host or an empty value gives nothing.
TEST(PadReader, OrderPageAddressCarriesIdentifiers) {
    struct Case {
        std::string url;
        // Member pointer naming the record field this case checks.
        std::string ProductRecord::*field;
        std::string expected;
    };
    const std::string none;
    const std::vector<Case> cases = {
        {"https://www.regnow.com/softsell/nph-softsell.cgi?item=12345-1&ss=1", &ProductRecord::RegNowAff,
         "12345-1"},
        {"https://www.regnow.com/softsell/nph-softsell.cgi?ITEM=12345-1", &ProductRecord::RegNowAff,
         "12345-1"},
        {"https://secure.element5.com/esales/checkout.html?PRODUCT[300123]=1", &ProductRecord::ShareItAff,
         "300123"},
        {"http://www.shareit.com/product.html?productid=300124&lang=en", &ProductRecord::ShareItAff,
         "300124"},
        {"http://www.regsoft.net/purchase.php3?productid=55501", &ProductRecord::RegSoftAff, "55501"},
        {"http://store.esellerate.net/store/cart.aspx?s=STR1234&Cmd=BUY",
         &ProductRecord::ESellerateCompanyAff, "STR1234"},
        {"http://www.example.com/buy.html?item=12345", &ProductRecord::RegNowAff, ""},
        {"https://www.regnow.com/order?item=", &ProductRecord::RegNowAff, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // The address is written with each '&' as "&amp;", as in a real PAD file, and reading must
        // restore it.
        std::string escaped = c.url;
        // The next search starts 5 bytes on, past the inserted "&amp;", so its own '&' is not
        // replaced again.
        for (size_t at = escaped.find('&'); at != std::string::npos; at = escaped.find('&', at + 5))
            escaped.replace(at, 1, "&amp;");
        const ProductRecord r =
            Read(PadFile({"<Application_Order_URL>" + escaped + "</Application_Order_URL>"}));
        EXPECT_EQ(r.Application_Order_URL, c.url);
        // Reads the field the case names through the member pointer.
        EXPECT_EQ(r.*c.field, c.expected);
    }
    // The run must be followed by something: at the very end of a line
    // without closing tag it is not taken.
    ProductRecord r(DefaultOsList(), DefaultLanguageList());
    // Called directly on the text. "777-1" ends the string, so no identifier is taken; with a
    // quote after it, it is.
    ApplyOrderPageIdentifiers(r, "https://www.regnow.com/x?item=777-1");
    EXPECT_EQ(r.RegNowAff, "");
    ApplyOrderPageIdentifiers(r, "https://www.regnow.com/x?item=777-1\"");
    EXPECT_EQ(r.RegNowAff, "777-1");
}

// Blanks before a tag are no part of the value, a reference is decoded, a value may run over
// several lines, and a repeated element adds a line.
TEST(PadReader, EnglishDescriptionsSingleAndMultiLine) {
    // Long enough that the 250 value exceeds 250 characters on its first line alone.
    const std::string long250(300, 'x');
    const ProductRecord r = Read(PadFile({
        "<Program_Descriptions>",
        "<English>",
        "        <Keywords>writer, editor</Keywords>",
        "        <Char_Desc_45>A small writer &amp; more, longer than forty-five characters</Char_Desc_45>",
        "        <Char_Desc_80>Eighty</Char_Desc_80>",
        "        <Char_Desc_250>First line of " + long250,
        "second line</Char_Desc_250>",
        "        <Char_Desc_450>Para one",
        "",
        "Para  two   ends</Char_Desc_450>",
        "        <Char_Desc_2000>Single line</Char_Desc_2000>",
        "        <Char_Desc_2000>appended line</Char_Desc_2000>",
        "</English>",
        "</Program_Descriptions>",
    }));
    EXPECT_EQ(r.English.Keywords, u"writer, editor");
    // The 45 description is kept in full, though it is longer than 45 characters.
    EXPECT_EQ(r.English.Char_Desc_45, u"A small writer & more, longer than forty-five characters")
        << "not shortened";
    EXPECT_EQ(r.English.Char_Desc_80, u"Eighty");
    // The value is "First line of " plus 300 x's, a newline and the second line, and only the
    // first 250 characters stay.
    ASSERT_EQ(r.English.Char_Desc_250.size(), 250u) << "a multi-line English 250 is cut";
    EXPECT_EQ(r.English.Char_Desc_250.substr(0, 14), u"First line of ");
    // The empty line between paragraphs and the runs of blanks are kept.
    EXPECT_EQ(r.English.Char_Desc_450, u"Para one\n\nPara  two   ends") << "blanks inside the text stay";
    // The second Char_Desc_2000 element is appended after a newline instead of replacing the
    // first.
    EXPECT_EQ(r.English.Char_Desc_2000, u"Single line\nappended line");
    // English alone gives no further language.
    EXPECT_TRUE(r.furtherLanguages.empty());
}

// A further language is kept only with all six values present. French has an empty 2000
// description and is dropped, and the empty Italian element adds nothing. Spanish is left open and
// ends with the block.
TEST(PadReader, FurtherLanguagesNeedAllSixValues) {
    const ProductRecord r = Read(PadFile({
        "<Program_Descriptions>",
        "<English>",
        "<Keywords>a, b</Keywords>",
        "</English>",
        "<German>",
        "<Keywords>Schreiber, Editor</Keywords>",
        "<Char_Desc_45>Ein kleiner Schreiber f\xC3\xBCr Texte</Char_Desc_45>",
        "<Char_Desc_80>Kleines Schreibprogramm</Char_Desc_80>",
        "<Char_Desc_250>Erste Zeile",
        "Zweite Zeile</Char_Desc_250>",
        "<Char_Desc_450>Gr\xC3\xB6\xC3\x9F"
        "er</Char_Desc_450>",
        "<Char_Desc_2000>Lang</Char_Desc_2000>",
        "</German>",
        "<French>",
        "<Keywords>mots, cl\xC3\xA9s</Keywords>",
        "<Char_Desc_45>Court</Char_Desc_45>",
        "<Char_Desc_80>Moins court</Char_Desc_80>",
        "<Char_Desc_250>Deux cent</Char_Desc_250>",
        "<Char_Desc_450>Quatre cent</Char_Desc_450>",
        "<Char_Desc_2000></Char_Desc_2000>",
        "</French>",
        "<Italian/>",
        "<!-- Spanish -->",
        "<Spanish>",
        "<Keywords>uno, dos</Keywords>",
        "<Char_Desc_45>a</Char_Desc_45>",
        "<Char_Desc_80>b</Char_Desc_80>",
        "<Char_Desc_250>c</Char_Desc_250>",
        "<Char_Desc_450>d</Char_Desc_450>",
        "<Char_Desc_2000>e</Char_Desc_2000>",
        "</Program_Descriptions>",
        "<Program_Name>After the block</Program_Name>",
    }));
    // German and Spanish remain, in file order.
    ASSERT_EQ(r.furtherLanguages.size(), 2u) << "French lacks its 2000 description";
    const DescriptionSet& german = r.furtherLanguages[0];
    EXPECT_EQ(german.language, "German");
    EXPECT_EQ(german.Keywords, u"Schreiber, Editor");
    // UTF-8 bytes in this UTF-8 file come out as the matching UTF-16 text.
    EXPECT_EQ(german.Char_Desc_45, u"Ein kleiner Schreiber f\u00fcr Texte");
    // Multi-line values in a further language are joined with "\n".
    EXPECT_EQ(german.Char_Desc_250, u"Erste Zeile\nZweite Zeile");
    EXPECT_EQ(german.Char_Desc_450, u"Gr\u00f6\u00dfer");
    EXPECT_EQ(german.Char_Desc_2000, u"Lang");
    // A section without its closing tag ends with the block.
    EXPECT_EQ(r.furtherLanguages[1].language, "Spanish");
    EXPECT_EQ(r.furtherLanguages[1].Char_Desc_2000, u"e");
    // An element after the descriptions block is still read, so the open Spanish section did not
    // swallow it.
    EXPECT_EQ(r.Program_Name, "After the block");
}

TEST(PadReader, CodePageAndUtf8Files) {
    // A UTF-8 file: every value is decoded, the plain fields into the code page.
    const ProductRecord u = Read(PadFile({
        "<Program_Name>Caf\xC3\xA9 \xE2\x80\x93 Pro</Program_Name>",
        "<Company_Name>Alex Th&#252;ring &#38; Co</Company_Name>",
        "<Program_Descriptions><English><Keywords>caf\xC3\xA9, tea</Keywords></English></Program_Descriptions>",
    }));
    // One-line fields of the UTF-8 file are converted to the code page, numeric character
    // references are decoded, and description fields stay UTF-16.
    EXPECT_EQ(u.Program_Name, "Caf\xE9 \x96 Pro");
    // "&#38;" becomes '&', and the other reference becomes a single code-page byte.
    EXPECT_EQ(u.Company_Name, "Alex Th\xFCring & Co");
    EXPECT_EQ(u.English.Keywords, u"caf\u00e9, tea");

    // A code page file keeps its bytes.
    const ProductRecord c =
        Read(PadFile({"<Program_Name>Caf\xE9</Program_Name>", "<Company_Name>Th&#252;ring</Company_Name>",
                      "<Program_Descriptions>", "<English>", "<Keywords>caf\xE9, tea</Keywords>",
                      "</English>", "</Program_Descriptions>"},
                     false));
    // The declared code page is kept: bytes of one-line fields pass unchanged, and the reference
    // decodes to the same byte as in the UTF-8 file.
    EXPECT_EQ(c.Program_Name, "Caf\xE9");
    EXPECT_EQ(c.Company_Name, "Th\xFCring");
    // Descriptions are widened from the code page to UTF-16, giving the same keywords as the UTF-8
    // file.
    EXPECT_EQ(c.English.Keywords, u"caf\u00e9, tea");

    // No declared encoding: UTF-8 when the bytes are UTF-8, else the code page.
    EXPECT_TRUE(PreparePadText("<XML_DIZ_INFO><Program_Name>Caf\xC3\xA9</Program_Name>").utf8);
    EXPECT_FALSE(PreparePadText("<XML_DIZ_INFO><Program_Name>Caf\xE9</Program_Name>").utf8);
    // A declared single-byte encoding is kept, whether the file is read as
    // XML or, not being well-formed, as lines.
    EXPECT_FALSE(PreparePadText("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<A>\xC3\xA9</B>").utf8);
    // Under that declaration, a two-byte sequence that would be valid UTF-8 stays two bytes.
    EXPECT_EQ(Read("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<XML_DIZ_INFO><Program_Name>\xC3\xA9"
                   "</Program_Name></XML_DIZ_INFO>")
                  .Program_Name,
              "\xC3\xA9");
}

// PadLosses lists each field whose stored value lost characters, with the first lost character and
// how many were lost. A value overwritten later counts for nothing, and appended values add up.
// Nothing is lost from a code page file or from a value the field does not take.
TEST(PadReader, LossesNameTheFieldsWhoseStoredValuesLostCharacters) {
    struct Loss {
        std::string field;
        char32_t first;
        size_t count;
    };
    struct Case {
        const char* name;
        std::vector<std::string> body;
        bool utf8;
        std::vector<Loss> losses;
    };
    const std::string moskva = "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"; // Москва
    // Counts are of characters, not bytes: the twelve-byte city counts 6. In the appended case,
    // one lost character in the first entry and two in the third give 3, and first names the
    // earliest.
    const std::vector<Case> cases = {
        {"the last value wins",
         {"<City_Town>" + moskva + "</City_Town>", "<City_Town>Berlin</City_Town>"},
         true,
         {}},
        {"a lossy last value",
         {"<City_Town>Berlin</City_Town>", "<City_Town>" + moskva + "</City_Town>"},
         true,
         {{"City_Town", U'\u041C', 6}}},
        {"appended values add up",
         {"<Program_Change_Info>\xD0\x96</Program_Change_Info>",
          "<Program_Change_Info>ok</Program_Change_Info>",
          "<Program_Change_Info>\xE6\xA0\xAA\xE5\xBC\x8F</Program_Change_Info>"},
         true,
         {{"Program_Change_Info", U'\u0416', 3}}},
        {"languages",
         {"<Program_Language>\xC4\x8C"
          "esky,English</Program_Language>"},
         true,
         {{"Program_Language", U'\u010C', 1}}},
        {"English but not German descriptions",
         {"<Program_Descriptions>", "<English>", "<Keywords>\xD0\xB0, b</Keywords>", "</English>", "<German>",
          "<Keywords>\xD0\xB0, b</Keywords>", "<Char_Desc_45>x</Char_Desc_45>",
          "<Char_Desc_80>x</Char_Desc_80>", "<Char_Desc_250>x</Char_Desc_250>",
          "<Char_Desc_450>x</Char_Desc_450>", "<Char_Desc_2000>x</Char_Desc_2000>", "</German>",
          "</Program_Descriptions>"},
         true,
         {{"English.Keywords", U'\u0430', 1}}},
        {"a code page file loses nothing", {"<City_Town>M\xFCnchen</City_Town>"}, false, {}},
        {"a rate the field ignores",
         {"<Affiliates_Regnow_Maximum_Commission_Rate>\xD0\x96</Affiliates_Regnow_Maximum_Commission_Rate>"},
         true,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProductRecord record(DefaultOsList(), DefaultLanguageList());
        PadLosses losses;
        ApplyPadText(record, PreparePadText(PadFile(c.body, c.utf8)), &losses);
        // The number of losses must match before the entries are compared in order.
        ASSERT_EQ(losses.size(), c.losses.size());
        for (size_t i = 0; i < losses.size(); ++i) {
            EXPECT_EQ(losses[i].field, c.losses[i].field);
            EXPECT_EQ(losses[i].lost.first, c.losses[i].first);
            EXPECT_EQ(losses[i].lost.count, c.losses[i].count);
        }
        // The language that lost characters is not added to the list, which leaves English as the
        // only chosen language.
        if (std::string(c.name) == "languages") {
            EXPECT_EQ(LanguagesToText(record.Program_Language), "English");
            EXPECT_EQ(record.Program_Language.Size(), DefaultLanguageList().size()); // nothing added
        }
        if (std::string(c.name) == "English but not German descriptions") {
            // English keywords are stored in the code page with '?' for the lost character, while
            // German keeps UTF-16 and loses nothing.
            EXPECT_EQ(record.English.Keywords, u"?, b"); // as description.dat will hold it
            ASSERT_EQ(record.furtherLanguages.size(), 1u);
            EXPECT_EQ(record.furtherLanguages[0].Keywords, u"\u0430, b");
        }
    }
}

// A UTF-8 byte order mark is dropped. UTF-16 in either byte order is recognised and read to the
// same name, and so is little-endian without a mark.
TEST(PadReader, ByteOrderMarksAndUtf16) {
    const std::string body =
        PadFile({"<Program_Name>Caf\xC3\xA9</Program_Name>", "<Program_Version>1</Program_Version>",
                 "<Company_Name>C</Company_Name>", "<Primary_Download_URL>u</Primary_Download_URL>"});
    EXPECT_EQ(Read("\xEF\xBB\xBF" + body).Program_Name, "Caf\xE9");

    // The body converted to UTF-16, then laid out byte by byte in both orders after their marks.
    const std::u16string wide = Utf8ToWide(body);
    std::string le = "\xFF\xFE", be = "\xFE\xFF", leNoMark;
    for (char16_t ch : wide) {
        // Low byte first for little-endian, high byte first for big-endian.
        le += static_cast<char>(ch & 0xFF);
        le += static_cast<char>(ch >> 8);
        be += static_cast<char>(ch >> 8);
        be += static_cast<char>(ch & 0xFF);
    }
    // The same little-endian bytes without their 2-byte mark.
    leNoMark = le.substr(2);
    for (const std::string& bytes : {le, be, leNoMark}) {
        // PadFileBytes brings the raw bytes into a form that LooksLikePadText accepts.
        EXPECT_TRUE(LooksLikePadText(PadFileBytes(bytes)));
        EXPECT_EQ(Read(bytes).Program_Name, "Caf\xE9");
    }
    // Raw UTF-16 bytes, left unconverted, are not taken as PAD text.
    EXPECT_FALSE(LooksLikePadText(le)) << "tags between NUL bytes are no tags";
}

TEST(PadReader, LinesAndElementsOnOneLine) {
    // The whole document on one line; CR-only line ends elsewhere.
    const ProductRecord one = Read(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><XML_DIZ_INFO><Company_Info><Company_Name>Jenny"
        "</Company_Name><Address_1></Address_1><Country>USA</Country></Company_Info><Program_Info>"
        "<Program_Name>GISLook</Program_Name><Program_Version>1.0</Program_Version></Program_Info>"
        "<Program_Descriptions><English><Keywords>gis, look</Keywords><Char_Desc_45>Look</Char_Desc_45>"
        "</English></Program_Descriptions><Web_Info><Download_URLs><Primary_Download_URL>http://x/a.zip"
        "</Primary_Download_URL></Download_URLs></Web_Info></XML_DIZ_INFO>");
    EXPECT_EQ(one.Company_Name, "Jenny");
    // An empty element gives an empty value without taking the next element's text.
    EXPECT_EQ(one.Address_1, "");
    EXPECT_EQ(one.Country, "USA");
    EXPECT_EQ(one.Program_Name, "GISLook");
    EXPECT_EQ(one.Program_Version, "1.0");
    EXPECT_EQ(one.English.Keywords, u"gis, look");
    EXPECT_EQ(one.English.Char_Desc_45, u"Look");
    EXPECT_EQ(one.Primary_Download_URL, "http://x/a.zip");

    // CR alone ends lines too.
    const ProductRecord cr = Read(
        "<XML_DIZ_INFO>\r<Program_Name>Mac</Program_Name>\r<Program_Version>9"
        "</Program_Version>\r</XML_DIZ_INFO>");
    EXPECT_EQ(cr.Program_Name, "Mac");
    EXPECT_EQ(cr.Program_Version, "9");
}

TEST(PadReader, ValuesSpanningLines) {
    // A value may start on the line after its opening tag and end on a later line before the
    // closing tag, and blanks around it are trimmed.
    const ProductRecord r = Read(PadFile({
        "<Primary_Download_URL>",
        "    ftp://ftp.example.org/pub/tool-1.0.tar.bz2",
        "  </Primary_Download_URL>",
        "<Program_OS_Support>",
        "    Linux,FreeBSD",
        "</Program_OS_Support>",
        "<Application_Icon_URL>",
        "<Application_Info_URL>http://example.org/</Application_Info_URL>",
        "<Distribution_Permissions>",
        "    As in GNU Public License 3",
        "    and later",
        "</Distribution_Permissions>",
        "<EULA>One line</EULA>",
    }));
    EXPECT_EQ(r.Primary_Download_URL, "ftp://ftp.example.org/pub/tool-1.0.tar.bz2");
    // The OS list on its own line is split at commas into list entries.
    EXPECT_EQ(r.Program_OS_Support.ChosenTexts(), (Lines{"Linux", "FreeBSD"}));
    EXPECT_EQ(r.Application_Icon_URL, "") << "an element never closed keeps its own line's value";
    // The icon element above has no closing tag, yet this next element is still read on its own.
    EXPECT_EQ(r.Application_Info_URL, "http://example.org/");
    // In a multi-line list value, the first line loses its leading blanks and later lines keep
    // theirs.
    EXPECT_EQ(r.Distribution_Permissions, (Lines{"As in GNU Public License 3", "    and later"}));
    EXPECT_EQ(r.EULA, Lines{"One line"});
}

TEST(PadReader, UnclosedValuesStopAtTheEndOfTheFile) {
    // Each tail leaves an element or section open at the end of the file. Reading stops there, and
    // values read before it stand.
    for (const std::string& tail : {std::string("<EULA>Never closed\r\nmore"),
                                    std::string("<Program_Descriptions>\r\n<English>\r\n"
                                                "<Char_Desc_2000>open\r\nstill open"),
                                    std::string("<Program_Descriptions>\r\n<German>\r\n<Keywords>x")}) {
        SCOPED_TRACE(tail);
        const ProductRecord r = Read("<XML_DIZ_INFO>\r\n<Program_Name>P</Program_Name>\r\n" + tail);
        EXPECT_EQ(r.Program_Name, "P");
    }
    // An unclosed EULA takes every remaining line.
    const ProductRecord r = Read("<XML_DIZ_INFO>\r\n<EULA>Never closed\r\nmore");
    EXPECT_EQ(r.EULA, (Lines{"Never closed", "more"}));
}

TEST(PadReader, Prescan) {
    // PrescanPad gives the company and program names. A repeated Company_Name gives the last one,
    // and both names are trimmed.
    const PadNames names = PrescanPad(PreparePadText(PadFile({
        "<Company_Name>First</Company_Name>",
        "<Program_Name> Tool </Program_Name>",
        "<Company_Name> Last Co </Company_Name>",
    })));
    EXPECT_EQ(names.companyName, "Last Co");
    EXPECT_EQ(names.programName, "Tool");
}

} // namespace
} // namespace quillon::test
