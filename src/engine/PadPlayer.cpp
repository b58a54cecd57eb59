// The pad player: presses, note repeat, pad perform's notes and the MIDI
// notes that play the pads, as the engine side runs them (see PadPlayer.h).

#include "engine/PadPlayer.h"

#include <algorithm>
#include <cmath>

#include "model/Program.h"
#include "model/PadCutoff.h"
#include "model/QLink.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

// Pulls the number into 0..15, the range lastHits_, holds_ and ppSounding_ are indexed with, so a
// pad out of range lands on the nearest one instead of outside the array.
int clampPad(int pad) { return std::clamp(pad, 0, 15); }

// Layout: bits 0..31 the slot, 32..47 the note, bit 48 the recorded flag. The slot goes through
// uint32 first so that -1 (nothing to release) fills just the low half: slot -1, note 0, not
// recorded packs to 0xFFFFFFFF, with no sign bits spilling into the note.
std::uint64_t packHit(std::int32_t slot, std::uint16_t note, bool recorded) {
    return static_cast<std::uint32_t>(slot) | (static_cast<std::uint64_t>(note) << 32) |
           (recorded ? std::uint64_t{1} << 48 : 0);
}

// Must mirror the bit layout of packHit; the cast back to int32 turns 0xFFFFFFFF into slot -1
// again.
PadPlayer::HitRef unpackHit(std::uint64_t packed) {
    PadPlayer::HitRef h;
    h.slot = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
    h.note = static_cast<std::uint16_t>((packed >> 32) & 0xFFFFu);
    h.recorded = ((packed >> 48) & 1u) != 0;
    return h;
}

// The comparison comes first because converting a negative double to unsigned is undefined; zero,
// negative ticks and NaN all give 0.
unsigned wholeTick(double tick) { return tick > 0 ? static_cast<unsigned>(tick) : 0u; }

}  // namespace

// Looks at the pad's first layer and takes the first source that has points: the layer's own
// slicePts, then the project sample's slices, then the slice starts read from the file. Returns 0
// for a missing or non-drum program, a pad outside 0..127 or a pad without layers.
unsigned sliceCountOf(Project const& project, AudioPool::Map const& pool, Program const* program, int pad) {
    if (!program || program->type != ProgramType::Drum || pad < 0 || pad > 127)
        return 0;
    Pad const& p = program->pads[static_cast<std::size_t>(pad)];
    if (p.layers.empty())
        return 0;
    Layer const& layer = p.layers.front();
    if (!layer.slicePts.empty())
        return static_cast<unsigned>(layer.slicePts.size());
    if (Sample const* s = project.findSample(layer.sample); s && s->slices.size() > 0)
        return static_cast<unsigned>(s->slices.size());
    // The file's points, as the voices play them: not our own chunk's, which were the sample's and are gone.
    auto const it = pool.find(layer.sample);
    if (it != pool.end() && it->second && it->second->channels > 0 && !it->second->slicChunk)
        return static_cast<unsigned>(it->second->fileSliceStarts.size());
    return 0;
}

unsigned sliceCountOf(Project const& project, AudioPool const& pool, Program const* program, int pad) {
    return sliceCountOf(project, pool.map(), program, pad);
}

PadPlayer::PadPlayer(Links const& links)
    : asyncEngine_(links.asyncEngine),
      engineCopy_(links.engineCopy),
      uiProject_(links.uiProject),
      transportState_(links.transportState),
      sampler_(links.sampler),
      sequencer_(links.sequencer),
      recorder_(links.recorder),
      routing_(links.routing),
      songPlayer_(links.songPlayer),
      params_(links.params),
      clock_(links.clock),
      outputDelayFrames_(links.outputDelayFrames),
      pressure_(links.pressure),
      midiMessageTime_(links.midiMessageTime) {
    // ppNoteOn appends while there is spare capacity, so this reserve fixes how many notes a pad
    // can remember and keeps playing from reallocating.
    for (PPSounding& s : ppSounding_)
        s.notes.reserve(32);
    // Sets the limit ppCommand checks before it queues a delayed note; without it the capacity
    // could be 0 and no delayed note would be queued.
    pending_.reserve(256);
    // 0 is a valid pad, so -1 has to mark a MIDI note that holds no pad.
    midiPadOf_.fill(-1);
    midiLastPadOf_.fill(-1);
}

bool PadPlayer::recording() const { return transportState_ == 2 && recorder_.sequenceId != 0; }

// Looked up again on each call by sequence id and track index, so a deleted sequence or a shorter
// track list gives null instead of a stale pointer. Callers must handle null.
Track* PadPlayer::armedTrack() {
    Sequence* s = project().findSequence(params_.armedSequenceId);
    int const track = params_.armedTrack;
    if (!s || track < 0 || static_cast<std::size_t>(track) >= s->tracks.size())
        return nullptr;
    return &s->tracks[static_cast<std::size_t>(track)];
}

Program* PadPlayer::armedProgram() {
    Track* t = armedTrack();
    return t ? project().findProgram(t->program) : nullptr;
}

