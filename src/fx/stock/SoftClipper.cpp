/*
 * Shapes a driven signal with one of three saturating curves, blends it with the input and can
 * hold the result under a ceiling. Values become gains, switches and release coefficients in set,
 * which must run before process. Each sample then takes one of three routes: the curve itself, its
 * average between two samples, or a gain derived from the curve, which can be linked across
 * channels and released slowly. The curve and its integral must describe the same shape, since the
 * averaging route relies on both. The page draws transfer, the route without memory, from the same
 * gainsOf that set uses.
 */
#include "fx/stock/SoftClipper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2.0;

double signOf(double x) { return x < 0.0 ? -1.0 : 1.0; }

// Runs from 0.1 to 100 ms; v = 0.35 gives about 12.3. The added 0.1 keeps the divisor in set above
// zero.
float releaseMsOf(float v) { return 99.9f * v * v + 0.1f; }

// The ceiling's level in dB for the strip's output mark.
constexpr float kCeilingDb = -0.29955858f;

}  // namespace

// The three curves are odd, start with slope 1 at zero and level off at 1 either side. ratioOf
// depends on that slope.
double shapeCurve(int shape, double x) {
    double const a = std::fabs(x);
    switch (shape) {
    case 1:
        // The series below follows the sine, which reaches 1 here; beyond this point it would turn
        // back down.
        if (a >= kHalfPi)
            return signOf(x);
        {
            double const s = x * x;
            return x * (1 - s / 6 * (1 - s / 20 * (1 - s / 42 * (1 - s / 72 * (1 - s / 110 * (1 - s / 156))))));
        }
    case 2:
        // Both pieces meet at 2, where 2 (1 - 0.5) is 1. An input of 1 gives 0.75.
        return a >= 2.0 ? signOf(x) : x * (1.0 - a / 4.0);
    default:
        // The fraction below follows tanh near zero but grows like x / 28 for large x, so the ends
        // are held.
        if (x > 5.0)
            return 1.0;
        if (x < -5.0)
            return -1.0;
        {
            double const s = x * x;
            return x * (135135 + s * (17325 + s * (378 + s))) / (135135 + s * (62370 + s * (3150 + 28 * s)));
        }
    }
}

// The integral from zero of the matching case in shapeCurve; change the two together. It is even,
// so the outer pieces need just the magnitude.
double shapeIntegral(int shape, double x) {
    double const a = std::fabs(x);
    switch (shape) {
    case 1:
        if (a >= kHalfPi)
            return a - kHalfPi + 1.0;
        {
            double const s = x * x;
            double const cosine =
                1 - s / 2 * (1 - s / 12 * (1 - s / 30 * (1 - s / 56 * (1 - s / 90 * (1 - s / 132 * (1 - s / 182))))));
            return 1.0 - cosine;
        }
    case 2:
        // The constant makes the pieces join: at 2 both give 4/3. A jump here would come out as a
        // spike in antialiased.
        return a >= 2.0 ? a - 2.0 / 3.0 : x * x / 2.0 - a * a * a / 12.0;
    default:
        // ln cosh x, without the overflow of cosh.
        return std::log1p(std::exp(-2.0 * a)) + a - std::numbers::ln2;
    }
}

std::string fmtDrivePct(float v) {
    char buf[32];
    // From 1% to 10000%, with 100% at v = 0.5. gainsOf divides the same power by 100, so that
    // setting is a drive of 1.
    std::snprintf(buf, sizeof buf, "%.1f%%", static_cast<double>(std::pow(10000.0f, v)));
    return buf;
}

std::string fmtReleaseMs(float v) { return stock::msText(releaseMsOf(v)); }

StockSoftClipper::Gains StockSoftClipper::gainsOf(float const* values) {
    Gains g;
    g.drive = std::pow(10000.0f, values[kDrive]) / 100.0f;
    g.shape = stock::listIndex(values[kShape], 3);
    g.post = values[kPostLevel] * values[kPostLevel];
    g.mix = values[kMix];
    // At 0.5 this is 0.25 times 3.981072, about 0.995, close to unity.
    g.out = values[kOutLevel] * values[kOutLevel] * 3.981072f;
    return g;
}

