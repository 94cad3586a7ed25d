#pragma once
// Runs the quillon-cli of this build for command-line tests: its standard
// output and error are written to files of a capture folder and read back
// once it has ended.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/TempTree.h"

#ifndef QUILLON_BIN_DIR
#error "QUILLON_BIN_DIR must name the folder of the built programs"
#endif

namespace quillon::test {

struct CliResult {
    int code = -1; // exit status; -1 when it did not start or did not exit
    std::string out;
    std::string err;
};

// Starts quillon-cli with args without waiting for it; its output goes to
// captureFolder/out and captureFolder/err. -1 (and a test failure) when it
// cannot start.
inline pid_t StartCli(std::vector<std::string> args, const std::filesystem::path& captureFolder) {
    const std::string exe = std::string(QUILLON_BIN_DIR) + "/quillon-cli";
    const std::string outPath = (captureFolder / "out").string(), errPath = (captureFolder / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << exe;
        return -1;
    }
    return pid;
}

// Waits for a quillon-cli that StartCli started and reads what it wrote.
inline CliResult WaitCli(pid_t pid, const std::filesystem::path& captureFolder) {
    CliResult result;
    if (pid < 0) return result;
    int status = 0;
    waitpid(pid, &status, 0);
    result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = ReadRaw(captureFolder / "out");
    result.err = ReadRaw(captureFolder / "err");
    return result;
}

// Runs quillon-cli to its end, its output captured in captureFolder.
inline CliResult RunCli(std::vector<std::string> args, const std::filesystem::path& captureFolder) {
    return WaitCli(StartCli(std::move(args), captureFolder), captureFolder);
}

// The same with a capture folder of its own.
inline CliResult RunCli(std::vector<std::string> args) {
    TempTree capture;
    return RunCli(std::move(args), capture.Root());
}

} // namespace quillon::test
