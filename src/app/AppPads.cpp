// The engine side of the pads: a press or release becomes a pad hit, a
// note-repeat hold or a release; a hit plays the armed track's program and
// remembers how to end its note; note repeat fires the held pads on the grid.
// Audio thread (or in place under the UI lock before it runs); nothing here
// allocates or takes a lock.

#include <algorithm>
#include <cmath>

#include "app/App.h"
#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

int clampPad(int pad) { return std::clamp(pad, 0, 15); }


// Slot in bits 0 to 31, note in 32 to 47, recorded in bit 48: slot 5, note 40, recorded is
// 0x0001002800000005. The cast to 32 bits keeps the sign of slot -1 from spilling into the note.
std::uint64_t packHit(std::int32_t slot, std::uint16_t note, bool recorded) {
    return static_cast<std::uint32_t>(slot) | (static_cast<std::uint64_t>(note) << 32) |
           (recorded ? std::uint64_t{1} << 48 : 0);
}

// The reverse of packHit. Going back through a signed 32-bit value turns 0xFFFFFFFF into -1 again,
// the mark of a hit that played nothing.
App::HitRef unpackHit(std::uint64_t packed) {
    App::HitRef h;
    h.slot = static_cast<std::int32_t>(static_cast<std::uint32_t>(packed & 0xFFFFFFFFu));
    h.note = static_cast<std::uint16_t>((packed >> 32) & 0xFFFFu);
    h.recorded = ((packed >> 48) & 1u) != 0;
    return h;
}

// Drops the fraction, so 12.9 gives 12. Negative values and NaN give 0, because converting them to
// unsigned is undefined.
unsigned wholeTick(double tick) { return tick > 0 ? static_cast<unsigned>(tick) : 0u; }

}  // namespace

// Reserves room ahead of time, as the audio thread must not allocate. The -1 entries matter:
// midiNote takes 0 and above for a sounding pad, so zeroed tables would make every key look as if
// it held pad 0.
void App::initPads() {
    for (PPSounding& s : ppSounding_)
        s.notes.reserve(32);
    pending_.reserve(256);
    midiPadOf_.fill(-1);
    midiLastPadOf_.fill(-1);
}

bool App::recording() const { return transport_.state == 2 && recorder_.sequenceId != 0; }

// Hands the current timing settings to the recorder before the note, so a change applies from the
// next note on. With noMainScreen set, the recorder keeps the settings it had.
void App::recordNoteOn(NoteEvent const& event, unsigned tick) {
    EngineParams const& p = engineParams_;
    if (!p.noMainScreen) {
        recorder_.grid = static_cast<std::uint32_t>(std::max(p.tcInterval, 0));
        recorder_.strength = p.tcStrength;
        recorder_.swing = p.tcSwing;
        recorder_.shiftTiming = p.tcShift10;
    }
    recorder_.noteOn(event, tick);
}

void App::recordNoteOff(unsigned short note, double tick) { recorder_.noteOff(note, wholeTick(tick)); }

void App::sinkNoteOn(Track const& track, Program const* program, NoteEvent const& event) {
    routing_.noteOn(track, program, event);
}

// Records where a note was sent, so its release can reach the same place after the armed track has
// changed. A MIDI program overrides the track's own type with kind 2.
App::PadRoute App::routeOf(Track const& track, Program const* program, std::uint16_t note) {
    PadRoute r;
    r.trackId = track.id;
    r.programId = program ? program->id : 0;
    r.note = note;
    r.kind = program && program->type == ProgramType::Midi ? std::int8_t{2} : track.type;
    r.midiCh = track.midiCh;
    r.midiPort = track.midiPort;
    return r;
}

void App::fillRoute(int index, Track const& track, Program const* program, std::uint16_t note) {
    routes_[static_cast<std::size_t>(index)] = routeOf(track, program, note);
}

Track App::routeTrack(PadRoute const& route) const {
    Track t;
    t.id = route.trackId;
    t.type = route.kind;
    t.midiCh = route.midiCh;
    t.midiPort = route.midiPort;
    return t;
}

// A chosen program wins over the track's own. If its id is no longer found, the track's program is
// used, and the result is null when that is missing too.
Program* App::padProgram(Track const& track) {
    Project& p = engineSide();
    if (engineParams_.chosenProgramId != 0)
        if (Program* chosen = p.findProgram(engineParams_.chosenProgramId))
            return chosen;
    return track.program != 0 ? p.findProgram(track.program) : nullptr;
}

// --- presses and releases ------------------------------------------------------------

