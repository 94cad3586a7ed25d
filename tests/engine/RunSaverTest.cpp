// The saver thread of a submission run: saves queued while one is being
// written are merged into one, a ticket is waited for until its save is
// written, and what is queued is written before the saver ends.
#include "engine/RunSaver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace quillon {
namespace {

// A writer that records every save and can be held inside a write until
// released, standing for a slow disk.
class HeldWriter {
public:
    RunSaver::Writer Writer() {
        return [this](const RunSaver::Save& save) {
            std::unique_lock lock(mutex_);
            ++entered_;
            changed_.notify_all();
            changed_.wait(lock, [&] { return !held_; });
            saves_.push_back(save);
            changed_.notify_all();
        };
    }
    void Hold() {
        std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Release() {
        {
            std::lock_guard lock(mutex_);
            held_ = false;
        }
        changed_.notify_all();
    }
    // Waits until n writes have begun.
    void WaitEntered(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return entered_ >= n; });
    }
    std::vector<RunSaver::Save> Saves() {
        std::lock_guard lock(mutex_);
        return saves_;
    }
    std::size_t Written() {
        std::lock_guard lock(mutex_);
        return saves_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool held_ = false;
    int entered_ = 0;
    std::vector<RunSaver::Save> saves_;
};

RunSaver::Save Flags(bool records, bool state, bool resume) {
    RunSaver::Save save;
    save.records = records;
    save.state = state;
    save.resume = resume;
    return save;
}

TEST(RunSaverTest, SavesQueuedDuringAWriteAreMergedIntoOne) {
    HeldWriter writer;
    RunSaver saver(writer.Writer());
    writer.Hold();
    const auto first = saver.Queue(Flags(false, true, false));
    writer.WaitEntered(1);
    // While the first save is on its way to the disk three more come.
    const auto second = saver.Queue(Flags(true, false, false));
    saver.Queue(Flags(false, false, true));
    const auto fourth = saver.Queue(Flags(false, true, false));
    EXPECT_LT(first, second);
    EXPECT_LT(second, fourth);
    writer.Release();
    saver.WaitFor(fourth);

    const auto saves = writer.Saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_FALSE(saves[0].records);
    EXPECT_TRUE(saves[0].state);
    EXPECT_FALSE(saves[0].resume);
    // One write for the three, doing what each of them asked.
    EXPECT_TRUE(saves[1].records);
    EXPECT_TRUE(saves[1].state);
    EXPECT_TRUE(saves[1].resume);
}

TEST(RunSaverTest, ASaveWaitsForItsAnnouncedFollowUpButNeverForever) {
    using std::chrono::hours;
    using std::chrono::milliseconds;
    {
        // The follow-up comes: one write does both.
        HeldWriter writer;
        RunSaver saver(writer.Writer(), hours(1));
        saver.Queue(Flags(false, true, false), true);
        const auto second = saver.Queue(Flags(false, false, true));
        saver.WaitFor(second);
        const auto saves = writer.Saves();
        ASSERT_EQ(saves.size(), 1u);
        EXPECT_TRUE(saves[0].state);
        EXPECT_TRUE(saves[0].resume);
    }
    {
        // It does not come: the save is written all the same.
        HeldWriter writer;
        RunSaver saver(writer.Writer(), milliseconds(1));
        saver.WaitFor(saver.Queue(Flags(true, false, false), true));
        EXPECT_EQ(writer.Written(), 1u);
    }
    {
        // A saver that ends writes it at once.
        HeldWriter writer;
        {
            RunSaver saver(writer.Writer(), hours(1));
            saver.Queue(Flags(true, false, false), true);
        }
        EXPECT_EQ(writer.Written(), 1u);
    }
}

TEST(RunSaverTest, AWaitReturnsOnlyOnceItsSaveIsWritten) {
    HeldWriter writer;
    RunSaver saver(writer.Writer());
    writer.Hold();
    const auto ticket = saver.Queue(Flags(false, true, false));
    std::atomic<std::size_t> writtenWhenReturned{0};
    std::thread lane([&] {
        saver.WaitFor(ticket);
        writtenWhenReturned = writer.Written();
    });
    writer.WaitEntered(1);
    writer.Release();
    lane.join();
    EXPECT_EQ(writtenWhenReturned.load(), 1u);
    // A ticket already written (and the ticket 0 of a lane that ended no
    // site yet) does not wait.
    saver.WaitFor(ticket);
    saver.WaitFor(0);
}

TEST(RunSaverTest, WhatIsQueuedIsWrittenBeforeTheSaverEnds) {
    HeldWriter writer;
    {
        RunSaver saver(writer.Writer());
        writer.Hold();
        saver.Queue(Flags(false, true, false));
        writer.WaitEntered(1);
        saver.Queue(Flags(false, false, true));
        writer.Release();
    }
    const auto saves = writer.Saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_TRUE(saves[1].resume);
}

TEST(RunSaverTest, AFailedWriteNeitherStopsTheSaverNorHoldsAWaitingLane) {
    int writes = 0;
    std::vector<bool> written; // resume flag of each write that went through
    std::mutex mutex;
    RunSaver saver([&](const RunSaver::Save& save) {
        std::lock_guard lock(mutex);
        if (++writes == 1) throw std::runtime_error("disk full");
        written.push_back(save.resume);
    });
    saver.WaitFor(saver.Queue(Flags(false, true, false)));
    saver.Queue(Flags(false, false, true));
    saver.Drain();
    std::lock_guard lock(mutex);
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(written, std::vector<bool>{true});
}

} // namespace
} // namespace quillon
