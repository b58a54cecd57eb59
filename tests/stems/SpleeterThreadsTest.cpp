// A separation on a worker thread, its layers on three of the pool's threads,
// as the process screen runs it: progress published through an atomic, a
// cancel arriving from another thread, and the workers' priority.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "StemAudio.h"
#include "WorkerPriority.h"
#include "stems/kernels/Latch.h"
#include "stems/kernels/ThreadPool.h"

namespace orvl {
namespace {

TEST(SpleeterThreads, ACancelFromAnotherThreadStopsTheSeparation) {
    test::GrantedPriority priority;
    auto sep = test::loadedSpleeter(test::tinySpleeterModelPath());
    SampleAudio const in = test::music(44100, 2, 3000);
    std::atomic<bool> cancel{false};
    std::promise<void> firstReport, cancelled;
    std::future<void> sawReport = firstReport.get_future();
    std::future<void> sawCancel = cancelled.get_future();
    std::thread ui([&] {
        sawReport.wait();
        cancel.store(true);
        cancelled.set_value();
    });
    auto out = test::marked();
    int calls = 0;
    bool ok = true;
    std::thread worker([&] {
        ok = sep->separate(in, out, {true, true, true, true},
                           [&](float) {
                               if (++calls == 1) {
                                   firstReport.set_value();
                                   return true;  // the cancel may already be in: this report came before it
                               }
                               sawCancel.wait();  // the next report sees the cancel
                               return !cancel.load();
                           },
                           3);
    });
    worker.join();
    ui.join();
    EXPECT_FALSE(ok);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(test::stillMarked(out));
}

TEST(SpleeterThreads, ProgressReachesAnotherThread) {
    test::GrantedPriority priority;
    auto sep = test::loadedSpleeter(test::tinySpleeterModelPath());
    SampleAudio const in = test::music(44100, 1, 3000);
    std::atomic<float> fraction{0.0f};
    std::array<SampleAudio, 4> out;
    bool ok = false;
    std::thread worker([&] {
        ok = sep->separate(in, out, {true, false, false, true},
                           [&](float f) {
                               fraction.store(f);
                               return true;
                           },
                           3);
    });
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(fraction.load(), 1.0f);
    EXPECT_EQ(out[0].frames(), 3000u);
    EXPECT_EQ(out[3].frames(), 3000u);
    EXPECT_TRUE(test::emptyMono(out[1]));
}

TEST(SpleeterThreads, TheLayersRunOnThreeOfThePoolsThreadsAtBackgroundPriority) {
    test::GrantedPriority priority;
    auto sep = test::loadedSpleeter(test::tinySpleeterModelPath());
    demucs::ThreadPool& pool = demucs::ThreadPool::get();
    std::mutex mutex;
    int started = 0, widest = 0;
    demucs::ThreadPool::Seams seams;
    seams.before_start = [&] {
        std::lock_guard<std::mutex> lock(mutex);
        ++started;
    };
    seams.on_run = [&](int, int pieces) {
        std::lock_guard<std::mutex> lock(mutex);
        widest = std::max(widest, pieces);
    };
    pool.set_seams(seams);
    std::array<SampleAudio, 4> out;
    bool const ok = sep->separate(test::music(44100, 2, 3000), out, {true, true, true, true}, {}, 3);
    pool.set_seams({});
    EXPECT_TRUE(ok);
    EXPECT_EQ(widest, 3) << "the layers' jobs run on three threads";
    // Each worker takes one piece of a job held until all three run: the
    // threads this run started asked for background priority before their first.
    demucs::test::Barrier all(3);
    pool.run(3, [&](int, int) { all.arrive_and_wait(); });
    EXPECT_GE(priority.requests(), started);
}

}  // namespace
}  // namespace orvl
