// The Lo-Fi page: the "Lo-Fi" screen (pages 0 and 1) with the test tone
// crushed as the values say, and the "LFO/Env" screen with the LFO and
// envelope shapes, each plain and scaled by its depth. UI thread only.

#include <algorithm>
#include <cmath>
#include <vector>

#include "fx/stock/LoFi.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// Where the S&H and Random previews step: fixed draws.
constexpr float kPreviewRandom[3] = {0.55f, -0.7f, 0.25f};

// Computes the curve afresh from the values with the formulas of set and process, leaving out
// noise, filters, LFO, envelope and DC blocker. A change to clipping, rectifying or quantising
// there needs the same change here.
void crushedTone(View const& v, float const* values) {
    v.fill(118, 29, 198, 31, v.color("inset"));
    v.line(118, 44.5f, 316, 44.5f, v.color("line"), 1);
    float const levels = std::pow(2.0f, StockLoFi::bitsOf(values[StockLoFi::kBitDepth]) - 1.0f);
    float const clip = std::pow(10.0f, values[StockLoFi::kClip] * 40.0f / 20.0f);
    float const base = StockLoFi::baseRateOf(values[StockLoFi::kSampleRate]);
    float const rectify = values[StockLoFi::kRectify], mix = values[StockLoFi::kMix];
    constexpr int kPoints = 397;
    std::vector<float> dry(2 * kPoints), wet(2 * kPoints);
    for (int j = 0; j < kPoints; ++j) {
        // 396 steps span 2 ms, which shows two cycles of a 1 kHz sine at two points per pixel.
        float const t = static_cast<float>(j) * 0.002f / 396.0f;
        float const x = 118.0f + 198.0f * static_cast<float>(j) / 396.0f;
        float const d = 0.9f * std::sin(6283.1855f * t);
        // Rounds time down to the last sample taken: at 5000 Hz the 2 ms show ten held steps. From
        // 44100 Hz the tone is left smooth.
        float const s = base >= 44100.0f ? d : 0.9f * std::sin(6283.1855f * std::floor(base * t) / base);
        float p = std::clamp(clip * s, -1.0f, 1.0f);
        p += rectify * (std::fabs(p) - p) / 2.0f;
        float const q = std::floor(levels * p + 0.5f) / levels;
        float const out = std::clamp(d + mix * (q - d), -1.0f, 1.0f);
        dry[2 * j] = wet[2 * j] = x;
        // Full scale is 13.5 pixels around the middle at 44.5, which leaves 2 pixels to the box's
        // edges. y grows downwards, hence the minus.
        dry[2 * j + 1] = 44.5f - 13.5f * d;
        wet[2 * j + 1] = 44.5f - 13.5f * out;
    }
    v.poly(dry.data(), kPoints, v.color("text-dim"), 1);
    v.poly(wet.data(), kPoints, v.color("accent"), 2);
    v.stroke(118, 29, 198, 31, v.color("line"), 1);
}

void envelopeShape(View const& v, float const* values) {
    v.fill(219, 62, 97, 97, v.color("inset"));
    v.line(219, 110.5f, 316, 110.5f, v.color("line"), 1);
    // In seconds, from 0.1 to 10, the same times that set uses.
    float const attack = 0.1f * std::pow(100.0f, values[StockLoFi::kEnvAttack]);
    float const release = 0.1f * std::pow(100.0f, values[StockLoFi::kEnvRelease]);
    // Each part lasts three time constants and the width is shared in proportion. Equal times put
    // the mark in the middle, at 267.5; the total is above 0, as both times are.
    float const rise = 3.0f * attack, total = rise + 3.0f * release;
    float const mark = 219.0f + 97.0f * rise / total;
    v.line(mark, 62, mark, 159, v.color("text-dim"), 1);
    std::vector<float> samples(98);
    // 98 points lie on 97 steps, because shape places them one pixel apart and the box is 97 wide.
    for (int k = 0; k < 98; ++k) {
        float const u = total * static_cast<float>(k) / 97.0f;
        // 0.95021296 is 1 - e^-3, where the rise ends.
        samples[static_cast<std::size_t>(k)] =
            u < rise ? 1.0f - std::exp(-u / attack) : 0.95021296f * std::exp(-(u - rise) / release);
    }
    // The depth as -1 to 1; a negative one turns the accent curve upside down.
    StockLoFi::shape(v, samples, values[StockLoFi::kEnvDepth] * 2.0f - 1.0f, 219, 62, 97);
    v.stroke(219, 62, 97, 97, v.color("line"), 1);
}

}  // namespace

