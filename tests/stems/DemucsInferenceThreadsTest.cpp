// The segment driver on worker threads of its own, with a stand-in forward
// pass: each worker starts with the hook, the segments' results meet in one
// blend, and a fault of one worker stops the other and leaves the call as
// itself.

#include <gtest/gtest.h>

#include <mutex>
#include <new>
#include <set>
#include <thread>

#include "DemucsFakePass.h"
#include "stems/kernels/Latch.h"

namespace demucs {
namespace {

using test::DemucsDriver;

constexpr long kTwoSegments = 343980 - 18017 + 1;

TEST_F(DemucsDriver, EightThreadsOnTwoSegmentsStartTwoWorkersWithTheHook) {
    std::mutex mutex;
    std::set<std::thread::id> hooked, reporting;
    thread_local bool started = false;
    bool allStarted = true;
    Eigen::MatrixXf const x = test::stereo(kTwoSegments);
    Eigen::Tensor<float, 3> const one = demucs_inference(test::fourSourceModel(), x, {});
    calls = 0;
    Eigen::Tensor<float, 3> const two = demucs_inference_mt(
        test::fourSourceModel(), x,
        [&](float, std::string const&) {
            std::lock_guard<std::mutex> lock(mutex);  // the reports come one at a time; this is for the sets
            reporting.insert(std::this_thread::get_id());
            allStarted = allStarted && started;
        },
        8, {},
        [&] {
            started = true;
            std::lock_guard<std::mutex> lock(mutex);
            hooked.insert(std::this_thread::get_id());
        });
    EXPECT_EQ(calls.load(), 2);
    EXPECT_EQ(hooked.size(), 2u);
    EXPECT_EQ(hooked.count(std::this_thread::get_id()), 0u) << "the caller does no segment work";
    EXPECT_TRUE(allStarted) << "every report comes from a thread that ran the hook first";
    for (std::thread::id const& id : reporting)
        EXPECT_EQ(hooked.count(id), 1u);
    double worst = 0;
    for (long i = 0; i < one.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(one.data()[i]) - two.data()[i]));
    EXPECT_LE(worst, 1e-6) << "blending in another order changes only the rounding";
}

TEST_F(DemucsDriver, AFaultOfOneWorkerStopsTheOtherAndIsWhatTheCallThrows) {
    // The first pass to start fails once the second has started; the second
    // reports until the run's abort stops it.
    std::unique_ptr<test::Latch> secondIn;
    onEnter = [&](int call) {
        if (call != 0) {
            secondIn->open();
            return;
        }
        secondIn->wait();
        throw std::bad_alloc();
    };
    spins = [](int call) { return call != 0; };
    for (int round = 0; round < 3; ++round) {
        secondIn = std::make_unique<test::Latch>();
        calls = 0;
        EXPECT_THROW(demucs_inference_mt(test::fourSourceModel(), test::stereo(kTwoSegments), {}, 2, {}, {}),
                     std::bad_alloc)
            << round;
        EXPECT_EQ(calls.load(), 2) << round;
    }
}

}  // namespace
}  // namespace demucs
