/*
 * Runs a test procedure on a plug-in file in a forked child and turns the way the child ends into
 * a problem text. forkTest makes a pipe and forks; runChild sets up the child, runs the procedure
 * and writes its report into the pipe, while the parent reads until the report ends, grows too
 * large or is overdue. The parent then kills the child's process group and reaps the child.
 * cachedProbe puts the stored outcomes in front of this, and passesUnloadTest reduces one to yes
 * or no. The procedure and limits are plain globals that the child gets as copies at the fork, so
 * they must be set before it.
 */
#include "plugins/TestRunner.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/StderrWrite.h"
#include "plugins/ClapHost.h"
#include "plugins/TestCache.h"
#include "plugins/TestProcedures.h"

namespace orvl {

// The pointers themselves are volatile, since the crash handler reads them at whatever point the
// signal arrives. They must point to text that outlives the step, such as a literal.
char const* volatile testStage = "starting";
char const* volatile testedPath = "";

namespace {

TestProcedure gProcedure = &runTestProcedure;
std::uint64_t gChildren = 0;
TestLimits gLimits;

// The child's crash report needs a stack of its own when the fault is a
// stack overflow; a static one, since the child must not allocate for it.
alignas(16) char gAltStack[64 * 1024];

// The monotonic clock keeps a change of the system time from moving a deadline.
std::uint64_t nowMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}

std::string fileName(std::string const& path) { return std::filesystem::path(path).filename().string(); }

// Closes every descriptor from first upwards with one system call where the kernel has it.
// Otherwise it tries them one by one, up to 65536 at most, as the limit may be unknown (-1) or
// huge.
void closeFrom(int first) {
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, first, ~0u, 0) == 0) return;
#endif
    long max = ::sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = first; fd < max; ++fd) ::close(fd);
}

// Never returns: each way out is _exit or a signal, so the exit handlers and stdio buffers copied
// from the parent aren't run or written by this function.
[[noreturn]] void runChild(int readEnd, int writeEnd, std::string const& file, FxCatalog::Kind kind) {
    ::close(readEnd);
    // Its own group: a plug-in's kill(0, ...) and its grandchildren stay off
    // the program, and the parent can end them all at once.
    ::setpgid(0, 0);
    // The signal mask and ignored signals are inherited through fork. A blocked or ignored SIGALRM
    // would keep the timer below from ending a hung plug-in.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
    // Only the standard streams and the pipe stay open.
    int out = 3;
    // The write end moves to descriptor 3 so that everything from 4 up can be closed in one go.
    // With the pipe at 5 and 6, 6 is copied to 3 and then closed.
    if (writeEnd != out) {
        if (::dup2(writeEnd, out) < 0) ::_exit(1);
        if (writeEnd > 2) ::close(writeEnd);
    }
    closeFrom(4);
    stack_t old{};
    // An alternate stack inherited from the parent is kept; gAltStack is used only when there is
    // none.
    if (::sigaltstack(nullptr, &old) != 0 || (old.ss_flags & SS_DISABLE) != 0) {
        stack_t mine{};
        mine.ss_sp = gAltStack;
        mine.ss_size = sizeof gAltStack;
        ::sigaltstack(&mine, nullptr);
    }
    // 1000 is the highest value, so when memory runs out the kernel picks this child before the
    // program. Failure is ignored, as the test works without it.
    int oom = ::open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC);
    if (oom >= 0) {
        [[maybe_unused]] ssize_t w = ::write(oom, "1000", 4);
        ::close(oom);
    }
    // The pointer stays valid because this function, and with it the caller's string, never goes
    // away in the child.
    testedPath = file.c_str();
    // No main thread drains the log ring here.
    setTestChild(true);
    void* frames[1];
    ::backtrace(frames, 1);  // loads the unwinder now rather than in the handler
    struct sigaction sa {};
    sa.sa_sigaction = testCrashHandler;
    sigemptyset(&sa.sa_mask);
    // SA_ONSTACK moves the handler to the alternate stack. SA_RESETHAND restores the default
    // action on entry, so a second fault of the same kind ends the child instead of starting the
    // handler again.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGABRT, SIGFPE}) ::sigaction(sig, &sa, nullptr);
    unsigned ms = kind == FxCatalog::UnloadTest ? gLimits.unloadAlarmMs : gLimits.alarmMs;
    itimerval timer{};
    // Whole seconds and the rest are set apart: 1500 ms becomes 1 s and 500000 microseconds.
    // SIGALRM has its default action here, so it ends the child.
    timer.it_value.tv_sec = ms / 1000;
    timer.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    if (gProcedure == nullptr) ::_exit(1);
    std::string report = gProcedure(file, kind);
    char const* p = report.data();
    std::size_t left = report.size();
    // One write may take only part of the report, so the loop carries on from where the last one
    // stopped.
    while (left > 0) {
        ssize_t w = ::write(out, p, left);
        if (w <= 0) break;
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    ::_exit(0);
}

