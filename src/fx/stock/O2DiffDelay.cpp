/*
 * Runs a tempo-based delay whose loop includes four all-passes per channel, and draws its smearing
 * echoes. prepare fixes the all-pass lengths and their sum; process takes that sum off the gliding
 * delay, so that line and all-passes together last one note value. Both channels share one delay
 * glide but keep their own lines and filter states. set leaves the tempo in an atomic, from which
 * draw works out the same note length. prepare must precede set, which needs the rate and the line
 * size.
 */
#include "fx/stock/O2DiffDelay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// Has to match the entries of kBeats and of the division names, which share one index.
constexpr int kNotes = 17;

int noteOf(float delay) { return stock::listIndex(delay, kNotes); }

// PAN's balance of the wet pair: one side falls to nothing.
void balanceOf(float pan, float& left, float& right) {
    // The centre leaves both sides at full gain. Pan 0.75 gives t = 0.5, so the left drops to 0.5
    // and the right stays at 1.
    float const t = 2.0f * pan - 1.0f;
    left = t > 0.0f ? 1.0f - t : 1.0f;
    right = t < 0.0f ? 1.0f + t : 1.0f;
}

}  // namespace

void StockDiffDelay::prepare(float rate) {
    rate_ = rate;
    delay_.coef = 1.0 - std::exp(-24.0 / std::max(static_cast<double>(rate), 1.0));
    // The longest note is 4 beats, 12 s at the 20 bpm floor; the extra 0.1 s leaves room for the
    // read.
    auto const length = static_cast<std::size_t>(std::max(rate * 12.1f, 4.0f));
    for (int c = 0; c < 2; ++c) {
        line_[c].prepare(length);
        // Cleared on every prepare, because the loop below adds to it.
        allpassTotal_[c] = 0.0f;
        for (int k = 0; k < 4; ++k) {
            auto const n = static_cast<std::size_t>(std::max(rate * kAllpassMs[c][k] / 1000.0f, 2.0f));
            allpass_[c][k].prepare(n);
            // Sums the whole-sample lengths actually used, not the milliseconds, so the
            // subtraction in process matches the stages. At 48 kHz the left side has 110 + 177 +
            // 254 + 379 = 920 samples.
            allpassTotal_[c] += static_cast<float>(n);
        }
        dampState_[c] = 0.0f;
    }
    lowCut_.clear();
    delay_.restart();
}

void StockDiffDelay::set(float const* values, Ctx const& ctx) {
    tempo_.store(static_cast<float>(ctx.bpm), std::memory_order_release);
    float beat = 0.5f;
    // The tempo is held to 20 to 999 bpm, with the beat at each end written out: 60 / 20 = 3 s and
    // 60 / 999 = 0.06006 s. With SYNC off the beat stays at 0.5 s, as at 120 bpm.
    if (values[kSync] > 0.5f)
        beat = ctx.bpm < 20.0 ? 3.0f : ctx.bpm > 999.0 ? 0.06006006f : 60.0f / static_cast<float>(ctx.bpm);
    float const f = std::max(beat * kBeats[noteOf(values[kDelay])] * rate_, 2.0f);
    delay_.aim(std::min(f, static_cast<float>(line_[0].size()) - 4.0f));

    mix_ = values[kMix];
    feedback_ = values[kFeedback];
    // The all-pass gain stops at 0.7, well below the 1 at which an all-pass would ring on without
    // decay.
    gain_ = values[kDiffusion] * 0.7f;
    // HIGH DAMP lowers the cutoff from 20 kHz at 0 through 4 kHz at 0.5 to 800 Hz at 1. The cap of
    // 0.45 of the rate matters at low rates: 19845 Hz at 44.1 kHz.
    float const damp = std::clamp(20000.0f * std::pow(0.04f, values[kHighDamp]), 5.0f, 0.45f * rate_);
    dampCoef_[0] = dampCoef_[1] = std::exp(-6.2831855f * damp / rate_);
    acvdrive::designBiquad(lowCut_, acvdrive::kHighPass, 20.0f * std::pow(50.0f, values[kLowCut]), 0.7071f, 1.0f,
                           rate_);
    balanceOf(values[kPan], panL_, panR_);
    width_ = values[kWidth];
}

void StockDiffDelay::process(float* left, float* right, int frames, Ctx const&) {
    float* io[2] = {left, right};
    for (int f = 0; f < frames; ++f) {
        auto const current = static_cast<float>(delay_.step());
        float wet[2];
        float const in[2] = {left[f], right[f]};
        for (int c = 0; c < 2; ++c) {
            DelayLine& line = line_[c];
            // When the note is shorter than the all-passes' sum, the read stays at 2 samples and
            // the loop lasts longer than the note.
            float const d = std::min(std::max(current - allpassTotal_[c], 2.0f), static_cast<float>(line.size()) - 2.0f);
            float x = line.at(d);
            for (DelayLine& stage : allpass_[c])
                x = stage.allpass(x, gain_);
            wet[c] = x;
            // Clamping first keeps the cubic in its rising part: at 1.5 it gives 1.5 * (1 - 2.25 *
            // 0.14814815) = 1.0 with a slope of zero, so the curve flattens smoothly into the
            // limit.
            float fb = std::clamp(x * feedback_, -1.5f, 1.5f);
            fb = fb * (1.0f - fb * fb * 0.14814815f);
            float v = fb + in[c];
            // A coefficient near 1 keeps more of the old state and sounds darker. The input passes
            // here too, so even the first echo is damped.
            v = v + dampCoef_[c] * (dampState_[c] - v);
            dampState_[c] = v;
            line.write(lowCut_.run(v, c));
        }
        float const mid = (wet[0] + wet[1]) * 0.5f;
        float const side = (wet[0] - wet[1]) * 0.5f * width_;
        io[0][f] = in[0] * (1.0f - mix_) + (mid + side) * panL_ * mix_;
        io[1][f] = in[1] * (1.0f - mix_) + (mid - side) * panR_ * mix_;
    }
}

