/*
 * Makes a reverb tail of set length by summing taps of a delay ring. prepare must run first: it
 * sizes the buffers and draws tap positions and gains, which set then scales into sample offsets
 * for the current time and pre-delay. Offsets move from new_ through current_ to old_, so process
 * can fade between two tap sets while set already holds a third. draw works the same envelope out
 * again from the View's values instead of reading audio state.
 */
#include "fx/stock/O2NonlinReverb.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kDiffuserMs[4] = {1.9f, 3.1f, 4.3f, 6.1f};

// set, draw and the summary text all decode the shape here, so sound, picture and text agree.
int shapeOf(float v) { return stock::listIndex(v, 2) > 0 ? StockNonlinReverb::kReverse : StockNonlinReverb::kGated; }

// The shapes' envelopes over the reverb time, a from 0 to 1.
float envelope(int shape, float a) {
    // Gated falls only from 1 to 0.7; reverse climbs from exp(-3.5), about 0.03, to 1.
    return shape == StockNonlinReverb::kGated ? 1.0f - 0.3f * a : std::exp((a - 1.0f) * 3.5f);
}

float sq(float v, float max) { return max * v * v; }

}  // namespace

void StockNonlinReverb::prepare(float rate) {
    rate_ = rate;
    pending_ = false;
    first_ = true;
    // At least 1, because process divides by it.
    fadeLength_ = std::max(static_cast<std::int32_t>(0.01f * rate), 1);
    counter_ = 0;
    dryCoef_ = 1.0f - std::exp(-1.0f / (0.02f * rate));
    // Room for the longest tap, 250 ms of pre-delay plus 1000 ms of time, with 50 ms to spare.
    ring_.prepareRing(static_cast<std::uint32_t>(1.3f * rate) + 8);
    auto const dryLength = static_cast<std::size_t>(std::max(1.55f * rate, 4.0f));
    dry_[0].prepare(dryLength);
    dry_[1].prepare(dryLength);
    for (int k = 0; k < 4; ++k)
        diffuser_[k].prepare(static_cast<std::size_t>(std::max(rate * kDiffuserMs[k] / 1000.0f, 2.0f)));
    lowCut_.clear();
    highCut_.clear();

    // The fixed seed gives the same taps after each prepare at a given rate. Changing it, or the
    // order of the draws, changes the sound.
    stock::TapLcg lcg{625341585u};
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kTaps; ++i) {
            float const x1 = lcg.next(), x2 = lcg.next();
            // With x1 between 0 and 1, one tap falls in each 64th of the time, so no stretch is
            // left empty: tap 10 with x1 = 0.5 lands at 0.164.
            float const pos = (static_cast<float>(i) + x1) / 64.0f;
            float const sign = x2 < 0.5f ? -1.0f : 1.0f;
            position_[c][i] = pos;
            // Both shapes share position and sign, so switching shape needs no tap move.
            gain_[kGated][c][i] = sign * envelope(kGated, pos);
            gain_[kReverse][c][i] = sign * envelope(kReverse, pos);
        }
    }
    // Scales each set of 64 gains so that its squares sum to 1, which keeps the shapes and
    // channels comparable in level.
    for (auto& shape : gain_) {
        for (auto& set : shape) {
            float energy = 0.0f;
            for (float g : set)
                energy += g * g;
            float const scale = 1.0f / std::sqrt(energy);
            for (float& g : set)
                g *= scale;
        }
    }
}

