/*
 * Shifts pitch by reading a delay line with moving heads. set converts semitones into drift_, the
 * change of delay per sample. process turns that into a phase that sweeps each head across one
 * grain, weights the heads with window so that each is silent when its delay jumps back, and sums
 * them; both channels share phase and gains. prepare must come first, as it sizes the lines and
 * arms the flags that let the first set and frame start without a glide.
 */
#include "fx/stock/O2PitchShifter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

float frac(float x) { return x - std::floor(x); }

float semitones(float value) { return 48.0f * value - 24.0f; }

// The shift strip's x of s semitones: 217 at 0.
float stripX(float s) { return 126.0f + (s + 24.0f) * 182.0f / 48.0f; }

// The grain view's scale: 150 ms over 190 pixels from x 122.
float grainX(float ms) { return 122.0f + ms * 190.0f / 150.0f; }

}  // namespace

// Grain length and head count. 150 ms and 4 are limits elsewhere: the lines, process's arrays and
// draw's point buffer are sized for them.
StockPitchShifter::Mode const StockPitchShifter::kModes[5] = {
    {40.0f, 2}, {80.0f, 2}, {20.0f, 2}, {60.0f, 2}, {150.0f, 4}};

int StockPitchShifter::modeOf(float value) { return std::clamp(static_cast<int>(4.0f * value + 0.5f), 0, 4); }

std::string StockPitchShifter::shiftText(float value) {
    float const s = semitones(value);
    float const whole = std::round(s);
    char buf[24];
    // A value within 0.005 of a whole number prints as one: 0.75 gives +12, while 0.51 gives
    // +0.48.
    if (std::fabs(s - whole) < 0.005f) {
        if (whole == 0.0f)
            return "0";
        std::snprintf(buf, sizeof buf, "%+d", static_cast<int>(whole));
    } else {
        std::snprintf(buf, sizeof buf, "%+.2f", s);
    }
    return buf;
}

// A squared half sine: 0 at both ends of the grain, where the delay jumps, and 1 in the middle.
float StockPitchShifter::window(float phase) {
    float const s = acvmod::lfoSine(phase * 0.5f);
    return s * s;
}

void StockPitchShifter::prepare(float sr) {
    firstSet_ = true;
    rate_ = sr;
    // The longest grain plus 16 samples for the offset of 1 and the interpolator's neighbours.
    for (DelayLine& l : line_)
        l.prepareRing(static_cast<std::uint32_t>(sr * 150.0f / 1000.0f) + 16);
    grainLenCoef_ = 1.0f - std::exp(-1000.0f / (sr * 30.0f));
    grainLenSnap_ = true;
    phase_ = 0.0f;
    bypassStep_ = 1.0f / (sr * 0.02f);
}

void StockPitchShifter::set(float const* p, Ctx const&) {
    float const s = semitones(p[kShift]);
    // An octave up gives -1: the delay shrinks by a sample each frame, so the head reads at double
    // speed. An octave down gives 0.5, half speed.
    drift_ = 1.0f - std::exp2(s / 12.0f);
    // Without a shift the heads stand still and their sum would be a fixed comb filter, so the wet
    // signal fades to the input instead.
    bypassTarget_ = std::fabs(s) < 0.01f ? 1.0f : 0.0f;
    if (firstSet_) {
        firstSet_ = false;
        bypassFade_ = bypassTarget_;
    }
    Mode const& m = kModes[modeOf(p[kMode])];
    grainLen_ = m.grainMs / 1000.0f * rate_;
    grains_ = m.grains;
    tailSeconds_ = 0.2f;
    mix_ = p[kMix];
}

void StockPitchShifter::process(float* L, float* R, int n, Ctx const&) {
    int const grains = std::min(grains_, 4);
    // Evenly spaced windows sum to half their number: at phase 0, four give 0 + 0.5 + 1 + 0.5 = 2,
    // which 2 / 4 brings back to 1.
    float const share = 2.0f / static_cast<float>(grains);
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        // After a mode change the grain length glides with a 30 ms time constant; right after
        // prepare it is taken as is.
        float const j = grainLenSnap_ ? grainLen_ : grainLenSmoothed_ + grainLenCoef_ * (grainLen_ - grainLenSmoothed_);
        grainLenSnap_ = false;
        grainLenSmoothed_ = j;
        // Dividing by the grain length keeps the delay's slope, and so the pitch, the same in each
        // mode: an octave up at 1920 samples, the phase falls by 1 / 1920.
        phase_ = frac(phase_ + drift_ / j);
        if (bypassFade_ < bypassTarget_)
            bypassFade_ = std::min(bypassFade_ + bypassStep_, bypassTarget_);
        else if (bypassFade_ > bypassTarget_)
            bypassFade_ = std::max(bypassFade_ - bypassStep_, bypassTarget_);
        float gain[4], delay[4];
        for (int k = 0; k < grains; ++k) {
            float const phi = frac(phase_ + static_cast<float>(k) / static_cast<float>(grains));
            gain[k] = window(phi) * share;
            delay[k] = std::max(j * phi + 1.0f, 1.0f);
        }
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            line_[ch].write(x);
            float sum = 0.0f;
            for (int k = 0; k < grains; ++k)
                sum += gain[k] * line_[ch].cubic(delay[k]);
            float const wet = sum + bypassFade_ * (x - sum);
            io[ch][i] = x + mix_ * (wet - x);
        }
    }
    shownPhase_.store(phase_, std::memory_order_relaxed);
}

