/*
 * Slows audio by reading a ring buffer at a lag that grows by a fixed step per sample and falls
 * back to about zero when a new loop starts. set turns the controls into steps, loop sizes and
 * filter tunings; process records the input, finds the loop position, reads one or two taps and
 * blends them with the dry signal. prepare has to run first, because set measures the ring it
 * sizes. draw works from the control values and takes only four atomics from the audio side.
 */
#include "fx/stock/O2HalfSpeed.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/ClassicMod.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// LOOP LENGTH: beats up to "3/4", then bars.
constexpr double kLengthBeats[11] = {0.25, 1.0 / 3.0, 0.375, 0.5, 2.0 / 3.0, 0.75, 1.0, 4.0 / 3.0, 1.5, 2.0, 3.0};
constexpr double kLengthBars[4] = {1.0, 1.5, 2.0, 4.0};
// FADE IN and FADE OUT from "1/16" on, in beats (the bars are four beats
// whatever the meter).
constexpr float kFadeBeats[9] = {0.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f};
constexpr float kFactors[3] = {1.5f, 2.0f, 4.0f};

// The clamp keeps the divisor above zero: 120 bpm gives 0.5 s, and a tempo of 0 counts as 20 bpm,
// 3 s.
float secondsPerBeat(double bpm) { return 60.0f / std::clamp(static_cast<float>(bpm), 20.0f, 999.0f); }

}  // namespace

// Rounds to the nearest of 15 steps: 0.77 * 14 + 0.5 = 11.28 gives index 11, one bar.
int StockHalfSpeed::lengthOf(float value) { return std::clamp(static_cast<int>(value * 14.0f + 0.5f), 0, 14); }
int StockHalfSpeed::modeOf(float value) { return std::clamp(static_cast<int>(value * 2.0f + 0.5f), 0, 2); }
float StockHalfSpeed::factorOf(int mode) { return kFactors[std::clamp(mode, 0, 2)]; }

// Index 12 in a four-beat bar gives 1.5 * 4 = 6 beats. The result stays above zero, which process
// needs because it divides by it.
double StockHalfSpeed::loopBeatsOf(int length, double bar) {
    if (length >= 11)
        return std::max(bar, 0.25) * kLengthBars[std::min(length, 14) - 11];
    return kLengthBeats[std::max(length, 0)];
}

// The two arguments mirror each other, so halfway through the fade both are 0.125 and the taps are
// equally loud.
void StockHalfSpeed::tapGains(float crossfade, float& newGain, float& oldGain) {
    newGain = acvmod::lfoSine(crossfade / 4.0f);
    oldGain = acvmod::lfoSine((1.0f - crossfade) / 4.0f);
}

std::string StockHalfSpeed::loopFadeText(float value) {
    float const ms = std::pow(200.0f, value);
    if (ms >= 10.0f)
        return std::to_string(std::lround(ms)) + " ms";
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.1f ms", ms);
    return buf;
}

std::string StockHalfSpeed::filterText(float value, bool offAtTop) {
    // These end stops match highOn_ and lowOn_ in set, so "Off" is shown exactly when the filter
    // is bypassed.
    if (offAtTop ? value >= 1.0f : value <= 0.0f)
        return "Off";
    return stock::hzText(20.0f * std::pow(1000.0f, value));
}

void StockHalfSpeed::prepare(float sr) {
    rate_ = sr;
    for (DelayLine& r : ring_)
        r.prepareRing(static_cast<std::uint32_t>(sr * 20.0f) + 8);
    // The starting state is left to the next set, which knows whether the effect is on.
    reset_ = true;
    for (stock::Svf* f : {&wet_.high, &wet_.low, &band_.high, &band_.low})
        f->clear();
    // No real cutoff is negative, so the next set retunes the filters even at unchanged controls;
    // their tuning depends on the sample rate.
    hpfHz_ = lpfHz_ = -1.0f;
}

// Steps 0 and 1 are fixed times of 2 and 30 ms, so the table's first two entries are unused. A
// value of 0.5 picks step 4, one beat: at 120 bpm and 44.1 kHz that is 1/22050 per sample. The
// floor of one sample keeps the step at 1 or less.
float StockHalfSpeed::fadeStep(float value, float spb) const {
    int const c = static_cast<int>(value * 8.0f + 0.5f);
    float const time = c <= 0 ? 0.002f : c == 1 ? 0.03f : spb * kFadeBeats[std::min(c, 8)];
    return 1.0f / std::max(rate_ * time, 1.0f);
}

