/*
 * Checks the realtime-thread helpers and the memory and CPU probes without depending on the
 * machine's own figures. The probes read small text files written to a temporary folder, laid out
 * like the kernel's meminfo and stat, while lambdas take the place of the scheduler and
 * free-memory calls. Those hooks outlive a test, so the tests that set one restore or clear it
 * before they end.
 */
#include "platform/SystemProbes.h"
#include "platform/ThreadPolicy.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TempRoots.h"

namespace {

std::string writeFile(orvl::test::TempDir const& dir, char const* name, std::string const& text) {
    std::string const path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the path is returned. An existing file is truncated, which lets a loop reuse one name.
    std::ofstream(path) << text;
    return path;
}

TEST(ThreadPolicy, RealtimeLogLines) {
    struct Case {
        int cpu;
        bool granted;
        char const* want;
    };
    Case const cases[] = {
        {-1, true, "[orvelin] thread midi-out: SCHED_FIFO 70\n"},
        {-1, false, "[orvelin] thread midi-out: SCHED_FIFO 70 FAILED\n"},
        {3, true, "[orvelin] thread midi-out: SCHED_FIFO 70 on cpu 3\n"},
        {3, false, "[orvelin] thread midi-out: SCHED_FIFO 70 on cpu 3 FAILED\n"},
    };
    for (Case const& c : cases) {
        char line[128];
        std::size_t const n = orvl::prio::realtimeLine(line, sizeof line, "midi-out", 70, c.cpu, c.granted);
        // Building the string from n checks the returned length too: a count that included the
        // terminator would add a NUL and fail the comparison.
        EXPECT_EQ(std::string(line, n), c.want);
    }
    char tiny[8];
    // Eight bytes hold seven characters and the terminator; the result is the length written, not
    // the length the whole line would need.
    EXPECT_EQ(orvl::prio::realtimeLine(tiny, sizeof tiny, "audio", 80, 3, true), 7u) << "cut, still terminated";
    EXPECT_STREQ(tiny, "[orveli");
}

TEST(ThreadPolicy, RefusedRealtimeIsReportedThroughTheSeam) {
    auto& hook = orvl::prio::schedulerHook();
    auto const saved = hook;
    // Like pthread_setschedparam, the hook reports failure by returning a positive error number,
    // not -1.
    hook = [](pthread_t, int, sched_param const*) { return 1; };  // EPERM
    testing::internal::CaptureStderr();
    bool const granted = orvl::prio::realtime("audio", 80, -1);
    std::string const log = testing::internal::GetCapturedStderr();
    hook = saved;
    EXPECT_FALSE(granted);
    EXPECT_EQ(log, "[orvelin] thread audio: SCHED_FIFO 80 FAILED\n");
}

// The unit's CPU numbers on the CPUs a desktop run was started with: the
// n-th of them, counted round; the audio core's complement leaves out the last.
TEST(ThreadPolicy, TheUnitsCpusOnTheCpusARunStartedWith) {
    auto setOf = [](std::vector<int> const& cpus) {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int c : cpus)
            CPU_SET(c, &set);
        return set;
    };
    auto listOf = [](cpu_set_t const& set) {
        std::vector<int> cpus;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set))
                cpus.push_back(c);
        return cpus;
    };
    // The number wraps by the size of the set: on {2, 9}, 3 % 2 = 1 picks CPU 9. An empty set
    // leaves the number unchanged, and a set of one keeps its only CPU instead of becoming empty.
    struct Case {
        std::vector<int> started;
        std::vector<int> forUnitCpus0To3;
        std::vector<int> offAudio;
    } const cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2}},
        {{4, 5, 6, 7, 8, 9}, {4, 5, 6, 7}, {4, 5, 6, 7, 8}},
        {{2, 9}, {2, 9, 2, 9}, {2}},
        {{5}, {5, 5, 5, 5}, {5}},
        {{}, {0, 1, 2, 3}, {}},
    };
    for (Case const& c : cases) {
        cpu_set_t const started = setOf(c.started);
        std::vector<int> placed;
        for (int cpu = 0; cpu < 4; ++cpu)
            placed.push_back(orvl::prio::cpuOf(started, cpu));
        EXPECT_EQ(placed, c.forUnitCpus0To3) << testing::PrintToString(c.started);
        EXPECT_EQ(listOf(orvl::prio::allButLast(started)), c.offAudio) << testing::PrintToString(c.started);
        EXPECT_EQ(orvl::prio::cpuOf(started, -1), -1);
    }
}

