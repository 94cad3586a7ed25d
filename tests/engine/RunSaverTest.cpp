// The saver thread of a submission run: saves queued while one is being
// written are merged (newest site state and resume data, one flush of the
// records), a ticket is waited for until its save is written, and what is
// queued is written before the saver ends.
#include "engine/RunSaver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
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

RunSaver::Save StateSave(std::string state, bool records = false) {
    RunSaver::Save save;
    save.records = records;
    save.state = std::move(state);
    return save;
}

RunSaver::Save ResumeSave(Lines queue) {
    RunSaver::Save save;
    save.resume.emplace();
    save.resume->queue = std::move(queue);
    return save;
}

TEST(RunSaverTest, SavesQueuedDuringAWriteAreMergedIntoTheNewestState) {
    HeldWriter writer;
    RunSaver saver(writer.Writer());
    writer.Hold();
    const auto first = saver.Queue(StateSave("state 1"));
    writer.WaitEntered(1);
    // While the first save is on its way to the disk three more come.
    const auto second = saver.Queue(StateSave("state 2", true));
    saver.Queue(ResumeSave({"B", "C"}));
    const auto fourth = saver.Queue(StateSave("state 3"));
    EXPECT_LT(first, second);
    EXPECT_LT(second, fourth);
    writer.Release();
    saver.WaitFor(fourth);

    const auto saves = writer.Saves();
    ASSERT_EQ(saves.size(), 2u);
    EXPECT_EQ(saves[0].state, "state 1");
    EXPECT_FALSE(saves[0].records);
    EXPECT_FALSE(saves[0].resume);
    // One write for the three: the records flushed once, the newest state,
    // the resume data of the one save that had it.
    EXPECT_EQ(saves[1].state, "state 3");
    EXPECT_TRUE(saves[1].records);
    ASSERT_TRUE(saves[1].resume);
    EXPECT_EQ(saves[1].resume->queue, (Lines{"B", "C"}));
}

TEST(RunSaverTest, AWaitReturnsOnlyOnceItsSaveIsWritten) {
    HeldWriter writer;
    RunSaver saver(writer.Writer());
    writer.Hold();
    const auto ticket = saver.Queue(StateSave("state"));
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
        saver.Queue(StateSave("state 1"));
        writer.WaitEntered(1);
        saver.Queue(ResumeSave({"Last"}));
        writer.Release();
    }
    const auto saves = writer.Saves();
    ASSERT_EQ(saves.size(), 2u);
    ASSERT_TRUE(saves[1].resume);
    EXPECT_EQ(saves[1].resume->queue, Lines{"Last"});
}

TEST(RunSaverTest, AFailedWriteNeitherStopsTheSaverNorHoldsAWaitingLane) {
    std::vector<std::string> written;
    std::mutex mutex;
    RunSaver saver([&](const RunSaver::Save& save) {
        if (save.state == "broken") throw std::runtime_error("disk full");
        std::lock_guard lock(mutex);
        written.push_back(*save.state);
    });
    saver.WaitFor(saver.Queue(StateSave("broken")));
    saver.Queue(StateSave("fine"));
    saver.Drain();
    std::lock_guard lock(mutex);
    EXPECT_EQ(written, (std::vector<std::string>{"fine"}));
}

} // namespace
} // namespace quillon
