// What happens inside one tick range: automation, notes with mute, solo,
// probability and ratchets, and the bounded lists of pending note-offs and
// ratchet hits. Audio thread (see Sequencer.h): the lists only use the room
// reserved at construction; removal moves the last entry into the gap, so
// every search is a scan for the earliest entry.

#include <algorithm>
#include <cmath>
#include <limits>

#include "sequencer/Sequencer.h"

namespace orvl {

namespace {

using AutoList = SharedList<AutoEvent>;

// The list has to be sorted by t for this search. An event exactly on from is included, so it
// belongs to the range that starts there.
AutoList::const_iterator firstAutoAt(AutoList const& list, double from) {
    return std::lower_bound(list.begin(), list.end(), from,
                            [](AutoEvent const& e, double t) { return static_cast<double>(e.t) < t; });
}

// The range stops short of to, so adjoining ranges do not send an event twice; with to at or below
// from nothing is sent.
void sendAutomation(Track& track, double from, double to, EventSink& sink) {
    auto const& list = track.automation;
    for (auto it = firstAutoAt(list, from); it != list.end() && static_cast<double>(it->t) < to; ++it)
        sink.automation(track, *it);
}

// A pad (drum program) or keygroup holding the note that plays in Note Off
// trigger mode: its instances overlap instead of cutting each other.
bool noteOffTrigger(Program const* program, unsigned note) {
    if (!program)
        return false;
    if (program->type == ProgramType::Drum)
        return note <= 127 && program->pads[note].trig == 1;
    if (program->type == ProgramType::Keygroup) {
        for (Keygroup const& k : program->keygroups)
            if (note >= k.lo && note <= k.hi && k.trig == 1)
                return true;
    }
    return false;
}

std::uint8_t kindOf(Track const& track, Program const* program) {
    return program && program->type == ProgramType::Midi ? 2 : static_cast<std::uint8_t>(track.type);
}

// A ratchet hit: the note's own values, its own length, no probability, no
// ratchet, and no kept record (so copying it touches no shared text).
NoteEvent hitOf(NoteEvent const& note, std::uint32_t length) {
    NoteEvent hit;
    hit.t = note.t;
    hit.n = note.n;
    hit.v = note.v;
    hit.d = length;
    hit.sl = note.sl;
    hit.tu = note.tu;
    hit.co = note.co;
    hit.at = note.at;
    hit.de = note.de;
    return hit;
}

// i must be a valid index. A reference to entry i shows another entry afterwards, so callers copy
// what they still need first.
template <class List>
void removeAt(List& list, std::size_t i) {
    if (i + 1 != list.size())
        list[i] = list.back();
    list.pop_back();
}

}  // namespace

// Looks the id up through a small cache. A cached position counts only while the program there
// still has the id, so a reordered or shortened list leads to a new scan, not to a wrong program.
// The mask needs kProgramCacheSize to be a power of two; ids with the same low bits replace each
// other.
Program* Sequencer::progOf(unsigned id) {
    if (id == 0 || !project)
        return nullptr;
    auto& programs = project->programs;
    ProgramCacheEntry& entry = programCache[id & (kProgramCacheSize - 1)];
    if (entry.id == id && entry.position < programs.size() && programs[entry.position].id == id)
        return &programs[entry.position];
    for (std::size_t i = 0; i < programs.size(); ++i) {
        if (programs[i].id == id) {
            entry = {id, i};
            return &programs[i];
        }
    }
    return nullptr;
}

std::vector<std::vector<Sequencer::Slot>> const* Sequencer::currentSlots() const {
    if (indexProject != project || !current)
        return nullptr;
    for (std::size_t i = 0; i < index.sequences.size() && i < index.slots.size(); ++i)
        if (index.sequences[i] == current)
            return &index.slots[i];
    return nullptr;
}

void Sequencer::emitRange(double a, double b, EventSink& sink) {
    // emitStart and emitEnd bound what playDue may send and tell schedule whether a note-off still
    // falls inside this range. Both exits set emitEnd back to -1, so no range stays open.
    emitEnd = b;
    emitStart = a;
    // r places the own-length tracks, so it is read before runTick advances past this range. A
    // negative run position counts as 0.
    double const r = std::max(runTick, 0.0);
    runTick += b - a;
    if (!current) {
        emitEnd = -1;
        return;
    }
    Sequence& seq = *current;
    double const span = b - a;

    // Automation is sent ahead of the notes, so a note does not reach the sink before automation
    // of its own range. Mute and solo play no part here.
    for (Track& track : seq.tracks) {
        bool const own = hasOwnLength(track);
        if (replaceTrackId != 0 && track.id == replaceTrackId && !own)
            continue;  // the track being replaced by recording
        // With length 96, phase 90 and span 10 the range wraps: first 90 to 96, then 0 to 4. The
        // second part stops at the phase, so a span longer than the track sends no event twice.
        if (own) {
            double const len = static_cast<double>(track.len);
            double const phase = std::fmod(r, len);
            double const end = phase + span;
            sendAutomation(track, phase, std::min(len, end), sink);
            if (end > len)
                sendAutomation(track, 0, std::min(phase, end - len), sink);
        } else {
            sendAutomation(track, a, b, sink);
        }
    }
    {
        auto const& list = seq.seqAuto;
        for (auto it = firstAutoAt(list, a); it != list.end() && static_cast<double>(it->t) < b; ++it)
            sink.seqAutomation(*it, false);
    }

    bool anySolo = false;
    for (Track const& track : seq.tracks)
        anySolo = anySolo || track.solo;
    auto const* slotLists = currentSlots();

    for (std::size_t i = 0; i < seq.tracks.size(); ++i) {
        Track const& track = seq.tracks[i];
        Program const* p = progOf(track.program);
        bool const midi = track.type == 2 || (p && p->type == ProgramType::Midi);
        // With the audio mute type the sampler silences sample tracks itself.
        bool const silenced = track.mute || (anySolo && !track.solo);
        // MIDI tracks are held back under either mute type, since the sampler's muting covers
        // sample tracks only.
        bool const heldBack = (midi || muteType == kMuteEvents) && silenced;
        bool const own = hasOwnLength(track);
        double const len = own ? static_cast<double>(track.len) : 0.0;
        double const phase = own ? std::fmod(r, len) : 0.0;
        double const end = phase + span;
        if (replaceTrackId != 0 && track.id == replaceTrackId) {
            // The hook gets the replaced range in the track's own time, in two parts when it
            // wraps, and takes the place of the track's notes.
            if (replaceHook) {
                if (!own) {
                    replaceHook(track, a, b);
                } else {
                    replaceHook(track, phase, std::min(len, end));
                    if (end > len)
                        replaceHook(track, 0, std::min(len, end - len));
                }
            }
            continue;
        }
        if (heldBack)
            continue;
        std::vector<Slot> const* slots = nullptr;
        if (slotLists && i < slotLists->size() && (*slotLists)[i].size() == track.events.size())
            slots = &(*slotLists)[i];
        // The last argument turns track time into sequence time. With a at 570, length 96, phase
        // 90 and span 10, notes from 90 to 96 get offset 480 and play at 570 to 576. After the
        // wrap, notes from 0 to 4 get offset 576 and play at 576 to 580.
        if (own) {
            emitTrack(track, i, p, slots, sink, phase, std::min(len, end), a - phase);
            if (end > len)
                emitTrack(track, i, p, slots, sink, 0, std::min(len, end - len), a - phase + len);
        } else {
            emitTrack(track, i, p, slots, sink, a, b, 0);
        }
    }

    // Covers the entries that no emitTrack call reached. A track muted or replaced while a note
    // sounds still gets its note-off here.
    playDue(nullptr, b, sink);
    emitEnd = -1;
}

void Sequencer::emitTrack(Track const& track, std::size_t trackIndex, Program const* program,
                          std::vector<Slot> const* slots, EventSink& sink, double from, double to, double offset) {
    auto const& notes = track.events;
    if (slots) {
        auto it = std::lower_bound(slots->begin(), slots->end(), from,
                                   [](Slot const& s, double t) { return s.tick < t; });
        for (; it != slots->end() && it->tick < to; ++it) {
            NoteEvent const& note = notes[it->note];
            // An index is only a cache: a slot whose note has moved is skipped.
            if (note.t < from || note.t >= to)
                continue;
            playNote(track, trackIndex, program, note, note.t + offset, sink);
        }
    } else {
        for (NoteEvent const& note : notes)
            if (note.t >= from && note.t < to)
                playNote(track, trackIndex, program, note, note.t + offset, sink);
    }
    playDue(&track, to + offset, sink);
}

void Sequencer::playNote(Track const& track, std::size_t trackIndex, Program const* p, NoteEvent const& note,
                         double at, EventSink& sink) {
    // Note-offs and hits due up to here go first: a note-off at the same tick
    // as a note-on is sent before it.
    playDue(&track, at, sink);
    // The frame is set after playDue, which moves it to the ticks of the entries it sends.
    sink.setEventFrame(frameOf(at));
    bool passed = true;
    // Only notes below 100 advance the generator. The shift drops its low bits, which are the
    // least random ones. The draw runs from 0 to 99 and has to lie below pr: 25 passes on 0 to 24,
    // and 0 never passes.
    if (note.pr < 100) {
        rng = rng * 1664525u + 1013904223u;
        passed = static_cast<int>((rng >> 8) % 100) < note.pr;
    }
    // The entry carries copies of the track's id, kind and MIDI routing, so the note-off keeps its
    // destination if the track changes before it is due. keepsAcrossWrap needs the sequence and
    // trackIndex.
    Pending off;
    off.sequence = current;
    off.trackIndex = trackIndex;
    off.trackId = track.id;
    off.programId = track.program;
    off.note = note.n;
    off.kind = kindOf(track, p);
    off.midiPort = track.midiPort;
    off.midiCh = track.midiCh;

    if (note.ra >= 2 && note.d != 0) {
        // With d 24 and ra 4 the step is 6 and each hit lasts 5, so hits start at 0, 6, 12 and 18
        // with a gap of one tick. An odd d is rounded up first, so 25 counts as 26. The step is at
        // least 1, so d 1 with ra 8 puts its last hit at 7, beyond the note's own length.
        std::uint64_t const n = std::min<int>(note.ra, 8);
        std::uint64_t const span = static_cast<std::uint64_t>(note.d) + (note.d & 1);
        std::uint64_t const step = std::max<std::uint64_t>(span / n, 1);
        auto const hitLength = static_cast<std::uint32_t>(std::max<std::uint64_t>(step - 1, 1));
        NoteEvent const hit = hitOf(note, hitLength);
        if (passed) {
            endOverlap(track, p, note.n, at, sink);
            sink.noteOn(track, p, hit);
            off.offTick = at + hitLength;
            schedule(off, sink);
        }
        // A failed draw silences only the first hit.
        for (std::uint64_t k = 1; k < n; ++k) {
            Repeat r;
            r.tick = at + static_cast<double>(k * step);
            r.sequence = current;
            r.trackIndex = trackIndex;
            r.trackId = track.id;
            r.programId = track.program;
            r.note = hit;
            // With the list full, a hit inside this range is played at once and a later one is
            // dropped.
            if (repeats.size() < kRepeatCapacity) {
                repeats.push_back(r);
                noteDue(r.trackId, r.tick);
            } else if (r.tick < emitEnd)
                playRepeat(r, sink);
        }
        return;
    }
    if (!passed)
        return;
    endOverlap(track, p, note.n, at, sink);  // a retriggered note cuts its previous instance
    sink.noteOn(track, p, note);
    if (note.d != 0) {
        off.offTick = at + note.d;
        schedule(off, sink);
    }
}

// Each bound lies at or below the earliest tick pending in its slot. playDue trusts it to skip the
// scan, so an entry added without this call could be missed. Tracks whose ids share the low bits
// share a bound, which can cost a needless scan but hides nothing.
void Sequencer::noteDue(std::uint32_t trackId, double at) {
    double& bound = dueBound_[trackId & (kDueSlots - 1)];
    bound = std::min(bound, at);
}

void Sequencer::resetDue() { dueBound_.fill(std::numeric_limits<double>::infinity()); }

void Sequencer::recomputeDue() {
    resetDue();
    for (Pending const& q : pending)
        noteDue(q.trackId, q.offTick);
    for (Repeat const& h : repeats)
        noteDue(h.trackId, h.tick);
}

// Sends what is due in time order, for one track or, with null, for all. Note-offs count up to and
// including x, hits only before x, so a hit on the very tick of a new note comes after it. Each
// round searches both lists again, because playing a hit can add a note-off and cut others.
void Sequencer::playDue(Track const* track, double x, EventSink& sink) {
    std::size_t const slot = track ? track->id & (kDueSlots - 1) : 0;
    if (track && (dueBound_[slot] > x || dueBound_[slot] >= emitEnd))
        return;  // nothing of this track is due yet
    for (;;) {
        std::size_t offAt = pending.size();
        double offTick = 0;
        double slotMin = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Pending const& q = pending[i];
            // The minimum takes in entries outside the range and those of other tracks in this
            // slot, because it becomes the slot's bound at the end.
            if (track && (q.trackId & (kDueSlots - 1)) == slot)
                slotMin = std::min(slotMin, q.offTick);
            if ((track && q.trackId != track->id) || q.offTick < emitStart || q.offTick >= emitEnd || q.offTick > x)
                continue;
            if (offAt == pending.size() || q.offTick < offTick) {
                offAt = i;
                offTick = q.offTick;
            }
        }
        std::size_t hitAt = repeats.size();
        double hitTick = 0;
        for (std::size_t i = 0; i < repeats.size(); ++i) {
            Repeat const& h = repeats[i];
            if (track && (h.trackId & (kDueSlots - 1)) == slot)
                slotMin = std::min(slotMin, h.tick);
            if ((track && h.trackId != track->id) || h.tick < emitStart || h.tick >= emitEnd || h.tick >= x)
                continue;
            if (hitAt == repeats.size() || h.tick < hitTick) {
                hitAt = i;
                hitTick = h.tick;
            }
        }
        bool const haveOff = offAt < pending.size();
        bool const haveHit = hitAt < repeats.size();
        // On equal ticks the note-off goes first, so it cannot end a hit that starts there.
        if (haveOff && (!haveHit || offTick <= hitTick)) {
            Pending const q = pending[offAt];
            removeAt(pending, offAt);
            sink.setEventFrame(frameOf(q.offTick));
            sendOff(q, sink);
        } else if (haveHit) {
            // The hit is taken out before it plays. playRepeat may return early, and an entry left
            // in place would be found again in every round.
            Repeat const h = repeats[hitAt];
            removeAt(repeats, hitAt);
            playRepeat(h, sink);
        } else {
            // Nothing more is due: the scan saw every entry, so the bounds can be made exact.
            if (track)
                dueBound_[slot] = slotMin;
            else
                recomputeDue();
            return;
        }
    }
}

