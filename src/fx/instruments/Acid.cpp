/*
 * Renders one monophonic bass voice and adds it to the output block. Note calls only set targets
 * and flags; process then moves pitch, envelopes, filter and gain towards them sample by sample.
 * The rate must be set by prepare before set, because the coefficients are derived from it. A
 * voice stays active after its gate closes until its level has faded, and the accent envelope
 * outlives it so that accents in a row build up.
 */
#include "fx/instruments/Acid.h"

#include <algorithm>
#include <cmath>

#include "fx/instruments/Kit.h"
#include "fx/stock/Blocks.h"

// The engine; the description and the pages are in AcidPage.cpp.

namespace orvl::fx {

using namespace acid;

namespace {

constexpr float kPi = 3.14159265358979f;

// The factor that brings a value to about 5 % of its start after `ms`.
float fall(float ms, float rate) { return std::exp(-1.0f / std::max(ms / 3.0f * 0.001f * rate, 1e-6f)); }

// The fraction and factor of one-poles with a time constant in seconds.
float rise(float seconds, float rate) { return 1.0f - std::exp(-1.0f / std::max(rate * seconds, 1e-6f)); }
// The floor turns a zero rate or time into an exponent of -1e6, a factor of 0, where the division
// would otherwise be by zero.
float hold(float seconds, float rate) { return std::exp(-1.0f / std::max(rate * seconds, 1e-6f)); }

}  // namespace

void Acid::prepare(float sr) {
    rate = sr;
    held.clear();
    gate = active = false;
    // Cleared here and not in clearVoice, because the accent charge has to survive from one voice
    // to the next.
    accentEnv = 0.0f;
    clearVoice();
    gainCoef = 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.015f));
    gainSnap = true;
}

void Acid::clearVoice() {
    s1 = s2 = s3 = s4 = 0.0f;
    prevOsc = lp = dcIn = dcOut = 0.0f;
    // Half a cycle is where the saw passes zero (2 * 0.5 - 1), so it starts there without a step.
    phase = 0.5f;
    filterEnv = 0.0f;
    amp = 0.0f;
    accentGain = 1.0f;
}

void Acid::set(float const* p, Ctx const&) {
    float const fs = rate;
    cutoff = p[kCutoff];
    // The curve gives finer control at the low end: 50 % yields about 3.39 of the 8.34 at full.
    // resonanceComp then makes up part of the level that feedback takes from the lows.
    resonance = std::pow(std::clamp(p[kResonance], 0.0f, 100.0f) / 100.0f, 1.3f) * 8.342001f;
    resonanceComp = 1.0f + 0.5f * resonance;
    envDepth = p[kEnvMod] * 5.0f / 100.0f;
    decay = p[kDecay];
    accentAmount = p[kAccent] / 100.0f;
    drive = p[kDrive] / 100.0f;
    targetGain = std::pow(10.0f, p[kVolume] / 20.0f);
    tune = p[kTune];
    slide = p[kSlide];
    wave = static_cast<std::int32_t>(p[kWave]);
    normalDecay = fall(decay, fs);
    // Accents decay up to 40 % faster but not under 20 ms: 400 ms at accent 50 % becomes 320 ms.
    accentDecay = fall(std::max(decay * (1.0f - 0.4f * accentAmount), 20.0f), fs);
    slideFactor = fall(slide, fs);
    accentAttack = rise(0.01f, fs);
    accentRelease = hold(0.3f, fs);
    ampAttack = rise(0.0006f, fs);
    ampRelease = hold(0.004f, fs);
    // Drive 50 % gives a factor of 8.5. At full drive the output is halved and the lowpass has
    // come down from 16 kHz to 6 kHz.
    driveGain = 1.0f + 30.0f * drive * drive;
    driveBias = 0.2f * drive;
    driveComp = 1.0f / (drive + 1.0f);
    driveLowpass = 1.0f - std::exp(-2.0f * kPi * (16000.0f - 10000.0f * drive) / fs);
    // tune enters the phase increment, so a held note must be recomputed here; this also picks up
    // a rate changed by prepare.
    retune();
    if (!active)
        gainSnap = true;
}

