/*
 * Keeps the held notes in a list ordered oldest to newest and writes each one out when it is
 * released. Note-ons go through openNote, releases through noteOff, and flush closes what is left;
 * both closing paths use finalize, which works out start and length. A second list remembers hits
 * refused because the first was full, so that releases still pair with the right hits. Whoever
 * changes the open list in here must also update knownOpen_, or the remembered drops are thrown
 * away as stale.
 */
#include "sequencer/Recorder.h"

#include <algorithm>
#include <cmath>

#include "sequencer/Sequencer.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

unsigned down10(unsigned tick) { return tick / 10 * 10; }

// The remainder of a by m, never negative (m > 0).
std::int64_t modPositive(std::int64_t a, std::int64_t m) {
    // The remainder takes the sign of a: -30 by 3840 is -30, which becomes 3810.
    std::int64_t r = a % m;
    return r < 0 ? r + m : r;
}

}  // namespace

Recorder::Recorder(Project* p) : project(p) { open.reserve(kOpenCapacity); }

void Recorder::noteOn(unsigned short note, unsigned char velocity, unsigned tick, short slice, float tune,
                      float cutoff) {
    // at and de keep their default of -1 in this overload; the other one copies them from the
    // note.
    Open o;
    o.n = note;
    o.v = velocity;
    o.t = tick;
    o.sl = slice;
    o.tu = tune;
    o.co = cutoff;
    openNote(o);
}

void Recorder::noteOn(NoteEvent const& note, unsigned tick) {
    Open o;
    o.n = note.n;
    o.v = note.v;
    o.t = tick;
    o.sl = note.sl;
    o.tu = note.tu;
    o.co = note.co;
    o.at = note.at;
    o.de = note.de;
    openNote(o);
}

void Recorder::forgetStaleDrops() {
    // Someone else emptied or refilled the open list, or recording moved on:
    // the remembered drops no longer line up with it.
    if (droppedCount_ != 0 && (open.size() != knownOpen_ || sequenceId != droppedSequence_))
        droppedCount_ = 0;
}

void Recorder::openNote(Open const& note) {
    if (sequenceId == 0)
        return;
    forgetStaleDrops();
    if (open.size() >= kOpenCapacity) {
        // When the memory of drops is full too, the hit is lost without trace. The drop starts
        // with newer at 0: no open note is younger yet.
        if (droppedCount_ < dropped_.size())
            dropped_[droppedCount_++] = {note.n, 0};
        droppedSequence_ = sequenceId;
        knownOpen_ = open.size();
        return;
    }
    Open o = note;
    o.t = down10(note.t);
    // Takes the rounded-down tick, so the start on the run scale matches o.t. Without a hook the
    // two are equal.
    o.runTick = runTickHook ? runTickHook(o.t) : static_cast<double>(o.t);
    for (std::size_t i = 0; i < droppedCount_; ++i)
        if (dropped_[i].n == o.n)
            ++dropped_[i].newer;
    // The capacity test above keeps this within the reserved room, so it never reallocates.
    open.push_back(o);
    knownOpen_ = open.size();
}

// Releases are paired newest first. Say 60 is dropped, then room appears and 60 is opened again:
// newer is 1, so the first release goes to the open note and brings newer back to 0, and the
// second is swallowed here.
bool Recorder::swallowDroppedOff(unsigned short note) {
    for (std::size_t i = droppedCount_; i-- > 0;) {
        if (dropped_[i].n != note)
            continue;
        // The newest drop of this number is newer than every open note with it:
        // this release is the dropped note's.
        if (dropped_[i].newer != 0)
            return false;
        // Closes the gap by shifting, because the search above relies on the drops staying in
        // order of age.
        std::copy(dropped_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  dropped_.begin() + static_cast<std::ptrdiff_t>(droppedCount_),
                  dropped_.begin() + static_cast<std::ptrdiff_t>(i));
        --droppedCount_;
        return true;
    }
    return false;
}

void Recorder::noteOff(unsigned short note, unsigned tick) {
    if (sequenceId == 0)
        return;
    forgetStaleDrops();
    unsigned const at = down10(tick);
    if (swallowDroppedOff(note))
        return;
    for (std::size_t i = open.size(); i-- > 0;) {
        if (open[i].n != note)
            continue;
        // A copy, so the note stays intact whatever happens to the list while it is delivered.
        Open const closed = open[i];
        finalize(closed, at);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
        knownOpen_ = open.size();
        // One note younger than these drops is gone. Without the countdown a dropped hit's release
        // would later close an older held note.
        for (std::size_t k = 0; k < droppedCount_; ++k)
            if (dropped_[k].n == note && dropped_[k].newer != 0)
                --dropped_[k].newer;
        return;
    }
}

void Recorder::flush(unsigned tick) {
    unsigned const at = down10(tick);
    for (Open const& o : open)
        finalize(o, at);
    // Clearing keeps the reserved capacity, so the next hits still need no allocation.
    open.clear();
    knownOpen_ = 0;
    droppedCount_ = 0;
}

