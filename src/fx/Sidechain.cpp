/*
 * Lowers a signal by how far the side-chain input rises above a threshold, and shows this as a
 * picture. process follows the side chain frame by frame on the audio thread and stores peaks
 * about every 20 ms in two rings of atomics, which draw reads without a lock. The second entry
 * describes a separate effect with a bus number as its only setting.
 */
#include "fx/Sidechain.h"

#include <cmath>
#include <string>

#include <cstdio>

#include "fx/DspKit.h"
#include "fx/Entries.h"

namespace orvl::fx {

// db is a reduction, given as a positive number: 3 prints as 3.0 dB with a minus in front, 0.04 as
// a bare 0.0 dB. The flag only decides whether exactly 0.05f gets the minus.
std::string reductionText(float db, bool minusFromTenth) {
    bool const minus = minusFromTenth ? db >= 0.05f : db > 0.05f;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%.1f dB", minus ? "\xE2\x88\x92" : "", static_cast<double>(db));
    return buf;
}

void Ducker::prepare(float sr) {
    reduction = 0.0f;
    rate = sr;
}

void Ducker::set(float const* p, Ctx const& c) {
    threshold = p[0];
    amount = p[1];
    attackCoef = kit::smoothingFactor(p[2], c.sr);
    releaseCoef = kit::smoothingFactor(p[3], c.sr);
    releaseTime = p[3] * 0.001f;
}

// In seconds: a release of 150 ms gives 1.05 + 0.25 = 1.3.
double Ducker::tail() const { return releaseTime > 0.0f ? releaseTime * 7.0 + 0.25 : 0.25; }

// Audio thread.
void Ducker::process(float* L, float* R, int n, Ctx const& c) {
    float const* scL = c.scL;
    float const* scR = c.scR;
    float g = reduction;
    float blockPeak = 0.0f, blockMax = 0.0f;
    for (int i = 0; i < n; ++i) {
        // A missing side-chain channel counts as silence; with both missing the peak is 0.
        float p = 0.0f;
        if (scL)
            p = std::fabs(scL[i]);
        if (scR)
            p = kit::larger(p, std::fabs(scR[i]));
        float const over = kit::fastDb(p) - threshold;
        // The reduction grows evenly over the first 6 dB above the threshold: with an amount of
        // 12, 3 dB over gives 6, and 6 dB or more gives 12.
        float const t = over <= 0.0f ? 0.0f : over >= 6.0f ? amount : amount * over / 6.0f;
        // Moves g towards t, with the attack factor while the reduction has to grow and the
        // release factor otherwise.
        g = t + (g - t) * (g < t ? attackCoef : releaseCoef);
        float gain = 1.0f;
        // The negated test also catches NaN, which would otherwise stay in g for good.
        if (!(g >= 1e-6f))
            g = 0.0f;
        else
            gain = kit::fastGainOfReduction(g);
        L[i] *= gain;
        R[i] *= gain;
        blockPeak = kit::larger(blockPeak, p);
        blockMax = kit::larger(blockMax, g);
    }
    reduction = g;
    // Peaks gather across blocks, so a short peak still shows when a step spans several of them.
    stepPeak = std::fmax(stepPeak, blockPeak);
    stepReduction = std::fmax(stepReduction, blockMax);
    framesToNext -= n;
    if (framesToNext > 0)
        return;
    int const w = writeIndex.load(std::memory_order_relaxed);
    levelHistory[w].store(stepPeak, std::memory_order_relaxed);
    reductionHistory[w].store(stepReduction, std::memory_order_relaxed);
    writeIndex.store((w + 1) % kHistory, std::memory_order_relaxed);
    stepPeak = stepReduction = 0.0f;
    // At 48000 Hz this is 960 frames. A longer block still writes just one step.
    framesToNext = static_cast<int>(rate * 0.02f);
}

void Ducker::draw(View& v) {
    float const thr = v.value(0);
    // At least 1, so an amount of 0 does not divide by zero below.
    float const scale = std::fmax(v.value(1), 1.0f);
    int const w = writeIndex.load(std::memory_order_relaxed);
    // w is the next slot to be written and so the oldest; the newest is the one before it. Adding
    // kHistory keeps the index from going negative when w is 0.
    float const newest = reductionHistory[(w + kHistory - 1) % kHistory].load(std::memory_order_relaxed);
    v.title("Orvelin Ducker");
    v.text(160, 0, 152, 26, reductionText(newest, true), 18, 2, v.color("text-dim"));
    v.fill(8, 32, 132, 120, v.color("inset"));
    std::uint32_t const wave = v.color("wave");
    // Scales the wave colour's alpha to 60 percent: 255 becomes 153.
    auto const alpha = static_cast<std::uint32_t>(std::lround(((wave >> 24) & 0xFFu) * 0.6));
    std::uint32_t const bar = (alpha << 24) | (wave & 0x00FFFFFFu);
    float const step = 1.03125f;
    for (int i = 0; i < kHistory; ++i) {
        float const level = levelHistory[(w + i) % kHistory].load(std::memory_order_relaxed);
        float const db = 20.0f * std::log10(std::fmax(level, 1e-9f));
        if (db > -60.0f) {
            // Two units per dB from the bottom edge at 152: -30 dB reaches up to 92, and 0 dB or
            // more to the top at 32.
            float const top = 152.0f - (std::fmin(db, 0.0f) + 60.0f) * 2.0f;
            v.fill(8.0f + static_cast<float>(i) * step, top, step, 152.0f - top, bar);
        }
    }
    v.stroke(8, 32, 132, 120, v.color("line"), 1);
    float const ty = 152.0f - (std::fmin(thr, 0.0f) + 60.0f) * 2.0f;
    v.line(8, ty, 140, ty, v.color("text-dim"), 1);
    float pts[kHistory * 2];
    for (int i = 0; i < kHistory; ++i) {
        float const r = reductionHistory[(w + i) % kHistory].load(std::memory_order_relaxed);
        pts[2 * i] = 8.0f + (static_cast<float>(i) + 0.5f) * step;
        // The curve hangs down from the top, 90 units for the full amount.
        pts[2 * i + 1] = 32.0f + std::fmin(r / scale, 1.0f) * 90.0f;
    }
    v.poly(pts, kHistory, v.color("accent"), 2);
    for (int i = 0; i < 4; ++i)
        v.row(148, 30 + 26.0f * static_cast<float>(i), 168, 26, i, "", false);
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_orvelin_ducker() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.orvelin-ducker";
        d.name = "Orvelin Ducker";
        d.feature = "compressor";
        d.order = 81;
        d.params = {db("THRESH", -60.0f, 0.0f, -30.0f), withText(db("AMOUNT", 0.0f, 48.0f, 12.0f), [](float v) { return reductionText(v, false); }),
                    ms("ATTACK", 0.1f, 100.0f, 2.0f), ms("RELEASE", 10.0f, 2000.0f, 150.0f)};
        d.sidechain = kSidechainReceive;
        d.make = dsp<Ducker>();
        return d;
    }();
    return def;
}

orvl::fx::EffectDef const& orvl_effect_orvelin_side_chain() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.orvelin-side-chain";
        d.name = "Orvelin Side Chain";
        d.feature = "utility";
        d.order = 82;
        d.params = {integer("BUS", 1.0f, 4.0f, 1.0f)};
        asSidechain(d, 0);
        // A value that is not finite cannot be converted to long and shows as bus 0.
        d.summary = [](float const* v) {
            return "Bus " + std::to_string(std::isfinite(v[0]) ? static_cast<long>(v[0]) : 0L);
        };
        d.make = dsp<SideChainTap>();
        return d;
    }();
    return def;
}
