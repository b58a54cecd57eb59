#include "platform/SysRoot.h"

#include <gtest/gtest.h>

#include "ScopedEnv.h"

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

    static pid_t seenPid;
    static int seenPolicy, seenPriority;
    auto& hook = orvl::sys::processSchedulerHook();
    auto const saved = hook;
    hook = [](pid_t pid, int policy, sched_param const* p) {
        seenPid = pid;
        seenPolicy = policy;
        seenPriority = p->sched_priority;
        return 0;
    };
    bool const made = orvl::sys::setProcessScheduler(321, SCHED_FIFO, 75);
    hook = saved;
    EXPECT_TRUE(made);
    EXPECT_EQ(seenPid, 321);
    EXPECT_EQ(seenPolicy, SCHED_FIFO);
    EXPECT_EQ(seenPriority, 75);
}

}  // namespace
