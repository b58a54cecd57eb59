/*
 * Implements one echo engine and registers eight delays built on it. set turns the controls into
 * mix, feedback, a target delay in samples and filter coefficients; process glides towards that
 * target, reads the lines, writes input plus treated feedback back, and crossfades the output.
 * prepare has to run before set, because the line length limits the target and the remembered
 * steps decide whether filters are redesigned. The entry functions at the end pair a variant with
 * its parameter list, whose order must match the indices that set reads.
 */
#include "fx/stock/ClassicDelay.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fx/Entries.h"
#include "fx/stock/ClassicDrive.h"
#include "fx/stock/DelayPages.h"
#include "fx/stock/Pages.h"

namespace orvl::fx {

namespace acvdelay {

ParamDef dryWet() { return stock::pAcv("DRY/WET", 0.5f, 0, 100, pctText); }

ParamDef timeMs(char const* name, float def) {
    ParamDef p = stock::pAcv(name, def, 2, 2000, stock::fmtAcvMs);
    p.smooth = false;
    return p;
}

// The range covers note steps 6 to 14, so the default 0.375 lands on 6 + 0.375 x 8 = 9.
ParamDef timeNote(float def) {
    ParamDef p = stock::pAcv("TIME", def, 6, 14, syncText);
    p.smooth = false;
    return p;
}

std::vector<std::vector<std::int32_t>> rowsOfFour(int n) {
    std::vector<std::vector<std::int32_t>> rows;
    for (std::int32_t i = 0; i < n; ++i) {
        // Five parameters give the rows 0 1 2 3 and 4; n = 0 gives no rows.
        if (i % 4 == 0)
            rows.emplace_back();
        rows.back().push_back(i);
    }
    return rows;
}

EffectDef describe(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params,
                   DspFactory make, std::vector<acvplate::Section> const& sections, int summaryOf) {
    EffectDef d;
    d.id = id;
    d.name = name;
    d.feature = "delay";
    d.order = order;
    d.params = std::move(params);
    d.make = std::move(make);
    // The formatter is taken from d.params because the argument was moved from above. It is copied
    // into the lambda, which therefore does not depend on d. summaryOf is not checked and must be
    // a valid index.
    d.summary = [text = d.params[static_cast<std::size_t>(summaryOf)].format, summaryOf](float const* values) {
        return text(values[summaryOf]);
    };
    d.busParam = -1;
    acvplate::layout(d, sections);
    return d;
}

namespace {

// The fourth slot holds DAMPING, CUTOFF or RAMP depending on the variant, and the plain analog
// delay has none. Read kFourth and kRes only behind the treatment or ramp tests.
enum Index : int { kDryWet = 0, kTime = 1, kFeedback = 2, kFourth = 3, kRes = 4 };

}  // namespace

void Echo::prepare(float rate) {
    rate_ = rate;
    // Covers the longest time plus a margin of 0.1 s: 2000 ms, or 12 s when synced, which is four
    // beats at 20 BPM. Longer synced times are cut to the line in set.
    float const seconds = synced_ ? 12.1f : 2.1f;
    auto const length = static_cast<std::size_t>(std::max(rate * seconds, 4.0f));
    line_[0].prepare(length);
    if (stereo_)
        line_[1].prepare(length);
    delay_.restart();
    delay_.coef = glideCoef(rate);
    dampState_[0] = dampState_[1] = 0.0f;
    // No step is ever -1, so the next set recomputes the filter and the ramp coefficient even if
    // the controls have not moved. For ramp variants that replaces the glide coefficient assigned
    // above.
    lastCutoff_ = lastRes_ = lastRamp_ = -1;
    filter1_.clear();
    filter2_.clear();
    // The analog band limit depends on the rate alone, so it is designed here and set leaves it as
    // it is.
    if (treatment_ == kAnalog) {
        acvdrive::designBiquad(filter1_, acvdrive::kHighPass, 80.0f, 0.7071f, 1.0f, rate);
        acvdrive::designBiquad(filter2_, acvdrive::kLowPass, 3200.0f, 1.0f, 1.0f, rate);
    }
}

void Echo::set(float const* values, Ctx const& ctx) {
    mix_ = pct(values[kDryWet]);
    feedback_ = pct(values[kFeedback]);

    double const rate = rate_;
    // At 44100 Hz, 500 ms and one beat at 120 BPM both give 22050 samples. The floor of 1 BPM
    // prevents a division by zero.
    double const samples = synced_ ? stock::acvSyncBeats(noteStep(values[kTime])) * rate * 60.0 / std::max(ctx.bpm, 1.0)
                                   : msStep(values[kTime]) * rate * 0.001;
    // Stays four samples short of the line's length to leave room for the fractional read, and
    // never drops below the minimum delay of 2.
    double const limit = std::max(static_cast<double>(line_[0].size()) - 4.0, 2.0);
    delay_.aim(samples < 2.0 ? 2.0 : std::min(samples, limit));

    if (treatment_ == kDamping) {
        damping_ = pct(values[kFourth]);
    } else if (treatment_ == kLowPass || treatment_ == kHighPass) {
        int const m = acvdrive::acvValue(values[kFourth], 0, 100);
        int const q = acvdrive::acvValue(values[kRes], 0, 100);
        // Designing a filter is costly, so it happens only when a whole step changes.
        if (m != lastCutoff_ || q != lastRes_) {
            lastCutoff_ = m;
            lastRes_ = q;
            float const steps = static_cast<float>(m);
            // Both sweeps are exponential. The low-pass runs from 100 Hz through 1414 Hz at step
            // 50 to 20 kHz; the high-pass runs from about 10 Hz through 316 Hz to 10 kHz.
            float const hz = treatment_ == kLowPass
                                 ? 100.0f * std::pow(200.0f, steps / 100.0f)
                                 : 0.02f * std::pow(1102500.0f, 0.0049649322f * steps + 0.44667342f);
            // Q rises from 0.7071 at step 0 through 1.414 at 50 to 2.83 at 100.
            float const res = 0.7071f * std::pow(4.0f, static_cast<float>(q) / 100.0f);
            acvdrive::designBiquad(filter1_, treatment_ == kLowPass ? acvdrive::kLowPass : acvdrive::kHighPass, hz,
                                   res, 1.0f, rate_);
        }
    }
    if (ramp_) {
        int const r = acvdrive::acvValue(values[kFourth], 0, 100);
        if (r != lastRamp_) {
            lastRamp_ = r;
            delay_.coef = rampCoef(r, rate_);
        }
    }
}

void Echo::process(float* left, float* right, int frames, Ctx const&) {
    if (frames <= 0)
        return;
    int const channels = stereo_ ? 2 : 1;
    for (int f = 0; f < frames; ++f) {
        // One glide step per frame serves both channels, which keeps their delays equal. Stepping
        // it per channel would double the glide speed in stereo.
        float const d = static_cast<float>(delay_.step());
        float in[2], tap[2];
        if (stereo_) {
            in[0] = left[f];
            in[1] = right[f];
        } else {
            in[0] = (left[f] + right[f]) * 0.5f;
        }
        for (int c = 0; c < channels; ++c)
            tap[c] = line_[c].read(d);
        for (int c = 0; c < channels; ++c) {
            float written;
            switch (treatment_) {
            case kDamping: {
                float& s = dampState_[c];
                // A damping value of 1 passes the tap unchanged, while 0.25 moves the state a
                // quarter of the way. At 0 the one-pole would freeze and feed back a constant, so
                // the state fades by a thousandth per sample instead.
                s = damping_ > 0.0f ? s + damping_ * (tap[c] - s) : s * 0.999f;
                written = in[c] + saturate(feedback_ * s);
                break;
            }
            case kLowPass:
            case kHighPass:
                // Only the feedback is filtered and saturated. The input enters the line as it is,
                // so the first repeat is untreated and later ones are filtered once more on each
                // pass.
                written = in[c] + saturate(feedback_ * filter1_.run(tap[c], c));
                break;
            default:
                // Here the filters wrap the sum, so the first repeat is already band limited.
                written = filter2_.run(filter1_.run(in[c] + saturate(feedback_ * tap[c]), c), c);
                break;
            }
            line_[c].write(written);
        }
        float const tapR = stereo_ ? tap[1] : tap[0];
        // The input was copied before this, so writing in place is fine. In the mono variants both
        // sides get the same tap but keep their own dry signal.
        left[f] += mix_ * (tap[0] - left[f]);
        right[f] += mix_ * (tapR - right[f]);
    }
}

double Echo::tail() const { return delay_.longest() / rate_ + 0.25; }

void Echo::draw(View& view) {
    if (!view.fns)
        return;
    // Without an effect n is 0, and the checks below avoid reading values that do not exist.
    int const n = view.effect ? static_cast<int>(view.effect->params.size()) : 0;
    page::faceplate(view, rowsOfFour(n), {}, 152.0f, "");
    float const m = n > 0 ? pct(view.value(kDryWet)) : 0.0f;
    float const f = n > 2 ? pct(view.value(kFeedback)) : 0.0f;
    EchoBox const box = echoBox(n > 4 ? n - 4 : 0);
    echoBack(view, box, 1.0f - m);
    float level = m;
    // Draws five repeats at a fixed spacing, whatever TIME is. Mix and feedback of 0.5 give levels
    // 0.5, 0.25, 0.125 and so on.
    for (int k = 1; k <= 5; ++k) {
        float const b = barHeight(box, level);
        echoMark(view, box, 172.0f + static_cast<float>(k) * 136.0f / 5.5f, b, b);
        level *= f;
    }
    echoFrame(view, box);
}

}  // namespace acvdelay

namespace {

using acvdelay::describe;
using acvdelay::dryWet;
using acvdelay::p100;
using acvdelay::timeMs;
using acvdelay::timeNote;

using acvdelay::kMs100;
using acvdelay::kMs500;
constexpr float kQuarter = acvdelay::kQuarterNote;

template <class T>
EffectDef echoDef(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params) {
    // Counted before the call, since params is moved from within the same argument list and the
    // order of evaluation is unspecified.
    int const n = static_cast<int>(params.size());
    return describe(id, name, order, std::move(params), dsp<T>(), {{"Delay", acvdelay::rowsOfFour(n)}}, 1);
}

}  // namespace

}  // namespace orvl::fx