// Covers all 128 route slots; releasePad returns at once for those with no sounding note.
void PadPlayer::releaseAll() {
    for (int slot = 0; slot < 128; ++slot)
        releasePad(slot);
}

void PadPlayer::recordNoteOn(NoteEvent const& event, unsigned tick) {
    EngineParams const& p = params_;
    // The recorder's timing settings are refreshed before each note, so a change of grid,
    // strength, swing or shift applies from the next recorded note on. With noMainScreen set, the
    // recorder keeps the values it has.
    if (!p.noMainScreen) {
        recorder_.grid = static_cast<std::uint32_t>(std::max(p.tcInterval, 0));
        recorder_.strength = p.tcStrength;
        recorder_.swing = p.tcSwing;
        recorder_.shiftTiming = p.tcShift10;
    }
    recorder_.noteOn(event, tick);
}

void PadPlayer::recordNoteOff(unsigned short note, double tick) { recorder_.noteOff(note, wholeTick(tick)); }

// Captures what a later note off needs at the moment of the note on, so the release reaches the
// same destination even if the track's channel, port or program changes meanwhile. A MIDI program
// forces kind 2 whatever the track's own type is; program id 0 means no program.
PadPlayer::PadRoute PadPlayer::routeOf(Track const& track, Program const* program, std::uint16_t note) {
    PadRoute r;
    r.trackId = track.id;
    r.programId = program ? program->id : 0;
    r.note = note;
    r.kind = program && program->type == ProgramType::Midi ? std::int8_t{2} : track.type;
    r.midiCh = track.midiCh;
    r.midiPort = track.midiPort;
    return r;
}

void PadPlayer::fillRoute(int index, Track const& track, Program const* program, std::uint16_t note) {
    routes_[static_cast<std::size_t>(index)] = routeOf(track, program, note);
}

// Builds a temporary Track holding just the routed fields, so a release does not depend on the
// original track still existing. Fields not set here keep their defaults.
Track PadPlayer::routeTrack(PadRoute const& route) {
    Track t;
    t.id = route.trackId;
    t.type = route.kind;
    t.midiCh = route.midiCh;
    t.midiPort = route.midiPort;
    return t;
}

Program* PadPlayer::padProgram(Track const& track) {
    Project& p = project();
    // The chosen program wins over the track's own; if its id no longer resolves, the lookup falls
    // through to the track's program.
    if (params_.chosenProgramId != 0)
        if (Program* chosen = p.findProgram(params_.chosenProgramId))
            return chosen;
    return track.program != 0 ? p.findProgram(track.program) : nullptr;
}

// --- presses and releases ------------------------------------------------------------

void PadPlayer::padSoundDown(int pad, unsigned char velocity, unsigned long timeUs) {
    pad = clampPad(pad);
    EngineParams const& p = params_;
    if (p.fullLevel)
        velocity = 127;
    // Without repeat, or with repeat latched, the pad sounds now and its hit is kept for
    // padSoundUp. Otherwise nothing sounds here: the hold is stored and nrSpan plays it on the
    // next grid line.
    if (!p.repeatOn || p.repeatLatch) {
        lastHits_[static_cast<std::size_t>(pad)] = unpackHit(padHit(pad, p.padBank, velocity, hitTick(timeUs)));
        return;
    }
    // Release before reset: the reset wipes the slot and note that endPadHold needs to stop a hit
    // still sounding.
    endPadHold(pad);
    resetPadHold(pad);
    PadHold& h = holds_[static_cast<std::size_t>(pad)];
    h.held = true;
    h.bank = p.padBank;
    h.velocity = velocity;
}

void PadPlayer::padSoundUp(int pad, unsigned long timeUs) {
    pad = clampPad(pad);
    // The stored hold decides, not the present repeat setting, so a pad pressed under repeat is
    // ended as a hold even if repeat has been switched since.
    if (holds_[static_cast<std::size_t>(pad)].held) {
        endPadHold(pad);
        resetPadHold(pad);
        return;
    }
    // Copied and cleared before use, so a second release of the same pad finds slot -1 and does
    // nothing.
    HitRef const last = lastHits_[static_cast<std::size_t>(pad)];
    lastHits_[static_cast<std::size_t>(pad)] = HitRef{};
    if (last.slot < 0)
        return;
    releasePad(last.slot);
    if (recording())
        recordNoteOff(last.note, hitTick(timeUs));
}

void PadPlayer::releasePad(int slot) {
    if (slot < 0 || slot > 127)
        return;
    // The route was filed by the note on for this slot. A trackId of 0 marks the slot as silent.
    PadRoute& r = routes_[static_cast<std::size_t>(slot)];
    if (r.trackId == 0)
        return;
    Track const t = routeTrack(r);
    Program const* program = project().findProgram(r.programId);
    routing_.noteOff(t, program, r.note);
    // Empties the slot, so a repeated release sends no second note off.
    r.trackId = 0;
}

