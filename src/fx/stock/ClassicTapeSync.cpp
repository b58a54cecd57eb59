/*
 * Renders a four-head echo: the taps are mixed into the output and also fed back onto the tape
 * they were read from. set turns parameter values into a delay target, head gains, a feedback
 * scale and filter coefficients, and process uses these for each sample. prepare comes first,
 * because the delay, the filters and the modulation depths all depend on the rate it stores. draw
 * works the echo pattern out again from the View's values and leaves the audio state alone.
 */
#include "fx/stock/ClassicTapeSync.h"

#include <algorithm>
#include <cmath>

#include "fx/Entries.h"
#include "fx/stock/ClassicDelay.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Faceplate.h"

namespace orvl::fx {

using acvdelay::pct;

void StockDelayTapeSync::Rotor::start(float radiansPerSample) {
    cos = 1.0f;
    sin = 0.0f;
    stepCos = std::cos(radiansPerSample);
    stepSin = std::sin(radiansPerSample);
}

// Rotates the phasor with the angle-sum formulas, so no sin or cos call is needed per sample. The
// new cosine waits in c because the sine still needs the old one.
float StockDelayTapeSync::Rotor::turn() {
    float const c = cos * stepCos - sin * stepSin;
    sin = sin * stepCos + cos * stepSin;
    cos = c;
    return sin;
}

// Rounding in turn slowly changes the phasor's length, and with it the modulation depth. Dividing
// by the length brings it back to 1, and a zero phasor is left as it is.
void StockDelayTapeSync::Rotor::renormalise() {
    float const r = std::sqrt(cos * cos + sin * sin);
    if (r > 0.0f) {
        cos /= r;
        sin /= r;
    }
}

float StockDelayTapeSync::wowRadius() const { return std::sqrt(wow_.cos * wow_.cos + wow_.sin * wow_.sin); }

void StockDelayTapeSync::prepare(float rate) {
    rate_ = rate;
    // At the 12 s limit set in set, head 2 reads 24 s back and still fits. process clamps a head
    // that reaches past the tape.
    tape_.prepare(static_cast<std::size_t>(std::max(rate * 24.1f, 4.0f)));
    delay_.restart();
    delay_.coef = acvdelay::glideCoef(rate);
    tone_.clear();
    // -1 lies outside the 0 to 100 steps, so the next set recomputes the glide and the TONE filter
    // for the new rate.
    rampStep_ = toneStep_ = -1;
    dcCoef_ = 1.0f - std::exp(-376.99112f / rate);
    dcState_ = 0.0f;
    wow_.start(3.7699115f / rate);
    flutter_.start(37.699112f / rate);
}

void StockDelayTapeSync::set(float const* values, Ctx const& ctx) {
    mix_ = pct(values[kDryWet]);
    feedback_ = pct(values[kFeedback]);

    double const rate = rate_;
    // One beat at 120 bpm and 48000 Hz gives 24000 samples. Holding the tempo to at least 1 avoids
    // a division by zero.
    double const d = stock::acvSyncBeats(acvdelay::noteStep(values[kTime])) * rate * 60.0 / std::max(ctx.bpm, 1.0);
    delay_.aim(d < 2.0 ? 2.0 : std::min(d, std::max(12.0 * rate, 2.0)));

    int const r = acvdrive::acvValue(values[kRamp], 0, 100);
    if (r != rampStep_) {
        rampStep_ = r;
        delay_.coef = acvdelay::rampCoef(r, rate_);
    }
    int const t = acvdrive::acvValue(values[kTone], 0, 100);
    if (t != toneStep_) {
        toneStep_ = t;
        // Four octaves on an even pitch scale: step 0 gives 800 Hz, 50 gives 3200 Hz and 100 gives
        // 12800 Hz.
        float const hz = std::max(800.0f * std::pow(16.0f, static_cast<float>(t) * 0.01f), 10.0f);
        acvdrive::designBiquad(tone_, acvdrive::kLowPass, hz, 0.8f, 1.0f, rate_);
    }

    float const k = 1.0f - pct(values[kSpread]);
    float sum = 0.0f;
    headsInUse_ = 1;
    for (int i = 0; i < 4; ++i) {
        level_[i] = pct(values[kHead1 + i]);
        sum += level_[i];
        // Keeps the number of the furthest open head, not a count: heads 1 and 4 alone give 4,
        // which tail needs.
        if (i > 0 && level_[i] > 0.0f)
            headsInUse_ = i + 1;
        // Heads 1 and 3 on the left, 2 and 4 on the right.
        bool const leftHead = i % 2 == 0;
        gainL_[i] = leftHead ? level_[i] : level_[i] * k;
        gainR_[i] = leftHead ? level_[i] * k : level_[i];
    }
    // Levels adding up to more than 1 are scaled down, so extra heads do not push the loop gain
    // above FEEDBACK. Four full heads give 0.25, while one at 0.5 keeps 1.
    fbNorm_ = 1.0f / std::max(sum, 1.0f);
    float const w = pct(values[kWowFlutter]);
    // Both depths are in samples: at full WOW/FLUTTER and 48000 Hz they are 72 and 4.8.
    wowDepth_ = w * 0.0015f * rate_;
    flutterDepth_ = w * 0.0001f * rate_;
}

void StockDelayTapeSync::process(float* left, float* right, int frames, Ctx const&) {
    float const n = static_cast<float>(tape_.size());
    for (int f = 0; f < frames; ++f) {
        float const d = static_cast<float>(delay_.step());
        float const m = wowDepth_ * wow_.turn() + flutterDepth_ * flutter_.turn();
        float fb = 0.0f, wetL = 0.0f, wetR = 0.0f;
        for (int i = 0; i < 4; ++i) {
            if (level_[i] == 0.0f)
                continue;
            float p = static_cast<float>(i + 1) * d + m;
            // With 6 samples or more the first two clamps settle the range 2 to n - 4. On a
            // 4-sample tape they give 0, and the next two lift that to 1.
            p = std::max(p, 2.0f);
            p = std::min(p, n - 4.0f);
            p = std::max(p, 1.0f);
            p = std::min(p, n - 2.0f);
            float const tap = tape_.at(p);
            fb += level_[i] * tap;
            wetL += gainL_[i] * tap;
            wetR += gainR_[i] * tap;
        }
        float const x = acvdelay::saturate(fb * feedback_ * fbNorm_);
        // The mono sum must be taken before the mix below overwrites left and right. The DC
        // blocker then acts on input and feedback together, so an offset cannot build up around
        // the loop.
        float u = (left[f] + right[f]) * 0.5f + x;
        dcState_ += dcCoef_ * (u - dcState_);
        u -= dcState_;
        tape_.write(tone_.run(u, 0));
        left[f] += (wetL - left[f]) * mix_;
        right[f] += (wetR - right[f]) * mix_;
    }
    wow_.renormalise();
    flutter_.renormalise();
}

double StockDelayTapeSync::tail() const {
    // The longer of current and target delay counts, so a glide to a shorter time is still
    // covered. Two heads at 24000 samples and 48000 Hz give 1.3 s.
    double const reach = std::min(headsInUse_ * delay_.longest(), static_cast<double>(tape_.size()));
    return reach / rate_ + 0.3;
}

void StockDelayTapeSync::draw(View& view) {
    if (!view.fns)
        return;
    if (view.section <= 0) {
        page::faceplate(view, {{kDryWet, kTime, kFeedback, kRamp}, {kTone, kSpread, kWowFlutter}}, {}, 152.0f, "");
        return;
    }
    page::faceplate(view, {{kHead1, kHead2, kHead3, kHead4}}, {}, 152.0f, "");

    float const mix = pct(view.value(kDryWet)), fb = pct(view.value(kFeedback));
    float const k = 1.0f - pct(view.value(kSpread));
    float h[4], sum = 0.0f;
    for (int i = 0; i < 4; ++i) {
        h[i] = pct(view.value(kHead1 + i));
        sum += h[i];
    }
    float const g = fb / std::max(sum, 1.0f);
    // The recorded echo train: y[0] the input impulse, y[j] what pass j
    // records; no saturation, filter or modulation.
    float y[9] = {1.0f};
    acvdelay::EchoBox const box = acvdelay::echoBox(0);
    acvdelay::echoBack(view, box, 1.0f - mix);
    for (int j = 1; j <= 8; ++j) {
        float back = 0.0f, l = 0.0f, r = 0.0f;
        // Stopping at i <= j keeps y[j - i] inside the array: pass 1 can only hear head 1 repeat
        // the impulse.
        for (int i = 1; i <= 4 && i <= j; ++i) {
            float const past = y[j - i];
            back += h[i - 1] * past;
            // i counts from 1 here, so odd heads are left, whereas set counts from 0 and tests for
            // even.
            bool const leftHead = i % 2 == 1;
            l += (leftHead ? h[i - 1] : k * h[i - 1]) * past;
            r += (leftHead ? k * h[i - 1] : h[i - 1]) * past;
        }
        y[j] = g * back;
        acvdelay::echoMark(view, box, 172.0f + static_cast<float>(j) * 136.0f / 8.5f,
                           acvdelay::barHeight(box, mix * l), acvdelay::barHeight(box, mix * r));
    }
    acvdelay::echoFrame(view, box);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_delay_tape_sync() {
    using namespace orvl::fx;
    using acvdelay::p100;
    static EffectDef const d = [] {
        // The rows must keep the order of Param, since set and the page lists address them by
        // index.
        EffectDef def = acvdelay::describe(
            "orvelin.stock.delay-tape-sync", "Classic Delay Tape Sync", 610,
            {acvdelay::dryWet(), acvdelay::timeNote(acvdelay::kQuarterNote), p100("FEEDBACK", 0.5f),
             p100("RAMP", 0.5f), p100("HEAD 1", 1.0f), p100("HEAD 2", 0.0f), p100("HEAD 3", 0.0f),
             p100("HEAD 4", 0.0f), p100("TONE", 0.5f), p100("SPREAD", 0.5f), p100("WOW/FLUTTER", 0.5f)},
            dsp<StockDelayTapeSync>(), {{"Tape", {{0, 1, 2, 3}, {8, 9, 10}}}, {"Heads", {{4, 5, 6, 7}}}}, 1);
        // K1 TIME, K2 FEEDBACK, K3 DRY/WET, then WOW/FLUTTER, RAMP and SPREAD
        // with SHIFT, TONE on the slider.
        def.pages[0].params = {1, 2, 0, 10, 3, 9, 8};
        return def;
    }();
    return d;
}