TEST(SystemProbes, MemAvailableLessTheReserve) {
    orvl::test::TempDir dir;
    struct Case {
        char const* text;
        unsigned long want;
    };
    // Results are in bytes: 1048576 kB is 1073741824, and less the reserve of 157286400 that gives
    // 916455424. 100000 kB is 102400000, below the reserve, so the answer is 0 and not a wrapped
    // unsigned number.
    Case const cases[] = {
        {"MemTotal: 2000000 kB\nMemFree: 5 kB\nMemAvailable: 100000 kB\n", 0},
        {"MemTotal: 2000000 kB\nMemAvailable: 1048576 kB\nBuffers: 1 kB\n", 916455424UL},
        {"MemTotal: 2000000 kB\nMemFree: 5 kB\n", orvl::mem::kUnknown},
        {"MemTotal: lots\nMemAvailable: 1048576 kB\n", orvl::mem::kUnknown},
        {"", orvl::mem::kUnknown},
    };
    for (Case const& c : cases)
        EXPECT_EQ(orvl::mem::availableFrom(writeFile(dir, "meminfo", c.text).c_str()), c.want) << c.text;
    EXPECT_EQ(orvl::mem::availableFrom((dir / "missing").c_str()), orvl::mem::kUnknown);

    auto& hook = orvl::mem::freeHook();
    hook = [] { return 1073741824UL; };
    EXPECT_EQ(orvl::mem::available(), 1073741824UL - orvl::mem::kReserve);
    hook = [] { return orvl::mem::kUnknown; };
    EXPECT_EQ(orvl::mem::available(), orvl::mem::kUnknown) << "unknown passes unchanged";
    hook = nullptr;
}

TEST(SystemProbes, CpuTimesOfTheFirstFourCores) {
    orvl::test::TempDir dir;
    std::string text = "cpu  2 0 0 0 0 0 0 0 0 0\n";  // the all-cores line, never core 2
    for (int c = 0; c < 8; ++c)
        text += "cpu" + std::to_string(c) + " " + std::to_string(10 + c) + " 1 2 100 5 1 1 0 0 0\n";
    text += "intr 12345 6 7\nctxt 99\n";
    orvl::res::CpuTimes const t = orvl::res::cpuTimesFrom(writeFile(dir, "stat", text).c_str());
    ASSERT_TRUE(t.valid);
    for (int c = 0; c < 4; ++c) {
        // Core 0 adds up to 10 + 1 + 2 + 100 + 5 + 1 + 1 = 120. Busy leaves out idle and iowait,
        // the fourth and fifth items: 120 - 105 = 15.
        EXPECT_EQ(t.total[static_cast<std::size_t>(c)], static_cast<std::uint64_t>(120 + c)) << c;
        EXPECT_EQ(t.busy[static_cast<std::size_t>(c)], static_cast<std::uint64_t>(15 + c)) << c;
    }

    orvl::res::CpuTimes const partial =
        orvl::res::cpuTimesFrom(writeFile(dir, "stat2", "cpu  1 2 3 4\ncpu2 1 1 1 1 1\ncpu1 7 7\n").c_str());
    // One usable core line is enough for a valid result.
    EXPECT_TRUE(partial.valid);
    EXPECT_EQ(partial.total[2], 5u);
    EXPECT_EQ(partial.busy[2], 3u);
    EXPECT_EQ(partial.total[1], 0u) << "a line of too few items is skipped";
    EXPECT_FALSE(orvl::res::cpuTimesFrom((dir / "missing").c_str()).valid);
}

}  // namespace