void Sequencer::schedule(Pending const& p, EventSink& sink) {
    if (pending.size() < kPendingCapacity) {
        pending.push_back(p);
        noteDue(p.trackId, p.offTick);
        return;
    }
    // With the list full, a note-off inside this range goes out at once, with the frame of its own
    // tick.
    if (p.offTick < emitEnd) {
        sink.setEventFrame(frameOf(p.offTick));
        sendOff(p, sink);
        return;
    }
    // Full: the note that ends first ends now and makes room, so no note is left without its note-off.
    std::size_t earliest = 0;
    for (std::size_t i = 1; i < pending.size(); ++i)
        if (pending[i].offTick < pending[earliest].offTick)
            earliest = i;
    Pending const stolen = pending[earliest];
    pending[earliest] = p;
    noteDue(p.trackId, p.offTick);
    sendOff(stolen, sink);
}

void Sequencer::sendOff(Pending const& p, EventSink& sink) {
    // A transient track: the note-off reaches the sinks whatever became of the real one.
    Track t;
    t.id = p.trackId;
    t.type = static_cast<std::int8_t>(p.kind);
    t.midiCh = p.midiCh;
    t.midiPort = p.midiPort;
    sink.noteOff(t, progOf(p.programId), p.note);
}

// Sends the pending note-off of the same note early, at the frame the caller has set for the new
// one. With an off due at 150 and a retrigger at 120 it goes out at 120; left in the list, it
// would cut the new note at 150.
void Sequencer::endOverlap(Track const& track, Program const* program, unsigned short note, double at,
                           EventSink& sink) {
    if (noteOffTrigger(program, note))
        return;
    for (std::size_t i = 0; i < pending.size();) {
        Pending const& q = pending[i];
        if (q.trackId == track.id && q.note == note && q.offTick > at) {
            Pending const cut = q;
            removeAt(pending, i);  // the entry moved into i is examined next
            sendOff(cut, sink);
        } else {
            ++i;
        }
    }
}

