/*
 * Runs a biased soft clipper and a resonant filter in either order, the filter moved by a pedal
 * position plus an LFO or an input follower. process follows the input level at every frame, and
 * every 16 frames updateCoefficients turns the pedal and the modulation into new filter targets,
 * which process approaches in small steps while fuzz and wah handle the samples. prepare stores
 * the rate that set and the updates need, so it comes first. wahDb and travel serve the page: they
 * recompute the response and the pedal's movement from raw parameter values and touch no audio
 * state.
 */
#include "fx/stock/O2FuzzWah.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// The shaper's output for a silent input: the bias 0.3 alone.
constexpr float kBias = 0.3f, kOffset = 0.29223305f;

// 50 Hz to 4 kHz, equal knob steps giving equal ratios. The defaults 0.49 and 0.85 are about 428
// and 2073 Hz.
float wahHz(float v) { return 50.0f * std::pow(80.0f, v); }

float frac(double x) { return static_cast<float>(x - std::floor(x)); }

// The LFO's pedal push at `phase`: about 0.5 sin(2 pi phase).
float lfoPush(float phase) { return -0.5f * stock::parabolicSine(2.0f * phase - 1.0f); }

}  // namespace

float StockFuzzWah::wahDb(float const* values, float position, float hz) {
    if (!(values[kWah] > 0.5f))
        return 0.0f;
    float const lo = wahHz(values[kMinFreq]), hi = wahHz(values[kMaxFreq]);
    float const fc = std::clamp(lo * std::pow(hi / lo, position), 5.0f, 19845.0f);
    float const c = stock::warp44k(std::min(hz, 21609.0f)) / stock::warp44k(fc);
    float const r =
        std::clamp(100.0f * (values[kMinReso] + position * (values[kMaxReso] - values[kMinReso])), 0.0f, 100.0f) /
        100.0f;
    float const k = 1.0f / (0.7071f * std::pow(17.0f, r));
    stock::SvfShape const s = stock::svfAt(c, k);
    int const mode = stock::listIndex(values[kFilterMode], 3);
    std::complex<float> const h = mode <= 0 ? s.lp : mode == 1 ? k * s.bp : s.hp;
    // Dry and wet are mixed as complex values before the magnitude is taken, because the filter's
    // phase decides whether they add or cancel, just as in wah.
    return stock::magnitudeDb(1.0f + values[kWahMix] * (h - 1.0f));
}

void StockFuzzWah::travel(View const& view, float const* values, float x, float y, float w, float h) {
    if (!view.fns)
        return;
    view.fill(x, y, w, h, view.color("inset"));
    for (float share : {0.25f, 0.5f, 0.75f})
        view.line(x + w * share, y, x + w * share, y + h, view.color("line"), 1);
    float const pedal = values[kPedal];
    float const depth = 2.0f * values[kDepth] - 1.0f;
    auto const yOf = [y, h](float v) { return y + 2.0f + (h - 4.0f) * (1.0f - std::clamp(v, 0.0f, 1.0f)); };
    std::uint32_t const accent = view.color("accent");
    // In LFO mode the width stands for four quarter notes, so a one-quarter rate shows four
    // cycles. The dim curve is the push at full depth, the accent curve the push at the set depth.
    // Envelope mode has no time axis: a band reaches from the pedal's rest to its position under a
    // full push.
    if (stock::listIndex(values[kModMode], 2) < 1) {
        view.line(x, yOf(pedal), x + w, yOf(pedal), view.color("text-dim"), 1);
        int const width = static_cast<int>(w);
        float const quarters = o2filt::syncQuarters(stock::listIndex(values[kRate], 16));
        std::vector<float> full, set;
        for (int i = 0; i <= width; ++i) {
            float const m = lfoPush(frac(4.0 * i / width / quarters));
            float const px = x + static_cast<float>(i);
            full.insert(full.end(), {px, yOf(pedal + m)});
            set.insert(set.end(), {px, yOf(pedal + depth * m)});
        }
        view.poly(full.data(), static_cast<int>(full.size() / 2), page::scaledAlpha(view.color("text-dim"), 0.6), 1);
        view.poly(set.data(), static_cast<int>(set.size() / 2), accent, 2);
    } else {
        float const rest = yOf(pedal), pushed = yOf(pedal + depth);
        view.fill(x + 1.0f, std::min(rest, pushed), w - 2.0f, std::fabs(pushed - rest), page::scaledAlpha(accent, 0.3));
        view.line(x, rest, x + w, rest, accent, 2);
    }
    view.stroke(x, y, w, h, view.color("line"), 1);
}

