#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "sites/PackageMembers.h"

namespace quillon {
namespace {

using test::ServerEncipher;

std::string EveryCode() {
    std::string text;
    for (int c = 1; c <= 255; ++c) text += static_cast<char>(c);
    for (int c = 255; c >= 1; c -= 7) text += static_cast<char>(c); // and some falling steps
    return text;
}

TEST(PackageCipher, DeciphersWhatTheServerEnciphersForEveryFirstByteAndBothKeys) {
    const std::string plain = EveryCode() + "\r\n<FORM>name=|ProgramName|&x=1\r\n";
    for (const std::string& key : {std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey),
                                   std::string("A"), std::string("\xff\x01zZ")}) {
        for (int first = 0; first <= 255; ++first) {
            SCOPED_TRACE("key " + key + " first byte " + std::to_string(first));
            const std::string stored = ServerEncipher(plain, key, first);
            ASSERT_EQ(stored.size(), plain.size() + 1);
            ASSERT_EQ(DecipherMember(stored, key), plain);
        }
    }
}

TEST(PackageCipher, HandVectorsForTheWrapCases) {
    // Key "A" (0x41). prev = 0x10.
    // 0x51 ^ 0x41 = 0x10 = prev        -> 255
    // 0x13 ^ 0x41 = 0x52 = prev(0x51)+1 -> 1
    // 0x40 ^ 0x41 = 0x01 < prev(0x13)  -> 0x01 - 0x13 + 255 = 237
    // 0x7F ^ 0x41 = 0x3E > prev(0x40)? no: 0x3E < 0x40 -> 0x3E - 0x40 + 255 = 253
    // 0x41 ^ 0x41 = 0x00, prev 0x7F      -> 0 - 0x7F + 255 = 128
    const std::string stored = "\x10\x51\x13\x40\x7F\x41";
    const std::string plain = DecipherMember(stored, "A");
    ASSERT_EQ(plain.size(), 5u);
    EXPECT_EQ(static_cast<unsigned char>(plain[0]), 255);
    EXPECT_EQ(static_cast<unsigned char>(plain[1]), 1);
    EXPECT_EQ(static_cast<unsigned char>(plain[2]), 237);
    EXPECT_EQ(static_cast<unsigned char>(plain[3]), 253);
    EXPECT_EQ(static_cast<unsigned char>(plain[4]), 128);
}

TEST(PackageCipher, KeyCyclesAfterItsLastCharacter) {
    // Changing one key character changes exactly the plain characters that
    // use it: with a 7-character key, positions 0, 7 and 14 for the first.
    const std::string plain(20, 'q');
    const std::string key = std::string(kBuiltInDefaultKey);
    ASSERT_EQ(key.size(), 7u);
    const std::string stored = ServerEncipher(plain, key, 99);
    std::string other = key;
    other[0] = static_cast<char>(other[0] ^ 0x20);
    const std::string wrong = DecipherMember(stored, other);
    ASSERT_EQ(wrong.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(wrong[i] != plain[i], i % 7 == 0);
    }
    // The 16-character key: the 17th character after the first uses key[0] again.
    const std::string key16(kBuiltInPackageKey);
    std::string other16 = key16;
    other16[15] = 'z';
    const std::string wrong16 = DecipherMember(ServerEncipher(plain, key16, 3), other16);
    for (std::size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(wrong16[i] != plain[i], i == 15);
}

TEST(PackageCipher, ShortInputsAndEmptyKey) {
    EXPECT_EQ(DecipherMember("", "key"), "");
    EXPECT_EQ(DecipherMember("\x7f", "key"), "");
    // An empty key reads as the built-in default key.
    const std::string stored = ServerEncipher("Hello\r\nWorld", std::string(kBuiltInDefaultKey), 17);
    EXPECT_EQ(DecipherMember(stored, ""), "Hello\r\nWorld");
}

TEST(PackageCipher, EncipherMatchesTheServerAndRefusesNul) {
    const std::string plain = EveryCode();
    for (int first : {0, 1, 128, 254, 255}) {
        auto mine = EncipherMember(plain, kBuiltInPackageKey, static_cast<unsigned char>(first));
        ASSERT_TRUE(mine.has_value());
        EXPECT_EQ(*mine, ServerEncipher(plain, std::string(kBuiltInPackageKey), first));
    }
    EXPECT_FALSE(EncipherMember(std::string("a\0b", 3), "k", 0).has_value());
    EXPECT_EQ(EncipherMember("", "k", 42).value(), std::string(1, '\x2a'));
}

TEST(PackageCipher, EffectiveKeyFallsBackInOrder) {
    EXPECT_EQ(EffectivePackageKey("Main", "Def"), "Main");
    EXPECT_EQ(EffectivePackageKey("", "Def"), "Def");
    EXPECT_EQ(EffectivePackageKey("", ""), std::string(kBuiltInDefaultKey));
    EXPECT_EQ(kBuiltInPackageKey.size(), 16u);
    EXPECT_EQ(kBuiltInDefaultKey.size(), 7u);
}

} // namespace
} // namespace quillon
