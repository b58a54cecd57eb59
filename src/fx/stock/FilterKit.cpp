/*
 * Computes filter responses for display, draws them on a logarithmic panel, and builds parameter
 * descriptions with their value texts. A plotted curve starts in panelResponses, which hands wetDb
 * to panelCurve; that samples it along the axis and lets the Panel turn decibels into coordinates.
 * None of these functions keeps state, so what they draw follows from their arguments alone.
 */
#include "fx/stock/FilterKit.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace stock {

// Grows without bound towards 22050 Hz, so callers have to stay below that; wetDb holds its
// frequencies to 19845.
float warp44k(float hz) { return std::tan(kPi * hz / 44100.0f); }

// At c = 1 the terms s^2 and 1 cancel and each output has magnitude 1 / k, which is the quality.
SvfShape svfAt(float c, float k) {
    std::complex<float> const s(0.0f, c);
    std::complex<float> const lp = 1.0f / (s * s + k * s + 1.0f);
    return {lp, s * lp, s * s * lp};
}

OnePoleShape onePoleAt(float c) {
    std::complex<float> const s(0.0f, c);
    std::complex<float> const d = 1.0f + s;
    return {1.0f / d, s / d, (1.0f - s) / d};
}

// The floor keeps a zero magnitude away from the logarithm.
float magnitudeDb(std::complex<float> h) { return 20.0f * std::log10(std::max(std::abs(h), 1e-6f)); }

EffectDef effectDef(char const* id, char const* name, char const* feature, std::int32_t order,
                    std::vector<ParamDef> params, DspFactory make, std::vector<PageDef> pages,
                    std::vector<std::uint32_t> cursor, std::function<std::string(float const*)> summary) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = feature;
    d.order = order;
    d.params = std::move(params);
    d.make = std::move(make);
    d.summary = std::move(summary);
    d.pages = std::move(pages);
    d.cursor = std::move(cursor);
    d.busParam = -1;
    return d;
}

}  // namespace stock

