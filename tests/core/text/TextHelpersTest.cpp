/*
 * Tests the text helpers mostly as tables of input and expected output run through ExpectAll. On a
 * mismatch, ExpectAll reports the helper's name and the quoted input. The helpers covered are tag
 * reading, entity decoding and encoding, space and case cleaning, case-insensitive search, URL
 * encoding, decimal-separator conversion, number and byte-size formatting, date parsing and
 * file-name checks. The decimal-comma flag is process-wide state, so tests that set it use the
 * DecimalFlag fixture, which saves the flag before each test and restores it afterwards. The
 * locale-detection tests change LC_ALL only for the lifetime of a ScopedLcAll.
 */
#include "core/text/TextHelpers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <locale.h>
#include <string>
#include <vector>

using namespace quillon;
using namespace std::chrono;

namespace {

// One input and its expected output for a helper that maps a string to a string.
struct Case {
    std::string in;
    std::string out;
};

// Runs every case through f. Taking a std::function lets plain functions and lambdas share this
// loop, which is how an overloaded helper such as EncodeEntities is passed.
void ExpectAll(const char* name, const std::function<std::string(std::string_view)>& f,
               const std::vector<Case>& cases) {
    // EXPECT rather than ASSERT, so one failing case does not hide the rest. PrintToString quotes
    // the input so control and high bytes are readable in the message.
    for (const auto& c : cases)
        EXPECT_EQ(f(c.in), c.out) << name << "(" << testing::PrintToString(c.in) << ")";
}

// Restores the decimal separator flag after tests that change it.
class DecimalFlag : public ::testing::Test {
protected:
    // Reads the flag before the test body changes it, since tests in this fixture may leave it
    // either way.
    void SetUp() override { saved_ = DecimalComma(); }
    // Puts the flag back so later tests, which read the same process-wide setting, start from the
    // value they expect.
    void TearDown() override { SetDecimalComma(saved_); }
    bool saved_ = false;
};

} // namespace

// The cases show the rule: the value starts after the first '>' and stops at the next '<', and any
// further '>' inside it is removed. With no '>' at all the result is empty, and with no closing
// tag the rest of the line is kept, as in "<A>a>>b>" giving "ab".
TEST(TagContent, ReadsTheValueBetweenTheTags) {
    ExpectAll("TagContent", TagContent,
              {
                  {"<Program_Name>Foo</Program_Name>", "Foo"},
                  {"  <A>two words </A>", "two words "},
                  {"<A></A>", ""},
                  {"<A>a>b</A>", "ab"}, // a stray '>' is dropped
                  {"<A>a>>b>", "ab"},
                  {"no tag at all", ""},
                  {"<A>rest of line", "rest of line"},
                  {"text>after", "after"},
                  {"<A>x<B>y</B></A>", "x"},
              });
}

// Only &quot;, &apos; and &amp; in lower case are decoded, in one left-to-right pass. A character
// produced by decoding is not read again, so "&amp;quot;" gives "&quot;". An '&' without a
// complete entity after it is copied as it is.
TEST(Entities, DecodeHandlesTheThreeEntitiesAndConsumesThem) {
    ExpectAll("DecodeEntities", DecodeEntities,
              {
                  {"&quot;a&quot; &apos;b&apos; c&amp;d", "\"a\" 'b' c&d"},
                  {"&amp;quot;", "&quot;"}, // decoded characters are not decoded again
                  {"&QUOT; &nbsp; &lt;", "&QUOT; &nbsp; &lt;"},
                  {"&amp", "&amp"},
                  {"&&amp;&", "&&&"},
                  {"", ""},
              });
    // The Nbsp variant also turns &nbsp; into a plain space. An escaped "&amp;nbsp;" gives the
    // literal text back, and upper case is not matched.
    ExpectAll("DecodeEntitiesNbsp", DecodeEntitiesNbsp,
              {
                  {"a&nbsp;b&nbsp;&nbsp;c", "a b  c"},
                  {"&quot;x&quot;&apos;&amp;", "\"x\"'&"},
                  {"&amp;nbsp;", "&nbsp;"},
                  {"&NBSP;", "&NBSP;"},
              });
}

