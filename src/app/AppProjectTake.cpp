// A live loop take lands on a pad of the armed drum program and in the
// armed track, and, while the sequence plays, starts at once in step with
// the playhead. UI thread; the voice advance runs as an engine command.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "sequencer/TimeBase.h"
#include "ui/Overlay.h"

namespace orvl {

namespace {

struct TakeCommand {
    std::uint32_t sequenceId = 0;
    std::int32_t track = 0;
    std::int32_t pad = 0;
    double loopStart = 0;
    double loopLength = 0;
    std::uint32_t noteTick = 0;
    std::uint32_t noteLength = 0;
};

// Moves a voice on by `frames` output frames; false when it ran out.
bool skipAhead(Voice& v, double frames) {
    double const moved = frames * v.step;
    if (!v.reverse) {
        v.pos += moved;
        if (v.pos < v.end)
            return true;
        if (v.loopMode != 0 && v.end > v.loopPoint) {
            v.pos = v.loopPoint + std::fmod(v.pos - v.loopPoint, v.end - v.loopPoint);
            return true;
        }
        return false;
    }
    v.pos -= moved;
    return v.pos > v.end;
}

}  // namespace

void App::landLoopTake(SampleAudio audio, int pad) {
    Lock hold(locks_);
    Program* program = armedProgram();
    Track* track = armedTrack();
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
    std::string const name = uniqueSampleName(project_, padName(pad));
    std::uint32_t const sampleId = registerSample(project_, pool_, std::move(audio), name);

    program = armedProgram();
    track = armedTrack();
    Layer layer;
    layer.sample = sampleId;
    program->pads[static_cast<std::size_t>(pad)].layers = {layer};

    NoteEvent note;
    note.t = static_cast<std::uint32_t>(std::llround(loopStart));
    note.n = static_cast<std::uint16_t>(pad);
    note.v = 127;
    note.d = static_cast<std::uint32_t>(std::llround(loopLength));
    std::vector<NoteEvent> kept;
    for (NoteEvent const& e : std::as_const(track->events))
        if (e.n != pad)
            kept.push_back(e);
    kept.push_back(note);
    track->events = SharedList<NoteEvent>(std::move(kept));

    TakeCommand const take{currentSequenceId, currentTrack, pad, loopStart, loopLength, note.t, note.d};
    eng([take](App& app) {
        Project const& p = app.engineSide();
        Sequence const* s = p.findSequence(take.sequenceId);
        if (!s || take.track < 0 || static_cast<std::size_t>(take.track) >= s->tracks.size())
            return;
        Sequencer const& seq = app.sequencer_;
        if (app.transport_.state == 0 || seq.countInLeft > 0 || !seq.playing || seq.current != s)
            return;
        Track const& t = s->tracks[static_cast<std::size_t>(take.track)];
        Program const* prog = p.findProgram(t.program);
        double const bpm = seq.currentBpm();
        double const at = seq.tick;
        if (!prog || !(bpm > 0) || !(at > take.loopStart) || !(at < take.loopStart + take.loopLength))
            return;
        std::uint64_t const before = app.sampler_.voiceSerial;
        NoteEvent note;
        note.t = take.noteTick;
        note.n = static_cast<std::uint16_t>(take.pad);
        note.v = 127;
        note.d = take.noteLength;
        app.sampler_.noteOn(t, prog, note);
        double const seconds = (at - take.loopStart) * 60.0 / (bpm * kTicksPerQuarter);
        double const frames = seconds * app.sampler_.rate;
        for (Voice& v : app.sampler_.voices)
            if (v.active && v.serial > before && v.programId == prog->id && v.note == take.pad && !skipAhead(v, frames)) {
                v.active = false;
                v.releaseStretcher();
            }
    });
    notify("Sample kept", name);
}

}  // namespace orvl