// Works out the start, then the length, then delivers. If the project, sequence or track is gone,
// the note is discarded.
void Recorder::finalize(Open const& o, unsigned endTick) {
    if (!project)
        return;
    Sequence* seq = project->findSequence(sequenceId);
    if (!seq || trackIndex < 0 || static_cast<std::size_t>(trackIndex) >= seq->tracks.size())
        return;
    Track& track = seq->tracks[static_cast<std::size_t>(trackIndex)];

    // The corrected start; without a limit the grid point always wins.
    std::int64_t const raw = o.t;
    std::int64_t const q = grid ? quantizeTickIn(o.t, grid, strength, swing, 0) : raw;

    std::int64_t const seqEnd = barStart(*seq, seq->bars);
    std::int64_t const loopStartTick = barStart(*seq, seq->loopStart);
    std::int64_t const loopEndTick = barStart(*seq, seq->loopEnd);
    // An empty or reversed loop counts as no loop, which keeps the modulus below positive.
    bool const loopCycle = seq->loop && loopEndTick > loopStartTick;

    std::int64_t t;
    if (!hasOwnLength(track)) {
        std::int64_t const lo = loopCycle ? loopStartTick : 0;
        std::int64_t const hi = loopCycle ? loopEndTick : seqEnd;
        std::int64_t place = q + shiftTiming;
        if (lo <= raw && raw < hi) {
            // A start whose nearer target is the cycle end snaps there, then wraps to the start.
            if (grid)
                place = shiftTiming + static_cast<std::int64_t>(quantizeTickIn(o.t, grid, strength, swing,
                                                                               static_cast<std::uint64_t>(hi)));
            // The shift can push a start out at either side. In a loop from 3840 to 7680, a place
            // of 3820 becomes 3840 + 3820 = 7660.
            t = lo + modPositive(place - lo, hi - lo);
        } else {
            // Played outside the cycle: the shift wraps round the whole sequence, and a start at
            // or past the cycle's end is folded into it. A start before the loop is left there.
            if (shiftTiming == 0)
                t = q;
            else
                t = seqEnd > 0 ? modPositive(place, seqEnd) : std::max<std::int64_t>(place, 0);
            if (t >= hi && hi > lo)
                t = lo + modPositive(t - hi, hi - lo);
        }
    } else {
        // A track with its own length cycles apart from the loop, so its position comes from the
        // run scale: run tick 5000 in a track of 1920 is 1160.
        double const len = static_cast<double>(track.len);
        double phase = std::fmod(std::max(o.runTick, 0.0), len);
        phase = phase > 0 ? std::floor(phase / 10.0) * 10.0 : 0.0;
        if (grid)
            phase = quantizeTickIn(static_cast<std::uint32_t>(phase), grid, strength, swing, track.len);
        double x = std::fmod(phase + shiftTiming, len);
        if (x < 0)
            x += len;
        // A start that reaches len belongs to the next pass, so it becomes 0.
        t = x >= len ? 0 : static_cast<std::int64_t>(x);
    }

    // Negative means not measured yet. The run scale is tried first; if it went backwards during
    // the note, the plain ticks below decide.
    double d0 = -1;
    if (runTickHook) {
        double const e = runTickHook(endTick) - o.runTick;
        if (e >= 0)
            d0 = std::round(e);
    }
    if (d0 < 0) {
        // In a loop from 0 to 3840, a note held from 3600 to 240 after the wrap gets 3840 - 0 +
        // 240 - 3600 = 480.
        std::int64_t const end = endTick;
        if (end >= raw)
            d0 = static_cast<double>(end - raw);
        else if (loopCycle)  // the loop wrapped while the note was held
            d0 = (raw >= loopEndTick || end < loopStartTick) ? 0.0
                                                              : static_cast<double>(loopEndTick - loopStartTick + end - raw);
        else
            d0 = raw >= seqEnd ? 0.0 : static_cast<double>(seqEnd + end - raw);
    }
    // Rounds to tens but gives a short note at least 10: 4 becomes 10, 26 becomes 30. Only an
    // exact 0 stays 0.
    double const d = d0 == 0 ? 0.0 : std::max(std::round(d0 / 10.0) * 10.0, 10.0);

    NoteEvent note;
    note.t = static_cast<std::uint32_t>(std::clamp<std::int64_t>(t, 0, 0xFFFFFFFF));
    note.n = o.n;
    note.v = o.v;
    // Capped first, since converting a double beyond the 32-bit range is undefined.
    note.d = static_cast<std::uint32_t>(std::min(d, 4294967295.0));
    note.sl = o.sl;
    note.tu = o.tu;
    note.co = o.co;
    note.at = o.at;
    note.de = o.de;
    if (noteSink)
        noteSink(sequenceId, trackIndex, note);
    else
        putNote(track, note);
}

}  // namespace orvl
