/*
 * Checks the cookie helpers: AcceptCookie merges one Set-Cookie line into a "name=value;
 * name=value" text, and CookieValue reads one value back. The tables show that attributes after
 * the first ';' are dropped, blanks around the name and value are trimmed, a same-named entry is
 * replaced where it stands, and a new name is appended.
 */
#include <gtest/gtest.h>

#include "core/net/Cookies.h"

namespace quillon {
namespace {

// One merge case: the cookie text before, the Set-Cookie line, the expected text after, and the
// expected return value.
struct MergeCase {
    const char* before;
    const char* setCookie;
    const char* after;
    bool taken;
};

TEST(HttpCookies, SetCookieReplacesSameNameOrAppends) {
    const MergeCase cases[] = {
        {"", "a=1; path=/", "a=1", true},
        {"a=1", "b=2; path=/; HttpOnly", "a=1; b=2", true},
        {"a=1; b=2", "a=3; expires=Wed, 09 Jun 2021 10:18:14 GMT", "a=3; b=2", true},
        {"a=1; b=2; c=3", "b=", "a=1; b=; c=3", true},
        // Names compare exactly: "ab" is not "a", "A" is not "a".
        {"ab=1", "a=2", "ab=1; a=2", true},
        {"a=1", "A=2", "a=1; A=2", true},
        // Only what stands before the first ';' counts; '=' in the value stays.
        {"a=1", "tok=x==y; path=/", "a=1; tok=x==y", true},
        {"a=1", "  c = two words ;Path=/", "a=1; c=two words", true},
        {"a=1", "flag", "a=1; flag=", true},
        {"a=1", "=nameless", "a=1", false},
        {"a=1", "", "a=1", false},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        // AcceptCookie edits text in place; the false cases expect the text to come back
        // unchanged.
        EXPECT_EQ(AcceptCookie(text, c.setCookie), c.taken) << c.setCookie;
        EXPECT_EQ(text, c.after) << "before: " << c.before << " set: " << c.setCookie;
    }
}

TEST(HttpCookies, ValueLookup) {
    const std::string text = "sid=abc; ab=2; a=1=2; empty=";
    EXPECT_EQ(CookieValue(text, "sid"), "abc");
    // "a" must not match inside "ab", and everything after the first '=' is the value.
    EXPECT_EQ(CookieValue(text, "a"), "1=2");
    EXPECT_EQ(CookieValue(text, "ab"), "2");
    EXPECT_EQ(CookieValue(text, "empty"), "");
    EXPECT_EQ(CookieValue(text, "missing"), "");
}

} // namespace
} // namespace quillon
