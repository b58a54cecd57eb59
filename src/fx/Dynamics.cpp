/*
 * Runs two stereo-linked dynamics processors and describes them to the host. Both take the louder
 * channel of each frame as the level and apply one gain to both channels, so the stereo image
 * stays put. The compressor smooths a reduction in dB and turns it into a linear gain; the limiter
 * delays the audio so that its gain can come down before a peak leaves. prepare resets the running
 * state, set turns parameter values into coefficients, and process carries the state from block to
 * block. The compressor's meters reach draw through two relaxed atomics.
 */
#include "fx/Dynamics.h"

#include <cmath>
#include <cstdio>

#include "fx/DspKit.h"
#include "fx/Entries.h"

namespace orvl::fx {

// The knee meets both straight parts without a step: at 3 dB over it gives slope x 36 / 12 = 3 x
// slope, and at -3 it gives 0. With a ratio of 4, a level right at the threshold is already
// reduced by 0.75 x 9 / 12 = 0.5625 dB. A NaN level fails both comparisons and gives 0.
float kneeReduction(float over, float ratio) {
    float const slope = 1.0f - 1.0f / (ratio < 1.0f ? 1.0f : ratio);
    if (over > 3.0f)
        return slope * over;
    if (over > -3.0f)
        return slope * (over + 3.0f) * (over + 3.0f) / 12.0f;
    return 0.0f;
}

void Compressor::prepare(float sr) {
    reduction = 0.0f;
    rate = sr;
}

void Compressor::set(float const* p, Ctx const& c) {
    // The indices follow the order of params in orvl_effect_compressor, and draw reads by the same
    // ones, so a parameter moved there must move in both.
    threshold = p[0];
    ratio = p[1] < 1.0f ? 1.0f : p[1];
    attackCoef = kit::smoothingFactor(p[2], c.sr);
    releaseCoef = kit::smoothingFactor(p[3], c.sr);
    makeup = static_cast<float>(std::pow(10.0, kit::within(p[4], 0.0f, 24.0f) / 20.0));
    releaseTime = p[3] * 0.001f;
}

// Audio thread.
void Compressor::process(float* L, float* R, int n, Ctx const&) {
    float g = reduction;
    float maxA = 0.0f, maxH = 0.0f;
    for (int i = 0; i < n; ++i) {
        float const a = kit::larger(std::fabs(L[i]), std::fabs(R[i]));
        float const r = kneeReduction(kit::fastDb(a) - threshold, ratio);
        // A reduction on its way up uses the attack, otherwise the release. At ratio 4, a level 12
        // dB over heads for 9 dB.
        float const k = g < r ? attackCoef : releaseCoef;
        float h = r + (g - r) * k;
        float gain = 1.0f;
        // Tiny remainders and NaN both become 0, so neither lingers in g. The gain then stays at
        // exactly 1, where fastGainOfReduction(0) would give about 0.9998.
        if (!(h >= 1e-6f))
            h = 0.0f;
        else
            gain = kit::fastGainOfReduction(h);
        g = h;
        float const out = gain * makeup;
        L[i] *= out;
        R[i] *= out;
        maxA = kit::larger(maxA, a);
        maxH = kit::larger(maxH, h);
    }
    reduction = g;
    // The meter falls with a 50 ms time constant whatever the block size: 480 frames at 48 kHz
    // scale it by exp(-0.2), about 0.82.
    peakLevel = std::fmax(maxA, peakLevel * std::exp(-static_cast<float>(n) / (rate * 0.05f)));
    shownLevel.store(peakLevel, std::memory_order_relaxed);
    blockReduction.store(maxH, std::memory_order_relaxed);
}

// Seven time constants leave about 0.1 % of the reduction; a 120 ms release gives 0.84 + 0.25 =
// 1.09 s.
double Compressor::tail() const { return releaseTime > 0.0f ? 7.0 * releaseTime + 0.25 : 0.25; }

namespace {

float graphX(float db) { return 8.0f + 104.0f * (db + 60.0f) / 60.0f; }
float graphY(float db) { return 136.0f - 104.0f * (db + 60.0f) / 60.0f; }
float clampDb(float db) { return db < -60.0f ? -60.0f : db > 0.0f ? 0.0f : db; }

}  // namespace

void Compressor::draw(View& v) {
    float const thr = v.value(0);
    float const rat = std::fmax(v.value(1), 1.0f);
    float const mk = v.value(4);
    float const gr = blockReduction.load(std::memory_order_relaxed);

    v.text(8, 0, 304, 26, "Orvelin Compressor", 22, 0, v.color("text"));
    char buf[48];
    std::snprintf(buf, sizeof buf, "GR %s%.1f dB", gr >= 0.05f ? "\xE2\x88\x92" : "", static_cast<double>(gr));
    v.text(160, 0, 152, 26, buf, 18, 2, v.color("text-dim"));

    std::uint32_t const line = v.color("line");
    v.fill(8, 32, 104, 104, v.color("inset"));
    for (float G : {-48.0f, -36.0f, -24.0f, -12.0f}) {
        v.line(graphX(G), 32, graphX(G), 136, line, 1);
        v.line(8, graphY(G), 112, graphY(G), line, 1);
    }
    v.stroke(8, 32, 104, 104, line, 1);
    v.line(8, 136, 112, 32, line, 1);
    float const tx = graphX(clampDb(thr));
    v.line(tx, 32, tx, 136, v.color("text-dim"), 1);

    // The static curve without attack or release, shared by the plotted line and the level marker,
    // so the marker sits on the line.
    auto outOf = [&](float in) { return clampDb(in - kneeReduction(in - thr, rat) + mk); };
    float pts[61 * 2];
    for (int k = 0; k <= 60; ++k) {
        float const in = -60.0f + static_cast<float>(k);
        pts[2 * k] = graphX(in);
        pts[2 * k + 1] = graphY(outOf(in));
    }
    v.poly(pts, 61, v.color("accent"), 2);

    float const level = shownLevel.load(std::memory_order_relaxed);
    float const levelDb = 20.0f * std::log10(std::fmax(level, 1e-9f));
    if (levelDb > -60.0f) {
        float const in = clampDb(levelDb);
        v.fill(graphX(in) - 3, graphY(outOf(in)) - 3, 6, 6, v.color("text"));
    }

    v.fill(124, 32, 12, 104, v.color("inset"));
    v.fill(124, 32, 12, std::fmin(gr / 24.0f, 1.0f) * 104.0f, v.color("accent"));
    v.stroke(124, 32, 12, 104, line, 1);
    v.text(116, 138, 28, 22, "GR", 16, 1, v.color("text-dim"));

    for (int i = 0; i < 5; ++i)
        v.row(144, 30 + 26.0f * static_cast<float>(i), 172, 26, i, "", false);
}

void Limiter::prepare(float sr) {
    pos = 0;
    gain = 1.0f;
    rate = sr;
    for (int k = 0; k < kLookahead; ++k)
        delayL[k] = delayR[k] = 0.0f;
    // The window starts at unity, which no needed gain exceeds: empty it is.
    frame = 0;
    // Equal indices mean an empty window, so old entries in minGain and minFrame are not read and
    // need no clearing.
    minFront = minBack = 0;
}

void Limiter::set(float const* p, Ctx const& c) {
    ceiling = static_cast<float>(std::pow(10.0, p[0] / 20.0));
    releaseCoef = kit::smoothingFactor(p[1], c.sr);
    releaseTime = p[1] * 0.001f;
}

// Audio thread.
void Limiter::process(float* L, float* R, int n, Ctx const&) {
    float const ceil = ceiling;
    float g = gain;
    std::uint32_t k = pos;
    std::uint32_t t = frame, front = minFront, back = minBack;
    constexpr std::uint32_t mask = kMinCap - 1;
    for (int i = 0; i < n; ++i) {
        float const a = kit::larger(std::fabs(L[i]), std::fabs(R[i]));
        // Never NaN (a NaN level fails the comparison), so plain compares
        // give the window's exact minimum.
        float const d = a > ceil ? ceil / a : 1.0f;
        // A waiting gain no lower than the new one also leaves sooner, so it can't become the
        // minimum again: 0.5, 0.8 and a new 0.6 leave 0.5, 0.6. The indices run on freely; only
        // the mask wraps them.
        while (back != front && minGain[(back - 1) & mask] >= d)
            --back;
        minGain[back & mask] = d;
        minFrame[back & mask] = t;
        ++back;
        // Frames enter one at a time, so at most one leaves.
        if (t - minFrame[front & mask] > static_cast<std::uint32_t>(kLookahead))
            ++front;
        float const e = minGain[front & mask];
        ++t;
        // The gain falls by at most 1/64 a frame, so even a drop from 1 to nearly 0 is done within
        // the 64 frames of delay. A change to kLookahead needs a matching step. Rises are smoothed
        // and do not pass e.
        if (g > e)
            g = kit::larger(e, g - 0.015625f);
        else
            g = e + (g - e) * releaseCoef;
        // Read before the slot is overwritten, so the sample is kLookahead frames old and the gain
        // it needs is still inside the window.
        float const dl = delayL[k], dr = delayR[k];
        delayL[k] = L[i];
        delayR[k] = R[i];
        k = (k + 1) % kLookahead;
        // -ceil and ceil are never zero; a NaN sample comes out as -ceil.
        L[i] = kit::smaller(kit::larger(g * dl, -ceil), ceil);
        R[i] = kit::smaller(kit::larger(g * dr, -ceil), ceil);
    }
    gain = g;
    pos = k;
    frame = t;
    minFront = front;
    minBack = back;
}

double Limiter::tail() const {
    double t = kLookahead / static_cast<double>(rate) + 0.25;
    if (releaseTime > 0.0f)
        t += 7.0 * releaseTime;
    return t;
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_compressor() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.compressor";
        d.name = "Orvelin Compressor";
        d.feature = "compressor";
        d.order = 80;
        d.params = {db("THRESH", -60.0f, 0.0f, -18.0f), ratio("RATIO", 1.0f, 20.0f, 4.0f),
                    ms("ATTACK", 0.1f, 100.0f, 10.0f), ms("RELEASE", 10.0f, 2000.0f, 120.0f),
                    db("MAKEUP", 0.0f, 24.0f, 0.0f)};
        d.make = dsp<Compressor>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_limiter() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.limiter";
        d.name = "Orvelin Limiter";
        d.feature = "limiter";
        d.order = 90;
        // Limiter::set reads these by position, the ceiling as p[0] and the release as p[1].
        d.params = {db("CEILING", -24.0f, 0.0f, -0.3f), ms("RELEASE", 1.0f, 1000.0f, 50.0f)};
        d.make = dsp<Limiter>();
        return d;
    }();
    return def;
}
