/*
 * Turns note events into voices and mixes them, a block at a time, into one stereo output. Note
 * calls pick pads or keygroups and fill or release slots of a fixed voice array; eventFrame places
 * each event inside the coming block. renderBlock then renders the active voices and carries the
 * sound from pad to program to channel, then through returns, submixes and output pairs to the
 * main chain. Each slot has a cached route at the same index, naming the buffer it adds into.
 * Programs with buses are grouped into jobs that may run on worker threads.
 */
#include "engine/Sampler.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "engine/AudioLoad.h"
#include "engine/dsp/Float4.h"
#include "engine/VoiceBatch.h"
#include "model/Sample.h"
#include "platform/SystemProbes.h"
#include "sequencer/FxTravel.h"
#include "sequencer/QLinkTargets.h"

namespace orvl {

Pad const Sampler::kKeygroupPad{};

namespace {

// Largest absolute sample of either side; zero frames give 0.
float peakOf(Sampler::Buf const& b, int frames) {
    float p = 0.0f;
    for (int i = 0; i < frames; ++i)
        p = std::max(p, std::max(std::fabs(b.l[i]), std::fabs(b.r[i])));
    return p;
}

// Whether the strip's own input sounded this block; a rack still ringing wakes
// the strip all the same (its tail, or a side-chain it hears, still sounds).
template <class Rack>
bool wakeStrip(Sampler::Buf& buf, Rack const& rack) {
    // The old state is read before the flag may be raised, because the rack is told whether real
    // input arrived, while the strip itself goes by the raised flag.
    bool const live = buf.touched;
    if (!live && !rack.idle())
        buf.touched = true;
    return live;
}

// Marks the target as touched even when the source is silent, so callers first check that the
// source strip ran. An untouched bus with an idle rack is skipped later, which saves its whole
// processing.
void addInto(Sampler::Buf& to, Sampler::Buf const& from, int frames, float scale = 1.0f) {
    for (int i = 0; i < frames; ++i) {
        to.l[i] += from.l[i] * scale;
        to.r[i] += from.r[i] * scale;
    }
    to.touched = true;
}

// Runs inside the initializer list, before the voice array is sized: a count of -1 cast straight
// to an unsigned size would ask for an enormous array.
std::size_t checkedVoices(int voices) {
    if (voices < 0)
        throw std::length_error("negative voice count");
    return static_cast<std::size_t>(voices);
}

}  // namespace

Sampler::Sampler(AudioPool const& audio, unsigned hz, int voiceCount) : Sampler(audio.map(), hz, voiceCount) {}

// A rate of 0 falls back to 44100. voices and routes get the same length here and are indexed
// together from then on, so neither may be resized alone.
Sampler::Sampler(AudioPool::Map const& audio, unsigned hz, int voiceCount)
    : chanBuses(128), pool(&audio), rate(hz ? hz : 44100), voices(checkedVoices(voiceCount)),
      voiceChoice(voices, eventFrame) {
    outputRate.store(rate, std::memory_order_relaxed);
    // Capacity is taken up front so that later appends need not allocate while audio runs. noteOn
    // and playPad check the instNotes and waiting limits before they append, and the two voice
    // lists hold each slot at most once.
    instNotes.reserve(kInstNotesMax);
    directVoices.reserve(voices.size());
    blockVoices.reserve(voices.size());
    routes.resize(voices.size());
    waiting.reserve(kWaitingMax);
    warpPool.reserve(kWarpUnits);
    // The stretch units are built once and lent to voices by plain pointer, so the pool has to
    // keep them alive as long as a voice may hold one.
    for (int i = 0; i < kWarpUnits; ++i)
        warpPool.push_back(std::make_unique<WarpStretch>(rate));
    fxCtx.buses = &scBuses;
    fxCtx.cache = &fxCache;
}

// A rate of 0 is refused and the old one stays. Voices already sounding are not touched: they were
// given the rate when startLayer ran.
bool Sampler::setOutputRate(unsigned hz) noexcept {
    if (hz == 0)
        return false;
    rate = hz;
    outputRate.store(hz, std::memory_order_relaxed);
    return true;
}

int Sampler::activeVoices() const noexcept {
    int n = 0;
    for (Voice const& v : voices)
        n += v.active ? 1 : 0;
    return n;
}

// Cuts everything at once, without fades. The waiting presses go too, otherwise a later key-up
// would still start their pads, and the instrument note records go because allNotesOff has already
// ended those notes.
void Sampler::stopAll() noexcept {
    stopAllCount.fetch_add(1, std::memory_order_relaxed);
    for (Voice& v : voices) {
        v.active = false;
        v.releaseStretcher();
    }
    waiting.clear();  // the records hold no shared text: nothing is freed here
    for (auto& [id, bus] : instBuses)
        if (bus->inst)
            bus->inst->allNotesOff();
    instNotes.clear();
    beep.remaining = 0;
}

// Answers a numbered request from another thread: equal numbers mean there is nothing to do. The
// number stored at the end is the one read at the start, so a request that arrives during the loop
// still differs and is served by the next block. The release store makes the stops visible before
// the answer.
void Sampler::stopHandover() noexcept {
    std::uint64_t const asked = handoverAsked.load(std::memory_order_acquire);
    if (asked == handoverDone.load(std::memory_order_relaxed))
        return;
    for (auto& inst : handover)
        if (inst)
            inst->stopProcessing();
    handoverDone.store(asked, std::memory_order_release);
}

// --- mute view ------------------------------------------------------------------------

void Sampler::refreshProgramTable() noexcept {
    anyTrackSolo = false;
    anyProgSolo = false;
    if (sequence)
        for (Track const& t : sequence->tracks)
            anyTrackSolo = anyTrackSolo || t.solo;
    progStateCount = 0;
    if (!project)
        return;
    // All programs are scanned for solo before the table is filled, because a later one decides
    // about earlier ones: with the second of two programs soloed, the first has to be stored as
    // muted.
    for (Program const& pr : project->programs)
        anyProgSolo = anyProgSolo || pr.solo;
    for (Program const& pr : project->programs) {
        // A full table is no error: muted() looks up the remaining programs in the project itself.
        if (progStateCount == progStates.size())
            break;
        ProgState& st = progStates[progStateCount++];
        st.programId = pr.id;
        st.program = &pr;
        st.anyPadSolo = false;
        if (pr.type == ProgramType::Drum)
            for (Pad const& pad : pr.pads)
                st.anyPadSolo = st.anyPadSolo || pad.solo;
        st.muted = pr.mute || (anyProgSolo && !pr.solo);
    }
}

// Picks the most specific destination that exists: the pad's bus, then the program's bus, then the
// track channel, then the main mix. A job index is given only to voices on a pad or program bus,
// since those buses are processed by the program's job; the others are rendered directly. Program
// id 0, used by auditions, goes straight to the main mix.
Sampler::VoiceRoute Sampler::routeOf(Voice const& v) noexcept {
    VoiceRoute route{&mainBuf, -1};
    if (v.programId == 0)
        return route;
    bool onBus = true;
    if (auto const p = padBuses.find(padBusKey(v.channel, v.programId, v.tag)); p != padBuses.end()) {
        route.buf = &p->second->buf;
    } else if (auto const q = progBuses.find(progBusKey(v.channel, v.programId)); q != progBuses.end()) {
        route.buf = &q->second->buf;
    } else {
        route.buf = &channelOrMain(v.channel);
        onBus = false;
    }
    if (onBus)
        if (auto const j = jobIndex.find(v.programId); j != jobIndex.end())
            route.job = static_cast<std::int32_t>(j->second);
    return route;
}

// Recomputes the cached routes from the current bus maps. They hold raw pointers to bus buffers,
// so they must not outlive a change of the buses.
void Sampler::reroute() noexcept {
    for (std::size_t i = 0; i < voices.size(); ++i)
        routes[i] = voices[i].active ? routeOf(voices[i]) : VoiceRoute{};
}

// Decides in the order track mute, track solo, program, pad; the first that silences the voice
// wins. A voice without an owner, an audition, is not muted. mutedLatch keeps the track's part of
// the decision alone, so a voice whose track has vanished from the sequence stays silent if it was
// silent and otherwise still goes through the program and pad checks.
bool Sampler::muted(Voice& v) noexcept {
    if (v.owner == Voice::kNoOwner)
        return false;
    if (sequence && muteType != kMuteEvents) {
        Track const* found = nullptr;
        for (Track const& t : sequence->tracks)
            if (t.id == v.owner) {
                found = &t;
                break;
            }
        if (found) {
            if (found->mute) {
                v.mutedLatch = true;
                return true;
            }
            if (anyTrackSolo) {
                v.mutedLatch = !found->solo;
                if (!found->solo)
                    return true;
            } else {
                v.mutedLatch = false;
            }
        } else if (v.mutedLatch) {
            return true;  // its track left the sequence: the last decision stands
        }
    }
    if (!project || v.programId == 0)
        return false;
    for (std::uint64_t i = 0; i < progStateCount; ++i) {
        ProgState const& st = progStates[i];
        if (st.programId != v.programId)
            continue;
        if (st.muted)
            return true;
        // Pad mutes concern drum programs, where the tag is the pad number. Tags above 127 would
        // index past the pads.
        if (!st.program || st.program->type != ProgramType::Drum || v.tag > 127)
            return false;
        Pad const& pad = st.program->pads[v.tag];
        return pad.mute || (st.anyPadSolo && !pad.solo);
    }
    for (Program const& pr : project->programs) {  // past the table's 64 programs
        if (pr.id != v.programId)
            continue;
        if (pr.mute || (anyProgSolo && !pr.solo))
            return true;
        if (pr.type != ProgramType::Drum || v.tag > 127)
            return false;
        Pad const& pad = pr.pads[v.tag];
        if (pad.mute)
            return true;
        // There is no stored pad solo flag on this path, so it is found by scanning. The answer
        // matches the table's: once some pad is soloed, this one sounds only if it is soloed too.
        for (Pad const& other : pr.pads)
            if (other.solo)
                return !pad.solo;
        return false;
    }
    return false;
}

// --- notes ----------------------------------------------------------------------------

void Sampler::noteOn(Track const& track, Program const* program, NoteEvent const& event) noexcept {
    if (!program)
        return;
    // Tracks are compared by address, not by id. If the note's track belongs to another sequence,
    // that sequence becomes the current one and its solo flag is recomputed at once, because
    // playPad asks muted() before the next refreshProgramTable. A track found in no sequence
    // leaves the current one in place.
    if (project && sequence) {
        bool inside = false;
        for (Track const& t : sequence->tracks)
            inside = inside || &t == &track;
        if (!inside)
            for (Sequence const& s : project->sequences) {
                bool found = false;
                for (Track const& t : s.tracks)
                    found = found || &t == &track;
                if (found) {
                    sequence = &s;
                    anyTrackSolo = false;
                    for (Track const& t : s.tracks)
                        anyTrackSolo = anyTrackSolo || t.solo;
                    break;
                }
            }
    }
    // These make no sound here, but the switch of sequence above has already taken effect for
    // them.
    if (program->type == ProgramType::Midi || track.type == 2)
        return;
    if (program->type == ProgramType::Drum) {
        // One serial per press. Waiting records carry it, so that release() can tell two presses
        // of the same note apart.
        ++noteSerial;
        if (event.n > 127)
            return;
        Pad const& pad = program->pads[event.n];
        playPad(track.id, program, pad, event, false, false, -1);
        for (std::int16_t s : pad.plays) {
            // Negative and out of range entries are skipped, and so is the pressed pad itself,
            // which would sound twice. The linked pads' own lists are not followed, so two pads
            // that name each other do not loop.
            if (s < 0 || s > 127 || s == event.n)
                continue;
            // Only t, v and d are carried over. Tuning, slice and the other overrides of the
            // pressed pad's event keep their defaults for the linked pads.
            NoteEvent e;
            e.t = event.t;
            e.v = event.v;
            e.d = event.d;
            e.n = static_cast<std::uint16_t>(s);
            playPad(track.id, program, program->pads[static_cast<std::size_t>(s)], e, false, false, -1);
        }
    } else if (program->type == ProgramType::Keygroup) {
        ++noteSerial;
        playKeygroups(track.id, program, event, false);
    } else if (program->type == ProgramType::Plugin) {
        auto const b = instBuses.find(program->id);
        // With the list full the note is dropped rather than played: without a record noteOff
        // could not find the instrument again, and the note would hang.
        if (b == instBuses.end() || !b->second->inst || instNotes.size() >= kInstNotesMax)
            return;
        InstBus& bus = *b->second;
        bus.inst->noteOn(event.n, static_cast<float>(event.v) / 127.0f, eventFrame);
        instNotes.push_back({track.id, program->id, event.n});
        bool inSequence = false;
        if (sequence)
            for (Track const& t : sequence->tracks)
                inSequence = inSequence || t.id == track.id;
        if (!inSequence)
            bus.stickyMuted = false;  // played from outside the sequence: heard
    }
}

void Sampler::noteOff(Track const& track, Program const* program, unsigned short note) noexcept {
    // The instrument is taken from the record, not from the program passed in, so the note ends
    // where it began even if the track has changed program since. Moving the last record into the
    // gap is cheap and loses only an order nobody relies on. One call ends one recorded note.
    for (std::size_t i = 0; i < instNotes.size(); ++i)
        if (instNotes[i].trackId == track.id && instNotes[i].note == note) {
            std::uint32_t const id = instNotes[i].programId;
            instNotes[i] = instNotes.back();
            instNotes.pop_back();
            if (auto const b = instBuses.find(id); b != instBuses.end() && b->second->inst)
                b->second->inst->noteOff(note, eventFrame);
            break;
        }
    release(track.id, note);
    // Mirrors noteOn: pads started through the pressed pad's list sound under their own note
    // numbers and have to be released one by one.
    if (program && program->type == ProgramType::Drum && note <= 127)
        for (std::int16_t s : program->pads[note].plays)
            if (s >= 0 && s != note)
                release(track.id, static_cast<unsigned short>(s));
}

void Sampler::release(std::uint32_t owner, unsigned short note) noexcept {
    auto const at = static_cast<std::int32_t>(eventFrame);
    for (Voice& v : voices) {
        if (!v.active || v.owner != owner || v.note != note)
            continue;
        if (at < v.startDelay)
            continue;  // starts later in this block
        // Inside the block the key-up is only noted, and the earliest one wins: with 120 already
        // noted, a release at 80 replaces it and one at 200 does not. At frame 0 it is applied at
        // once.
        if (at > 0) {
            if (v.keyUpAt < 0 || at < v.keyUpAt)
                v.keyUpAt = at;
        } else {
            v.held = false;
            // Key-up ends only voices with trigger 2; for the others just the held flag changes.
            if (v.trigger == 2)
                v.release();
        }
    }
    // Pads that sound on key-up wait here. The first record for this key picks the press, and all
    // records of that press are removed together: several keygroups may have left one each, but a
    // single playKeygroups call plays them all. The loop then stops, so another press of the same
    // key waits for its own release.
    for (std::size_t i = 0; i < waiting.size(); ++i) {
        if (waiting[i].owner != owner || waiting[i].event.n != note)
            continue;
        Waiting const w = waiting[i];
        // Removing keeps the order of the others; the copy keeps the event alive.
        std::erase_if(waiting, [&](Waiting const& x) {
            return x.owner == owner && x.event.n == note && x.serial == w.serial;
        });
        // The program as the current copy has it; one deleted since the press plays nothing.
        Program const* program = project ? project->findProgram(w.programId) : nullptr;
        // Hands playPad the layer count stored at the press. It must return to -1 afterwards,
        // since any value from 0 up is taken as an override.
        cycleOverride = w.cycle;
        if (program && program->type == ProgramType::Drum && note <= 127)
            playPad(owner, program, program->pads[note], w.event, true, false, -1);
        else if (program && program->type == ProgramType::Keygroup)
            playKeygroups(owner, program, w.event, true);
        cycleOverride = -1;
        break;
    }
}

// Looks the id up in a table of 128 slots before searching the list. Ids 5 and 133 share a slot
// and simply replace each other. A hit is checked against the current list, so an edited or
// reordered list leads to a fresh search, not to a wrong sample. The pointer is good only while
// that list stays unchanged.
Sample const* Sampler::findSample(std::uint32_t id) noexcept {
    if (!project || id == 0)
        return nullptr;
    auto& slot = sampleIndexCache[id % 128];
    auto const& list = project->samples;
    if (slot.first == id && slot.second < list.size() && list[slot.second].id == id)
        return &list[slot.second];
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) {
            slot = {id, i};
            return &list[i];
        }
    return nullptr;
}

