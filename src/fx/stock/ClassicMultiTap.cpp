/*
 * Runs a delay in which three gliding read positions share one mono line, and describes the effect
 * to the host. prepare must come first, since set turns milliseconds into frames with the stored
 * rate and limits them by the line's size. set leaves targets, gains and the choice of feedback
 * tap in members, and process walks toward those targets frame by frame. draw takes its values
 * from the View alone and touches none of that audio state.
 */
#include "fx/stock/ClassicMultiTap.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDelay.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Faceplate.h"

namespace orvl::fx {

namespace {

using acvdelay::pct;

// A tap's share of the left and right outputs at pan p (0 .. 1).
float leftOf(float p) { return std::min(2.0f * (1.0f - p), 1.0f); }
// Balance rather than constant power: at p 0.5 both sides are at full level, and moving off centre
// only lowers the far side. At p 0.25 left stays 1 and right is 0.5.
float rightOf(float p) { return std::min(2.0f * p, 1.0f); }

}  // namespace

// Asks for 2.1 seconds of line, 100800 frames at 48 kHz, and never fewer than four. The glides
// restart so the taps do not slide from delays counted in frames of the previous rate.
void StockDelayMultiTap::prepare(float rate) {
    rate_ = rate;
    line_.prepare(static_cast<std::size_t>(std::max(rate * 2.1f, 4.0f)));
    for (stock::Glide& t : tap_) {
        t.restart();
        t.coef = acvdelay::glideCoef(rate);
    }
    // 18849.557 is 2 pi times 3000 Hz; at 48 kHz the coefficient comes to about 0.325.
    lowCoef_ = 1.0f - std::exp(-18849.557f / rate);
    lowState_ = 0.0f;
}

void StockDelayMultiTap::set(float const* values, Ctx const&) {
    mix_ = pct(values[kDryWet]);
    feedback_ = pct(values[kFeedback]);
    damping_ = pct(values[kDamping]);
    // Taps stay at least four frames short of the line's size, and the limit itself never falls
    // below the two-frame minimum used for the targets.
    double const limit = std::max(static_cast<double>(line_.size()) - 4.0, 2.0);
    for (int j = 0; j < 3; ++j) {
        double const target = acvdelay::msStep(values[kTime1 + j]) * static_cast<double>(rate_) * 0.001;
        // 100 ms at 48 kHz aims at 4800 frames. Only the target moves here; the delay in use
        // follows through step() in process.
        tap_[j].aim(target < 2.0 ? 2.0 : std::min(target, limit));
        float const p = pct(values[kPan1 + j]), g = pct(values[kGain1 + j]);
        gainL_[j] = leftOf(p) * g;
        gainR_[j] = rightOf(p) * g;
    }
    // Strict comparisons let the lower index win a tie: 300, 300, 200 ms picks tap 0, and 100,
    // 300, 300 picks tap 1. Targets are compared, not current delays, so the choice changes at
    // once while the taps still glide.
    int pick = tap_[1].target > tap_[0].target ? 1 : 0;
    if (tap_[pick].target < tap_[2].target)
        pick = 2;
    feedbackTap_ = pick;
}

void StockDelayMultiTap::process(float* left, float* right, int frames, Ctx const&) {
    for (int f = 0; f < frames; ++f) {
        // All three taps are read before this frame is written, so none of them can pick up the
        // present input.
        float y[3];
        for (int j = 0; j < 3; ++j)
            y[j] = line_.read(static_cast<float>(tap_[j].step()));
        float const wetL = gainL_[0] * y[0] + gainL_[1] * y[1] + gainL_[2] * y[2];
        float const wetR = gainR_[0] * y[0] + gainR_[1] * y[1] + gainR_[2] * y[2];
        float const x = y[feedbackTap_];
        lowState_ += (x - lowState_) * lowCoef_;
        // DAMPING 1 passes the tap unchanged and 0 leaves only the low-passed state; between them
        // it sets how much of the highs returns.
        float const fb = (lowState_ + (x - lowState_) * damping_) * feedback_;
        float const inL = left[f], inR = right[f];
        // Only the feedback is saturated. The halved input sum is added afterwards and enters the
        // line undistorted.
        line_.write(acvdelay::saturate(fb) + (inL + inR) * 0.5f);
        left[f] = inL + (wetL - inL) * mix_;
        right[f] = inR + (wetR - inR) * mix_;
    }
}

// The glides count in frames, so their longest delay is divided by the rate to give seconds, with
// a quarter second added.
double StockDelayMultiTap::tail() const {
    double longest = 0.0;
    for (stock::Glide const& t : tap_)
        longest = std::max(longest, t.longest());
    return longest / rate_ + 0.25;
}

// Section 0 shows times and pans. A later section shows damping and gains with the echo picture
// beside them.
void StockDelayMultiTap::draw(View& view) {
    if (!view.fns)
        return;
    if (view.section <= 0) {
        page::faceplate(view, {{kDryWet, kTime1, kTime2, kTime3}, {kFeedback, kPan1, kPan2, kPan3}}, {}, 152.0f, "");
        return;
    }
    page::faceplate(view, {{kDamping, kGain1, kGain2, kGain3}}, {}, 152.0f, "");

    float const mix = pct(view.value(kDryWet)), fb = pct(view.value(kFeedback));
    float times[3], pans[3], gains[3];
    float longest = 0.0f;
    for (int j = 0; j < 3; ++j) {
        times[j] = static_cast<float>(acvdelay::msStep(view.value(kTime1 + j)));
        pans[j] = pct(view.value(kPan1 + j));
        gains[j] = pct(view.value(kGain1 + j));
        longest = std::max(longest, times[j]);
    }
    acvdelay::EchoBox const box = acvdelay::echoBox(0);
    acvdelay::echoBack(view, box, 1.0f - mix);
    // The time axis covers 2.2 times the longest tap. When all times are zero the span is zero
    // too, and the t <= 0 test below skips every mark before the division.
    float const span = 2.2f * longest;
    float scale = mix;
    // Each round k repeats the three taps one longest time later and FEEDBACK times lower. With
    // 100, 200 and 400 ms the span is 880, so 100, 200, 400, 500, 600 and 800 are drawn and 900
    // and beyond are dropped.
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < 3; ++j) {
            float const t = times[j] + static_cast<float>(k) * longest;
            if (t <= 0.0f || t > span)
                continue;
            float const up = acvdelay::barHeight(box, leftOf(pans[j]) * scale * gains[j]);
            float const down = acvdelay::barHeight(box, rightOf(pans[j]) * scale * gains[j]);
            acvdelay::echoMark(view, box, 172.0f + t * 136.0f / span, up, down);
        }
        scale *= fb;
    }
    acvdelay::echoFrame(view, box);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_delay_multitap() {
    using namespace orvl::fx;
    using acvdelay::p100;
    using acvdelay::timeMs;
    using acvdelay::kMs100;
    // The parameters must stand in the order of the Param enum, because set and draw index values
    // by it and the page rows use the same numbers.
    static EffectDef const d = acvdelay::describe(
        "orvelin.stock.delay-multitap", "Classic Delay Multi-Tap", 606,
        {acvdelay::dryWet(), timeMs("TIME 1", kMs100), timeMs("TIME 2", kMs100), timeMs("TIME 3", kMs100),
         p100("FEEDBACK", 0.25f), p100("PAN 1", 0.5f), p100("PAN 2", 0.5f), p100("PAN 3", 0.5f),
         p100("DAMPING", 1.0f), p100("GAIN 1", 0.25f), p100("GAIN 2", 0.25f), p100("GAIN 3", 0.25f)},
        dsp<StockDelayMultiTap>(), {{"Time/Pan", {{0, 1, 2, 3}, {4, 5, 6, 7}}}, {"Gain", {{8, 9, 10, 11}}}}, 1);
    return &d;
}
