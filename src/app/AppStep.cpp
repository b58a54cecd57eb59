// Step recording: entering and erasing single notes at the Main screen's NOW
// while the sequence is stopped. UI thread, on the UI's project, under the UI
// lock the pad handler holds; the engine gets the change with the next publish.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "sequencer/TimeGrid.h"

namespace orvl {

namespace {

std::uint16_t stepNote(Program const* program, int pad) { return static_cast<std::uint16_t>(trackNoteOfPad(program, pad)); }

std::uint32_t stepTick(Track const& track, std::uint32_t now) {
    return hasOwnLength(track) ? now % track.len : now;
}

}  // namespace

void App::stepRecord(int pad, unsigned char velocity, int heldPad) {
    Track* track = armedTrack();
    std::optional<StepPosition> const at = mainLink() ? mainLink()->stepPosition() : std::nullopt;
    if (!track || !at)
        return;
    std::uint32_t const x = stepTick(*track, at->now);
    std::uint16_t const n = stepNote(armedProgram(), pad);
    std::uint32_t const step = at->timeCorrect == 0 ? kSixteenthTicks : timeCorrectTicks(at->timeCorrect);
    std::uint32_t length = step;
    if (stepSettings.noteLength == StepRecordSettings::NoteLength::kTcPercent)
        length = step * static_cast<std::uint32_t>(std::clamp(stepSettings.lengthPercent, 1, 400)) / 100;
    NoteEvent note;
    note.t = x;
    note.n = n;
    note.v = velocity;
    note.d = std::max<std::uint32_t>(length, 1);
    putNote(*track, note);  // a second hit at the same NOW replaces the first
    tUiEdit = true;
    if (heldPad >= 0 && heldPad < 16)
        heldSteps_[static_cast<std::size_t>(heldPad)] = HeldStep{true, x, n, clock_->nowMillis()};
}

void App::stepErase(int pad) {
    Track* track = armedTrack();
    std::optional<StepPosition> const at = mainLink() ? mainLink()->stepPosition() : std::nullopt;
    if (!track || !at)
        return;
    auto const x = static_cast<std::int64_t>(stepTick(*track, at->now));
    std::uint16_t const n = stepNote(armedProgram(), pad);
    auto const h = static_cast<std::int64_t>(timeCorrectTicks(at->timeCorrect) / 2);
    std::size_t const before = track->events.size();
    erase_if(track->events, [&](NoteEvent const& e) {
        if (e.n != n)
            return false;
        std::int64_t const d = static_cast<std::int64_t>(e.t) - x;
        return h > 0 ? d >= -h && d < h : d == 0;
    });
    if (track->events.size() != before)
        tUiEdit = true;
}

void App::stepPadUp(int pad) {
    if (pad < 0 || pad > 15)
        return;
    HeldStep& held = heldSteps_[static_cast<std::size_t>(pad)];
    if (!held.active)
        return;
    held.active = false;
    if (stepSettings.noteLength == StepRecordSettings::NoteLength::kAsPlayed)
        if (Track* track = armedTrack()) {
            auto it = std::find_if(track->events.begin(), track->events.end(),
                                   [&](NoteEvent const& e) { return e.t == held.tick && e.n == held.note; });
            if (it != track->events.end()) {
                std::uint64_t const now = clock_->nowMillis();
                double const ms = now > held.pressMs ? static_cast<double>(now - held.pressMs) : 0.0;
                double const ticks = std::round(ms / 60000.0 * tempo() * kTicksPerQuarter);
                it->d = static_cast<std::uint32_t>(std::clamp(ticks, 1.0, 4294967295.0));
                tUiEdit = true;
            }
        }
    if (MainLink* link = mainLink(); stepSettings.autoStep && link)
        link->stepNow(1);
}

}  // namespace orvl
