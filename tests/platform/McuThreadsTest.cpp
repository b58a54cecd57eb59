#include "platform/Mcu.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

// The reader thread produces pad hits, releases and knob turns while the main
// loop drains and handles them slowly. Every event is delivered once, either
// through the fast path or by the loop; a hit comes after every earlier event
// and a release after its press (a release of a fast press may pass a knob).
TEST(McuReaderThreads, NoHitOvertakesAnEarlierEvent) {
    orvl::McuReader reader;
    std::mutex logMutex;
    std::vector<std::uint64_t> log;
    std::atomic<bool> ringFull{false};
    reader.fastPath = [&](orvl::McuEvent const& e, bool probe) {
        if (e.kind == orvl::kMcuControl || e.channel != 9) return false;
        if (probe) return true;
        if (ringFull.load(std::memory_order_relaxed)) return false;
        std::lock_guard lock(logMutex);
        log.push_back(e.time);
        return true;
    };

    constexpr std::uint64_t kEvents = 20000;
    std::atomic<bool> produced{false};
    std::vector<int> kinds(kEvents);  // written by the producer, read after join
    std::vector<std::uint8_t> notesOf(kEvents);
    std::thread producer([&] {
        std::mt19937 rng(7);
        std::uint8_t const notes[4] = {36, 37, 38, 40};
        bool down[4] = {};
        for (std::uint64_t seq = 0; seq < kEvents; ++seq) {
            int const r = static_cast<int>(rng() % 8);
            ringFull.store(r == 7, std::memory_order_relaxed);
            if (r < 2) {
                kinds[seq] = orvl::kMcuControl;
                reader.handleMessage(0xB0, 16, 1, seq);
            } else {
                int const pad = static_cast<int>(rng() % 4);
                kinds[seq] = down[pad] ? orvl::kMcuNoteOff : orvl::kMcuNoteOn;
                notesOf[seq] = notes[pad];
                reader.handleMessage(0x99, notes[pad], down[pad] ? 0 : 100, seq);
                down[pad] = !down[pad];
            }
            if (rng() % 4 == 0) std::this_thread::yield();
            // Stay well clear of a full queue: drops are another test's subject.
            for (;;) {
                std::unique_lock lock(reader.mutex);
                if (reader.queue.size() < 256) break;
                lock.unlock();
                std::this_thread::yield();
            }
        }
        produced.store(true);
    });

    std::vector<orvl::McuEvent> batch;
    std::uint64_t reported = 0;
    std::size_t handled = 0;
    std::mt19937 rng(11);
    for (;;) {
        bool const done = produced.load();
        reader.drain(batch);
        for (orvl::McuEvent const& e : batch) {
            if (e.fast) continue;
            if (rng() % 16 == 0) std::this_thread::yield();
            std::lock_guard lock(logMutex);
            log.push_back(e.time);
        }
        handled += batch.size();
        reader.finishBatch(reported);
        if (done && batch.empty()) break;
        std::this_thread::yield();
    }
    producer.join();

    EXPECT_EQ(handled, kEvents);
    EXPECT_EQ(reader.dropped.load(), 0u);
    ASSERT_EQ(log.size(), kEvents);
    std::vector<std::size_t> at(kEvents, kEvents);
    for (std::size_t i = 0; i < log.size(); ++i) {
        ASSERT_LT(log[i], kEvents);
        ASSERT_EQ(at[log[i]], kEvents) << "event " << log[i] << " delivered twice";
        at[log[i]] = i;
    }
    std::size_t latestBefore = 0;  // latest delivery among the events so far
    std::uint64_t lastPress[128] = {};
    for (std::uint64_t seq = 0; seq < kEvents; ++seq) {
        if (kinds[seq] == orvl::kMcuNoteOn) {
            if (seq > 0) {
                ASSERT_GT(at[seq], latestBefore) << "hit " << seq << " overtook an earlier event";
            }
            lastPress[notesOf[seq]] = seq;
        } else if (kinds[seq] == orvl::kMcuNoteOff) {
            ASSERT_GT(at[seq], at[lastPress[notesOf[seq]]]) << "release " << seq << " overtook its press";
        }
        if (seq == 0 || at[seq] > latestBefore) latestBefore = at[seq];
    }
}

}  // namespace
