// The baseline of bench/submit-run.sh: the requests of a submission run
// made by the bare HTTP client, one after another, with nothing else done
// (no scripts, no page files, no records). It uses the client the run uses
// (core/net HttpClient), so connections are reused the way the run reuses
// them: a GET may go out on a kept connection, a POST always on one of its
// own. The cookie text is emptied whenever the host changes, as the run
// does at the start of every site.
//
//   BareClientBench [--threaded] PROXY_PORT REQUESTS_FILE
//
// --threaded runs each request on a thread of the client's own
// (HttpClient::Start, then Wait) instead of on the calling thread, to show
// what handing every answer from one thread to another costs.
//
// REQUESTS_FILE holds one request per line, tab-separated: the method (GET
// or POST), the absolute URL, the Content-Type of the body (may be empty)
// and the body as hexadecimal digits (may be empty). Prints the wall time
// in milliseconds and how many requests got an answer.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/net/CurlGlobal.h"
#include "core/net/HttpClient.h"

namespace {

using quillon::HttpClient;
using quillon::HttpClientConfig;
using quillon::HttpMethod;
using quillon::HttpOutcome;
using quillon::HttpRequest;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool FromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2 != 0) return false;
    out.clear();
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return true;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return cells;
        start = tab + 1;
    }
}

std::string HostOf(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    return url.substr(start, url.find('/', start) - start);
}

} // namespace

int main(int argc, char** argv) {
    const bool threaded = argc == 4 && std::string(argv[1]) == "--threaded";
    if (threaded) ++argv, --argc;
    if (argc != 3) {
        std::cerr << "usage: BareClientBench [--threaded] PROXY_PORT REQUESTS_FILE\n";
        return 2;
    }
    std::vector<HttpRequest> requests;
    {
        std::ifstream in(argv[2]);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (line.empty()) continue;
            const auto cells = SplitTabs(line);
            HttpRequest r;
            if (cells.size() != 4 || (cells[0] != "GET" && cells[0] != "POST") ||
                !FromHex(cells[3], r.body)) {
                std::cerr << argv[2] << ":" << number << ": not a request line\n";
                return 2;
            }
            r.method = cells[0] == "POST" ? HttpMethod::Post : HttpMethod::Get;
            r.url = cells[1];
            r.contentType = cells[2];
            requests.push_back(std::move(r));
        }
    }
    if (requests.empty()) {
        std::cerr << argv[2] << ": no requests\n";
        return 2;
    }

    quillon::EnsureCurlGlobalInit();
    HttpClientConfig config;
    config.proxy.kind = "HTTP Proxy";
    config.proxy.host = "127.0.0.1";
    config.proxy.port = std::stoi(argv[1]);
    HttpClient client(config);

    int answered = 0;
    std::string host;
    const auto start = std::chrono::steady_clock::now();
    for (const HttpRequest& request : requests) {
        const std::string next = HostOf(request.url);
        if (next != host) {
            client.SetCookieText("");
            host = next;
        }
        HttpOutcome outcome;
        if (threaded) {
            client.Start(request);
            client.Wait();
            outcome = client.LastResult().outcome;
        } else {
            outcome = client.Perform(request).outcome;
        }
        if (outcome == HttpOutcome::Completed) ++answered;
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("%lld ms, %d/%zu requests answered\n", static_cast<long long>(ms), answered, requests.size());
    return answered == static_cast<int>(requests.size()) ? 0 : 1;
}
