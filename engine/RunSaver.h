#pragma once
// Writes the durable files of a submission run on a thread of its own, so
// that a lane goes on with its next site's first requests while the disk
// works.
//
// A save says what a site's end leaves to be written: the record lines to
// flush to the disk, the product's site-state file, the resume files. The
// writer callback does the writing from the run's state as it is then (the
// run's: it takes the resume data first, then flushes the record lines,
// then writes the site state, then the resume files, each flushed before
// the next, so the resume files never call a site finished before its
// records and state are on the disk). Saves queued while one is being
// written are merged into one, so a busy lane never queues work for the
// disk faster than the disk takes it, and every write describes a state the
// run really reached.
//
// Queue returns a ticket; WaitFor(ticket) returns once a save holding that
// ticket has been written. A lane waits for its last site's save before it
// sends anything that may change its next site (a POST, an e-mail, an FTP
// upload), so a crash or a power loss repeats at most one site per lane:
// the one whose end was being saved or the one that was sending.
//
// Threads: Queue, WaitFor and Drain may be called from any thread. The
// writer runs on the saver's thread, one save at a time.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace quillon {

class RunSaver {
public:
    struct Save {
        bool records = false; // flush the record lines appended so far
        bool state = false; // write the product's site-state file
        bool resume = false; // write the resume files
    };
    using Writer = std::function<void(const Save&)>;
    // How long a save waits for its announced follow-up.
    static constexpr std::chrono::milliseconds kFollowUpWait{5};

    explicit RunSaver(Writer write, std::chrono::milliseconds followUpWait = kFollowUpWait);
    // Writes what is still queued, then ends the thread.
    ~RunSaver();
    RunSaver(const RunSaver&) = delete;
    RunSaver& operator=(const RunSaver&) = delete;

    // Queues a save (merged with one still waiting); gives its ticket.
    // followUp: the caller queues another save at once (a lane's next site
    // starts); the saver waits for it, up to the follow-up wait, so that
    // both go to the disk in one write.
    std::uint64_t Queue(Save save, bool followUp = false);
    // Returns once the save of ticket has been written (at once for 0).
    void WaitFor(std::uint64_t ticket);
    // Returns once every queued save has been written.
    void Drain();
    // How long WaitFor calls waited in all.
    std::chrono::microseconds Waited() const;

private:
    void Loop();

    Writer write_;
    std::chrono::milliseconds followUpWait_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable written_;
    Save pending_;
    std::uint64_t queued_ = 0; // tickets given
    std::uint64_t done_ = 0; // tickets written
    bool quit_ = false;
    bool followUp_ = false; // a save waiting for its follow-up
    std::chrono::steady_clock::time_point followUpUntil_{};
    std::chrono::microseconds waited_{0};
    std::thread thread_; // last: it starts once the rest is set up
};

} // namespace quillon