// Ends what the hold has sounding, either pad perform notes or a single hit, and records the note
// off at the planned releaseTick. It leaves held alone, so a pad still pressed goes on repeating
// at the next grid line.
void PadPlayer::endPadHold(int pad) {
    PadHold& h = holds_[static_cast<std::size_t>(clampPad(pad))];
    double const t = h.releaseTick;
    if (h.ppSounding) {
        ppRelease(pad, t);
        h.ppSounding = false;
        h.releaseTick = -1.0;
    }
    if (h.hit.slot >= 0) {
        releasePad(h.hit.slot);
        if (h.hit.recorded && recording())
            recordNoteOff(h.hit.note, std::floor(std::max(t, 0.0)));
        h.hit = HitRef{};
        h.releaseTick = -1.0;
    }
}

// Forgets the hold without silencing it, so every caller here runs endPadHold first.
void PadPlayer::resetPadHold(int pad) { holds_[static_cast<std::size_t>(clampPad(pad))] = PadHold{}; }

// --- the hit --------------------------------------------------------------------------

std::uint64_t PadPlayer::padHit(int pad, int bank, unsigned char velocity, unsigned tick) {
    EngineParams const& p = params_;
    pad = clampPad(pad);
    // Sixteen levels: the 16 pads all play one source pad, settings[0], and the pad's position b,
    // with settings[2] as its bank, varies one property chosen by sixteenMode.
    if (p.sixteenLevels) {
        int const b = pad + 16 * p.sixteenSettings[2];
        int const source = std::clamp(p.sixteenSettings[0], 0, 127);
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(source);
        e.v = velocity;
        switch (p.sixteenMode) {
            case 3: {
                Track* track = armedTrack();
                unsigned const slices =
                    track && sampler_.pool ? sliceCountOf(project(), *sampler_.pool, padProgram(*track), source) : 0;
                // A position past the last slice plays and records nothing; slot -1 tells the
                // release that there is nothing to stop.
                if (b < 0 || static_cast<unsigned>(b) >= slices)
                    return packHit(-1, 0, false);
                e.sl = static_cast<std::int16_t>(std::clamp(b, 0, 127));
                break;
            }
            // Sixteen even steps: position 0 gives velocity 7, position 1 gives 15 and position 15
            // gives 127.
            case 0: e.v = static_cast<std::uint8_t>((b % 16) * 8 + 7); break;
            // settings[1] is the position that plays untuned; each pad above or below it shifts
            // the tune by one. With settings[1] at 4, position 7 gives +3.
            case 1: e.tu = static_cast<float>(std::clamp(b - p.sixteenSettings[1], -120, 120)); break;
            // The same steps as for velocity, scaled to 0..1: position 0 gives 7/127, position 15
            // gives 1.
            case 2: e.co = static_cast<float>((b % 16) * 8 + 7) / 127.0f; break;
            default: break;
        }
        triggerEvent(e);
        bool const rec = recording();
        if (rec)
            recordNoteOn(e, tick);
        // The slot is the source pad, not the pad pressed, because triggerEvent files the route
        // under the event's note.
        return packHit(source, static_cast<std::uint16_t>(source), rec);
    }
    // Bank 0..7 and pad 0..15 form one index: bank 2, pad 5 is 37, and bank 7, pad 15 is 127.
    int const b = std::clamp(pad + 16 * std::clamp(bank, 0, 7), 0, 127);
    NoteEvent e = triggerPad(b, velocity);
    lastPad_ = b;
    // Recorded as the track's own program plays it, whatever program the pads played.
    std::uint16_t const note = static_cast<std::uint16_t>(trackNoteOfPad(armedProgram(), b));
    bool const rec = recording();
    if (rec) {
        // Replaced after the note has sounded, so the change affects the recording alone; the
        // event's Q-Link values are recorded with it.
        e.n = note;
        recordNoteOn(e, tick);
    }
    return packHit(b, note, rec);
}

