// A live loop take lands on a pad of the armed drum program and in the
// armed track, and, while the sequence plays, starts at once in step with
// the playhead. UI thread; the voice advance runs as an engine command.

#include <cmath>

#include "app/AppFiles.h"
#include "app/AppTransport.h"
#include "screens/ScreenHost.h"
#include "engine/LoopTake.h"
#include "model/ProjectEdits.h"
#include "ui/Overlay.h"

namespace orvl {

void AppFiles::landLoopTake(SampleAudio audio, int pad) {
    Lock hold(l_.locks);
    Program* program = l_.play.armedProgram();
    Track* track = l_.play.armedTrack();
    if (!program || program->type != ProgramType::Drum || !track || pad < 0 || pad > 127 || audio.channels == 0 ||
        audio.frames() == 0)
        return;
    Sequence const* sequence = l_.project.findSequence(l_.ui.currentSequenceId);
    if (!sequence)
        return;
    double loopStart = 0;
    double loopLength = barStart(*sequence, sequence->bars);
    if (sequence->loop && sequence->loopEnd > sequence->loopStart) {
        loopStart = barStart(*sequence, sequence->loopStart);
        loopLength = static_cast<double>(barStart(*sequence, sequence->loopEnd)) - loopStart;
    }
    l_.screens.undoBegin("Live Loop", l_.screens.undoKey(UndoInput::kButton, 0), false);
    NoteEvent note;
    note.t = static_cast<std::uint32_t>(std::llround(loopStart));
    note.n = static_cast<std::uint16_t>(pad);
    note.v = 127;
    note.d = static_cast<std::uint32_t>(std::llround(loopLength));
    std::string const name = placeLoopTake(l_.project, l_.pool, *l_.play.armedProgram(), *l_.play.armedTrack(), pad,
                                           std::move(audio), padName(pad), note);

    l_.calls.startLoopTake({l_.ui.currentSequenceId, l_.ui.currentTrack, pad, loopStart, loopLength, note.t, note.d});
    l_.screens.notify("Sample kept", name);
}

}  // namespace orvl
