/*
 * Compresses stereo audio with one gain for both channels, measures what it did, and draws the
 * matching curve. Per frame, process derives a detector level in dB, turns it into a target
 * reduction, smooths that with attack and release, applies it, saturates in some modes and blends
 * with the dry input. prepare must come first, since setTimes uses its rate and it uses mode.
 * CompMeter carries each block's peak and reduction to compPage, which recomputes the static curve
 * from knob values instead of reading the engine.
 */
#include "fx/stock/ClassicComp.h"

#include <bit>
#include <cmath>
#include <cstdio>

#include "fx/stock/Blocks.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace stock {

std::string fmtAcvDb(int n) { return std::to_string(n) + " dB"; }

}  // namespace stock

namespace acvdyn {

std::string fmtOnOff(int n) { return n == 0 ? "Off" : "On"; }

// Splits the float into exponent and a mantissa in 1 .. 2, then adds a polynomial of the mantissa
// to the exponent: 8 gives 3 + 0.0002. The sign bit is ignored and zero comes out near -127, so
// callers floor their input first.
float log2Approx(float u) {
    std::uint32_t const bits = std::bit_cast<std::uint32_t>(u);
    auto const e = static_cast<float>(static_cast<int>((bits >> 23) & 0xFFu) - 127);
    float const m = std::bit_cast<float>((bits & 0x007FFFFFu) | 0x3F800000u);
    return e + m * (m * (m * (-0.079153836f * m + 0.62884146f) - 2.0811286f) + 4.0284505f) - 2.4968059f;
}

// The whole part goes straight into the exponent bits and a polynomial covers the fraction. For
// -0.5, n is -1 and f is 0.5, giving 1.4141 x 0.5 = 0.7071. The clamp to +-126 keeps the built
// exponent that of a normal float.
float exp2Approx(float t) {
    float const c = t < -126.0f ? -126.0f : t > 126.0f ? 126.0f : t;
    float const n = std::floor(c);
    float const f = c - n;
    float const scale = std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<int>(n) + 127) << 23);
    return (f * (f * (0.07902015f * f + 0.22412731f) + 0.69683754f) + 0.9998122f) * scale;
}

namespace {

float flushed(float x, float below) { return std::fabs(x) < below ? 0.0f : x; }

}  // namespace

// mode must be set before this call, because the RMS window and the saturation flag are derived
// from it. The attack and release coefficients are left alone and still belong to the old rate
// until setTimes runs again.
void Comp::prepare(float sr) {
    rate = sr;
    hpfL = hpfR = meanSquare = gr = slowGr = lastL = lastR = 0.0f;
    smoothCoef = 1.0f - std::exp(-1.0f / (sr * 0.01f));
    inGain = inGainTarget;
    outGain = outGainTarget;
    mix = mixTarget;
    snap = true;
    hpfCoef = 1.0f - std::exp(-502.65485f / sr);
    rmsCoef = mode == 2 ? 1.0f - std::exp(-1.0f / (sr * 0.005f))
              : mode == 3 ? 1.0f - std::exp(-1.0f / (sr * 0.01f))
                          : 1.0f;
    saturate = mode == 2;
    slowRiseCoef = 1.0f - std::exp(-1.0f / sr);
}

// Each coefficient is the share of the distance kept per frame, so 0 ms gives 0 and an immediate
// jump. The opto stage releases six times slower: at 100 ms its tail time is 0.6 + 0.05 s, against
// 0.15 s in the other modes.
void Comp::setTimes(float attackMs, float releaseMs) {
    attackCoef = attackMs > 0.0f ? std::exp(-1.0f / (attackMs * 0.001f * rate)) : 0.0f;
    releaseCoef = releaseMs > 0.0f ? std::exp(-1.0f / (releaseMs * 0.001f * rate)) : 0.0f;
    float const slow = 6.0f * releaseMs;
    slowReleaseCoef = slow > 0.0f ? std::exp(-1.0f / (slow * 0.001f * rate)) : 0.0f;
    tailSeconds = 0.001f * (mode == 0 ? slow : releaseMs) + 0.05f;
}

void Comp::setCurve(float thresholdDb, int ratio, float kneeDb) {
    threshold = thresholdDb;
    // The share of the overshoot to remove: ratio 4 gives 0.75. Ratios of 1 or less give 0, which
    // makes process skip the curve.
    slope = 1.0f - 1.0f / static_cast<float>(ratio > 1 ? ratio : 1);
    knee = kneeDb;
}

void Comp::setLevels(float inputGain, float outputGain, float wet) {
    inGainTarget = inputGain;
    outGainTarget = outputGain;
    mixTarget = wet;
    if (snap) {
        snap = false;
        inGain = inputGain;
        outGain = outputGain;
        mix = wet;
    }
}

