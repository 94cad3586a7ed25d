/*
 * Blocks SIGINT, SIGTERM and SIGUSR1 and lets a helper thread take them with sigwait; the
 * destructor's SIGUSR1 ends that thread before the old mask returns.
 */
#include "app/cli/StopOnSignal.h"

#include <pthread.h>

namespace quillon::cli {

StopOnSignal::StopOnSignal(std::function<void()> stop) : stop_(std::move(stop)) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR1);
    // Blocked before the thread starts, so it inherits the mask.
    pthread_sigmask(SIG_BLOCK, &set, &old_);
    thread_ = std::thread([this, set] {
        int sig = 0;
        while (sigwait(&set, &sig) == 0) {
            if (sig == SIGUSR1) return; // the command has ended
            interrupted_ = true;
            stop_();
        }
    });
}

StopOnSignal::~StopOnSignal() {
    pthread_kill(thread_.native_handle(), SIGUSR1);
    thread_.join();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

} // namespace quillon::cli