namespace acvfilt {

// 0 gives 0.7071, 50 about 2.92 and 100 about 12.02.
float qOf(int n) { return 0.7071f * std::pow(17.0f, static_cast<float>(std::clamp(n, 0, 100)) / 100.0f); }

// The lower limit on hz prevents a division by zero and bounds the result: q = 12.02 at 5 Hz or
// less gives about 8.85 s.
float ringOf(float q, float hz) { return q * 11.5f / (stock::kPi * std::max(hz, 5.0f)) + 0.05f; }

int pctOf(float v) { return acvdrive::acvValue(v, 0, 100); }

std::string codeText(int code) {
    char buf[24];
    // Adding 0.99 before the cast rounds up all but the smallest fractions: 440.5 shows 441, while
    // 440.005 still shows 440.
    std::snprintf(buf, sizeof buf, "%d Hz", static_cast<int>(stock::codeHz(code) + 0.99f));
    return buf;
}

ParamDef pFreq(char const* name, float def, int lo, int hi) { return stock::pAcv(name, def, lo, hi, codeText); }

ParamDef pGain(char const* name) { return stock::pAcv(name, 0.5f, -180, 180, stock::fmtAcvTenthDb); }

ParamDef pNum(char const* name, float def) { return stock::pAcv(name, def, 0, 100, stock::fmtInt); }

ParamDef pSync(char const* name, float def) {
    return stock::pAcv(name, def, 1, 15, [](int n) { return std::string(stock::acvSyncText(n)); });
}

float wetDb(float hz, float ff, float q, float wet, Pass pass) {
    // The ratio of warped frequencies puts the resonance at e = 1 for any ff. The lower limit
    // keeps the divisor above zero.
    float const e = stock::warp44k(std::clamp(hz, 5.0f, 19845.0f)) / stock::warp44k(std::clamp(ff, 5.0f, 19845.0f));
    float const k = 1.0f / q;
    stock::SvfShape const s = stock::svfAt(e, k);
    // Only the band-pass is scaled by k, so its peak is 0 dB, while the other two reach q at ff.
    std::complex<float> const h = pass == kLowPass ? s.lp : pass == kHighPass ? s.hp : k * s.bp;
    // Dry and wet are added as complex numbers, so phase counts: a low-pass with q = 2 at ff and
    // wet = 0.5 gives |0.5 - j| = 1.118, about 1 dB, not 1.5.
    return stock::magnitudeDb((1.0f - wet) + wet * h);
}

// The axis spans three decades, so its middle is near 632 Hz; the clamp also keeps 0 Hz out of the
// logarithm.
float Panel::xOf(float hz) const { return x + w * std::log(std::clamp(hz, 20.0f, 20000.0f) / 20.0f) / std::log(1000.0f); }

// The comparison with lo has to come first: it is false for NaN, which std::clamp would pass on.
// hi must be above lo, and a larger db gives a smaller y.
float Panel::yOf(float db) const {
    // A response that is not a number sits on the floor.
    float const c = db > lo ? (db < hi ? db : hi) : lo;
    return y + (hi - c) * h / (hi - lo);
}

void panelBack(View const& view, Panel const& panel) {
    view.fill(panel.x, panel.y, panel.w, panel.h, view.color("inset"));
    for (float hz : {100.0f, 1000.0f, 10000.0f}) {
        float const gx = panel.xOf(hz);
        view.line(gx, panel.y, gx, panel.y + panel.h, view.color("line"), 1);
    }
    float const zero = panel.yOf(0.0f);
    view.line(panel.x, zero, panel.x + panel.w, zero, view.color("text-dim"), 1);
}

void panelBand(View const& view, Panel const& panel, float hz1, float hz2) {
    // The two frequencies may come in either order.
    float const left = panel.xOf(std::min(hz1, hz2)), right = panel.xOf(std::max(hz1, hz2));
    view.fill(left, panel.y, std::max(right - left, 1.0f), panel.h, page::scaledAlpha(view.color("accent"), 0.2));
}

void panelCurve(View const& view, Panel const& panel, std::function<float(float)> const& db, std::uint32_t argb,
                float width) {
    constexpr int kSteps = 76;
    float xy[2 * (kSteps + 1)];
    for (int i = 0; i <= kSteps; ++i) {
        float const t = static_cast<float>(i) / static_cast<float>(kSteps);
        xy[2 * i] = panel.x + panel.w * t;
        // The inverse of xOf, so equal steps across the panel are equal frequency ratios.
        xy[2 * i + 1] = panel.yOf(db(20.0f * std::pow(1000.0f, t)));
    }
    view.poly(xy, kSteps + 1, argb, width);
}

void panelFrame(View const& view, Panel const& panel) {
    view.stroke(panel.x, panel.y, panel.w, panel.h, view.color("line"), 1);
}

// Draws no background, so panelBack has to run first; its fill would cover the curves. The live
// curve follows the resting ones to stay on top.
void panelResponses(View const& view, Panel const& panel, float q, float wet, Pass pass,
                    std::initializer_list<float> resting, float live) {
    // The inner function captures by value, so it stays valid after the call that made it.
    auto const at = [q, wet, pass](float ff) {
        return [q, wet, pass, ff](float hz) { return wetDb(hz, ff, q, wet, pass); };
    };
    for (float hz : resting)
        panelCurve(view, panel, at(hz), view.color("text-dim"), 1);
    panelCurve(view, panel, at(live), view.color("accent"), 2);
    panelFrame(view, panel);
}

}  // namespace acvfilt

namespace o2filt {

std::string squaredLevelText(float v, float offsetDb, bool signedText) {
    // Tested before the logarithm, which has no finite value at 0. The second test works on the
    // finished level: 0.003 is about -100.9 dB and reads "-Inf", but with an offset of 6 it shows
    // a number.
    if (v < 1e-20f)
        return "-Inf";
    float const db = 40.0f * std::log10(v) + offsetDb;
    if (db < -100.0f)
        return "-Inf";
    return signedText ? o2::gainText(db) : o2::levelText(db);
}

ParamDef pSquaredLevel(char const* name, float def, float offsetDb, bool signedText) {
    // The text function outlives this call inside the description, hence the captures by value.
    return withText(stock::pPct(name, def),
                    [offsetDb, signedText](float v) { return squaredLevelText(v, offsetDb, signedText); });
}

// Linear in v, unlike the squared levels: with maxDb = 24, 0.5 reads "12.0 dB".
ParamDef pDriveDb(char const* name, float def, float maxDb) {
    return withText(stock::pPct(name, def), [maxDb](float v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%.1f dB", maxDb * v);
        return std::string(buf);
    });
}

}  // namespace o2filt

}  // namespace orvl::fx