// Plays a pad of the armed track and returns the event as played, Q-Link values included, so that
// the caller can record it. With no armed track the event comes back but nothing sounds.
NoteEvent PadPlayer::triggerPad(int pad, unsigned char velocity) {
    NoteEvent e;
    e.n = static_cast<std::uint16_t>(std::max(pad, 0));
    e.v = velocity;
    Track* track = armedTrack();
    if (!track)
        return e;
    Program* program = padProgram(*track);
    if (playsNotes(program))
        e.n = static_cast<std::uint16_t>(pitchedNoteOfPad(pad));
    EngineParams const& p = params_;
    if (program && program->type == ProgramType::Drum && pad >= 0 && pad < 128) {
        int const bank = std::clamp(p.qlinkBank, 0, 9);
        Project const& playing = project();
        for (int i = 0; i < 8; ++i) {
            // 255 marks a control without a position; such a slot leaves the event untouched.
            std::uint8_t const pos = p.qlinkValues[bank * 8 + i];
            if (pos == 255)
                continue;
            QLinkSlot const& q = playing.qlinks[static_cast<std::size_t>(bank * 8 + i)];
            // A negative q.pad applies the slot to every pad. If two slots share a target, the
            // later one overwrites the earlier.
            if (!q.on || (q.pad >= 0 && q.pad != pad))
                continue;
            // Maps position 0..127 onto lo..hi. With lo 0 and hi 1, position 127 gives u = 1,
            // which as PadTune is +12; u = 0.5 is no tuning and u = 0 is -12.
            float const u = q.lo + (q.hi - q.lo) * static_cast<float>(pos) / 127.0f;
            switch (static_cast<QLinkTarget>(q.t)) {
                case QLinkTarget::PadTune: e.tu = (2.0f * u - 1.0f) * 12.0f; break;
                case QLinkTarget::PadCutoff: {
                    float const f = program->pads[static_cast<std::size_t>(pad)].fc;
                    // The control works as an offset around the pad's own cutoff: u = 0.5 leaves
                    // it as it is, and the sum is held within 0..1.
                    e.co = std::clamp(cutoffPosition(f) + u - 0.5f, 0.0f, 1.0f);
                    break;
                }
                case QLinkTarget::PadAttack: e.at = u; break;
                case QLinkTarget::PadDecay: e.de = u; break;
                default: break;
            }
        }
    }
    routing_.noteOn(*track, program, e);
    // Filed under the pad, not under e.n, which a pitched program may have changed: releases look
    // the route up by pad number.
    if (pad >= 0 && pad < 128)
        fillRoute(pad, *track, program, e.n);
    return e;
}

// Plays a ready-made event without Q-Link changes and files its route under event.n, so it is
// released with releasePad(event.n).
void PadPlayer::triggerEvent(NoteEvent const& event) {
    Track* track = armedTrack();
    if (!track)
        return;
    Program* program = padProgram(*track);
    routing_.noteOn(*track, program, event);
    if (event.n < 128)
        fillRoute(event.n, *track, program, event.n);
}

// --- note repeat --------------------------------------------------------------------

PadPlayer::RepeatBefore PadPlayer::repeatBefore() const {
    RepeatBefore b;
    Sequencer const& s = sequencer_;
    // A count-in counts as stopped, so repeats then run on nrClock_ instead of the sequencer's
    // tick.
    b.stopped = transportState_ == 0 || s.countInLeft > 0;
    b.tick = s.tick;
    b.sequenceId = s.current ? s.current->id : 0;
    b.song = static_cast<bool>(s.songNext) || songPlayer_.project != nullptr;
    if (Sequence const* c = s.current) {
        double const end = barStart(*c, c->bars);
        double const loopEnd = barStart(*c, c->loopEnd);
        // The tick where playback will leave this pass: the loop end if the sequence loops over a
        // non-empty range outside a song, otherwise the end of its last bar.
        b.cycleEnd = !b.song && c->loop && loopEnd > barStart(*c, c->loopStart) ? loopEnd : end;
    }
    b.bpm = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    return b;
}

// Works out which ticks the block covered from the state in before and the sequencer's state now,
// and hands them to nrSpan as one span, or as two when playback wrapped or changed sequence. It
// expects before to describe the sequencer ahead of this block's advance.
void PadPlayer::repeatBlock(RepeatBefore const& before, unsigned frames, unsigned rate) {
    // With repeat off every hold is ended and forgotten, so switching it off in mid-press also
    // stops the sounding notes.
    if (!params_.repeatOn) {
        for (int pad = 0; pad < 16; ++pad) {
            endPadHold(pad);
            resetPadHold(pad);
        }
        return;
    }
    Sequencer const& s = sequencer_;
    double const r = rate ? static_cast<double>(rate) : 1.0;
    double const bpm = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    double const spanAfter = ticksPerSecond(bpm) * frames / r;
    // While the sequencer does not advance, nrClock_ moves on by the block's length in ticks, so
    // held pads keep repeating at tempo.
    if (before.stopped || s.countInLeft > 0) {
        nrSpan(nrClock_, nrClock_ + spanAfter);
        nrClock_ += spanAfter;
        return;
    }
    double const from = std::max(before.tick, 0.0);
    double const after = std::max(s.tick, 0.0);
    double const spanBefore = ticksPerSecond(before.bpm) * frames / r;
    // The old tempo is preferred because the block began with it; the new one serves if the old
    // gives no length.
    double const span = spanBefore > 0 ? spanBefore : spanAfter;
    double const end = before.cycleEnd;
    std::uint32_t const idNow = s.current ? s.current->id : 0;
    bool const switched = before.song || idNow != before.sequenceId;
    if (after >= from) {
        // A forward move longer than four blocks plus a tick is taken as a jump, not as playing,
        // and fires no repeats; otherwise every grid line skipped would sound at once.
        if (!(after - from > 4 * spanAfter + 1))
            nrSpan(from, after);
    } else if (switched && end + 1 >= from && span + 1 >= end - from) {
        // First the rest of the old sequence, up to its end. The tests above accept this case if
        // the start tick was within about one block of that end.
        nrSpan(from, std::max(end, from));
        if (transportState_ != 0) {
            // f is the share of the block left after the end, and base the tick where the new
            // sequence was entered. With from 95, end 100, span 10 and after 5: f is 0.5 and base
            // is 5 - 10 x 0.5 = 0, so the second span runs 0..5.
            double const f = std::clamp(1.0 - (end - from) / std::max(span, 0.000000001), 0.0, 1.0);
            double const base = std::max(0.0, after - span * f);
            // Between the two spans, because hits in the first may set releases beyond the end.
            // These move onto the new time line: with end 100 and base 0, a release at 103 becomes
            // 3.
            for (PadHold& h : holds_)
                if (h.releaseTick >= end)
                    h.releaseTick = h.releaseTick - end + base;
            nrSpan(base, after);
        }
    } else if (s.startFrame >= 0) {
        // A wrap within the played range: finish up to the loop end, pull later releases back by
        // one loop length, then go on from the loop start.
        double const loopStart = playStartTick(s.current);
        double const length = playLengthTicks(s.current);
        double const loopEnd = loopStart + length;
        nrSpan(from, std::max(loopEnd, from));
        for (PadHold& h : holds_)
            if (h.releaseTick >= loopEnd)
                h.releaseTick -= length;
        nrSpan(loopStart, after);
    }
    // Kept in step with the playhead, so that after a stop the free-running clock carries on from
    // here.
    nrClock_ = after;
}

