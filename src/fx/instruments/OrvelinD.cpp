/*
 * Renders one monophonic voice sample by sample and adds it to both channels. The note calls move
 * only the pitch and the envelope stages, while set turns parameter values into the fields that
 * process reads. Within a sample the order matters: oscillator 3 and noise come first because they
 * modulate oscillators 1 and 2 and the cutoff, then follow the mixer, envelopes, ladder and
 * volume. prepare must run before any sound, since it supplies the sample rate.
 */
#include "fx/instruments/OrvelinD.h"

#include <algorithm>
#include <cmath>

#include "fx/instruments/Kit.h"

// The engine; the description and the pages are in OrvelinDPage.cpp.

namespace orvl::fx {

using namespace orvelind;

namespace {

constexpr float kPi = 3.14159265358979f;
// Octave shift by range index. Index 0 drops six octaves, so key 60 lands near 4.1 Hz, slow enough
// for a modulator.
constexpr int kOctave[6] = {-6, -2, -1, 0, 1, 2};

int octave(int range) { return kOctave[std::clamp(range, 0, 5)]; }

float increment(float key, float rate) {
    return std::min(440.0f * std::exp2((key - 69.0f) / 12.0f) / rate, 0.45f);
}

// q is the phase since the falling edge at w: with w = 0.3, t = 0.4 gives 1.1, wrapped to 0.1.
// Each edge gets its own correction, added where the wave jumps up and subtracted where it drops.
float pulse(float t, float dt, float w) {
    float q = t + 1.0f - w;
    if (q >= 1.0f)
        q -= 1.0f;
    return (t < w ? 1.0f : -1.0f) + blep(t, dt) - blep(q, dt);
}

// Oscillator 3 has a falling saw where the others mix triangle and saw.
float wave(int index, bool third, float t, float dt) {
    float const saw = 2.0f * t - 1.0f - blep(t, dt);
    float const tri = 1.0f - 4.0f * std::fabs(t - 0.5f);
    switch (index) {
    case 0: return tri;
    case 1: return third ? -saw : 0.5f * (tri + saw);
    case 2: return saw;
    case 3: return pulse(t, dt, 0.5f);
    case 4: return pulse(t, dt, 0.3f);
    default: return pulse(t, dt, 0.12f);
    }
}

void advance(float& phase, float inc) {
    phase += inc;
    if (phase >= 1.0f)
        phase -= 1.0f;
}

// One envelope sample: attack aims past 1 so that it arrives, the decay
// settles on the sustain, the release falls to 0.
void envelope(std::int32_t& stage, float& lvl, float attackMs, float decayMs, float sustain, float releaseMs,
              float rate) {
    auto step = [&](float target, float ms) {
        // The time constant is a third of the set time, at least one sample. From 0 toward 1.2 the
        // attack reaches 1 after ln 6, about 1.8 constants, or 60 percent of the set time.
        float const T = std::max(ms * 0.001f * rate / 3.0f, 1.0f);
        lvl += (target - lvl) * (1.0f - std::exp(-1.0f / T));
    };
    switch (stage) {
    case 1:
        step(1.2f, attackMs);
        if (lvl >= 1.0f) {
            lvl = 1.0f;
            stage = 2;
        }
        break;
    case 2:
        step(sustain, decayMs);
        break;
    case 3:
        step(0.0f, releaseMs);
        // An exponential fall never settles on 0 by itself; for the amplifier envelope this cut is
        // what lets process go idle.
        if (lvl < 1e-5f) {
            lvl = 0.0f;
            stage = 0;
        }
        break;
    default:
        lvl = 0.0f;
        break;
    }
}

}  // namespace

void OrvelinD::prepare(float sr) {
    rate = sr;
    held.clear();
    filterStage = ampStage = 0;
    filterLevel = ampLevel = 0.0f;
    ladder1 = ladder2 = ladder3 = ladder4 = 0.0f;
    levelCoef = 1.0f - std::exp(-1.0f / (std::max(rate, 1.0f) * 0.015f));
    snapLevel = true;
}

void OrvelinD::set(float const* p, Ctx const&) {
    glide = p[kGlide];
    modMix = p[kModMix] / 100.0f;
    modAmount = p[kModAmt] / 100.0f;
    oscMod = p[kOscMod] >= 0.5f;
    filterMod = p[kFilterMod] >= 0.5f;
    range1 = static_cast<std::int32_t>(p[kOsc1Range]);
    wave1 = static_cast<std::int32_t>(p[kOsc1Wave]);
    range2 = static_cast<std::int32_t>(p[kOsc2Range]);
    freq2 = p[kOsc2Freq];
    wave2 = static_cast<std::int32_t>(p[kOsc2Wave]);
    range3 = static_cast<std::int32_t>(p[kOsc3Range]);
    freq3 = p[kOsc3Freq];
    wave3 = static_cast<std::int32_t>(p[kOsc3Wave]);
    osc3Keyboard = p[kOsc3Control] >= 0.5f;
    level1 = p[kOsc1Level] / 100.0f;
    level2 = p[kOsc2Level] / 100.0f;
    level3 = p[kOsc3Level] / 100.0f;
    noiseLevel = p[kNoiseLevel] / 100.0f;
    pinkNoise = p[kNoise] >= 0.5f;
    cutoff = p[kCutoff];
    emphasis = p[kEmphasis] / 100.0f;
    contour = p[kContour] / 100.0f;
    keyTrack = p[kKbdCtrl] / 3.0f;
    filterAttack = p[kFAttack];
    filterDecay = p[kFDecay];
    filterSustain = p[kFSustain] / 100.0f;
    ampAttack = p[kLAttack];
    ampDecay = p[kLDecay];
    ampSustain = p[kLSustain] / 100.0f;
    decaySwitch = p[kDecay] >= 0.5f;
    volume = std::pow(10.0f, p[kVolume] / 20.0f);
    // With nothing sounding, a changed volume applies at once instead of gliding into the next
    // note.
    if (ampStage == 0 && held.empty())
        snapLevel = true;
}

void OrvelinD::noteOn(int key, float) {
    held.press(key);
    targetPitch = static_cast<float>(key);
    if (held.count > 1)
        return;  // legato
    // A first key struck during a release glides from the old pitch; from silence it starts on its
    // own.
    if (glide <= 0.0f || ampStage == 0)
        pitch = static_cast<float>(key);
    // The levels are not reset, so a retrigger climbs from where the release had got to instead of
    // jumping.
    filterStage = ampStage = 1;
}

void OrvelinD::noteOff(int key) {
    held.release(key);
    if (!held.empty()) {
        targetPitch = static_cast<float>(held.top());
        return;
    }
    if (filterStage != 0)
        filterStage = 3;
    if (ampStage != 0)
        ampStage = 3;
}

void OrvelinD::allNotesOff() {
    held.clear();
    if (filterStage != 0)
        filterStage = 3;
    if (ampStage != 0)
        ampStage = 3;
}

void OrvelinD::process(float* L, float* R, int frames, Ctx const&) {
    if (ampStage == 0 && held.empty()) {
        level = volume;
        snapLevel = false;
        return;
    }
    // The time constant is a quarter of the glide time, so about 98 percent of the way is covered
    // in the set time. At glide 0 the factor is 0 and pitch equals the target at once.
    float const gc = glide > 0.0f ? std::exp(-1.0f / (glide * 0.001f * rate * 0.25f)) : 0.0f;
    if (frames <= 0)
        return;
    float const filterRelease = decaySwitch ? filterDecay : 10.0f;
    float const ampRelease = decaySwitch ? ampDecay : 10.0f;
    float const o1 = 12.0f * static_cast<float>(octave(range1));
    float const o2 = 12.0f * static_cast<float>(octave(range2));
    float const o3 = 12.0f * static_cast<float>(octave(range3));
    for (int i = 0; i < frames; ++i) {
        pitch = targetPitch + (pitch - targetPitch) * gc;

        float const k3 = (osc3Keyboard ? pitch : 60.0f) + freq3 + o3;
        float const inc3 = increment(k3, rate);
        float const v3 = wave(wave3, true, phase3, inc3);
        advance(phase3, inc3);

        // Unsigned wrap-around is part of the generator. The upper 24 bits fit a float exactly and
        // scale to -1 up to just under 1.
        noiseState = noiseState * 1664525u + 1013904223u;
        float const white = static_cast<float>(noiseState >> 8) * (1.0f / 8388608.0f) - 1.0f;
        float noise = white;
        if (pinkNoise) {
            pink1 = 0.99765f * pink1 + 0.099046f * white;
            pink2 = 0.963f * pink2 + 0.2965164f * white;
            pink3 = 0.57f * pink3 + 1.0526913f * white;
            noise = (pink1 + pink2 + pink3 + 0.1848f * white) * 0.25f;
        }

        float const mod = ((1.0f - modMix) * v3 + modMix * noise) * modAmount;
        float const p = pitch + (oscMod ? 12.0f * mod : 0.0f);

        float const inc1 = increment(p + o1, rate);
        float const v1 = wave(wave1, false, phase1, inc1);
        advance(phase1, inc1);
        float const inc2 = increment(p + o2 + freq2, rate);
        float const v2 = wave(wave2, false, phase2, inc2);
        advance(phase2, inc2);

        float const x = level2 * v2 + level1 * v1 + level3 * v3 + noiseLevel * noise;

        envelope(filterStage, filterLevel, filterAttack, filterDecay, filterSustain, filterRelease, rate);
        envelope(ampStage, ampLevel, ampAttack, ampDecay, ampSustain, ampRelease, rate);

        // The exponent is in octaves: cutoff 400, contour 0.6 and the envelope at 1 give 3
        // octaves, 3200 Hz, at key 60 without modulation. Tracking follows the gliding pitch, not
        // the modulated one.
        float fc = cutoff * std::exp2(filterLevel * contour * 5.0f + (pitch - 60.0f) * keyTrack / 12.0f +
                                      (filterMod ? 4.0f * mod : 0.0f));
        fc = std::min(std::max(fc, 20.0f), 0.45f * rate);
        float const g = 1.0f - std::exp(-2.0f * kPi * fc / rate);

        // The feedback uses ladder4 from the previous sample, while each later stage takes the
        // value just computed by the one before, so reordering these lines changes the filter.
        // tanh bounds what enters the first stage even at full emphasis.
        float u = std::tanh(0.6f * x - 4.2f * emphasis * ladder4);
        ladder1 += g * (u - std::tanh(ladder1));
        u = std::tanh(ladder1);
        ladder2 += g * (u - std::tanh(ladder2));
        u = std::tanh(ladder2);
        ladder3 += g * (u - std::tanh(ladder3));
        u = std::tanh(ladder3);
        ladder4 += g * (u - std::tanh(ladder4));

        float const out = (1.0f + emphasis) * ladder4 * ampLevel;
        if (snapLevel) {
            level = volume;
            snapLevel = false;
        } else {
            level += levelCoef * (volume - level);
            if (std::fabs(volume - level) < 1e-7f)
                level = volume;
        }
        L[i] += out * level;
        R[i] += out * level;
    }
}

}  // namespace orvl::fx
