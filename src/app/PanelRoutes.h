#pragma once
// The two callbacks the front panel's reader thread runs for the App: pad
// hits straight to the audio thread's pad ring, and pad pressure.

#include <cstdint>

#include "app/App.h"
#include "platform/Mcu.h"

namespace orvl {

// True when the event is a pad hit the fast path takes (with probe: would
// take). A full ring or a closed gate answers false: the main loop then
// handles the hit.
bool fastPadRoute(App& app, McuEvent const& event, bool probe);
// Pressure of a pad note; other notes change nothing.
void storePadPressure(App& app, std::uint8_t note, std::uint8_t pressure);

}  // namespace orvl
