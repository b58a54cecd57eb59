// Filling a voice record for one layer of a hit: region, loop and tail,
// velocity, pitch and warp, both envelopes and the filter.

#include <algorithm>
#include <cmath>

#include "engine/Voice.h"
#include "engine/WarpStretch.h"
#include "model/PadCutoff.h"
#include "model/Sample.h"

namespace orvl {

namespace {

// Envelope times run 1 ms to 30 s over 0..1.
double timeOf(double x) { return std::pow(30000.0, x) / 1000.0; }

// Times in seconds, the unit the envelopes' begin calls receive them in.
struct EnvTimes {
    float attack, hold, decay;
};

// AD envelopes of One Shot pads: with Decay From End the decay ends where
// the sample does.
EnvTimes adTimes(Envelope const& e, EnvTimes t, double playSec, float& sustain, std::uint32_t rate) {
    // Other envelopes pass through untouched. An AD envelope gets its sustain forced to 0 through
    // the reference, with or without Decay From End.
    if (!e.ad)
        return t;
    sustain = 0.0f;
    if (e.decayFromEnd && playSec > 0.0) {
        double const a = t.attack, d = t.decay;
        // Attack keeps its length and the rest is fitted to the play time. With attack 0.1 s and
        // play time 0.4 s, a decay of 0.5 s is cut to 0.3 s; with a decay of 0.2 s and play time 1
        // s, a hold of 0.7 s fills the gap. The min leaves a decay of at least one output frame
        // even when the attack outlasts the sample.
        if (playSec < a + d) {
            t.hold = 0.0f;
            t.decay = static_cast<float>(playSec - std::min(a, playSec - 1.0 / rate));
        } else {
            t.hold = static_cast<float>(playSec - a - d);
        }
    }
    return t;
}

}  // namespace

// Clears the unit's flag before dropping the pointer, since the pointer is the voice's only way
// back to it. Does nothing harmful when the voice holds no unit.
void Voice::releaseStretcher() noexcept {
    if (stretcher)
        stretcher->inUse = false;
    stretcher = nullptr;
}

// Returns false, with the slot inactive and audio null, when there is nothing to play. The order
// matters: region and velocity fix the span, pitch and warp fix the step, the two give the play
// time the envelopes need, and the stretcher is primed last because that already reads the sample.
bool Voice::startLayer(SampleAudio const& in, Layer const& layer, Pad const& pad, unsigned char vel, int pitchNote,
                  unsigned rateOut, unsigned short key, unsigned program, std::uint64_t hitSerial,
                  PlayRegion const& region, LoopMode mode, bool padBus, float tune, float cutoffIn, float attackIn,
                  float decayIn, WarpPlay const* warp) noexcept {
    releaseStretcher();  // a stolen slot hands its unit back to the pool
    sampleId = layer.sample;
    velocity = vel;
    note = tag = key;
    programId = program;
    audio = &in;
    trigger = pad.trig;
    muteGroup = pad.mg;
    serial = hitSerial;
    // A rate of 0 on either side gives a step of 0: a voice that would never end.
    if (in.channels == 0 || in.rate == 0 || rateOut == 0) {
        audio = nullptr;
        active = false;
        return false;
    }
    double const frames = static_cast<double>(in.frames());
    // An end of 0 means the whole sample, and an end past the last frame is cut back to it. The
    // end is exclusive.
    double const e = region.end != 0 && static_cast<double>(region.end) < frames ? static_cast<double>(region.end)
                                                                                : frames;
    double const s0 = static_cast<double>(region.start);
    if (s0 >= e) {
        audio = nullptr;
        active = false;
        return false;
    }
    double const outRateD = rateOut;

    // Loop and tail.
    reverse = layer.rev;
    forward = !reverse;
    end = e;
    regionStart = start = s0;
    // Kept within the region and at least one frame before its end, so a loop is never empty.
    double const lp = std::min(std::max(static_cast<double>(region.loopStart), s0), e - 1.0);
    loopPoint = lp;
    tailEnd = e;
    tailReverse = false;
    tailArmed = false;
    fadeGain = 1.0f;
    fadeStep = 0.0f;
    tailFrames = 0;
    xfade = 0.0;
    // These two triggers ignore the requested loop mode; only the tail below can still turn them
    // around.
    if (pad.trig == 0 || pad.trig == 1) {
        loopMode = 0;
        turnForward = reverse;
    } else {
        loopMode = mode;
        if (mode == 1) {
            turnForward = !reverse;
            double x = static_cast<double>(region.shape.xf);
            // The crossfade must stay shorter than both the audio before the loop point and the
            // loop itself. With the loop point at 100, the end at 1000 and 300 frames asked for, m
            // is 100 and the fade becomes 99.
            double const m = std::min(lp, e - lp);
            if (x != 0.0 && x >= m)
                x = m > 0.0 ? m - 1.0 : 0.0;
            xfade = std::max(x, 0.0);
        } else {
            turnForward = reverse;
        }
    }
    xfadeSCurve = region.shape.xft == 0;
    if (loopMode == 0 && region.shape.tl > 0.0f) {
        loopMode = 2;
        double const ts = region.shape.ts;
        // Length of the stretch at the region's edge that the tail replays, 4 ms to 1 s on a
        // squared scale. A ts of 0.5 gives 253 ms, or 11157 frames at 44100 Hz.
        double const zone = std::floor((4.0 + 996.0 * ts * ts) * in.rate * 0.001);
        if (!reverse) {
            loopPoint = std::max(s0, e - zone);
            turnForward = false;
        } else {
            // A reversed read reaches the region's start last, so the zone lies there and the turn
            // goes forward.
            tailReverse = true;
            tailEnd = std::min(e, s0 + std::max(zone, 1.0));
            loopPoint = s0;
            turnForward = true;
        }
        tailArmed = true;
        double const tl = region.shape.tl;
        // Counted in output frames, unlike the zone, so pitch does not change how long the tail
        // lasts.
        tailFrames = std::max<std::int32_t>(
            1, static_cast<std::int32_t>(std::lround((4.0 + 4996.0 * tl * tl) * outRateD * 0.001)));
    }

    // Velocity to start and level.
    double const f = vel / 127.0;
    // Softer hits start later: at velocity 64 with velStart 1, a region of 1000 frames is entered
    // 496 frames in. regionStart keeps the unshifted value.
    if (pad.velStart > 0.0f && start < end)
        start += std::round((end - start) * (1.0 - f) * pad.velStart);
    pos = reverse ? end - 1.0 : start;
    // velLvl blends between a fixed level (0) and one proportional to velocity (1).
    float const g = 1.0f - pad.velLvl + pad.velLvl * static_cast<float>(f);
    // With padBus set, the pad's own level and pan are left out here.
    gain = padBus ? layer.gain * g : layer.gain * pad.level * g;
    pan = std::clamp((padBus ? 0.0f : pad.pan) + layer.pan, -1.0f, 1.0f);

    // Pitch, rate and warp.
    double p = layer.cents / 100.0 + layer.semitone + (pitchNote - 60);
    if (tune != -1000.0f)
        p += tune;
    baseRatio = rateRatio = static_cast<double>(in.rate) / outRateD;
    warpRatio = 1.0;
    warpCarry = 0.0;
    warpResample = warpSync = exhausted = false;
    drainFrames = 0;
    if (warp) {
        warpSync = warp->bpmSync;
        warpRatio = std::clamp(warp->ratio, 0.125, 8.0);
        warpBpm = warp->sampleBpm;
        warpStretch = warp->stretch;
        // Without a free unit the warp falls back to resampling, where length and pitch change
        // together: a ratio of 2 halves the step.
        if (warp->pitchMode || !warp->stretcher || warp->stretcher->inUse) {
            warpResample = true;
            rateRatio = baseRatio / warpRatio;
        } else {
            stretcher = warp->stretcher;
            // Claimed at once, so that the next voice to start sees the unit as taken;
            // releaseStretcher undoes it.
            stretcher->inUse = true;
        }
    }
    glideStep = 0.0;
    glideCount = 0;  // a glide must not run on the count of the voice this slot played before
    pitchOffset = 0.0;
    pitch = targetPitch = p;
    // With a stretcher the kit shifts the pitch; the read runs at the unwarped rate.
    step = stretcher ? baseRatio / warpRatio : rateRatio * std::exp2(p / 12.0);

    // Amplitude envelope.
    Envelope const& amp = pad.amp;
    // A negative decayIn selects the pad's own decay. Exactly 0 is handled apart because timeOf(0)
    // would give 1 ms.
    float const decaySec =
        decayIn >= 0.0f ? (decayIn == 0.0f ? 0.0f : static_cast<float>(timeOf(std::min(decayIn, 1.0f))))
                        : amp.decay;
    double x = 0.0;
    if (attackIn >= 0.0f)
        x = std::clamp(attackIn, 0.0f, 1.0f);
    else if (amp.attack * 1000.0f >= 1.0f)
        x = std::min(std::log(amp.attack * 1000.0) / 10.308952, 1.0);
    x += (1.0 - f) * pad.velAtk;
    float const attackSec = x > 0.0 ? static_cast<float>(timeOf(std::min(x, 1.0))) : 0.0f;
    double playSec = 0.0;
    if (step > 0.0) {
        // Follows the velocity-shifted start and the final step: 48000 frames at step 2 and 48000
        // Hz last 0.5 s.
        playSec = (end - start) / step / outRateD;
        if (tailArmed)
            playSec += tailFrames / outRateD;
    }
    float sustain = amp.sustain;
    EnvTimes t{attackSec, amp.hold, decaySec};
    if (pad.trig == 0)
        t = adTimes(amp, t, playSec, sustain, rateOut);
    ampEnv = AmpEnv{};
    ampEnv.begin(t.attack, t.hold, t.decay, sustain, amp.release, amp.attackCurve, amp.decayCurve,
                 amp.releaseCurve, rateOut);

    // Filter.
    filterType = pad.ft;
    outRate = rateOut;
    filter = PadFilter{};
    filterEnv = AmpEnv{};
    if (filterType != 0) {
        Envelope const& fe = pad.fenv;
        float fs = fe.sustain;
        EnvTimes ft{fe.attack, fe.hold, fe.decay};
        // Uses the same play time as the amplitude envelope, so both decays are fitted to one end.
        if (pad.trig == 0)
            ft = adTimes(fe, ft, playSec, fs, rateOut);
        filterEnv.begin(ft.attack, ft.hold, ft.decay, fs, fe.release, fe.attackCurve, fe.decayCurve,
                        fe.releaseCurve, rateOut);
        resonance = pad.fq;
        envAmount = std::clamp(pad.fenvAmt + pad.fvelEnv * static_cast<float>(f), 0.0f, 1.0f);
        float const c = cutoffIn >= 0.0f ? cutoffIn : cutoffPosition<float, double>(pad.fc);
        // Key tracking follows the full pitch p, including tune and layer offsets, not just the
        // note.
        cutoff = static_cast<float>(p) * pad.fkey / 127.0f + pad.fvel * static_cast<float>(f) + c;
        updateFilter();
    }

    if (stretcher) {
        // Primed with the first input so its output starts with the voice, not a latency later.
        readIn(stretcher->seekInputs, stretcher->seekFrames());
        stretcher->start(static_cast<float>(std::exp2(p / 12.0)), warpRatio, stretcher->seekFrames());
        // Cleared earlier in this method, so a set flag means the priming read alone used up a
        // short sample.
        if (exhausted)
            drainFrames = stretcher->drainFrames(warpRatio);
    }

    filterCount = 0;
    fadeLeft = -1;
    muteGain = muteTarget = 1.0f;
    active = held = true;
    startDelay = 0;
    keyUpAt = chokeAt = releaseAt = -1;
    showFrames = static_cast<std::int32_t>(static_cast<float>(rateOut) * 0.05f);
    // Gain change per output frame for a full 5 ms ramp, 1/240 at 48000 Hz.
    muteRamp = 1.0f / (static_cast<float>(rateOut) * 0.005f);
    peak = 0.0f;
    return true;
}

}  // namespace orvl
