#include "core/net/ProxySettings.h"

#include <charconv>

#include "core/Settings.h"

namespace quillon {

namespace {

// The port as written in Prefs.ini; blanks around it are allowed, anything
// else that is not a port from 1 to 65535 gives 0 (no port).
int PortOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return 0;
    return value >= 1 && value <= 65535 ? value : 0;
}

} // namespace

HttpProxyConfig HttpProxyFromSettings(const Settings& settings) {
    HttpProxyConfig proxy;
    const std::string& kind = settings.Proxy_Type;
    if (kind != "HTTP Proxy" && kind != "Socks 4" && kind != "Socks 5") return proxy;
    proxy.kind = kind;
    proxy.host = settings.Proxy_Server;
    proxy.port = PortOf(settings.Proxy_Port);
    proxy.noProxy = settings.Proxy_Bypass;
    proxy.auth = settings.Proxy_Auth;
    if (settings.Proxy_Auth) {
        proxy.user = settings.Proxy_User;
        proxy.password = settings.Proxy_Password;
    }
    return proxy;
}

HttpClientConfig HttpConfigFromSettings(const Settings& settings) {
    HttpClientConfig config;
    config.proxy = HttpProxyFromSettings(settings);
    return config;
}

} // namespace quillon