float StockSoftClipper::transfer(Gains const& g, float x) {
    auto const shaped = static_cast<float>(shapeCurve(g.shape, static_cast<double>(g.drive * x)));
    // A mix of 0 passes x and 1 passes the shaped signal alone; the output gain scales both.
    // process uses the same formula, so keep them in step or the page shows a different curve.
    return g.out * (x + g.mix * (g.post * shaped - x));
}

void StockSoftClipper::prepare(float sr) {
    memory_[0] = memory_[1] = Memory{};
    // A gain of 1 means no reduction.
    releaseGain_[0] = releaseGain_[1] = 1.0f;
    ceilingGain_ = 1.0f;
    for (float& h : history_)
        h = 0.0f;
    meters.rate = sr;
}

void StockSoftClipper::set(float const* p, Ctx const& c) {
    gains_ = gainsOf(p);
    antiAlias_ = p[kAntiAlias] > 0.5f;
    stereoLink_ = p[kStereoLink] > 0.5f;
    releaseMode_ = p[kReleaseMode] > 0.5f;
    truePeak_ = p[kTruePeak] > 0.5f;
    releaseMs_ = releaseMsOf(p[kReleaseTime]);
    // The share of the remaining distance kept per sample. With 10 ms at 48 kHz, about 37% is left
    // after 480 samples. The ceiling's release is fixed at 50 ms.
    releaseCoefficient_ = std::exp(-1.0f / (releaseMs_ * 0.001f * c.sr));
    ceilingCoefficient_ = std::exp(-1.0f / (c.sr * 0.05f));
}

// Returns the curve's mean between the previous input and this one, which softens the harmonics
// that would fold back. For the parabolic shape, going from 0 to 2 gives (4/3) / 2, about 0.667,
// where the curve itself gives 1.
double StockSoftClipper::antialiased(Memory& m, double d) const {
    double const integral = shapeIntegral(gains_.shape, d);
    double const step = d - m.input;
    // For nearly equal inputs the quotient would be mostly rounding error, so the curve is read at
    // their midpoint.
    double const out =
        std::fabs(step) > 1e-6 ? (integral - m.integral) / step : shapeCurve(gains_.shape, (m.input + d) * 0.5);
    m.input = d;
    m.integral = integral;
    return out;
}

// The gain that takes d to its shaped value, such as 0.5 for the parabolic shape at 2. Near zero
// it returns the limit, 1, instead of dividing by almost nothing.
float StockSoftClipper::ratioOf(float d) const {
    if (std::fabs(d) < 1e-6f)
        return 1.0f;
    return static_cast<float>(shapeCurve(gains_.shape, static_cast<double>(d)) / static_cast<double>(d));
}

// Drops to a lower target at once and climbs back gradually: from 0.5 towards 1 with coefficient
// 0.9, the next gain is 0.55.
float StockSoftClipper::released(float gain, float target, float coefficient) {
    return gain > target ? target : target + coefficient * (gain - target);
}