// loopSamples_ is the true musical length and loopLength_ the part the ring can serve. The
// crossfade takes at most half the loop, so it ends before the next jump: a quarter-beat loop of
// 5512 samples cuts a 200 ms fade from 8820 to 2756.
void StockHalfSpeed::remakeLoop() {
    loopBeats_ = loopBeatsOf(length_, beatsPerBar_);
    loopSamples_ = samplesPerBeat_ * loopBeats_;
    loopLength_ = std::min(loopSamples_, longestLoop_);
    float const fade = std::min(loopFade_ / 1000.0f * rate_, static_cast<float>(loopLength_ * 0.5));
    crossfadeStep_ = 1.0f / std::max(fade, 1.0f);
}

void StockHalfSpeed::set(float const* p, Ctx const& c) {
    on_ = p[kOn] > 0.5f;
    float const spb = secondsPerBeat(c.bpm);
    fadeInStep_ = fadeStep(p[kFadeIn], spb);
    fadeOutStep_ = fadeStep(p[kFadeOut], spb);
    samplesPerBeat_ = static_cast<double>(spb) * rate_;
    lagStep_ = 1.0f - 1.0f / factorOf(modeOf(p[kMode]));
    // The lag grows by at most 0.75 per sample, at factor 4, and the old tap keeps growing for up
    // to 0.2 s of crossfade after a loop ends. Both must fit the ring: 882016 samples at 44.1 kHz
    // allow 1176000 - 8820 = 1167180, about 26.5 s.
    longestLoop_ = static_cast<double>(ring_[0].size() - 16) / 0.75 - 0.2 * rate_;
    loopFade_ = std::pow(200.0f, p[kLoopFade]);
    length_ = lengthOf(p[kLength]);
    beatsPerBar_ = c.barBeats;
    // Reads the five fields set just above, so it has to come after them.
    remakeLoop();

    highOn_ = p[kHpf] > 0.0f;
    lowOn_ = p[kLpf] < 1.0f;
    auto const design = [this](float hz, float& designed, stock::Svf& wet, stock::Svf& band) {
        // Skips the tangent while the cutoff stands still. One cutoff tunes both pairs, so the
        // band taken out of the dry signal matches the one the slowed signal keeps.
        if (hz == designed)
            return;
        designed = hz;
        // The tangent grows without bound towards half the sample rate, so the cutoff stops just
        // short of it.
        float const f = std::min(std::max(hz, 10.0f), 0.49f * rate_);
        float const g = std::tan(std::numbers::pi_v<float> * f / rate_);
        wet.tune(g, 1.4142271f);
        band.tune(g, 1.4142271f);
    };
    design(20.0f * std::pow(1000.0f, p[kHpf]), hpfHz_, wet_.high, band_.high);
    design(20.0f * std::pow(1000.0f, p[kLpf]), lpfHz_, wet_.low, band_.low);

    mix_ = p[kMix];
    bandOn_ = p[kBand] > 0.5f;
    tempo_.store(static_cast<float>(c.bpm), std::memory_order_relaxed);
    bar_.store(static_cast<float>(c.barBeats), std::memory_order_relaxed);

    // The first set after prepare jumps straight to full or zero gain; only later switching fades.
    if (reset_) {
        loopPos_ = 0.0;
        lag_ = 0.0;
        active_ = on_;
        reset_ = false;
        crossfade_ = 1.0f;
        gain_ = on_ ? 1.0f : 0.0f;
    }
}

// Splits the delay into whole samples and a fraction for the interpolation. With the added sample,
// a lag of 2.5 reads at 3 and 0.5.
float StockHalfSpeed::read(int ch, double delay) const {
    double const n = delay + 1.0;
    double const whole = std::trunc(n);
    return ring_[ch].cubicAt(static_cast<std::uint32_t>(whole), static_cast<float>(n - whole));
}