using namespace orvl::fx;

// Built on the first call and kept for the program's life, so the returned pointer stays valid;
// the entries below work the same way.
EffectDef const* orvl_effect_stock_delay_mono() {
    static EffectDef const d = echoDef<StockDelayMono>(
        "orvelin.stock.delay-mono", "Classic Delay Mono", 600,
        {dryWet(), timeMs("TIME", kMs100), p100("FEEDBACK", 0.25f), p100("DAMPING", 1.0f)});
    return &d;
}

EffectDef const* orvl_effect_stock_delay_stereo() {
    static EffectDef const d = echoDef<StockDelayStereo>(
        "orvelin.stock.delay-stereo", "Classic Delay Stereo", 601,
        {dryWet(), timeMs("TIME", kMs100), p100("FEEDBACK", 0.25f), p100("DAMPING", 1.0f)});
    return &d;
}

EffectDef const* orvl_effect_stock_delay_analog() {
    static EffectDef const d = echoDef<StockDelayAnalog>("orvelin.stock.delay-analog", "Classic Delay Analog", 603,
                                                         {dryWet(), timeMs("TIME", kMs100), p100("FEEDBACK", 0.25f)});
    return &d;
}

// The defaults are a cutoff of about 1414 Hz and a Q of about 0.93.
EffectDef const* orvl_effect_stock_delay_lp() {
    static EffectDef const d = echoDef<StockDelayLp>(
        "orvelin.stock.delay-lp", "Classic Delay LP", 604,
        {dryWet(), timeMs("TIME", kMs500), p100("FEEDBACK", 0.5f), p100("CUTOFF", 0.5f), p100("RES", 0.2f)});
    return &d;
}

