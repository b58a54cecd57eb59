#include "platform/SysRoot.h"

#include <gtest/gtest.h>

#include "platform/SystemProbes.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ScopedEnv.h"
#include "TempRoots.h"

namespace {

TEST(SysRoot, SwitchRunFolderAndPrefix) {
    struct Case {
        char const* platform;  // nullptr: unset
        char const* runDir;
        char const* sysroot;
        bool headless;
        char const* wantRoot;
        char const* wantUdc;
    };
    // Only the exact lower-case "headless" counts. ORVL_SYSROOT wins over the run folder whenever
    // it is set, even when empty, which gives the real paths in a headless run. A trailing slash
    // stays in the root but is not doubled in a joined path: "/fix/" gives "/fix/sys/class/udc".
    Case const cases[] = {
        {nullptr, nullptr, nullptr, false, "", "/sys/class/udc"},
        {"real", nullptr, nullptr, false, "", "/sys/class/udc"},
        {"Headless", nullptr, nullptr, false, "", "/sys/class/udc"},
        {"headless", "/r/run", nullptr, true, "/r/run/root", "/r/run/root/sys/class/udc"},
        {"headless", nullptr, nullptr, true, "/tmp/orvelin-run/root", "/tmp/orvelin-run/root/sys/class/udc"},
        {"headless", "/r/run", "/fix/", true, "/fix/", "/fix/sys/class/udc"},
        {nullptr, nullptr, "/fix", false, "/fix", "/fix/sys/class/udc"},
        {"headless", "/r/run", "", true, "", "/sys/class/udc"},
    };
    for (Case const& c : cases) {
        // Made anew for each case, so that no case depends on the variables of the one before.
        orvl::test::ScopedEnv env;
        c.platform ? env.set("ORVL_PLATFORM", c.platform) : env.unset("ORVL_PLATFORM");
        c.runDir ? env.set("ORVL_RUN_DIR", c.runDir) : env.unset("ORVL_RUN_DIR");
        c.sysroot ? env.set("ORVL_SYSROOT", c.sysroot) : env.unset("ORVL_SYSROOT");
        SCOPED_TRACE(std::string(c.platform ? c.platform : "-") + " " + (c.sysroot ? c.sysroot : "-"));
        EXPECT_EQ(orvl::sys::headless(), c.headless);
        EXPECT_EQ(orvl::sys::root(), c.wantRoot);
        EXPECT_EQ(orvl::sys::path("/sys/class/udc"), c.wantUdc);
    }
}

TEST(SysRoot, OtherProcessesAreNeverRescheduledUnderAPrefix) {
    orvl::test::ScopedEnv env;
    env.set("ORVL_SYSROOT", "/fixture");
    // pid 1 of a fixture tree is not this machine's init: refused, untouched.
    EXPECT_FALSE(orvl::sys::setProcessScheduler(1, SCHED_FIFO, 75));

    // Static, so that the lambda below can write to them without a capture.
    static pid_t seenPid;
    static int seenPolicy, seenPriority;
    auto& hook = orvl::sys::processSchedulerHook();
    auto const saved = hook;
    // With the hook replaced, the call goes through under the same prefix, so pid, policy and
    // priority can be checked without touching a real process.
    hook = [](pid_t pid, int policy, sched_param const* p) {
        seenPid = pid;
        seenPolicy = policy;
        seenPriority = p->sched_priority;
        return 0;
    };
    bool const made = orvl::sys::setProcessScheduler(321, SCHED_FIFO, 75);
    // Put back before the expectations, so later tests in this process get the original hook.
    hook = saved;
    EXPECT_TRUE(made);
    EXPECT_EQ(seenPid, 321);
    EXPECT_EQ(seenPolicy, SCHED_FIFO);
    EXPECT_EQ(seenPriority, 75);
}

// An empty stand-in root reads as no memory and no log; once set up it reads
// this machine's figures and the run's log, and a fixture placed there stays.
TEST(SysRoot, AHeadlessRootReadsTheMachinesFiguresAndTheRunsLog) {
    namespace fs = std::filesystem;
    orvl::test::TempDir dir;
    fs::path const root = dir / "root";
    fs::create_directories(root / "proc");
    std::ofstream(dir / "orvelin.log") << "[orvelin] up\n";
    fs::create_directories(root / "sys/class/thermal/thermal_zone0");
    // Placed before the linking, so the run below has to step around a file that is already there.
    // The value is in thousandths of a degree, hence 41 from 41000.
    std::ofstream(root / "sys/class/thermal/thermal_zone0/temp") << "41000\n";
    auto read = [](fs::path const& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    orvl::test::ScopedEnv env;
    env.set("ORVL_SYSROOT", root.string());
    // The proc folder is there but holds no files, so the total reads as 0 and not as this
    // machine's memory.
    EXPECT_EQ(orvl::res::memory(0, 0).total, 0u);

    // The result counts the links made in this run, so the repeat at the end gives 0.
    EXPECT_EQ(orvl::sys::linkHostFiles(root.string()), 4);
    orvl::res::Memory const m = orvl::res::memory(0, 0);
    EXPECT_GT(m.total, 0u);
    EXPECT_GT(m.available, 0u);
    EXPECT_GT(m.app, 0u) << "the program's own resident size";
    EXPECT_TRUE(orvl::res::cpuTimes().valid);
    EXPECT_EQ(orvl::res::temperature(), 41) << "the fixture is kept";
    EXPECT_EQ(read(root / "tmp/orvelin.log"), "[orvelin] up\n");
    EXPECT_EQ(orvl::sys::linkHostFiles(root.string()), 0) << "a second run finds its links there";
}

// Setup happens only when the run is headless and ORVL_SYSROOT is unset. A root given by the
// caller is left alone: the fixture folder is not even created.
TEST(SysRoot, OnlyAHeadlessRunWithoutAFixtureRootIsSetUp) {
    orvl::test::TempDir dir;
    struct Case {
        char const* platform;
        bool sysroot;
        bool setUp;
    } const cases[] = {{"headless", false, true}, {"headless", true, false}, {"real", false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + (c.sysroot ? " with ORVL_SYSROOT" : ""));
        // Links made by the first case would otherwise still be there and fail the two cases that
        // expect none.
        std::filesystem::remove_all(dir / "root");
        orvl::test::ScopedEnv env;
        env.set("ORVL_PLATFORM", c.platform).set("ORVL_RUN_DIR", dir.path().string());
        c.sysroot ? env.set("ORVL_SYSROOT", (dir / "fixture").string()) : env.unset("ORVL_SYSROOT");
        EXPECT_EQ(orvl::sys::prepareHeadlessRoot() > 0, c.setUp);
        EXPECT_EQ(std::filesystem::is_symlink(dir / "root/proc/meminfo"), c.setUp);
        EXPECT_FALSE(std::filesystem::exists(dir / "fixture"));
    }
}

}  // namespace