void StockHalfSpeed::process(float* L, float* R, int n, Ctx const& c) {
    if (c.playing) {
        // Only bar-based lengths depend on the meter, so a change of bar during playback leaves
        // the beat lengths alone.
        if (length_ >= 11 && c.barBeats != beatsPerBar_) {
            beatsPerBar_ = c.barBeats;
            remakeLoop();
        }
        songPos_.store(static_cast<float>(c.beat), std::memory_order_relaxed);
    } else {
        // Forgetting the cycle makes the first sample after a restart count as a new loop, so the
        // jump to the song's grid is crossfaded.
        loopCycle_ = o2::kNoCycle;
    }
    playing_.store(c.playing, std::memory_order_relaxed);

    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        // Recording goes on while the effect is off, because switching on in the middle of a loop
        // reads audio from before the switch.
        ring_[0].write(L[i]);
        ring_[1].write(R[i]);
        std::int64_t cycle = 0;
        double p = 0.0;
        if (c.playing) {
            double x = ((i * c.bpm) / 60.0 / c.sr + c.beat) / loopBeats_;
            // The negated test also catches NaN, which fails every comparison.
            if (!(std::fabs(x) < 1e15))  // a position no loop count can hold
                x = 0.0;
            double const whole = std::floor(x);
            cycle = static_cast<std::int64_t>(whole);
            // At beat 6 with a four-beat loop, x is 1.5: cycle 1, half way in. Past loopLength_
            // the position holds, so the lag stops growing and the rest of an overlong loop plays
            // at normal speed.
            p = std::min((x - whole) * loopSamples_, loopLength_);
        }

        if (on_) {
            // Switching back on during a fade-out finds active_ still true, so the loop and gain
            // carry on from where they are.
            if (!active_) {
                lag_ = 0.0;
                // Adopting the current cycle avoids a crossfade from a stale lag; the gain's
                // fade-in covers the entry.
                loopCycle_ = c.playing ? cycle : o2::kNoCycle;
                active_ = true;
                crossfade_ = 1.0f;
                loopPos_ = 0.0;
            }
            gain_ = std::min(gain_ + fadeInStep_, 1.0f);
        } else {
            if (!active_)
                continue;
            // The loop keeps running under the fade; once the gain reaches zero the input passes
            // through untouched.
            gain_ -= fadeOutStep_;
            if (gain_ <= 0.0f) {
                gain_ = 0.0f;
                active_ = false;
                continue;
            }
        }

        if (c.playing) {
            if (cycle != loopCycle_) {
                loopCycle_ = cycle;
                // The old tap goes on from the lag just reached, so the sound before the jump
                // continues while it fades.
                oldLag_ = lag_;
                crossfade_ = 0.0f;
            }
            loopPos_ = p;
            // Taken from the position at each sample, so the lag follows song jumps and cannot
            // drift. At half speed, position 1000 has lag 500 and plays the loop's sample 500.
            lag_ = lagStep_ * p;
        } else if (loopPos_ >= loopLength_) {
            oldLag_ = lag_;
            lag_ = 0.0;
            loopPos_ = 0.0;
            crossfade_ = 0.0f;
        }

        float newGain = 1.0f, oldGain = 0.0f;
        if (crossfade_ < 1.0f) {
            tapGains(crossfade_, newGain, oldGain);
            crossfade_ += crossfadeStep_;
        }
        for (int ch = 0; ch < 2; ++ch) {
            float const dry = io[ch][i];
            float wet = newGain * read(ch, lag_);
            if (oldGain > 0.0f)
                wet += oldGain * read(ch, oldLag_);
            wet = wet_.run(wet, ch, highOn_, lowOn_);
            float const band = bandOn_ ? band_.run(dry, ch, highOn_, lowOn_) : dry;
            // With full gain and mix and BAND off, the dry parts cancel and only wet remains. With
            // BAND on, the dry signal outside the filtered band stays.
            io[ch][i] = dry + gain_ * mix_ * (wet - band);
        }
        loopPos_ += 1.0;
        // While playing, the next sample overwrites lag_; this step drives the stopped loop, and
        // the next line drives the old tap in both cases.
        lag_ += lagStep_;
        oldLag_ += lagStep_;
    }
}

// A fade-out still running counts as active. A one-bar loop at 120 bpm in 4/4 reports 2.3 s.
double StockHalfSpeed::tail() const { return on_ || active_ ? loopLength_ / rate_ + 0.3 : 0.05; }

