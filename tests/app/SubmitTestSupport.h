/*
 * Test helpers that start the programs under test as child processes and read back what they
 * wrote. Child forks in its constructor, sends the child's stdout and stderr to one file and execs
 * the program; Wait or WaitFor then reaps it, and the destructor kills and reaps a child nobody
 * waited for. RunProgram is a Child that is waited on at once. Simulator starts the site simulator
 * under python3, polls for the port file it writes, and stops it when the object is destroyed.
 * SplitText and SimRecord turn program output into lines.
 */
#pragma once
// Programs run the way a user runs them: quillon-cli, scripts/demo, the
// simulator (tools/sitesim) and the record reader, as child processes.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

// Both paths are macros that the build must define at compile time.
inline std::string SourceDir() { return QUILLON_SOURCE_DIR; }
inline std::string BinDir() { return QUILLON_BIN_DIR; }
inline std::string Cli() { return BinDir() + "/quillon-cli"; }

// A missing or unreadable file gives an empty string, because the failed stream's iterator starts
// equal to the end iterator.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A child process with stdout and stderr in one file.
class Child {
public:
    // Everything up to the exec runs only in the forked child. If the output file cannot be
    // opened, the child keeps the parent's streams. The environment entries overwrite the child's
    // copies only, and execvp searches PATH, so "python3" works as a bare name.
    Child(const std::vector<std::string>& argv, const std::filesystem::path& output,
          const std::map<std::string, std::string>& env = {}) {
        pid_ = ::fork();
        if (pid_ == 0) {
            int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
            std::vector<char*> args;
            // The pointers reference the caller's strings; the child has its own copy of memory,
            // so they stay valid up to the exec.
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    // Only a child that was started and not yet reaped is killed; Wait then reaps it, so no zombie
    // outlives the object.
    ~Child() {
        if (pid_ > 0 && !done_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return pid_; }
    // The exit status (128 + signal for a killed process).
    int Wait() {
        // The status is cached, so calling Wait again, or after WaitFor succeeded, does not call
        // waitpid a second time.
        if (done_) return status_;
        int st = 0;
        ::waitpid(pid_, &st, 0);
        done_ = true;
        // For example, a child killed by SIGKILL (9) reports 137; a failed exec reports 127 from
        // _exit.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return status_;
    }
    // Whether the child ended within the time; then Wait() gives its status.
    bool WaitFor(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int st = 0;
            // WNOHANG makes waitpid return at once; the loop polls every 5 ms until the child is
            // reaped or the limit passes.
            pid_t r = ::waitpid(pid_, &st, WNOHANG);
            if (r == pid_) {
                done_ = true;
                status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Only sends the signal; the child is reaped later by Wait, WaitFor or the destructor.
    void Kill(int sig) { ::kill(pid_, sig); }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int status_ = -1;
};

// Runs a program to its end; its output lands in output.
inline int RunProgram(const std::vector<std::string>& argv, const std::filesystem::path& output,
                      const std::map<std::string, std::string>& env = {}) {
    // By the time child is destroyed it is already reaped, so the destructor sends no kill.
    Child child(argv, output, env);
    return child.Wait();
}

// The simulator on a free loopback port, stopped with the object.
class Simulator {
public:
    // The simulator writes its port into sim.port and logs its requests to sim-requests.jsonl in
    // the same folder.
    Simulator(const std::filesystem::path& folder, const std::vector<std::string>& extra) {
        const auto portFile = folder / "sim.port";
        record_ = folder / "sim-requests.jsonl";
        std::vector<std::string> argv{"python3",     SourceDir() + "/tools/sitesim/sitesim.py",
                                      "--port-file", portFile.string(),
                                      "--record",    record_.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        child_ = std::make_unique<Child>(argv, folder / "sim.log");
        // Polls the port file for up to 3000 × 10 ms, about 30 seconds, trimming trailing CR and
        // LF. If no port appears in that time, Port() stays empty.
        for (int i = 0; i < 3000 && port_.empty(); ++i) {
            std::string text = ReadAll(portFile);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty())
                port_ = text;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // Allows five seconds after SIGTERM, then sends SIGKILL; either way, child_'s own destructor
    // reaps the process afterwards.
    ~Simulator() {
        child_->Kill(SIGTERM);
        if (!child_->WaitFor(std::chrono::seconds(5))) child_->Kill(SIGKILL);
    }
    const std::string& Port() const { return port_; }
    const std::filesystem::path& Record() const { return record_; }

private:
    std::unique_ptr<Child> child_;
    std::string port_;
    std::filesystem::path record_;
};

// Splits on LF and strips one CR before it. Empty lines in the middle are kept, and a final piece
// without a newline is kept only if non-empty: "a\r\n\nb" gives {"a", "", "b"}, and "a\n" gives
// {"a"}.
inline std::vector<std::string> SplitText(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// The record reader's answer as lines.
inline std::vector<std::string> SimRecord(const std::vector<std::string>& args,
                                          const std::filesystem::path& scratch) {
    // Runs tests/app/simrecord.py with the given arguments; its output file in scratch is
    // overwritten on each call.
    std::vector<std::string> argv{"python3", SourceDir() + "/tests/app/simrecord.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto out = scratch / "simrecord.out";
    // A failing reader yields a single "failed: <output>" line instead of throwing, so the
    // caller's comparison fails and shows why.
    if (RunProgram(argv, out) != 0) return {"failed: " + ReadAll(out)};
    return SplitText(ReadAll(out));
}

} // namespace quillon::test
