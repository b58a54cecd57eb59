#pragma once
// The program's entry: start-up in one fixed order on the main thread, the
// main loop, and the shutdown in its order. The pieces a test can hold on
// their own are declared here; runEntry is main.

#include <atomic>
#include <cstdint>
#include <string>

#include <signal.h>
#include <sys/types.h>

#include "app/PanelInput.h"

namespace orvl {

class App;
class Audio;
class PanelLights;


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

// The home folder: on the card when one is in, else in internal storage.
std::string chooseHome();
// HOME, the XDG folders (made), the runtime folder (made private), TMPDIR, LANG, USER, LOGNAME.
void prepareEnvironment();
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

// main: start-up, the loop, the shutdown; the exit status.
int runEntry(int argc, char** argv);

}  // namespace orvl
