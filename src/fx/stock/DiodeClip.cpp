/*
 * Distorts a high-passed copy of each channel relative to its own envelope, band-limits the result
 * and adds it to the dry signal. Dividing by the envelope before the clipper and multiplying by it
 * afterwards keeps the distortion much the same for loud and quiet input. prepare only clears
 * state, and set designs the filters and envelope speeds from the context's rate before process
 * uses them. draw designs its own filters from the View's values.
 */
#include "fx/stock/DiodeClip.h"

#include <cmath>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/Cookbook.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// A squared taper: 0.5 gives about 0.995, close to unity, and 1 gives 3.98, or +12 dB.
float levelOf(float v) { return v * v * 3.981072f; }

// Shared by set and responseOf, so the drawn band follows the same designs as the audio.
void designBand(stock::Biquad& hp, stock::Biquad& lp, float const* p, float rate) {
    acvdrive::designBiquad(hp, acvdrive::kHighPass, StockDiodeClip::outputHpHz(p[StockDiodeClip::kOutputHp]), 0.7071f,
                           1.0f, rate);
    acvdrive::designBiquad(lp, acvdrive::kLowPass, StockDiodeClip::outputLpHz(p[StockDiodeClip::kOutputLp]), 0.7071f,
                           1.0f, rate);
}

}  // namespace

// Both halves have slope 1 at zero, but the positive side levels off at 1 and the negative side at
// about -1.67. An input of 3 gives 0.75 and -3 gives about -1.07. The uneven halves leave an
// offset, which the output high-pass takes out.
float StockDiodeClip::clip(float x) { return x >= 0.0f ? x / (1.0f + x) : x / (1.0f - 0.6f * x); }

// The stages run in series, so their decibels add. The rate here must match the one responseOf
// designs for.
float StockDiodeClip::Response::db(float hz) const {
    return static_cast<float>(stock::cookbook::magnitudeDb(highPass, hz, 44100.0) +
                              stock::cookbook::magnitudeDb(lowPass, hz, 44100.0) + levelDb);
}

StockDiodeClip::Response StockDiodeClip::responseOf(float const* values) {
    Response r;
    designBand(r.highPass, r.lowPass, values, 44100.0f);
    double const level = static_cast<double>(levelOf(values[kLevel]));
    // The floor keeps log10 finite at level 0, which then reads as -180 dB.
    r.levelDb = 20.0 * std::log10(level > 1e-9 ? level : 1e-9);
    return r;
}

void StockDiodeClip::prepare(float) {
    over_[0].clear();
    over_[1].clear();
    dry_.clear();
    inputHp_.clear();
    outputHp_.clear();
    outputLp_.clear();
    env_[0] = env_[1] = 0.0f;
}

void StockDiodeClip::set(float const* p, Ctx const& c) {
    float const rate = c.sr;
    acvdrive::designBiquad(inputHp_, acvdrive::kHighPass, inputHz(p[kInputHp]), 0.7071f, 1.0f, rate);
    designBand(outputHp_, outputLp_, p, rate);
    // ENV SPEED runs from 300 ms at 0 through 30 ms at 0.5 to 3 ms at 1. This is the release time;
    // the attack below takes a quarter of it.
    float const ms = 300.0f * std::pow(0.01f, p[kEnvSpeed]);
    envSeconds_ = 0.001f * ms;
    release_ = 1.0f - std::exp(-1.0f / (rate * 0.001f * ms));
    attack_ = 1.0f - std::exp(-1.0f / (rate * 0.001f * ms * 0.25f));
    // With WIDE on, the right channel's added signal is inverted, so distortion that is equal in
    // both channels cancels in a mono sum.
    polarity_ = p[kWide] > 0.5f ? -1.0f : 1.0f;
    solo_ = p[kSolo] > 0.5f;
    oversampling_ = p[kOversampling] > 0.5f;
    level_ = levelOf(p[kLevel]);
}

void StockDiodeClip::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        float dry[2] = {L[i], R[i]};
        // Runs even while oversampling is off, so dry_ has already been fed recent input when the
        // option is switched on.
        dry_.run(dry[0], dry[1]);
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float const e = oversampling_ ? dry[ch] : x;
            float const o = inputHp_.run(x, ch);
            float const magnitude = std::fabs(o);
            env_[ch] += (magnitude - env_[ch]) * (magnitude > env_[ch] ? attack_ : release_);
            // The small offset prevents a division by zero in silence.
            float const t = env_[ch] + 1e-5f;
            // A sample level with its envelope enters the clipper at about 3. At o = t = 0.2 the
            // clipper gives 0.75, and multiplying by t brings it back to 0.15.
            float const u = (3.0f / t) * o;
            float const s = oversampling_ ? over_[ch].run(u, [](float z) { return clip(z); }) : clip(u);
            float const d = outputLp_.run(outputHp_.run(s * t, ch), ch) * level_;
            float const added = ch == 0 ? d : d * polarity_;
            io[ch][i] = solo_ ? added : added + e;
        }
    }
}

void StockDiodeClip::draw(View& v) {
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Diode Clip");
    page::box(v, 4, 28, 108, 33, kInputHp, "", false);
    page::box(v, 4, 61, 108, 33, kEnvSpeed, "", false);
    page::box(v, 4, 94, 108, 33, kOversampling, "OVERSAMPLE", false);
    page::box(v, 4, 127, 108, 33, kLevel, "", false);
    if (v.fns) {
        Response const r = responseOf(values);
        page::curve(v, 118, 29, 198, 64, [&r](float hz) { return r.db(hz); }, -36, 24);
        // 6.9077554 is ln 1000, so the 198 units span 20 Hz to 20 kHz: 200 Hz lies a third of the
        // way along, at x 184.
        float const x = 118.0f + 198.0f * std::log(inputHz(values[kInputHp]) / 20.0f) / 6.9077554f;
        v.line(x, 30, x, 92, v.color("text-dim"), 2);
    }
    page::field(v, 118, 94, 99, 33, kOutputHp, "", false);
    page::field(v, 118, 127, 99, 33, kOutputLp, "", false);
    page::box(v, 219, 94, 97, 33, kWide, "", false);
    page::box(v, 219, 127, 97, 33, kSolo, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_diode_clip() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // The row's text comes from the same mapping function that tunes the filter, so the shown
        // frequency is the one asked for.
        auto const hzRow = [](char const* name, float def, float (*hz)(float)) {
            return o2::row(name, def, [hz](float v) { return stock::hzText(hz(v)); });
        };
        std::vector<ParamDef> params{
            hzRow("INPUT HP", 0.5f, StockDiodeClip::inputHz),
            stock::pPct("ENV SPEED", 0.5f),
            hzRow("OUTPUT HP", 0.333f, StockDiodeClip::outputHpHz),
            hzRow("OUTPUT LP", 0.454f, StockDiodeClip::outputLpHz),
            stock::pOnOff("WIDE", 0.0f),
            stock::pOnOff("SOLO", 0.0f),
            stock::pOnOff("OVERSAMPLING", 1.0f),
            o2::row("LEVEL", 0.5f, [](float v) { return stock::fmtSquareDb(v, 12.0f); }),
        };
        EffectDef d = acvdrive::distortionDef("orvelin.stock.diode-clip", "O2 Diode Clip", 470, std::move(params),
                                              dsp<StockDiodeClip>(), {{"Diode Clip", {0, 1, 7, 2, 3, 6, 4, 5}}}, {});
        d.cursor = {0, 1, 6, 7, 2, 3, 4, 5};
        return d;
    }();
    return &def;
}