double StockDiffDelay::tail() const { return delay_.longest() / rate_ + 0.4; }

void StockDiffDelay::draw(View& view) {
    if (!view.fns)
        return;
    float beat = 0.5f, tempo = 120.0f;
    if (view.value(kSync) > 0.5f) {
        // Same limits as in set, so the picture agrees with the sound at extreme tempos.
        tempo = std::clamp(tempo_.load(std::memory_order_acquire), 20.0f, 999.0f);
        beat = 60.0f / tempo;
    }
    float const m = std::min(beat * kBeats[noteOf(view.value(kDelay))], 12.0f);
    view.title("O2 Diff Delay", o2::delayText(m));

    int const boxes[4] = {kDelay, kSync, kWidth, kMix};
    for (int i = 0; i < 4; ++i)
        page::box(view, 4, 28.0f + 33.0f * static_cast<float>(i), 108, 33, boxes[i], "", false);

    float const o = 60.0f / tempo;
    // About four and a half echoes, held between 4 and 16 beats.
    float const span = std::max(4.0f * o, std::min(4.5f * m, 16.0f * o));
    o2::echoStrip(view, o, span);
    float gainL, gainR;
    balanceOf(view.value(kPan), gainL, gainR);
    float const diffusion = view.value(kDiffusion), feedback = view.value(kFeedback);
    std::uint32_t const accent = view.color("accent");
    std::uint32_t const smear = page::scaledAlpha(accent, 0.3);
    // A rectangle of the strip between x0 and x1 (clipped), `up` above the
    // zero line and `down` below.
    auto const bars = [&view](float x0, float x1, float up, float down, std::uint32_t colour) {
        x0 = std::max(x0, 118.0f);
        x1 = std::min(x1, 316.0f);
        if (!(x1 > x0))
            return;
        view.fill(x0, 46.0f - up, x1 - x0, up, colour);
        view.fill(x0, 46.0f, x1 - x0, down, colour);
    };
    float w = view.value(kMix);
    for (int j = 1; j <= 63; ++j) {
        auto const n = static_cast<float>(j);
        float const c = 15.0f * w;
        // Ends at bars under one unit high or past the strip's end. MIX 0.4 and FEEDBACK 0.5 give
        // 6, 3 and 1.5, so at most three echoes.
        if (c < 1.0f || n * m >= span)
            break;
        float const x = o2::stripX(n * m, span);
        if (diffusion > 0.01f) {
            // The smear widens with each repeat: at DIFFUSION 0.4 it is 5.4 wide on the first echo
            // and 27 on the tenth, and it stops growing at 31.
            float const p = std::min(6.0f * n * diffusion, 28.0f) + 3.0f;
            bars(x - p / 2.0f, x + p / 2.0f, c * gainL * 0.6f, c * gainR * 0.6f, smear);
        }
        // The solid core loses height as the smear grows, down to half at full DIFFUSION from the
        // fourth echo on.
        float const hb = (1.0f - 0.5f * diffusion * std::min(0.25f * n, 1.0f)) * c;
        bars(x - 1.5f, x + 1.5f, gainL * hb, gainR * hb, page::scaledAlpha(accent, std::clamp(0.6f * w + 0.4f, 0.0f, 1.0f)));
        w *= feedback;
    }
    o2::stripFrame(view);

    page::field(view, 118, 64, 99, 32, kFeedback, "", false);
    page::field(view, 118, 96, 99, 32, kDiffusion, "", false);
    page::field(view, 118, 128, 99, 32, kHighDamp, "", false);
    page::field(view, 217, 64, 99, 32, kLowCut, "", false);
    page::field(view, 217, 96, 99, 32, kPan, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_diff_delay() {
    using namespace orvl::fx;
    static EffectDef const d = [] {
        using namespace stock;
        EffectDef def;
        def.id = "orvelin.stock.diff-delay";
        def.name = "O2 Diff Delay";
        def.feature = "delay";
        def.order = 302;
        // The order has to follow Param, by which set and draw read the values.
        def.params = {pPct("MIX", 0.4f),       pList("DELAY", 0.4f, kDiffDelayDivisions), pPct("FEEDBACK", 0.5f),
                      pPct("HIGH DAMP", 0.35f), pPct("DIFFUSION", 0.4f), pOnOff("SYNC", 1.0f),
                      pHz("LOW CUT", 0.0f, 20.0f, 1000.0f), pBiPct("PAN", 0.5f), pPct("WIDTH", 1.0f)};
        def.make = dsp<StockDiffDelay>();
        def.summary = [](float const* values) {
            return kDiffDelayDivisions[static_cast<std::size_t>(noteOf(values[StockDiffDelay::kDelay]))];
        };
        // Positions in the list above, as in the cursor order below.
        def.pages = {{"Delay", {1, 2, 0, 5, 4, 3, 8, 6}}, {"Pan", {7}}};
        def.cursor = {1, 5, 8, 0, 2, 4, 3, 6, 7};
        def.busParam = -1;
        return def;
    }();
    return &d;
}