void StockFuzzWah::prepare(float sr) {
    rate_ = sr;
    // Makes the first frame compute coefficients, so the filter doesn't wait 16 samples for its
    // targets.
    untilUpdate_ = 0;
    dc_.clear();
    dc_.r = 1.0f - 220.5f / std::max(sr, 1.0f);
    tone_.clear();
    svf_.clear();
    phase_ = 0.0;
    envelope_ = 0.0f;
    // Time constants of 3 ms up and 120 ms down: the follower catches a pick stroke fast and lets
    // the wah fall back slowly.
    attack_ = 1.0f - std::exp(-1.0f / (sr * 0.003f));
    release_ = 1.0f - std::exp(-1.0f / (sr * 0.12f));
}

void StockFuzzWah::set(float const* p, Ctx const& c) {
    mix_ = p[kMix];
    fuzzMix_ = p[kFuzzMix];
    wahMix_ = p[kWahMix];
    pedal_ = p[kPedal];
    minReso_ = p[kMinReso];
    maxReso_ = p[kMaxReso];
    wahFirst_ = stock::listIndex(p[kOrder], 2) > 0;
    fuzzOn_ = p[kFuzz] > 0.5f;
    wahOn_ = p[kWah] > 0.5f;
    envelopeMode_ = stock::listIndex(p[kModMode], 2) > 0;
    // 0 to 40 dB of gain, 1 to 100; the default 0.5 is 20 dB, a factor of 10.
    drive_ = std::pow(10.0f, p[kDrive] * 40.0f / 20.0f);
    float const tone = std::min(std::max(1000.0f * std::pow(10.0f, p[kTone]), 5.0f), 0.45f * rate_);
    float const g = std::tan(stock::kPi * tone / rate_);
    tone_.G = g / (g + 1.0f);
    // Squared for a finer low end: 0.5 gives 0.25, about -12 dB.
    output_ = p[kOutput] * p[kOutput];
    minHz_ = wahHz(p[kMinFreq]);
    maxHz_ = wahHz(p[kMaxFreq]);
    filterMode_ = stock::listIndex(p[kFilterMode], 3);
    quarters_ = o2filt::syncQuarters(stock::listIndex(p[kRate], 16));
    // Cycles per sample. The floor of 20 bpm keeps the LFO moving when the host reports a tempo of
    // zero.
    increment_ = static_cast<float>(std::max(c.bpm, 20.0) / 60.0) / quarters_ / rate_;
    offset_ = kOffset;
    // Bipolar: 0.5 is no modulation, and below it the push is reversed, so a louder input closes
    // the pedal in envelope mode.
    depth_ = 2.0f * p[kDepth] - 1.0f;
}

void StockFuzzWah::updateCoefficients(int i, Ctx const& c) {
    // While the song plays, the phase is taken anew from its position at each update, so the LFO
    // can't drift. When it stops, the LFO runs on from the last phase.
    if (c.playing)
        phase_ = c.phaseAt(i, quarters_);
    float m;
    if (envelopeMode_) {
        // An input level of a third already gives the full push.
        m = std::min(3.0f * envelope_, 1.0f);
    } else {
        // Advanced by 16 samples first, because the coefficients computed here are targets that
        // the filter reaches at the end of the coming 16 frames.
        phase_ += 16.0f * increment_;
        if (phase_ >= 1.0)
            phase_ -= std::floor(phase_);
        m = lfoPush(static_cast<float>(phase_));
    }
    float const pos = std::clamp(pedal_ + depth_ * m, 0.0f, 1.0f);
    // Interpolates the logarithm of the frequency: with the defaults, pos = 0.5 gives about 942
    // Hz, the geometric mean of 428 and 2073. MIN FREQ above MAX FREQ makes the logarithm negative
    // and the sweep simply runs downwards.
    float const f = std::min(std::max(minHz_ * std::exp(pos * std::log(maxHz_ / minHz_)), 5.0f), 0.45f * rate_);
    float const g = std::tan(stock::kPi * f / rate_);
    float const r = std::clamp(100.0f * (minReso_ + pos * (maxReso_ - minReso_)), 0.0f, 100.0f) / 100.0f;
    // k is the inverse of Q, which runs from 0.7071 at r = 0 to about 12 at r = 1. A smaller k
    // means a sharper peak.
    float const k = 1.0f / (0.7071f * std::pow(17.0f, r));
    // A sixteenth of the way per frame, starting from the filter's present values. glideLeft_ = 16
    // counts this frame too, and untilUpdate_ = 15 brings the next update on the 16th frame after
    // it, so a glide ends just before the next begins.
    glideG_ = (g - svf_.g) * 0.0625f;
    glideK_ = (k - svf_.k) * 0.0625f;
    glideLeft_ = 16;
    untilUpdate_ = 15;
}

