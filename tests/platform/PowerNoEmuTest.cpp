// Shutdown in forked children that exec a fake "poweroff" (not under
// emulation: user-mode emulation of fork and exec does not behave like the unit).

#include "platform/Power.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ScopedEnv.h"
#include "TempRoots.h"
#include "WaitUntil.h"

namespace {

std::string slurp(std::string const& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

long long nowNanos() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// A scratch folder with a fake "poweroff" that notes when it ran; children
// log into "stderr".
struct Bench {
    orvl::test::TempDir dir;
    std::string bin = (dir / "bin").string();
    std::string empty = (dir / "empty").string();
    std::string log = (dir / "stderr").string();
    std::string trace = (dir / "trace").string();
    Bench() {
        mkdir(bin.c_str(), 0755);
        mkdir(empty.c_str(), 0755);
        std::string const fake = bin + "/poweroff";
        std::ofstream(fake) << "#!/bin/sh\necho \"poweroff $(/bin/date +%s%N)\" >> " << trace << "\nexit 42\n";
        chmod(fake.c_str(), 0755);
    }
    // Forks a child with this PATH and environment that installs the hook and asks to shut down.
    pid_t start(std::string const& path, bool device, bool headless, bool handleTerm) const {
        pid_t const pid = fork();
        if (pid != 0)
            return pid;
        int const fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDERR_FILENO);
        setenv("PATH", path.c_str(), 1);
        device ? setenv("ORVL_DEVICE", "", 1) : unsetenv("ORVL_DEVICE");
        headless ? setenv("ORVL_PLATFORM", "headless", 1) : unsetenv("ORVL_PLATFORM");
        if (handleTerm)
            signal(SIGTERM, [](int) {});
        std::string const tracePath = trace;
        orvl::Power::preShutdown() = [tracePath] {
            std::ofstream(tracePath, std::ios::app) << "pre " << nowNanos() << "\n";
        };
        // Notes the flag once it is up, while the hook waits its 500 ms before the exec.
        std::thread([tracePath] {
            while (!orvl::Power::requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::ofstream(tracePath, std::ios::app) << "flag " << orvl::Power::requested() << "\n";
        }).detach();
        if (orvl::Power::requested())
            _exit(9);  // the flag must start clear for the watcher to mean anything
        orvl::installDevicePowerHook();
        orvl::Power::requestShutdown();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));  // let the watcher write
        _exit(orvl::Power::requested() ? 7 : 8);
    }
};

TEST(Power, DefaultActionOnlyRaisesTheFlag) {
    // In a child: the flag, once raised, stays raised for the process.
    pid_t const pid = fork();
    if (pid == 0) {
        static bool ranBefore = false;
        bool const clearAtStart = !orvl::Power::requested();
        orvl::Power::preShutdown() = [] { ranBefore = !orvl::Power::requested(); };
        orvl::Power::requestShutdown();
        _exit((clearAtStart ? 1 : 0) | (ranBefore ? 2 : 0) | (orvl::Power::requested() ? 4 : 0));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 7) << "clear at start (1), pre-shutdown first (2), flag raised (4)";
}

TEST(Power, OnTheUnitPoweroffRunsAfterTheFlagAndTheWait) {
    Bench b;
    long long const t0 = nowNanos();
    pid_t const pid = b.start(b.bin, true, false, false);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the process became poweroff";
    std::istringstream trace(slurp(b.trace));
    std::string word;
    long long preAt = 0, offAt = 0;
    int flagSeen = -1;
    trace >> word >> preAt;
    EXPECT_EQ(word, "pre");
    trace >> word >> flagSeen;
    EXPECT_EQ(word, "flag");
    EXPECT_EQ(flagSeen, 1);
    trace >> word >> offAt;
    EXPECT_EQ(word, "poweroff");
    EXPECT_GE(offAt - t0, 500'000'000LL);
    EXPECT_GE(offAt - preAt, 500'000'000LL);
}

TEST(Power, OnTheUnitAMissingPoweroffNeverReturns) {
    Bench b;
    pid_t const pid = b.start(b.empty, true, false, false);
    std::string log;
    orvl::test::waitUntil([&] {
        log = slurp(b.log);
        return !log.empty();
    });
    EXPECT_EQ(log, "*** Orvelin: failed to exec poweroff\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "back in the caller's code";
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

TEST(Power, ElsewhereTheProgramStopsInsteadOfPoweringOff) {
    struct Case {
        char const* name;
        bool device;
        bool headless;
    };
    Case const cases[] = {
        {"desktop", false, false},
        {"headless run with ORVL_DEVICE", true, true},
        {"headless run", false, true},
    };
    std::string const line = "[orvelin] power: not the unit; stopping the program instead of powering off\n";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Bench b;  // no stop handler: ended by the signal
            pid_t const pid = b.start(b.bin, c.device, c.headless, false);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), SIGTERM);
            EXPECT_EQ(slurp(b.log), line);
            EXPECT_EQ(slurp(b.trace).find("poweroff"), std::string::npos);
        }
        {
            Bench b;  // the program's stop handler: back to the loop, which then ends
            pid_t const pid = b.start(b.bin, c.device, c.headless, true);
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 7) << "returned with the flag set";
            EXPECT_EQ(slurp(b.trace).find("poweroff"), std::string::npos);
        }
    }
}

}  // namespace
