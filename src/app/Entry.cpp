/*
 * Prepares the process's surroundings and answers small questions for start-up and the main loop.
 * It picks and creates the folders named by the environment, handles stop and crash signals, and
 * sorts out the project argument and the recording input. The flag from keepRunning links the stop
 * signal to the loop: the handler clears it and the loop ends after its current pass.
 * prepareEnvironment works in order, as the XDG defaults are built from the HOME settled just
 * before.
 */
#include "app/Entry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/App.h"
#include "app/Audio.h"
#include "platform/PanelLights.h"
#include "platform/Log.h"
#include "platform/StderrWrite.h"
#include "platform/SysRoot.h"
#include "platform/UsbChannels.h"
#include "settings/Storage.h"

namespace orvl {

// --- small texts ---------------------------------------------------------------------------

std::string buildStamp(char const* date, char const* time) {
    char month[4] = {};
    int day = 0, year = 0;
    if (std::sscanf(date != nullptr ? date : "", "%3s %d %d", month, &day, &year) != 3)
        day = year = 0;
    static char const kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
    char const* at = month[0] != 0 ? std::strstr(kMonths, month) : nullptr;
    // The month's offset in the list gives its number: for "Mar  7 2024" the offset is 6, and 6 /
    // 3 + 1 = 3, which makes "2024-03-07". A month that isn't found becomes 00.
    int const number = at != nullptr && std::strlen(month) == 3 ? static_cast<int>(at - kMonths) / 3 + 1 : 0;
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d %s", year, number, day, time != nullptr ? time : "");
    return out;
}

// A variable that is set but empty counts as missing, hence the check here and the overwriting
// setenv.
void setEnvDefault(char const* name, char const* value) {
    char const* now = std::getenv(name);
    if (now == nullptr || *now == 0)
        setenv(name, value, 1);
}

// Only the first character counts: "1" and "10" say yes, while "0", an empty text and null say no.
bool logInputFrom(char const* value) { return value != nullptr && value[0] == '1'; }

ProjectArg projectArgKind(int argc, char** argv) {
    if (argc < 2 || argv[1] == nullptr)
        return ProjectArg::none;
    std::string const path = argv[1];
    // The length test keeps size() - 5 from wrapping round on short names. The match is
    // case-sensitive, and any other name is treated as a maker's project.
    if (path.size() >= 5 && path.compare(path.size() - 5, 5, ".orvl") == 0)
        return ProjectArg::own;
    return ProjectArg::maker;
}

bool remembersProjectPath(std::string const& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".xpj") == 0;
}

