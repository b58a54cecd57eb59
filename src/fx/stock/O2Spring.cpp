/*
 * Adds a reverb made of two dispersive feedback loops to a stereo signal. prepare sizes the lines
 * and designs the fixed damping filter; set, which needs the rate stored there, derives delays,
 * loop gains and coefficients; process sums the input to mono, runs both loops a frame at a time
 * and blends them with the stereo dry signal. The drawing computes its decay curve from the same
 * helper formulas as set.
 */
#include "fx/stock/O2Spring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

std::string secondsText(float s) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

// A squared law in seconds: 0.1 gives 2.5 ms and 1 gives 0.25 s, which fits the 0.26 s line
// prepare makes.
float preSeconds(float v) { return 250.0f * v * v / 1000.0f; }
// Exponential from 20 Hz to 1 kHz; the middle lies near 141 Hz.
float cutHz(float v) { return 20.0f * std::pow(50.0f, v); }

}  // namespace

float StockSpring::decaySeconds(float time) { return std::pow(10.0f, time); }

void StockSpring::prepare(float rate) {
    rate_ = rate;
    pre_.prepare(static_cast<std::size_t>(std::max(rate * 0.26f, 4.0f)));
    for (int j = 0; j < 2; ++j) {
        // The eight extra frames leave room beyond the loop length set reads at.
        auto const loop = static_cast<std::size_t>(rate * kTankMs[j] / 1000.0f);
        tank_[j].prepare(std::max<std::size_t>(loop + 8, 4));
        std::fill(std::begin(allpass_[j]), std::end(allpass_[j]), 0.0f);
    }
    cut_.clear();
    damp_.clear();
    // The damping depends on the rate alone, so it is designed here and not in set. The limit
    // keeps the corner below half the rate: at 8 kHz it becomes 3920 Hz.
    acvdrive::designBiquad(damp_, acvdrive::kLowPass, std::min(0.49f * rate, 4500.0f), 0.7071f, 1.0f, rate);
}

void StockSpring::set(float const* values, Ctx const&) {
    preDelay_ = preSeconds(values[kPreDelay]) * rate_;
    float const t = decaySeconds(values[kTime]);
    // These are the kTankMs lengths in seconds. prepare sizes the lines from that table, so both
    // places must agree.
    tankLen_[0] = rate_ * 0.0373f;
    tankLen_[1] = rate_ * 0.0419f;
    // Each loop loses its share of 60 dB per lap, so the two fade together despite their lengths.
    // With a decay of 1 s the gains are about 0.773 and 0.749, the longer loop losing more per
    // lap.
    for (int j = 0; j < 2; ++j)
        tankGain_[j] = std::pow(10.0f, -3.0f * (tankLen_[j] / rate_) / t);
    acvdrive::designBiquad(cut_, acvdrive::kHighPass, cutHz(values[kLowCut]), 0.7071f, 1.0f, rate_);
    // The size stays at 0.75 or less, as the all-passes need it below 1. At zero each one is a
    // plain one-frame delay and the chirp is gone.
    apCoef_ = -0.75f * values[kDiffusion];
    width_ = values[kWidth];
    mix_ = values[kMix];
    tail_ = preDelay_ / rate_ + 0.3f;
}

void StockSpring::process(float* left, float* right, int frames, Ctx const&) {
    float const a = apCoef_;
    for (int f = 0; f < frames; ++f) {
        pre_.write(cut_.run((left[f] + right[f]) * 0.5f, 0));
        float const in = pre_.read(preDelay_ + 1.0f);
        float o[2];
        for (int j = 0; j < 2; ++j) {
            float x = tank_[j].read(tankLen_[j]);
            // A first-order all-pass with one stored value, leaving the level of each frequency
            // alone but not its delay. At a = -0.75 a stage holds the lowest frequencies for 7
            // frames and the highest for 1/7, so sixteen stages delay the lows by about 112
            // frames: the falling chirp of a spring.
            for (float& s : allpass_[j]) {
                float const out = a * x + s;
                s = x - a * out;
                x = out;
            }
            o[j] = x;
            // The damping sits in the feedback path, so highs fade further with each lap. One
            // filter serves both springs, with j choosing the state. The new input joins after the
            // gain and is first heard a full loop later.
            tank_[j].write(tankGain_[j] * damp_.run(x, j) + in);
        }
        // WIDTH 0 puts the mean of both springs on each side; 1 leaves the first on the left and
        // the second on the right.
        float const mid = (o[0] + o[1]) * 0.5f, side = (o[0] - o[1]) * 0.5f * width_;
        left[f] = (1.0f - mix_) * left[f] + mix_ * (mid + side);
        right[f] = (1.0f - mix_) * right[f] + mix_ * (mid - side);
    }
}