// Fires the releases and grid hits that fall in from <= tick < to. The half-open range lets
// neighbouring spans meet without playing a line twice or losing one. An empty span or an interval
// not above 0 does nothing.
void PadPlayer::nrSpan(double from, double to) {
    EngineParams const& p = params_;
    double const r = p.repeatInterval;
    if (!(to > from) || !(r > 0))
        return;
    // Due releases come before new hits, so a note ends at its own tick instead of being cut by
    // the next hit.
    for (int pad = 0; pad < 16; ++pad) {
        double const e = holds_[static_cast<std::size_t>(pad)].releaseTick;
        if (e >= 0 && e >= from && e < to)
            endPadHold(pad);
    }
    double const o = p.repeatShift10;
    auto const first = static_cast<long long>(std::floor((from - o) / r)) - 1;
    auto const last = static_cast<long long>(std::ceil((to - o) / r)) + 1;
    bool const alg = swingAlgorithmSetting().load(std::memory_order_relaxed) == 1;
    for (long long j = first; j <= last; ++j) {
        double g = o + static_cast<double>(j) * r;
        // Swing delays odd lines by up to half an interval, in steps of 10 ticks. With r 60 and
        // swing 0.5, sw is 1.5: setting 1 rounds down to 10 ticks, otherwise it rounds to 20.
        // Testing for != 0 also catches negative odd lines, whose remainder is -1.
        if ((j % 2) != 0 && !p.repeatTriplet) {
            double const sw = r / 10.0 * 0.5 * std::clamp(static_cast<double>(p.repeatSwing), 0.0, 1.0);
            double const offset = alg ? std::floor(sw + 0.0001) : std::round(sw);
            g += offset * 10.0;
        }
        if (g < from || g >= to)
            continue;
        for (int pad = 0; pad < 16; ++pad) {
            PadHold& h = holds_[static_cast<std::size_t>(pad)];
            if (!h.held)
                continue;
            // A note still sounding ends where the new one starts. It must be released first,
            // since padHit files a new route in the same slot and the old one would be lost.
            double const e = g >= 0 ? g : h.releaseTick;
            if (h.ppSounding) {
                ppRelease(pad, e);
                h.ppSounding = false;
                h.releaseTick = -1.0;
            }
            if (h.hit.slot >= 0) {
                releasePad(h.hit.slot);
                if (h.hit.recorded && recorder_.sequenceId != 0)
                    recordNoteOff(h.hit.note, std::max(e, 0.0));
                h.hit = HitRef{};
                h.releaseTick = -1.0;
            }
            // Pressure 0 means none is available, and the velocity stored with the press is used
            // instead. For pad perform, pressure counts only if repeatPadPerform is on.
            std::uint8_t const pressure = padPressure(pad);
            if (h.isPadPerform) {
                for (int n = 0; n < h.noteCount && n < 16; ++n) {
                    PPNote const& note = h.notes[static_cast<std::size_t>(n)];
                    std::uint8_t const v = p.repeatPadPerform && pressure ? pressure : note.velocity;
                    ppNoteOn(pad, note.note, v, g);
                }
                h.ppSounding = true;
            } else {
                std::uint8_t const v = pressure ? pressure : h.velocity;
                h.hit = unpackHit(padHit(pad, h.bank, v, wholeTick(g)));
            }
            // Each repeat sounds for three quarters of the interval: with r 240, a hit at 480 is
            // due for release at 660.
            h.releaseTick = g + 0.75 * r;
        }
    }
}

// --- MIDI input to the pads ---------------------------------------------------------------

