/*
 * Keeps the transport in step with an outside clock or time code, and makes the clock or time code
 * that is sent out. Incoming messages locate, start and stop the sequencer and feed the followers.
 * Once a block, the position the clock implies is compared with the ticks played, and either the
 * tempo is bent or the position jumps; the outgoing messages are then placed from the resulting
 * tempo.
 */
#include "sequencer/MidiSyncState.h"

#include <algorithm>
#include <cmath>

#include "sequencer/TimeBase.h"

namespace orvl {

namespace {

constexpr std::uint8_t kStart = 0xFA;
constexpr std::uint8_t kContinue = 0xFB;
constexpr std::uint8_t kStop = 0xFC;
constexpr std::uint8_t kClock = 0xF8;
constexpr std::uint8_t kSongPosition = 0xF2;
constexpr double kTicksPerClock = kTicksPerQuarter / 24.0;

double configuredStart(MidiConfig const& m) {
    return MtcIn::seconds(m.mtcStartH, m.mtcStartM, m.mtcStartS, m.mtcStartF, std::clamp(m.mtcRate, 0, 3));
}

}  // namespace

void MidiSyncState::block(unsigned frames, unsigned sampleRate) {
    Transport& transport = in_.transport;
    Sequencer& seq = *transport.sequencer;
    MidiSyncState& y = *this;
    MidiConfig const& m = in_.midi;
    double const now = this->now();
    double const heard = static_cast<double>(in_.blockTimeUs) / 1e6;
    // A count-in counts as stopped, so no Start, clock or time code begins until it is over.
    auto running = [&] { return transport.state != 0 && !(seq.countInLeft > 0); };

    bool run = running();
    if (!run && y.clockIn.running) {
        y.clockIn.running = false;
        seq.syncTempo = 0;
    }
    if (run && y.clockIn.running && m.syncIn == 1) {
        if (y.clockIn.lastClockTime <= 0 || now - y.clockIn.lastClockTime > 0.5) {
            y.clockIn.running = false;  // the master went quiet: back to our own tempo
            seq.syncTempo = 0;
        } else if (y.clockIn.count > 0) {
            double f = y.clockIn.tempo();
            if (!(f > 0))
                f = tempoAt(*seq.project, seq.current, seq.tick);
            double const g = ticksPerSecond(f);
            // The latest clock stands for count - 1 whole clocks, since the first one falls on the
            // start itself. The time passed since then adds at most one clock, so a late clock
            // cannot push the target further, and the last term looks ahead to when the block is
            // heard.
            double const expected = static_cast<double>(y.clockIn.count - 1) * kTicksPerClock +
                                    std::min(kTicksPerClock, g * std::max(0.0, now - y.clockIn.lastClockTime)) +
                                    g * std::max(0.0, heard - now);
            double const d = expected - y.playedTicks;
            // Only a lag is made up by a jump; being ahead is worked off by slowing down. A
            // sixteenth is 240 ticks in the song position arithmetic, so 160 is two thirds of one.
            if (d > 160) {
                double t = seq.tick + d;
                if (Sequence const* c = seq.current) {
                    double lo = 0;
                    double hi = barStart(*c, c->bars);
                    if (c->loop) {
                        lo = barStart(*c, c->loopStart);
                        hi = barStart(*c, c->loopEnd);
                    }
                    if (hi > lo && t >= hi)
                        t = lo + std::fmod(t - lo, hi - lo);
                }
                seq.locate(std::max(t, 0.0), seq.runTick + d);
                y.playedTicks = expected;
                seq.syncTempo = f;
            } else if (g > 0) {
                // Removes the distance in about 0.08 s of play; never moves back.
                seq.syncTempo = f * (1.0 + std::clamp(d / g / 0.08, -0.3, 0.3));
            }
        }
    } else if (run && y.clockIn.running) {
        y.clockIn.running = false;
        seq.syncTempo = 0;
    }
    if (m.syncIn == 2 && y.mtcInSeen && now - y.lastMtcTime > 0.3) {
        y.mtcInSeen = false;
        seq.tempoFactor = 1.0;
        if (transport.state != 0)
            stopTransport();
        run = running();  // the Stop goes out in this block
    }

    y.syncBytes.clear();
    double const bpm = seq.syncTempo > 0 ? seq.syncTempo : seq.currentBpm();
    auto stopOutput = [&] {
        if (y.endOutput())
            appendTimed(y.syncBytes, 0, &kStop, 1);
    };
    auto clocks = [&] {
        if (!(bpm > 0) || sampleRate == 0 || frames == 0)
            return;
        // c is clocks per sample. At 120 BPM and 48000 Hz it is 0.001, so from phase 0.7 a block
        // of 512 samples ends at 1.212 and clock 1 lands at offset 300. A clock exactly on the end
        // is left to the next block, which keeps it from going out twice.
        double const c = bpm / 60.0 * 24.0 / sampleRate;
        double const end = y.clockPhase + c * frames;
        for (; y.nextClock < end; y.nextClock += 1) {
            double const at = std::max(0.0, (y.nextClock - y.clockPhase) / c);
            auto const offset = static_cast<std::uint32_t>(std::min(static_cast<double>(frames - 1), at));
            appendTimed(y.syncBytes, offset, &kClock, 1);
        }
        y.clockPhase = end;
    };

    if (m.syncOut == 2) {
        double const w = secondsTo(*seq.project, seq.current, seq.tick);
        double const start = configuredStart(m);
        auto const rate = static_cast<std::uint32_t>(std::clamp(m.mtcRate, 0, 3));
        if (start != y.mtcOut.startSeconds || rate != y.mtcOut.rateCode) {
            y.mtcOut.startSeconds = start;
            y.mtcOut.rateCode = rate;
            y.mtcOut.started = false;
        }
        if (run && !y.syncRunning) {
            if (bpm > 0) {
                y.mtcOut.fullFrame(w, y.syncBytes);
                if (sampleRate)
                    y.mtcOut.quarterFrames(w, frames, sampleRate, y.syncBytes);
            }
            y.syncRunning = true;
        } else if (run) {
            if (bpm > 0 && sampleRate) {
                if (!y.mtcOut.started)
                    y.mtcOut.fullFrame(w, y.syncBytes);
                y.mtcOut.quarterFrames(w, frames, sampleRate, y.syncBytes);
            }
        } else if (y.syncRunning) {
            stopOutput();
        }
    } else if (m.syncOut == 1) {
        if (run && !y.syncRunning) {
            if (seq.tick < 1) {
                appendTimed(y.syncBytes, 0, &kStart, 1);
                y.clockPhase = y.nextClock = 0;
            } else {
                // The pointer can name only whole sixteenths, so the next one is sent and the
                // clocks wait for it: at 1.25 sixteenths p is 2, the phase starts at -4.5 and
                // clock 0 goes out 4.5 clocks later. 16383 is the largest value its two 7-bit
                // bytes can carry.
                double const sixteenths = seq.tick * 4.0 / kTicksPerQuarter;
                double const p = std::clamp(std::ceil(sixteenths - 1e-9), 0.0, 16383.0);
                auto const pos = static_cast<unsigned>(p);
                std::uint8_t const spp[3] = {kSongPosition, static_cast<std::uint8_t>(pos & 0x7F),
                                             static_cast<std::uint8_t>(pos >> 7)};
                appendTimed(y.syncBytes, 0, spp, 3);
                appendTimed(y.syncBytes, 0, &kContinue, 1);
                // The clock runs up to the sixteenth the pointer names.
                y.clockPhase = -6.0 * (p - sixteenths);
                y.nextClock = std::max(0.0, std::ceil(y.clockPhase - 1e-9));
            }
            y.clockOutStarted = true;
            y.syncRunning = true;
            clocks();
        } else if (run) {
            if (y.clockOutStarted)
                clocks();
        } else if (y.syncRunning) {
            stopOutput();
        }
    } else {
        // Tracks the transport while no output is chosen, so that choosing one in mid-play is not
        // taken for a start.
        y.syncRunning = run;
    }

    // The next block holds this against the clock's position; it uses the bent tempo, so that
    // corrections count as played.
    if (run && sampleRate)
        y.playedTicks += ticksPerSecond(bpm) * frames / sampleRate;
}

void MidiSyncState::mtcTime(double seconds, bool running) {
    Transport& transport = in_.transport;
    Sequencer& seq = *transport.sequencer;
    MidiSyncState& y = *this;
    Project const& p = *seq.project;
    double const f = tempoAt(p, seq.current, seq.tick);
    double const g = ticksPerSecond(f);
    if (!(g > 0))
        return;
    double a = seconds - configuredStart(in_.midi);
    if (a < 0) {
        // Before the start time: rewind, unless we are playing.
        if (transport.state != 0)
            return;
        seq.locate(0, 0);
        return;
    }
    // The master moves on between the message and the moment this block is heard, so that time is
    // added, up to 0.1 s. A full frame names a standing position and needs none.
    if (running)
        a += std::clamp(static_cast<double>(in_.blockTimeUs) / 1e6 - in_.midiMessageTime, 0.0, 0.1);

    double t = ticksAt(p, seq.current, a);
    double r = t;
    if (Sequence const* c = seq.current) {
        double const lo = barStart(*c, c->loopStart);
        double const hi = barStart(*c, c->loopEnd);
        if (c->loop && lo < hi) {
            double const s0 = secondsTo(p, c, lo);
            double const s1 = secondsTo(p, c, hi);
            if (s1 > s0 && a >= s1) {
                // Folding is done in seconds, since the tempo may change inside the loop. For a
                // loop from 0 to 4 s at a steady 1920 ticks a second, a = 9 gives passes = 1, t =
                // 1920 and r = 7680 + 7680 + 1920 = 17280, the ticks run without folding.
                double const passes = std::floor((a - s1) / (s1 - s0));
                t = ticksAt(p, c, s0 + std::fmod(a - s0, s1 - s0));
                r = hi + passes * (hi - lo) + (t - lo);
            }
        }
    }
    y.lastMtcTime = now();

    if (!running) {
        if (transport.state == 0)
            seq.locate(t, r);
        return;
    }
    if (transport.state != 0) {
        y.mtcInSeen = true;
        // In seconds, positive when we are behind. Up to 0.1 s is corrected by tempo, so the
        // factor stays within 0.95 to 1.05: 40 ms behind gives 1.02.
        double const drift = (t - seq.tick) / g;
        if (std::fabs(drift) > 0.1) {
            seq.locate(t, r);
            seq.tempoFactor = 1.0;
        } else {
            // Catches up half a second per second of offset.
            double const k = 1.0 + 0.5 * drift;
            seq.tempoFactor = k > 0 ? k : 1.0;
        }
        return;
    }
    seq.locate(t, r);
    std::uint8_t const kind = in_.recState;
    if (kind == 1 || kind == 2) {
        transport.record(kind == 2, false);
    } else {
        transport.state = 1;
        seq.transportKind = 1;
        transport.startSequencer();
    }
    y.mtcInSeen = true;
    seq.tempoFactor = 1.0;
}

bool MidiSyncState::in(unsigned char const* bytes, int count) {
    Transport& transport = in_.transport;
    Sequencer& seq = *transport.sequencer;
    if (count <= 0)
        return false;
    std::uint8_t const s = bytes[0];
    int const mode = in_.midi.syncIn;
    MidiSyncState& y = *this;
    if (s >= 0xF2 && s <= 0xFC) {
        if (mode != 1)
            return true;
        switch (s) {
        case kClock:
            if (y.clockIn.clock(in_.midiMessageTime) && transport.state == 0)
                start();
            break;
        case kSongPosition:
            if (count >= 3 && transport.state == 0) {
                // The low seven bits come first: 0x10, 0x01 is 1 * 128 + 16 = 144 sixteenths, thus
                // tick 34560 before loop folding, and clock 864. The count is kept for the
                // Continue that follows.
                int const p = (bytes[2] & 0x7F) * 128 + (bytes[1] & 0x7F);
                seq.locate(inLoop(p * 240.0), -1);
                y.clockIn.count = p * 6;
            }
            break;
        case kStart:
            y.clockIn.count = 0;
            y.playedTicks = 0;
            seq.locate(0, 0);
            // Nothing is started yet; the next clock does that, so that the first tick falls on
            // the master's first clock.
            y.clockIn.startPending = true;
            y.clockIn.running = false;
            break;
        case kContinue:
            // The count was set by a song position or left standing by Stop. The next clock raises
            // it by one, and as block() takes count - 1, the expected position then begins at
            // exactly these ticks.
            y.playedTicks = static_cast<double>(y.clockIn.count) * kTicksPerClock;
            if (transport.state == 0)
                seq.locate(inLoop(y.playedTicks), -1);
            y.clockIn.startPending = true;
            y.clockIn.running = false;
            break;
        case kStop:
            y.clockIn.startPending = false;
            y.clockIn.running = false;
            if (transport.state != 0)
                stopTransport();
            seq.syncTempo = 0;
            break;
        default: break;
        }
        return true;
    }
    if (s == 0xF0 || s == 0xF1) {
        if (mode != 2)
            return true;
        double secs = 0;
        if (s == 0xF1 && count >= 2 && y.mtcIn.quarterFrame(bytes[1], secs))
            mtcTime(secs, true);
        else if (s == 0xF0 && y.mtcIn.fullFrame(bytes, count, secs))
            mtcTime(secs, false);
        return true;
    }
    return false;
}

void MidiSyncState::start() {
    Transport& transport = in_.transport;
    Sequencer& seq = *transport.sequencer;
    std::uint8_t const kind = in_.recState;
    if ((kind == 1 || kind == 2) && transport.state != 2) {
        transport.state = 2;
        seq.transportKind = 2;
        Sequence const* c = seq.current;
        if (c && c->id != 0) {
            transport.recorder->sequenceId = c->id;
            transport.recorder->trackIndex = transport.armedTrack;
        }
        int const t = transport.armedTrack;
        // Stays 0 unless replace is armed and the armed track exists in the current sequence.
        seq.replaceTrackId =
            kind == 2 && c && t >= 0 && static_cast<std::size_t>(t) < c->tracks.size() ? c->tracks[static_cast<std::size_t>(t)].id : 0;
        transport.startSequencer();
    } else if (kind == 0 && transport.state == 0) {
        transport.state = 1;
        seq.transportKind = 1;
        transport.startSequencer();
    }
}

// A loop from 3840 to 7680 turns 9000 into 5160; positions before the loop's end are kept, and a
// loop without length is ignored.
double MidiSyncState::inLoop(double tick) const {
    double t = tick;
    if (Sequence const* s = in_.transport.sequencer->current; s && s->loop) {
        double const a = barStart(*s, s->loopStart);
        double const b = barStart(*s, s->loopEnd);
        if (a < b && t >= b)
            t = a + std::fmod(t - a, b - a);
    }
    return t > 0 ? t : 0.0;
}

bool MidiSyncState::endOutput() {
    // Read before it is cleared, so a second call returns false and the Stop is not sent twice.
    bool const stopDue = clockOutStarted;
    clockOutStarted = false;
    syncRunning = false;
    mtcOut.started = false;
    return stopDue;
}

// Leaves the outgoing side alone: the follower's state and the two tempo corrections it applies to
// the sequencer are what is cleared.
void MidiSyncState::resetFollow() {
    Sequencer& seq = *in_.transport.sequencer;
    clockIn.reset();
    mtcInSeen = false;
    playedTicks = 0;
    seq.syncTempo = 0;
    seq.tempoFactor = 1.0;
}

}  // namespace orvl
