/*
 * Exercises the start-up helpers: text parsing, environment and folder setup, the started marker,
 * input routing, USB host state and signal handling. File system checks run in temporary folders,
 * with ORVL_SYSROOT pointing the system paths there. Tests that change signal handling run in
 * forked children, because such changes hold for a whole process. The parent judges those children
 * by their exit code, their ending signal or the text they wrote.
 */
#include "platform/Startup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Emulation.h"
#include "TempRoots.h"
#include "ScopedEnv.h"
#include "SideFixtures.h"

namespace orvl::test {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file and an empty one look
// alike here.
std::string readAll(fs::path const& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows links, so a link reports its target's mode. The mask keeps the set-id and sticky bits
// beside the nine permission bits; 0 also means that stat failed.
unsigned modeOf(fs::path const& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(Entry, BuildStampFromTheCompilersTexts) {
    struct Case {
        char const* date;
        char const* time;
        char const* stamp;
    };
    // The compiler's date pads a one-digit day with a space, which must become a zero: "Jan  1
    // 2027" gives 2027-01-01. An unknown month name gives month 00 and leaves the other fields
    // intact.
    for (Case c : {Case{"Nov 15 2026", "22:46:56", "2026-11-15 22:46:56"},
                   Case{"Jan  1 2027", "00:00:01", "2027-01-01 00:00:01"},
                   Case{"Dec 31 1999", "23:59:59", "1999-12-31 23:59:59"},
                   Case{"Foo  3 2026", "12:00:00", "2026-00-03 12:00:00"}})
        EXPECT_EQ(buildStamp(c.date, c.time), c.stamp) << c.date;
}

TEST(Entry, TheFirstArgumentPicksTheProjectKind) {
    struct Case {
        char const* arg;
        ProjectArg kind;
        bool remembered;
        char const* folder;
    };
    // The extension is matched without regard to case, as Beat.XPJ shows. The folder is the text
    // before the last slash: "." when there is no slash, and an empty string for "/set.orvl". Of
    // the maker files only a.xpj is remembered; the upper-case name, the bare ".xpj" and the orvlz
    // file are not.
    for (Case c : {Case{"songs/a.orvl", ProjectArg::own, false, "songs"},
                   Case{".orvl", ProjectArg::own, false, "."},
                   Case{"a.orvl", ProjectArg::own, false, "."},
                   Case{"/set.orvl", ProjectArg::own, false, ""},
                   Case{"x.orvlz", ProjectArg::maker, false, "."},
                   Case{"/card/Beat.XPJ", ProjectArg::maker, false, "/card"},
                   Case{"a.xpj", ProjectArg::maker, true, "."},
                   Case{".xpj", ProjectArg::maker, false, "."}}) {
        char program[] = "orvelin";
        // argv needs writable characters, so the literal is copied into a string that outlives the
        // calls.
        std::string arg = c.arg;
        char* argv[] = {program, arg.data(), nullptr};
        EXPECT_EQ(projectArgKind(2, argv), c.kind) << c.arg;
        EXPECT_EQ(remembersProjectPath(c.arg), c.remembered) << c.arg;
        EXPECT_EQ(projectFolder(c.arg), c.folder) << c.arg;
    }
    char program[] = "orvelin";
    char* argv[] = {program, nullptr};
    EXPECT_EQ(projectArgKind(1, argv), ProjectArg::none);
}

TEST(Entry, EnvironmentSwitches) {
    EXPECT_TRUE(logInputFrom("1"));
    EXPECT_TRUE(logInputFrom("1x"));
    EXPECT_FALSE(logInputFrom("0"));
    EXPECT_FALSE(logInputFrom(""));
    EXPECT_FALSE(logInputFrom(nullptr));

    ScopedEnv env;
    // Three starting points: unset, set but empty, and set. An empty variable counts as missing
    // and takes the default; only the one with text keeps its value.
    env.unset("ORVL_TEST_A").set("ORVL_TEST_B", "").set("ORVL_TEST_C", "kept");
    setEnvDefault("ORVL_TEST_A", "a");
    setEnvDefault("ORVL_TEST_B", "b");
    setEnvDefault("ORVL_TEST_C", "c");
    EXPECT_STREQ(std::getenv("ORVL_TEST_A"), "a");
    EXPECT_STREQ(std::getenv("ORVL_TEST_B"), "b");
    EXPECT_STREQ(std::getenv("ORVL_TEST_C"), "kept");
}

TEST(Entry, TheEnvironmentFollowsASetHomeAndMakesItsFolders) {
    TempRoots roots;
    TempDir dir;
    ScopedEnv env;
    std::string const home = (dir / "home").string();
    env.set("HOME", home).set("ORVL_SYSROOT", (dir / "root").string()).set("LANG", "de_DE.UTF-8");
    // Cleared so that values inherited from the shell running the tests cannot stand in for the
    // defaults expected below.
    for (char const* v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                          "TMPDIR", "USER", "LOGNAME"})
        env.unset(v);
    // HOME is already set, so the folder passed in must not replace it.
    prepareEnvironment((dir / "unused").string());
    EXPECT_EQ(std::string(std::getenv("HOME")), home);
    EXPECT_EQ(std::string(std::getenv("XDG_CONFIG_HOME")), home + "/.config");
    EXPECT_EQ(std::string(std::getenv("XDG_CACHE_HOME")), home + "/.cache");
    for (char const* f : {"/.config", "/.local/share", "/.local/state", "/.cache"})
        EXPECT_TRUE(fs::is_directory(home + f)) << f;
    // The runtime folder is placed below the ORVL_SYSROOT prefix, while TMPDIR is expected to stay
    // the plain /tmp.
    fs::path const runtime = dir / "root/tmp/orvelin-run";
    EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), runtime.string());
    EXPECT_EQ(modeOf(runtime), 0700u);
    EXPECT_STREQ(std::getenv("LANG"), "de_DE.UTF-8");
    EXPECT_STREQ(std::getenv("TMPDIR"), "/tmp");
    EXPECT_STREQ(std::getenv("USER"), "root");
}

