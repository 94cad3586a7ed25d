/*
 * Runs one background thread that writes merged saves. Queue ORs each save's flags into a single
 * pending save and hands out increasing tickets. Loop takes that save, calls the writer with the
 * lock released, and then marks every ticket written up to the last one given when it took the
 * save. WaitFor and Drain block until done_ reaches their ticket. The destructor sets quit_ and
 * joins; Loop returns only when done_ equals queued_, so queued saves are written before it ends.
 */
#include "engine/RunSaver.h"

#include <utility>

namespace quillon {

RunSaver::RunSaver(Writer write, std::chrono::milliseconds followUpWait)
    : write_(std::move(write)), followUpWait_(followUpWait), thread_([this] { Loop(); }) {}

RunSaver::~RunSaver() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    work_.notify_all();
    thread_.join();
}

std::uint64_t RunSaver::Queue(Save save, bool followUp) {
    std::uint64_t ticket;
    {
        std::lock_guard lock(mutex_);
        pending_.records = pending_.records || save.records;
        pending_.state = pending_.state || save.state;
        pending_.resume = pending_.resume || save.resume;
        ticket = ++queued_;
        // Only the latest call counts: a save queued without a follow-up clears the flag, and Loop
        // then stops waiting at once.
        followUp_ = followUp;
        if (followUp) followUpUntil_ = std::chrono::steady_clock::now() + followUpWait_;
    }
    work_.notify_one();
    return ticket;
}

void RunSaver::WaitFor(std::uint64_t ticket) {
    std::unique_lock lock(mutex_);
    if (done_ >= ticket) return;
    const auto start = std::chrono::steady_clock::now();
    written_.wait(lock, [&] { return done_ >= ticket; });
    waited_ +=
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
}

std::chrono::microseconds RunSaver::Waited() const {
    std::lock_guard lock(mutex_);
    return waited_;
}

void RunSaver::Drain() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [&] { return done_ >= queued_; });
}

void RunSaver::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return quit_ || done_ < queued_; });
        if (done_ == queued_) return; // quit_ with nothing left
        // A save whose follow-up is on its way waits for it (Queue wakes
        // this thread), but never long.
        while (followUp_ && !quit_ && std::chrono::steady_clock::now() < followUpUntil_)
            work_.wait_until(lock, followUpUntil_);
        followUp_ = false;
        Save save = std::exchange(pending_, Save{});
        // Tickets given while the writer runs are above upTo, so they stay unwritten until the
        // next pass takes the save they merged into.
        const std::uint64_t upTo = queued_;
        lock.unlock();
        try {
            write_(save);
        } catch (...) {
            // The writer reports its own failures; a save never stops the run.
        }
        lock.lock();
        done_ = upTo;
        written_.notify_all();
    }
}

} // namespace quillon