// The track is found again by position and id when the hit is due. If another track stands there
// now, the hit is dropped.
void Sequencer::playRepeat(Repeat const& hit, EventSink& sink) {
    if (!hit.sequence || hit.trackIndex >= hit.sequence->tracks.size())
        return;
    Track const& track = hit.sequence->tracks[hit.trackIndex];
    if (track.id != hit.trackId)
        return;
    sink.setEventFrame(frameOf(hit.tick));
    Program const* p = progOf(hit.programId);
    endOverlap(track, p, hit.note.n, hit.tick, sink);
    sink.noteOn(track, p, hit.note);
    if (hit.note.d == 0)
        return;
    Program const* now = progOf(track.program);
    Pending off;
    off.offTick = hit.tick + hit.note.d;
    off.sequence = hit.sequence;
    off.trackIndex = hit.trackIndex;
    off.trackId = track.id;
    off.programId = track.program;
    off.note = hit.note.n;
    off.kind = kindOf(track, now);
    off.midiPort = track.midiPort;
    off.midiCh = track.midiCh;
    schedule(off, sink);
}

// Sounding notes get their note-offs now and hits yet to come are dropped. Infinite bounds are
// right only because both lists are empty.
void Sequencer::flushPending(EventSink& sink) {
    for (Pending const& p : pending)
        sendOff(p, sink);
    pending.clear();
    repeats.clear();
    resetDue();
}