void PadPlayer::midiPadIn(unsigned char const* bytes, int count) {
    if (count <= 0)
        return;
    MidiConfig const& m = params_.midi;
    unsigned const s = bytes[0];
    midiChannel_ = static_cast<std::uint8_t>(s & 15u);
    // Status bytes from 0xF0 up are system messages, which carry no channel and do not play pads.
    if (s > 0xEF)
        return;
    int const filter = m.inChannel;
    bool const passes = filter == 0 || midiChannel_ + 1 == filter;
    unsigned const kind = s & 0xF0u;
    if (count >= 3) {
        int const note = bytes[1] & 127;
        // By the MIDI standard a note on with velocity 0 is a note off.
        bool const off = kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
        if (off) {
            // A note that is sounding is released by its own channel whatever the filter and padIn
            // now say, so changing those settings while a key is down does not leave the note
            // hanging.
            bool const sounds = midiPadOf_[static_cast<std::size_t>(note)] >= 0 ||
                                midiLastPadOf_[static_cast<std::size_t>(note)] >= 0;
            if (sounds && midiChannelOf_[static_cast<std::size_t>(note)] == midiChannel_) {
                midiNote(note, 0, false);
                return;
            }
            if (passes && m.padIn != 0)
                midiNote(note, 0, false);
            return;
        }
        if (!passes)
            return;
        if (kind == 0x90) {
            if (m.padIn != 0)
                midiNote(note, bytes[2], true);
            return;
        }
        // Bend obeys the channel filter but not padIn.
        if (kind == 0xE0)
            pitchBend(bytes[1], bytes[2]);
    }
}

void PadPlayer::pitchBend(unsigned char lsb, unsigned char msb) {
    Program const* program = armedProgram();
    if (!program || program->type != ProgramType::Keygroup)
        return;
    // Two 7-bit halves form 0..16383, with 8192 as the centre. The sides differ by one step (-8192
    // and +8191), so each has its own divisor and both reach exactly 1. With a program bend of
    // 0.5, a full push gives 6 semitones.
    int const b = (msb & 127) * 128 + (lsb & 127) - 8192;
    double const unit = b < 0 ? b / 8192.0 : b / 8191.0;
    double const semitones = unit * 12.0 * std::clamp(static_cast<double>(program->bend), 0.0, 1.0);
    sampler_.bendProgram = program->id;
    sampler_.bendSemitones = semitones;
    for (Voice& v : sampler_.voices)
        if (v.active && v.programId == program->id) {
            v.pitchOffset = semitones;
            // The playback step is rebuilt from rateRatio, not scaled from its last value, so
            // successive bends do not accumulate; 12 semitones double it.
            v.step = v.rateRatio * std::exp2((semitones + v.pitch) / 12.0);
        }
}

void PadPlayer::midiNote(int note, unsigned char velocity, bool on) {
    note &= 127;
    auto const n = static_cast<std::size_t>(note);
    double const at = midiMessageTime_ * 1e6;
    if (!on) {
        // Checked ahead of the ordinary mapping: a note started in last-pad mode must end there,
        // even if the track's midiLastPad has been turned off since.
        if (midiLastPadOf_[n] >= 0) {
            midiLastPadNote(note, 0, false);
            return;
        }
        if (midiPadOf_[n] >= 0) {
            int const pad = midiPadOf_[n];
            midiPadOf_[n] = -1;
            releasePad(pad);
            if (recording())
                recordNoteOff(midiRecordedNote_[n], hitTick(static_cast<std::uint64_t>(at)));
        }
        return;
    }
    Track* track = armedTrack();
    Program* program = armedProgram();
    int pad = -1;
    if (track && program && program->type == ProgramType::Drum) {
        if (track->midiLastPad) {
            midiLastPadNote(note, velocity, true);
            return;
        }
        // Searches upwards and stops at the first match, so the lowest pad wins if several share a
        // note. A note no pad has is ignored.
        for (int i = 0; i < 128 && pad < 0; ++i)
            if (program->padNotes[static_cast<std::size_t>(i)] == note)
                pad = i;
        if (pad < 0)
            return;
    } else {
        pad = padOfPitchedNote(note);
    }
    // The same note struck again without a note off: the old hit is released before its pad and
    // recorded note are overwritten below.
    if (midiPadOf_[n] >= 0)
        midiNote(note, 0, false);
    NoteEvent e = triggerPad(pad, velocity);
    midiPadOf_[n] = static_cast<std::int16_t>(pad);
    // Remembered at the note on, so that the recorded note off matches it even if the program
    // changes while the key is down.
    midiRecordedNote_[n] = static_cast<std::uint16_t>(trackNoteOfPad(program, pad));
    midiChannelOf_[n] = midiChannel_;
    if (recording()) {
        e.n = midiRecordedNote_[n];
        recordNoteOn(e, hitTick(static_cast<std::uint64_t>(at)));
    }
}

