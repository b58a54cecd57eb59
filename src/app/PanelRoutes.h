#pragma once
// The two callbacks the front panel's reader thread runs for the App: pad
// hits straight to the audio thread's pad ring, and pad pressure.

#include <cstdint>

#include "app/App.h"
#include "app/PanelInput.h"
#include "platform/Mcu.h"

namespace orvl {

// True when the event is a pad hit the fast path takes (with probe: would
// take). A full ring or a closed gate answers false: the main loop then
// handles the hit.
bool fastPadRoute(App& app, McuEvent const& event, bool probe);
// Pressure of a pad note; other notes change nothing.
void storePadPressure(App& app, std::uint8_t note, std::uint8_t pressure);

// The front panel's calls bound to the App's handlers. Calls whose handler
// belongs to a part not built yet (pads, modes, erase, mute, loop) do nothing.
class AppPanel final : public PanelApp {
public:
    explicit AppPanel(App& app) : app_(&app) {}
    void call(PanelCall call, int argument) override;
    void onKnob(int knob, int delta, int value) override;
    void onEncoder(int delta) override;
    void padDown(int, int, bool, std::uint64_t) override {}
    void padUp(int, bool) override {}
    void setOutputGain(float) override {}
    void pushPressed(std::uint32_t nowMs) override;
    bool pushTurned() override;
    bool pushReleased() override;
    bool padsDriven() override { return false; }
    void flashPad(int) override {}

    // The held buttons the main loop reads once per pass, and what it then asks for.
    PanelHolds holds();
    void run(HeldAction action);

private:
    App* app_;
};

}  // namespace orvl