// Only the apostrophe, the double quote and '&' are escaped, while '<' and '>' pass through. Text
// that already holds entities is escaped again, so "&amp;" becomes "&amp;amp;".
TEST(Entities, EncodeLeavesAnglesAlone) {
    // The lambda selects the narrow-string form, because EncodeEntities also has a UTF-16 form,
    // used below, and so cannot be bound to the std::function by name.
    ExpectAll("EncodeEntities", [](std::string_view s) { return EncodeEntities(s); },
              {
                  {"Tom's \"best\" A&B <tag>", "Tom&apos;s &quot;best&quot; A&amp;B <tag>"},
                  {"plain", "plain"},
                  {"&amp;", "&amp;amp;"},
              });
    // The UTF-16 form escapes the same three characters and leaves non-ASCII characters untouched.
    EXPECT_EQ(EncodeEntities(std::u16string_view(u"\u00C4'&\"<\u65E5")), u"\u00C4&apos;&amp;&quot;<\u65E5");
    // Encoding then decoding gives the text back.
    const std::string text = "a&b \"q\" 'x' &amp; &quot;";
    // The round trip holds even for text that already contains entity text, because encoding
    // escapes its '&' first.
    EXPECT_EQ(DecodeEntities(EncodeEntities(text)), text);
}

// Every '&' is doubled, runs of them included, so "&&" becomes four; text without one is
// unchanged.
TEST(Entities, DoubleAmpersands) {
    ExpectAll("DoubleAmpersands", DoubleAmpersands,
              {{"A&B", "A&&B"}, {"&&", "&&&&"}, {"none", "none"}, {"", ""}});
}

// The cases show '.', ':', '/', '\' and ',' removed and the rest trimmed at both ends, while inner
// runs of spaces stay. For example, "  My.Prog: v1/2 \x " becomes "MyProg v12 x". Text made only
// of spaces comes back unchanged, not empty.
TEST(Cleaning, RIS) {
    ExpectAll("RIS", RIS,
              {
                  {"  My.Prog: v1/2 \\x ", "MyProg v12 x"},
                  {"Acme, Inc.", "Acme Inc"},
                  {"a  b", "a  b"},
                  {"../..", ""},
                  {"   ", "   "},
              });
}

TEST(Cleaning, TrimAndSpaces) {
    // Trimming touches only the space character, not tabs. A string made only of spaces is
    // returned untouched rather than emptied.
    ExpectAll("TrimLeading", TrimLeading, {{"   ", "   "}, {"  a b ", "a b "}, {"\ta", "\ta"}, {"", ""}});
    ExpectAll("TrimTrailing", TrimTrailing, {{"   ", "   "}, {" a b  ", " a b"}, {"a\t", "a\t"}});
    // Each run of spaces shrinks to one space, leading and trailing runs included. Tabs are not
    // treated as spaces.
    ExpectAll("RemoveDoubleSpaces", RemoveDoubleSpaces,
              {{"a   b  c", "a b c"}, {"   a", " a"}, {"a  ", "a "}, {"a\t\tb", "a\t\tb"}, {"", ""}});
    // CollapseSpaces on UTF-16 text also drops leading spaces and turns an all-space string into
    // an empty one, but keeps one trailing space. No-break spaces (U+00A0) are left alone.
    EXPECT_EQ(CollapseSpaces(u"   a   b \u00E4  "), u"a b \u00E4 ");
    EXPECT_EQ(CollapseSpaces(u"    "), u"");
    EXPECT_EQ(CollapseSpaces(u"a\u00A0\u00A0b"), u"a\u00A0\u00A0b");
}

// Apart from UpperCyr, these helpers map only ASCII letters. A byte above 0x7F is kept as it is,
// so the same letter in two cases outside ASCII compares unequal.
TEST(Cleaning, CaseHelpers) {
    // 0xE0..0xFF are the small Cyrillic letters of 1251; 0xB8 (small io)
    // is left as it is.
    ExpectAll("UpperCyr", UpperCyr, {{"abc\xE0\xFF\xDF\xB8", "ABC\xC0\xDF\xDF\xB8"}, {"", ""}});
    // The first byte is upper-cased and every later one lower-cased. A high first byte stays as it
    // is while the bytes after it are still lowered.
    ExpectAll("Capitalize", Capitalize,
              {{"hELLO wORLD", "Hello world"},
               {"", ""},
               {"\xE4"
                "BC",
                "\xE4"
                "bc"}});
    ExpectAll("UpperCase", UpperCase, {{"abz\xE4", "ABZ\xE4"}});
    ExpectAll("LowerCase", LowerCase, {{"ABZ\xC4", "abz\xC4"}});
    EXPECT_TRUE(SameTextNoCase("Products", "pRODUCTS"));
    EXPECT_FALSE(SameTextNoCase("\xE4", "\xC4"));
    // Different lengths never match, even when one text is a prefix of the other.
    EXPECT_FALSE(SameTextNoCase("ab", "abc"));
}