void StockPitchShifter::draw(View& v) {
    if (!v.fns)
        return;
    float const shift = semitones(v.value(kShift));
    char ratio[24];
    std::snprintf(ratio, sizeof ratio, "x%.3f", std::exp2(shift / 12.0f));
    v.title("O2 Pitch Shifter", ratio);
    o2::boxes(v, {kMode, kShift, kMix}, 44.0f);

    std::uint32_t const line = v.color("line"), dim = v.color("text-dim"), accent = v.color("accent");
    v.fill(118, 29, 198, 40, v.color("inset"));
    float const x = stripX(shift);
    // At least 2 pixels wide, so a shift of 0 still shows.
    v.fill(std::min(x, 217.0f), 43, std::max(std::fabs(x - 217.0f), 2.0f), 12, page::scaledAlpha(accent, 0.5));
    for (int k = -24; k <= 24; ++k) {
        float const tx = stripX(static_cast<float>(k));
        if (k == 0)
            v.line(217, 31, 217, 67, v.color("text"), 2);
        else if (k % 12 == 0)
            v.line(tx, 51, tx, 67, dim, 1);
        else
            v.line(tx, 61, tx, 67, line, 1);
    }
    v.line(x, 31, x, 67, accent, 3);
    v.stroke(118, 29, 198, 40, line, 1);
    struct Label {
        char const* text;
        float semitones;
        int align;
    } const labels[] = {{"-24", -24, 0}, {"-12", -12, 1}, {"0", 0, 1}, {"+12", 12, 1}, {"+24", 24, 2}};
    for (Label const& l : labels)
        v.text(std::clamp(stripX(l.semitones) - 18.0f, 118.0f, 280.0f), 69, 36, 18, l.text, 16, l.align, dim);

    v.fill(118, 88, 198, 71, v.color("inset"));
    for (float ms : {50.0f, 100.0f})
        v.line(grainX(ms), 88, grainX(ms), 159, line, 1);
    Mode const& m = kModes[modeOf(v.value(kMode))];
    float const width = m.grainMs * 190.0f / 150.0f;
    // At most 190 segments, so 191 points fit the buffer of 192; a longer grain would need a
    // larger one.
    int const segments = std::max(static_cast<int>(width), 2);
    auto const y = [](float phase) { return 91.0f + 65.0f * (1.0f - std::clamp(window(phase), 0.0f, 1.0f)); };
    float xy[2 * 192];
    for (int j = 0; j <= segments; ++j) {
        float const t = static_cast<float>(j) / static_cast<float>(segments);
        xy[2 * j] = 122.0f + width * t;
        xy[2 * j + 1] = y(t);
    }
    v.poly(xy, segments + 1, accent, 2);
    float const shown = shownPhase_.load(std::memory_order_relaxed);
    // One dot per head, spaced as in process and placed on the window curve.
    for (int k = 0; k < m.grains; ++k) {
        float const phi = frac(shown + static_cast<float>(k) / static_cast<float>(m.grains));
        v.fill(122.0f + width * phi - 3.0f, y(phi) - 3.0f, 6, 6, v.color("text"));
    }
    v.stroke(118, 88, 198, 71, line, 1);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_pitch_shifter() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // One step is a semitone of the 48. SHIFT comes first, as the summary's values[0] expects.
        std::vector<ParamDef> p{withStep(o2::pOwn("SHIFT", 0.5f, StockPitchShifter::shiftText), 1.0 / 48.0), stock::pList("MODE", 0.0f, kPitchShifterModes),
                                stock::pPct("MIX", 1.0f)};
        return o2::describe({"orvelin.stock.pitch-shifter", "O2 Pitch Shifter", "pitch-shifter", 580}, std::move(p),
                            dsp<StockPitchShifter>(),
                            [](float const* values) { return StockPitchShifter::shiftText(values[0]); },
                            {{{"Pitch Shifter", {0, 2, 1}}}, {1, 0, 2}});
    }();
    return &def;
}
