#pragma once
// Knob takeover: whether a move of an absolute control (three knobs and the
// slider, positions 0..127) may change a value that also changes by other
// means, so values do not jump when a control is first touched. Plain state;
// the App keeps one for the whole run. UI thread.

#include <array>
#include <cstdint>

namespace orvl {

// 0 Pickup: nothing changes until the control reaches the value.
// 1 Scaled: the value moves toward the end the control turns to, both meeting there.
// 2 Instant: the value jumps to the control.
enum class TakeoverMode : std::int32_t { pickup = 0, scaled = 1, instant = 2 };

struct KnobTakeover {
    struct Entry {
        bool engaged = false;
        std::int32_t lastPos = -1;  // -1: none yet
        std::int32_t lo = 0, hi = 0;  // the positions that stand for the value now
        void const* owner = nullptr;  // what the control drives
        double scaled = -1.0;  // the value as a fraction of the travel in Scaled mode; -1 none
    };
    static constexpr int kControls = 4;  // knobs 0..2, the slider 3

    // Whether the move may be applied; out gets the position to apply. The
    // caller stores the band of the value after an applied move in lo and hi.
    bool pass(int control, int pos, int lo, int hi, void const* owner, TakeoverMode mode, int& out);
    // The control starts afresh at pos.
    void reset(int control, int pos);

    std::array<Entry, kControls> entries{};
};

}  // namespace orvl