TEST(Cleaning, CharacterSets) {
    // AllCharsIn is true for empty text and compares case-sensitively, so 'A' is not in "abc".
    EXPECT_TRUE(AllCharsIn("", "abc"));
    EXPECT_TRUE(AllCharsIn("cab", "abc"));
    EXPECT_FALSE(AllCharsIn("abd", "abc"));
    EXPECT_FALSE(AllCharsIn("A", "abc"));
    // KeepCharsIn drops every byte not in the set and keeps the rest in order.
    EXPECT_EQ(KeepCharsIn("1.2-3a4", "0123456789"), "1234");
    EXPECT_EQ(KeepCharsIn("xyz", "abc"), "");
}

// PosNoCase returns a 1-based position, 0 for an empty pattern and -1 when there is no match. Only
// ASCII letters fold case. For example, "Hello World" with "WORLD" matches at the seventh
// character, so the result is 7.
TEST(Cleaning, SearchWithoutCase) {
    struct PosCase {
        std::string text, pattern;
        int pos;
    };
    const std::vector<PosCase> cases = {
        {"Hello World", "WORLD", 7},
        {"Hello", "h", 1},
        {"abc", "", 0},
        {"ab", "abc", -1},
        {"abcabc", "CA", 3},
        {"\xE4x", "\xC4", -1},
        {"", "", 0},
        {"", "a", -1},
        {"xxab", "AB", 3},
        // Patterns that open with a character without case (tags): the
        // first place where the whole pattern matches, also after near misses
        // and where the text ends inside the pattern.
        {"<a><URLX><url>", "<URL", 4},
        {"<SITENAME>x</SITENAME>", "</sitename", 12},
        {"<UR", "<URL", -1},
        {"a<b<c<URL", "<url", 6},
        {"x<Ur", "<URL", -1},
        {"<<<", "<<", 1},
        {"1.5", ".5", 2},
    };
    // ContainsNoCase must agree with PosNoCase, so an empty pattern counts as found because its
    // position 0 is not negative.
    for (const auto& c : cases) {
        EXPECT_EQ(PosNoCase(c.text, c.pattern), c.pos) << c.text << " / " << c.pattern;
        EXPECT_EQ(ContainsNoCase(c.text, c.pattern), c.pos >= 0) << c.text << " / " << c.pattern;
    }
}

// Asking for n items cuts the text just before its (n-1)-th comma, so n = 3 keeps two items, and a
// space before that comma stays, as in "a ,b ". When there are fewer commas than that, the whole
// text is returned with a trailing comma and spaces removed, and n = 0 gives an empty string.
TEST(Cleaning, FirstItems) {
    const std::u16string keywords = u"one, two, three, four";
    EXPECT_EQ(FirstItems(keywords, 1), u"o");
    EXPECT_EQ(FirstItems(keywords, 2), u"one");
    EXPECT_EQ(FirstItems(keywords, 3), u"one, two");
    EXPECT_EQ(FirstItems(keywords, 12), u"one, two, three, four");
    EXPECT_EQ(FirstItems(u"a,b,c, ", 12), u"a,b,c");
    EXPECT_EQ(FirstItems(u"a ,b ,c", 3), u"a ,b ");
    EXPECT_EQ(FirstItems(keywords, 0), u"");
    std::u16string many;
    // Fifteen items "kb" to "kp", each followed by ", ", so the text ends in a separator.
    for (int i = 1; i <= 15; ++i) many += u"k" + std::u16string(1, char16_t(u'a' + i)) + u", ";
    // Twelve keeps the first eleven items.
    std::u16string expected;
    // Built the same way but joined without a trailing separator, which is the shape FirstItems
    // returns.
    for (int i = 1; i <= 11; ++i)
        expected += (i > 1 ? u", " : u"") + (u"k" + std::u16string(1, char16_t(u'a' + i)));
    EXPECT_EQ(FirstItems(many, 12), expected);
}

// Each byte is raised by kShiftCharsOffset modulo 256, so 0xFE and 0xFF wrap past zero and the
// length never changes.
TEST(Cleaning, ShiftCharsAddsTheOffsetAndWraps) {
    const std::string in = std::string("abc") + char(0xFE) + char(0xFF);
    std::string out = ShiftChars(in);
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(out[i]),
                  (static_cast<unsigned char>(in[i]) + kShiftCharsOffset) % 256);
    // Checks that the shift is not a whole multiple of 256, which would leave every byte unchanged
    // and make the loop above prove nothing.
    EXPECT_NE(kShiftCharsOffset % 256, 0);
}