// With WNOHANG, waitid also returns 0 when the child is still running, and leaves si_pid at 0.
// Only a match with pid means it has ended.
bool childEnded(pid_t pid) {
    siginfo_t info{};
    // Not reaped yet: the group stays valid for the kill that ends grandchildren.
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

TestProcedure setTestProcedure(TestProcedure procedure) {
    TestProcedure old = gProcedure;
    gProcedure = procedure;
    return old;
}

std::uint64_t testChildrenStarted() { return gChildren; }

TestLimits const& testLimits() { return gLimits; }
void setTestLimits(TestLimits const& limits) { gLimits = limits; }

// Returns whatever report arrived, even when problem is set. A good run leaves problem untouched,
// so callers pass it in empty.
std::string forkTest(std::string const& file, FxCatalog::Kind kind, std::string& problem) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        problem = "can't be tested (pipe)";
        return {};
    }
    // A plug-in's exit() in the child would write these buffers a second time.
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        problem = "can't be tested (fork)";
        return {};
    }
    if (pid == 0) runChild(fds[0], fds[1], file, kind);
    ++gChildren;
    ::setpgid(pid, pid);  // also here, so the group exists whichever runs first
    ::close(fds[1]);
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);

    unsigned alarmMs = kind == FxCatalog::UnloadTest ? gLimits.unloadAlarmMs : gLimits.alarmMs;
    // The child's own alarm should fire first; this is the fallback. By default it is 60000 + 5000
    // ms, or 155000 ms for the unload test.
    std::uint64_t deadline = nowMs() + alarmMs + gLimits.parentMarginMs;
    std::string report;
    bool ended = false, late = false, flood = false;
    char chunk[512];
    // Each round waits at most 100 ms, so the child's end and the deadline are noticed even when
    // nothing is written. The read end is non-blocking, which lets the inner loop drain the pipe
    // and come back.
    for (;;) {
        pollfd pfd{fds[0], POLLIN, 0};
        ::poll(&pfd, 1, 100);
        ssize_t n = 0;
        while ((n = ::read(fds[0], chunk, sizeof chunk)) > 0) {
            report.append(chunk, static_cast<std::size_t>(n));
            if (report.size() > gLimits.reportLimit) break;
        }
        if (report.size() > gLimits.reportLimit) {
            flood = true;
            break;
        }
        // Zero means that all write ends are closed. A grandchild may hold one open, so the
        // child's own end counts too, but only a round later, after one more read has picked up
        // its last output.
        if (n == 0 || ended) break;
        if (childEnded(pid)) ended = true;
        else if (nowMs() > deadline) {
            late = true;
            break;
        }
    }
    ::close(fds[0]);
    // The pipe may close before the child ends; the deadline covers that wait too.
    while (!late && !flood && !childEnded(pid)) {
        if (nowMs() > deadline) late = true;
        else ::usleep(5000);
    }
    ::kill(-pid, SIGKILL);
    // Reaping comes after the group kill, since the pid could be reused once the child is reaped.
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // late and flood are checked first: the kill above makes the status show SIGKILL, which would
    // otherwise read as a crash.
    if (late) {
        problem = "took too long while being tested";
    } else if (flood) {
        problem = "failed while being tested";
    } else if (WIFSIGNALED(status)) {
        // SIGALRM is the child's own timer, so it counts as a timeout and not as a crash.
        problem = WTERMSIG(status) == SIGALRM ? "took too long while being tested" : "crashed while being tested";
    } else if ((status & ~0x80) != 0) {
        // Reached by a non-zero exit code, such as the 1 that runChild uses when no procedure is
        // set.
        problem = "failed while being tested";
    }
    return report;
}

