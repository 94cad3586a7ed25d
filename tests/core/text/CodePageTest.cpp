/*
 * Tests the process-wide single-byte code page and the conversions built on it: between code-page
 * bytes and UTF-16, UTF-8 and UTF-16, and UTF-8 and code-page bytes. Strict and lossy variants
 * report the first character the page lacks, and a message names it. CodePage::Set switches the
 * page for every thread, and TearDown puts CP1252 back after each test because the default-page
 * test relies on it. Cases cover round trips of all 256 bytes in CP1252 and CP1251, malformed
 * UTF-8, surrogates, conversion while another thread switches pages, and refusal of unknown or
 * multi-byte names.
 */
#include "core/text/CodePage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace quillon;

namespace {

// Restores the process-wide code page after a test that changes it.
class CodePageTest : public ::testing::Test {
protected:
    void TearDown() override { ASSERT_TRUE(CodePage::Set("CP1252")); }
};

// All 256 byte values in order, 0 through 255.
std::string AllBytes() {
    std::string s;
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
    return s;
}

} // namespace

TEST_F(CodePageTest, DefaultIsWindows1252) {
    EXPECT_EQ(CodePage::Current(), "CP1252");
    // Euro sign, a-umlaut, sharp s, left double quotation mark.
    EXPECT_EQ(ToWide("\x80\xE4\xDF\x93"), u"\u20AC\u00E4\u00DF\u201C");
    EXPECT_EQ(FromWide(u"\u20AC\u00E4\u00DF\u201C"), "\x80\xE4\xDF\x93");
}

TEST_F(CodePageTest, EveryByteSurvivesTheRoundTripInBothCodePages) {
    for (const char* cp : {"CP1252", "CP1251"}) {
        ASSERT_TRUE(CodePage::Set(cp));
        std::u16string wide = ToWide(AllBytes());
        // Exactly one UTF-16 unit per byte: no byte is dropped or expanded.
        ASSERT_EQ(wide.size(), 256u) << cp;
        EXPECT_EQ(FromWide(wide), AllBytes()) << cp;
        EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(AllBytes())), AllBytes()) << cp;
    }
}

