/*
 * Enters or erases one pad's note at a given position and remembers, per panel pad, which note was
 * entered and when the pad went down. record() fills that memory and release() hands it out once;
 * from its result heldNote() finds the note again and heldLength() gives the time the pad was down
 * in ticks.
 */
#include "sequencer/StepRecorder.h"

#include <algorithm>
#include <cmath>

#include "sequencer/Sequencer.h"
#include "sequencer/TimeBase.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {

std::uint16_t stepNote(Program const* program, int pad) { return static_cast<std::uint16_t>(trackNoteOfPad(program, pad)); }

// Folds the position into a track's own length: 4000 with length 960 gives 160.
std::uint32_t stepTick(Track const& track, std::uint32_t now) {
    return hasOwnLength(track) ? now % track.len : now;
}

}  // namespace

void StepRecorder::record(Track& track, Program const* program, int pad, std::uint32_t now, int timeCorrect,
                          unsigned char velocity, int heldPad, std::uint64_t nowMs,
                          StepRecordSettings const& settings) {
    std::uint32_t const x = stepTick(track, now);
    std::uint16_t const n = stepNote(program, pad);
    std::uint32_t const step = timeCorrect == 0 ? kSixteenthTicks : timeCorrectTicks(timeCorrect);
    std::uint32_t length = step;
    // As played, the note gets a whole step here, since the time held is not known yet.
    if (settings.noteLength == StepRecordSettings::NoteLength::kTcPercent)
        length = step * static_cast<std::uint32_t>(std::clamp(settings.lengthPercent, 1, 400)) / 100;
    NoteEvent note;
    note.t = x;
    note.n = n;
    note.v = velocity;
    // A small percentage of a short step can divide down to 0.
    note.d = std::max<std::uint32_t>(length, 1);
    putNote(track, note);
    if (heldPad >= 0 && heldPad < 16)
        held_[static_cast<std::size_t>(heldPad)] = HeldStep{true, x, n, nowMs};
}

bool StepRecorder::erase(Track& track, Program const* program, int pad, std::uint32_t now, int timeCorrect) {
    auto const x = static_cast<std::int64_t>(stepTick(track, now));
    std::uint16_t const n = stepNote(program, pad);
    auto const h = static_cast<std::int64_t>(timeCorrectTicks(timeCorrect) / 2);
    std::size_t const before = track.events.size();
    erase_if(track.events, [&](NoteEvent const& e) {
        if (e.n != n)
            return false;
        std::int64_t const d = static_cast<std::int64_t>(e.t) - x;
        // Half-open, so a note midway between two steps belongs to only one: x 480 and h 120 cover
        // 360 to 599.
        return h > 0 ? d >= -h && d < h : d == 0;
    });
    return track.events.size() != before;
}

std::optional<HeldStep> StepRecorder::release(int pad) {
    if (pad < 0 || pad > 15)
        return std::nullopt;
    HeldStep& held = held_[static_cast<std::size_t>(pad)];
    if (!held.active)
        return std::nullopt;
    // Cleared before the copy is made, so the returned step has active false and a second release
    // gives nothing.
    held.active = false;
    return held;
}

NoteEvent* StepRecorder::heldNote(Track& track, HeldStep const& held) {
    // The pointer holds only until the track's note list changes.
    auto it = std::find_if(track.events.begin(), track.events.end(),
                           [&](NoteEvent const& e) { return e.t == held.tick && e.n == held.note; });
    return it == track.events.end() ? nullptr : &*it;
}

std::uint32_t StepRecorder::heldLength(HeldStep const& held, std::uint64_t nowMs, double bpm) {
    // A clock reading before the press counts as 0 ms, giving 1 tick. At 120 bpm, 500 ms is one
    // quarter.
    double const ms = nowMs > held.pressMs ? static_cast<double>(nowMs - held.pressMs) : 0.0;
    double const ticks = std::round(ms / 60000.0 * bpm * kTicksPerQuarter);
    return static_cast<std::uint32_t>(std::clamp(ticks, 1.0, 4294967295.0));
}

}  // namespace orvl
