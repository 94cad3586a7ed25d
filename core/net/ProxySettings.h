#pragma once
// The HTTP proxy of the settings ("Proxy Settings" in Preferences) as the
// HTTP client takes it. Every part that makes web requests of its own (the
// submission run, the site database update) goes through this one mapping.
#include "core/net/HttpClient.h"

namespace quillon {

struct Settings;

// The proxy named by Proxy_Type ("HTTP Proxy", "Socks 4" or "Socks 5") with
// its server and port and the hosts that bypass it (Proxy_Bypass); user and
// password only when Proxy_Auth is set. Any other type gives a direct
// connection.
HttpProxyConfig HttpProxyFromSettings(const Settings& settings);
// A client configuration with that proxy and no time-out of its own.
HttpClientConfig HttpConfigFromSettings(const Settings& settings);

} // namespace quillon