TEST(Url, UrlEncode) {
    // With false a space becomes '+'; with true it becomes %20.
    EXPECT_EQ(UrlEncode("a b+c/d", false), "a+b%2Bc%2Fd");
    EXPECT_EQ(UrlEncode("a b+c/d", true), "a%20b%2Bc%2Fd");
    // Letters, digits and these punctuation marks pass through unchanged.
    const std::string passThrough = "ABCxyz0129*-.@_";
    EXPECT_EQ(UrlEncode(passThrough, false), passThrough);
    // Every other byte becomes '%' and two upper-case hex digits, including '~', DEL, control
    // bytes and high bytes.
    EXPECT_EQ(UrlEncode(":=&%~\x7F\x01\xA9", false), "%3A%3D%26%25%7E%7F%01%A9");
    // Decoding the %20 form gives back the input, the high byte and the '%' included.
    EXPECT_EQ(UrlDecode(UrlEncode("x y/\xFF%", true)), "x y/\xFF%");
}

// UrlDecode leaves '+' as '+' and accepts hex digits in either case. A '%' not followed by two hex
// digits is copied through together with what follows it.
TEST(Url, UrlDecodeKeepsBrokenEscapesAndPlus) {
    ExpectAll("UrlDecode", UrlDecode,
              {{"a%20b+c", "a b+c"},
               {"%2f%2F", "//"},
               {"100%", "100%"},
               {"%4", "%4"},
               {"%zz1", "%zz1"},
               {"%41", "A"}});
}

TEST(Url, SpacesAndScheme) {
    // Only the space character is replaced; '+' stays.
    ExpectAll("SpacesToPercent20", SpacesToPercent20, {{"a b  c+d", "a%20b%20%20c+d"}, {"", ""}});
    // A scheme is recognised in any case and cut by a fixed length per scheme. Text without a
    // scheme gives an empty string, not the input.
    ExpectAll("CutScheme", CutScheme,
              {
                  {"http://www.example.com/x", "www.example.com/x"},
                  {"HTTP://A.B", "A.B"},
                  {"ftp://files.example.com", "files.example.com"},
                  {"Ftp://f", "f"},
                  {"https://secure.example.com/pad.xml", "secure.example.com/pad.xml"},
                  {"HTTPS://S", "S"},
                  {"ftps://f.example.com", "f.example.com"},
                  {"http:/x/yz", "/yz"}, // seven characters go, whatever they are
                  {"www.example.com", ""},
                  {"htt", ""},
                  {"", ""},
              });
}

TEST_F(DecimalFlag, DecimalSeparatorConversions) {
    // DotToComma and CommaToDot swap every separator whatever the flag says. ToLocaleDecimal
    // converts toward the separator the flag selects.
    ExpectAll("DotToComma", DotToComma, {{"1.2.3", "1,2,3"}, {"1,5", "1,5"}});
    ExpectAll("CommaToDot", CommaToDot, {{"1,2,3", "1.2.3"}, {"1.5", "1.5"}});
    SetDecimalComma(true);
    EXPECT_TRUE(DecimalComma());
    EXPECT_EQ(ToLocaleDecimal("1.5"), "1,5");
    SetDecimalComma(false);
    EXPECT_FALSE(DecimalComma());
    EXPECT_EQ(ToLocaleDecimal("1,5"), "1.5");
}

TEST_F(DecimalFlag, NormalizeNumberWithDotSeparator) {
    SetDecimalComma(false);
    // Text that parses fully as a number is rewritten in a short form: zeros that add nothing and
    // a '+' sign are dropped, surrounding spaces are trimmed, and 1e3 is expanded while 1e20 stays
    // as "1E20". Anything else, inf and nan included, is returned unchanged, so "1,5" is not read
    // while the flag selects a dot.
    ExpectAll("NormalizeNumber", NormalizeNumber,
              {
                  {"1.50", "1.5"},
                  {"2.0", "2"},
                  {"007", "7"},
                  {" 3.25 ", "3.25"},
                  {"+1.5", "1.5"},
                  {"-0.50", "-0.5"},
                  {"1e3", "1000"},
                  {"1e20", "1E20"},
                  {"0.1", "0.1"},
                  {"1.2.3", "1.2.3"},
                  {"1,5", "1,5"},
                  {"v1.5", "v1.5"},
                  {"inf", "inf"},
                  {"nan", "nan"},
                  {"", ""},
              });
}

