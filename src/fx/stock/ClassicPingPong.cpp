/*
 * Bounces a mono echo between the two sides by chaining two delay lines and feeding the end of the
 * second back to the start of the first. prepare must precede set, which needs the rate and the
 * line size to place the delay targets. process then glides toward those targets, and the damping
 * state and line contents carry the loop from one call to the next. draw predicts the first six
 * echoes from the View's values.
 */
#include "fx/stock/ClassicPingPong.h"

#include <algorithm>

#include "fx/Entries.h"
#include "fx/stock/ClassicDelay.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Faceplate.h"

namespace orvl::fx {

using acvdelay::pct;

// Both lines get the same length, 2.1 seconds or at least four frames, which lets set take its
// limit from the first line alone. The delays restart because they are counted in frames of the
// rate.
void StockDelayPingPong::prepare(float rate) {
    rate_ = rate;
    auto const length = static_cast<std::size_t>(std::max(rate * 2.1f, 4.0f));
    for (int side = 0; side < 2; ++side) {
        line_[side].prepare(length);
        delay_[side].restart();
        delay_[side].coef = acvdelay::glideCoef(rate);
    }
    dampState_ = 0.0f;
}

void StockDelayPingPong::set(float const* values, Ctx const&) {
    mix_ = pct(values[kDryWet]);
    feedback_ = pct(values[kFeedback]);
    damping_ = pct(values[kDamping]);
    double const limit = std::max(static_cast<double>(line_[0].size()) - 4.0, 2.0);
    for (int side = 0; side < 2; ++side) {
        // kTimeL + side relies on kTimeR following kTimeL in the enum. 250 ms at 48 kHz becomes
        // 12000 frames, held between two frames and the limit.
        double const target = acvdelay::msStep(values[kTimeL + side]) * static_cast<double>(rate_) * 0.001;
        delay_[side].aim(target < 2.0 ? 2.0 : std::min(target, limit));
    }
}

void StockDelayPingPong::process(float* left, float* right, int frames, Ctx const&) {
    for (int f = 0; f < frames; ++f) {
        // Both lines are read before either is written, so each delay counts from the previous
        // frames and the order of the two writes does not matter.
        float const outL = line_[0].read(static_cast<float>(delay_[0].step()));
        float const outR = line_[1].read(static_cast<float>(delay_[1].step()));
        // At DAMPING 1 the state equals the right output; smaller values smooth it. At 0 the
        // one-pole would freeze its last value and feed it round as a constant offset, so the
        // state fades instead, to about 37 % after 1000 frames.
        dampState_ = damping_ > 0.0f ? dampState_ + (outR - dampState_) * damping_ : dampState_ * 0.999f;
        float const inL = left[f], inR = right[f];
        // The input enters here and nowhere else, so the right side first sounds after TIME L plus
        // TIME R. Saturation acts on the returning signal only, before the halved input sum is
        // added.
        line_[0].write(acvdelay::saturate(dampState_ * feedback_) + (inR + inL) * 0.5f);
        line_[1].write(outL);
        left[f] = inL + (outL - inL) * mix_;
        right[f] = inR + (outR - inR) * mix_;
    }
}

double StockDelayPingPong::tail() const { return std::max(delay_[0].longest(), delay_[1].longest()) / rate_ + 0.25; }

void StockDelayPingPong::draw(View& view) {
    if (!view.fns)
        return;
    page::faceplate(view, acvdelay::rowsOfFour(kCount), {}, 152.0f, "");
    float const m = pct(view.value(kDryWet)), fb = pct(view.value(kFeedback));
    auto const tL = static_cast<float>(acvdelay::msStep(view.value(kTimeL)));
    auto const tR = static_cast<float>(acvdelay::msStep(view.value(kTimeR)));
    acvdelay::EchoBox const box = acvdelay::echoBox(1);
    acvdelay::echoBack(view, box, 1.0f - m);
    // Echo times and levels for three trips round the loop. With 100 and 200 ms the left marks
    // fall at 100, 400 and 700 and the right ones at 300, 600 and 900. Each trip is FEEDBACK times
    // lower: mix 0.5 and feedback 0.25 give 0.5, 0.125 and 0.031. Damping and saturation are left
    // out of the picture.
    struct Mark {
        float time, left, right;
    } const marks[6] = {
        {tL, m, 0.0f},
        {tL + tR, 0.0f, m},
        {2.0f * tL + tR, m * fb, 0.0f},
        {2.0f * tL + 2.0f * tR, 0.0f, m * fb},
        {3.0f * tL + 2.0f * tR, m * fb * fb, 0.0f},
        {3.0f * tL + 3.0f * tR, 0.0f, m * fb * fb},
    };
    // Five per cent of room after the last echo, 945 ms in that example. With both times zero the
    // span is zero, and the k.time <= 0 test skips all marks before the division.
    float const span = 1.05f * (3.0f * tL + 3.0f * tR);
    for (Mark const& k : marks) {
        if (k.time <= 0.0f || k.time > span)
            continue;
        acvdelay::echoMark(view, box, 172.0f + k.time * 136.0f / span, acvdelay::barHeight(box, k.left),
                           acvdelay::barHeight(box, k.right));
    }
    acvdelay::echoFrame(view, box);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_delay_pingpong() {
    using namespace orvl::fx;
    using acvdelay::p100;
    static EffectDef const d = [] {
        // The list follows the Param enum, by which set and draw index their values.
        EffectDef def = acvdelay::describe("orvelin.stock.delay-pingpong", "Classic Delay Ping Pong", 602,
                                           {acvdelay::dryWet(), acvdelay::timeMs("TIME L", acvdelay::kMs100),
                                            acvdelay::timeMs("TIME R", acvdelay::kMs100), p100("FEEDBACK", 0.25f),
                                            p100("DAMPING", 1.0f)},
                                           dsp<StockDelayPingPong>(),
                                           {{"Delay", acvdelay::rowsOfFour(StockDelayPingPong::kCount)}}, 1);
        // The formatter is captured by value because the summary outlives this builder. TIME L's
        // serves both times, since the two parameters are made with the same range.
        def.summary = [text = def.params[1].format](float const* values) {
            return text(values[1]) + " / " + text(values[2]);
        };
        return def;
    }();
    return &d;
}