TEST(Entry, TheRuntimeFolderIsOursOrNotUsed) {
    TempDir dir;
    std::string error;
    fs::path const fresh = dir / "a/run";
    // The parent folder "a" does not exist yet, so missing parents have to be made too.
    EXPECT_TRUE(makePrivateDir(fresh.string(), error)) << error;
    EXPECT_EQ(modeOf(fresh), 0700u);

    fs::path const open = dir / "open";
    fs::create_directory(open);
    // An existing folder with mode 0777 is accepted, but has to be tightened to 0700.
    fs::permissions(open, fs::perms::all);
    EXPECT_TRUE(makePrivateDir(open.string(), error)) << error;
    EXPECT_EQ(modeOf(open), 0700u);

    // A link in its place, to a folder someone else chose: refused, and that folder keeps its mode.
    fs::path const elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    fs::permissions(elsewhere, fs::perms::all);
    fs::create_directory_symlink(elsewhere, dir / "link");
    EXPECT_FALSE(makePrivateDir((dir / "link").string(), error));
    EXPECT_EQ(modeOf(elsewhere), 0777u);

    std::ofstream(dir / "file") << "x";
    EXPECT_FALSE(makePrivateDir((dir / "file").string(), error));
}

TEST(Entry, TheStartedMarkerHoldsThePidAndNeverFollowsALink) {
    TempDir dir;
    std::string error;
    fs::path const marker = dir / "orvelin.started";
    // The old text is longer than the new one, so a write without truncation would leave its tail
    // after "4242" and a newline.
    std::ofstream(marker) << "old content that is longer";
    ASSERT_TRUE(writeStartedMarker(marker.string(), 4242, error)) << error;
    EXPECT_EQ(readAll(marker), "4242\n");

    fs::path const victim = dir / "victim";
    std::ofstream(victim) << "precious";
    fs::create_symlink(victim, dir / "linked");
    EXPECT_FALSE(writeStartedMarker((dir / "linked").string(), 4242, error));
    EXPECT_EQ(readAll(victim), "precious");
}

TEST(Entry, RecordInputSelectsTheCodecInputAndTheUsbCapture) {
    struct Case {
        int source;
        bool paused;
        int codec;
        bool usb;
    };
    // Sources 0 and 2 give codec input 1, 3 and 5 give the USB capture, and 9 and 10 give codec
    // input 2. Source 4 is tried paused, and it opens neither, as do 6, 8 and 12.
    for (Case c : {Case{0, false, 1, false}, Case{2, false, 1, false}, Case{3, false, 0, true}, Case{5, false, 0, true},
                   Case{4, true, 0, false}, Case{6, false, 0, false}, Case{8, false, 0, false},
                   Case{9, false, 2, false}, Case{10, false, 2, false}, Case{12, false, 0, false}}) {
        InputRoute const r = recordInputRoute(c.source, c.paused);
        EXPECT_EQ(r.codecInput, c.codec) << c.source;
        EXPECT_EQ(r.usb, c.usb) << c.source;
    }
}