void Comp::process(float* left, float* right, int frames) {
    // Tested once per block; the snapping after the loop is what lets this become false again.
    bool const glide = inGain != inGainTarget || outGain != outGainTarget || mix != mixTarget;
    float peak = 0.0f, most = 0.0f;
    for (int i = 0; i < frames; ++i) {
        if (glide) {
            inGain += (inGainTarget - inGain) * smoothCoef;
            outGain += (outGainTarget - outGain) * smoothCoef;
            mix += (mixTarget - mix) * smoothCoef;
        }
        float const a = left[i], b = right[i];
        peak = std::fmax(peak, std::fmax(std::fabs(a), std::fabs(b)));
        float const xL = a * inGain, xR = b * inGain;
        // With feedback on, the detector hears the previous frame after saturation but before
        // output gain and mix.
        float hL = feedback ? lastL : xL, hR = feedback ? lastR : xR;
        if (mode != 3) {
            // Subtracting a one-pole low-pass leaves the high-passed detector signal; the audio
            // path itself is not filtered.
            hpfL += (hL - hpfL) * hpfCoef;
            hpfR += (hR - hpfR) * hpfCoef;
            hL -= hpfL;
            hR -= hpfR;
        }
        float level;
        if (mode < 2) {
            float const p = std::fmax(std::fabs(hL), std::fabs(hR)) + 1e-10f;
            // 6.0206 dB per doubling of amplitude; the mean square below is a power, so it uses
            // 3.0103. The small offsets put silence near -200 dB.
            level = 6.0206f * log2Approx(p > 1e-30f ? p : 1e-30f);
        } else {
            meanSquare += rmsCoef * (0.5f * (hL * hL + hR * hR) - meanSquare);
            float const p = meanSquare + 1e-20f;
            level = 3.0103f * log2Approx(p > 1e-30f ? p : 1e-30f);
        }
        float const target = slope > 0.0f ? o2::staticReduction(level - threshold, slope, knee) : 0.0f;
        gr = target + (gr < target ? attackCoef : releaseCoef) * (gr - target);
        float g = gr;
        if (mode == 0) {
            // The slow stage climbs with a 1 s time constant towards the smaller of current and
            // target reduction, so short peaks barely charge it. After long compression it
            // outlasts gr, and the larger of the two sets the gain.
            float const s = gr < target ? gr : target;
            if (slowGr < s)
                slowGr += (s - slowGr) * slowRiseCoef;
            else
                slowGr = s + (slowGr - s) * slowReleaseCoef;
            g = gr > slowGr ? gr : slowGr;
        }
        most = std::fmax(most, g);
        float yL = xL, yR = xR;
        // Skipping tiny reductions leaves the signal exact, as exp2Approx(0) is slightly below 1.
        if (g > 1e-4f) {
            float const e = exp2Approx(-g / 6.0206f);
            yL = xL * e;
            yR = xR * e;
        }
        if (saturate) {
            // Drive grows with the reduction: 0.25 at 0 dB, 0.5 at 10 dB, and 1 from 30 dB on.
            // Dividing by it afterwards keeps quiet signals near their level.
            float const d = 0.025f * g + 0.25f < 1.0f ? 0.025f * g + 0.25f : 1.0f;
            yL = stock::padeTanh(d * yL) / d;
            yR = stock::padeTanh(d * yR) / d;
        } else if (feedback) {
            yL = stock::padeTanh(0.3f * yL) * 3.3333333f;
            yR = stock::padeTanh(0.3f * yR) * 3.3333333f;
        }
        lastL = yL;
        lastR = yR;
        // The dry side is the raw input, before input gain.
        left[i] = stock::classicSafety(a + mix * (yL * outGain - a));
        right[i] = stock::classicSafety(b + mix * (yR * outGain - b));
    }
    blockPeak = peak;
    blockGr = most;
    // An exponential glide only creeps towards its target, so the last bit is closed here. The
    // states below are zeroed when tiny to keep denormals out of the recursions.
    if (std::fabs(inGainTarget - inGain) <= 1e-5f)
        inGain = inGainTarget;
    if (std::fabs(outGainTarget - outGain) <= 1e-5f)
        outGain = outGainTarget;
    if (std::fabs(mixTarget - mix) <= 1e-5f)
        mix = mixTarget;
    if (gr < 1e-6f)
        gr = 0.0f;
    if (slowGr < 1e-6f)
        slowGr = 0.0f;
    if (meanSquare < 1e-20f)
        meanSquare = 0.0f;
    hpfL = flushed(hpfL, 1e-20f);
    hpfR = flushed(hpfR, 1e-20f);
    lastL = flushed(lastL, 1e-20f);
    lastR = flushed(lastR, 1e-20f);
}

double Comp::tail() const { return tailSeconds > 0.0f ? 7.0 * static_cast<double>(tailSeconds) : 0.0; }