void StockNonlinReverb::set(float const* p, Ctx const&) {
    float const r = rate_;
    dryTarget_ = sq(p[kDryDelay], 1500.0f) / 1000.0f * r;
    float const pre = sq(p[kPreDelay], 250.0f) / 1000.0f * r;
    float const time = std::max(sq(p[kTime], 1000.0f), 1.0f) / 1000.0f * r;
    auto const mask = static_cast<float>(ring_.size() - 1);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kTaps; ++i) {
            // At 48 kHz with 250 ms of time and 62.5 ms of pre-delay, position 0.164 gives 0.164 x
            // 12000 + 3000 = 4968 samples.
            auto const tap = static_cast<std::int32_t>(std::min(mask, position_[c][i] * time + pre));
            new_[c][i] = tap;
            if (tap != current_[c][i])
                pending_ = true;
        }
    }
    // After prepare there is nothing to fade from, so the first set takes its taps and dry delay
    // at once.
    if (first_) {
        std::copy(&new_[0][0], &new_[0][0] + 2 * kTaps, &current_[0][0]);
        pending_ = false;
        first_ = false;
        dryNow_ = dryTarget_;
    }
    diffusion_ = 0.7f * p[kDiffusion];
    // Exponential sweeps: the low cut gives 141 Hz at half, the high cut below runs from 1 to 20
    // kHz.
    acvdrive::designBiquad(lowCut_, acvdrive::kHighPass, 20.0f * std::pow(50.0f, p[kLowCut]), 0.7071f, 1.0f, r);
    acvdrive::designBiquad(highCut_, acvdrive::kLowPass, 1000.0f * std::pow(20.0f, p[kHighCut]), 0.7071f, 1.0f, r);
    width_ = p[kWidth];
    mix_ = p[kMix];
    shape_ = shapeOf(p[kShape]);
    // Seconds to the later of the dry signal and the last tap, plus half a second of margin.
    tail_ = std::max(dryTarget_, pre + time) / r + 0.5f;
}

void StockNonlinReverb::process(float* left, float* right, int frames, Ctx const&) {
    float const* gl = gain_[shape_][0];
    float const* gr = gain_[shape_][1];
    for (int f = 0; f < frames; ++f) {
        float const xL = left[f], xR = right[f];
        dry_[0].write(xL);
        dry_[1].write(xR);
        // Glides with a 20 ms time constant, so a moved dry delay does not jump.
        dryNow_ += (dryTarget_ - dryNow_) * dryCoef_;
        float const dL = dry_[0].read(dryNow_ + 1.0f), dR = dry_[1].read(dryNow_ + 1.0f);
        float x = highCut_.run(lowCut_.run((xL + xR) * 0.5f, 0), 0);
        for (DelayLine& stage : diffuser_)
            x = stage.allpass(x, diffusion_);
        ring_.write(x);
        // New taps wait until the running fade ends, since swapping earlier would drop the
        // half-faded old ones with a jump. If set runs several times meanwhile, only its latest
        // taps are used.
        if (counter_ == 0 && pending_) {
            std::copy(&current_[0][0], &current_[0][0] + 2 * kTaps, &old_[0][0]);
            std::copy(&new_[0][0], &new_[0][0] + 2 * kTaps, &current_[0][0]);
            pending_ = false;
            counter_ = fadeLength_;
        }
        // A tap of 0 is the sample just written.
        auto const sum = [this](std::int32_t const* taps, float const* gains) {
            float s = 0.0f;
            for (int j = 0; j < kTaps; ++j)
                s += ring_.ago(static_cast<std::uint32_t>(taps[j]) + 1) * gains[j];
            return s;
        };
        float sl = sum(current_[0], gl), sr = sum(current_[1], gr);
        if (counter_ > 0) {
            float const ol = sum(old_[0], gl), orr = sum(old_[1], gr);
            // The old set's weight: 1 on the first frame, as counter_ starts at fadeLength_, and 1
            // / fadeLength_ on the last.
            float const w = static_cast<float>(counter_) / static_cast<float>(fadeLength_);
            sl = sl + (ol - sl) * w;
            sr = sr + (orr - sr) * w;
            --counter_;
        }
        // At width 1 the wet outputs are sl and sr unchanged; at 0 both carry their average.
        float const side = (sl - sr) * 0.5f * width_, mid = (sl + sr) * 0.5f;
        left[f] = (1.0f - mix_) * dL + mix_ * (mid + side);
        right[f] = (1.0f - mix_) * dR + mix_ * (mid - side);
    }
}

