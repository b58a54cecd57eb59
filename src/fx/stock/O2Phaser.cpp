/*
 * Sweeps a chain of all-pass stages per channel and mixes it with the input, which cuts notches
 * where the two are out of phase. set turns parameters into per-sample rates and a sweep range.
 * process then works in chunks: it advances both LFO phases, glide aims the coefficients at the
 * chunk's end, and runChannel filters in place. prepare raises first_ so that the first chunk
 * starts on its coefficients instead of gliding. draw recomputes the response from the View with
 * levelDb, whose formula must match runChannel.
 */
#include "fx/stock/O2Phaser.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Also wraps negatives upward: -0.25 gives 0.75, as a negative offset needs.
float frac(float x) { return x - std::floor(x); }

}  // namespace

// Rows are in the order modelOf returns. Only the first spreads its stages; multipliers past the
// stage count are not read.
StockPhaser::Model const StockPhaser::kModels[4] = {
    {4, 40.0f, 900.0f, {1.0f, 1.9f, 4.2f, 9.5f, 1.0f, 1.0f}, 2},
    {4, 100.0f, 3500.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0},
    {4, 150.0f, 2600.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 1},
    {6, 60.0f, 6000.0f, {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, 0},
};

int StockPhaser::modelOf(float value) { return std::clamp(static_cast<int>(value * 3.0f + 0.5f), 0, 3); }

// The triangle follows the sine's phase: 0.5 at phase 0, 1 at 0.25 and 0 at 0.75. Squaring the
// sine keeps the sweep longer near its low end.
float StockPhaser::lfoOf(int shape, float phase) {
    if (shape == 1)
        return 0.5f + 0.5f * (4.0f * std::fabs(frac(phase + 0.75f) - 0.5f) - 1.0f);
    float const s = 0.5f + 0.5f * acvmod::lfoSine(phase);
    return shape == 2 ? s * s : s;
}

// Held below half the rate, where the tangent would run away. A break at a quarter of the rate
// gives tan(pi / 4) = 1 and so coefficient 0; lower ones tend to -1.
float StockPhaser::coefficientOf(float hz, float rate) {
    float const f = std::min(std::max(hz, 20.0f), 0.45f * rate);
    float const c = std::tan(kPi * f / rate);
    return (c - 1.0f) / (c + 1.0f);
}

// Evaluates the filter at one frequency, with z1 as a delay of one sample. Each stage is (c + z1)
// / (1 + c z1); the extra z1 in the loop is the one-sample delay of feedbackMemory.
float StockPhaser::levelDb(int model, float swept, float feedback, float mix, float hz, float rate) {
    Model const& m = kModels[std::clamp(model, 0, 3)];
    std::complex<double> const z1 = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    std::complex<double> a = 1.0;
    for (int k = 0; k < m.stages; ++k) {
        double const c = coefficientOf(swept * m.multiplier[k], rate);
        a *= (c + z1) / (1.0 + c * z1);
    }
    std::complex<double> const h = a / (1.0 - static_cast<double>(feedback) * z1 * a);
    double const level = std::abs((1.0 - mix) + static_cast<double>(mix) * h);
    // The floor of 1e-9, -180 dB, keeps the logarithm finite in a full notch.
    return static_cast<float>(20.0 * std::log10(std::max(level, 1e-9)));
}

void StockPhaser::prepare(float sr) {
    rate_ = sr;
    shownRate_.store(sr, std::memory_order_relaxed);
    first_ = true;
    phaseL_ = phaseR_ = 0.0f;
    for (Channel& ch : ch_) {
        std::fill(std::begin(ch.memory), std::end(ch.memory), 0.0f);
        ch.feedbackMemory = 0.0f;
    }
}

void StockPhaser::set(float const* p, Ctx const&) {
    rateL_ = 0.1f * std::pow(100.0f, p[kRate]) / rate_;
    rateType_ = static_cast<int>(p[kOffsetType] + 0.5f) > 0;
    // One knob, two meanings: -180 to 180 degrees is a phase shift of up to half a cycle either
    // way, or a rate factor of 0.5 to 2.
    float const d = p[kOffset] * 360.0f - 180.0f;
    offset_ = d / 360.0f;
    rateR_ = rateL_ * std::exp2(d / 180.0f);
    model_ = modelOf(p[kModel]);
    Model const& m = kModels[model_];
    // Sweep width in octaves about the geometric mean, so full depth reaches lowHz and highHz: 150
    // to 2600 Hz is 4.1 octaves around 624 Hz.
    octaves_ = p[kDepth] * std::log2(m.highHz / m.lowHz);
    centre_ = std::sqrt(m.highHz * m.lowHz);
    feedback_ = p[kFeedback] * 0.9f;
    mix_ = p[kMix];
    float const stages = static_cast<float>(m.stages);
    tail_ = 0.05f + stages * 11.5f / (2.0f * kPi * m.lowHz);
    // Adds the trips round the loop until the feedback has decayed to 1e-5: at 0.9 about 109. The
    // guard keeps the logarithm away from zero.
    if (feedback_ > 0.001f)
        tail_ += stages / (kPi * m.lowHz) * (-11.5129251f / std::log(feedback_));
}

void StockPhaser::glide(Channel& ch, float phase, int n) {
    Model const& m = kModels[model_];
    float const swept = centre_ * std::exp2((lfoOf(m.shape, phase) - 0.5f) * octaves_);
    for (int k = 0; k < m.stages; ++k) {
        float const target = coefficientOf(swept * m.multiplier[k], rate_);
        if (first_) {
            ch.coef[k] = target;
            ch.step[k] = 0.0f;
        } else {
            ch.step[k] = (target - ch.coef[k]) / static_cast<float>(n);
        }
    }
}

void StockPhaser::runChannel(Channel& ch, float* x, int n) const {
    int const stages = kModels[model_].stages;
    for (int i = 0; i < n; ++i) {
        float const in = x[i];
        float u = in + feedback_ * ch.feedbackMemory;
        for (int k = 0; k < stages; ++k) {
            // Stepping before use makes the coefficient land on its target in the chunk's last
            // frame.
            ch.coef[k] += ch.step[k];
            float const a = ch.coef[k];
            float const y = a * u + ch.memory[k];
            ch.memory[k] = u - a * y;
            u = y;
        }
        ch.feedbackMemory = u;
        x[i] = in + mix_ * (u - in);
    }
}

void StockPhaser::process(float* L, float* R, int n, Ctx const&) {
    for (int at = 0; at < n;) {
        int const m = std::min(16, n - at);
        float const fm = static_cast<float>(m);
        phaseL_ = frac(phaseL_ + rateL_ * fm);
        // Phase type recomputes the right phase from the left, so the offset cannot drift; Rate
        // type goes on from wherever it stood.
        phaseR_ = rateType_ ? frac(phaseR_ + rateR_ * fm) : frac(phaseL_ + offset_);
        glide(ch_[0], phaseL_, m);
        glide(ch_[1], phaseR_, m);
        // Cleared only after both channels have been set up; sooner, the right one would glide
        // from stale coefficients.
        first_ = false;
        runChannel(ch_[0], L + at, m);
        runChannel(ch_[1], R + at, m);
        at += m;
    }
    shownL_.store(phaseL_, std::memory_order_relaxed);
    shownR_.store(phaseR_, std::memory_order_relaxed);
}

void StockPhaser::draw(View& v) {
    if (!v.fns)
        return;
    int const model = modelOf(v.value(kModel));
    Model const& m = kModels[model];
    float const octaves = v.value(kDepth) * std::log2(m.highHz / m.lowHz);
    float const centre = std::sqrt(m.highHz * m.lowHz);
    float const shownRate = shownRate_.load(std::memory_order_relaxed);
    float const rate = shownRate > 0.0f ? shownRate : 44100.0f;
    float const low = centre * std::exp2(-octaves / 2.0f), high = centre * std::exp2(octaves / 2.0f);
    v.title("O2 Phaser", stock::hzText(low) + "-" + stock::hzText(high));
    o2::boxes(v, {kRate, kDepth, kFeedback, kMix});

    float const left = shownL_.load(std::memory_order_relaxed);
    float const right = static_cast<int>(v.value(kOffsetType) + 0.5f) > 0
                            ? shownR_.load(std::memory_order_relaxed)
                            : frac(left + (v.value(kOffset) * 360.0f - 180.0f) / 360.0f);
    float const fL = centre * std::exp2((lfoOf(m.shape, left) - 0.5f) * octaves);
    float const fR = centre * std::exp2((lfoOf(m.shape, right) - 0.5f) * octaves);

    std::uint32_t const line = v.color("line");
    v.fill(118, 29, 198, 97, v.color("inset"));
    for (float hz : {100.0f, 1000.0f, 10000.0f})
        v.line(o2::plotX(hz), 29, o2::plotX(hz), 126, line, 1);
    v.line(118, 77.5f, 316, 77.5f, v.color("text-dim"), 1);
    float const x0 = o2::plotX(std::max(20.0f, low)), x1 = o2::plotX(std::min(20000.0f, high));
    v.fill(x0, 121, std::max(x1 - x0, 2.0f), 3, page::scaledAlpha(v.color("accent"), 0.5));

    float const feedback = v.value(kFeedback) * 0.9f, mix = v.value(kMix);
    auto const curve = [&](float swept, std::uint32_t argb, float width) {
        float xy[2 * 100];
        for (int j = 0; j < 100; ++j) {
            // Evenly spaced on a log axis from 20 Hz to 20 kHz: j = 33 is 200 Hz.
            float const hz = 20.0f * std::pow(1000.0f, static_cast<float>(j) / 99.0f);
            float const level = levelDb(model, swept, feedback, mix, hz, rate);
            // Clamped to 24 dB either way; 0 dB gives r = 0.5 and y = 77.5, the centre line drawn
            // above.
            float const r = std::clamp((std::min(24.0f, std::max(level, -24.0f)) + 24.0f) / 48.0f, 0.0f, 1.0f);
            xy[2 * j] = 118.0f + 198.0f * static_cast<float>(j) / 99.0f;
            xy[2 * j + 1] = 29.0f + 97.0f * (1.0f - r);
        }
        v.poly(xy, 100, argb, width);
    };
    // The right curve is left out when within 1% of the left, and drawn first so that the left
    // lies on top.
    if (std::fabs(fR - fL) > 0.01f * fL)
        curve(fR, v.color("text-dim"), 1);
    curve(fL, v.color("accent"), 2);
    v.stroke(118, 29, 198, 97, line, 1);
    page::field(v, 118, 127, 64, 33, kModel, "", false);
    page::field(v, 182, 127, 80, 33, kOffset, "", false);
    page::field(v, 262, 127, 54, 33, kOffsetType, "TYPE", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_phaser() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        auto const rate = [](float v) {
            float const hz = 0.1f * std::pow(100.0f, v);
            char buf[24];
            // Switches near 10 to keep three digits: 9.94 Hz, then 10.0 Hz.
            std::snprintf(buf, sizeof buf, hz < 9.95f ? "%.2f Hz" : "%.1f Hz", hz);
            return std::string(buf);
        };
        auto const offset = [](float v) {
            long const d = std::lround(v * 360.0f - 180.0f);
            if (d == 0)
                return std::string("0 deg");
            char buf[24];
            std::snprintf(buf, sizeof buf, "%+ld deg", d);
            return std::string(buf);
        };
        // The order must match Param; the summary's values[5] is MODEL.
        std::vector<ParamDef> p{o2::pOwn("RATE", 0.5f, rate),
                                stock::pPct("DEPTH", 0.5f),
                                stock::pPct("FEEDBACK", 0.0f),
                                o2::pOwn("OFFSET", 0.5f, offset),
                                stock::pList("OFFSET TYPE", 0.0f, {"Phase", "Rate"}),
                                stock::pList("MODEL", 0.67f, kPhaserModels),
                                stock::pPct("MIX", 0.5f)};
        return o2::describe({"orvelin.stock.phaser", "O2 Phaser", "phaser", 550}, std::move(p), dsp<StockPhaser>(),
                            [](float const* values) { return kPhaserModels[StockPhaser::modelOf(values[5])]; },
                            {{{"Phaser", {0, 1, 6, 5, 2, 3, 4}}}, {0, 1, 2, 6, 5, 3, 4}});
    }();
    return &def;
}
