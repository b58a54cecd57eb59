/*
 * Plays a take's note through the sampler, then moves the voices that note started forward by the
 * time between the loop's start and the playhead. Voices that would have ended by then are
 * switched off again.
 */
#include "engine/LoopTake.h"

#include <cmath>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// Moves a voice on by `frames` output frames; false when it ran out.
bool skipAhead(Voice& v, double frames) {
    double const moved = frames * v.step;
    if (!v.reverse) {
        v.pos += moved;
        if (v.pos < v.end)
            return true;
        // The remainder keeps the loop phase however many passes went by: loopPoint 100, end 300
        // and pos 750 give 100 + 650 mod 200 = 150.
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

void startLoopTakeInStep(Sampler& sampler, Sequencer const& seq, Project const& p, bool running,
                         LoopTakeStart const& take) {
    Sequence const* s = p.findSequence(take.sequenceId);
    if (!s || take.track < 0 || static_cast<std::size_t>(take.track) >= s->tracks.size())
        return;
    if (!running || seq.countInLeft > 0 || !seq.playing || seq.current != s)
        return;
    Track const& t = s->tracks[static_cast<std::size_t>(take.track)];
    Program const* prog = p.findProgram(t.program);
    double const bpm = seq.currentBpm();
    double const at = seq.tick;
    if (!prog || !(bpm > 0) || !(at > take.loopStart) || !(at < take.loopStart + take.loopLength))
        return;
    // Serials above this mark the voices the note-on below starts, so older voices of the same pad
    // keep their position.
    std::uint64_t const before = sampler.voiceSerial;
    NoteEvent note;
    note.t = take.noteTick;
    note.n = static_cast<std::uint16_t>(take.pad);
    note.v = 127;
    note.d = take.noteLength;
    sampler.noteOn(t, prog, note);
    // One quarter past the loop start at 120 bpm is 0.5 s, or 22050 frames at 44100 Hz.
    double const seconds = (at - take.loopStart) * 60.0 / (bpm * kTicksPerQuarter);
    double const frames = seconds * sampler.rate;
    for (Voice& v : sampler.voices)
        if (v.active && v.serial > before && v.programId == prog->id && v.note == take.pad && !skipAhead(v, frames)) {
            v.active = false;
            v.releaseStretcher();
        }
}

}  // namespace orvl
