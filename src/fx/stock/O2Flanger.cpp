/*
 * Sweeps a short delay in two channels and feeds it back on itself, and supplies the effect's page
 * and its parameter description. set turns the knob values into a phase increment, a depth in
 * octaves, gains and a tail length; it divides by the rate that prepare stores, so prepare comes
 * first. For a frame, process derives one delay from the LFO and the gliding depth, then both
 * channels read their own line at that delay and write input plus feedback into it. The phase
 * published at the end of a call lets draw rebuild the recent sweep.
 */
#include "fx/stock/O2Flanger.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kOctaves = 5.321928f;  // log2 40: the sweep's reach above 0.25 ms

// Where a delay sits on the plot's log scale, 0.25 ms at the bottom.
float plotY(float ms) { return 29.0f + 97.0f * (1.0f - std::log(4.0f * ms) / std::log(40.0f)); }

}  // namespace

float StockFlanger::rateOf(float value) { return std::pow(625.0f, value) * 0.016f; }

std::string StockFlanger::rateText(float value) {
    float const r = rateOf(value);
    char buf[24];
    std::snprintf(buf, sizeof buf, r < 0.1f ? "%.3f Hz" : r < 9.95f ? "%.2f Hz" : "%.1f Hz", r);
    return buf;
}

// The whole octaves i go straight into the float's exponent field, and the cubic covers the
// fraction u, running from 1 to 2. A negative i wraps in the unsigned addition and so subtracts.
// For e = -1.5, i is -2 and u is 0.5: the cubic gives 1.4141, and two off the exponent makes
// 0.3535.
float StockFlanger::pow2(float e) {
    float const i = std::floor(e);
    float const u = e - i;
    float const p = 1.0f + u * (0.69606566f + u * (0.22449434f + u * 0.07944023f));
    std::uint32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    bits += static_cast<std::uint32_t>(static_cast<std::int32_t>(i)) << 23;
    float out;
    std::memcpy(&out, &bits, sizeof out);
    return out;
}

float StockFlanger::swing(float phase) { return 0.5f + 0.5f * acvmod::lfoSine(phase); }

void StockFlanger::prepare(float sr) {
    rate_ = sr;
    // Room for the longest delay, 0.25 ms x 40 = 10 ms, plus 16 spare samples: 496 at 48 kHz.
    for (DelayLine& l : line_)
        l.prepareRing(static_cast<std::uint32_t>(sr * 10.0f / 1000.0f) + 16);
    base_ = sr * 0.00025f;
    depth_.coef = 1.0f - std::exp(-1000.0f / (sr * 50.0f));
    depth_.snap = true;
    phase_ = 0.0f;
}

void StockFlanger::set(float const* p, Ctx const&) {
    increment_ = rateOf(p[kRate]) / rate_;
    depthTarget_ = p[kDepth] * kOctaves;
    // Held to 0.95 so that the loop decays and the tail stays finite. The default 0.5 gives 0.475:
    // about 16.5 passes of 10 ms plus 50 ms, or 0.21 s.
    feedback_ = p[kFeedback] * 0.95f;
    headroom_ = std::pow(10.0f, (p[kHeadroom] * 20.0f - 20.0f) / 20.0f);
    inverseHeadroom_ = 1.0f / headroom_;
    mix_ = p[kMix];
    // Passes through the loop for a 100 dB fall, plus one, over the longest
    // delay, plus the follower's 50 ms.
    tail_ = feedback_ > 0.001f ? (-11.512925f / std::log(feedback_) + 1.0f) * 0.01f + 0.05f : 0.06f;
}

void StockFlanger::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        float const lfo = swing(phase_);
        float const depth = depth_.next(depthTarget_);
        float const e = std::clamp(lfo * depth, -60.0f, 60.0f);
        float const d = std::max(base_ * pow2(e), 1.0f);
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float const y = line_[ch].cubic(d);
            // The line is read before it is written, so the feedback has no path without delay.
            // Dividing by the headroom before the curve and multiplying after it leaves quiet
            // signals near unity gain and moves just the level where they bend.
            line_[ch].write(headroom_ * stock::padeTanh((x + feedback_ * y) * inverseHeadroom_));
            io[ch][i] = x + mix_ * (y - x);
        }
        phase_ += increment_;
        // One subtraction is enough: the LFO tops out at 10 Hz, a tiny step per sample.
        if (phase_ >= 1.0f)
            phase_ -= 1.0f;
    }
    shownPhase_.store(phase_, std::memory_order_relaxed);
}

void StockFlanger::draw(View& v) {
    if (!v.fns)
        return;
    float const depth = v.value(kDepth);
    char range[48];
    std::snprintf(range, sizeof range, "%.2f-%.2f ms", 0.25f, 0.25f * std::exp2(depth * kOctaves));
    v.title("O2 Flanger", range);
    o2::boxes(v, {kRate, kDepth, kFeedback, kMix});

    std::uint32_t const line = v.color("line");
    v.fill(118, 29, 198, 97, v.color("inset"));
    for (int j = 1; j <= 3; ++j) {
        float const x = 118.0f + 198.0f * static_cast<float>(j) / 4.0f;
        v.line(x, 29, x, 126, line, 1);
    }
    for (float ms : {1.0f, 5.0f})
        v.line(118, plotY(ms), 316, plotY(ms), line, 1);
    float const shown = shownPhase_.load(std::memory_order_relaxed);
    float const r = rateOf(v.value(kRate));
    float xy[2 * 193];
    for (int k = 0; k <= 192; ++k) {
        float const t = static_cast<float>(k) / 192.0f;
        // The plot spans two seconds and ends at the shown phase. Its left end lies 2 r cycles
        // back, 20 at 10 Hz, so swing gets negative phases here, unlike in process.
        float const h = std::clamp(depth * swing(shown - (1.0f - t) * 2.0f * r), 0.0f, 1.0f);
        xy[2 * k] = 119.0f + 192.0f * t;
        xy[2 * k + 1] = 32.0f + 91.0f * (1.0f - h);
    }
    v.poly(xy, 193, v.color("accent"), 2);
    v.fill(308, 32.0f + 91.0f * (1.0f - depth * swing(shown)) - 3.0f, 6, 6, v.color("text"));
    v.stroke(118, 29, 198, 97, line, 1);
    page::field(v, 118, 127, 198, 33, kHeadroom, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_flanger() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        std::vector<ParamDef> p{o2::pOwn("RATE", 0.5f, StockFlanger::rateText), stock::pPct("DEPTH", 0.5f),
                                stock::pPct("FEEDBACK", 0.5f), o2::pOwn("HEADROOM", 0.5f,
                                                                        [](float v) {
                                                                            char buf[24];
                                                                            std::snprintf(buf, sizeof buf, "%.1f dB",
                                                                                          20.0f * v - 20.0f);
                                                                            return std::string(buf);
                                                                        }),
                                stock::pPct("MIX", 0.5f)};
        // process already glides DEPTH through depth_; smoothing it outside as well would add a
        // second lag.
        p[StockFlanger::kDepth].smooth = false;
        return o2::describe({"orvelin.stock.flanger", "O2 Flanger", "flanger", 540}, std::move(p),
                            dsp<StockFlanger>(), [](float const* values) { return StockFlanger::rateText(values[0]); },
                            {{{"Flanger", {0, 1, 4, 2, 3}}}, {0, 1, 2, 4, 3}});
    }();
    return &def;
}