TEST_F(DecimalFlag, NormalizeNumberWithCommaSeparator) {
    SetDecimalComma(true);
    // With the comma flag either separator is read, and the result uses a comma, so "1.50" becomes
    // "1,5".
    ExpectAll("NormalizeNumber", NormalizeNumber,
              {{"1,50", "1,5"}, {"1.50", "1,5"}, {"2", "2"}, {"1.2.3", "1.2.3"}});
}

namespace {
// Sets LC_ALL for the lifetime of the object.
class ScopedLcAll {
public:
    // Remembers whether LC_ALL was set, and its value, before replacing it, so the destructor can
    // restore the earlier environment.
    explicit ScopedLcAll(const char* value) {
        // The comma operator makes both assignments happen only when the variable exists.
        if (const char* old = getenv("LC_ALL")) saved_ = old, had_ = true;
        setenv("LC_ALL", value, 1);
    }
    // An LC_ALL that was absent is removed again rather than left set.
    ~ScopedLcAll() {
        if (had_)
            setenv("LC_ALL", saved_.c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

private:
    // Earlier value, meaningful only when had_ is true.
    std::string saved_;
    bool had_ = false;
};

// Asks the C library for the numeric category of the named locale alone. A null handle means the
// locale cannot be loaded; otherwise the probe handle is freed at once.
bool LocaleAvailable(const char* name) {
    locale_t loc = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
    if (!loc) return false;
    freelocale(loc);
    return true;
}
} // namespace

TEST(Numbers, DetectDecimalCommaIsFalseInTheCLocale) {
    ScopedLcAll c("C");
    // In the C locale the decimal point is '.', so detection must report no comma.
    EXPECT_FALSE(DetectDecimalComma());
}

TEST(Numbers, DetectDecimalCommaIsTrueInACommaLocale) {
    // Checks only the first of these locales that is installed, then returns. If none is
    // installed, the test is skipped rather than failed.
    for (const char* comma : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"}) {
        if (!LocaleAvailable(comma)) continue;
        ScopedLcAll loc(comma);
        EXPECT_TRUE(DetectDecimalComma()) << comma;
        return;
    }
    GTEST_SKIP() << "no locale with a decimal comma is installed";
}

// The cases show every decimal digit collected in order and every other character ignored. A '-'
// counts only as the very first character, and a value beyond long long clamps to its maximum.
TEST(Numbers, DigitsToInt) {
    struct C {
        std::string in;
        long long out;
    };
    const std::vector<C> cases = {
        {"-a1b2c3", -123},
        {"abc", 0},
        {"-", 0},
        {"", 0},
        {"1,234 downloads", 1234},
        {"x-12", 12},
        {"007", 7},
        {"99999999999999999999999", 9223372036854775807LL},
    };
    for (const auto& c : cases) EXPECT_EQ(DigitsToInt(c.in), c.out) << c.in;
}

TEST(Numbers, BytesToKB) {
    // The count is divided by 1024 and rounded to the nearest integer, with halves going to the
    // even neighbour, so 512 gives 0.5 and then 0. Text that is not whole digits after trimming
    // gives "0".
    ExpectAll("BytesToKB", BytesToKB,
              {
                  {"1536", "2"}, // 1.5 -> 2
                  {"2560", "2"}, // 2.5 -> 2 (half to even)
                  {"3584", "4"}, // 3.5 -> 4
                  {"1535", "1"},
                  {"1537", "2"},
                  {"0", "0"},
                  {"512", "0"},
                  {"513", "1"},
                  {"1048576", "1024"},
                  {"1536.0", "0"},
                  {"12a", "0"},
                  {"", "0"},
                  {" 2048 ", "2"},
              });
}

TEST(Numbers, BytesToMB) {
    // The count is divided by 1048576 and shown with two significant digits, without trailing
    // zeros. For example, 129394278 gives about 123.4 and so "120", and 1024 gives 0.0009765625
    // and so "0.00098". Text that is not a whole number gives "0".
    ExpectAll("BytesToMB", BytesToMB,
              {
                  {"1572864", "1.5"},
                  {"10485760", "10"},
                  {"1048576", "1"},
                  {"524288", "0.5"},
                  {"1153434", "1.1"}, // 1.1 MB
                  {"10433331", "9.9"},
                  {"10480000", "10"}, // 9.99 rounds up to 10
                  {"129394278", "120"}, // 123.4 MB: two significant digits
                  {"1024", "0.00098"},
                  {"0", "0"},
                  {"1.5", "0"},
                  {"abc", "0"},
              });
}

TEST(Dates, ParseDayMonYear) {
    const year_month_day march15{year(2010), month(3), day(15)};
    struct C {
        std::string in;
        year_month_day out;
    };
    // Day, month and year are joined by '-'. The month may be an English name or abbreviation in
    // any case, a number, or a Russian name in code page 1251. A two-digit year reads "09" as 2009
    // and "99" as 1999.
    const std::vector<C> cases = {
        {"15-Mar-2010", march15},
        {"15-MAR-2010", march15},
        {"15-march-2010", march15},
        {"15-03-2010", march15},
        {"15-3-2010", march15},
        {"15-\xEC\xE0\xF0-2010", march15}, // small-letter Russian
        {"15-\xCC\xE0\xF0-2010", march15}, // capital first letter
        {"1-Jan-2000", year_month_day{year(2000), month(1), day(1)}},
        {"31-Dec-1999", year_month_day{year(1999), month(12), day(31)}},
        {"29-Feb-2008", year_month_day{year(2008), month(2), day(29)}},
        {"5-\xE4\xE5\xEA-09", year_month_day{year(2009), month(12), day(5)}},
        {"5-May-99", year_month_day{year(1999), month(5), day(5)}},
    };
    for (const auto& c : cases) {
        // A ConversionError becomes a failure that names the input, so the remaining cases still
        // run instead of the exception ending the test.
        try {
            EXPECT_EQ(ParseDayMonYear(c.in), c.out) << testing::PrintToString(c.in);
        } catch (const ConversionError& e) {
            ADD_FAILURE() << testing::PrintToString(c.in) << ": " << e.what();
        }
    }
    // Both month forms of the same text agree.
    EXPECT_EQ(ParseDayMonYear("07-Mar-2011"), ParseDayMonYear("07-\xEC\xE0\xF0-2011"));
}

TEST(Dates, ParseDayMonYearRefusesNonDates) {
    // Each must throw ConversionError: missing or extra parts, days that do not exist such as 30
    // February or 29 February in 2009, day 0 or 32, unknown month names, month 13 and non-digits.
    for (const char* bad :
         {"", "-", "2010", "15-Mar", "30-Feb-2010", "0-Jan-2010", "32-Jan-2010", "15-Foo-2010", "15-13-2010",
          "aa-Mar-2010", "15-Mar-20x0", "15-Mar-2010-1", "29-Feb-2009", "15--2010"}) {
        EXPECT_THROW(ParseDayMonYear(bad), ConversionError) << testing::PrintToString(bad);
    }
}

TEST(Dates, MakeBoundaryShape) {
    // The boundary is 29 dashes and 15 digits. The ranges checked below show month and day at the
    // start of the digits, and hour, minute and second later on.
    const std::string b = MakeBoundary();
    ASSERT_EQ(b.size(), 29u + 15u);
    EXPECT_EQ(b.substr(0, 29), std::string(29, '-'));
    EXPECT_TRUE(AllCharsIn(b.substr(29), "0123456789")) << b;
    // std::stoi would throw on non-digits, but the AllCharsIn check above already fails in that
    // case.
    int mm = std::stoi(b.substr(29, 2)), dd = std::stoi(b.substr(31, 2));
    int hh = std::stoi(b.substr(35, 2)), nn = std::stoi(b.substr(37, 2)), ss = std::stoi(b.substr(39, 2));
    EXPECT_TRUE(mm >= 1 && mm <= 12) << b;
    EXPECT_TRUE(dd >= 1 && dd <= 31) << b;
    // A second of 60 is allowed so that a leap second does not fail the test.
    EXPECT_TRUE(hh <= 23 && nn <= 59 && ss <= 60) << b;
}

TEST(Names, IsPlainFileName) {
    // A name may contain dots, spaces and high bytes, as long as it is not only "." or "..".
    for (const char* ok : {"a", "product.dat", "..a", "a..", "My Product", "\xE4.txt"})
        EXPECT_TRUE(IsPlainFileName(ok)) << ok;
    // Empty names, "." and "..", any '/' or '\', and an embedded NUL are refused. The length 3
    // keeps the NUL, which would otherwise end the literal.
    for (const std::string& bad : {std::string(), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("/abs"), std::string("a\\b"), std::string("a\0b", 3)})
        EXPECT_FALSE(IsPlainFileName(bad)) << testing::PrintToString(bad);
}
