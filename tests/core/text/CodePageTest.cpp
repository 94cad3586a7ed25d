#include "core/text/CodePage.h"

#include <gtest/gtest.h>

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
        ASSERT_EQ(wide.size(), 256u) << cp;
        EXPECT_EQ(FromWide(wide), AllBytes()) << cp;
        EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(AllBytes())), AllBytes()) << cp;
    }
}

TEST_F(CodePageTest, UndefinedBytesBecomeTheControlOfTheSameNumber) {
    EXPECT_EQ(ToWide("\x81\x8D\x8F\x90\x9D"), u"\u0081\u008D\u008F\u0090\u009D");
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(ToWide("\x98"), u"\u0098");
    EXPECT_EQ(FromWide(u"\u0098"), "\x98");
}

TEST_F(CodePageTest, CyrillicInWindows1251) {
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_EQ(CodePage::Current(), "CP1251");
    const std::string bytes = "\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xB8";   // "Привет, Ёё"
    const std::u16string wide = u"\u041F\u0440\u0438\u0432\u0435\u0442, \u0401\u0451";
    EXPECT_EQ(ToWide(bytes), wide);
    EXPECT_EQ(FromWide(wide), bytes);
    EXPECT_EQ(CodePageToUtf8(bytes), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\x81\xD1\x91");
    EXPECT_EQ(Utf8ToCodePage(CodePageToUtf8(bytes)), bytes);
    // A German umlaut has no place in 1251.
    EXPECT_EQ(FromWide(u"\u00FC"), "?");
}

TEST_F(CodePageTest, GermanAndJapaneseThroughUtf16AndUtf8) {
    const std::string germanUtf8 = "Gr\xC3\xBC\xC3\x9F" "e \xC3\x84pfel";   // "Grüße Äpfel"
    const std::u16string german = u"Gr\u00FC\u00DFe \u00C4pfel";
    EXPECT_EQ(Utf8ToWide(germanUtf8), german);
    EXPECT_EQ(WideToUtf8(german), germanUtf8);
    EXPECT_EQ(FromWide(german), "Gr\xFC\xDF" "e \xC4pfel");
    EXPECT_EQ(Utf8ToCodePage(germanUtf8), "Gr\xFC\xDF" "e \xC4pfel");

    const std::string japaneseUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";   // "日本語"
    const std::u16string japanese = u"\u65E5\u672C\u8A9E";
    EXPECT_EQ(Utf8ToWide(japaneseUtf8), japanese);
    EXPECT_EQ(WideToUtf8(japanese), japaneseUtf8);
    // Not in the code page: one '?' per character.
    EXPECT_EQ(FromWide(japanese), "???");
}

TEST_F(CodePageTest, FourByteSequencesBecomeSurrogatePairs) {
    const std::string utf8 = "a\xF0\x9F\x98\x80z";   // U+1F600
    const std::u16string wide = u"a\xD83D\xDE00z";
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(FromWide(wide), "a?z");
}

TEST_F(CodePageTest, MalformedUtf8GivesAnEmptyStrictResult) {
    const std::vector<std::string> bad = {
        "abc\xE6\x97",          // truncated three-byte sequence
        "\x80",                 // lone continuation byte
        "a\xC0\xAF",            // overlong '/'
        "\xE0\x80\xAF",         // overlong three-byte form
        "\xED\xA0\x80",         // encoded surrogate
        "\xF4\x90\x80\x80",     // above U+10FFFF
        "\xF5\x80\x80\x80",     // invalid lead byte
        "\xC3(",                // continuation missing
        "\xF0\x9F\x98",         // truncated four-byte sequence
    };
    for (const auto& s : bad) {
        EXPECT_EQ(Utf8ToWide(s), u"") << testing::PrintToString(s);
        EXPECT_FALSE(IsValidUtf8(s)) << testing::PrintToString(s);
    }
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_TRUE(IsValidUtf8(""));
}

TEST_F(CodePageTest, LenientDecodingReplacesOnlyTheBadBytes) {
    EXPECT_EQ(Utf8ToWideLenient("a\xFF" "b\xC3\xA9"), u"a\uFFFDb\u00E9");
    EXPECT_EQ(Utf8ToWideLenient("x\xE6\x97"), u"x\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToCodePage("a\xFF" "b"), "a?b");
}

TEST_F(CodePageTest, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(WideToUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

TEST_F(CodePageTest, UnknownOrMultiByteNamesAreRefused) {
    ASSERT_TRUE(CodePage::Set("CP1251"));
    EXPECT_FALSE(CodePage::Set("NO-SUCH-CODEPAGE"));
    EXPECT_FALSE(CodePage::Set("UTF-8"));
    EXPECT_FALSE(CodePage::Set("SHIFT_JIS"));
    EXPECT_EQ(CodePage::Current(), "CP1251");
    EXPECT_EQ(ToWide("\xC0"), u"\u0410");
}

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
    for (int i = 0; i < 50; ++i) CodePage::Set(i % 2 ? "CP1251" : "CP1252");
    for (auto& th : threads) th.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}