// Several notes can sound from one pad at different pitches, so voices are matched by owner, pad
// and note together. All matches lose held, but release() is called just for trigger 2.
void PadPlayer::releaseVoices(std::uint32_t owner, int pad, int note) {
    for (Voice& v : sampler_.voices)
        if (v.active && v.owner == owner && v.tag == pad && v.note == note) {
            v.held = false;
            if (v.trigger == 2)
                v.release();
        }
}

void PadPlayer::midiLastPadNote(int note, unsigned char velocity, bool on) {
    note &= 127;
    auto const n = static_cast<std::size_t>(note);
    double const at = midiMessageTime_ * 1e6;
    if (on) {
        Track* track = armedTrack();
        if (!track)
            return;
        int const pad = std::clamp(lastPad_, 0, 127);
        // Ends the earlier strike first, while midiTrackOf_ still names the track it was started
        // on.
        if (midiLastPadOf_[n] >= 0)
            midiLastPadNote(note, 0, false);
        midiTrackOf_[n] = track->id;
        midiChannelOf_[n] = midiChannel_;
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(pad);
        e.v = velocity;
        // Note 60 plays the pad untuned; 72 plays it at +12 and 48 at -12.
        e.tu = static_cast<float>(note - 60);
        // Voices with a serial above this one were started by the event below. They are relabelled
        // with the MIDI note, because the event carries the pad's number and releaseVoices has to
        // tell the keys apart.
        std::uint64_t const before = sampler_.voiceSerial;
        triggerEvent(e);
        for (Voice& v : sampler_.voices)
            if (v.active && v.serial > before)
                v.note = static_cast<std::uint16_t>(note);
        midiLastPadOf_[n] = static_cast<std::int16_t>(pad);
        auto& held = lastPadCount_[static_cast<std::size_t>(pad)];
        if (held < 255)
            ++held;
        if (recording())
            recorder_.noteOn(static_cast<unsigned short>(pad), velocity, hitTick(static_cast<std::uint64_t>(at)), -1,
                             e.tu, -1.0f);
        return;
    }
    if (midiLastPadOf_[n] < 0)
        return;
    int const pad = midiLastPadOf_[n];
    midiLastPadOf_[n] = -1;
    releaseVoices(midiTrackOf_[n], pad, note);
    auto& held = lastPadCount_[static_cast<std::size_t>(pad)];
    // lastPadCount_ counts the keys holding this pad. The pad's own note off goes out when the
    // last is lifted; until then just the voices of the lifted key are let go.
    if (held > 0 && --held == 0)
        releasePad(pad);
    if (recording())
        recordNoteOff(static_cast<unsigned short>(pad), hitTick(static_cast<std::uint64_t>(at)));
}

// --- pad perform --------------------------------------------------------------------------

void PadPlayer::ppNoteOn(int pad, int note, unsigned char velocity, double tick) {
    pad = clampPad(pad);
    Track* track = armedTrack();
    if (!track)
        return;
    Program* program = armedProgram();
    // A negative tick means now: the sequencer's position, or 0 if that is negative too.
    double const t = tick >= 0 ? tick : (sequencer_.tick >= 0 ? sequencer_.tick : 0.0);
    auto const at = static_cast<unsigned>(t);
    std::int32_t const target = ppTarget_[static_cast<std::size_t>(pad)];
    // With no target pad the notes go to the program as they are; otherwise each plays the target
    // pad, tuned by its distance from note 60.
    if (target < 0) {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(note & 127);
        e.v = velocity;
        routing_.noteOn(*track, program, e);
        if (recording())
            recordNoteOn(e, at);
    } else {
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(target);
        e.v = velocity;
        e.tu = static_cast<float>(std::clamp(note - 60, -120, 120));
        std::uint64_t const before = sampler_.voiceSerial;
        triggerEvent(e);
        for (Voice& v : sampler_.voices)
            if (v.active && v.serial > before)
                v.note = static_cast<std::uint16_t>(note & 127);
        if (recording())
            recorder_.noteOn(static_cast<unsigned short>(target), velocity, at, -1, e.tu, -1.0f);
    }
    PPSounding& s = ppSounding_[static_cast<std::size_t>(pad)];
    // The route is taken with the first note of a group and serves for all the notes that
    // ppRelease ends together.
    if (s.notes.empty()) {
        s.route = routeOf(*track, program, 0);
    }
    if (s.notes.size() < s.notes.capacity())
        s.notes.push_back(note);
}

void PadPlayer::ppRelease(int pad, double tick) {
    pad = clampPad(pad);
    // Delayed notes of this pad are dropped before the early return below, so none can start after
    // the release even if nothing has sounded yet.
    std::erase_if(pending_, [pad](PPPendingNote const& n) { return n.pad == pad; });
    PPSounding& s = ppSounding_[static_cast<std::size_t>(pad)];
    if (s.notes.empty())
        return;
    Track const track = routeTrack(s.route);
    Program const* program = project().findProgram(s.route.programId);
    std::int32_t const target = ppTarget_[static_cast<std::size_t>(pad)];
    double const t = tick >= 0 ? tick : (sequencer_.tick >= 0 ? sequencer_.tick : 0.0);
    bool const rec = recording();
    for (int n : s.notes) {
        if (target >= 0) {
            if (s.route.trackId != 0)
                releaseVoices(s.route.trackId, target, n);
            if (rec)
                recordNoteOff(static_cast<unsigned short>(target), t);
        } else {
            if (s.route.trackId != 0)
                routing_.noteOff(track, program, static_cast<unsigned short>(n));
            if (rec)
                recordNoteOff(static_cast<unsigned short>(n), t);
        }
    }
    s.notes.clear();
}

