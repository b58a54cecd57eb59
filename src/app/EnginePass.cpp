// The engine's audio entries (the audio thread, under the engine mutex): the
// pass with its commands, pad hits and MIDI input, the period's render, and
// the input's feed.

#include <algorithm>
#include <cmath>

#include "app/Engine.h"
#include "screens/sample/SampleRecorder.h"
#include "sequencer/TimeBase.h"

namespace orvl {

// --- MIDI in ----------------------------------------------------------------------

void Engine::drainMidiIn() {
    // Port 1 listens to bit 1 of a packet's mask, and any other setting to bit 0. Packets without
    // that bit are consumed and ignored.
    int const port = params_.midi.port;
    auto deliver = [this](std::uint8_t const* b, int n) {
        deliverMidi(b, n);
    };
    link_.midiIn.drain([&](MidiPacket const& p) {
        if (!(port == 1 ? (p.portMask & 2u) : (p.portMask & 1u)))
            return;
        // Both times are set before the bytes are parsed, so messages completed by this packet are
        // handled with its time, here in seconds: 1500000 becomes 1.5.
        lastMidiInUs_.store(p.timeUs, std::memory_order_relaxed);
        midiMessageTime_ = static_cast<double>(p.timeUs) / 1e6;
        for (int i = 0; i < p.count && i < MidiPacket::kBytes; ++i)
            midiParser_.feed(p.bytes[i], deliver);
    });
}

void Engine::deliverMidi(std::uint8_t const* bytes, int count) {
    if (count <= 0)
        return;
    MidiConfig const& m = params_.midi;
    if (m.thru) {
        // A port mask rather than an index: 2 is bit 1, 1 is bit 0, matching the input's choice.
        // Long messages leave in pieces, 70 bytes as 32, 32 and 6.
        int const ports = m.port == 1 ? 2 : 1;
        for (int at = 0; at < count; at += 32)
            midiOutRef_.sendRaw(ports, bytes + at, std::min(32, count - at));
    }
    // The low four bits of the status byte count channels from 0 and the setting from 1, with 0
    // accepting every channel: status 0x93 matches setting 4.
    bool const onChannel = m.inChannel == 0 || static_cast<int>(bytes[0] & 15u) + 1 == m.inChannel;
    // Only the latest request is held, so a second program change replaces one not yet picked up.
    // The message still goes on to the sync and the pads below.
    if (m.programChange && count == 2 && (bytes[0] & 0xF0u) == 0xC0u && onChannel)
        programChangeRequest.store(bytes[1], std::memory_order_relaxed);
    // The sync sees each message first, and the pads get only what it did not take.
    if (sync_.in(bytes, count))
        return;
    pads_.midiPadIn(bytes, count);
}

// --- audio input ------------------------------------------------------------------

void Engine::sizeInputHistory() {
    // At 44100 Hz this is 1102500 frames. The size follows the rate at the time of the call, so a
    // later change of rate needs another call.
    auto const frames = static_cast<std::uint64_t>(25.0 * static_cast<double>(engineRate.load()));
    taps.sizeHistory(frames);
}

void Engine::feedInput(std::uint8_t source, float const* left, float const* right, int frames) noexcept {
    locks_.lockEngineTimed();
    // Frames from an input other than the chosen one are ignored, as is a read without a left
    // channel. Source 3 is handled as mono: left serves both sides of the monitor and scope, and
    // the recorder gets no right channel.
    if (source == params_.recordInput && left) {
        taps.writeHistory(left, right, frames);
        if (params_.monitoring && frames > 0)
            taps.addThru(left, source == 3 ? left : (right ? right : left), frames);
        if (takeArmed_.load(std::memory_order_acquire) && frames > 0)
            takes_.write(left, source == 3 ? nullptr : right, frames, nowUs());
        if (params_.monitoring && frames > 0)
            taps.writeScope(left, source == 3 ? left : (right ? right : left), frames);
    }
    locks_.engineMutex.unlock();
}

void Engine::drainPadHits() {
    // Each hit keeps the time its reader thread gave it, not the time of this pass.
    link_.padHits.drain([this](PadHit const h) {
        if (h.down)
            pads_.padSoundDown(h.pad, h.velocity, h.timeUs);
        else
            pads_.padSoundUp(h.pad, h.timeUs);
    });
}

// --- the pass -----------------------------------------------------------------------

void Engine::advance(unsigned frames, unsigned rate) noexcept {
    locks_.lockEngineTimed();
    if (!asyncEngine_) {
        // The UI lock is taken inside the engine mutex here and again at the end of the pass. Code
        // needing both must keep that order, or the two threads could deadlock.
        AppReadLock hold(locks_);
        params_ = inPlaceParams_();
    }
    runCommands();
    unsigned const r = rate ? rate : 1;
    int const delay = audioPass.outputDelayFrames.load(std::memory_order_relaxed);
    // The block's time is moved on by the output delay, with a negative delay counted as 0: 480
    // frames at 48000 Hz add 10000 microseconds. The cast widens the product before it can
    // overflow.
    blockTime_ = nowUs() + static_cast<std::uint64_t>(delay > 0 ? delay : 0) * 1000000u / r;

    drainPadHits();
    drainMidiIn();
    pads_.runPendingNotes(frames);
    syncBlock(frames, rate);
    // Taken before the sequencer moves on, and handed to repeatBlock after it, so the repeats can
    // work from the state at the block's start.
    PadPlayer::RepeatBefore const repeat = pads_.repeatBefore();

    // Remembered because process may move to another sequence. The comparison after it is what
    // redirects the recorder.
    std::uint32_t const idBefore = sequencer_.current ? sequencer_.current->id : 0;
    if (transport_.state != 0) {
        EventSink* sink = &routing_;
        if (params_.erasing()) {
            // Cleared first, so a missing sequence or a track index out of range leaves 0 instead
            // of the previous pass's track.
            eraseSink_.trackId = 0;
            int const ti = params_.armedTrack;
            if (Sequence const* s = engineSide().findSequence(params_.armedSequenceId))
                if (ti >= 0 && static_cast<std::size_t>(ti) < s->tracks.size())
                    eraseSink_.trackId = s->tracks[static_cast<std::size_t>(ti)].id;
            sink = &eraseSink_;
        }
        sequencer_.process(frames, r, *sink);
        transport_.framesRun += frames;
        // A take armed to start with the sequence starts where its first frame is captured.
        if (sequencer_.startFrame >= 0 && takeArmed_.load(std::memory_order_acquire)) {
            // Input frames arrive late by the round trip, while the engine's own output (input 2)
            // has no such delay. A start at frame 100 with a trip of 300 gives 400.
            int const trip =
                params_.recordInput == 2 ? 0 : audioPass.roundTripFrames.load(std::memory_order_relaxed);
            takes_.sequenceStarted(static_cast<std::uint32_t>(sequencer_.startFrame + std::max(trip, 0)));
        }

        // Stopping goes through the same sink the block used, so an erasing pass also ends through
        // the erase sink. A count-in still pending is cancelled with it.
        if (!sequencer_.playing) {
            // The sequence or the song ran out.
            transport_.stop(*sink);
            if (transport_.countInPending) {
                transport_.countInPending = false;
                sequencer_.countInClicks = false;
            }
        } else if (transport_.countInPending && !(sequencer_.countInLeft > 0)) {
            transport_.countInPending = false;
            sequencer_.countInClicks = false;
        }
        // Sample recording synced to the sequence joins with the sample recorder.
        Sequence const* now = sequencer_.current;
        std::uint32_t const idNow = now ? now->id : 0;
        // Notes recorded so far are flushed into the old sequence before the recorder is pointed
        // at the new one; the reverse order would mix the two up.
        if (idNow != idBefore) {
            if (recorder_.sequenceId != 0) {
                double const t = sequencer_.tick;
                recorder_.flush(t > 0 ? static_cast<unsigned>(t) : 0);
            }
            if (transport_.state == 2 && idNow != 0) {
                recorder_.sequenceId = idNow;
                recorder_.trackIndex = transport_.armedTrack;
            }
        }
        sampler_.sequence = now;
        // Checked after the stop above, so a song that ran out in this block is ended in the same
        // pass.
        if (transport_.state == 0 && (sequencer_.songNext || songPlayer_.project))
            endSong();
    }
    pads_.repeatBlock(repeat, frames, r);
    if (!asyncEngine_) {
        AppReadLock hold(locks_);
        inPlaceEvents_();
    }
    locks_.engineMutex.unlock();
}

void Engine::renderPeriod(float* left, float* right, int frames, float* const* usbOut) noexcept {
    locks_.lockEngineTimed();
    // Releases the mutex on leaving the function, so the status at the end is still written under
    // it.
    struct Unlock {
        EngineMutex& m;
        ~Unlock() { m.unlock(); }
    } const unlock{locks_.engineMutex};
    Sequencer const& s = sequencer_;
    sampler_.sequence = s.current;
    sampler_.playing = s.playing;
    // Whole ticks only, and a position before the start counts as beat 0.
    sampler_.songBeats = s.tick < 0 ? 0.0 : std::floor(s.tick) / kTicksPerQuarter;
    sampler_.sigNum = s.current ? s.current->num : 4;
    sampler_.sigDen = s.current ? s.current->den : 4;
    // The program screens' chosen program, else the armed track's: the Main screen meters its pads.
    std::uint32_t const shown =
        params_.chosenProgramId != 0 ? params_.chosenProgramId : params_.armedProgramId;
    // The meters are emptied on a change of program, so the old program's levels do not show on
    // the new one's pads.
    if (shown != sampler_.shownProgram) {
        sampler_.shownProgram = shown;
        sampler_.chanMetersA.fill({});
        sampler_.chanMetersB.fill({});
    }
    // A tempo from the sync wins over the sequencer's own whenever it is above 0.
    sampler_.tempo = s.syncTempo > 0 ? s.syncTempo : s.currentBpm();
    float* shifted[16];
    // With blocks of 256, a period of 600 frames is rendered as 256, 256 and 88. The USB pointers
    // are moved along by the same offset.
    for (int off = 0; off < frames; off += Sampler::kBlock) {
        if (usbOut)
            for (int c = 0; c < 16; ++c)
                shifted[c] = usbOut[c] + off;
        sampler_.renderBlock(left + off, right + off, std::min(Sampler::kBlock, frames - off),
                             usbOut ? shifted : nullptr);
    }
    // The input heard through; emptied even by an empty period.
    taps.mixThru(left, right, frames);
    // Recording the engine's own output: its frames go into the input history.
    if (params_.recordInput == 2)
        taps.writeHistory(left, right, frames);
    // Runs after the input was mixed in, so a recording of the output includes what is monitored.
    if (params_.recordInput == 2 && frames > 0 && takeArmed_.load(std::memory_order_acquire))
        takes_.write(left, right, frames, nowUs());
    unsigned const rate = sampler_.rate ? sampler_.rate : 1;
    if (rate != peakRate_) {
        peakRate_ = rate;
        // The factor per frame that makes a peak fall by 60 dB in one second: multiplied rate
        // times it gives 0.001. Kept until the rate changes, which spares a pow in each period.
        peakFall_ = static_cast<float>(std::pow(10.0, -3.0 / rate));
    }
    // The peaks start from the last period's values, so the fall runs on smoothly across periods.
    float pl = audioPass.outPeakL.load(std::memory_order_relaxed);
    float pr = audioPass.outPeakR.load(std::memory_order_relaxed);
    for (int f = 0; f < frames; ++f) {
        float const l = std::fabs(left[f]);
        float const r = right ? std::fabs(right[f]) : l;
        pl = l >= pl ? l : pl * peakFall_;  // a steady level holds instead of flickering
        pr = r >= pr ? r : pr * peakFall_;
    }
    audioPass.outPeakL.store(pl, std::memory_order_relaxed);
    audioPass.outPeakR.store(pr, std::memory_order_relaxed);
    audioPass.periodCount.fetch_add(1, std::memory_order_relaxed);
    writeStatus();
}

}  // namespace orvl