// Starts the layers of one pad or keygroup, or puts them off. The order matters: trigger modes
// that end without a sound return first, then other voices are choked, layers are chosen,
// polyphony is trimmed, and finally a voice is taken per layer. index counts only for keygroups;
// drum pads pass -1.
void Sampler::playPad(std::uint32_t owner, Program const* program, Pad const& pad, NoteEvent const& event,
                      bool fromRelease, bool keygroup, int index) noexcept {
    if (!program || pad.layers.empty())
        return;
    // The top bit keeps keygroups apart from pads: keygroup 3 becomes 32771, which is above 127
    // and so fails the tests that guard the per-pad arrays.
    auto const tag = static_cast<std::uint16_t>(keygroup ? (index | 0x8000) : event.n);
    std::uint32_t const pid = program->id;
    // A replayed press reaches each keygroup in the key's range again; those with another trigger
    // already had their turn at the press.
    if (fromRelease && keygroup && pad.trig != 1)
        return;
    if (pad.trig == 1 && !fromRelease) {
        // playKeygroups advances the count once its loop is over. The record below holds the count
        // from before that step, so the layer heard at key-up is the one that was due at the
        // press.
        if (keygroup && pad.lplay == 1)
            noteCycleFlag = true;
        if (waiting.size() < static_cast<std::size_t>(kWaitingMax)) {
            waiting.push_back(Waiting{owner, pid, event, noteSerial,
                                      static_cast<std::uint32_t>(noteCycle[event.n % 256])});
            // The engine never reads the kept record; holding it could make a
            // later erase here free the last copy on the audio thread.
            waiting.back().event.x = SharedText{};
        }
        return;
    }
    // A second press switches the pad off: its live voices are released, at once or at their frame
    // in the block, and no new ones start. If nothing was sounding, the press continues as a
    // normal start.
    if (pad.trig == 3) {
        bool found = false;
        for (Voice& v : voices)
            if (v.live() && v.owner == owner && v.programId == pid && v.note == event.n && v.tag == tag) {
                found = true;
                if (eventFrame == 0) {
                    v.releaseAt = -1;
                    v.release();
                } else {
                    v.releaseAt = static_cast<std::int32_t>(eventFrame);
                }
            }
        if (found)
            return;
    }
    // Comes after the early returns, so a press that merely waits or switches its pad off chokes
    // nothing. It does take place when no layer fits the velocity.
    voiceChoice.chokeGroups(owner, pid, pad, event.n);

    // Candidate layers.
    std::array<Layer const*, kMaxLayers> cand{};
    std::array<SampleAudio const*, kMaxLayers> candAudio{};
    int count = 0;
    // A layer counts only if the velocity lies in its range, both ends included, and its audio is
    // loaded. Filtering before the choice below means cycling and random play do not land on a
    // layer that could not sound.
    for (Layer const& l : pad.layers) {
        if (count == kMaxLayers)
            break;
        if (event.v < l.velLow || event.v > l.velHigh)
            continue;
        auto const it = pool ? pool->find(l.sample) : AudioPool::Map::const_iterator{};
        if (!pool || it == pool->end() || !it->second)
            continue;
        cand[static_cast<std::size_t>(count)] = &l;
        candAudio[static_cast<std::size_t>(count)] = it->second.get();
        ++count;
    }
    if (count == 0)
        return;
    int first = 0, last = count;
    // lplay 0 plays all candidates together, 1 takes them in turn, and other values pick one at
    // random. With a single candidate no choice is made and a drum pad's count does not advance.
    if (count >= 2 && pad.lplay != 0) {
        int kept = 0;
        if (pad.lplay == 1) {
            std::int64_t c;
            if (!keygroup) {
                c = noteCycle[event.n % 256]++;
            } else if (fromRelease && cycleOverride >= 0) {
                c = cycleOverride;
            } else {
                // Keygroups read the count without advancing it, so that all keygroups hit by one
                // press work from the same number; playKeygroups steps it once afterwards. A drum
                // pad advances its own count as it plays.
                c = noteCycle[event.n % 256];
                if (!fromRelease)
                    noteCycleFlag = true;
            }
            // The second modulo keeps the index in range for a negative count too: with 3 layers,
            // 7 gives 1 and -1 gives 2.
            kept = static_cast<int>(((c % count) + count) % count);
        } else {
            rng = rng * 1664525u + 1013904223u;
            // The lowest bits of a generator of this kind repeat after a few steps, so they are
            // dropped before the modulo.
            kept = static_cast<int>((rng >> 8) % static_cast<std::uint32_t>(count));
        }
        first = kept;
        last = kept + 1;
    }
    // Both limits are applied before new voices are taken, the pad's first; a limit of 0 or less
    // means none.
    if (pad.polyphony > 0)
        voiceChoice.limitPolyphony(owner, pid, pad.polyphony, true, event.n, tag);
    if (program->type == ProgramType::Drum && program->voices > 0)
        voiceChoice.limitPolyphony(owner, pid, program->voices, false, 0, 0);
    float tune = event.tu;
    // -1000 marks an event without tuning of its own and has to count as 0 before the program's
    // tuning is added: program tune 2 and fine 50 then give 2.5, not -997.5. If the program has no
    // tuning, the mark is passed on as it is.
    if (program->type == ProgramType::Drum && (program->tune != 0 || program->fine != 0))
        tune = (event.tu == -1000.0f ? 0.0f : event.tu) + static_cast<float>(program->tune) +
               static_cast<float>(program->fine) / 100.0f;
    // All layers started by this call share the serial. playKeygroups relies on it growing to find
    // the voices it has just started.
    std::uint64_t const serial = ++voiceSerial;

    for (int k = first; k < last; ++k) {
        Layer const& layer = *cand[static_cast<std::size_t>(k)];
        SampleAudio const& audio = *candAudio[static_cast<std::size_t>(k)];
        Sample const* sample = findSample(layer.sample);
        std::uint64_t const frames = audio.frames();
        PlayRegion region;
        // A slice number the sample does not have, or an empty slice, skips this layer and leaves
        // the others alone.
        if (layer.sliceN >= 0) {
            if (!sample || static_cast<std::size_t>(layer.sliceN) >= sample->slices.size())
                continue;
            region = sliceRegion(*sample, layer.sliceN, frames);
            if (region.start >= region.end && region.end != 0)
                continue;
        } else {
            region = layerRegion(layer, sample, frames);
        }
        // The event's slice replaces the layer's region. The points come from the layer, else from
        // the sample's slices, else from the file. With points 0, 1000 and 2500 in 4000 frames,
        // slice 1 runs from 1000 to 2500, and slice 2 to sliceEnd if set, otherwise to 4000. A
        // number past the sample's slices skips the layer; one past a list of points keeps the
        // region found above.
        if (event.sl >= 0) {
            auto const s = static_cast<std::size_t>(event.sl);
            std::vector<std::uint64_t> const* pts = &layer.slicePts;
            if (pts->empty() && sample && !sample->slices.empty()) {
                if (s >= sample->slices.size())
                    continue;
                region = sliceRegion(*sample, event.sl, frames);
                if (region.start >= region.end && region.end != 0)
                    continue;
                pts = nullptr;
            } else if (pts->empty() && !audio.slicChunk) {
                pts = &audio.fileSliceStarts;  // a "slic" chunk's points are the sample's own, now gone
            }
            if (pts && s < pts->size()) {
                // Starting from a fresh region drops the loop settings of the layer's own, which
                // would not fit the slice.
                region = PlayRegion{};
                region.start = std::min(frames, (*pts)[s]);
                region.end = s + 1 < pts->size() ? std::min((*pts)[s + 1], frames)
                                                 : (layer.sliceEnd ? std::min(layer.sliceEnd, frames) : frames);
                region.loopStart = region.start;
            }
        }
        // No slot for this layer ends the call, so the layers after it are dropped as well.
        int const slot = voiceChoice.chooseSlot();
        if (slot < 0)
            return;
        Voice& v = voices[static_cast<std::size_t>(slot)];
        // The voice goes to its owner's channel if that channel is live with this program; failing
        // that, to the first track that uses the program, and otherwise to no track.
        auto const ti = trackIndex.find(owner);
        std::uint8_t track = kNoTrack;
        if (ti != trackIndex.end() && liveKeys.count(progBusKey(ti->second, pid)))
            track = ti->second;
        else if (auto const ft = progFirstTrack.find(pid); ft != progFirstTrack.end())
            track = ft->second;
        bool const padBus = padBuses.count(padBusKey(track, pid, tag)) != 0;
        // A key at its root gives 60, the same value drum pads pass: key 67 with root 64 gives 63.
        // The layer's root comes before the sample's, and 60 stands in when there is neither.
        // Without key tracking only the program's transpose moves it.
        int pitchNote = 60;
        if (keygroup) {
            if (layer.ktrk) {
                int const root = layer.root >= 0 ? layer.root : (sample ? sample->root : 60);
                pitchNote = event.n - root + 60;
            }
            pitchNote += program->transpose;
        }
        WarpPlay warp;
        WarpPlay const* warpArg = nullptr;
        if (!keygroup && pad.warp) {
            // The ratio is a factor on length: stretch 100 is 1, and a 90 BPM sample synced to
            // tempo 120 gets 0.75. Sample tempos of 20 or less are ignored. stepBegin repeats this
            // sum, so the two must stay alike.
            double ratio = pad.stretch / 100.0;
            if (pad.warpSync && pad.sampleBpm > 20.0 && tempo > 0.0)
                ratio *= pad.sampleBpm / tempo;
            warp.ratio = std::clamp(ratio, 0.125, 8.0);
            warp.pitchMode = pad.warpAlgo != 8;
            warp.bpmSync = pad.warpSync;
            warp.stretch = pad.stretch;
            warp.sampleBpm = pad.sampleBpm;
            // This mode needs a stretch unit from the pool. When all are in use the voice is
            // started without one.
            if (!warp.pitchMode)
                for (auto const& unit : warpPool)
                    if (!unit->inUse) {
                        warp.stretcher = unit.get();
                        break;
                    }
            warpArg = &warp;
        }
        LoopMode const mode = layer.lov ? layer.llm : region.loopMode;
        if (!v.startLayer(audio, layer, pad, event.v, pitchNote, rate, event.n, pid, serial, region, mode, padBus,
                     tune, event.co, event.at, event.de, warpArg))
            continue;
        // Placing the start inside the block keeps timing exact to the frame; stepBegin counts the
        // delay down.
        v.startDelay = static_cast<std::int32_t>(eventFrame);
        v.channel = track;
        v.owner = owner;
        v.mutedLatch = false;
        // Without this a note struck while the bend is held would start out of tune with the
        // voices already bent. An offset of 12 semitones doubles the step.
        if (pid == bendProgram && bendSemitones != 0.0) {
            v.pitchOffset = bendSemitones;
            v.step = v.rateRatio * std::exp2((v.pitchOffset + v.pitch) / 12.0);
        }
        v.tag = tag;
        // Gain and target are set together, so a voice on a muted track starts silent instead of
        // fading out audibly. muted() and routeOf() read the owner, channel, tag and latch, which
        // is why those are filled in first.
        v.muteGain = v.muteTarget = muted(v) ? 0.0f : 1.0f;
        routes[static_cast<std::size_t>(slot)] = routeOf(v);
        voiceStarts.fetch_add(1, std::memory_order_relaxed);
    }
}

