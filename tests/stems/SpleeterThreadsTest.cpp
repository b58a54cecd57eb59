// A separation on a worker thread, its layers on three threads of their own,
// as the process screen runs it: progress published through an atomic and a
// cancel arriving from another thread.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "StemAudio.h"
#include "WorkerPriority.h"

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

}  // namespace
}  // namespace orvl
