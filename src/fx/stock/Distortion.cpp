/*
 * Runs each channel through a shelf, gain and bias, one of three curves, a DC blocker and a
 * low-pass, then blends the result with the untouched input. Control values go through shapingOf
 * for the audio path and for the plotted curves, so both agree on drive, bias and level. prepare
 * has to come before set, which designs its filters from the stored rate, and set before process,
 * which reads the finished Shaping. The shaper carries its last input and integral from one block
 * into the next.
 */
#include "fx/stock/Distortion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

char const* const kModeNames[3] = {"Hard", "Soft", "Wrap"};

// The square gives finer control at the low end: 0.5 is 15 dB, 1 is 60 dB.
float driveDb(float v) { return v * v * 60.0f; }
float thresholdDb(float v) { return v * 20.0f - 20.0f; }
std::string driveText(float v) { return o2::gainText(driveDb(v)); }

// The fold's place in its period of 4: 0 .. 4.
double foldPlace(double u) { return (u + 1.0) - 4.0 * std::floor((u + 1.0) * 0.25); }

}  // namespace

double StockDistortion::curve(int mode, double u) {
    switch (mode) {
    case kSoft:
        return u / std::sqrt(u * u + 1.0);
    case kWrap: {
        // u = 0 has place 1 and gives 0; u = 1 gives 1, u = 2 is folded back to 0, and u = 3
        // reaches -1, where the period starts again.
        double const p = foldPlace(u);
        return p < 2.0 ? p - 1.0 : 3.0 - p;
    }
    default:
        return std::clamp(u, -1.0, 1.0);
    }
}

double StockDistortion::antiderivative(int mode, double u) {
    switch (mode) {
    case kSoft:
        return std::sqrt(u * u + 1.0);
    case kWrap: {
        double const p = foldPlace(u);
        // Both halves give 0 at p = 2, and p = 4 gives 0 like p = 0, so the integral has no jump
        // where the fold turns or repeats. process divides differences of it, so a jump would come
        // out as a spike.
        return p < 2.0 ? p * p / 2.0 - p : -p * p / 2.0 + 3.0 * p - 4.0;
    }
    default:
        // The -0.5 joins the straight part to the parabola: both give 0.5 at |u| = 1.
        return std::fabs(u) <= 1.0 ? u * u / 2.0 : std::fabs(u) - 0.5;
    }
}

StockDistortion::Shaping StockDistortion::shapingOf(float const* values) {
    Shaping s;
    s.mode = stock::listIndex(values[kMode], 3);
    s.threshold = std::pow(10.0f, thresholdDb(values[kThreshold]) / 20.0f);
    // The threshold divides here and multiplies in output, so it moves the clipping level and
    // leaves the gain of quiet signals alone. With both controls at 0.5, DRIVE is 15 dB (5.62) and
    // THRESHOLD -10 dB (0.316): drive becomes 17.8 and, without EDGE and at full OUTPUT, the hard
    // curve stops at 0.316.
    s.drive = std::pow(10.0f, driveDb(values[kDrive]) / 20.0f) / s.threshold;
    s.bias[0] = values[kEdge] * 0.8f;
    s.bias[1] = values[kStereo] > 0.5f ? -s.bias[0] : s.bias[0];
    // The curve's answer to the bias alone, subtracted later so that silence at the input gives
    // zero.
    for (int ch = 0; ch < 2; ++ch)
        s.shapedBias[ch] = curve(s.mode, static_cast<double>(s.bias[ch]));
    s.output = values[kOutput] * s.threshold;
    s.mix = values[kMix];
    return s;
}

// Leaves out the shelf, the DC blocker and the high cut, which depend on frequency and have no
// place in a static curve.
float StockDistortion::transfer(Shaping const& s, int channel, float x) {
    double const shaped = curve(s.mode, static_cast<double>(s.drive * x) + s.bias[channel]) - s.shapedBias[channel];
    return x + s.mix * (s.output * static_cast<float>(shaped) - x);
}

void StockDistortion::prepare(float sr) {
    shelf_.clear();
    highCut_.clear();
    dc_.clear();
    dc_.tune(sr);
    for (int ch = 0; ch < 2; ++ch)
        lastInput_[ch] = lastIntegral_[ch] = 0.0;
    rate_ = sr;
    // No mode has this number, so the next process call is sure to seed the shaper's history.
    modeInUse_ = -1;
}

void StockDistortion::set(float const* p, Ctx const&) {
    shaping_ = shapingOf(p);
    float const tilt = p[kPreShape] * 24.0f - 12.0f;
    acvdrive::designBiquad(shelf_, acvdrive::kHighShelf, std::min(0.49f * rate_, 1000.0f), 0.7071f,
                           std::pow(10.0f, tilt / 40.0f), rate_);
    // Takes half the tilt off the whole band, so a +12 dB shelf becomes about 6 dB less below the
    // corner and 6 dB more above it.
    compensation_ = std::pow(10.0f, -0.5f * tilt / 20.0f);
    // 0.5 gives about 4472 Hz. The cap holds the corner under half the sample rate, for example at
    // 15680 Hz for a rate of 32 kHz.
    highCutHz_ = std::min(1000.0f * std::pow(20.0f, p[kHighCut]), 0.49f * rate_);
    acvdrive::designBiquad(highCut_, acvdrive::kLowPass, highCutHz_, 0.7071f, 1.0f, rate_);
}

