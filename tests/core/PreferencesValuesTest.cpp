/*
 * Checks the plain helpers behind the preference values: parsing the HTTP expiry text, the fixed
 * proxy type lists with lookup of a stored type, and splitting a server:port text.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/PreferencesValues.h"

namespace quillon {
namespace {

// Only one to three plain digits with a value from 1 to 999 are accepted, leading zeros included,
// e.g. "007" gives 7; zero, four digits, signs, blanks and letters give nullopt.
TEST(PreferencesValues, HttpExpireIsOneToThreeDigitsFrom1To999) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    for (const Case& c : {Case{"1", 1}, Case{"60", 60}, Case{"999", 999}, Case{"007", 7},
                          Case{"0", std::nullopt}, Case{"000", std::nullopt}, Case{"1000", std::nullopt},
                          Case{"", std::nullopt}, Case{"-5", std::nullopt}, Case{" 60", std::nullopt},
                          Case{"6a", std::nullopt}, Case{"+1", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHttpExpire(c.text), c.value);
    }
}

TEST(PreferencesValues, TypeListsAndStoredTypes) {
    // The lists have fixed sizes, three HTTP types and five FTP types, and the first FTP entry
    // stands for no proxy.
    ASSERT_EQ(HttpProxyTypes().size(), 3u);
    EXPECT_EQ(HttpProxyTypes()[0], "HTTP Proxy");
    EXPECT_EQ(HttpProxyTypes()[2], "Socks 5");
    ASSERT_EQ(FtpProxyTypes().size(), 5u);
    EXPECT_EQ(FtpProxyTypes()[0], "-no proxy-");
    EXPECT_EQ(FtpProxyTypes()[3], "Socks 4a");
    // The result is the position of an exact match in the given list, so the same text can have
    // different indexes in the two lists.
    EXPECT_EQ(ProxyTypeIndex(HttpProxyTypes(), "Socks 4"), 1);
    EXPECT_EQ(ProxyTypeIndex(FtpProxyTypes(), "Socks 4a"), 3);
    // A type that is not in the list, or a different letter case, chooses nothing.
    EXPECT_EQ(ProxyTypeIndex(HttpProxyTypes(), "Socks 4a"), -1);
    EXPECT_EQ(ProxyTypeIndex(HttpProxyTypes(), "socks 5"), -1);
    EXPECT_EQ(ProxyTypeIndex(HttpProxyTypes(), ""), -1);
}

// The split is at the first colon only, so "a:b:c" gives port "b:c", and an empty port is allowed;
// without a colon the call returns false.
TEST(PreferencesValues, ProxyTextSplitsAtTheFirstColon) {
    struct Case {
        const char* text;
        bool split;
        const char* server;
        const char* port;
    };
    for (const Case& c : {Case{"host:8080", true, "host", "8080"}, Case{"host:", true, "host", ""},
                          Case{"a:b:c", true, "a", "b:c"}, Case{"hostonly", false, "old", "3128"},
                          Case{"", false, "old", "3128"}}) {
        SCOPED_TRACE(c.text);
        // Starting values of old and 3128 show that a failed split leaves both outputs untouched.
        std::string server = "old", port = "3128";
        EXPECT_EQ(SplitProxyText(c.text, server, port), c.split);
        EXPECT_EQ(server, c.server);
        EXPECT_EQ(port, c.port);
    }
}

} // namespace
} // namespace quillon