// Plays part of a sample outside any program. The former audition is faded out first, even if the
// new sample has no audio loaded. With program 0 and no owner the voice goes to the main mix,
// ignores mutes and can be found again by the three methods below.
void Sampler::auditionRegion(std::uint32_t sampleId, PlayRegion const& region, bool hold, bool reverse,
                             float level) noexcept {
    stopAudition();
    auto const it = pool ? pool->find(sampleId) : AudioPool::Map::const_iterator{};
    if (!pool || it == pool->end() || !it->second)
        return;
    auditionPad_.trig = hold ? 2 : 0;
    auditionLayer_.sample = sampleId;
    auditionLayer_.gain = level;
    auditionLayer_.rev = reverse;
    int const slot = voiceChoice.chooseSlot();
    if (slot < 0)
        return;
    Voice& v = voices[static_cast<std::size_t>(slot)];
    if (!v.startLayer(*it->second, auditionLayer_, auditionPad_, 127, 60, rate, 0, 0, ++voiceSerial, region,
                      region.loopMode, false, -1000.0f, -1.0f, -1.0f, -1.0f, nullptr))
        return;
    v.channel = kNoTrack;
    v.owner = Voice::kNoOwner;
    v.mutedLatch = false;
    routes[static_cast<std::size_t>(slot)] = routeOf(v);
    voiceStarts.fetch_add(1, std::memory_order_relaxed);
}