void Sequencer::stopAt(double at, EventSink& sink) {
    flushPending(sink);
    playing = false;
    replaceTrackId = 0;
    countInLeft = 0;
    tick = runTick = at;
    countInClicks = false;
    transportKind = 0;
}

bool Sequencer::keepsAcrossWrap(Sequence const* sequence, std::uint64_t trackIndex, std::uint32_t trackId) const {
    if (!current || sequence != current || trackIndex >= current->tracks.size())
        return false;
    Track const& track = current->tracks[trackIndex];
    return track.id == trackId && hasOwnLength(track);
}

// shift is how far the position moves back at the wrap: with a loop of 384, a kept note-off at 390
// becomes 6. Notes of the other tracks end here and their remaining hits are dropped.
void Sequencer::flushWrapped(EventSink& sink, double shift) {
    // Own-length tracks are not aligned to the loop: their notes ring on.
    for (std::size_t i = 0; i < pending.size();) {
        Pending& q = pending[i];
        if (keepsAcrossWrap(q.sequence, q.trackIndex, q.trackId)) {
            q.offTick -= shift;
            ++i;
        } else {
            Pending const ended = q;
            removeAt(pending, i);
            sendOff(ended, sink);
        }
    }
    for (std::size_t i = 0; i < repeats.size();) {
        Repeat& h = repeats[i];
        if (keepsAcrossWrap(h.sequence, h.trackIndex, h.trackId)) {
            h.tick -= shift;
            ++i;
        } else {
            removeAt(repeats, i);
        }
    }
    recomputeDue();  // the kept entries moved earlier
}