void StockNonlinReverb::draw(View& view) {
    if (!view.fns)
        return;
    view.title("O2 Non-Lin Reverb");
    int const boxes[4] = {kPreDelay, kDryDelay, kTime, kMix};
    for (int i = 0; i < 4; ++i)
        page::box(view, 4, 28.0f + 33.0f * static_cast<float>(i), 108, 33, boxes[i], "", false);

    float const mix = view.value(kMix);
    int const shape = shapeOf(view.value(kShape));
    float const dry = sq(view.value(kDryDelay), 1500.0f), pd = sq(view.value(kPreDelay), 250.0f);
    float const end = std::max(sq(view.value(kTime), 1000.0f), 1.0f) + pd;
    // The time axis leaves 12% beyond the later end and spans at least 50 ms.
    float const span = std::max(1.12f * std::max(end, dry), 50.0f);
    auto const xOf = [span](float ms) { return ms * 198.0f / span + 118.0f; };

    view.fill(118, 29, 198, 34, view.color("inset"));
    float const grid = span > 1500.0f ? 500.0f : span > 600.0f ? 250.0f : span > 100.0f ? 100.0f : 0.0f;
    if (grid > 0.0f) {
        for (int k = 1; static_cast<float>(k) * grid < span; ++k) {
            float const x = xOf(static_cast<float>(k) * grid);
            view.line(x, 29, x, 63, view.color("line"), 1);
        }
    }
    float const height = 30.0f * mix;
    float const xs = xOf(pd), xe = std::max(xs + 1.0f, xOf(end));
    std::uint32_t const accent = view.color("accent");
    std::uint32_t const shade = page::scaledAlpha(accent, 0.3);
    std::vector<float> outline{xs, 61.0f};
    for (float x = xs; x < xe; x += 2.0f) {
        float const h = height * envelope(shape, (x - xs) / (xe - xs));
        view.fill(x, 61.0f - h, std::min(xe - x, 2.0f), h, shade);
        outline.insert(outline.end(), {x, 61.0f - h});
    }
    // The loop stops short of xe, so the end height is added here: the envelope at 1 is 0.7 gated
    // and 1 reversed.
    outline.insert(outline.end(), {xe, 61.0f - (shape == kGated ? 0.7f : 1.0f) * height, xe, 61.0f});
    view.poly(outline.data(), static_cast<int>(outline.size() / 2), accent, 2);
    view.line(118, 31, 118, 61, view.color("text-dim"), 1);
    float const dryMark = (1.0f - mix) * 30.0f;
    if (dryMark >= 1.0f)
        view.fill(std::min(xOf(dry), 313.0f), 61.0f - dryMark, 3, dryMark, view.color("text"));
    view.stroke(118, 29, 198, 34, view.color("line"), 1);

    page::field(view, 118, 64, 99, 32, kDiffusion, "", false);
    page::field(view, 118, 96, 99, 32, kWidth, "", false);
    page::field(view, 118, 128, 99, 32, kShape, "", false);
    page::field(view, 217, 64, 99, 32, kLowCut, "", false);
    page::field(view, 217, 96, 99, 32, kHighCut, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_nonlin_reverb() {
    using namespace orvl::fx;
    static EffectDef const d = [] {
        using namespace stock;
        EffectDef def;
        def.id = "orvelin.stock.nonlin-reverb";
        def.name = "O2 Non-Lin Reverb";
        def.feature = "reverb";
        def.order = 322;
        // The order must follow Param, because set, draw, the summary and the pages below address
        // parameters by index.
        def.params = {pSqMs("DRY DELAY", 0.0f, 1500.0f),
                      pSqMs("PRE-DELAY", 0.0f, 250.0f),
                      pSqMs("TIME", 0.5f, 1000.0f),
                      pPct("DIFFUSION", 1.0f),
                      pHz("LOW CUT", 0.5f, 20.0f, 1000.0f),
                      pHz("HIGH CUT", 0.75f, 1000.0f, 20000.0f),
                      pPct("WIDTH", 0.5f),
                      pList("SHAPE", 0.0f, kNonlinModes),
                      pPct("MIX", 0.5f)};
        def.make = dsp<StockNonlinReverb>();
        // Copies the TIME formatter, since def is a local of this lambda.
        def.summary = [time = def.params[StockNonlinReverb::kTime].format](float const* values) {
            return kNonlinModes[static_cast<std::size_t>(shapeOf(values[StockNonlinReverb::kShape]))] + " " +
                   time(values[StockNonlinReverb::kTime]);
        };
        def.pages = {{"Reverb", {1, 2, 8, 3, 6, 7, 0, 4}}, {"High Cut", {5}}};
        def.cursor = {1, 0, 2, 8, 3, 6, 7, 4, 5};
        def.busParam = -1;
        return def;
    }();
    return &d;
}
