#pragma once
// The device-level steps of the program's start-up and its main loop: the
// build stamp, the command line, signals and the crash handler, the
// environment and its private folders, the record input's route, the USB
// host's state, and the confirmation that marks the card's program file good.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include <signal.h>
#include <sys/types.h>

namespace orvl {

// "2026-11-15 22:46:56" from the compiler's "Nov 15 2026" and "22:46:56"; an unknown month gives 00.
std::string buildStamp(char const* date, char const* time);
// Sets name to value when it is unset or empty.
void setEnvDefault(char const* name, char const* value);

// The main loop runs while this is 1; the stop signals clear it.
std::atomic<unsigned char>& keepRunning();
void onStopSignal(int signal);
// The crash handler: reports the signal, the fault address, the program counter and a backtrace on
// stderr, then dies by the signal. Installed on an alternate stack for SIGSEGV, SIGBUS, SIGILL, SIGABRT.
void onFatalSignal(int signal, siginfo_t* info, void* context);
void installCrashHandler();
// A write to a pipe, FIFO or socket whose reader is gone fails with EPIPE
// for that write instead of ending the program. Programs it starts get the
// default back before they run.
void ignoreBrokenPipes();
// Flushes stderr and ends the process with status 1 (no destructors).
[[noreturn]] void fatalExit();

// The first argument: none, the program's own project (".orvl", at least five characters), or a maker's.
enum class ProjectArg { none, own, maker };
ProjectArg projectArgKind(int argc, char** argv);
// A maker's project path that start-up remembers: more than four characters ending ".xpj" (case matters).
bool remembersProjectPath(std::string const& path);
// Where a project's samples are looked for: the path up to its last '/', or ".".
std::string projectFolder(std::string const& path);
// ORVL_LOG_INPUT starts with '1'.
bool logInputFrom(char const* value);

// HOME (fallbackHome when unset), the XDG folders (made), the runtime folder (made private), TMPDIR, LANG,
// USER, LOGNAME.
void prepareEnvironment(std::string const& fallbackHome);
// Makes a folder of ours with mode 0700, refusing a link or a folder of another user in its place.
bool makePrivateDir(std::string const& path, std::string& error);
// Writes "pid\n" into path, never through a link; false with error set.
bool writeStartedMarker(std::string const& path, pid_t pid, std::string& error);

// The record input setting (0 to 9) as the codec input and the USB capture it needs.
struct InputRoute {
    int codecInput = 0;
    bool usb = false;
};
InputRoute recordInputRoute(int source, bool usbPaused);
// A USB host has configured the unit: the first line of some "/sys/class/udc/*/state" is "configured".
bool usbHostConfiguredNow();
// Up to 80 polls 100 ms apart for a computer that configured the gadget.
bool waitHostConfigured();
bool waitHostConfigured(int polls, std::chrono::milliseconds gap);

// ---- start-up confirmation -------------------------------------------------------

struct StartupCheck {
    std::chrono::seconds after{60};
    // Sleeps the given time; by default resumed after signals.
    std::function<void(std::chrono::seconds)> sleep;
    // The running program.
    std::string self = "/proc/self/exe";
};

// The detached thread's body: after a minute at background priority, when
// the card's "orvelin" is byte for byte the running program, writes
// "orvelin.ok" (its size and modification time) beside it. True when written.
bool confirmStartup(std::string const& cardDir, StartupCheck const& check = {});

}  // namespace orvl