void Sampler::stopAudition() noexcept {
    // A short fade avoids a click. Voices already fading are passed over, since setting the length
    // again would prolong them with each call.
    for (Voice& v : voices)
        if (v.active && v.owner == Voice::kNoOwner && v.fadeLeft < 0) {
            v.fadeLeft = static_cast<std::int32_t>(kChokeFrames);
            v.fadeLen = static_cast<std::int32_t>(kChokeFrames);
        }
}

void Sampler::setAuditionLevel(float level) noexcept {
    for (Voice& v : voices)
        if (v.active && v.owner == Voice::kNoOwner)
            v.gain = level;
}

// Unlike stopAudition this cuts without a fade, so on return the voices it stopped no longer point
// at sample audio.
void Sampler::killAudition() noexcept {
    for (Voice& v : voices)
        if (v.owner == Voice::kNoOwner && v.active) {
            v.audio = nullptr;
            v.active = false;
            v.releaseStretcher();
        }
}

// Plays each keygroup whose range holds the key. In a mono program a sounding note is either bent
// to the new key (legato) or choked, with the new voices gliding from its pitch.
void Sampler::playKeygroups(std::uint32_t owner, Program const* program, NoteEvent const& event, bool fromRelease) noexcept {
    if (!program)
        return;
    std::uint32_t const pid = program->id;
    int previous = -1;
    if (program->mono) {
        Voice* newest = nullptr;
        for (Voice& v : voices)
            if (v.live() && v.owner == owner && v.programId == pid && (!newest || v.serial > newest->serial))
                newest = &v;
        if (newest) {
            // Note and serial are copied first, because the loop below overwrites the note of the
            // very voice they come from.
            int const c = newest->note;
            if (program->legato) {
                std::uint64_t const s = newest->serial;
                for (Voice& v : voices) {
                    if (!v.active || v.owner != owner || v.programId != pid)
                        continue;
                    if (v.serial != s && !(v.live() && v.note == c))
                        continue;
                    // Taking over the new note lets the new key's release find the voice, while
                    // the old key's release no longer matches. From key 60 to 64 the target rises
                    // by 4 semitones; with a glide of 0.1 s at 48000 Hz that is spread over 4800
                    // frames.
                    v.note = event.n;
                    v.targetPitch += static_cast<double>(event.n) - c;
                    if (program->glide <= 0.0f) {
                        v.glideStep = 0.0;
                        v.pitch = v.targetPitch;
                        v.step = v.rateRatio * std::exp2((v.pitch + v.pitchOffset) / 12.0);
                    } else {
                        v.glideStep = (v.targetPitch - v.pitch) / (v.outRate * static_cast<double>(program->glide));
                    }
                }
                return;
            }
            previous = c;
        }
        voiceChoice.chokeProgram(owner, pid);
    }
    std::uint64_t const before = voiceSerial;
    noteCycleFlag = false;
    for (std::size_t i = 0; i < program->keygroups.size(); ++i) {
        Keygroup const& kg = program->keygroups[i];
        if (kg.lo <= event.n && event.n <= kg.hi)
            playPad(owner, program, kg, event, fromRelease, true, static_cast<int>(i));
    }
    // One step per press, however many keygroups asked for it.
    if (noteCycleFlag)
        ++noteCycle[event.n % 256];
    // The new voices begin at the previous key's pitch: from 60 to 67 they start 7 semitones low
    // and climb to their target in g seconds. The serial limits this to voices started by this
    // call.
    double const g = program->glide;
    if (program->mono && previous >= 0 && g > 0.0 && previous != event.n)
        for (Voice& v : voices)
            if (v.active && v.owner == owner && v.serial > before) {
                v.pitch = v.targetPitch + (previous - static_cast<int>(event.n));
                v.glideStep = (static_cast<double>(event.n) - previous) / (v.outRate * g);
                v.step = v.rateRatio * std::exp2((v.pitch + v.pitchOffset) / 12.0);
            }
}