void StockHalfSpeed::draw(View& v) {
    if (!v.fns)
        return;
    float const shownTempo = tempo_.load(std::memory_order_relaxed);
    float const shownBar = bar_.load(std::memory_order_relaxed);
    // Zero means set has stored nothing yet, so the plot falls back to 120 bpm and four beats to
    // the bar.
    double const tempo = shownTempo > 0.0f ? std::clamp(static_cast<double>(shownTempo), 20.0, 999.0) : 120.0;
    double const bar = shownBar > 0.0f ? std::max(static_cast<double>(shownBar), 0.25) : 4.0;
    double const beats = loopBeatsOf(lengthOf(v.value(kLength)), bar);
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.2f s", beats * 60.0 / tempo);
    v.title("O2 Half Speed", seconds);
    o2::boxes(v, {kOn, kLength, kMode, kMix});

    // Shows four loops, but at least one bar and at most four. Quarter-beat loops in 4/4 give 16
    // over one bar, four-bar loops just one. The 0.001 stops rounding from losing a loop, as with
    // 4 / (1/3) = 12.
    double const n = std::max(std::floor(std::min(4.0 * bar, std::max(4.0 * beats, bar)) / beats + 0.001), 1.0);
    double const span = n * beats;
    auto const at = [span](double beat) { return static_cast<float>(118.0 + beat * 198.0 / span); };
    std::uint32_t const line = v.color("line"), dim = v.color("text-dim"), accent = v.color("accent");
    v.fill(118, 29, 198, 34, v.color("inset"));
    if (span > 1.0)
        for (double b = 1.0; b < span; b += 1.0)
            v.line(at(b), 29, at(b), 63, std::fmod(b, bar) < 0.001 ? dim : line, 1);
    bool const on = v.value(kOn) > 0.5f;
    float const factor = factorOf(modeOf(v.value(kMode)));
    for (double k = 0.0; k * beats < span - 0.001; k += 1.0) {
        double const from = k * beats, to = std::min(span, (k + 1.0) * beats);
        float const x0 = at(from), x1 = at(to);
        float const rise = static_cast<float>((to - from) / beats * 28.0);
        v.line(x0, 60, x1, 60 - rise, line, 1);
        // The thin ramp is the live input's position and this one the slowed playback's: at factor
        // 2 it climbs 14 pixels against 28.
        v.line(x0, 60, x1, 60 - rise / factor, on ? accent : dim, 2);
        v.line(x0, 29, x0, 63, page::scaledAlpha(accent, on ? 0.7 : 0.3), 2);
    }
    if (playing_.load(std::memory_order_relaxed)) {
        // The span is a whole number of loops from beat 0, so the wrapped head stays in step with
        // the drawn grid.
        double const head = std::fmod(std::max(static_cast<double>(songPos_.load(std::memory_order_relaxed)), 0.0), span);
        v.line(at(head), 29, at(head), 63, v.color("text"), 2);
    }
    v.stroke(118, 29, 198, 34, line, 1);
    page::field(v, 118, 64, 99, 32, kFadeIn, "", false);
    page::field(v, 118, 96, 99, 32, kFadeOut, "", false);
    page::field(v, 118, 128, 99, 32, kLoopFade, "", false);
    page::field(v, 217, 64, 99, 32, kHpf, "", false);
    page::field(v, 217, 96, 99, 32, kLpf, "", false);
    page::field(v, 217, 128, 99, 32, kBand, "", false);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_half_speed() {
    using namespace orvl::fx;
    using H = StockHalfSpeed;
    static EffectDef const def = [] {
        using o2::pOwn;
        // The order must follow the Param enum, since set and draw index values by it, and the
        // page lists below use the same numbers: 9 is MIX.
        std::vector<ParamDef> p{stock::pOnOff("ON", 1.0f),
                                stock::pList("LOOP LENGTH", 0.77f, kHalfSpeedLengths),
                                stock::pList("MODE", 0.5f, kHalfSpeedFactors),
                                stock::pList("FADE IN", 0.0f, kHalfSpeedFades),
                                stock::pList("FADE OUT", 0.0f, kHalfSpeedFades),
                                pOwn("LOOP FADE", 0.3f, H::loopFadeText),
                                pOwn("HPF", 0.0f, [](float v) { return H::filterText(v, false); }),
                                pOwn("LPF", 1.0f, [](float v) { return H::filterText(v, true); }),
                                stock::pOnOff("BAND", 0.0f),
                                stock::pPct("MIX", 1.0f)};
        return o2::describe({"orvelin.stock.half-speed", "O2 Half Speed", "glitch", 590}, std::move(p),
                            dsp<StockHalfSpeed>(),
                            [](float const* values) {
                                return kHalfSpeedFactors[H::modeOf(values[H::kMode])] + " " +
                                       kHalfSpeedLengths[H::lengthOf(values[H::kLength])];
                            },
                            {{{"Half Speed", {1, 2, 9, 3, 4, 5, 0}}, {"Filter", {6, 7, 8}}},
                             {0, 1, 2, 9, 3, 4, 5, 6, 7, 8}});
    }();
    return &def;
}
