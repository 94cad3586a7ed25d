#include "core/text/ProxyDiscovery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

using namespace quillon;

namespace {

const char* const kVariables[] = {"http_proxy", "HTTP_PROXY", "ftp_proxy", "FTP_PROXY",
                                  "all_proxy",  "ALL_PROXY",  "no_proxy",  "NO_PROXY"};

// Clears the proxy variables for a test and restores them afterwards.
class ProxyEnv : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* v : kVariables) {
            if (const char* old = std::getenv(v)) saved_[v] = old;
            unsetenv(v);
        }
    }
    void TearDown() override {
        for (const char* v : kVariables) {
            auto it = saved_.find(v);
            if (it != saved_.end())
                setenv(v, it->second.c_str(), 1);
            else
                unsetenv(v);
        }
    }
    std::map<std::string, std::string> saved_;
};

} // namespace

TEST(ProxyValue, RulesOnAnExplicitValue) {
    struct C {
        std::string value, http, ftp;
    };
    const std::vector<C> cases = {
        {"http=h:1;ftp=f:2", "h:1", "f:2"},
        {"h:1", "h:1", ""}, // one proxy for all: not taken for FTP
        {"HTTP=h:1;FTP=f:2;socks=s:3", "h:1", "f:2"},
        {"ftp=f:2;Http=h:1", "h:1", "f:2"},
        {"https=s:443;http=h:80", "h:80", ""},
        {"http=h:1", "h:1", ""},
        {"http=;ftp=f:2", "", "f:2"},
        {"ftp=f:2", "", "f:2"}, // no HTTP entry in the list
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HttpProxyFromValue(c.value), c.http) << c.value;
        EXPECT_EQ(FtpProxyFromValue(c.value), c.ftp) << c.value;
    }
}

TEST(ProxyValue, HostPortOfUrlForms) {
    struct C {
        std::string in, out;
    };
    const std::vector<C> cases = {
        {"http://proxy.local:3128/", "proxy.local:3128"},
        {"http://user:p@ss@proxy:8080", "proxy:8080"},
        {"socks5h://127.0.0.1:1080", "127.0.0.1:1080"},
        {"proxy:3128", "proxy:3128"},
        {"proxy:3128/", "proxy:3128"},
        {"http://[::1]:3128/x", "[::1]:3128"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProxyHostPort(c.in), c.out) << c.in;
}

TEST_F(ProxyEnv, NothingSetGivesNothing) {
    EXPECT_EQ(ProxyValueFromEnvironment(), "");
    EXPECT_EQ(ReadHttpProxy(), "");
    EXPECT_EQ(ReadFtpProxy(), "");
}

TEST_F(ProxyEnv, PerProtocolVariables) {
    setenv("http_proxy", "http://user:secret@web.proxy:3128/", 1);
    setenv("FTP_PROXY", "ftp.proxy:2121", 1);
    EXPECT_EQ(ProxyValueFromEnvironment(), "http=web.proxy:3128;ftp=ftp.proxy:2121");
    EXPECT_EQ(ReadHttpProxy(), "web.proxy:3128");
    EXPECT_EQ(ReadFtpProxy(), "ftp.proxy:2121");
    // The lower-case variable wins over the upper-case one.
    setenv("HTTP_PROXY", "other:1", 1);
    EXPECT_EQ(ReadHttpProxy(), "web.proxy:3128");
    // per-protocol variables take precedence over all_proxy.
    setenv("all_proxy", "all:9", 1);
    EXPECT_EQ(ReadFtpProxy(), "ftp.proxy:2121");
}

TEST_F(ProxyEnv, OnlyFtpSetGivesNoHttpProxy) {
    setenv("ftp_proxy", "http://f:21", 1);
    EXPECT_EQ(ReadHttpProxy(), "");
    EXPECT_EQ(ReadFtpProxy(), "f:21");
}

TEST_F(ProxyEnv, AllProxyServesHttpButNotFtp) {
    setenv("ALL_PROXY", "http://gateway:8080/", 1);
    EXPECT_EQ(ProxyValueFromEnvironment(), "gateway:8080");
    EXPECT_EQ(ReadHttpProxy(), "gateway:8080");
    EXPECT_EQ(ReadFtpProxy(), "");
}

TEST_F(ProxyEnv, BlankValuesCountAsUnset) {
    setenv("http_proxy", "  ", 1);
    setenv("HTTP_PROXY", "real:1", 1);
    EXPECT_EQ(ReadHttpProxy(), "real:1");
}

TEST_F(ProxyEnv, CredentialsAndBypassListFromTheEnvironment) {
    EXPECT_EQ(ReadHttpProxyCredentials().user, "");
    EXPECT_EQ(ReadNoProxy(), "");
    setenv("http_proxy", "http://an%20user:p%3Aw%40d@proxy:3128/", 1);
    setenv("NO_PROXY", " localhost, .corp.example ,10.1.2.3", 1);
    EXPECT_EQ(ReadHttpProxy(), "proxy:3128");
    EXPECT_EQ(ReadHttpProxyCredentials().user, "an user");
    EXPECT_EQ(ReadHttpProxyCredentials().password, "p:w@d");
    EXPECT_EQ(ReadNoProxy(), "localhost,.corp.example,10.1.2.3");
    const struct {
        const char* url;
        const char* user;
        const char* password;
    } cases[] = {
        {"proxy:3128", "", ""}, {"http://solo@proxy:1", "solo", ""}, {"socks5://a:b@h:1/x@y", "a", "b"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ProxyUserInfo(c.url).user, c.user) << c.url;
        EXPECT_EQ(ProxyUserInfo(c.url).password, c.password) << c.url;
    }
}