// The increment is in cycles per sample: pitch 69 with no tune is 440 Hz, or about 0.00917 at 48
// kHz. Call it after each change of pitch, tune or rate.
void Acid::retune() { increment = 440.0f * std::exp2((pitch + tune - 69.0f) / 12.0f) / rate; }

float Acid::accentTarget() const { return accented ? 1.0f + 0.8f * accentAmount : 1.0f; }

void Acid::noteOn(int key, float velocity) {
    held.press(key);
    targetPitch = static_cast<float>(key);
    // The key just pressed is already in held, so more than one means an overlap. Returning here
    // also keeps the first note's accent for the whole legato run.
    if (gate && held.count > 1)
        return;  // legato: glide there, the envelopes run on
    accented = velocity >= kAccentVelocity;
    gate = true;
    // A silent voice starts from cleared state. One still fading keeps its phase and filter
    // memory, which avoids a click. clearVoice sets accentGain to 1, so the target is written
    // after it.
    if (!active) {
        clearVoice();
        active = true;
        accentGain = accentTarget();
    } else if (amp <= 0.0f) {
        // Started but not yet heard: the accent level can jump unheard.
        accentGain = accentTarget();
    }
    pitch = targetPitch;
    filterEnv = 1.0f;
    retune();
}

void Acid::noteOff(int key) {
    // Must be read before the release changes the top. Letting go of the sounding key glides to
    // the next held one without restarting the envelopes; letting go of another key leaves the
    // pitch alone.
    bool const top = !held.empty() && held.top() == key;
    held.release(key);
    if (held.empty())
        gate = false;
    else if (top)
        targetPitch = static_cast<float>(held.top());
}

void Acid::allNotesOff() {
    held.clear();
    gate = false;
}

