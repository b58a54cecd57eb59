// The segment driver's workers as the pieces of one pool job, with a
// stand-in forward pass: each worker but the caller's starts with the hook,
// the segments' results meet in one blend, and a fault of one worker stops
// the other and leaves the call as itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "DemucsFakePass.h"
#include "stems/kernels/Latch.h"
#include "stems/kernels/PoolProbe.h"

namespace demucs {
namespace {

using test::DemucsDriver;

constexpr long kTwoSegments = 343980 - 18017 + 1;
constexpr long kThreeSegments = 257985 + 343980 - 18017 + 1;

TEST_F(DemucsDriver, SegmentWorkersRunAsOnePoolJobAndEveryOneOnAWorkerStartsWithTheHook) {
    struct Case {
        char const* what;
        int pool, threads;
        long n;
        int segments;
        std::pair<int, int> job;  // its n and pieces
    } const cases[] = {
        {"eight threads on two segments: two workers", 8, 8, kTwoSegments, 2, {2, 2}},
        {"three workers on a pool of two: two pieces", 2, 8, kThreeSegments, 3, {3, 2}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::use_pool(1);
        Eigen::MatrixXf const x = test::stereo(c.n);
        Eigen::Tensor<float, 3> const one = demucs_inference(test::fourSourceModel(), x, {});
        test::use_pool(c.pool);
        std::mutex mutex;
        std::set<std::thread::id> reporting;
        std::vector<std::thread::id> hooked;
        bool allStarted = true;
        std::thread::id const caller = std::this_thread::get_id();
        calls = 0;
        test::PoolProbe probe;
        Eigen::Tensor<float, 3> const blended = demucs_inference_mt(
            test::fourSourceModel(), x,
            [&](float, std::string const&) {
                std::lock_guard<std::mutex> lock(mutex);  // the reports come one at a time; this is for the sets
                reporting.insert(std::this_thread::get_id());
                std::thread::id const id = std::this_thread::get_id();
                if (id != caller)
                    allStarted = allStarted && std::count(hooked.begin(), hooked.end(), id) == 1;
            },
            c.threads, {},
            [&] {
                std::lock_guard<std::mutex> lock(mutex);
                hooked.push_back(std::this_thread::get_id());
            });
        EXPECT_EQ(probe.jobs(), (std::vector<std::pair<int, int>>{c.job}));
        EXPECT_EQ(calls.load(), c.segments);
        ASSERT_EQ(hooked.size(), 1u) << "the one piece on a worker";
        EXPECT_NE(hooked[0], caller) << "the caller's worker runs without the hook";
        EXPECT_TRUE(allStarted) << "every report from a worker comes after its hook";
        for (std::thread::id const& id : reporting)
            EXPECT_TRUE(id == caller || id == hooked[0]);
        double worst = 0;
        for (long i = 0; i < one.size(); ++i)
            worst = std::max(worst, std::abs(static_cast<double>(one.data()[i]) - blended.data()[i]));
        EXPECT_LE(worst, 1e-6) << "blending in another order changes only the rounding";
    }
}

TEST_F(DemucsDriver, AFaultOfOneWorkerStopsTheOtherAndIsWhatTheCallThrows) {
    // The first pass to start fails once the second has started; the second
    // reports until the run's abort stops it.
    test::use_pool(2);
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