void StockSpring::draw(View& view) {
    if (!view.fns)
        return;
    view.title("O2 Spring Reverb");
    page::box(view, 4, 28, 108, 44, kPreDelay, "", false);
    page::box(view, 4, 72, 108, 44, kTime, "", false);
    page::box(view, 4, 116, 108, 44, kMix, "", false);

    float const p = preSeconds(view.value(kPreDelay)), t = decaySeconds(view.value(kTime));
    float const diffusion = view.value(kDiffusion);
    float const o = p + t;
    auto const xOf = [o](float s) { return 118.0f + 132.0f * s / o; };
    // The curve is 62 pixels high at the end of the pre-delay and 60 dB lower at the right edge,
    // where s = p + t.
    auto const level = [p, t](float s) { return 62.0f * std::pow(10.0f, -3.0f * (s - p) / t); };
    view.fill(118, 29, 132, 66, view.color("inset"));
    for (int k = 1; static_cast<float>(k) < o; ++k)
        view.line(xOf(static_cast<float>(k)), 29, xOf(static_cast<float>(k)), 95, view.color("line"), 1);

    std::uint32_t const accent = view.color("accent");
    std::uint32_t const shade = page::scaledAlpha(accent, 0.25);
    // Steps of two pixels from 118 to 249 give at most 66 points, so 72 pairs are enough; the loop
    // checks the limit as well.
    float points[2 * 72];
    int kept = 0;
    for (float x = xOf(p); x <= 249.0f && kept < 72; x += 2.0f) {
        float const s = o * (x - 118.0f) / 132.0f;
        float const h = s >= p ? level(s) : 0.0f;
        view.fill(x, 93.0f - h, 2, h, shade);
        points[2 * kept] = x;
        points[2 * kept + 1] = 93.0f - h;
        ++kept;
    }
    // Single echoes are drawn only when DIFFUSION leaves them distinct and they lie three pixels
    // apart or more. 0.0396 s is the mean of the two loop lengths and 5.2272 is that times 132
    // pixels, so the axis may span at most about 1.74 s.
    if (1.0f - diffusion > 0.05f && 5.2272f / o >= 3.0f) {
        std::uint32_t const echo = page::scaledAlpha(accent, std::clamp(0.3f + 0.6f * (1.0f - diffusion), 0.0f, 1.0f));
        for (int k = 1;; ++k) {
            float const s = p + 0.0396f * static_cast<float>(k);
            if (!(s < o))
                break;
            float const h = level(s);
            if (h < 1.0f)
                break;
            view.line(xOf(s), 93, xOf(s), 93.0f - h, echo, 1);
        }
    }
    if (kept >= 2)
        view.poly(points, kept, accent, 2);
    view.fill(118, 31, 3, 62, view.color("text"));
    view.stroke(118, 29, 132, 66, view.color("line"), 1);

    float const fc = cutHz(view.value(kLowCut));
    page::curve(
        view, 254, 29, 62, 66,
        [fc](float hz) {
            // The response of a second-order Butterworth high-pass: -3 dB at the corner and about
            // -12.3 dB an octave below.
            float const x = std::pow(hz / fc, 4.0f);
            return 10.0f * std::log10(x / (x + 1.0f));
        },
        -24, 6);

    page::field(view, 118, 96, 99, 32, kDiffusion, "", false);
    page::field(view, 118, 128, 99, 32, kWidth, "", false);
    page::field(view, 217, 96, 99, 32, kLowCut, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_spring() {
    using namespace orvl::fx;
    static EffectDef const d = [] {
        using namespace stock;
        EffectDef def;
        def.id = "orvelin.stock.spring";
        def.name = "O2 Spring Reverb";
        def.feature = "reverb";
        def.order = 320;
        ParamDef time = pPct("TIME", 0.6f);
        time.format = [](float v) { return secondsText(StockSpring::decaySeconds(v)); };
        // The order must follow the Param enum. time is copied, not moved, because the summary
        // below still takes its format function.
        def.params = {pSqMs("PRE DELAY", 0.1f, 250.0f), time,
                      pHz("LOW CUT", 0.5f, 20.0f, 1000.0f), pPct("DIFFUSION", 1.0f),
                      pPct("WIDTH", 0.0f), pPct("MIX", 0.5f)};
        def.make = dsp<StockSpring>();
        def.summary = [text = time.format](float const* values) { return text(values[StockSpring::kTime]); };
        def.pages = {{"Spring", {0, 1, 5, 4, 3, 2}}};
        def.cursor = {0, 1, 5, 3, 4, 2};
        def.busParam = -1;
        return def;
    }();
    return d;
}
