/*
 * Runs HttpClient against loopback HTTP, SOCKS5 and SOCKS4 proxies started by the test fixture,
 * whose ports and login come from TestServer keys. Proxy() builds each client config, and
 * ScopedEnv plants proxy variables in the environment so the tests can show they are ignored. The
 * tests check several things: a request passes through every proxy kind with its body and cookie
 * intact, refusals come back with the proxy's own status, and a failing proxy makes the request
 * fail without the password showing in the error. They also cover bypass lists and Recreate. The
 * last test maps the Settings proxy fields to an HttpProxyConfig.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "core/Settings.h"
#include "core/net/HttpClient.h"
#include "core/net/ProxySettings.h"
#include "tests/core/net/HttpTestSupport.h"

namespace quillon {
namespace {

using test::HttpUrl;
using test::ParseEcho;
using test::TestServer;

// atoi gives 0 for an empty or non-numeric value, so a missing key gives port 0.
int Port(const char* key) { return std::atoi(TestServer(key).c_str()); }

// The user and password are stored even when auth is false, so a case can differ from another in
// the auth flag alone.
HttpClientConfig Proxy(const char* kind, int port, bool auth = false,
                       const std::string& user = TestServer("PROXY_USER"),
                       const std::string& pass = TestServer("PROXY_PASS")) {
    HttpClientConfig cfg;
    cfg.proxy.kind = kind;
    cfg.proxy.host = "127.0.0.1";
    cfg.proxy.port = port;
    cfg.proxy.auth = auth;
    cfg.proxy.user = user;
    cfg.proxy.password = pass;
    cfg.expireSeconds = 20;
    return cfg;
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // The earlier value, if there was one, is kept so the destructor can put it back; a variable
    // that was unset is unset again rather than left empty.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Points at the caller's string, which must outlive this object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

class HttpProxyTest : public ::testing::Test {
protected:
    // An empty HTTP_PROXY_PORT means the fixture's proxies are not running, and every test here
    // needs them.
    void SetUp() override { ASSERT_FALSE(TestServer("HTTP_PROXY_PORT").empty()) << "proxies not started"; }
};

TEST_F(HttpProxyTest, GetThroughEachProxyKind) {
    struct Case {
        const char* name;
        HttpClientConfig cfg;
    };
    const Case cases[] = {
        {"http proxy", Proxy("HTTP Proxy", Port("HTTP_PROXY_PORT"))},
        {"http proxy with login", Proxy("HTTP Proxy", Port("HTTP_PROXY_AUTH_PORT"), true)},
        {"socks5", Proxy("Socks 5", Port("SOCKS5_PORT"))},
        {"socks5 with login", Proxy("Socks 5", Port("SOCKS5_AUTH_PORT"), true)},
        {"socks5 (dante)", Proxy("Socks 5", Port("DANTE_SOCKS5_PORT"))},
        {"socks4 (dante)", Proxy("Socks 4", Port("SOCKS4_PORT"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(c.cfg);
        // The /echo answer repeats the method, headers and body, which shows the request reached
        // the target through the proxy unchanged.
        client.SetCookieText("via=proxy");
        HttpRequest req;
        req.method = HttpMethod::Post;
        req.url = HttpUrl("/echo");
        req.body = "field=value+with+blanks";
        HttpResult r = client.Perform(req);
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.statusCode, 200);
        auto e = ParseEcho(r.body);
        EXPECT_EQ(e.method, "POST");
        EXPECT_EQ(e.body, req.body);
        EXPECT_EQ(e.Header("Cookie"), "via=proxy");
        EXPECT_FALSE(e.Has("Proxy-Authorization")); // credentials stay with the proxy
    }
}

TEST_F(HttpProxyTest, ProxyRefusalIsReportedAsItIs) {
    // Authentication off, or the wrong password: the proxy's own answer is
    // reported with its status and reason, never as success.
    struct Case {
        bool auth;
        int status;
        const char* reason;
    };
    // With auth false no credentials are sent and the proxy asks for them (407); with auth true
    // the wrong password is sent and is expected to give 401.
    for (const Case& c :
         {Case{false, 407, "Proxy Authentication Required"}, Case{true, 401, "Unauthorized"}}) {
        SCOPED_TRACE(c.status);
        HttpClient client(
            Proxy("HTTP Proxy", Port("HTTP_PROXY_AUTH_PORT"), c.auth, TestServer("PROXY_USER"), "wrong"));
        HttpResult r = client.Perform(HttpRequest::Get(HttpUrl("/page")));
        EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.reasonPhrase, c.reason);
        EXPECT_FALSE(r.success);
        // The target page's text must be absent, since only the proxy answered.
        EXPECT_EQ(r.body.find("Hello from the test server."), std::string::npos);
    }
}

TEST_F(HttpProxyTest, TheConfiguredProxyIsReallyUsed) {
    // A proxy that refuses, or that is not there at all, makes the request fail
    // even though the target itself is reachable.
    struct Case {
        const char* name;
        HttpClientConfig cfg;
    };
    // Nothing listens on port 1, so those two cases have no proxy at all.
    const Case cases[] = {
        {"socks5 without login", Proxy("Socks 5", Port("SOCKS5_AUTH_PORT"))},
        {"socks5 wrong password",
         Proxy("Socks 5", Port("SOCKS5_AUTH_PORT"), true, TestServer("PROXY_USER"), "wrong")},
        {"http proxy not listening", Proxy("HTTP Proxy", 1)},
        {"socks4 not listening", Proxy("Socks 4", 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpClient client(c.cfg);
        HttpResult r = client.Perform(HttpRequest::Get(HttpUrl("/page")));
        EXPECT_EQ(r.outcome, HttpOutcome::Failed);
        EXPECT_FALSE(r.success);
        EXPECT_FALSE(r.error.empty());
        // The error must not contain either the literal wrong password or the fixture's real one.
        EXPECT_EQ(r.error.find("proxy-secret"), std::string::npos);
        EXPECT_EQ(r.error.find(TestServer("PROXY_PASS")), std::string::npos);
    }
}

TEST_F(HttpProxyTest, OnlyTheSettingsChooseAProxy) {
    // An unknown kind means direct, and the environment's proxy variables are
    // ignored (they point at a closed port here).
    ScopedEnv http("http_proxy", "http://127.0.0.1:1");
    ScopedEnv all("ALL_PROXY", "socks5://127.0.0.1:1");
    // None of these kinds is a recognized proxy type, so the client must go direct; going through
    // port 1 would fail.
    for (const char* kind : {"", "-no proxy-", "Direct"}) {
        SCOPED_TRACE(kind);
        HttpClient client(Proxy(kind, 1));
        HttpResult r = client.Perform(HttpRequest::Get(HttpUrl("/page")));
        EXPECT_TRUE(r.success) << r.error;
    }
}

TEST_F(HttpProxyTest, TheBypassListGoesAroundTheProxy) {
    // The proxy is down: only hosts of the list are reached. The
    // environment's own list counts for nothing.
    ScopedEnv environment("no_proxy", "*");
    // The proxy on port 1 is down, so a success below can only come from the bypass list sending
    // the host around it.
    HttpClientConfig config = Proxy("HTTP Proxy", 1);
    HttpClient through(config);
    EXPECT_FALSE(through.Perform(HttpRequest::Get(HttpUrl("/page"))).success);
    for (const char* list : {"127.0.0.1", "localhost,127.0.0.1", "*"}) {
        SCOPED_TRACE(list);
        config.proxy.noProxy = list;
        HttpClient around(config);
        const HttpResult r = around.Perform(HttpRequest::Get(HttpUrl("/page")));
        EXPECT_TRUE(r.success) << r.error;
    }
    // A list that does not name the loopback host leaves the proxy in use, and the request fails.
    config.proxy.noProxy = "other.example";
    HttpClient notListed(config);
    EXPECT_FALSE(notListed.Perform(HttpRequest::Get(HttpUrl("/page"))).success);
}

TEST_F(HttpProxyTest, RecreateSwitchesTheProxy) {
    HttpClient client(Proxy("HTTP Proxy", 1));
    EXPECT_EQ(client.Perform(HttpRequest::Get(HttpUrl("/page"))).outcome, HttpOutcome::Failed);
    // Recreate replaces the configuration of the same client object; a default HttpClientConfig
    // has no proxy, as the last request shows.
    client.Recreate(Proxy("Socks 5", Port("SOCKS5_PORT")));
    EXPECT_TRUE(client.Perform(HttpRequest::Get(HttpUrl("/page"))).success);
    client.Recreate(HttpClientConfig{});
    EXPECT_TRUE(client.Perform(HttpRequest::Get(HttpUrl("/page"))).success);
}

TEST(ProxySettingsTest, ThePreferencesChooseTheProxy) {
    struct Case {
        const char* type;
        const char* port;
        bool auth;
        const char* kind;
        int expectedPort;
        const char* user;
    };
    // The blanks around " 1080 " are trimmed. 70000 is out of range and gives port 0. "Socks 4a"
    // is not accepted and gives an empty kind. User and password are kept only when authentication
    // is on and the kind is known.
    const Case cases[] = {
        {"HTTP Proxy", "8080", false, "HTTP Proxy", 8080, ""}, // no user without authentication
        {"Socks 5", " 1080 ", true, "Socks 5", 1080, "u"},
        {"Socks 4", "70000", true, "Socks 4", 0, "u"}, // not a port
        {"Socks 4a", "1080", true, "", 0, ""}, // not an HTTP proxy type: direct
        {"-no proxy-", "8080", true, "", 0, ""},
        {"", "8080", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " port " + c.port);
        Settings s;
        s.Proxy_Type = c.type;
        s.Proxy_Server = "proxy.example";
        s.Proxy_Port = c.port;
        s.Proxy_Auth = c.auth;
        s.Proxy_User = "u";
        s.Proxy_Password = "p";
        const HttpProxyConfig proxy = HttpProxyFromSettings(s);
        EXPECT_EQ(proxy.kind, c.kind);
        EXPECT_EQ(proxy.port, c.expectedPort);
        EXPECT_EQ(proxy.user, c.user);
        // The password is expected exactly when a user is expected.
        EXPECT_EQ(proxy.password, *c.user ? "p" : "");
        // The host is dropped whenever the kind comes out empty.
        EXPECT_EQ(proxy.host, *c.kind ? "proxy.example" : "");
    }
}

} // namespace
} // namespace quillon