void StockDistortion::process(float* L, float* R, int n, Ctx const&) {
    Shaping const& s = shaping_;
    // The stored integral belongs to one curve. After a mode change it is taken again at the same
    // last input, or the first difference would mix two unrelated antiderivatives.
    if (s.mode != modeInUse_) {
        for (int ch = 0; ch < 2; ++ch) {
            // After prepare the history starts at the bias, which is where silence rests, and not
            // at 0.
            if (modeInUse_ == -1)
                lastInput_[ch] = s.bias[ch];
            lastIntegral_[ch] = antiderivative(s.mode, lastInput_[ch]);
        }
        modeInUse_ = s.mode;
    }
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float const y = shelf_.run(x, ch);
            double const u = static_cast<double>(s.drive) * (static_cast<double>(compensation_) * y) + s.bias[ch];
            double const integral = antiderivative(s.mode, u);
            double const step = u - lastInput_[ch];
            // The slope of the antiderivative is the mean of the curve over the step: from 0 to 3
            // the hard curve gives 2.5 / 3 = 0.833 instead of 1. For a tiny step the quotient
            // would lose its precision or become 0 / 0, so the curve is read at the midpoint.
            double const shaped = std::fabs(step) > 1e-6 ? (integral - lastIntegral_[ch]) / step
                                                          : curve(s.mode, (u + lastInput_[ch]) / 2.0);
            lastInput_[ch] = u;
            lastIntegral_[ch] = integral;
            float const d = dc_.run(static_cast<float>(shaped - s.shapedBias[ch]), ch);
            float const h = highCut_.run(d, ch);
            io[ch][i] = x + s.mix * (s.output * h - x);
        }
}

void StockDistortion::draw(View& v) {
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Distortion");
    page::box(v, 4, 28, 108, 33, kMode, "", false);
    page::box(v, 4, 61, 108, 33, kDrive, "", false);
    page::box(v, 4, 94, 108, 33, kOutput, "", false);
    page::box(v, 4, 127, 108, 33, kMix, "", false);
    page::field(v, 118, 28, 98, 33, kPreShape, "", false);
    page::field(v, 118, 61, 98, 33, kHighCut, "", false);
    page::field(v, 118, 94, 98, 33, kThreshold, "", false);
    page::field(v, 118, 127, 98, 33, kEdge, "", false);

    if (v.fns) {
        Shaping const s = shapingOf(values);
        v.fill(220, 29, 96, 97, v.color("inset"));
        v.line(220, 77.5f, 316, 77.5f, v.color("line"), 1);
        v.line(268, 29, 268, 126, v.color("line"), 1);
        v.line(220, 126, 316, 29, page::scaledAlpha(v.color("text-dim"), 0.6), 1);
        auto const plot = [&](int channel, std::uint32_t argb) {
            float xy[2 * 49];
            // 49 points take x from -1 to 1; the clamp keeps the line between y = 30 and 125,
            // inside the frame.
            for (int k = 0; k < 49; ++k) {
                float const x = 2.0f * static_cast<float>(k) / 48.0f - 1.0f;
                xy[2 * k] = 220.0f + 96.0f * static_cast<float>(k) / 48.0f;
                xy[2 * k + 1] = 77.5f - 47.5f * std::clamp(transfer(s, channel, x), -1.0f, 1.0f);
            }
            v.poly(xy, 49, argb, 2);
        };
        // The right curve differs only with STEREO on and some EDGE; it goes first so that the
        // left one lies on top.
        if (values[kStereo] > 0.5f && s.bias[0] > 0.0f)
            plot(1, page::scaledAlpha(v.color("accent"), 0.4));
        plot(0, v.color("accent"));
        v.stroke(220, 29, 96, 97, v.color("line"), 1);
    }
    page::box(v, 220, 127, 96, 33, kStereo, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_distortion() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // The order must match Param, since the pages, the cursor and the DSP all address these
        // entries by index.
        std::vector<ParamDef> params{
            stock::pList("MODE", 0.0f, {kModeNames[0], kModeNames[1], kModeNames[2]}),
            stock::pBiPct("PRE-SHAPE", 0.5f),
            o2::row("DRIVE", 0.5f, driveText),
            o2::row("THRESHOLD", 0.5f, [](float v) { return o2::gainText(thresholdDb(v)); }),
            stock::pPct("EDGE", 0.0f),
            stock::pHz("HIGH CUT", 1.0f, 1000.0f, 20000.0f),
            stock::pPct("OUTPUT", 1.0f),
            stock::pOnOff("STEREO", 0.0f),
            stock::pPct("MIX", 1.0f),
        };
        EffectDef d = acvdrive::distortionDef(
            "orvelin.stock.distortion", "O2 Distortion", 440, std::move(params), dsp<StockDistortion>(),
            {{"Distortion", {0, 2, 8, 1, 5, 7, 6}}, {"Clipping", {3, 4}}}, [](float const* v) {
                return std::string(kModeNames[stock::listIndex(v[StockDistortion::kMode], 3)]) + " " +
                       driveText(v[StockDistortion::kDrive]);
            });
        d.cursor = {0, 2, 6, 8, 1, 5, 3, 4, 7};
        return d;
    }();
    return &def;
}