// --- rendering --------------------------------------------------------------------------

void Sampler::runFlex(float* left, float* right, int frames) noexcept {
    if (flex.ring.empty())
        return;  // not sized by a sync yet
    flex.timeCorrect.store(flexSwitch[0].load(std::memory_order_relaxed), std::memory_order_relaxed);
    flex.loop.store(flexSwitch[1].load(std::memory_order_relaxed), std::memory_order_relaxed);
    flex.mix.store(flexAmount.load(std::memory_order_relaxed), std::memory_order_relaxed);
    int const slot = flexSlot[0].load(std::memory_order_relaxed);
    // Only a change is passed on; storing the slot in each block would overwrite a request made
    // elsewhere.
    if (slot != flexSlotSeen_[0]) {
        flexSlotSeen_[0] = slot;
        flex.requested.store(slot, std::memory_order_relaxed);
    }
    flex.process(left, right, frames, tempo, playing, songBeats);
}

void Sampler::runMainInserts(float* left, float* right, int frames) noexcept {
    // The main rack always counts its input as live.
    mainRack.process(left, right, frames, fxCtx, true);
}

// Readies a voice for the block and returns how many frames it has to render, 0 if none. offset is
// where in the buffer they begin. The mute target is renewed here, so mute and solo changes reach
// sounding voices block by block.
int Sampler::stepBegin(Voice& v, int frames, int& offset, float& gainLeft, float& gainRight) noexcept {
    v.muteTarget = muted(v) ? 0.0f : 1.0f;
    if (v.warpSync && (v.warpResample || v.stretcher)) {
        // Synced voices follow the tempo while they sound: a 120 BPM sample at tempo 100 gets
        // ratio 1.2. With a stretcher only the read step changes; without one the rate changes
        // too, and the step is rebuilt from it and the pitch.
        double ratio = v.warpStretch / 100.0;
        if (v.warpBpm > 20.0 && tempo > 0.0)
            ratio *= v.warpBpm / tempo;
        ratio = std::clamp(ratio, 0.125, 8.0);
        if (ratio != v.warpRatio) {
            v.warpRatio = ratio;
            if (v.stretcher) {
                v.step = v.baseRatio / ratio;
            } else {
                v.rateRatio = v.baseRatio / ratio;
                v.step = std::exp2((v.pitch + v.pitchOffset) / 12.0) * v.rateRatio;
            }
        }
    }
    offset = 0;
    if (!v.active)
        return 0;
    // A delay of 700 with blocks of 256 passes two whole blocks and starts at frame 188 of the
    // third. The noted event positions move along, so that they count from the first rendered
    // frame: a key-up at 150 with offset 100 becomes 50. Negative means none and has to stay so.
    if (v.startDelay > 0) {
        offset = std::min(v.startDelay, frames);
        v.startDelay -= offset;
        for (std::int32_t* at : {&v.keyUpAt, &v.chokeAt, &v.releaseAt})
            if (*at >= 0)
                *at = std::max(0, *at - offset);
    }
    int const remaining = frames - offset;
    if (remaining <= 0)
        return 0;
    if (v.showFrames > 0)
        v.showFrames -= std::min(remaining, v.showFrames);
    // The pan acts as a balance: at the centre both sides have full gain, and at -0.5 the left
    // keeps it while the right has half.
    gainLeft = v.pan <= 0.0f ? v.gain : (1.0f - v.pan) * v.gain;
    gainRight = v.pan >= 0.0f ? v.gain : v.gain * (v.pan + 1.0f);
    return remaining;
}

// Moves the noted event positions to the next block: a key-up at 300 after 256 rendered frames
// becomes 44. A done of -1 means nothing was rendered and stepBegin has already moved them as far
// as needed. The voice's peak is collected and reset for the next block.
void Sampler::stepEnd(Voice& v, Buf& buf, int done) noexcept {
    if (done >= 0)
        for (std::int32_t* at : {&v.keyUpAt, &v.chokeAt, &v.releaseAt})
            if (*at >= 0)
                *at = std::max(0, *at - done);
    buf.touched = true;
    float const p = v.peak;
    v.peak = 0.0f;
    if (v.programId == shownProgram && v.tag < 128)
        padPeaks[v.tag] = std::max(padPeaks[v.tag], p);
}

void Sampler::voiceStep(Voice& v, Buf& buf, int frames) noexcept {
    std::pair<Voice*, Buf*> const one{&v, &buf};
    voiceSteps(&one, 1, frames);
}

// Collects up to kVoiceWindow voices and renders them together, then closes each with stepEnd.
// Voices with nothing to render are closed at once. With voicesByFrames set they are rendered one
// by one instead.
void Sampler::voiceSteps(std::pair<Voice*, Buf*> const* list, std::size_t count, int frames) noexcept {
    frames = std::clamp(frames, 0, kBlock);
    VoiceBatchItem items[kVoiceWindow];
    Buf* bufs[kVoiceWindow];
    int n = 0;
    auto const flush = [&] {
        renderVoices(items, n);
        for (int k = 0; k < n; ++k)
            stepEnd(*items[k].voice, *bufs[k], items[k].done);
        n = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        Voice& v = *list[i].first;
        Buf& buf = *list[i].second;
        int offset = 0;
        float gl = 1.0f, gr = 1.0f;
        int const remaining = stepBegin(v, frames, offset, gl, gr);
        if (remaining <= 0) {
            stepEnd(v, buf, -1);
            continue;
        }
        float* const l = buf.l + offset;
        float* const r = buf.r + offset;
        if (voicesByFrames) {
            int const done = v.stretcher ? stretchStep(v, l, r, remaining, gl, gr) : v.renderFrames(l, r, remaining, gl, gr);
            stepEnd(v, buf, done);
            continue;
        }
        items[n] = VoiceBatchItem{&v, l, r, remaining, gl, gr, 0};
        bufs[n] = &buf;
        if (++n == kVoiceWindow)
            flush();
    }
    if (n > 0)
        flush();
}

// Feeds the stretcher as many input frames as the ratio asks for and emits its output, until the
// block is full or the voice ends.
int Sampler::stretchStep(Voice& v, float* l, float* r, int remaining, float gl, float gr) noexcept {
    WarpStretch& unit = *v.stretcher;
    int done = 0;
    while (v.active && done < remaining) {
        int const h = std::min(remaining - done, kBlock);
        // The fraction of a frame is carried over so that the length does not drift: 256 output
        // frames at ratio 1.5 need 170.67, so 170 are read now and 171 next time.
        double const in = h / v.warpRatio + v.warpCarry;
        int const n = std::min(static_cast<int>(in), WarpStretch::kInputFrames);
        v.warpCarry = in - n;
        bool const wasIn = !v.exhausted;
        // When the sample runs out, the unit still holds sound. The voice therefore lives on for
        // the drain length, set once at that moment, and ends when it is used up.
        v.readIn(unit.inputs, n);
        if (wasIn && v.exhausted)
            v.drainFrames = unit.drainFrames(v.warpRatio);
        unit.process(n, h);
        float const* outL = unit.outputs[0].data();
        float const* outR = unit.outputs[1].data();
        done += voicesByFrames ? v.emitFrames(l, r, done, outL, outR, h, gl, gr)
                               : v.emitRun(l, r, done, outL, outR, h, gl, gr);
        if (v.active && v.exhausted) {
            v.drainFrames -= h;
            if (v.drainFrames < 1)
                v.active = false;
        }
    }
    if (!v.active) {
        unit.inUse = false;  // back to the pool at once
        // Clearing the pointer matters as much as the flag: the unit may go to another note, and
        // two voices must not share it.
        v.stretcher = nullptr;
    }
    return done;
}

