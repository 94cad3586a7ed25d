/*
 * Makes the shared FTP client ready and opens one connection for an FTP page, returning an outcome
 * instead of transferring anything. Both Run overloads go through RunWith, which closes any
 * earlier connection, clears abort_, sets the proxy, passive and binary mode, then opens. Abort
 * may come from any thread: it sets abort_, which the progress callback then returns as false, and
 * it ends the client's operation. When the caller gives a flag, a helper thread watches that flag
 * during the open and calls Abort.
 */
#include "engine/FtpPageAction.h"

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

#include <string>

namespace quillon {

FtpPageOutcome FtpPageAction::Run(const Settings& settings, const ShowError& showError) {
    return RunWith(settings, showError, nullptr);
}

FtpPageOutcome FtpPageAction::Run(const Settings& settings, const ShowError& showError,
                                  const std::atomic<bool>& abortFlag) {
    return RunWith(settings, showError, &abortFlag);
}

FtpPageOutcome FtpPageAction::RunWith(const Settings& settings, const ShowError& showError,
                                      const std::atomic<bool>* abortFlag) {
    // Either abort_ or the caller's flag counts as an abort; the flag pointer is null for the
    // two-argument Run.
    auto aborted = [&] { return abort_.load() || (abortFlag && abortFlag->load()); };
    FtpPageOutcome outcome;
    // 2.
    if (client_.Connected()) client_.Quit();
    // 3.
    abort_ = false;
    client_.SetProgressCallback([this](std::int64_t, std::int64_t) { return !abort_.load(); });
    // 4.
    if (settings.FTPProxy_Auth) {
        const std::string& host = settings.FTPProxy_Server;
        const size_t first = host.find_first_not_of(" \t");
        client_.ProxyHost = first == std::string::npos
                                ? std::string()
                                : host.substr(first, host.find_last_not_of(" \t") - first + 1);
        int port = 0;
        const std::string& p = settings.FTPProxy_Port;
        // from_chars leaves port at 0 unless the text starts with a digit, so "21x" gives 21 and "
        // 21" gives 0.
        std::from_chars(p.data(), p.data() + p.size(), port);
        client_.ProxyPort = port;
        const FtpProxyKind kind = FtpProxyKindFromName(settings.FTPProxy_Type);
        // A type name that maps to None still goes through a proxy, treated as an FTP proxy.
        client_.ProxyKind = kind == FtpProxyKind::None ? FtpProxyKind::FtpProxy : kind;
    } else {
        client_.ProxyHost.clear();
        client_.ProxyPort = 0;
        client_.ProxyKind = FtpProxyKind::None;
    }
    // 5.
    client_.Passive = true;
    client_.Binary = true;
    // 6.
    if (aborted()) {
        outcome.aborted = true;
        return outcome;
    }
    outcome.attempted = true;
    std::jthread watcher;
    if (abortFlag) {
        watcher = std::jthread([this, abortFlag](std::stop_token stop) {
            std::mutex m;
            std::condition_variable_any wake;
            std::unique_lock lock(m);
            while (!stop.stop_requested()) {
                if (abortFlag->load()) {
                    Abort();
                    return;
                }
                wake.wait_for(lock, stop, std::chrono::milliseconds(20), [] { return false; });
            }
        });
    }
    bool opened = false;
    try {
        opened = client_.Open();
    } catch (...) {
        // A failure of the open is judged by the error code below.
    }
    // The helper is joined before the outcome is read, so it can no longer call Abort once RunWith
    // returns.
    if (watcher.joinable()) {
        watcher.request_stop();
        watcher.join();
    }
    outcome.errorCode = opened ? 0 : client_.ErrorCode();
    // A failed open that left the code at 0 is given kErrNotConnected, so an errorCode of 0 always
    // means connected.
    if (!opened && outcome.errorCode == 0) outcome.errorCode = FtpClient::kErrNotConnected;
    // Read again after the open, so an abort during the open also keeps the error box away.
    outcome.aborted = aborted();
    // The user who skipped or stopped is not told that the connection failed.
    if (outcome.errorCode > 0 && !outcome.aborted && showError) {
        showError(kConnectError);
        outcome.errorShown = true;
    }
    return outcome;
}

void FtpPageAction::Abort() {
    abort_ = true;
    client_.Abort();
}

} // namespace quillon
