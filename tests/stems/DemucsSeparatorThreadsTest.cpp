// A Demucs separation on a worker thread, its kernels on three threads, as
// the process screen runs it: a cancel arriving from another thread at an
// early report stops it at the next, and nothing of the run is left behind.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "StemAudio.h"
#include "WorkerPriority.h"
#include "platform/FlushToZero.h"

namespace orvl {
namespace {

TEST(DemucsThreads, ACancelFromAnotherThreadStopsTheSeparation) {
    test::GrantedPriority priority;
    auto sep = test::loadedDemucs();
    ASSERT_TRUE(sep->loaded());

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
    std::vector<float> fractions;
    bool ok = true, flushing = true, flushAfter = true, triggered = false;
    ::testing::internal::CaptureStderr();
    std::thread worker([&] {
        ok = sep->separate(in, out, {true, true, true, true},
                           [&](float f) {
                               fractions.push_back(f);
                               flushing = flushing && ScopedFlushToZero::active();
                               // The first report after the first encoder, whose kernels ran on the pool.
                               if (f == 0.0f)
                                   return true;
                               if (!triggered) {
                                   triggered = true;
                                   firstReport.set_value();
                                   return true;
                               }
                               sawCancel.wait();  // the next report sees the cancel
                               return !cancel.load();
                           },
                           3);
        flushAfter = ScopedFlushToZero::active();
    });
    worker.join();
    ui.join();
    std::string const log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    ASSERT_EQ(fractions.size(), 7u) << "five reports at the start, the time encoder's, then the cancel's";
    EXPECT_FLOAT_EQ(fractions[5], 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(fractions[6], 2.0f / 26.0f);
    EXPECT_TRUE(flushing);
    EXPECT_FALSE(flushAfter) << "the worker's floating-point state comes back";
    EXPECT_TRUE(test::stillMarked(out));
    EXPECT_EQ(log, "") << "a cancel is no failure and writes no profile";
    EXPECT_TRUE(sep->loaded());
}

}  // namespace
}  // namespace orvl
