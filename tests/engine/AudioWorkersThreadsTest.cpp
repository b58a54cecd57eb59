/*
 * Runs batches of indexed jobs through a pool of worker threads and checks who ran what. Jobs
 * reach the pool as a function pointer and a context, and the jobs that record anything do so in
 * atomics in that context, which the test reads once run() has returned. The calling thread takes
 * jobs too, so a pool with no workers still finishes a batch. Scheduler requests go through a
 * replaceable hook, which the tests swap just around start() and then put back.
 */
#include "engine/AudioWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "AllocGuard.h"
#include "WaitUntil.h"
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

namespace {

using orvl::AudioWorkers;

#if defined(__SANITIZE_THREAD__)
constexpr int kBatches = 20000;
#else
constexpr int kBatches = 1000000;
#endif

// Real time granted through the seam without touching the scheduler: the
// tests behave alike whatever the machine allows, and never spin at SCHED_FIFO
// on a shared machine.
int pretendGranted(pthread_t, int, sched_param const*) { return 0; }

// Starts real threads with a hook that reports success. The hook is shared by the whole process,
// so it is put back as soon as start() returns and later tests find the one they expect.
struct Pool {
    AudioWorkers workers;
    explicit Pool(std::vector<int> cpus = {0, 1}) {
        auto& hook = orvl::prio::schedulerHook();
        auto const saved = hook;
        hook = &pretendGranted;
        workers.start(cpus, 80, true);
        hook = saved;
    }
};

struct Counts {
    std::vector<std::atomic<int>> runs = std::vector<std::atomic<int>>(64);
    std::atomic<int> cores[3] = {};
};

// Runs on several threads at once, so it touches nothing but atomics. The core number indexes an
// array of three without a check: 0 stands for the calling thread, which has a negative tCore, and
// 1 and 2 for the workers.
void count(void* context, int index) {
    auto* c = static_cast<Counts*>(context);
    c->runs[static_cast<std::size_t>(index)].fetch_add(1, std::memory_order_relaxed);
    int const core = orvl::res::tCore < 0 ? 0 : orvl::res::tCore;  // the test's own thread plays the audio thread
    c->cores[core].fetch_add(1, std::memory_order_relaxed);
}

TEST(AudioWorkers, EveryJobRunsExactlyOnceInRandomBatches) {
    Pool pool;
    ASSERT_EQ(pool.workers.workers(), 2);
    Counts c;
    std::minstd_rand rng(11);
    std::uniform_int_distribution<int> jobs(0, 64), allowed(0, 3);
    for (int b = 0; b < kBatches; ++b) {
        int const n = jobs(rng);
        pool.workers.run(&count, &c, n, allowed(rng));
        for (int j = 0; j < 64; ++j) {
            // The exchange reads and clears in one step, so the next batch starts from zero. All
            // 64 slots are read, not just the first n: with n = 5, jobs 0 to 4 must show 1 and
            // jobs 5 to 63 must show 0.
            int const got = c.runs[static_cast<std::size_t>(j)].exchange(0, std::memory_order_relaxed);
            ASSERT_EQ(got, j < n ? 1 : 0) << "batch " << b << " job " << j << " of " << n;
        }
    }
}

// Two jobs that each wait for the other: only two threads at once can finish them.
struct Meet {
    std::atomic<int> arrived{0};
    std::atomic<int> met{0};
};

void meet(void* context, int) {
    auto* m = static_cast<Meet*>(context);
    m->arrived.fetch_add(1);
    // One thread running both jobs in turn would see arrived at 1 during the first, so met reaches
    // 2 only if the jobs overlap.
    if (orvl::test::waitUntil([m] { return m->arrived.load() >= 2; }))
        m->met.fetch_add(1);
}

TEST(AudioWorkers, WorkersShareABatchAndAllowedOneWakesSlotZeroOnly) {
    Pool pool;
    ASSERT_EQ(pool.workers.workers(), 2);
    Meet m;
    pool.workers.run(&meet, &m, 2, 2);
    EXPECT_EQ(m.met.load(), 2) << "a worker took the second job";
    EXPECT_GE(pool.workers.helped(), 1u);

    Counts c;
    for (int b = 0; b < 2000; ++b)
        pool.workers.run(&count, &c, 16, 1);
    int helpers = 0;
    for (int core = 1; core <= 2; ++core)
        helpers += c.cores[core].load() > 0 ? 1 : 0;
    // Zero helpers passes as well, since the calling thread may finish these tiny jobs before a
    // worker gets to one.
    EXPECT_LE(helpers, 1) << "only the worker of slot 0 takes part";
}

TEST(AudioWorkers, StartsAtMostTwoAndStopsPromptly) {
    {
        AudioWorkers none;
        none.start({}, 80, false);
        EXPECT_EQ(none.workers(), 0);
        Counts c;
        none.run(&count, &c, 5, 2);
        EXPECT_EQ(c.cores[0].load(), 5) << "all on the calling thread";
    }
    Pool three({0, 1, 2});
    EXPECT_EQ(three.workers.workers(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them fall asleep
    three.workers.stop();  // their sleep has no time-out: a lost wake would hang here
    EXPECT_EQ(three.workers.workers(), 0);
    three.workers.stop();  // on a stopped pool: nothing
    auto const saved = orvl::prio::schedulerHook();
    orvl::prio::schedulerHook() = &pretendGranted;
    three.workers.start({0}, 80, true);
    orvl::prio::schedulerHook() = saved;
    EXPECT_EQ(three.workers.workers(), 1) << "a pool starts again after a stop";
}

TEST(AudioWorkers, RefusedRealtimeLeavesTheAudioThreadAlone) {
    auto& hook = orvl::prio::schedulerHook();
    auto const saved = hook;
    hook = [](pthread_t, int, sched_param const*) { return 1; };
    AudioWorkers w;
    w.start({0, 1}, 80, true);
    hook = saved;
    EXPECT_EQ(w.workers(), 0);
    Counts c;
    w.run(&count, &c, 8, 2);
    EXPECT_EQ(c.cores[0].load(), 8);
    EXPECT_EQ(w.helped(), 0u);
}

void nothing(void*, int) {}

TEST(AudioWorkers, ABatchAllocatesNothing) {
    Pool pool;
    // Made after the pool, so what starting the threads allocates stays outside the guard's scope.
    orvl::test::AllocGuard guard;
    for (int b = 0; b < 1000; ++b)
        pool.workers.run(&nothing, nullptr, 8, 2);
    EXPECT_EQ(guard.count(), 0u);
}

}  // namespace
