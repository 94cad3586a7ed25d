// HTTP client throughput against the loopback test server.
//
//   build/bin/NetBench
//
// starts tests/fixtures/httpserver/testserver.py (with /usr/bin/python3) on a
// free 127.0.0.1 port for the run and stops it afterwards. To measure against
// a server that is already running, set QUILLON_BENCH_HTTP_BASE, e.g.
//   QUILLON_BENCH_HTTP_BASE=http://127.0.0.1:8080 build/bin/NetBench
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/net/HttpClient.h"

// The process environment, passed through to the spawned test server by posix_spawn.
extern char** environ;

namespace {

namespace fs = std::filesystem;
// The base URL every benchmark appends its path to; it comes from QUILLON_BENCH_HTTP_BASE or from
// the started server.
std::string g_base;

// The test server as a child process for the length of the run.
class ServerProcess {
public:
    bool Start() {
        // The script is found from this source file's compile-time path, two levels up from bench,
        // so the program expects the source tree to be where it was built from.
        fs::path script =
            fs::path(__FILE__).parent_path().parent_path() / "tests/fixtures/httpserver/testserver.py";
        if (!fs::exists(script)) {
            std::fprintf(stderr, "NetBench: %s not found\n", script.c_str());
            return false;
        }
        dir_ = fs::temp_directory_path() / ("quillon-netbench-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        fs::path portFile = dir_ / "port";
        std::string py = "/usr/bin/python3", s = script.string(), pf = portFile.string();
        // Port 0 lets the server pick a free port, which it reports through the port file instead
        // of on the command line.
        std::string a1 = "--port", a2 = "0", a3 = "--port-file";
        char* argv[] = {py.data(), s.data(), a1.data(), a2.data(), a3.data(), pf.data(), nullptr};
        if (posix_spawn(&pid_, py.c_str(), nullptr, nullptr, argv, environ) != 0) return false;
        // The server writes its port file once it listens.
        for (int i = 0; i < 200 && !fs::exists(portFile); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The loop above waits up to 200 times 50 ms, about 10 seconds; if the file never appears
        // or holds no number, port stays 0 and the start fails.
        std::ifstream in(portFile);
        int port = 0;
        in >> port;
        if (port <= 0) return false;
        g_base = "http://127.0.0.1:" + std::to_string(port);
        return true;
    }
    // Stops the server with SIGTERM and reaps it, then removes the folder of the port file; when
    // the server was never started, pid_ is -1 and dir_ empty, so nothing is done.
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

private:
    pid_t pid_ = -1;
    fs::path dir_;
};

// One client is reused for every request, so the timing includes whatever connection reuse the
// client does between small GETs.
void BM_SmallGet(benchmark::State& state) {
    quillon::HttpClient client;
    quillon::HttpRequest req;
    req.url = g_base + "/page";
    for (auto _ : state) {
        auto r = client.Perform(req);
        if (!r.success) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(r.body.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SmallGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MultipartUpload(benchmark::State& state) {
    const std::string d = "-----------------------------121212120000123";
    // range(0) is in MiB: 4 << 20 gives 4194304 bytes, filled with a byte pattern from i * 131 +
    // 17 so the body is not all zeros.
    std::string file(static_cast<std::size_t>(state.range(0)) << 20, '\0');
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 131 + 17);
    // The body is a single multipart part with its delimiter lines; d already starts with two
    // dashes, so the boundary in the Content-Type below is d without its first two characters.
    std::string body = "\r\n" + d +
                       "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"setup.exe\"\r\n"
                       "Content-Type: application/octet-stream\r\n\r\n" +
                       file + "\r\n" + d + "--\r\n";
    quillon::HttpClient client;
    quillon::HttpRequest req;
    req.method = quillon::HttpMethod::Post;
    req.url = g_base + "/sink";
    req.contentType = "multipart/form-data; boundary=" + d.substr(2);
    req.body = body;
    for (auto _ : state) {
        auto r = client.Perform(req);
        // A request counts as uploaded only when the server answers with the number of body bytes
        // it received, which must equal body.size().
        if (!r.success || r.body != std::to_string(body.size())) {
            state.SkipWithError(("upload failed: " + r.error).c_str());
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(body.size()));
}
// Runs with 4 MiB and 32 MiB files in real time, since the time goes to the transfer.
BENCHMARK(BM_MultipartUpload)->Arg(4)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Initialize comes first so benchmark flags are taken out of argv; a non-empty
// QUILLON_BENCH_HTTP_BASE skips starting the server, and the unused ServerProcess then cleans up
// nothing.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ServerProcess server;
    if (const char* base = std::getenv("QUILLON_BENCH_HTTP_BASE"); base && *base) {
        g_base = base;
    } else if (!server.Start()) {
        std::fprintf(stderr, "NetBench: could not start the test server\n");
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