void CompMeter::update(Comp const& comp, int frames) {
    // The fall depends on frames, not calls: 480 frames at 48 kHz multiply the held peak by 0.82.
    float const fallen = hold * std::exp(-static_cast<float>(frames) / (0.05f * comp.rate));
    hold = comp.blockPeak > fallen ? comp.blockPeak : fallen;
    peak.store(hold, std::memory_order_relaxed);
    reduction.store(comp.blockGr, std::memory_order_relaxed);
}

void compPage(View const& view, std::vector<std::vector<int>> const& columns, float inputDb, float thresholdDb,
              int ratio, float kneeDb, float outputDb, float mix, CompMeter const& meter, float cellWidth) {
    if (!view.fns)
        return;
    view.title(view.effect ? view.effect->name : std::string());
    for (std::size_t c = 0; c < columns.size(); ++c) {
        float const x = 4.0f + static_cast<float>(c) * (cellWidth + 2.0f);
        for (std::size_t r = 0; r < columns[c].size(); ++r)
            if (columns[c][r] >= 0)
                page::dialRow(view, columns[c][r], "", x, 28.0f + 32.5f * static_cast<float>(r), cellWidth);
    }

    // The plot starts right of two dial columns and ends at x = 316, so wider cells shrink it: 104
    // leaves 98, 108 leaves 90.
    float const gx = 2.0f * cellWidth + 10.0f, size = 316.0f - gx;
    auto const X = [&](float db) { return gx + (db + 60.0f) * size / 60.0f; };
    auto const Y = [&](float db) { return 30.0f + size - (db + 60.0f) * size / 60.0f; };
    auto const held = [](float db) { return db < -60.0f ? -60.0f : db > 0.0f ? 0.0f : db; };
    float const slope = 1.0f - 1.0f / static_cast<float>(ratio > 1 ? ratio : 1);
    // Takes the level before input gain and returns the output after the dry blend, without
    // saturation. A wet gain of 0.5 at mix 0.5 gives 0.75, or -2.5 dB.
    auto const out = [&](float v) {
        float u = inputDb + v;
        u -= o2::staticReduction(u - thresholdDb, slope, kneeDb);
        float const gain = std::pow(10.0f, (u + outputDb - v) / 20.0f);
        float const m = std::fabs(mix * (gain - 1.0f) + 1.0f);
        return v + 20.0f * std::log10(m > 1e-9f ? m : 1e-9f);
    };

    view.fill(gx, 30, size, size, view.color("inset"));
    for (float g : {-48.0f, -36.0f, -24.0f, -12.0f}) {
        view.line(X(g), 30, X(g), 30 + size, view.color("line"), 1);
        view.line(gx, Y(g), gx + size, Y(g), view.color("line"), 1);
    }
    view.line(gx, 30 + size, gx + size, 30, view.color("line"), 1);
    // The axis shows level before input gain, so a -20 dB threshold with +6 dB input is marked at
    // -26.
    float const mark = thresholdDb - inputDb;
    if (mark > -60.0f && mark < 0.0f)
        view.line(X(mark), 30, X(mark), 30 + size, view.color("text-dim"), 1);
    float xy[2 * 61];
    for (int k = 0; k <= 60; ++k) {
        float const v = static_cast<float>(k - 60);
        xy[2 * k] = X(v);
        xy[2 * k + 1] = Y(held(out(v)));
    }
    view.poly(xy, 61, view.color("accent"), 2);
    float const peak = meter.peak.load(std::memory_order_relaxed);
    float const l = 20.0f * std::log10(peak > 1e-9f ? peak : 1e-9f);
    if (l > -60.0f)
        view.fill(X(l < 0.0f ? l : 0.0f) - 3, Y(held(out(l))) - 3, 6, 6, view.color("text"));
    view.stroke(gx, 30, size, size, view.color("line"), 1);

    float const reduction = meter.reduction.load(std::memory_order_relaxed);
    float const share = reduction / 24.0f;
    view.fill(gx, 34 + size, size, 8, view.color("inset"));
    view.fill(gx, 34 + size, (share > 0.0f ? (share < 1.0f ? share : 1.0f) : 0.0f) * size, 8, view.color("warn"));
    view.stroke(gx, 34 + size, size, 8, view.color("line"), 1);
    char text[32] = "0.0 dB";
    // Smaller values would print as "-0.0 dB".
    if (reduction >= 0.05f)
        std::snprintf(text, sizeof text, "-%.1f dB", static_cast<double>(reduction));
    view.text(gx, 43 + size, 30, 18, "GR", 16, 0, view.color("text-dim"));
    view.text(gx + 30, 43 + size, size - 30, 18, text, 16, 2, view.color("text"));
}

}  // namespace acvdyn

}  // namespace orvl::fx