void Acid::process(float* L, float* R, int n, Ctx const&) {
    if (!active) {
        if (accentEnv < 1e-6f)
            accentEnv = 0.0f;
        // Lets the accent charge leak over the silent block in one go, n samples' worth of the
        // per-sample factor; tiny remainders are zeroed above.
        accentEnv *= std::pow(accentRelease, static_cast<float>(n));
        gainSnap = false;
        gain = targetGain;
        return;
    }
    float const fs = rate;
    float const k = resonance;
    float const dcPole = 1.0f - 2.0f * kPi * 8.0f / fs;
    float const accentTo = accentTarget();
    for (int i = 0; i < n; ++i) {
        if (pitch != targetPitch) {
            float const next = targetPitch + (pitch - targetPitch) * slideFactor;
            // Near the target a slow glide's step can fall below the float
            // resolution and stall there, cents off; it arrives instead.
            pitch = std::fabs(next - targetPitch) < 0.001f || next == pitch ? targetPitch : next;
            retune();
        }

        // With a step under half a cycle, subtracting 1 once is enough to wrap the phase.
        float const b = std::min(increment, 0.45f);
        float const c = phase;
        float o;
        if (wave == 0) {
            o = 2.0f * c - 1.0f - blep(c, b);
        } else {
            float c2 = c + 0.5f;
            if (c2 >= 1.0f)
                c2 -= 1.0f;
            // The square has two edges, up at 0 and down at 0.5. The second correction therefore
            // runs on the phase shifted by half a cycle, with the opposite sign.
            o = ((c < 0.5f ? 1.0f : -1.0f) + blep(c, b) - blep(c2, b)) * 0.8f;
        }
        o *= 0.8f;
        phase += b;
        if (phase >= 1.0f)
            phase -= 1.0f;

        filterEnv *= accented ? accentDecay : normalDecay;
        float const aim = accented ? filterEnv * accentAmount : 0.0f;
        // Charges in about 10 ms and leaks with a 300 ms constant, so the next accent can start
        // from what the last one left.
        accentEnv += (aim - accentEnv) * (accentEnv < aim ? accentAttack : 1.0f - accentRelease);

        // Both envelopes count in octaves: cutoff 500 with depth 2.5 starts at about 2828 Hz. The
        // cap keeps the tangent below its pole.
        float const fc = std::min(0.45f * fs, cutoff * std::exp2(envDepth * filterEnv + 5.0f * accentEnv));
        // 2 * fs because stage runs twice per sample.
        float const g = std::tan(kPi * fc / (2.0f * fs));
        float const G = g / (1.0f + g);
        float const t = 1.0f - G;
        float const u = G / 2.0f;
        float const v = 1.0f / (1.0f + u * t);
        float const w = G * v;
        float const E = 1.0f / (1.0f + u * (1.0f - w));
        float const F = G * E;
        float const D = 1.0f / (1.0f + u * (1.0f - F));
        float const H = G * D;
        // Each stage depends on its neighbour within the same step, so the chain is solved in
        // advance: the fourth output equals Gamma * y0 + S, with S built from the stored states
        // alone.
        float const Gamma = H * F * w * G;
        auto stage = [&](float in) {
            float const pp = (t * s3 + u * t * s4) * v;
            float const q = (t * s2 + u * pp) * E;
            float const r = (t * s1 + u * q) * D;
            float const S = ((r * F + q) * w + pp) * G + t * s4;
            // Solves the feedback loop without a delay, then limits the result. The division
            // belongs to the linear solution; the saturation is applied once, with no iteration.
            float const y0 = stock::padeTanh((in - k * S) / (1.0f + k * Gamma));
            float const y1 = H * y0 + r;
            s1 = 2.0f * y1 - s1;
            float const y2 = F * y1 + q;
            s2 = 2.0f * y2 - s2;
            float const y3 = w * y2 + pp;
            s3 = 2.0f * y3 - s3;
            float const y4 = G * y3 + t * s4;
            s4 = 2.0f * y4 - s4;
            return y4;
        };
        // The midpoint between the last and the current sample goes first, because the states
        // advance in time order. prevOsc may change only after both calls.
        float const half = stage((o + prevOsc) / 2.0f);
        float const full = stage(o);
        prevOsc = o;
        float const filtered = (half + full) / 2.0f * resonanceComp;

        if (gate)
            amp += (1.0f - amp) * ampAttack;
        else
            amp *= ampRelease;
        accentGain += (accentTo - accentGain) * ampAttack;
        float sig = accentGain * amp * 0.9f * filtered;

        if (drive > 0.0f) {
            // The bias makes the clipping uneven; subtracting its own shaped value keeps silence
            // at zero.
            float const shaped =
                (stock::padeTanh(driveGain * sig + driveBias) - stock::padeTanh(driveBias)) * driveComp;
            sig = lp + driveLowpass * (shaped - lp);
        }
        // Stored with drive off as well, so turning drive up starts the lowpass from the current
        // signal.
        lp = sig;

        float const y = dcOut * dcPole + sig - dcIn;
        dcIn = sig;
        dcOut = y;

        if (gainSnap) {
            gain = targetGain;
            gainSnap = false;
        } else {
            gain += (targetGain - gain) * gainCoef;
            if (std::fabs(targetGain - gain) < 1e-7f)
                gain = targetGain;
        }
        L[i] += y * gain;
        R[i] += y * gain;

        if (!gate && amp < 1e-5f) {
            active = false;
            // The rest of the block is skipped, so the accent charge is leaked for those samples
            // here, keeping its timing independent of block size.
            for (int j = i + 1; j < n; ++j)
                accentEnv *= accentRelease;
            clearVoice();
            return;
        }
    }
}

}  // namespace orvl::fx