EffectDef const* orvl_effect_stock_delay_hp() {
    static EffectDef const d = echoDef<StockDelayHp>(
        "orvelin.stock.delay-hp", "Classic Delay HP", 605,
        {dryWet(), timeMs("TIME", kMs100), p100("FEEDBACK", 0.5f), p100("CUTOFF", 0.33f), p100("RES", 0.33f)});
    return &d;
}

EffectDef const* orvl_effect_stock_delay_mono_sync() {
    static EffectDef const d = echoDef<StockDelayMonoSync>(
        "orvelin.stock.delay-mono-sync", "Classic Delay Mono Sync", 607,
        {dryWet(), timeNote(kQuarter), p100("FEEDBACK", 0.5f), p100("DAMPING", 1.0f)});
    return &d;
}

EffectDef const* orvl_effect_stock_delay_sync() {
    static EffectDef const d = echoDef<StockDelaySync>(
        "orvelin.stock.delay-sync", "Classic Delay Sync", 608,
        {dryWet(), timeNote(kQuarter), p100("FEEDBACK", 0.5f), p100("DAMPING", 1.0f)});
    return &d;
}

// The fourth parameter is RAMP, which sets the glide coefficient; no other variant has it.
EffectDef const* orvl_effect_stock_delay_analog_sync() {
    static EffectDef const d = echoDef<StockDelayAnalogSync>(
        "orvelin.stock.delay-analog-sync", "Classic Delay Analog Sync", 609,
        {dryWet(), timeNote(kQuarter), p100("FEEDBACK", 0.5f), p100("RAMP", 0.5f)});
    return &d;
}
