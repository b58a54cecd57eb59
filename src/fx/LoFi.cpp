/*
 * Four small stereo effects that work in place: amplitude quantising, sample-and-hold rate
 * reduction, tanh saturation with a low pass, and a fold to mono. In each, set() turns parameter
 * values into working fields, and process() reads them for every sample. The first three blend the
 * processed sound with the dry input by a mix from 0 to 1. The hold and the saturator carry state
 * from block to block, which prepare() resets.
 */
#include "fx/LoFi.h"

#include <cmath>

#include "fx/Entries.h"

namespace orvl::fx {

void BitCrusher::set(float const* p, Ctx const&) {
    float const b = p[0] < 1.0f ? 1.0f : p[0] > 16.0f ? 16.0f : p[0];
    // One bit goes to the sign: 8 bits give 2^7 = 128 steps per unit, and 1 bit leaves only -1, 0
    // and 1.
    scale = std::exp2(b - 1.0f);
    mix = p[1] / 100.0f;
}

// Audio thread.
void BitCrusher::process(float* L, float* R, int n, Ctx const&) {
    float const s = scale, m = mix;
    auto crush = [s, m](float x) {
        float const v = x < -1.0f ? -1.0f : x > 1.0f ? 1.0f : x;
        // At 8 bits an input of 0.3 becomes 38.4 steps, rounds to 38 and comes back as 0.296875.
        float const q = kit::roundHalfAway(v * s) / s;
        // The blend starts from the unclamped input, so at a mix of 0 peaks beyond +-1 pass
        // unchanged.
        return std::fma(m, q - x, x);
    };
    for (int i = 0; i < n; ++i) {
        L[i] = crush(L[i]);
        R[i] = crush(R[i]);
    }
}

void Decimator::prepare(float) {
    // A full phase makes the very first sample be taken, instead of holding silence until the
    // phase fills up.
    phase = 1.0f;
    heldL = heldR = 0.0f;
}

void Decimator::set(float const* p, Ctx const&) {
    targetRate = p[0];
    mix = p[1] / 100.0f;
}

// Audio thread.
void Decimator::process(float* L, float* R, int n, Ctx const& c) {
    float step = 1.0f;
    // The top of the range means no reduction at any engine rate. Otherwise 44100 Hz in a 48 kHz
    // project would still drop samples.
    if (!(targetRate >= 44099.5f)) {
        step = targetRate / c.sr;
        // Written as a negation so that NaN also ends up as 1. With a step of at most 1, a single
        // subtraction per sample is enough to wrap the phase.
        if (!(step <= 1.0f))
            step = 1.0f;
    }
    for (int i = 0; i < n; ++i) {
        phase += step;
        // At a step of 0.25 samples 0, 3, 7 and 11 are taken, then every fourth one, and each is
        // held in between.
        if (phase >= 1.0f) {
            phase -= 1.0f;
            heldL = L[i];
            heldR = R[i];
        }
        L[i] = L[i] + mix * (heldL - L[i]);
        R[i] = R[i] + mix * (heldR - R[i]);
    }
}

void Distortion::prepare(float) {
    left.clear();
    right.clear();
    cachedTone = -1.0f;
}

void Distortion::set(float const* p, Ctx const& c) {
    drive = static_cast<float>(std::pow(10.0, p[0] / 20.0));
    // Makes an input of 0.5 leave the shaper at 0.5 whatever the drive, so more drive adds
    // saturation without a large jump in level. At 12 dB the drive is about 3.98 and the makeup
    // about 0.52.
    makeup = 0.5f / std::tanh(0.5f * (drive > 1.0f ? drive : 1.0f));
    // The tone sweeps the cutoff exponentially: 0 percent is 1 kHz, 50 percent about 4.24 kHz and
    // 100 percent 18 kHz.
    float const f = static_cast<float>(1000.0 * std::pow(18.0, p[1] / 100.0));
    if (f != cachedTone) {
        tone = kit::design::lowPass(kit::limitCutoff(f, c.sr), 0.7071, c.sr);
        cachedTone = f;
    }
    mix = p[2] / 100.0f;
}

// Audio thread.
void Distortion::process(float* L, float* R, int n, Ctx const&) {
    kit::Biquad const k = tone;
    for (int i = 0; i < n; ++i) {
        float const yl = left.run(k, makeup * std::tanh(drive * L[i]));
        float const yr = right.run(k, makeup * std::tanh(drive * R[i]));
        L[i] = L[i] + mix * (yl - L[i]);
        R[i] = R[i] + mix * (yr - R[i]);
    }
}

void StereoToMono::set(float const* p, Ctx const&) { source = static_cast<int>(p[0]); }

// Audio thread.
void StereoToMono::process(float* L, float* R, int n, Ctx const&) {
    for (int i = 0; i < n; ++i) {
        // Halving the sum keeps two equal channels at their level; channels of opposite polarity
        // cancel out.
        if (source == 1)
            R[i] = L[i];
        else if (source == 2)
            L[i] = R[i];
        else
            L[i] = R[i] = (L[i] + R[i]) * 0.5f;
    }
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_bit_crusher() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.bit-crusher";
        d.name = "Orvelin Bit Crusher";
        d.feature = "distortion";
        d.order = 160;
        d.params = {integer("BITS", 1.0f, 16.0f, 8.0f), pct("MIX", 0.0f, 100.0f, 100.0f)};
        d.make = dsp<BitCrusher>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_decimator() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.decimator";
        d.name = "Orvelin Decimator";
        d.feature = "distortion";
        d.order = 170;
        d.params = {hz("RATE", 500.0f, 44100.0f, 11025.0f), pct("MIX", 0.0f, 100.0f, 100.0f)};
        d.make = dsp<Decimator>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_distortion() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.distortion";
        d.name = "Orvelin Distortion";
        d.feature = "distortion";
        d.order = 150;
        d.params = {db("DRIVE", 0.0f, 40.0f, 12.0f), pct("TONE", 0.0f, 100.0f, 50.0f),
                    pct("MIX", 0.0f, 100.0f, 100.0f)};
        d.make = dsp<Distortion>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_stereo_to_mono() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.stereo-to-mono";
        d.name = "Orvelin Stereo to Mono";
        d.feature = "mono";
        d.order = 10;
        d.params = {choice("SOURCE", {"L+R", "Left", "Right"}, 0.0f)};
        d.make = dsp<StereoToMono>();
        return d;
    }();
    return def;
}
