// A live loop take lands on a pad of the armed drum program and in the
// armed track, and, while the sequence plays, starts at once in step with
// the playhead. UI thread; the voice advance runs as an engine command.

#include <cmath>

#include "app/App.h"
#include "engine/LoopTake.h"
#include "model/ProjectEdits.h"
#include "ui/Overlay.h"

namespace orvl {

void App::landLoopTake(SampleAudio audio, int pad) {
    Lock hold(locks_);
    Program* program = play.armedProgram();
    Track* track = play.armedTrack();
    if (!program || program->type != ProgramType::Drum || !track || pad < 0 || pad > 127 || audio.channels == 0 ||
        audio.frames() == 0)
        return;
    Sequence const* sequence = project_.findSequence(currentSequenceId);
    if (!sequence)
        return;
    double loopStart = 0;
    double loopLength = barStart(*sequence, sequence->bars);
    if (sequence->loop && sequence->loopEnd > sequence->loopStart) {
        loopStart = barStart(*sequence, sequence->loopStart);
        loopLength = static_cast<double>(barStart(*sequence, sequence->loopEnd)) - loopStart;
    }
    undoBegin("Live Loop", undoKey(UndoInput::kButton, 0), false);
    NoteEvent note;
    note.t = static_cast<std::uint32_t>(std::llround(loopStart));
    note.n = static_cast<std::uint16_t>(pad);
    note.v = 127;
    note.d = static_cast<std::uint32_t>(std::llround(loopLength));
    std::string const name =
        placeLoopTake(project_, pool_, *play.armedProgram(), *play.armedTrack(), pad, std::move(audio), padName(pad),
                      note);

    LoopTakeStart const take{currentSequenceId, currentTrack, pad, loopStart, loopLength, note.t, note.d};
    eng([take](App& app) {
        startLoopTakeInStep(app.sampler_, app.sequencer_, app.engineSide(), app.transport_.state != 0, take);
    });
    notify("Sample kept", name);
}

}  // namespace orvl