void App::drainPadHits() {
    // The end is read once, so hits that arrive during the loop wait for the next call. Comparing
    // with != instead of < keeps the loop right when the 32-bit counter wraps round to 0.
    std::uint32_t const end = padHitWrite_.load(std::memory_order_acquire);
    std::uint32_t hit = padHitRead_.load(std::memory_order_relaxed);
    for (; hit != end; ++hit) {
        PadHit const h = padHits_[hit % kPadHitSlots];
        if (h.down)
            padSoundDown(h.pad, h.velocity, h.timeUs);
        else
            padSoundUp(h.pad, h.timeUs);
    }
    // Published after the loop, once every hit has been copied out, so the slots are not given
    // back while they are still being read.
    padHitRead_.store(hit, std::memory_order_release);
}

void App::padSoundDown(int pad, unsigned char velocity, unsigned long timeUs) {
    pad = clampPad(pad);
    EngineParams const& p = engineParams_;
    if (p.fullLevel)
        velocity = 127;
    // Without repeat, or with it latched, the pad sounds at once and its hit is kept for
    // padSoundUp. Otherwise the press just fills a hold, and nrSpan plays the first note on the
    // next grid line.
    if (!p.repeatOn || p.repeatLatch) {
        lastHits_[static_cast<std::size_t>(pad)] = unpackHit(padHit(pad, p.padBank, velocity, hitTick(timeUs)));
        return;
    }
    // A hold left on this pad must end before it is reset, since the reset wipes the slot and note
    // needed to release it.
    endPadHold(pad);
    resetPadHold(pad);
    PadHold& h = holds_[static_cast<std::size_t>(pad)];
    h.held = true;
    h.bank = p.padBank;
    h.velocity = velocity;
}

void App::padSoundUp(int pad, unsigned long timeUs) {
    pad = clampPad(pad);
    if (holds_[static_cast<std::size_t>(pad)].held) {
        endPadHold(pad);
        resetPadHold(pad);
        return;
    }
    HitRef const last = lastHits_[static_cast<std::size_t>(pad)];
    // Cleared as it is taken, so a second release of the same pad finds slot -1 and sends nothing.
    lastHits_[static_cast<std::size_t>(pad)] = HitRef{};
    if (last.slot < 0)
        return;
    releasePad(last.slot);
    if (recording())
        recordNoteOff(last.note, hitTick(timeUs));
}

void App::releasePad(int slot) {
    if (slot < 0 || slot > 127)
        return;
    PadRoute& r = routes_[static_cast<std::size_t>(slot)];
    // Track id 0 marks a free slot. It is set again after the note-off, so releasing a slot twice
    // ends its note once, and releaseHeldPads can simply try all 128.
    if (r.trackId == 0)
        return;
    Track const t = routeTrack(r);
    Program const* program = engineSide().findProgram(r.programId);
    routing_.noteOff(t, program, r.note);
    r.trackId = 0;
}

void App::releaseHeldPads() {
    for (int slot = 0; slot < 128; ++slot)
        releasePad(slot);
}