// "/a/b.xpj" gives "/a", and a bare "b.xpj" gives ".", the current folder.
std::string projectFolder(std::string const& path) {
    auto const slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// --- signals -------------------------------------------------------------------------------

std::atomic<unsigned char>& keepRunning() {
    // The atomic is constant-initialised, so the signal handler can reach it without running into
    // an initialisation guard.
    static std::atomic<unsigned char> flag{1};
    return flag;
}

void onStopSignal(int) { keepRunning().store(0); }

namespace {

// A thread that has overflowed its stack has no room left to run a handler, so the crash handler
// gets this memory instead.
alignas(16) unsigned char gAltStack[65536];

// "0x" and lower-case hexadecimal digits without leading zeros; signal-safe.
void writeHex(std::uintptr_t v) {
    char text[2 + 2 * sizeof v + 1];
    char digits[2 * sizeof v];
    int n = 0;
    // The digits come out lowest first and are turned round below: 0x2f yields 'f', then '2'.
    // Looping at least once makes zero print as "0x0".
    do {
        digits[n++] = "0123456789abcdef"[v & 15];
        v >>= 4;
    } while (v != 0);
    text[0] = '0';
    text[1] = 'x';
    for (int i = 0; i < n; ++i)
        text[2 + i] = digits[n - 1 - i];
    text[2 + n] = 0;
    writeStderr(text);
}

std::uintptr_t programCounter(void* context) {
    auto const* uc = static_cast<ucontext_t const*>(context);
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return 0;
#endif
}

}  // namespace

// Runs in a process that may be broken, so it writes straight to stderr without stdio or heap
// formatting. At the end it restores the default action and raises the signal again. The signal is
// blocked until the handler returns, and then the process dies by it, so a parent sees the true
// cause.
void onFatalSignal(int signal, siginfo_t* info, void* context) {
    // Always two digits: signal 11 gives "11" and signal 6 gives "06".
    char number[3] = {static_cast<char>('0' + (signal / 10) % 10), static_cast<char>('0' + signal % 10), 0};
    writeStderr("\n[orvelin] FATAL signal ");
    writeStderr(number);
    writeStderr(" fault_addr=");
    writeHex(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    if (context != nullptr) {
        writeStderr(" PC=");
        writeHex(programCounter(context));
    }
    writeStderr("\n[orvelin] backtrace:\n");
    void* frames[32];
    int const n = backtrace(frames, 32);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void installCrashHandler() {
    // The first backtrace loads the unwinder, which must not happen inside the handler.
    void* warm[2];
    backtrace(warm, 2);
    // An alternate stack belongs to the calling thread alone; on other threads the handler runs on
    // whatever stack they have.
    stack_t stack{};
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    stack.ss_flags = 0;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = onFatalSignal;
    sigemptyset(&action.sa_mask);
    // SA_ONSTACK selects the alternate stack. SA_RESETHAND puts the default action back on entry,
    // so a repeat of the same signal ends the process instead of entering the handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int s : {SIGSEGV, SIGBUS, SIGILL, SIGABRT})
        sigaction(s, &action, nullptr);
}

// Writing to a pipe or socket whose reader has gone now fails with EPIPE instead of killing the
// process.
void ignoreBrokenPipes() { ::signal(SIGPIPE, SIG_IGN); }

// _exit skips exit handlers, static destructors and stdio's own flush, so stderr is flushed by
// hand first.
void fatalExit() {
    std::fflush(stderr);
    _exit(1);
}

// --- the environment -----------------------------------------------------------------------

std::string chooseHome() {
    std::string const external = storage::externalRoot();
    std::error_code ec;
    // A root of plain "/media" counts as no card. An error while checking the folder also leads to
    // internal storage.
    if (external != "/media" && std::filesystem::is_directory(external, ec))
        return storage::cardDataDir() + "/Home";
    return storage::internalRoot() + "/Orvelin/Home";
}

bool makePrivateDir(std::string const& path, std::string& error) {
    std::error_code ec;
    std::filesystem::path const parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // An existing entry is let through for now; the open and owner checks below decide whether it
    // will do.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        error = std::strerror(errno);
        return false;
    }
    // Whatever stands there now: only a real folder of ours is taken, and its mode is set through the
    // opened folder so that nothing swapped in meanwhile is changed instead.
    int const fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // Either error can stand for a link, because O_DIRECTORY is given along with O_NOFOLLOW.
        error = errno == ELOOP || errno == ENOTDIR ? "not a folder (a link or a file)" : std::strerror(errno);
        return false;
    }
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid();
    if (!ok)
        error = "another user's folder";
    else if (::fchmod(fd, 0700) != 0) {
        error = std::strerror(errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

// Belongs before any other thread starts, since setenv may clash with a getenv running elsewhere.
// Values the user has already set are kept.
void prepareEnvironment() {
    setEnvDefault("HOME", chooseHome().c_str());
    // Copied, because the pointer from getenv need not survive later changes to the environment.
    std::string const home = std::getenv("HOME");
    setEnvDefault("XDG_CONFIG_HOME", (home + "/.config").c_str());
    setEnvDefault("XDG_DATA_HOME", (home + "/.local/share").c_str());
    setEnvDefault("XDG_STATE_HOME", (home + "/.local/state").c_str());
    setEnvDefault("XDG_CACHE_HOME", (home + "/.cache").c_str());
    for (char const* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"}) {
        std::error_code ec;
        std::filesystem::create_directories(std::getenv(name), ec);
    }
    setEnvDefault("XDG_RUNTIME_DIR", sys::path("/tmp/orvelin-run").c_str());
    std::string error;
    std::string const runtime = std::getenv("XDG_RUNTIME_DIR");
    // A folder named by the user is checked as well and gets mode 0700. If it fails, the variable
    // is removed, so nothing started later picks that folder up.
    if (!makePrivateDir(runtime, error)) {
        logLine("runtime folder %s: %s; not used", runtime.c_str(), error.c_str());
        unsetenv("XDG_RUNTIME_DIR");
    }
    setEnvDefault("TMPDIR", "/tmp");
    setEnvDefault("LANG", "C.UTF-8");
    setEnvDefault("USER", "root");
    setEnvDefault("LOGNAME", "root");
}

bool writeStartedMarker(std::string const& path, pid_t pid, std::string& error) {
    std::error_code ec;
    std::filesystem::path const parent = std::filesystem::path(path).parent_path();
    // The parent is created only under a substituted system root; otherwise it has to exist
    // already.
    if (!parent.empty() && !sys::root().empty())
        std::filesystem::create_directories(parent, ec);
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = errno == ELOOP ? "a link stands there" : std::strerror(errno);
        return false;
    }
    char text[32];
    int const n = std::snprintf(text, sizeof text, "%d\n", static_cast<int>(pid));
    // A partial write counts as failure. The buffer holds any int with its newline, so n is the
    // full length.
    bool const ok = ::write(fd, text, static_cast<std::size_t>(n)) == n;
    if (!ok)
        error = std::strerror(errno);
    ::close(fd);
    return ok;
}

// --- main-loop pieces --------------------------------------------------------------------------

InputRoute recordInputRoute(int source, bool usbPaused) {
    // Sources come in threes: 0 to 2 select codec input 1, 3 to 5 select USB unless it is paused,
    // and 9 to 11 select codec input 2. All higher ones, and 6 to 8, give codec input 0 without
    // USB.
    int const group = source / 3;
    if (source == 9 || group == 3)
        return {2, false};
    if (group == 0)
        return {1, false};
    if (group == 1)
        return {0, !usbPaused};
    return {0, false};
}

// One controller in the "configured" state is enough. A system without this folder has no
// controller to ask, and the answer is no.
bool usbHostConfiguredNow() {
    std::string const folder = sys::path("/sys/class/udc");
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return false;
    bool configured = false;
    while (dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        if (usbch::readLine(folder + "/" + e->d_name + "/state") == "configured") {
            configured = true;
            break;
        }
    }
    ::closedir(dir);
    return configured;
}

}  // namespace orvl