TEST_F(CodePageTest, UndefinedBytesBecomeTheControlOfTheSameNumber) {
    // Mapping each undefined byte to the C1 control of the same number is what lets all 256 bytes
    // round-trip.
    EXPECT_EQ(ToWide("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(ToWide("\x98"), u"\u0098");
    EXPECT_EQ(FromWide(u"\u0098"), "\x98");
}

TEST_F(CodePageTest, CyrillicInWindows1251) {
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(CodePage::Current(), "CP1251");
    const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8"; // "Привет, Ёё"
    const std::u16string wide = u"\u041F\u0440\u0438\u0432\u0435\u0442, \u0401\u0451";
    EXPECT_EQ(ToWide(bytes), wide);
    EXPECT_EQ(FromWide(wide), bytes);
    EXPECT_EQ(CodePageToUtf8(bytes), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x81\xD1\x91");
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(bytes)), bytes);
    // A German umlaut has no place in 1251.
    EXPECT_EQ(FromWide(u"\u00FC"), "?");
}

TEST_F(CodePageTest, GermanAndJapaneseThroughUtf16AndUtf8) {
    const std::string germanUtf8 =
        "Gr\xC3\xBC\xC3\x9F"
        "e \xC3\x84pfel"; // "Grüße Äpfel"
    const std::u16string german = u"Gr\u00FC\u00DFe \u00C4pfel";
    EXPECT_EQ(Utf8ToWide(germanUtf8), german);
    EXPECT_EQ(WideToUtf8(german), germanUtf8);
    EXPECT_EQ(FromWide(german),
              "Gr\xFC\xDF"
              "e \xC4pfel");
    EXPECT_EQ(Utf8ToCodePage(germanUtf8),
              "Gr\xFC\xDF"
              "e \xC4pfel");

    const std::string japaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"; // "日本語"
    const std::u16string japanese = u"\u65E5\u672C\u8A9E";
    EXPECT_EQ(Utf8ToWide(japaneseUtf8), japanese);
    EXPECT_EQ(WideToUtf8(japanese), japaneseUtf8);
    // Not in the code page: one '?' per character.
    EXPECT_EQ(FromWide(japanese), "???");
}

// U+1F600 takes two UTF-16 units, yet FromWide writes a single '?' for the pair.
TEST_F(CodePageTest, FourByteSequencesBecomeSurrogatePairs) {
    const std::string utf8 = "a\xF0\x9F\x98\x80z"; // U+1F600
    const std::u16string wide = u"a\xD83D\xDE00z";
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(FromWide(wide), "a?z");
}

// A single bad sequence empties the whole strict result, even after a valid prefix such as "abc".
TEST_F(CodePageTest, MalformedUtf8GivesAnEmptyStrictResult) {
    const std::vector<std::string> bad = {
        "abc\xE6\x97", // truncated three-byte sequence
        "\x80", // lone continuation byte
        "a\xC0\xAF", // overlong '/'
        "\xE0\x80\xAF", // overlong three-byte form
        "\xED\xA0\x80", // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // invalid lead byte
        "\xC3(", // continuation missing
        "\xF0\x9F\x98", // truncated four-byte sequence
    };
    for (const auto& s : bad) {
        EXPECT_EQ(Utf8ToWide(s), u"") << testing::PrintToString(s);
        EXPECT_FALSE(IsValidUtf8(s)) << testing::PrintToString(s);
    }
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_TRUE(IsValidUtf8(""));
}

TEST_F(CodePageTest, LenientDecodingReplacesOnlyTheBadBytes) {
    EXPECT_EQ(Utf8ToWideLenient("a\xFF"
                                "b\xC3\xA9"),
              u"a\uFFFDb\u00E9");
    // Each byte of the truncated sequence is replaced on its own, so two bytes give two U+FFFD.
    EXPECT_EQ(Utf8ToWideLenient("x\xE6\x97"), u"x\uFFFD\uFFFD");
    // Utf8ToCodePage decodes leniently, and each replacement then becomes '?'.
    EXPECT_EQ(Utf8ToCodePage("a\xFF"
                             "b"),
              "a?b");
}

TEST_F(CodePageTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(WideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

// A refused name leaves the current page as it was; the byte 0xC0 still reads as CP1251
// afterwards.
TEST_F(CodePageTest, UnknownOrMultiByteNamesAreRefused) {
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_FALSE(CodePage::Set("NO-SUCH-CODEPAGE"));
    EXPECT_FALSE(CodePage::Set("UTF-8"));
    EXPECT_FALSE(CodePage::Set("SHIFT_JIS"));
    EXPECT_EQ(CodePage::Current(), "CP1251");
    EXPECT_EQ(ToWide("\xC0"), u"\u0410");
}

// Four threads convert the same bytes 2000 times each while the main thread switches the page 50
// times. Each result must be wholly one page's reading, never a mix of both. Each thread counts
// into its own slot, so the counters are not shared.
TEST_F(CodePageTest, ConversionsRunOnSeveralThreadsWhileTheCodePageChanges) {
    const std::string bytes = "abc\xE4\xF6\xFC";
    const std::u16string as1252 = u"abc\u00E4\u00F6\u00FC";
    const std::u16string as1251 = u"abc\u0434\u0446\u044C";
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                std::u16string w = ToWide(bytes);
                if (w != as1252 && w != as1251) ++failures[t];
            }
        });
    }
    // The return value of Set is not checked here; both names are known good pages.
    for (int i = 0; i < 50; ++i) CodePage::Set(i % 2 ? "CP1251" : "CP1252");
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