void PadPlayer::ppReleaseNow(int pad) { ppRelease(pad, -1.0); }

void PadPlayer::ppCommand(int pad, std::array<PPEntry, 16> const& entries, int count, int target) {
    pad = clampPad(pad);
    count = std::clamp(count, 0, 16);
    // Must come before the new target is stored: ppRelease reads ppTarget_ to decide how the
    // sounding notes are ended.
    ppReleaseNow(pad);
    ppTarget_[static_cast<std::size_t>(pad)] = target;
    EngineParams const& p = params_;
    if (!p.repeatOn || p.repeatLatch) {
        double const tempo = sequencer_.syncTempo > 0 ? sequencer_.syncTempo : sequencer_.currentBpm();
        double const rate = sampler_.outputRate.load(std::memory_order_relaxed);
        for (int i = 0; i < count; ++i) {
            PPEntry const& e = entries[static_cast<std::size_t>(i)];
            if (e.delay <= 0) {
                ppNoteOn(pad, e.note, e.velocity, -1.0);
            } else if (pending_.size() < pending_.capacity()) {
                // Converts a delay in ticks to output frames at the present tempo: at 120 bpm and
                // 48000 frames a second, a quarter's worth of ticks is 24000 frames. A later tempo
                // change does not move a note already queued.
                pending_.push_back(
                    PPPendingNote{pad, e.note, e.velocity, 60.0 / (std::max(tempo, 1.0) * kTicksPerQuarter) * rate * e.delay});
            }
        }
        return;
    }
    endPadHold(pad);
    resetPadHold(pad);
    PadHold& h = holds_[static_cast<std::size_t>(pad)];
    h.held = true;
    h.isPadPerform = true;
    h.ppSounding = false;
    h.velocity = count > 0 ? entries[0].velocity : std::uint8_t{100};
    h.noteCount = count;
    for (int i = 0; i < count; ++i)
        h.notes[static_cast<std::size_t>(i)] = PPNote{entries[static_cast<std::size_t>(i)].note,
                                                      entries[static_cast<std::size_t>(i)].velocity};
}

// Counts every queued note down by the block's length and plays those that are due. The index
// stays put after an erase, since the next entry slides into its place.
void PadPlayer::runPendingNotes(unsigned frames) {
    for (std::size_t i = 0; i < pending_.size();) {
        PPPendingNote& n = pending_[i];
        n.framesLeft -= frames;
        if (n.framesLeft > 0) {
            ++i;
            continue;
        }
        // Copied because the erase invalidates the reference n.
        PPPendingNote const due = n;
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
        ppNoteOn(due.pad, due.note, due.velocity, -1.0);
    }
}

// --- timing -------------------------------------------------------------------------------

std::uint32_t PadPlayer::hitTick(std::uint64_t hitTimeUs) const {
    Sequencer const& s = sequencer_;
    double const tick = s.tick > 0 ? std::floor(s.tick) : 0.0;
    // During the count-in the playhead is not moving, so there is no lateness to subtract.
    if (s.countInLeft > 0)
        return static_cast<std::uint32_t>(tick);
    unsigned const rate = sampler_.outputRate.load(std::memory_order_relaxed);
    int const delay = outputDelayFrames_.load(std::memory_order_relaxed);
    std::uint64_t const now = clock_.nowMicros();
    // Lateness is the output delay plus the time since the hit: 480 frames at 48000 and a hit 5 ms
    // ago make 15 ms, or 0.03 quarters at 120 bpm. The times are converted to double before
    // subtracting, as an unsigned difference would wrap for a hit stamped after now.
    double const late = static_cast<double>(delay > 0 ? delay : 0) / (rate ? rate : 1) +
                        (static_cast<double>(now) - static_cast<double>(hitTimeUs)) / 1e6;
    double const lateness = late > 0 ? late : 0;
    double const bpm = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    double t = tick - bpm * lateness / 60.0 * kTicksPerQuarter;
    double const m = playStartTick(s.current);
    double const len = playLengthTicks(s.current);
    // A hit made just before the loop wrapped belongs to the end of the loop: with start 0, length
    // 100 and a corrected tick of -3, it lands on 97. The last test leaves alone a playhead still
    // ahead of the loop start.
    if (t < m && len > 0 && tick >= m)
        t += len;
    return t > 0 ? static_cast<std::uint32_t>(t) : 0;
}

}  // namespace orvl