std::string cachedProbe(std::string const& file, std::string const& fingerprint, int kind, std::string& problem) {
    auto k = static_cast<FxCatalog::Kind>(kind);
    // Without a cache path or a fingerprint there is no key to store under, so the test runs each
    // time.
    if (testcache::gPath.empty() || fingerprint.empty()) return forkTest(file, k, problem);
    testcache::load();
    // The tag is part of the key, so changing it makes all earlier outcomes miss and the files are
    // tested again.
    std::string key = fingerprint + "|" + std::to_string(kind) + "|" + testcache::kTestTag;
    auto it = testcache::gEntries.find(key);
    if (it != testcache::gEntries.end()) {
        if (kind == FxCatalog::Effect || kind == FxCatalog::Instrument || kind == FxCatalog::Process ||
            kind == FxCatalog::AnyKind)
            std::fprintf(stderr, "[clap] %s: tested before and unchanged: not tested again\n", fileName(file).c_str());
        problem = it->second.first;
        return it->second.second;
    }
    std::string report = forkTest(file, k, problem);
    // This matches the wording set in forkTest, so the two must change together. A timeout may be
    // down to a busy system, and storing it would make it last.
    if (problem.find("took too long") == std::string::npos) {
        testcache::gEntries[key] = {problem, report};
        testcache::save();
    }
    return report;
}

bool passesUnloadTest(std::string const& file, std::string const& fingerprint, std::string const& name) {
    std::string problem;
    std::string report = cachedProbe(file, fingerprint, FxCatalog::UnloadTest, problem);
    return unloadTestPassed(report, problem, name);
}

bool unloadTestPassed(std::string const& report, std::string const& problem, std::string const& name) {
    if (!problem.empty()) {
        std::fprintf(stderr, "[clap] %s: stays loaded once used (its unload test %s)\n", name.c_str(), problem.c_str());
        return false;
    }
    // A plug-in that calls exit(0) leaves no problem and an empty report. Only this text shows
    // that both passes got to the end.
    if (report.find("UNLOAD OK") != std::string::npos) return true;
    std::fprintf(stderr, "[clap] %s: stays loaded once used (its unload test failed)\n", name.c_str());
    return false;
}

// Writes the file and the offset in it, which stays the same wherever the file is loaded: 0x7a10
// in a file at 0x7000 gives "+0xa10". An address outside any loaded file is written as it is.
void writeCodeAddress(void const* address) {
    char buf[48];
    Dl_info info{};
    if (::dladdr(address, &info) != 0 && info.dli_fname != nullptr) {
        writeStderr(" ");
        writeStderr(info.dli_fname);
        std::snprintf(buf, sizeof buf, "%s0x%llx", "+",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address) -
                                                      reinterpret_cast<std::uintptr_t>(info.dli_fbase)));
        writeStderr(buf);
        if (info.dli_sname != nullptr) {
            writeStderr(" ");
            writeStderr(info.dli_sname);
        }
        return;
    }
    std::snprintf(buf, sizeof buf, "%s0x%llx", " ",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
    writeStderr(buf);
}

// Writes the report piece by piece, then raises the signal again with its default action. The
// child thus still ends by that signal, which forkTest needs to see to call it a crash.
void testCrashHandler(int signal, siginfo_t* info, void* context) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[orvelin] plugin test: signal %d", signal);
    writeStderr(buf);
    writeStderr(" while ");
    writeStderr(testStage);
    writeStderr(": ");
    writeStderr(testedPath);
    char addr[48];
    std::snprintf(addr, sizeof addr, "%s0x%llx", "\n[orvelin]   fault address ",
                  static_cast<unsigned long long>(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0));
    writeStderr(addr);
    // These registers are from the moment of the fault. They help when the backtrace below can't
    // get past it, for instance after a jump to a bad address.
    if (context != nullptr) {
        auto const* uc = static_cast<ucontext_t const*>(context);
#if defined(__aarch64__)
        writeStderr("\n[orvelin]   pc");
        writeCodeAddress(reinterpret_cast<void const*>(uc->uc_mcontext.pc));
        writeStderr("\n[orvelin]   lr");
        writeCodeAddress(reinterpret_cast<void const*>(uc->uc_mcontext.regs[30]));
#elif defined(__x86_64__)
        writeStderr("\n[orvelin]   pc");
        writeCodeAddress(reinterpret_cast<void const*>(uc->uc_mcontext.gregs[REG_RIP]));
#else
        (void)uc;
#endif
    }
    void* frames[32];
    int n = ::backtrace(frames, 32);
    for (int i = 0; i < n; ++i) {
        writeStderr("\n[orvelin]   #");
        writeCodeAddress(frames[i]);
    }
    writeStderr("\n");
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace orvl
