/*
 * Changes the stereo width in three bands, delays the right channel by up to 8 ms and trims level
 * and balance. process filters only the side signal, scales its bands and adds it back to an
 * untouched mid, so a mono input gains no width from it. prepare must run before set, which needs
 * the stored rate for the delay, and the draw code shows each band's resulting width as a bar
 * around the pan position.
 */
#include "fx/stock/O2StereoWidth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/FilterKit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// "%d%%" of v x 200: 0 % .. 200 %, 100 % in the middle.
std::string widthText(float v) {
    // The rounded result is a long, hence %ld; 0.333 reads as 67%.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld%%", std::lround(v * 200.0f));
    return buf;
}

std::string panText(float v) {
    // Rounding comes before the centre test, so 0.502 still reads as <C>; 0.25 reads as L 50.
    long const c = std::lround(std::fabs((v - 0.5f) * 200.0f));
    if (c == 0)
        return "<C>";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%c %ld", v < 0.5f ? 'L' : 'R', c);
    return buf;
}

}  // namespace

void StockStereoWidth::prepare(float sr) {
    rate_ = sr;
    lowSplit_.clear();
    midSplit_.clear();
    // Keeps both corners below half the rate, however low that is.
    float const top = 0.49f * sr;
    acvdrive::designBiquad(lowSplit_, acvdrive::kLowPass, std::min(top, 200.0f), 0.7071f, 1.0f, sr);
    acvdrive::designBiquad(midSplit_, acvdrive::kLowPass, std::min(top, 2000.0f), 0.7071f, 1.0f, sr);
    // Room for the longest DELAY of 8 ms, the frame process adds and a few spare.
    auto const n = static_cast<std::size_t>(std::max(4, static_cast<int>(sr * 0.008f) + 8));
    line_.prepare(n);
}

void StockStereoWidth::set(float const* p, Ctx const&) {
    width_ = 2.0f * p[kWidth];
    lowGain_ = 2.0f * p[kLow];
    midGain_ = 2.0f * p[kMid];
    highGain_ = 2.0f * p[kHigh];
    delaySamples_ = 8.0f * (p[kDelay] * p[kDelay]) * 0.001f * rate_;
    // The factor is +12 dB, reached at 1. The squared law puts 0.5 at 0.995, practically unity.
    float const level = 3.98107f * (p[kLevel] * p[kLevel]);
    float const e = 2.0f * p[kPan] - 1.0f;
    // A balance, not a pan: the side turned away from is lowered and the other stays at level. At
    // 0.75, e is 0.5 and the left drops to half.
    gainL_ = e > 0.0f ? (1.0f - e) * level : level;
    gainR_ = e < 0.0f ? (1.0f + e) * level : level;
}

void StockStereoWidth::process(float* L, float* R, int n, Ctx const&) {
    // Without a prepared line the audio passes through untouched.
    if (line_.size() < 4)
        return;
    float const a = line_.hold(delaySamples_ + 1.0f);
    for (int i = 0; i < n; ++i) {
        float const side = (L[i] - R[i]) * 0.5f, mid = (L[i] + R[i]) * 0.5f;
        // The bands are split by subtraction, so low, middle and high add up to side exactly, and
        // with all gains at 1 the width is unchanged. Only one signal is filtered, hence state 0
        // throughout.
        float const low = lowSplit_.run(side, 0);
        float const rest = side - low;
        float const middle = midSplit_.run(rest, 0);
        float const high = rest - middle;
        float const wide = width_ * (lowGain_ * low + midGain_ * middle + highGain_ * high);
        // Only the right channel goes through the line. Even with DELAY at zero it is read one
        // frame back, the one written here.
        line_.write(mid - wide);
        L[i] = gainL_ * (mid + wide);
        R[i] = gainR_ * line_.at(a);
    }
}

void StockStereoWidth::draw(View& v) {
    if (!v.fns)
        return;
    v.title("O2 Stereo Width");
    int const boxes[] = {kWidth, kDelay, kLevel, kPan};
    for (int k = 0; k < 4; ++k)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(k), 108, 33, boxes[k], "", false);
    float const width = v.value(kWidth);
    // PAN moves the bars up for left and down for right, by 11.375 pixels at most, so that the
    // tallest bar still fits in the frame.
    float const centre = 77.5f + 11.375f * (2.0f * v.value(kPan) - 1.0f);
    std::uint32_t const line = v.color("line"), accent = v.color("accent");
    v.fill(118, 29, 198, 97, v.color("inset"));
    for (float x : {184.0f, 250.0f})
        v.line(x, 29, x, 126, line, 1);
    for (float y : {centre - 17.0625f, centre + 17.0625f})
        v.line(118, y, 316, y, line, 1);
    int const bands[] = {kLow, kMid, kHigh};
    for (int k = 0; k < 3; ++k) {
        float const x0 = 118.0f + 66.0f * static_cast<float>(k);
        // Half the bar's height follows the square root of the band's total side gain, 4 x width x
        // band. Both at 0.5 give a gain of 1 and 17.0625 pixels, right on the guide lines; both at
        // 1 give 4 and the full 34.125.
        float const half = 34.125f * std::sqrt(std::min(4.0f * width * v.value(bands[k]), 4.0f) * 0.25f);
        v.fill(x0 + 3, centre - half, 60, 2 * half, page::scaledAlpha(accent, 0.35));
        v.line(x0 + 3, centre - half, x0 + 63, centre - half, accent, 2);
        v.line(x0 + 3, centre + half, x0 + 63, centre + half, accent, 2);
    }
    v.stroke(118, 29, 198, 97, line, 1);
    for (int k = 0; k < 3; ++k)
        page::field(v, 118.0f + 66.0f * static_cast<float>(k), 127, 66, 33, bands[k], "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_stereo_width() {
    using namespace orvl::fx;
    using S = StockStereoWidth;
    // Built once and shared by all callers. The parameter list has to keep the order of the Param
    // constants, because set and draw read the values by them.
    static EffectDef const def = stock::effectDef(
        "orvelin.stock.stereo-width", "O2 Stereo Width", "utility", 420,
        {withText(stock::pPct("WIDTH", 0.5f), widthText), withText(stock::pPct("LOW", 0.5f), widthText),
         withText(stock::pPct("MID", 0.5f), widthText), withText(stock::pPct("HIGH", 0.5f), widthText),
         stock::pSqMs("DELAY", 0.0f, 8.0f), o2filt::pSquaredLevel("LEVEL TRIM", 0.5f, 12.0f, true),
         withText(stock::pPct("PAN TRIM", 0.5f), panText)},
        dsp<StockStereoWidth>(),
        {{"Stereo Width", {S::kWidth, S::kDelay, S::kLevel, S::kLow, S::kMid, S::kHigh, S::kPan}}},
        {S::kWidth, S::kDelay, S::kLevel, S::kPan, S::kLow, S::kMid, S::kHigh},
        [](float const* v) { return widthText(v[S::kWidth]); });
    return &def;
}
