#pragma once
// The pads as the App plays and lights them: pad perform's notes and chord
// auditions, handed to the engine's pad player, and the colours of the pad
// LEDs, the slider and the bank LEDs. It reads the App's screens, overlay,
// project and pad state, so it keeps the App itself. Main thread, under the
// UI lock.

#include <array>
#include <cstdint>
#include <vector>

#include "pads/PadColor.h"
#include "pads/PadPerformMap.h"

namespace orvl {

class App;

class AppPadKeys {
public:
    explicit AppPadKeys(App& app) : app_(app) {}

    void soundPad(int pad, unsigned char velocity);  // the pad-down command, stamped now
    void closePadPerform();
    void ppDown(int pad, unsigned char velocity);
    void ppUp(int pad);
    void ppUpAll();
    void auditionChord(int slot, std::vector<int> const& notes);
    void auditionChordUp(int slot);
    // The pad-perform map of the project's settings and the progressions,
    // rebuilt when a setting or the number of progressions changes.
    PPMap const& ppMap() const;
    // The notes the pad-perform pads hold (the engine status' set), ascending.
    std::vector<int> padPerformSounding() const;
    // Lights.
    // The pads' colours when the App lights them (false: the panel's own flash).
    bool padLeds(std::array<PadColor, 16>& out) const;
    int ledBank() const;
    std::uint32_t sliderColour() const;

private:
    App& app_;
};

}  // namespace orvl