void StockLoFi::shape(View const& v, std::vector<float> const& samples, float gain, float left, float top,
                      float height) {
    // Leaves 3 pixels free above and below: a height of 31 gives an amplitude of 12.5. Samples and
    // gain within -1 to 1 therefore stay inside the band.
    float const a = height / 2.0f - 3.0f, centre = top + height / 2.0f;
    std::size_t const n = samples.size();
    std::vector<float> plain(2 * n), scaled(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        plain[2 * i] = scaled[2 * i] = left + static_cast<float>(i);
        plain[2 * i + 1] = centre - a * samples[i];
        scaled[2 * i + 1] = centre - a * gain * samples[i];
    }
    v.poly(plain.data(), static_cast<int>(n), v.color("text-dim"), 1);
    v.poly(scaled.data(), static_cast<int>(n), v.color("accent"), 2);
}

void StockLoFi::lfoShape(View const& v, float const* values) {
    v.fill(118, 29, 198, 31, v.color("inset"));
    v.line(118, 44.5f, 316, 44.5f, v.color("line"), 1);
    int const wave = stock::listIndex(values[kLfoWave], 7);
    std::vector<float> samples(199);
    for (int j = 0; j < 199; ++j) {
        float const n = 2.0f * static_cast<float>(j) / 198.0f;
        // The last point has n = 2; held to cycle 1 it becomes phase 1 of that cycle, and the
        // index m + 1 stays within the three fixed draws. Neighbouring cycles share a draw, so the
        // Random line joins up at the boundary.
        int const m = std::min(static_cast<int>(n), 1);
        samples[static_cast<std::size_t>(j)] =
            lfoValue(wave, n - static_cast<float>(m), kPreviewRandom[m], kPreviewRandom[m + 1]);
    }
    // Uses -1 to 1 instead of the engine's two octaves, so full depth covers the plain curve
    // exactly.
    shape(v, samples, values[kLfoDepth] * 2.0f - 1.0f, 118, 29, 31);
    v.stroke(118, 29, 198, 31, v.color("line"), 1);
}

void StockLoFi::draw(View& v) {
    // One copy of the values, indexed by Param, serves all the previews of this draw.
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Lo-Fi");
    // Two page entries share this screen, as its values do not fit one list of eight.
    if (v.section == 0 || v.section == 1) {
        page::box(v, 4, 28, 108, 44, kBitDepth, "", false);
        page::box(v, 4, 72, 108, 44, kSampleRate, "", false);
        page::box(v, 4, 116, 108, 44, kMix, "", false);
        // The previews draw directly through the View and are skipped when it has no drawing
        // functions; the boxes and fields are still issued.
        if (v.fns)
            crushedTone(v, values);
        page::field(v, 118, 61, 99, 33, kClip, "", false);
        page::field(v, 118, 94, 99, 33, kRectify, "", false);
        page::field(v, 118, 127, 99, 33, kNoiseMod, "", false);
        page::box(v, 219, 61, 97, 33, kAntiAlias, "", false);
        page::field(v, 217, 94, 99, 33, kPreFilter, "PRE", false);
        page::field(v, 217, 127, 99, 33, kPostFilter, "POST", false);
        return;
    }
    page::box(v, 4, 28, 108, 33, kLfoWave, "", false);
    page::box(v, 4, 61, 108, 33, kLfoRate, "", false);
    page::box(v, 4, 94, 108, 33, kLfoSync, "", false);
    page::box(v, 4, 127, 108, 33, kLfoDepth, "", false);
    if (v.fns)
        lfoShape(v, values);
    page::field(v, 118, 61, 99, 33, kEnvAttack, "", false);
    page::field(v, 118, 94, 99, 33, kEnvRelease, "", false);
    page::field(v, 118, 127, 99, 33, kEnvDepth, "", false);
    if (v.fns)
        envelopeShape(v, values);
}

}  // namespace orvl::fx
