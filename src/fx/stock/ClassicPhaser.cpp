/*
 * Sweeps notches through the signal by mixing it with a phase-shifted copy, for three variants
 * that differ only in their constants. Each variant's constructor supplies the configuration,
 * prepare derives the sweep width and tail from it, and set updates the mix and LFO rate. process
 * moves the LFO in short steps, turns its phase into a coefficient per channel and lets runChannel
 * glide to it. The coefficients, stage memories and LFO phase carry over between calls, so block
 * boundaries do not break the sweep.
 */
#include "fx/stock/ClassicPhaser.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvmod {

namespace {

// Moves the sine into 0 .. 1. Phase 0 gives 0.5, the middle of the sweep in octaves: about 775 Hz
// between 200 and 3000 Hz.
float lfoOf(float phase) { return 0.5f + 0.5f * lfoSine(phase); }

}  // namespace

std::vector<ParamDef> Phaser::params(RateSpec const& rateSpec) { return commonParams(rateSpec); }

// floor keeps the fraction in 0 .. 1 for negative r as well. For r = -1.5 the whole part is -2 and
// the fraction 0.5, giving 1.41409 / 4, about 0.3535. The cubic reaches almost exactly 2 at
// fraction 1, so octaves join without an audible step.
float Phaser::pow2(float r) {
    float const whole = std::floor(r);
    float const t = r - whole;
    float const frac = 1.0f + t * (0.696065664f + t * (0.224494338f + t * 0.0794402286f));
    return std::ldexp(frac, static_cast<int>(whole));
}

float Phaser::coefficientAt(float phase) const {
    float const r = std::clamp(lfoOf(phase) * octaves_, -60.0f, 60.0f);
    // Holding the frequency to 0.45 of the rate keeps the tangent's argument below pi / 2, where
    // it would blow up and change sign. The coefficient therefore stays between -1 and 1, as a
    // stable all-pass needs; a quarter of the rate gives 0.
    float const f = std::min(config_.lowHz * pow2(r), 0.45f * lfo_.rate);
    float const k = std::tan(std::numbers::pi_v<float> * f / lfo_.rate);
    return (k - 1.0f) / (k + 1.0f);
}

void Phaser::prepare(float sr) {
    lfo_.rate = sr;
    lfo_.phase = 0.0f;
    for (auto& stage : memory_)
        for (float& s : stage)
            s = 0.0f;
    feedbackMemory_[0] = feedbackMemory_[1] = 0.0f;
    first_ = true;
    octaves_ = std::log2(config_.highHz / config_.lowHz);
    // 11.5 time constants of a stage at the lowest frequency are a fall of about 100 dB, counted
    // once per stage. Phaser 2 has 0.11 s here, and its feedback of 0.5 multiplies that by 17.6,
    // for a tail near 2 s.
    float t = 11.5f / (2.0f * std::numbers::pi_v<float> * config_.lowHz) * static_cast<float>(config_.stages);
    float const f = std::fabs(config_.feedback);
    // The passes for the loop to fall by 100 dB.
    if (f > 0.001f)
        t *= 1.0f + (-11.5129251f / std::log(f));
    tail_ = t + 0.05f;
}

void Phaser::set(float const* p, Ctx const& c) {
    mix_ = static_cast<float>(acvdrive::acvValue(p[kDryWet], 0, 100)) * 0.01f;
    lfo_.setRate(p[kRate], c);
}

// Each stage needs one memory: it outputs a * u + mem and stores u - a * y for the next frame. The
// feedback is the chain's output from the previous frame. The step is added before the coefficient
// is used, so the last of n frames stands on the target.
void Phaser::runChannel(float* x, int n, int ch, float step) {
    int const stages = std::min(config_.stages, 8);
    float* mem = memory_[ch];
    float a = coef_[ch];
    float fb = feedbackMemory_[ch];
    for (int i = 0; i < n; ++i) {
        a += step;
        float const in = x[i];
        float u = in + config_.feedback * fb;
        for (int s = 0; s < stages; ++s) {
            float const y = a * u + mem[s];
            mem[s] = u - a * y;
            u = y;
        }
        fb = u;
        // Full mix is the equal average of dry and shifted signal, which cancels where the chain
        // inverts the phase. At mix 0.5 the output is 0.75 dry and 0.25 shifted.
        x[i] = in + mix_ * ((u + in) / 2.0f - in);
    }
    coef_[ch] = a;
    feedbackMemory_[ch] = fb;
}