float StockFuzzWah::fuzz(float u, int ch) {
    // The bias pushes the signal off the curve's centre, so the two half-waves clip differently,
    // which adds even harmonics. With a drive of 10, inputs of 0.1 and -0.1 become 1.3 and -0.7.
    // offset_ cancels the bias for silence only, and dc_ removes the level that the uneven
    // clipping adds. A change to the bias or the curve needs a new kOffset.
    float const v = std::clamp(u * drive_ + kBias, -3.0f, 3.0f);
    float const shaped = stock::padeTanh(v) - offset_;
    float const low = tone_.run(dc_.run(shaped, ch), ch);
    // OUTPUT scales the clean part of the fuzz mix as well. With FUZZ off this method isn't
    // called, so OUTPUT has no effect then.
    return (u + fuzzMix_ * (low - u)) * output_;
}

float StockFuzzWah::wah(float u, int ch) {
    svf_.tick(u, ch);
    // Read right after tick, since the other channel's tick uses the same outputs. The band-pass
    // peaks at 1 / k, so multiplying by k holds its peak at unity whatever the resonance.
    float const h = filterMode_ == 0 ? svf_.lp : filterMode_ == 1 ? svf_.k * svf_.bp : svf_.hp;
    return u + wahMix_ * (h - u);
}

void StockFuzzWah::process(float* L, float* R, int n, Ctx const& c) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        // Taken from the dry input before this frame is overwritten, so drive, order and output
        // level don't move the envelope. It follows the mono average: 0.4 left and -0.4 right
        // count as silence.
        float const a = std::fabs((L[i] + R[i]) * 0.5f);
        envelope_ += (a - envelope_) * (a > envelope_ ? attack_ : release_);
        if (untilUpdate_ == 0)
            updateCoefficients(i, c);
        else
            --untilUpdate_;
        if (glideLeft_ > 0) {
            --glideLeft_;
            // Tuned once a frame, outside the channel loop; inside it the glide would advance
            // twice and the channels would differ.
            svf_.tune(svf_.g + glideG_, svf_.k + glideK_);
        }
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float u = x;
            if (wahFirst_) {
                if (wahOn_)
                    u = wah(u, ch);
                if (fuzzOn_)
                    u = fuzz(u, ch);
            } else {
                if (fuzzOn_)
                    u = fuzz(u, ch);
                if (wahOn_)
                    u = wah(u, ch);
            }
            io[ch][i] = x + mix_ * (u - x);
        }
    }
}

