/*
 * Tests how forkTest turns the way a child ended into a report and a problem text, and how
 * cachedProbe and passesUnloadTest build on that. No plug-in is loaded: the fixture sets standIn
 * as the procedure, and the name of the file under test picks whether the child reports, crashes,
 * hangs or forks. Each run adds a byte to a file beside it, because what a child changes in memory
 * is lost to the parent. After each test, TearDown checks that no child and no descriptor is left
 * over.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include "Emulation.h"
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "plugins/TestCache.h"
#include "plugins/TestRunner.h"
#include "support/TempRoots.h"
#include "support/WaitUntil.h"

using namespace orvl;
namespace fs = std::filesystem;

namespace {

std::set<int> openDescriptors() {
    std::set<int> out;
    DIR* d = ::opendir("/proc/self/fd");
    if (d == nullptr) return out;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') out.insert(std::atoi(e->d_name));
    // The listing sees its own descriptor, which is closed before the return; left in, it would be
    // reported as open.
    out.erase(::dirfd(d));
    ::closedir(d);
    return out;
}

// The file name picks what the stand-in plug-in test does in the child.
std::string standIn(std::string const& file, FxCatalog::Kind kind) {
    std::string what = fs::path(file).filename().string();
    {
        // The braces close the stream, and so write the byte, before a crash or a kill below could
        // lose it.
        std::ofstream(file + ".runs", std::ios::app) << 'x';
    }
    // The kind is echoed so that a test can see which one reached the child.
    if (what == "ok") return "OK a\nKIND " + std::to_string(int(kind)) + " a\n";
    // Makes 6190 bytes: 300 lines of 18 characters plus 790 digits. That is well below the
    // fixture's report limit.
    if (what == "big") {
        std::string r;
        for (int i = 0; i < 300; ++i) r += "OK plugin.number." + std::to_string(i) + "\n";
        return r;
    }
    if (what == "silent") return "";
    if (what == "crash") {
        testStage = "making an instance";
        ::raise(SIGSEGV);
    }
    if (what == "abort") std::abort();
    if (what == "exit1") std::exit(1);
    // pause() returns after a handled signal, hence the loop.
    if (what == "hang")
        for (;;) ::pause();
    // With SIGALRM ignored and the timer switched off, the child can't be ended by its own alarm;
    // the parent has to give up on it.
    if (what == "stubborn") {
        ::signal(SIGALRM, SIG_IGN);
        itimerval off{};
        ::setitimer(ITIMER_REAL, &off, nullptr);
        for (;;) ::pause();
    }
    if (what == "flood") return std::string(200000, 'f');
    // Signal 0 as the process id means the sender's whole group. The test program survives this
    // because the child runs in a group of its own.
    if (what == "group") ::kill(0, SIGTERM);
    // The grandchild inherits the report pipe, so a parent that waited for the pipe to close would
    // wait the full 100 seconds. Should fork fail, the report says "PID -1", which the test
    // refuses.
    if (what == "grandchild") {
        pid_t g = ::fork();
        if (g == 0) {
            ::sleep(100);  // holds the pipe open
            ::_exit(0);
        }
        return "PID " + std::to_string(g) + "\n";
    }
    if (what == "unload ok") return "UNLOAD OK\n";
    if (what == "env") {
        std::string r;
        for (int fd : openDescriptors()) r += "FD " + std::to_string(fd) + "\n";
        // A null new action makes sigaction only read the current one; sigprocmask and sigaltstack
        // are used the same way below.
        struct sigaction sa {};
        ::sigaction(SIGUSR1, nullptr, &sa);
        if (sa.sa_handler == SIG_IGN) r += "IGNORED\n";
        sigset_t mask;
        ::sigprocmask(SIG_SETMASK, nullptr, &mask);
        if (sigismember(&mask, SIGUSR2)) r += "BLOCKED\n";
        stack_t st{};
        ::sigaltstack(nullptr, &st);
        // An alternate stack lets a crash handler run even when the normal stack has overflowed.
        if ((st.ss_flags & SS_DISABLE) == 0) r += "ALTSTACK\n";
        return r;
    }
    return "FILE unknown stand-in\n";
}

class TestRunner : public ::testing::Test {
protected:
    void SetUp() override {
        ORVL_SKIP_UNDER_EMULATION();  // forked children with alarms and crash handlers
        old = setTestProcedure(&standIn);
        oldLimits = testLimits();
        patient();
        // Taken last, so that descriptors opened by the set-up itself don't count as left behind.
        fdsBefore = openDescriptors();
    }
    // A child that ends by itself gets the time a loaded machine may need;
    // one that hangs is given up on soon, since it would hang however long.
    static void patient() { limits(60000, 5000); }
    // "hang" costs about 400 ms, and "stubborn" about 800 ms, since there the margin must run out
    // as well.
    static void quick() { limits(400, 400); }
    static void limits(unsigned alarmMs, unsigned marginMs) {
        TestLimits l;
        l.alarmMs = alarmMs;
        l.unloadAlarmMs = alarmMs;
        l.parentMarginMs = marginMs;
        // 65536 bytes: the 200000 of "flood" go over it, the 6190 of "big" don't.
        l.reportLimit = 64 * 1024;
        setTestLimits(l);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too, which has saved nothing: `old` would still be
        // null and the limits mere defaults.
        if (IsSkipped())
            return;
        setTestProcedure(old);
        setTestLimits(oldLimits);
        setPluginTestCache("");
        // Nothing left behind: no child, no descriptor.
        EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(openDescriptors(), fdsBefore);
    }
    // The name decides what the child does. The file lies in the temporary directory, and so does
    // its ".runs" file.
    std::string file(char const* what) {
        auto p = dir / what;
        std::ofstream(p) << what;
        return p.string();
    }
    // The size is the number of children run on the file. With no ".runs" file the error code is
    // set and the answer is 0.
    int runs(std::string const& f) {
        std::error_code ec;
        auto n = fs::file_size(f + ".runs", ec);
        return ec ? 0 : static_cast<int>(n);
    }
    TestProcedure old = nullptr;
    TestLimits oldLimits;
    std::set<int> fdsBefore;
    test::TempDir dir;
};

TEST_F(TestRunner, VerdictsFromHowTheChildEnded) {
    struct Case {
        char const* what;
        char const* problem;
        char const* report;  // null: only its size is checked
        bool hangs;
    } const cases[] = {
        {"ok", "", "OK a\nKIND 5 a\n", false},
        {"silent", "", "", false},
        {"crash", "crashed while being tested", "", false},
        {"abort", "crashed while being tested", "", false},
        {"group", "crashed while being tested", "", false},
        {"exit1", "failed while being tested", "", false},
        {"flood", "failed while being tested", nullptr, false},
        {"hang", "took too long while being tested", "", true},
        {"stubborn", "took too long while being tested", "", true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        c.hangs ? quick() : patient();
        std::string problem;
        testing::internal::CaptureStderr();  // the crash reports
        std::string report = forkTest(file(c.what), FxCatalog::AnyKind, problem);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(problem, c.problem);
        // The report of "flood" is cut near the limit, so it may have at most 65536 + 512 bytes.
        if (c.report != nullptr) EXPECT_EQ(report, c.report);
        else EXPECT_LE(report.size(), testLimits().reportLimit + 512);
    }
}

TEST_F(TestRunner, LongReportArrivesWhole) {
    std::string problem;
    std::string report = forkTest(file("big"), FxCatalog::Effect, problem);
    EXPECT_EQ(problem, "");
    EXPECT_GT(report.size(), 512u * 4);
    EXPECT_EQ(report, standIn(dir.path().string() + "/big", FxCatalog::Effect));
}

TEST_F(TestRunner, CrashReportNamesTheStepAndFile) {
    std::string problem;
    testing::internal::CaptureStderr();
    forkTest(file("crash"), FxCatalog::Effect, problem);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[orvelin] plugin test: signal 11 while making an instance: " + (dir / "crash").string()),
              std::string::npos)
        << err;
    // Addresses and stack frames differ from run to run, so just the beginnings of these lines are
    // looked for.
    EXPECT_NE(err.find("[orvelin]   fault address 0x"), std::string::npos);
    EXPECT_NE(err.find("[orvelin]   #"), std::string::npos);
}

TEST_F(TestRunner, ChildStartsClean) {
    // An ignored signal, a blocked signal and an open descriptor all pass through fork. They are
    // set up here so that the report would show IGNORED, BLOCKED or a further FD line if the child
    // kept them.
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR1, &ignore, &before);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    ::sigprocmask(SIG_BLOCK, &block, &oldMask);
    int stray = ::dup(1);  // a descriptor the child must not keep
    std::string problem;
    std::string report = forkTest(file("env"), FxCatalog::Effect, problem);
    ::close(stray);
    ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGUSR1, &before, nullptr);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(report, "FD 0\nFD 1\nFD 2\nFD 3\nALTSTACK\n");
}

TEST_F(TestRunner, GrandchildrenEndWithTheTest) {
    std::string problem;
    std::string report = forkTest(file("grandchild"), FxCatalog::Effect, problem);
    EXPECT_EQ(problem, "");
    ASSERT_EQ(report.rfind("PID ", 0), 0u);
    pid_t g = std::atoi(report.c_str() + 4);
    // kill() takes 0 and negative ids as groups or as every process, so the check below must not
    // run with one.
    ASSERT_GT(g, 0);
    // Killed with the child's group; init reaps it soon after.
    EXPECT_TRUE(test::waitUntil([g] { return ::kill(g, 0) != 0 && errno == ESRCH; }));
}

TEST_F(TestRunner, CachedOutcomes) {
    auto const ok = file("ok");
    // No cache path, or no fingerprint: a child every time, nothing stored.
    std::string problem;
    cachedProbe(ok, "1-ab", FxCatalog::Effect, problem);
    cachedProbe(ok, "1-ab", FxCatalog::Effect, problem);
    EXPECT_EQ(runs(ok), 2);
    setPluginTestCache((dir / "Orvelin" / "plugin-tests.cache").string());
    cachedProbe(ok, "", FxCatalog::Effect, problem);
    EXPECT_EQ(runs(ok), 3);
    EXPECT_TRUE(testcache::gEntries.empty());

    EXPECT_EQ(cachedProbe(ok, "1-ab", FxCatalog::AnyKind, problem), "OK a\nKIND 5 a\n");
    EXPECT_EQ(runs(ok), 4);
    // A key is made of the fingerprint, the number of the kind and the tag, split by '|'.
    EXPECT_EQ(testcache::gEntries.count("1-ab|5|tests 2026-11-24"), 1u);
    struct Case {
        int kind;
        bool logged;
    } const cases[] = {{0, true}, {1, true}, {2, true}, {5, true}, {3, false}, {4, false}, {6, false}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        std::string key = "1-ab|" + std::to_string(c.kind) + "|tests 2026-11-24";
        testcache::gEntries[key] = {"stored problem", "stored report"};
        // Emptied before the call, so that text from an earlier one can't satisfy the check.
        problem.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(cachedProbe(ok, "1-ab", c.kind, problem), "stored report");
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(problem, "stored problem");
        // Kinds 3, 4 and 6 are answered from the cache too, but without this log line.
        EXPECT_EQ(err == "[clap] ok: tested before and unchanged: not tested again\n", c.logged) << err;
    }
    EXPECT_EQ(runs(ok), 4);

    // Crashes are stored for good; a test that took too long runs again.
    auto const crash = file("crash"), hang = file("hang");
    testing::internal::CaptureStderr();
    problem.clear();
    cachedProbe(crash, "2-cd", FxCatalog::Effect, problem);
    problem.clear();
    cachedProbe(crash, "2-cd", FxCatalog::Effect, problem);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(problem, "crashed while being tested");
    EXPECT_EQ(runs(crash), 1);
    quick();
    for (int i = 0; i < 2; ++i) {
        problem.clear();
        cachedProbe(hang, "3-ef", FxCatalog::Effect, problem);
        EXPECT_EQ(problem, "took too long while being tested");
    }
    EXPECT_EQ(runs(hang), 2);
    // And what was stored is in the file for the next start.
    setPluginTestCache((dir / "Orvelin" / "plugin-tests.cache").string());
    // Setting the same path again dropped the entries in memory, so these come from the file. No
    // test code called save(): cachedProbe did the storing.
    testcache::load();
    EXPECT_EQ(testcache::gEntries.count("2-cd|0|tests 2026-11-24"), 1u);
    EXPECT_EQ(testcache::gEntries.count("3-ef|0|tests 2026-11-24"), 0u);
}

// The rows share one fingerprint, which works because no cache path is set: otherwise the second
// row would get the stored outcome of the first. The row "ok" shows that a child ending well isn't
// enough; the report has to say that unloading worked.
TEST_F(TestRunner, UnloadVerdict) {
    struct Case {
        char const* what;
        bool passes;
        char const* log;
    } const cases[] = {
        {"unload ok", true, ""},
        {"ok", false, "[clap] x.clap: stays loaded once used (its unload test failed)\n"},
        {"exit1", false, "[clap] x.clap: stays loaded once used (its unload test failed while being tested)\n"},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStderr();
        bool passes = passesUnloadTest(file(c.what), "9-99", "x.clap");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(passes, c.passes);
    }
}

}  // namespace