// Works in sub-blocks of 16 frames and a shorter last one: 40 frames run as 16, 16 and 8. The
// phase is taken at the sub-block's end, since that is where the glide arrives.
void Phaser::process(float* L, float* R, int n, Ctx const& c) {
    bool const locked = lfo_.locked(c);
    for (int off = 0; off < n;) {
        int const m = std::min(16, n - off);
        if (locked) {
            // The locked phase is stored, so when the transport stops the free run carries on from
            // the same place.
            lfo_.phase = lfo_.lockedAt(off + m, c);
        } else {
            float const p = lfo_.phase + lfo_.increment * static_cast<float>(m);
            // floor is used because a sub-block can span several cycles: 16 frames at the largest
            // increment, 0.25, make 4.
            lfo_.phase = p - std::floor(p);
        }
        float const target[2] = {coefficientAt(lfo_.phase), coefficientAt(lfo_.phase + config_.rightOffset)};
        for (int ch = 0; ch < 2; ++ch) {
            // The first sub-block after prepare has no earlier coefficient to glide from, so it
            // starts on the target.
            if (first_) {
                coef_[ch] = target[ch];
                step_[ch] = 0.0f;
            } else {
                step_[ch] = (target[ch] - coef_[ch]) / static_cast<float>(m);
            }
        }
        first_ = false;
        runChannel(L + off, m, 0, step_[0]);
        runChannel(R + off, m, 1, step_[1]);
        off += m;
    }
}

void Phaser::draw(View& v) {
    if (!v.fns)
        return;
    cells(v, {{kDryWet, kRate}});
    Panel const panel = panelBelow(0);
    panelBack(v, panel);
    float const cycles = panelCycles(lfo_.rateSpec, v.value(kRate));
    // Computed from the configuration instead of read from octaves_, which is filled only by
    // prepare.
    float const lowOctave = std::log2(config_.lowHz), octaves = std::log2(config_.highHz / config_.lowHz);
    panelChannels(
        v, panel, cycles,
        [lowOctave, octaves](float x) {
            // The panel's height is logarithmic from 100 Hz at -1 to 4000 Hz at +1. A sweep of 200
            // to 3000 Hz therefore runs from about -0.62 to 0.84.
            float const octave = lowOctave + octaves * lfoOf(x);
            return (octave - std::log2(100.0f)) * 2.0f / std::log2(40.0f) - 1.0f;
        },
        config_.rightOffset);
    panelOutline(v, panel);
}

}  // namespace acvmod

namespace {

// The rate spec must be the one the variant's constructor configures; otherwise RATE's range and
// text would disagree with the LFO it drives.
EffectDef phaserDef(acvmod::Identity const& id, acvmod::RateSpec const& rateSpec, DspFactory make) {
    return acvmod::describe(id, acvmod::Phaser::params(rateSpec), std::move(make), rateSpec, "Phaser");
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_phaser1() {
    using namespace orvl::fx;
    static EffectDef const def = phaserDef({"orvelin.stock.phaser1", "Classic Phaser 1", "phaser", 805},
                                           StockPhaser1::kRate, dsp<StockPhaser1>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_phaser2() {
    using namespace orvl::fx;
    static EffectDef const def = phaserDef({"orvelin.stock.phaser2", "Classic Phaser 2", "phaser", 806},
                                           StockPhaser2::kRate, dsp<StockPhaser2>());
    return &def;
}

// This variant differs from the first only in its rate spec, so the same sweep follows tempo
// divisions 6 to 14 instead of a rate in hertz.
orvl::fx::EffectDef const* orvl_effect_stock_phaser_sync() {
    using namespace orvl::fx;
    static EffectDef const def = phaserDef({"orvelin.stock.phaser-sync", "Classic Phaser Sync", "phaser", 807},
                                           StockPhaserSync::kRate, dsp<StockPhaserSync>());
    return &def;
}