void StockSoftClipper::process(float* L, float* R, int n, Ctx const&) {
    // The stored integral belongs to the previous shape. Subtracting it from one of the new shape
    // would give a false step in the next averaged sample.
    if (gains_.shape != integralShape_) {
        for (Memory& m : memory_)
            m.integral = shapeIntegral(gains_.shape, m.input);
        integralShape_ = gains_.shape;
    }
    meters.input(L, R, n);
    float* io[2] = {L, R};
    float drivenPeak = 0.0f, shapedPeak = 0.0f, smallestGain = 1.0f;
    for (int i = 0; i < n; ++i) {
        float const x[2] = {L[i], R[i]};
        float const d[2] = {gains_.drive * x[0], gains_.drive * x[1]};
        float shaped[2];
        // ANTI-ALIAS takes effect just when both STEREO LINK and RELEASE MODE are off, because the
        // gain routes don't use the averaged curve.
        if (stereoLink_) {
            // The channel that needs more reduction sets the gain for both, which keeps the
            // balance between them.
            float const g = std::min(ratioOf(d[0]), ratioOf(d[1]));
            for (int ch = 0; ch < 2; ++ch) {
                releaseGain_[ch] = releaseMode_ ? released(releaseGain_[ch], g, releaseCoefficient_) : g;
                shaped[ch] = releaseGain_[ch] * d[ch];
            }
        } else {
            for (int ch = 0; ch < 2; ++ch) {
                if (releaseMode_) {
                    releaseGain_[ch] = released(releaseGain_[ch], ratioOf(d[ch]), releaseCoefficient_);
                    shaped[ch] = releaseGain_[ch] * d[ch];
                } else if (antiAlias_) {
                    shaped[ch] = static_cast<float>(antialiased(memory_[ch], static_cast<double>(d[ch])));
                } else {
                    shaped[ch] = static_cast<float>(shapeCurve(gains_.shape, static_cast<double>(d[ch])));
                }
            }
        }
        float y[2];
        for (int ch = 0; ch < 2; ++ch)
            y[ch] = gains_.out * (x[ch] + gains_.mix * (gains_.post * shaped[ch] - x[ch]));
        if (truePeak_) {
            float peak = 0.0f;
            for (int ch = 0; ch < 2; ++ch) {
                // A parabola through the last three samples, read halfway between the newest two.
                // Samples 0, 1, 1 give 9/8, a peak that the samples alone don't show.
                float const between = (3.0f * y[ch] + 6.0f * history_[ch] - history_[2 + ch]) / 8.0f;
                peak = std::max({peak, std::fabs(y[ch]), std::fabs(between)});
            }
            // One target from the louder channel, so both are turned down alike.
            float const target = peak > kCeiling ? kCeiling / peak : 1.0f;
            ceilingGain_ = ceilingGain_ > target ? target : target + ceilingCoefficient_ * (ceilingGain_ - target);
            smallestGain = std::min(smallestGain, ceilingGain_);
            for (int ch = 0; ch < 2; ++ch) {
                // The older sample must move first. What is stored is the level before the ceiling
                // gain, so the next estimate doesn't depend on the reduction.
                history_[2 + ch] = history_[ch];
                history_[ch] = y[ch];
                // The gain is at or below the target here, so the clamp is left with rounding.
                y[ch] = std::clamp(y[ch] * ceilingGain_, -kCeiling, kCeiling);
            }
        }
        for (int ch = 0; ch < 2; ++ch) {
            io[ch][i] = y[ch];
            drivenPeak = std::max(drivenPeak, std::fabs(d[ch]));
            shapedPeak = std::max(shapedPeak, std::fabs(shaped[ch]));
        }
    }
    // Compares block peaks before and after shaping: 2 against 1 reads about 6 dB. Near silence it
    // stays at zero, as the ratio would mean little.
    float reduction = 0.0f;
    if (drivenPeak > 1e-6f && shapedPeak > 1e-9f)
        reduction = std::max(0.0f, 20.0f * std::log10(std::max(drivenPeak, 1e-9f)) -
                                       20.0f * std::log10(std::max(shapedPeak, 1e-9f)));
    // The logarithm is negative for a gain below 1, so subtracting it adds the ceiling's share.
    reduction -= 20.0f * std::log10(std::max(smallestGain, 1e-9f));
    meters.output(L, R, n);
    meters.reduction(reduction, n);
}

double StockSoftClipper::tail() const {
    // Seven release times plus 0.05 s, so 100 ms gives 0.75 s. At 50 ms the formula would give
    // 0.4, so the two cases meet.
    if (releaseMode_ && releaseMs_ > 50.0f)
        return 0.05 + 0.007 * static_cast<double>(releaseMs_);
    return 0.4;
}

void StockSoftClipper::drawSwitchCell(View const& v, int param, char const* line1, char const* line2, float x,
                                      float y) {
    bool const on = v.value(param) > 0.5f;
    v.fill(x, y + 1, 78, 31, v.color(on ? "good" : "inset"));
    char const* role = on ? "base" : "text";
    // The cursor's colours override those of the switch: a narrow bar when selected, the whole
    // cell while editing.
    if (param == v.cursor) {
        v.fill(x, y + 1, v.editing ? 78.0f : 4.0f, 31, v.color("accent"));
        role = v.editing ? "on-accent" : "accent";
    }
    v.text(x + 6, y + 1, 70, 15.5f, line1, 16, 1, v.color(role));
    v.text(x + 6, y + 16.5f, 70, 15.5f, line2, 16, 1, v.color(role));
}

