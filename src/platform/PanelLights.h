#pragma once
// The main loop's lights of the front panel: pad colours, the slider's
// colour, the button lights, the bank letters, the output meters and SEQ
// REC's blink. Each pass compares with what the panel shows and posts only
// the changes to the writer; a steady panel sends nothing.

#include <array>
#include <cstdint>
#include <map>

#include "platform/Mcu.h"

namespace orvl {

struct PanelRgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(PanelRgb const&) const = default;
};

// What the lights show, read from the App once per pass under its UI lock.
// The screens' parts come as plain flags the App works out.
struct PanelSnapshot {
    std::array<PanelRgb, 16> pads{};
    bool padsDriven = false;      // the current screen lights the pads
    std::uint32_t slider = 0;     // 0xRRGGBB
    int ledBank = 0;              // 0-7
    bool running = false;
    bool recording = false;
    bool firstHalfBeat = true;    // the play position is in the first half of its beat (read while running)
    double tempo = 120.0;
    bool knobFx = false;
    int muteMode = 0;             // 0 off, 1 track mute, 2 pad mute
    bool sixteenLevels = false;
    bool padPerformOpenL = false;
    bool noteRepeatLit = false;   // on (held or latched) and allowed
    bool overlayShown = false;
    bool recArmed = false;
    float outPeak[2] = {0, 0};
    bool sampleBase = false;      // the base screen edits a program or a sample
    bool sequenceBase = true;     // the base screen is a sequence screen, or there is none
    bool chopMode = false;        // the base screen is the sample editor, chopping
    bool loopOnScreen = false;    // the base screen's own loop: the sample editor's, the song's, a layer's
    bool screenShown = false;     // there is a screen (none: the step lights stay dark)
    bool screenPushed = false;
    bool browsing = false;        // the sample select, load or list screen is on top
    bool sampling = false;        // the sample record or keep screen is on top
    int stepLights = 0;           // the top screen's bits: 1 "-", 2 "+"
    bool shiftHeld = false;
    int reverseFlag = -1;         // of reverseTarget()'s layer, -1 none
    bool programLoopOnLayer = false;  // program edit: LOOP acts on its focused layer
    int sequenceLoops = -1;       // the current sequence loops (1) or not (0), -1 none
};

// A peak's meter mask.
int meterMask(float peak);
// SEQ REC's blink period in ms for a tempo.
int blinkPeriodMs(double tempo);

class PanelLights {
public:
    explicit PanelLights(McuWriter& writer) : writer_(writer) {}

    // Sent once when the writer opens, past the caches.
    void startup(int currentBank);
    // One pass; nowMs: the steady clock in milliseconds.
    void pass(PanelSnapshot const& s, std::uint64_t nowMs);
    // A pad hit while no screen lights the pads.
    void flash(int pad);
    bool padsDriven() const { return padsDriven_; }
    // The pad colours last sent (a white flash is not in them).
    std::array<PanelRgb, 16> const& padCache() const { return padCache_; }

    void setButtonLed(int light, int value);

private:
    void buttons(PanelSnapshot const& s, std::uint64_t nowMs);

    McuWriter& writer_;
    std::array<PanelRgb, 16> padCache_{};
    bool padsDriven_ = false;
    int flashPad_ = -1;
    std::map<int, int> ledCache_;
    std::int64_t sliderSent_ = -1;
    int recLedSent_ = -999;
    bool recLedDirty_ = true;
    double lastTempo_ = 120.0;
    bool meterStarted_ = false;
    std::uint64_t meterAtMs_ = 0;
};

}  // namespace orvl