void Sampler::runJob(void* engine, int index) noexcept {
    auto& self = *static_cast<Sampler*>(engine);
    self.jobRun(self.jobs[static_cast<std::size_t>(index)], self.jobFrames);
}

// Follows the sound: voices fill pad and program buses, pads add into the program bus, instruments
// run next, and the program strips come last, when their input is complete. Time is measured only
// on threads that have a core number.
void Sampler::jobRun(ProgJob& job, int frames) noexcept {
    int const core = res::tCore;
    bool const timed = core >= 0;
    auto const t0 = timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    voiceSteps(job.jobVoices.data(), job.jobVoices.size(), frames);
    auto const t1 = timed ? std::chrono::steady_clock::now() : t0;
    for (PadBus* b : job.jobPads)
        padStep(*b, frames);
    auto const t2 = timed ? std::chrono::steady_clock::now() : t0;
    if (job.jobInst)
        instStep(*job.jobInst, job.programId, frames);
    auto const t3 = timed ? std::chrono::steady_clock::now() : t0;
    for (ProgBus* b : job.jobProgs)
        progStep(*b, frames);
    if (timed && core < AudioLoad::kCores) {
        AudioLoad& load = res::audio();
        load.pass[core][AudioLoad::Samples] += std::chrono::duration<double>(t1 - t0).count();
        load.pass[core][AudioLoad::Plugins] += std::chrono::duration<double>(t3 - t2).count();
        if (core > 0)
            load.busy[core] += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
}

// The common path of program, channel, return, submix and output strips. False means the strip was
// silent or held and must not be passed on; its meters still get a zero, so they can fall. The
// input peak is taken before the inserts, the output peak after level and pan.
template <class Strip>
bool Sampler::meteredStrip(Strip& b, float const* sends, float& gain, bool& gainSet, float target, bool held,
                           int frames, unsigned meterRate) noexcept {
    bool const live = wakeStrip(b.buf, b.rack);
    if (held || !b.buf.touched) {
        for (LevelMeter* m : {&b.meters[0], &b.meters[1], &b.sides[0], &b.sides[1]})
            m->block(0.0f, frames, meterRate);
        return false;
    }
    float const in = peakOf(b.buf, frames);
    runInserts(b.rack, b.buf, frames, live);
    float sides[2] = {0.0f, 0.0f};
    float const out = mixStrip(b.buf, b.level, b.pan, sends, frames, gain, gainSet, target, sides);
    b.meters[0].block(in, frames, meterRate);
    b.meters[1].block(out, frames, meterRate);
    b.sides[0].block(sides[0], frames, meterRate);
    b.sides[1].block(sides[1], frames, meterRate);
    return true;
}

void Sampler::padStep(PadBus& b, int frames) noexcept {
    b.ran = false;
    bool const lit = b.programId == shownProgram && b.pad >= 0 && b.pad < 128;
    // Set before the silent case returns, so that a pad with its own bus shows that bus's level,
    // zero included, and not the raw voices.
    if (lit)
        padLit[static_cast<std::size_t>(b.pad)] = true;
    bool const live = wakeStrip(b.buf, b.rack);
    if (!b.buf.touched)
        return;
    runInserts(b.rack, b.buf, frames, live);
    float gain = 1.0f;
    bool set = false;
    b.peak = mixStrip(b.buf, b.level, b.pan, nullptr, frames, gain, set, 1.0f);
    b.ran = true;
    // Only this add stays within the job. Sends and the other outputs go to buses that several
    // programs share, so renderBlock does them afterwards on one thread.
    if (b.outDest == 0 && b.progBus)
        addInto(b.progBus->buf, b.buf, frames);
    if (lit)
        padBusPeaks[static_cast<std::size_t>(b.pad)] = std::max(padBusPeaks[static_cast<std::size_t>(b.pad)], b.peak);
}

void Sampler::progStep(ProgBus& b, int frames) noexcept {
    // With set false mixStrip takes the target at once, so strips that use local variables like
    // these have no mute ramp.
    float gain = 1.0f;
    bool set = false;
    b.ran = meteredStrip(b, nullptr, gain, set, 1.0f, false, frames, rate ? rate : 1);
}

// Kind 1 addresses submixes from 0, kind 2 output pairs from 1; anything out of range, output 0
// included, lands in the main mix. Sides 1 or 2 add the average of both channels to the left or
// right alone: kind 2, number 3, sides 1 feeds the left of the third pair.
void Sampler::route(std::uint8_t kind, std::uint8_t number, std::uint8_t sides, Buf const& from, int frames) noexcept {
    Buf* to = &mainBuf;
    bool pair = false;
    if (kind == 1 && number < 8) {
        to = &subBuses[number].buf;
    } else if (kind == 2) {
        pair = true;
        if (number >= 1 && number <= 8)
            to = &outBuses[number - 1u].buf;
    }
    if (pair && (sides == 1 || sides == 2)) {
        float* side = sides == 1 ? to->l : to->r;
        for (int i = 0; i < frames; ++i)
            side[i] += (from.l[i] + from.r[i]) * 0.5f;
        to->touched = true;
        return;
    }
    addInto(*to, from, frames);
}

// Sound for a track without an active channel is not lost but goes to the main mix.
Sampler::Buf& Sampler::channelOrMain(unsigned track) noexcept {
    if (track < 128 && chanBuses[track].active)
        return chanBuses[track].buf;
    return mainBuf;
}

// Applies level, balance and mute gain in place, feeds the returns with the result, and returns
// the peak. The caller keeps gain and gainSet between blocks if it wants mute changes to ramp.
float Sampler::mixStrip(Buf& buf, float level, float pan, float const* sends, int frames, float& gain,
                        bool& gainSet, float target, float* sides) noexcept {
    float const gl = pan <= 0.0f ? level : (1.0f - pan) * level;
    float const gr = pan >= 0.0f ? level : level * (pan + 1.0f);
    if (!gainSet) {
        gain = target;
        gainSet = true;
    }
    // A full swing of the gain takes 5 ms, which is 240 frames at 48000 Hz.
    float const stepMax = 1.0f / (static_cast<float>(rate) * 0.005f);
    if (sends)
        for (int s = 0; s < 4; ++s)
            if (sends[s] > 0.0f)
                returnBuses[static_cast<std::size_t>(s)].buf.touched = true;
    float peakL = 0.0f, peakR = 0.0f;
    auto const frame = [&](int i) {
        float const l = buf.l[i] * gl * gain;
        float const r = buf.r[i] * gr * gain;
        buf.l[i] = l;
        buf.r[i] = r;
        peakL = std::max(peakL, std::fabs(l));
        peakR = std::max(peakR, std::fabs(r));
        if (sends)
            for (int s = 0; s < 4; ++s)
                if (sends[s] > 0.0f) {
                    Buf& ret = returnBuses[static_cast<std::size_t>(s)].buf;
                    ret.l[i] += l * sends[s];
                    ret.r[i] += r * sends[s];
                }
    };
    int i = 0;
    for (; i < frames && gain != target; ++i) {  // the gain on its way to the target
        // Limiting each step by min or max makes the gain land exactly on the target, and the
        // exact comparison in the loop needs that to end.
        gain = gain < target ? std::min(target, gain + stepMax) : std::max(target, gain - stepMax);
        frame(i);
    }
    // The rest at the target, four frames at a time: each value from the same
    // operations in the same order per frame, a peak per lane (a maximum is
    // one of its inputs, so the lanes' maximum is the frame by frame one).
    float* retL[4];
    float* retR[4];
    float amount[4];
    int sendCount = 0;
    if (sends)
        for (int s = 0; s < 4; ++s)
            if (sends[s] > 0.0f) {
                Buf& ret = returnBuses[static_cast<std::size_t>(s)].buf;
                retL[sendCount] = ret.l;
                retR[sendCount] = ret.r;
                amount[sendCount++] = sends[s];
            }
    Float4 const left = splat4(gl), right = splat4(gr), at = splat4(gain);
    Float4 lanesL = splat4(0.0f), lanesR = splat4(0.0f);
    for (; i + 4 <= frames; i += 4) {
        Float4 const l = load4(buf.l + i) * left * at;
        Float4 const r = load4(buf.r + i) * right * at;
        store4(buf.l + i, l);
        store4(buf.r + i, r);
        lanesL = max4(lanesL, abs4(l));
        lanesR = max4(lanesR, abs4(r));
        for (int s = 0; s < sendCount; ++s) {
            Float4 const a = splat4(amount[s]);
            store4(retL[s] + i, load4(retL[s] + i) + l * a);
            store4(retR[s] + i, load4(retR[s] + i) + r * a);
        }
    }
    for (int q = 0; q < 4; ++q) {
        peakL = std::max(peakL, lanesL[q]);
        peakR = std::max(peakR, lanesR[q]);
    }
    // Up to three frames are left when the count is not a multiple of four.
    for (; i < frames; ++i)
        frame(i);
    if (sides) {
        sides[0] = peakL;
        sides[1] = peakR;
    }
    return std::max(peakL, peakR);
}

// Renders one block, at most kBlock frames; a longer request is cut short. Every stage runs after
// those that feed it, so moving one would lose or delay sound. Without usbOut the output pairs are
// added to the main output.
void Sampler::renderBlock(float* left, float* right, int frames, float* const* usbOut) noexcept {
    frames = std::clamp(frames, 0, kBlock);
    if (frames == 0)
        return;
    unsigned const r = rate ? rate : 1;
    stopHandover();
    // Has to precede the voices: stepBegin asks muted(), which reads this table.
    refreshProgramTable();
    scBuses.startBlock();
    fxCtx.tempo = tempo;
    fxCtx.playing = playing;
    fxCtx.beats = songBeats;
    fxCtx.tsNum = sigNum;
    fxCtx.tsDen = sigDen;
    mainBuf.clear();
    flexBuf.clear();
    for (PadBus* b : padOrder)
        b->buf.clear();
    for (auto& [id, b] : progOrder)
        b->buf.clear();
    for (ChanBus& c : chanBuses)
        if (c.active)
            c.buf.clear();
    for (SubBus& b : subBuses)
        b.buf.clear();
    for (OutBus& b : outBuses)
        b.buf.clear();
    for (ReturnBus& b : returnBuses)
        b.buf.clear();
    padPeaks.fill(0.0f);
    padBusPeaks.fill(0.0f);
    padLit.fill(false);
    for (ProgJob& j : jobs)
        j.jobVoices.clear();
    directVoices.clear();
    auto const t0 = std::chrono::steady_clock::now();

    // Voices into their pad bus, program bus, channel or the main mix; those
    // of a program with buses go to its job.
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (!v.active)
            continue;
        VoiceRoute& route = routes[i];
        if (!route.buf)  // a voice made active by hand, not started here
            route = routeOf(v);
        if (route.job >= 0)
            jobs[static_cast<std::size_t>(route.job)].jobVoices.emplace_back(&v, route.buf);
        else
            directVoices.emplace_back(&v, route.buf);
    }
    voiceSteps(directVoices.data(), directVoices.size(), frames);

    // The card file being auditioned.
    if (FileStream* fs = fileStream.load(std::memory_order_acquire))
        if (fs->mixInto(mainBuf.l, mainBuf.r, frames) > 0)
            mainBuf.touched = true;

    res::audio().add(AudioLoad::Samples,
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

    // The programs' jobs: on this thread, or shared with the workers.
    jobFrames = frames;  // the workers see it through the batch AudioWorkers::run releases
    int withWork = 0;
    for (ProgJob const& j : jobs) {
        // Only estimates whether sharing pays off: with fewer than two busy jobs no helpers are
        // asked for. A job not counted here still runs, since a ringing rack may need it.
        bool work = !j.jobVoices.empty() || (j.jobInst && j.jobInst->inst);
        for (PadBus const* b : j.jobPads)
            work = work || b->buf.touched;
        for (ProgBus const* b : j.jobProgs)
            work = work || b->buf.touched;
        withWork += work ? 1 : 0;
    }
    int const asked = withWork >= 2 && workers && !jobsFlag ? jobHelpers : 0;
    if (jobsFlag || asked == 0) {
        // The jobs run here one after another: their voices go first, all in
        // one list, so that voices of one filter type from different programs
        // run side by side. Each bus belongs to one job and sums its voices in
        // the same order as voice by voice.
        auto const v0 = std::chrono::steady_clock::now();
        blockVoices.clear();
        for (ProgJob& j : jobs) {
            blockVoices.insert(blockVoices.end(), j.jobVoices.begin(), j.jobVoices.end());
            // Emptied because jobRun renders this list as well and would add the voices a second
            // time.
            j.jobVoices.clear();
        }
        voiceSteps(blockVoices.data(), blockVoices.size(), frames);
        res::audio().add(AudioLoad::Samples,
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - v0).count());
    }
    if (jobsFlag) {
        // Side-chains cross programs: senders must run before readers whatever
        // job they belong to, so the block keeps the bus order on this thread.
        for (PadBus* b : padOrder)
            padStep(*b, frames);
        auto const s2 = std::chrono::steady_clock::now();
        for (auto& [id, bus] : instBuses)
            instStep(*bus, id, frames);
        auto const s3 = std::chrono::steady_clock::now();
        for (auto& [id, b] : progOrder)
            progStep(*b, frames);
        AudioLoad& load = res::audio();
        load.add(AudioLoad::Plugins, std::chrono::duration<double>(s3 - s2).count());
        if (res::tCore == 0)
            load.coresNow = 1;
    } else if (!jobs.empty()) {
        std::uint64_t const helpedBefore = workers ? workers->helped() : 0;
        std::uint64_t const waitedBefore = workers ? workers->waitedNs() : 0;
        if (workers && asked > 0) {
            workers->run(&Sampler::runJob, this, static_cast<int>(jobs.size()), asked);
        } else {
            for (ProgJob& j : jobs)
                jobRun(j, frames);
        }
        // The cores' load is the audio thread's: a render on another thread
        // (a mixdown, a resample) runs a sampler of its own meanwhile.
        if (res::tCore == 0) {
            AudioLoad& load = res::audio();
            if (workers) {
                load.waitSec += static_cast<double>(workers->waitedNs() - waitedBefore) * 1e-9;
                // The audio thread works along, hence the extra one: 3 helpers asked for with 2
                // workers present count as 3 cores.
                load.coresNow = workers->helped() != helpedBefore ? std::min(asked, workers->workers()) + 1 : 1;
            } else {
                load.coresNow = 1;
            }
        }
    }

    // Pad and program buses after their racks.
    for (PadBus* b : padOrder) {
        if (!b->ran)
            continue;
        for (int s = 0; s < 4; ++s)
            if (b->sends[s] > 0.0f)
                addInto(returnBuses[static_cast<std::size_t>(s)].buf, b->buf, frames, b->sends[s]);
        // A pad that feeds a program bus was already added in padStep, so neither branch handles
        // it; adding it here would double it.
        if (b->outDest != 0) {
            if (b->flexOut)
                addInto(flexBuf, b->buf, frames);
            else
                route(b->outDest, b->outSub, b->outBits, b->buf, frames);
        } else if (!b->progBus) {
            addInto(channelOrMain(b->track), b->buf, frames);
        }
    }
    // Instruments of programs without a program bus.
    for (auto& [id, bus] : instBuses)
        if (bus->audible && !bus->dest)
            instInto(*bus, id, bus->trackIndex >= 0 ? channelOrMain(static_cast<unsigned>(bus->trackIndex)) : mainBuf,
                     frames);
    // The first meter shows the raw voices, the second the pad's bus, or the voices again where
    // the pad has none.
    if (shownProgram != 0)
        for (std::size_t i = 0; i < 128; ++i) {
            chanMetersA[i].block(padPeaks[i], frames, r);
            chanMetersB[i].block(padLit[i] ? padBusPeaks[i] : padPeaks[i], frames, r);
        }
    for (auto& [id, b] : progOrder) {
        if (!b->ran)
            continue;
        for (int s = 0; s < 4; ++s)
            if (b->sends[s] > 0.0f)
                addInto(returnBuses[static_cast<std::size_t>(s)].buf, b->buf, frames, b->sends[s]);
        addInto(channelOrMain(b->track), b->buf, frames);
    }

    // Track channels.
    for (std::size_t i = 0; i < chanBuses.size(); ++i) {
        ChanBus& c = chanBuses[i];
        if (!c.active)
            continue;
        float gain = 1.0f;
        bool set = false;
        if (!meteredStrip(c, c.sends, gain, set, 1.0f, false, frames, r))
            continue;
        // Just the channels that would go to both sides of the main mix are diverted into the flex
        // mix; those sent to a submix, an output pair or one side keep their route.
        if (c.flex && c.outDest == 2 && c.outSub == 0 && c.outBits == 3)
            addInto(flexBuf, c.buf, frames);
        else
            route(c.outDest, c.outSub, c.outBits, c.buf, frames);
    }

    // With a return soloed, all that was mixed so far is thrown away. The channels had to run
    // first, because their sends are what the return plays. The cleared submixes and outputs can
    // still carry the return itself.
    if (soloReturn >= 0) {
        mainBuf.clear();
        flexBuf.clear();
        for (SubBus& b : subBuses)
            b.buf.clear();
        for (OutBus& b : outBuses)
            b.buf.clear();
    }

    // Returns, then submixes.
    for (std::size_t i = 0; i < returnBuses.size(); ++i) {
        ReturnBus& b = returnBuses[i];
        bool const held = soloReturn >= 0 && static_cast<std::size_t>(soloReturn) != i;
        if (!meteredStrip(b, nullptr, b.muteGain, b.muteGainSet, b.muted ? 0.0f : 1.0f, held, frames, r)) {
            // Once the strip has gone silent, the next sound starts at the current target instead
            // of ramping from an outdated gain.
            b.muteGainSet = false;
            continue;
        }
        route(b.destKind, b.destSub, b.destBits, b.buf, frames);
    }
    // Returns run first because they may be routed into a submix. Submixes go to outputs or the
    // main mix, not to one another, so their own order does not matter.
    for (std::size_t i = 0; i < subBuses.size(); ++i) {
        SubBus& b = subBuses[i];
        if (!meteredStrip(b, nullptr, b.muteGain, b.muteGainSet, b.muted ? 0.0f : 1.0f, false, frames, r)) {
            b.muteGainSet = false;
            continue;
        }
        if (b.flexFed && b.outSub == 0 && b.outBits == 3)
            addInto(flexBuf, b.buf, frames);
        else
            route(2, b.outSub, b.outBits, b.buf, frames);
    }
    if (flexTracks) {
        runFlex(flexBuf.l, flexBuf.r, frames);
        // Set by hand, because runFlex sees bare pointers and may produce sound even when nothing
        // was fed in.
        flexBuf.touched = true;
        addInto(mainBuf, flexBuf, frames);
    }

    // Output pairs: to the computer live, into the main output offline.
    for (std::size_t k = 0; k < outBuses.size(); ++k) {
        OutBus& b = outBuses[k];
        float gain = 1.0f;
        bool set = false;
        if (!meteredStrip(b, nullptr, gain, set, 1.0f, false, frames, r)) {
            // Pair k owns channels 2k and 2k + 1. A silent pair still has to be written, or the
            // buffer would keep its old contents.
            if (usbOut) {
                std::fill(usbOut[2 * k], usbOut[2 * k] + frames, 0.0f);
                std::fill(usbOut[2 * k + 1], usbOut[2 * k + 1] + frames, 0.0f);
            }
            continue;
        }
        if (usbOut) {
            std::copy(b.buf.l, b.buf.l + frames, usbOut[2 * k]);
            std::copy(b.buf.r, b.buf.r + frames, usbOut[2 * k + 1]);
        } else {
            addInto(mainBuf, b.buf, frames);
        }
    }

    // Main output.
    float mixPeak = 0.0f;
    if (mainBuf.touched) {
        std::copy(mainBuf.l, mainBuf.l + frames, left);
        std::copy(mainBuf.r, mainBuf.r + frames, right);
        mixPeak = peakOf(mainBuf, frames);
    } else {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
    }
    // Without flex tracks the whole main output passes through instead, so the processor runs once
    // per block either way.
    if (!flexTracks)
        runFlex(left, right, frames);
    // Moved on after the racks and flex have used the position of the block's start. 441 frames at
    // tempo 120 and 44100 Hz are 0.02 beats.
    songBeats += frames * tempo / 60.0 / r;
    if (project && compRate != 0) {
        mainComp.configure(project->mainComp);
        mainComp.process(left, right, frames);
        meters[0] = mainComp.inLeftDb;
        meters[1] = mainComp.inRightDb;
        meters[2] = mainComp.outLeftDb;
        meters[3] = mainComp.outRightDb;
        meters[4] = mainComp.reductionDb;
    }
    runMainInserts(left, right, frames);
    // One infinite or undefined sample is enough to make the whole sum non-finite, so a single
    // test covers the block. It comes after the inserts to include them. The compressor and flex
    // are reset, as such a value would otherwise live on in their state.
    double sum = 0.0;
    for (int i = 0; i < frames; ++i)
        sum += static_cast<double>(left[i]) + static_cast<double>(right[i]);
    if (!std::isfinite(sum)) {
        std::fill(left, left + frames, 0.0f);
        std::fill(right, right + frames, 0.0f);
        mainComp.clearState();
        flex.resetRunning();
    }
    if (mainLevel != 1.0f || mainPan != 0.0f) {
        float const gl = mainPan <= 0.0f ? mainLevel : (1.0f - mainPan) * mainLevel;
        float const gr = mainPan >= 0.0f ? mainLevel : mainLevel * (mainPan + 1.0f);
        for (int i = 0; i < frames; ++i) {
            left[i] *= gl;
            right[i] *= gr;
        }
    }
    float pl = 0.0f, pr = 0.0f;
    // The peaks are gathered inside the callback, so the meters below depend on it being called
    // for each frame.
    mixTap.write(frames, [&](int i) {
        pl = std::max(pl, std::fabs(left[i]));
        pr = std::max(pr, std::fabs(right[i]));
        return (left[i] + right[i]) * 0.5f;
    });
    outMeters[0].block(pl, frames, r);
    outMeters[1].block(pr, frames, r);
    mixMeters[0].block(mixPeak, frames, r);
    mixMeters[1].block(std::max(pl, pr), frames, r);

    // Taking the click over and zeroing it makes it sound once; a beep still running is replaced.
    // It is added after the main level, compressor and meters, so none of them affects or shows
    // it.
    if (click.remaining > 0) {  // a metronome click the sequencer asked for sounds as the beep
        beep.frequency = click.hz;
        beep.amplitude = click.level;
        beep.phase = click.phase;
        beep.length = static_cast<std::int32_t>(std::max<std::uint32_t>(click.length, 1));
        beep.remaining = static_cast<std::int32_t>(click.remaining);
        beep.delay = static_cast<std::int32_t>(click.startFrame);
        click.remaining = 0;
    }
    if (beep.remaining > 0) {
        // A delay beyond the block is carried on: 300 with 256 frames leaves 44, and the beep
        // starts at that frame of the next block.
        int i = std::min(beep.delay, frames);
        beep.delay -= i;
        double const w = beep.frequency * 2.0 * std::numbers::pi / r;
        for (; i < frames && beep.remaining > 0; ++i) {
            // The envelope is squared: halfway through the beep its level is a quarter. The lower
            // bound of 1 prevents a division by zero.
            float const e = static_cast<float>(beep.remaining) / static_cast<float>(std::max(beep.length, 1));
            float const x = std::sin(beep.phase) * beep.amplitude * e * e;
            left[i] += x;
            right[i] += x;
            // Wrapping the phase keeps it small, so a float still holds it precisely.
            beep.phase = static_cast<float>(std::fmod(beep.phase + w, 2.0 * std::numbers::pi));
            --beep.remaining;
        }
    }
}

}  // namespace orvl
