#pragma once
// Step recording: single notes entered and erased at a position while the
// sequence stands still, and a held pad's note made as long as it was held.
// UI thread, on the UI's project under the UI lock.

#include <array>
#include <cstdint>
#include <optional>

#include "model/Program.h"
#include "model/Sequence.h"
#include "sequencer/StepRecordSettings.h"

namespace orvl {

// A step-recorded note whose panel pad is still down.
struct HeldStep {
    bool active = false;
    std::uint32_t tick = 0;
    std::uint16_t note = 0;
    std::uint64_t pressMs = 0;
};

class StepRecorder {
public:
    // The pad's note at `now` (inside the track's own length), a time-correct
    // step long (or the settings' share of one, 1 to 400 %); a second hit at the
    // same place replaces the first. A held panel pad (0..15) keeps its step.
    void record(Track& track, Program const* program, int pad, std::uint32_t now, int timeCorrect,
                unsigned char velocity, int heldPad, std::uint64_t nowMs, StepRecordSettings const& settings);
    // Removes the pad's notes within half a time-correct step of `now` (exactly
    // at it without time correct); true when one went.
    static bool erase(Track& track, Program const* program, int pad, std::uint32_t now, int timeCorrect);
    // The pad's held step ends: what it held, or nothing when it held none.
    std::optional<HeldStep> release(int pad);
    // The note a held step entered, or null when it is gone.
    static NoteEvent* heldNote(Track& track, HeldStep const& held);
    // As played: how long the step's pad was down at `bpm`, in ticks (at least 1).
    static std::uint32_t heldLength(HeldStep const& held, std::uint64_t nowMs, double bpm);

    HeldStep const& held(int pad) const { return held_[static_cast<std::size_t>(pad & 15)]; }

private:
    std::array<HeldStep, 16> held_{};
};

}  // namespace orvl