// Walks back from the position, so the first event met for a target is its newest and the only one
// sent. Events exactly on before are left out, as emitRange includes the tick it starts on. With a
// null track, p alone names the target.
void Sequencer::chaseList(Track* track, SharedList<AutoEvent> const& list, double before, EventSink& sink) {
    // The newest event of every target before the position, newest first.
    struct Key {
        std::int16_t tg;
        std::uint32_t p;
    };
    std::array<Key, 64> sent;
    std::size_t count = 0;
    auto const stop = firstAutoAt(list, before);
    auto sameKey = [track](AutoEvent const& a, AutoEvent const& b) { return a.p == b.p && (!track || a.tg == b.tg); };
    for (auto it = stop; it != list.begin();) {
        --it;
        AutoEvent const& e = *it;
        bool seen = false;
        for (std::size_t k = 0; k < count && !seen; ++k)
            seen = sent[k].p == e.p && (!track || sent[k].tg == e.tg);
        if (seen)
            continue;
        if (count < sent.size()) {
            sent[count++] = {e.tg, e.p};
        } else {
            // Once 64 targets are remembered, a further one is checked against the list itself: a
            // later event with the same target means that a newer value has already been sent.
            // This is slower but needs no allocation.
            bool later = false;
            for (auto after = it + 1; after != stop && !later; ++after)
                later = sameKey(*after, e);
            if (later)
                continue;
        }
        if (track)
            sink.automation(*track, e);
        else
            sink.seqAutomation(e, true);
    }
}

// x places the tracks that follow the sequence. Own-length tracks take their place from runTick,
// which has to be set before the call; with ownTracks false they are left alone.
void Sequencer::chase(double x, EventSink& sink, bool ownTracks) {
    if (!current)
        return;
    for (Track& track : current->tracks) {
        double position = x;
        if (hasOwnLength(track)) {
            if (!ownTracks)
                continue;
            position = std::fmod(std::max(runTick, 0.0), static_cast<double>(track.len));
        }
        chaseList(&track, track.automation, position, sink);
    }
    chaseList(nullptr, current->seqAuto, x, sink);
}

}  // namespace orvl