void StockSoftClipper::draw(View& v) {
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    Gains const g = gainsOf(values);
    bool const truePeak = values[kTruePeak] > 0.5f;
    float const nan = std::numeric_limits<float>::quiet_NaN();

    v.title("O2 Soft Clipper", dyn::reductionText(meters.gr.read()));
    dyn::strip(v, meters, nan, truePeak ? kCeilingDb : nan);
    page::box(v, 56, 28, 96, 33, kDrive, "", false);
    page::box(v, 56, 61, 96, 33, kShape, "", false);
    page::box(v, 56, 94, 96, 33, kPostLevel, "", false);
    page::box(v, 56, 127, 96, 33, kOutLevel, "", false);
    page::field(v, 156, 28, 78, 33, kMix, "", false);
    page::field(v, 156, 61, 78, 33, kReleaseTime, "REL TIME", false);
    drawSwitchCell(v, kReleaseMode, "RELEASE", "MODE", 156, 94);
    drawSwitchCell(v, kTruePeak, "TRUE", "PEAK", 156, 127);
    drawSwitchCell(v, kAntiAlias, "ANTI-", "ALIAS", 238, 94);
    drawSwitchCell(v, kStereoLink, "STEREO", "LINK", 238, 127);
    if (!v.fns)
        return;

    // With TRUE PEAK on, the plotted curve is cut at the ceiling; otherwise at the plot's edge.
    float const top = truePeak ? kCeiling : 2.0f;
    // Maps -2 .. 2 onto the plot's width, so 1 lands at 297. Y runs downwards and isn't clamped
    // itself; T keeps its input in range.
    auto const X = [](float u) { return 240.0f + 0.25f * 76.0f * (std::clamp(u, -2.0f, 2.0f) + 2.0f); };
    auto const Y = [](float w) { return 30.0f + 0.25f * 61.0f * (2.0f - w); };
    auto const T = [&](float u) { return std::clamp(transfer(g, u), -top, top); };
    v.fill(240, 30, 76, 61, v.color("inset"));
    for (float grid : {-1.0f, 1.0f}) {
        v.line(X(grid), 30, X(grid), 91, v.color("line"), 1);
        v.line(240, Y(grid), 316, Y(grid), v.color("line"), 1);
    }
    v.line(240, 91, 316, 30, v.color("line"), 1);
    std::vector<float> xy(2 * 49);
    for (int j = 0; j < 49; ++j) {
        // Steps of 1/12 from -2 to 2, with zero exactly on point 24.
        float const u = static_cast<float>(j) * 4.0f / 48.0f - 2.0f;
        xy[2 * j] = X(u);
        xy[2 * j + 1] = Y(T(u));
    }
    v.poly(xy.data(), 49, v.color("accent"), 2);
    v.stroke(240, 30, 76, 61, v.color("line"), 1);

    // The dot shows the louder channel's input on the positive half of the curve, held to the
    // plot's right edge.
    float const level = std::min(std::max(meters.inLeft.read(), meters.inRight.read()), 2.0f);
    if (level > 0.001f)
        v.fill(X(level) - 3, Y(T(level)) - 3, 6, 6, v.color("text"));
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_soft_clipper() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::pOnOff;
        // Pages and cursor below refer to rows by position. SHAPE's names must follow the cases of
        // shapeCurve, where 0 takes the default branch, 1 is the sine and 2 the parabola.
        std::vector<ParamDef> params{
            o2::row("DRIVE", 0.5f, fmtDrivePct),
            stock::pList("SHAPE", 0.0f, {"Tanh", "Sine", "Parabolic"}),
            o2::row("POST LEVEL", 1.0f, [](float v) { return stock::fmtSquareDb(v, 0.0f); }),
            stock::pPct("MIX", 1.0f),
            o2::row("OUT LEVEL", 0.5f, [](float v) { return stock::fmtSquareDb(v, 12.0f); }),
            pOnOff("ANTI-ALIAS", 0.0f),
            pOnOff("STEREO LINK", 0.0f),
            pOnOff("RELEASE MODE", 0.0f),
            o2::row("RELEASE TIME", 0.35f, fmtReleaseMs),
            pOnOff("TRUE PEAK", 0.0f),
        };
        EffectDef d = acvdrive::distortionDef("orvelin.stock.soft-clipper", "O2 Soft Clipper", 480, std::move(params),
                                              dsp<StockSoftClipper>(),
                                              {{"Clipper", {0, 1, 3, 9, 8, 2, 4, 7}}, {"Options", {5, 6}}}, {});
        // Follows the order in which draw places the cells.
        d.cursor = {0, 1, 2, 4, 3, 8, 7, 9, 5, 6};
        return d;
    }();
    return &def;
}
