// Step recording at the Main screen's NOW while the sequence is stopped. UI
// thread, on the UI's project, under the UI lock the pad handler holds; the
// engine gets the change with the next publish.

#include "app/App.h"

namespace orvl {

void App::stepRecord(int pad, unsigned char velocity, int heldPad) {
    Track* track = play.armedTrack();
    std::optional<StepPosition> const at = mainLink() ? mainLink()->stepPosition() : std::nullopt;
    if (!track || !at)
        return;
    steps_.record(*track, play.armedProgram(), pad, at->now, at->timeCorrect, velocity, heldPad, clock_->nowMillis(),
                  stepSettings);
    tUiEdit = true;
}

void App::stepErase(int pad) {
    Track* track = play.armedTrack();
    std::optional<StepPosition> const at = mainLink() ? mainLink()->stepPosition() : std::nullopt;
    if (track && at && StepRecorder::erase(*track, play.armedProgram(), pad, at->now, at->timeCorrect))
        tUiEdit = true;
}

void App::stepPadUp(int pad) {
    std::optional<HeldStep> const held = steps_.release(pad);
    if (!held)
        return;
    if (stepSettings.noteLength == StepRecordSettings::NoteLength::kAsPlayed)
        if (Track* track = play.armedTrack())
            if (NoteEvent* note = StepRecorder::heldNote(*track, *held)) {
                std::uint64_t const now = clock_->nowMillis();
                note->d = StepRecorder::heldLength(*held, now, play.tempo());
                tUiEdit = true;
            }
    if (MainLink* link = mainLink(); stepSettings.autoStep && link)
        link->stepNow(1);
}

}  // namespace orvl
