#pragma once
// Ctrl-C (SIGINT) and SIGTERM during a long command: the signals are taken
// by a thread of their own (sigwait), which calls stop from an ordinary
// thread, never from a signal handler. While the object lives the signals
// are blocked in the calling thread (and the threads it starts).
#include <signal.h>

#include <atomic>
#include <functional>
#include <thread>

namespace quillon::cli {

class StopOnSignal {
public:
    explicit StopOnSignal(std::function<void()> stop);
    ~StopOnSignal();
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

    // Whether a signal came (the command then exits with 130).
    bool Interrupted() const { return interrupted_; }

private:
    std::function<void()> stop_;
    sigset_t old_{};
    std::thread thread_;
    std::atomic<bool> interrupted_{false};
};

} // namespace quillon::cli
