#pragma once
// The power-off path. Until start-up replaces them, the power-off action only
// raises the shutdown flag and the pre-shutdown action does nothing, so no
// machine powers off unless it is the unit.

#include <functional>

namespace orvl {

class Power {
public:
    static std::function<void()>& hook();
    static std::function<void()>& preShutdown();
    // The pre-shutdown action, then the power-off action, on the calling thread.
    static void requestShutdown();
    static bool requested();
    static void markRequested();
};

// On the unit (real platform and ORVL_DEVICE set): the power-off action
// syncs, waits 500 ms and runs "poweroff", never returning. Anywhere else it
// raises the flag, logs, and ends the program as SIGTERM does.
void installDevicePowerHook();

// The unit itself, where powering off is what the user asked for.
bool onTheUnit();

}  // namespace orvl
