#pragma once
// The two callbacks the front panel's reader thread runs for the App: pad
// hits straight to the audio thread's pad ring, and pad pressure.

#include <cstdint>

#include "app/App.h"
#include "app/KeyScript.h"
#include "platform/PanelInput.h"
#include "platform/PanelLights.h"
#include "platform/Mcu.h"

namespace orvl {

// True when the event is a pad hit the fast path takes (with probe: would
// take). A full ring or a closed gate answers false: the main loop then
// handles the hit.
bool fastPadRoute(App& app, McuEvent const& event, bool probe);
// Pressure of a pad note; other notes change nothing.
void storePadPressure(App& app, std::uint8_t note, std::uint8_t pressure);

class Audio;
class PanelLights;

// What the front panel's lights show this pass, read under the UI lock: the
// pads when the App lights them, the slider, the buttons' states, the meters.
PanelSnapshot lightsSnapshot(App& app);

// The front panel's calls bound to the App's handlers, every call to its own;
// the volume goes to the audio device and the pad flash to the lights (either
// may be absent).
class AppPanel final : public PanelApp {
public:
    explicit AppPanel(App& app, Audio* audio = nullptr, PanelLights* lights = nullptr)
        : app_(&app), audio_(audio), lights_(lights) {}
    void call(PanelCall call, int argument, std::uint64_t timeUs) override;
    void onKnob(int knob, int delta, int value) override;
    void onEncoder(int delta) override;
    void padDown(int pad, int velocity, bool fast, std::uint64_t timeUs) override;
    void padUp(int pad, bool fast) override;
    void setOutputGain(float gain) override;
    void pushPressed(std::uint32_t nowMs) override;
    bool pushTurned() override;
    bool pushReleased() override;
    bool padsDriven() override;
    void flashPad(int pad) override;

    // The held buttons the main loop reads once per pass, and what it then asks for.
    PanelHolds holds();
    void run(HeldAction action);

private:
    App* app_;
    Audio* audio_;
    PanelLights* lights_;
};

// A key script's calls that no control has, bound to the App's handlers.
class AppScriptCalls final : public ScriptCalls {
public:
    explicit AppScriptCalls(App& app) : app_(&app) {}
    void back() override;
    void openTempo() override;
    void openSavePick() override;
    std::uint32_t millis() override;

private:
    App* app_;
};

}  // namespace orvl
