#pragma once
// The action of an FTP page: the run's FTP client (the one the site database
// update also uses, with the host, port and account it holds) is made ready
// and a connection is opened; nothing is transferred. The page's own lines
// are not used. The site then ends without a result: no page result, no
// success or failure counted, its Log row keeps its blank, no Result.txt
// line; a failed open is reported only through the "Error connecting host"
// box and the run goes on.
//
// While the run's current operation is "FTP", Skip and Stop call Abort()
// instead of aborting the HTTP request.
#include <atomic>
#include <functional>
#include <string_view>

#include "core/Settings.h"
#include "core/net/FtpClient.h"

namespace quillon {

struct FtpPageOutcome {
    bool attempted = false; // the open was tried (not aborted before)
    bool aborted = false; // Skip or Stop ended it
    int errorCode = 0; // the client's error code after the open; 0 = connected
    bool errorShown = false; // the "Error connecting host" box was shown
};

class FtpPageAction {
public:
    static constexpr std::string_view kConnectError = "Error connecting host";

    // Shows an error box and returns when the user has closed it (the run
    // passes a call synchronised with the user-interface thread).
    using ShowError = std::function<void(std::string_view text)>;

    explicit FtpPageAction(FtpClient& client) : client_(client) {}

    // The action: an open connection is closed; the abort flag is cleared;
    // with FTPProxy_Auth on the client goes through the proxy FTPProxy_Server
    // and FTPProxy_Port (the kind FTPProxy_Type names, an FTP proxy unless it
    // names a SOCKS kind), otherwise directly; passive and binary mode; then,
    // unless aborted meanwhile, the connection is opened. A failed open that
    // was not aborted shows kConnectError once.
    FtpPageOutcome Run(const Settings& settings, const ShowError& showError);
    // The same for a caller that asks for Skip and Stop through a flag of
    // its own: a flag set before the open prevents it, a flag set during the
    // open aborts it (watched from a helper thread, within 20 ms).
    FtpPageOutcome Run(const Settings& settings, const ShowError& showError,
                       const std::atomic<bool>& abortFlag);

    // Skip or Stop (any thread): sets the abort flag and ends the client's
    // running operation.
    void Abort();
    bool AbortRequested() const { return abort_.load(); }

private:
    FtpPageOutcome RunWith(const Settings& settings, const ShowError& showError,
                           const std::atomic<bool>* abortFlag);

    FtpClient& client_;
    std::atomic<bool> abort_{false};
};

} // namespace quillon