TEST_F(CodePageTest, CheckedConversionsNameTheFirstCharacterTheCodePageLacks) {
    struct Case {
        const char* codePage;
        std::u16string text;
        // A character outside the BMP or an unpaired surrogate is reported as one char32_t and
        // counted as one lost character.
        std::optional<char32_t> lacking; // nullopt: converts whole
        size_t lost;
    };
    const std::vector<Case> cases = {
        {"CP1252", u"Caf\u00E9 \u20AC", std::nullopt, 0},
        {"CP1252", u"Ab \u0416\u0416", U'\u0416', 2}, // Cyrillic in 1252
        {"CP1252", u"\u010Cesky", U'\u010C', 1}, // C caron: not in 1252
        {"CP1251", u"\u041E\u041E\u041E \u0420\u043E\u043C\u0430\u0448\u043A\u0430", std::nullopt, 0},
        {"CP1251", u"Caf\u00E9", U'\u00E9', 1}, // e acute: not in 1251
        {"CP1251", u"\u682A\u5F0F", U'\u682A', 2}, // Japanese in neither
        {"CP1252", u"a\xD83D\xDE00z", U'\U0001F600', 1}, // outside the BMP: one character
        {"CP1252", std::u16string(u"x") + char16_t(0xD800), char32_t(0xD800), 1}, // unpaired
        {"CP1252", u"?", std::nullopt, 0}, // a real question mark
        {"CP1251", u"\u0098", std::nullopt, 0}, // the byte 1251 leaves undefined
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(CodePage::Set(c.codePage));
        SCOPED_TRACE(std::string(c.codePage) + " " + WideToUtf8(c.text));
        EXPECT_EQ(FirstUnconvertible(c.text), c.lacking);
        char32_t lacking = 0;
        const auto strict = FromWideStrict(c.text, &lacking);
        Unconvertible lost;
        // The lossy overload also fills lost with the number of lost characters and the first of
        // them, and its output must match plain FromWide.
        const std::string lossy = FromWide(c.text, lost);
        EXPECT_EQ(lost.count, c.lost);
        EXPECT_EQ(lossy, FromWide(c.text));
        if (c.lacking) {
            EXPECT_FALSE(strict.has_value());
            EXPECT_EQ(lacking, *c.lacking);
            EXPECT_EQ(lost.first, *c.lacking);
        } else {
            ASSERT_TRUE(strict.has_value());
            // When strict conversion succeeds, reading the bytes back gives the original text, so
            // a real '?' is not taken as a loss.
            EXPECT_EQ(ToWide(*strict), c.text);
            EXPECT_FALSE(lost.Any());
        }
    }
}

TEST_F(CodePageTest, RefusalMessagesNameTheCharacterAndTheSetting) {
    // The message gives the character as UTF-8 text, its U+ number, and the current page's name.
    EXPECT_EQ(UnconvertibleMessage(U'\u0416'),
              "\"\xD0\x96\" (U+0416) cannot be stored in the code page CP1252 "
              "(the Code_Page setting in Prefs.ini)");
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(UnconvertibleMessage(U'\U0001F600'),
              "\"\xF0\x9F\x98\x80\" (U+1F600) cannot be stored in the code page CP1251 "
              "(the Code_Page setting in Prefs.ini)");
    // Controls and surrogates are named by their number alone.
    EXPECT_EQ(UnconvertibleMessage(0x85).substr(0, 7), "U+0085 ");
    EXPECT_EQ(UnconvertibleMessage(0xDC00).substr(0, 7), "U+DC00 ");
    EXPECT_EQ(CodePointName(0x41), "U+0041");
}

TEST_F(CodePageTest, Utf8ToCodePageTellsWhatWasLost) {
    Unconvertible lost;
    EXPECT_EQ(Utf8ToCodePage("Gr\xC3\xBC\xC3\x9F"
                             "e",
                             lost),
              "Gr\xFC\xDF"
              "e");
    EXPECT_FALSE(lost.Any());
    // Four Cyrillic letters give four '?', count 4, and the first letter as first.
    EXPECT_EQ(Utf8ToCodePage("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 x", lost), "???? x"); // "Тест x"
    EXPECT_EQ(lost.count, 4u);
    EXPECT_EQ(lost.first, U'\u0422');
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(Utf8ToCodePage("\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82 x", lost), "\xD2\xE5\xF1\xF2 x");
    // lost held count 4 from the previous call, so Utf8ToCodePage clears it before filling it
    // again.
    EXPECT_FALSE(lost.Any());
}
