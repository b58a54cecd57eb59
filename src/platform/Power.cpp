#include "platform/Power.h"

#include "platform/Log.h"
#include "platform/StderrWrite.h"
#include "platform/SysRoot.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace orvl {

namespace {
std::atomic<bool>& flag() {
    static std::atomic<bool> f{false};
    return f;
}

[[noreturn]] void devicePowerOff() {
    Power::markRequested();
    ::sync();
    ::usleep(500'000);
    ::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored in poweroff
    ::execlp("poweroff", "poweroff", static_cast<char*>(nullptr));
    writeStderr("*** Orvelin: failed to exec poweroff\n");
    ::sync();
    // Nothing to go back to: the user switched the unit off and it must be
    // switched off by hand now.
    for (;;)
        ::pause();
}

void stopInstead() {
    Power::markRequested();
    logLine("power: not the unit; stopping the program instead of powering off");
    std::fflush(stderr);
    ::raise(SIGTERM);
}
}  // namespace

std::function<void()>& Power::hook() {
    static std::function<void()> h = [] { markRequested(); };
    return h;
}

std::function<void()>& Power::preShutdown() {
    static std::function<void()> h = [] {};
    return h;
}

void Power::requestShutdown() {
    preShutdown()();
    hook()();
}

bool Power::requested() { return flag().load(); }
void Power::markRequested() { flag().store(true); }

bool onTheUnit() { return !sys::headless() && std::getenv("ORVL_DEVICE") != nullptr; }

void installDevicePowerHook() {
    if (onTheUnit())
        Power::hook() = [] { devicePowerOff(); };
    else
        Power::hook() = [] { stopInstead(); };
}

}  // namespace orvl
