#pragma once
// The log of the loopback FTP server of the test fixture (ftp.log beside
// servers.env): one line per command, "[time] HOST:PORT-[user] <- COMMAND".
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#ifndef QUILLON_TEST_ENV
#error "QUILLON_TEST_ENV must name the servers.env file"
#endif

namespace quillon::test {

// The FTP commands (as the server logged them) of the session that stored
// the file at serverPath.
inline std::vector<std::string> SessionCommands(const std::filesystem::path& serverPath) {
    std::vector<std::string> lines;
    {
        std::ifstream in(std::filesystem::path(QUILLON_TEST_ENV).parent_path() / "ftp.log");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
    }
    std::string session; // "127.0.0.1:PORT"
    const std::string stored = "STOR " + serverPath.string() + " completed=1";
    for (const auto& l : lines) {
        if (l.find(stored) == std::string::npos) continue;
        const auto start = l.find("] ") + 2;
        session = l.substr(start, l.find("-[", start) - start);
    }
    std::vector<std::string> commands;
    if (session.empty()) return commands;
    for (const auto& l : lines) {
        const auto at = l.find(session + "-[");
        if (at == std::string::npos) continue;
        const auto cmd = l.find("] <- ", at);
        if (cmd != std::string::npos) commands.push_back(l.substr(cmd + 5));
    }
    return commands;
}

// True when one of the commands is one of the verbs (alone or with an argument).
inline bool SentCommand(const std::vector<std::string>& commands, std::initializer_list<const char*> verbs) {
    for (const auto& c : commands)
        for (const char* v : verbs)
            if (c.rfind(std::string(v) + " ", 0) == 0 || c == v) return true;
    return false;
}

} // namespace quillon::test