// Ends what the hold is sounding but leaves held, bank and velocity alone, so the next grid line
// can fire it again. The recorded note-off takes the planned release tick, not the present time.
void App::endPadHold(int pad) {
    PadHold& h = holds_[static_cast<std::size_t>(clampPad(pad))];
    // Copied first, because the pad-perform branch resets releaseTick before the hit branch needs
    // it.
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

void App::resetPadHold(int pad) { holds_[static_cast<std::size_t>(clampPad(pad))] = PadHold{}; }

// --- the hit --------------------------------------------------------------------------

std::uint64_t App::padHit(int pad, int bank, unsigned char velocity, unsigned tick) {
    EngineParams const& p = engineParams_;
    pad = clampPad(pad);
    if (p.sixteenLevels) {
        // The level bank in sixteenSettings[2] extends the 16 pads: pad 3 with bank 1 is step 19.
        // The sound itself comes from the source pad, whichever pad was pressed.
        int const b = pad + 16 * p.sixteenSettings[2];
        int const source = std::clamp(p.sixteenSettings[0], 0, 127);
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(source);
        e.v = velocity;
        switch (p.sixteenMode) {
            case 3: {
                Track* track = engArmedTrack();
                unsigned const slices =
                    track && sampler_.pool ? sliceCountOf(engineSide(), *sampler_.pool, padProgram(*track), source) : 0;
                // A pad beyond the last slice plays nothing. Slot -1 tells the later release that
                // there is nothing to end.
                if (b < 0 || static_cast<unsigned>(b) >= slices)
                    return packHit(-1, 0, false);
                e.sl = static_cast<std::int16_t>(std::clamp(b, 0, 127));
                break;
            }
            // Sixteen even steps of velocity: pad 0 gives 7, pad 7 gives 63 and pad 15 gives 127.
            case 0: e.v = static_cast<std::uint8_t>((b % 16) * 8 + 7); break;
            // sixteenSettings[1] is the step that plays untuned: with 7 there, step 10 plays 3
            // semitones up and step 4 plays 3 down.
            case 1: e.tu = static_cast<float>(std::clamp(b - p.sixteenSettings[1], -120, 120)); break;
            case 2: e.co = static_cast<float>((b % 16) * 8 + 7) / 127.0f; break;
            default: break;
        }
        triggerEvent(e);
        bool const rec = recording();
        if (rec)
            recordNoteOn(e, tick);
        return packHit(source, static_cast<std::uint16_t>(source), rec);
    }
    int const b = std::clamp(pad + 16 * std::clamp(bank, 0, 7), 0, 127);
    NoteEvent e = triggerPad(b, velocity);
    // Remembered for midiLastPadNote, which plays this pad from the MIDI keys.
    lastPad_ = b;
    // Recorded as the track's own program plays it, whatever program the pads played.
    std::uint16_t const note = static_cast<std::uint16_t>(trackNoteOfPad(engArmedProgram(), b));
    bool const rec = recording();
    if (rec) {
        e.n = note;
        recordNoteOn(e, tick);
    }
    return packHit(b, note, rec);
}

NoteEvent App::triggerPad(int pad, unsigned char velocity) {
    // The event is returned even when no track is armed and nothing sounds, so callers always get
    // a valid note and velocity to record.
    NoteEvent e;
    e.n = static_cast<std::uint16_t>(std::max(pad, 0));
    e.v = velocity;
    Track* track = engArmedTrack();
    if (!track)
        return e;
    Program* program = padProgram(*track);
    // Programs that play pitches get the note belonging to the pad; the others keep the pad's
    // index as their note.
    if (playsNotes(program))
        e.n = static_cast<std::uint16_t>(pitchedNoteOfPad(pad));
    EngineParams const& p = engineParams_;
    if (program && program->type == ProgramType::Drum && pad >= 0 && pad < 128) {
        int const bank = std::clamp(p.qlinkBank, 0, 9);
        Project const& project = engineSide();
        for (int i = 0; i < 8; ++i) {
            std::uint8_t const pos = p.qlinkValues[bank * 8 + i];
            // 255 marks a knob without a value, which leaves the event as it is. A knob with a
            // negative pad number applies to every pad.
            if (pos == 255)
                continue;
            QLinkSlot const& q = project.qlinks[static_cast<std::size_t>(bank * 8 + i)];
            if (!q.on || (q.pad >= 0 && q.pad != pad))
                continue;
            // Scales 0 to 127 into the slot's own range: with lo 0.2 and hi 0.8, position 0 gives
            // 0.2 and 127 gives 0.8.
            float const u = q.lo + (q.hi - q.lo) * static_cast<float>(pos) / 127.0f;
            switch (static_cast<QLinkTarget>(q.t)) {
                // The middle of the range is neutral: u of 0.5 gives 0 semitones, 0 gives -12 and
                // 1 gives +12.
                case QLinkTarget::PadTune: e.tu = (2.0f * u - 1.0f) * 12.0f; break;
                case QLinkTarget::PadCutoff: {
                    float const f = program->pads[static_cast<std::size_t>(pad)].fc;
                    // Puts the pad's cutoff on a logarithmic scale where 20 is 0 and 20000 is 1,
                    // since the divisor is the natural logarithm of 1000. The max keeps the
                    // logarithm from going below 0. The knob then shifts this value by up to half
                    // the scale.
                    float const c = std::clamp(std::log(std::max(f, 20.0f) / 20.0f) / 6.9077554f, 0.0f, 1.0f);
                    e.co = std::clamp(c + u - 0.5f, 0.0f, 1.0f);
                    break;
                }
                case QLinkTarget::PadAttack: e.at = u; break;
                case QLinkTarget::PadDecay: e.de = u; break;
                default: break;
            }
        }
    }
    sinkNoteOn(*track, program, e);
    // The route is filed under the pad, while the note in it may differ on a pitched program. A
    // release therefore needs just the pad index.
    if (pad >= 0 && pad < 128)
        fillRoute(pad, *track, program, e.n);
    return e;
}

void App::triggerEvent(NoteEvent const& event) {
    Track* track = engArmedTrack();
    if (!track)
        return;
    Program* program = padProgram(*track);
    sinkNoteOn(*track, program, event);
    // Here the route is filed under the event's note. A note of 128 or more has no slot, so
    // releasePad cannot end it.
    if (event.n < 128)
        fillRoute(event.n, *track, program, event.n);
}

// --- note repeat --------------------------------------------------------------------

App::RepeatBefore App::repeatBefore() const {
    // A snapshot for repeatBlock, which compares it with the sequencer after the block. It must be
    // taken before the sequencer advances, or loop ends and sequence changes could not be seen.
    RepeatBefore b;
    Sequencer const& s = sequencer_;
    b.stopped = transport_.state == 0 || s.countInLeft > 0;
    b.tick = s.tick;
    b.sequenceId = s.current ? s.current->id : 0;
    b.song = static_cast<bool>(s.songNext) || songPlayer_.project != nullptr;
    if (Sequence const* c = s.current) {
        double const end = barStart(*c, c->bars);
        double const loopEnd = barStart(*c, c->loopEnd);
        // The cycle ends at the loop end if a loop of positive length is on and no song plays.
        // Otherwise it is the end of the last bar.
        b.cycleEnd = !b.song && c->loop && loopEnd > barStart(*c, c->loopStart) ? loopEnd : end;
    }
    b.bpm = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    return b;
}

void App::repeatBlock(RepeatBefore const& before, unsigned frames, unsigned rate) {
    if (!engineParams_.repeatOn) {
        for (int pad = 0; pad < 16; ++pad) {
            endPadHold(pad);
            resetPadHold(pad);
        }
        return;
    }
    Sequencer const& s = sequencer_;
    double const r = rate ? static_cast<double>(rate) : 1.0;
    double const bpm = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    // The ticks one block covers: at 1920 ticks per second, 480 frames at 48000 make 19.2.
    double const spanAfter = ticksPerSecond(bpm) * frames / r;
    // With the transport stopped or counting in there is no moving position, so repeat runs on its
    // own clock. nrClock_ otherwise follows the sequencer, so the grid carries on from where
    // playback stopped.
    if (before.stopped || s.countInLeft > 0) {
        nrSpan(nrClock_, nrClock_ + spanAfter);
        nrClock_ += spanAfter;
        return;
    }
    double const from = std::max(before.tick, 0.0);
    double const after = std::max(s.tick, 0.0);
    double const spanBefore = ticksPerSecond(before.bpm) * frames / r;
    double const span = spanBefore > 0 ? spanBefore : spanAfter;
    double const end = before.cycleEnd;
    std::uint32_t const idNow = s.current ? s.current->id : 0;
    bool const switched = before.song || idNow != before.sequenceId;
    if (after >= from) {
        // A leap of more than about four blocks is a change of position, not playing time. Firing
        // across it would sound every grid line in between at once.
        if (!(after - from > 4 * spanAfter + 1))
            nrSpan(from, after);
    } else if (switched && end + 1 >= from && span + 1 >= end - from) {
        // The position went back because another sequence began. The rest of the old one is played
        // first, then the start of the new one, so no grid line at the seam is lost.
        nrSpan(from, std::max(end, from));
        if (transport_.state != 0) {
            // f is the share of the block that lies after the change: from 950, end 960 and a span
            // of 40 leave 10 ticks before it and f at 0.75, so the new part starts 30 ticks before
            // the present position.
            double const f = std::clamp(1.0 - (end - from) / std::max(span, 0.000000001), 0.0, 1.0);
            double const base = std::max(0.0, after - span * f);
            for (PadHold& h : holds_)
                if (h.releaseTick >= end)
                    h.releaseTick = h.releaseTick - end + base;
            nrSpan(base, after);
        }
    } else if (s.startFrame >= 0) {
        double const loopStart = playStartTick(s.current);
        double const length = playLengthTicks(s.current);
        double const loopEnd = loopStart + length;
        nrSpan(from, std::max(loopEnd, from));
        // Same sequence, back at its loop start. The shift stands between the two spans because
        // notes fired in the first may be due after the loop end, and the second counts from the
        // loop start.
        for (PadHold& h : holds_)
            if (h.releaseTick >= loopEnd)
                h.releaseTick -= length;
        nrSpan(loopStart, after);
    }
    nrClock_ = after;
}

void App::nrSpan(double from, double to) {
    EngineParams const& p = engineParams_;
    double const r = p.repeatInterval;
    // Written as negated tests so that NaN is refused along with empty spans and an interval of 0,
    // which would divide by zero below.
    if (!(to > from) || !(r > 0))
        return;
    // Releases due in this span go first. The span includes its start but not its end, so
    // adjoining spans do not handle the same tick twice.
    for (int pad = 0; pad < 16; ++pad) {
        double const e = holds_[static_cast<std::size_t>(pad)].releaseTick;
        if (e >= 0 && e >= from && e < to)
            endPadHold(pad);
    }
    double const o = p.repeatShift10;
    // One line more at each side, since swing can move a line up to half an interval later and
    // into this span. Lines that end up outside are skipped below.
    auto const first = static_cast<long long>(std::floor((from - o) / r)) - 1;
    auto const last = static_cast<long long>(std::ceil((to - o) / r)) + 1;
    bool const alg = swingAlgorithmSetting().load(std::memory_order_relaxed) == 1;
    for (long long j = first; j <= last; ++j) {
        double g = o + static_cast<double>(j) * r;
        // Every second line is swung. The test is != 0 because a negative odd j leaves -1 in C++.
        if ((j % 2) != 0 && !p.repeatTriplet) {
            double const sw = r / 10.0 * 0.5 * std::clamp(static_cast<double>(p.repeatSwing), 0.0, 1.0);
            // Swing moves in whole tens of ticks. With an interval of 120 and swing 0.25, sw is
            // 1.5: rounding delays the line by 20 ticks, the other setting by 10.
            double const offset = alg ? std::floor(sw + 0.0001) : std::round(sw);
            g += offset * 10.0;
        }
        if (g < from || g >= to)
            continue;
        for (int pad = 0; pad < 16; ++pad) {
            PadHold& h = holds_[static_cast<std::size_t>(pad)];
            if (!h.held)
                continue;
            double const e = g >= 0 ? g : h.releaseTick;
            // The previous stroke must end before the new one, because h.hit is about to be
            // overwritten and with it the only way to release that note.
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
            std::uint8_t const pressure = padPressure(pad);
            if (h.isPadPerform) {
                for (int n = 0; n < h.noteCount && n < 16; ++n) {
                    PPNote const& note = h.notes[static_cast<std::size_t>(n)];
                    std::uint8_t const v = p.repeatPadPerform && pressure ? pressure : note.velocity;
                    ppNoteOn(pad, note.note, v, g);
                }
                h.ppSounding = true;
            } else {
                // Pad pressure takes over as velocity once it is above 0; until then the strokes
                // keep the velocity of the press.
                std::uint8_t const v = pressure ? pressure : h.velocity;
                h.hit = unpackHit(padHit(pad, h.bank, v, wholeTick(g)));
            }
            // Each stroke sounds for three quarters of the interval: at 240 ticks it ends 180
            // after its line, which leaves a gap before the next.
            h.releaseTick = g + 0.75 * r;
        }
    }
}

// --- MIDI input to the pads ---------------------------------------------------------------

void App::midiPadIn(unsigned char const* bytes, int count) {
    if (count <= 0)
        return;
    MidiConfig const& m = engineParams_.midi;
    unsigned const s = bytes[0];
    midiChannel_ = static_cast<std::uint8_t>(s & 15u);
    if (s > 0xEF)
        return;
    int const filter = m.inChannel;
    bool const passes = filter == 0 || midiChannel_ + 1 == filter;
    unsigned const kind = s & 0xF0u;
    if (count >= 3) {
        int const note = bytes[1] & 127;
        // In MIDI a note-on with velocity 0 is a note-off, and many keyboards send it that way.
        bool const off = kind == 0x80 || (kind == 0x90 && bytes[2] == 0);
        if (off) {
            bool const sounds = midiPadOf_[static_cast<std::size_t>(note)] >= 0 ||
                                midiLastPadOf_[static_cast<std::size_t>(note)] >= 0;
            // A note that sounds from this channel is ended even if the channel filter or the pad
            // input was changed while the key was down. Otherwise it would hang.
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
        if (kind == 0xE0)
            pitchBend(bytes[1], bytes[2]);
    }
}

void App::pitchBend(unsigned char lsb, unsigned char msb) {
    Program const* program = engArmedProgram();
    if (!program || program->type != ProgramType::Keygroup)
        return;
    // Joins the two 7-bit halves and centres them: 64 and 0 give 0, 127 and 127 give 8191, 0 and 0
    // give -8192.
    int const b = (msb & 127) * 128 + (lsb & 127) - 8192;
    // The upper half is one step shorter than the lower, so each has its own divisor and both ends
    // reach exactly 1 in size.
    double const unit = b < 0 ? b / 8192.0 : b / 8191.0;
    double const semitones = unit * 12.0 * std::clamp(static_cast<double>(program->bend), 0.0, 1.0);
    sampler_.bendProgram = program->id;
    sampler_.bendSemitones = semitones;
    // Voices already sounding are retuned here; the two values stored above keep the bend in the
    // sampler. Twelve semitones double a voice's step.
    for (Voice& v : sampler_.voices)
        if (v.active && v.programId == program->id) {
            v.pitchOffset = semitones;
            v.step = v.rateRatio * std::exp2((semitones + v.pitch) / 12.0);
        }
}

void App::midiNote(int note, unsigned char velocity, bool on) {
    note &= 127;
    auto const n = static_cast<std::size_t>(note);
    double const at = midiMessageTime_ * 1e6;
    if (!on) {
        // Keys played through the last-pad mode are looked up first, whatever the mode is now, so
        // switching it off with a key down still ends that note.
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
    Track* track = engArmedTrack();
    Program* program = engArmedProgram();
    int pad = -1;
    if (track && program && program->type == ProgramType::Drum) {
        if (track->midiLastPad) {
            midiLastPadNote(note, velocity, true);
            return;
        }
        // The lowest pad with this note wins. A note that no pad has is ignored, while other
        // programs get their pad from the pitch.
        for (int i = 0; i < 128 && pad < 0; ++i)
            if (program->padNotes[static_cast<std::size_t>(i)] == note)
                pad = i;
        if (pad < 0)
            return;
    } else {
        pad = padOfPitchedNote(note);
    }
    // A second note-on without a note-off ends the first one, whose pad would otherwise be
    // forgotten when the table entry is replaced.
    if (midiPadOf_[n] >= 0)
        midiNote(note, 0, false);
    NoteEvent e = triggerPad(pad, velocity);
    midiPadOf_[n] = static_cast<std::int16_t>(pad);
    // Kept per key, so the note-off is recorded under the same note even if the armed program
    // changes before the key comes up.
    midiRecordedNote_[n] = static_cast<std::uint16_t>(trackNoteOfPad(program, pad));
    midiChannelOf_[n] = midiChannel_;
    if (recording()) {
        e.n = midiRecordedNote_[n];
        recordNoteOn(e, hitTick(static_cast<std::uint64_t>(at)));
    }
}

void App::releaseVoices(std::uint32_t owner, int pad, int note) {
    for (Voice& v : sampler_.voices)
        if (v.active && v.owner == owner && v.tag == pad && v.note == note) {
            v.held = false;
            if (v.trigger == 2)
                v.release();
        }
}

void App::midiLastPadNote(int note, unsigned char velocity, bool on) {
    note &= 127;
    auto const n = static_cast<std::size_t>(note);
    double const at = midiMessageTime_ * 1e6;
    if (on) {
        Track* track = engArmedTrack();
        if (!track)
            return;
        int const pad = std::clamp(lastPad_, 0, 127);
        if (midiLastPadOf_[n] >= 0)
            midiLastPadNote(note, 0, false);
        midiTrackOf_[n] = track->id;
        midiChannelOf_[n] = midiChannel_;
        NoteEvent e;
        e.n = static_cast<std::uint16_t>(pad);
        e.v = velocity;
        // Key 60 plays the pad at its own pitch, 72 an octave up and 48 an octave down.
        e.tu = static_cast<float>(note - 60);
        // Taken before the trigger, so voices with a higher serial are the ones it started. They
        // are marked with the key, which releaseVoices later uses to find them.
        std::uint64_t const before = sampler_.voiceSerial;
        triggerEvent(e);
        for (Voice& v : sampler_.voices)
            if (v.active && v.serial > before)
                v.note = static_cast<std::uint16_t>(note);
        midiLastPadOf_[n] = static_cast<std::int16_t>(pad);
        // Counts the keys that hold this pad. All of them share one route, so it is released when
        // the last key comes up, and the earlier ones end just their own voices.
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
    if (held > 0 && --held == 0)
        releasePad(pad);
    if (recording())
        recordNoteOff(static_cast<unsigned short>(pad), hitTick(static_cast<std::uint64_t>(at)));
}

}  // namespace orvl
