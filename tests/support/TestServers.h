#pragma once
// Addresses of the loopback test servers that the ctest fixture started,
// read from the servers.env file it wrote (KEY=VALUE lines).
#include <fstream>
#include <map>
#include <string>

#ifndef QUILLON_TEST_ENV
#error "QUILLON_TEST_ENV must name the servers.env file"
#endif

namespace quillon::test {

inline const std::map<std::string, std::string>& TestServerEnv() {
    static const std::map<std::string, std::string> env = [] {
        std::map<std::string, std::string> m;
        std::ifstream in(QUILLON_TEST_ENV);
        std::string line;
        while (std::getline(in, line)) {
            auto eq = line.find('=');
            if (eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
        }
        return m;
    }();
    return env;
}

// The value of KEY, or "" when the fixture did not provide it.
inline std::string TestServer(const std::string& key) {
    auto& env = TestServerEnv();
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

} // namespace quillon::test
