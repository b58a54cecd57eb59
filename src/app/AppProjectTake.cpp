// A live loop take lands on a pad of the armed drum program and in the
// armed track, and, while the sequence plays, starts at once in step with
// the playhead. UI thread; the voice advance runs as an engine command.

#include <cmath>

#include "app/App.h"
#include "engine/LoopTake.h"
#include "model/ProjectEdits.h"
#include "ui/Overlay.h"

namespace orvl {

void AppFiles::landLoopTake(SampleAudio audio, int pad) {
    Lock hold(app_.locks_);
    Program* program = app_.play.armedProgram();
    Track* track = app_.play.armedTrack();
    if (!program || program->type != ProgramType::Drum || !track || pad < 0 || pad > 127 || audio.channels == 0 ||
        audio.frames() == 0)
        return;
    Sequence const* sequence = app_.project_.findSequence(app_.ui.currentSequenceId);
    if (!sequence)
        return;
    double loopStart = 0;
    double loopLength = barStart(*sequence, sequence->bars);
    if (sequence->loop && sequence->loopEnd > sequence->loopStart) {
        loopStart = barStart(*sequence, sequence->loopStart);
        loopLength = static_cast<double>(barStart(*sequence, sequence->loopEnd)) - loopStart;
    }
    app_.undoBegin("Live Loop", app_.undoKey(UndoInput::kButton, 0), false);
    NoteEvent note;
    note.t = static_cast<std::uint32_t>(std::llround(loopStart));
    note.n = static_cast<std::uint16_t>(pad);
    note.v = 127;
    note.d = static_cast<std::uint32_t>(std::llround(loopLength));
    std::string const name = placeLoopTake(app_.project_, app_.pool_, *app_.play.armedProgram(),
                                           *app_.play.armedTrack(), pad, std::move(audio), padName(pad), note);

    LoopTakeStart const take{app_.ui.currentSequenceId, app_.ui.currentTrack, pad, loopStart, loopLength, note.t, note.d};
    app_.eng([take](Engine& engine) {
        startLoopTakeInStep(engine.sampler(), engine.sequencer(), engine.engineSide(), engine.transport().state != 0, take);
    });
    app_.notify("Sample kept", name);
}

}  // namespace orvl
