/*
 * Reads two delay lines at moving positions and pans the results over the dry signal. prepare
 * sizes the lines, set turns knobs into targets and gains, and process glides to those targets,
 * reads every voice, then writes input plus feedback. Even voices read the left line and odd ones
 * the right.
 */
#include "fx/stock/ClassicChorus.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvmod {

namespace {

float rateOf(float pct) { return 0.02f + 9.98f * pct; }

}  // namespace

std::vector<ParamDef> Chorus::params() {
    std::vector<ParamDef> p{percent("DRYWET", 1.0f), percent("DELAY", 0.2f),    percent("AMOUNT", 0.8f),
                            percent("WIDTH", 0.8f),  percent("FEEDBACK", 0.5f), percent("RATE", 0.1f)};
    // Smoothing is off for these two because base_ and depth_ already glide them inside process.
    p[kDelay].smooth = false;
    p[kAmount].smooth = false;
    return p;
}

void Chorus::prepare(float sr) {
    rate_ = sr;
    // The longest read is 50 ms from DELAY plus 8 ms from AMOUNT: at 48 kHz, 2784 frames and 16
    // spare. Widening either range in set needs a longer ring here.
    for (DelayLine& l : line_)
        l.prepareRing(static_cast<std::uint32_t>(sr * 58.0f / 1000.0f) + 16);
    base_.coef = depth_.coef = 1.0f - std::exp(-1000.0f / (sr * 50.0f));
    base_.snap = depth_.snap = true;
    phase_ = 0.0f;
}

void Chorus::set(float const* p, Ctx const&) {
    auto const q = [p](int i) { return static_cast<float>(acvdrive::acvValue(p[i], 0, 100)) * 0.01f; };
    mix_ = q(kDryWet);
    baseTarget_ = (0.5f + 49.5f * q(kDelay)) * rate_ / 1000.0f;
    depthTarget_ = 8.0f * q(kAmount) * rate_ / 1000.0f;
    feedback_ = 0.9f * q(kFeedback);
    float const w = q(kWidth);
    float const pan[4] = {-w, w, -w / 3.0f, w / 3.0f};
    float const share = 2.0f / static_cast<float>(voices_);
    // Each output's gains sum to 1 at any width and for both voice counts. With width 0.8 and two
    // voices, voice 0 gets 0.9 left and 0.1 right, voice 1 the reverse.
    for (int v = 0; v < 4; ++v) {
        gainL_[v] = 0.5f * (1.0f - pan[v]) * share;
        gainR_[v] = 0.5f * (1.0f + pan[v]) * share;
    }
    // The cap keeps each step below one cycle, so process can wrap the phase with a single
    // subtraction.
    increment_ = std::min(rateOf(q(kRate)) / rate_, 0.25f);
    // Near-zero feedback takes the fixed value, which avoids the logarithm of zero. Feedback 0.45
    // gives 15.4 passes x 0.058 s + 0.05 s, about 0.94 s.
    float const f = std::fabs(feedback_);
    // The passes through the loop for a 100 dB fall, plus one, over the
    // longest delay, plus the follower's 50 ms.
    tail_ = f > 0.001f ? (-11.512925f / std::log(f) + 1.0f) * 0.058f + 0.05f : 0.108f;
}

void Chorus::process(float* L, float* R, int n, Ctx const&) {
    int const voices = voices_;
    float const share = 2.0f / static_cast<float>(voices);
    for (int i = 0; i < n; ++i) {
        float const phi = phase_;
        phase_ += increment_;
        if (phase_ >= 1.0f)
            phase_ -= 1.0f;
        float const base = base_.next(baseTarget_);
        float const depth = depth_.next(depthTarget_);
        float sum[2] = {0.0f, 0.0f};
        float wetL = 0.0f, wetR = 0.0f;
        for (int v = 0; v < voices; ++v) {
            float const s = lfoSine(phi + kOffs[v]);
            // The frame's own input is written only after these reads, so the delay is held to at
            // least one frame.
            float const d = std::max(base + depth * (0.5f + 0.5f * s), 1.0f);
            float const out = line_[v & 1].cubic(d);
            sum[v & 1] += out;
            wetL += gainL_[v] * out;
            wetR += gainR_[v] * out;
        }
        float const inL = L[i], inR = R[i];
        // Half the voices read each line, so share x sum is their mean and four voices feed back
        // no harder than two.
        line_[0].write(inL + share * feedback_ * sum[0]);
        line_[1].write(inR + share * feedback_ * sum[1]);
        L[i] = inL + (wetL - inL) * mix_;
        R[i] = inR + (wetR - inR) * mix_;
    }
}

void Chorus::draw(View& v) {
    if (!v.fns)
        return;
    cells(v, {{kDryWet, kDelay, kAmount, kWidth}, {kFeedback, kRate}});
    Panel const panel = panelBelow(2);
    panelBack(v, panel);
    float const amount = shownPct(v, kAmount);
    float const hz = rateOf(shownPct(v, kRate));
    std::uint32_t const accent = v.color("accent");
    // Counting down draws voice 0, the one in full accent, on top of the others.
    for (int voice = voices_ - 1; voice >= 0; --voice) {
        float const offset = kOffs[voice];
        panelCurve(
            v, panel, hz,
            [amount, offset](float x) { return 2.0f * amount * (0.5f + 0.5f * lfoSine(x + offset)) - 1.0f; },
            voice == 0 ? accent : page::scaledAlpha(accent, 0.5));
    }
    panelOutline(v, panel);
}

}  // namespace acvmod

namespace {

EffectDef chorusDef(acvmod::Identity const& id, DspFactory make) {
    return acvmod::describe(id, acvmod::Chorus::params(), std::move(make), acvmod::RateSpec{}, "Chorus");
}

}  // namespace

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_chorus2() {
    using namespace orvl::fx;
    static EffectDef const def =
        chorusDef({"orvelin.stock.chorus2", "Classic Chorus 2-voice", "chorus", 801}, dsp<StockChorus2>());
    return &def;
}

orvl::fx::EffectDef const* orvl_effect_stock_chorus4() {
    using namespace orvl::fx;
    static EffectDef const def =
        chorusDef({"orvelin.stock.chorus4", "Classic Chorus 4-voice", "chorus", 800}, dsp<StockChorus4>());
    return &def;
}
