// FTP upload throughput (one session, passive mode) against a pyftpdlib
// server that this program starts on a free 127.0.0.1 port for the run.
//
//   build/bin/FtpBench
#include "core/net/FtpClient.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// The process environment, passed through to the spawned server by posix_spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Binds a loopback socket to port 0 so the kernel picks a port, reads the chosen port back with
// getsockname, and closes the socket so the server can bind the number.
int FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

bool Accepts(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

struct Server {
    fs::path dir;
    int port = 0;
    pid_t pid = -1;

    bool Start() {
        // The folder name carries this process id; it is removed first so files left by an earlier
        // run do not stay in the FTP root.
        dir = fs::temp_directory_path() / ("ftp-bench-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "root");
        port = FreePort();
        std::string p = std::to_string(port), root = (dir / "root").string();
        // pyftpdlib options: -i interface, -p port, -w write access, -d served directory, -u user
        // and -P password, the same user and password the benchmark logs in with.
        const char* argv[] = {
            "/usr/bin/python3", "-m", "pyftpdlib", "-i", "127.0.0.1",  "-p",   p.c_str(), "-w", "-d",
            root.c_str(),       "-u", "bench",     "-P", "bench-pass", nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // The server's standard output and error go to /dev/null so they do not mix with the
        // benchmark report.
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawn(&pid, argv[0], &fa, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&fa);
        if (rc != 0) return false;
        // Polls up to 150 times at 100 ms, about 15 seconds, then checks once more so the result
        // reflects the final state.
        for (int i = 0; i < 150 && !Accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return Accepts(port);
    }
    // SIGTERM stops the server and waitpid reaps it before its folder, including uploaded files,
    // is removed.
    ~Server() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(dir);
    }
};

// Set by main before any benchmark runs; the benchmarks read the port and folder through it.
Server* g_server = nullptr;

void BM_FtpUpload(benchmark::State& state) {
    // range(0) is the wanted size in bytes; the file is written in 64 KiB blocks, so the size
    // rounds up to a whole number of blocks (1 << 20 is exactly 16 blocks).
    const size_t size = size_t(state.range(0));
    fs::path local = g_server->dir / "upload.bin";
    {
        std::ofstream out(local, std::ios::binary);
        std::string block(64 * 1024, 'q');
        for (size_t done = 0; done < size; done += block.size()) out << block;
    }
    quillon::FtpClient c;
    c.HostName = "127.0.0.1";
    c.Port = g_server->port;
    c.UserName = "bench";
    c.Password = "bench-pass";
    // One session is opened and logged in outside the timed loop, so each iteration times only the
    // upload of the same file.
    if (!c.Open() || !c.Login()) {
        state.SkipWithError(c.ErrorText().c_str());
        return;
    }
    c.LocalFileName = local;
    c.HostFileName = "upload.bin";
    for (auto _ : state) {
        if (!c.Upload()) {
            state.SkipWithError(c.ErrorText().c_str());
            break;
        }
    }
    c.Quit();
    // Bytes are counted from the actual file size, which includes any rounding up to a whole
    // block.
    state.SetBytesProcessed(state.iterations() * int64_t(fs::file_size(local)));
}
// Runs with 1 MiB and 16 MiB files; real time is used because the time goes to waiting on sockets
// rather than to this process's CPU.
BENCHMARK(BM_FtpUpload)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The server is started before the benchmark library is initialised and is stopped by its
// destructor when main returns.
int main(int argc, char** argv) {
    Server server;
    if (!server.Start()) {
        std::fprintf(stderr, "FtpBench: could not start /usr/bin/python3 -m pyftpdlib\n");
        return 1;
    }
    g_server = &server;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
