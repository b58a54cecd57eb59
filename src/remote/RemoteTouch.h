#pragma once
// The texts of the remote page's touches and USB audio modes, and what a
// touch on the screen picture does: a press in the soft-key row presses that
// key, a vertical drag in the knob band turns the knob under it, a tap
// elsewhere taps the field and a longer drag there scrolls with the encoder.

#include <cstdint>
#include <string>

#include "platform/UsbChannels.h"

namespace orvl {

// A touch that spans the jobs from "down" to "up".
struct TouchState {
    std::int32_t mode = 0;  // 0 none, 1 soft key, 2 knob drag, 3 tap or scroll
    std::int32_t index = 0;  // soft key or knob 0..2
    std::int32_t start = 64;
    std::int32_t value = 64;  // knob values 0..127
    std::int32_t x = 0;
    std::int32_t y = 0;  // the press point
    std::int32_t anchorY = 0;  // where the scroll counts from
    bool scrolled = false;
};

// A word of at most 7 characters and two whole numbers (saturating), as
// "%7s %d %d" reads them; false when fewer than three fields are there.
struct TouchText {
    std::string word;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
bool parseTouch(std::string const& text, TouchText& out);

// What a touch acts on (the App on the main thread).
class TouchTarget {
public:
    virtual ~TouchTarget() = default;
    virtual void softKey(int key) = 0;
    virtual void softKeyUp(int key) = 0;
    virtual void knob(int knob, int delta, int value) = 0;
    virtual void tap(int x, int y) = 0;
    virtual void encoder(int steps) = 0;
    // The frame drew the knob band and no overlay is up.
    virtual bool knobBand() const = 0;
    // The knob's position when a drag begins (0..127).
    virtual int knobStart(int knob) const = 0;
};

inline constexpr int kTouchWidth = 320;
inline constexpr int kTouchHeight = 240;

void applyTouch(TouchState& state, TouchText const& touch, TouchTarget& target);

// A USB audio mode text "mask size requests" over the current form: fields
// read as unsigned numbers (saturating) until one does not parse; the rest
// keep their values.
usbch::Config parseUsbMode(std::string const& text, usbch::Config current);

}  // namespace orvl