void StockFuzzWah::draw(View& v) {
    if (!v.fns)
        return;
    v.title("O2 Fuzz-Wah");
    int const boxes[] = {kMix, kOrder, kFuzzMix, kWahMix};
    for (int i = 0; i < 4; ++i)
        page::box(v, 4, 28.0f + 33.0f * static_cast<float>(i), 108, 33, boxes[i], "", false);
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    // The returned function holds a reference to the local values, so it must not outlive this
    // call of draw.
    auto const at = [&values](float position) {
        return [&values, position](float hz) { return wahDb(values, position, hz); };
    };
    float const pedal = values[kPedal];
    // Sections 0 and 1, Fuzz-Wah and Fuzz in the description below, share this page; 2 is Wah, and
    // the rest falls through to Modulation.
    if (v.section <= 1) {
        page::box(v, 118, 28, 97, 33, kFuzz, "", false);
        page::field(v, 118, 61, 99, 33, kDrive, "", false);
        page::field(v, 118, 94, 99, 33, kTone, "", false);
        page::field(v, 118, 127, 99, 33, kOutput, "", false);
        page::box(v, 217, 28, 99, 33, kWah, "", false);
        page::field(v, 217, 61, 99, 33, kPedal, "", false);
        page::curve(v, 217, 95, 99, 64, at(pedal), -36, 24);
        return;
    }
    if (v.section == 2) {
        page::curve(v, 118, 29, 198, 31, at(pedal), -36, 24);
        auto const sweep = [&v](std::function<float(float)> const& db, std::uint32_t argb, float width) {
            float xy[2 * 100];
            for (int i = 0; i < 100; ++i) {
                float const t = static_cast<float>(i) / 99.0f;
                // Frequencies run from 20 Hz to 20 kHz in equal ratios. The clamp keeps the line
                // in its 31 pixel strip, where 60 dB fit and 0 dB lies at 29 + 24 x 31 / 60 =
                // 41.4.
                float const d = std::clamp(db(20.0f * std::pow(1000.0f, t)), -36.0f, 24.0f);
                xy[2 * i] = 118.0f + 198.0f * t;
                xy[2 * i + 1] = 29.0f + (24.0f - d) * 31.0f / 60.0f;
            }
            v.poly(xy, 100, argb, width);
        };
        std::uint32_t const accent = v.color("accent");
        // The faint curves show the response at both ends of the pedal's travel; the present one
        // comes last, to lie on top.
        sweep(at(0.0f), page::scaledAlpha(accent, 0.35), 1);
        sweep(at(1.0f), page::scaledAlpha(accent, 0.35), 1);
        sweep(at(pedal), accent, 2);
        int const fields[][3] = {{kMinFreq, 118, 61}, {kMaxFreq, 118, 94}, {kFilterMode, 118, 127},
                                 {kMinReso, 217, 61}, {kMaxReso, 217, 94}};
        for (auto const& f : fields)
            page::field(v, static_cast<float>(f[1]), static_cast<float>(f[2]), 99, 33, f[0], "", false);
        return;
    }
    travel(v, values, 118, 29, 198, 64);
    page::field(v, 118, 94, 99, 33, kModMode, "", false);
    page::field(v, 217, 94, 99, 33, kRate, "", false);
    page::field(v, 118, 127, 99, 33, kDepth, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const& orvl_effect_stock_fuzz_wah() {
    using namespace orvl::fx;
    using W = StockFuzzWah;
    // By default the fuzz is off, the wah on and DEPTH centred, so the filter rests at the pedal's
    // position until DEPTH is moved.
    static EffectDef const def = stock::effectDef(
        "orvelin.stock.fuzz-wah", "O2 Fuzz-Wah", "distortion", 510,
        {stock::pPct("MIX", 1.0f), stock::pList("ORDER", 0.0f, {"Fuzz>Wah", "Wah>Fuzz"}), stock::pOnOff("FUZZ", 0.0f),
         stock::pPct("FUZZ MIX", 1.0f), o2filt::pDriveDb("DRIVE", 0.5f, 40.0f),
         stock::pHz("TONE", 0.5f, 1000.0f, 10000.0f), o2filt::pSquaredLevel("OUTPUT", 1.0f), stock::pOnOff("WAH", 1.0f),
         stock::pPct("WAH MIX", 1.0f), stock::pPct("PEDAL", 0.5f), stock::pHz("MIN FREQ", 0.49f, 50.0f, 4000.0f),
         stock::pHz("MAX FREQ", 0.85f, 50.0f, 4000.0f), stock::pPct("MIN RESO", 0.55f), stock::pPct("MAX RESO", 0.33f),
         stock::pList("FILTER MODE", 0.5f, {"Lowpass", "Bandpass", "Highpass"}),
         stock::pList("MOD MODE", 0.0f, {"LFO", "Env"}), stock::pList("RATE", 0.75f, o2filt::syncRates()),
         stock::pBiPct("DEPTH", 0.5f)},
        dsp<StockFuzzWah>(),
        {{"Fuzz-Wah", {W::kPedal, W::kDrive, W::kMix, W::kOrder, W::kFuzzMix, W::kWahMix, W::kFuzz, W::kWah}},
         {"Fuzz", {W::kTone, W::kOutput}},
         {"Wah", {W::kMinFreq, W::kMaxFreq, W::kFilterMode, W::kMinReso, W::kMaxReso}},
         {"Modulation", {W::kModMode, W::kRate, W::kDepth}}},
        {W::kMix, W::kOrder, W::kFuzzMix, W::kWahMix, W::kFuzz, W::kDrive, W::kTone, W::kOutput, W::kWah, W::kPedal,
         W::kMinFreq, W::kMaxFreq, W::kFilterMode, W::kMinReso, W::kMaxReso, W::kModMode, W::kRate, W::kDepth},
        [](float const* v) {
            // Names the stages that are on, regardless of ORDER: both read "Fuzz+Wah" even when
            // the wah runs first.
            std::string text = v[W::kFuzz] > 0.5f ? "Fuzz" : "";
            if (v[W::kWah] > 0.5f)
                text += text.empty() ? "Wah" : "+Wah";
            return text.empty() ? std::string("Off") : text;
        });
    return def;
}