TEST(Entry, AUsbHostIsConnectedWhenAnyControllerIsConfigured) {
    TempDir dir;
    ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string());
    EXPECT_FALSE(usbHostConfiguredNow());  // no folder
    fs::path const udc = dir / "sys/class/udc";
    fs::create_directories(udc / "a");
    fs::create_directories(udc / "b");
    // The first controller stays unattached throughout, so the later true answer can come only
    // from the second one.
    std::ofstream(udc / "a/state") << "not attached\n";
    EXPECT_FALSE(usbHostConfiguredNow());
    std::ofstream(udc / "b/state") << "configured\n";
    EXPECT_TRUE(usbHostConfiguredNow());
}

// Read at run time, so the compiler sees no constant bad address.
int volatile* volatile gFaultAt = reinterpret_cast<int volatile*>(std::uintptr_t{0x10});

// The handler in a child: its lines on stderr, then death by the signal itself.
struct Crash {
    std::string text;
    // The raw status from waitpid, to be read with the W macros. It stays 0 if the pipe could not
    // be made, which WIFSIGNALED reads as not killed.
    int status = 0;
};
// Runs the fault in a child whose stderr is a pipe, and returns what it wrote and how it ended.
// The fault is a plain function pointer, so lambdas passed here cannot capture.
Crash crashWith(void (*fault)()) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    pid_t const pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 2);
        installCrashHandler();
        fault();
        // Reached only if the fault did not end the child; the exit code 0 then fails the
        // WIFSIGNALED checks.
        _exit(0);
    }
    ::close(fds[1]);
    Crash c;
    char bytes[4096];
    // Reads until end of file, which comes once the child has died, as the parent has closed its
    // own write end. Draining the pipe before waitpid means that a long report cannot fill it and
    // block the child.
    for (ssize_t n; (n = ::read(fds[0], bytes, sizeof bytes)) > 0;)
        c.text.append(bytes, static_cast<std::size_t>(n));
    ::close(fds[0]);
    ::waitpid(pid, &c.status, 0);
    return c;
}

// A reader that went away turns the next write into EPIPE for that write;
// the program goes on.
TEST(Entry, AWriteToAPipeWithoutAReaderFailsWithoutEndingTheProgram) {
    // Without ignoreBrokenPipes the write below would kill its process with SIGPIPE, so it happens
    // in a child. Exit code 90 means there was no pipe, 91 that the write did not fail with EPIPE.
    pid_t const child = ::fork();
    if (child == 0) {
        ignoreBrokenPipes();
        int ends[2];
        if (::pipe(ends) != 0)
            _exit(90);
        ::close(ends[0]);
        ssize_t const n = ::write(ends[1], "R", 1);
        _exit(n < 0 && errno == EPIPE ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Entry, TheCrashHandlerReportsAndDiesByTheSignal) {
    ORVL_SKIP_UNDER_EMULATION();  // waits on its own threads or children, which qemu-user starves
    // Writes through gFaultAt, so the reported fault address must be the 0x10 stored there; signal
    // 11 is SIGSEGV.
    Crash const segv = crashWith([] { *gFaultAt = 1; });
    EXPECT_NE(segv.text.find("\n[orvelin] FATAL signal 11 fault_addr=0x10 PC=0x"), std::string::npos) << segv.text;
    EXPECT_NE(segv.text.find("\n[orvelin] backtrace:\n"), std::string::npos);
    ASSERT_TRUE(WIFSIGNALED(segv.status));
    EXPECT_EQ(WTERMSIG(segv.status), SIGSEGV);

    // The number is printed with two digits, so SIGILL shows as 04. The signal is raised rather
    // than caused by an access, so the address is not compared.
    Crash const ill = crashWith([] { ::raise(SIGILL); });
    EXPECT_NE(ill.text.find("[orvelin] FATAL signal 04 fault_addr="), std::string::npos) << ill.text;
    ASSERT_TRUE(WIFSIGNALED(ill.status));
    EXPECT_EQ(WTERMSIG(ill.status), SIGILL);
}

TEST(HostWait, AnswersFromTheControllerState) {
    TempDir dir;
    ScopedEnv env;
    env.set("ORVL_SYSROOT", dir.path().string());
    struct Case {
        char const* state;
        bool configured;
    } const cases[] = {{"configured\n", true}, {"not attached\n", false}, {nullptr, false}};
    for (auto const& c : cases) {
        // Removes the last case's state file; the null case needs the tree to be really absent.
        fs::remove_all(dir / "sys");
        if (c.state)
            writeFile(dir / "sys/class/udc/fe800000.usb/state", c.state);
        EXPECT_EQ(waitHostConfigured(3, std::chrono::milliseconds(1)), c.configured) << (c.state ? c.state : "none");
    }
    writeFile(dir / "sys/class/udc/fe800000.usb/state", "configured\n");
    // With the default arguments, on a controller that is already configured.
    EXPECT_TRUE(waitHostConfigured());
}

}  // namespace
}  // namespace orvl::test
