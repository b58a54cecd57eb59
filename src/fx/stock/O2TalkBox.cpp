/*
 * Filters the input through three parallel band-passes tuned to interpolated vowel formants, and
 * names, describes and draws the parameters behind them. set turns the 0 .. 1 parameter values
 * into running units; process follows the input level on each frame and, every 16th, has update
 * combine vowel, LFO and envelope into new filter targets, which process then glides to. prepare
 * has to come before set, since the steps set computes depend on the stored rate. formantsAt and
 * waveAt serve both the sound and the plots, so a change there moves both.
 */
#include "fx/stock/O2TalkBox.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "fx/Entries.h"
#include "fx/stock/O2Chorus.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Thirteen names for twelve rows: positions from 12 up have wrapped back to the first vowel, so
// the last entry repeats "OO".
char const* const kVowelNames[13] = {"OO", "OU", "AU", "AH", "AA", "AE", "EA",
                                     "EE", "EH", "ER", "UH", "OH", "OO"};
// Mix levels of the three formants, read by both process and responseDb so that the plot matches
// the sound.
constexpr float kWeights[3] = {1.0f, 0.6f, 0.35f};

// A shift of -12 .. +12 semitones as a frequency ratio: 0 gives 0.5, 0.5 gives 1 and 1 gives 2.
float formantRatioOf(float value) { return std::exp2((24.0f * value - 12.0f) / 12.0f); }
// Logarithmic from 0.1 s to 10 s; 0.5 gives 1 s.
float secondsOf(float value) { return 0.1f * std::pow(100.0f, value); }
// Bipolar, -6 .. +6 vowels, so full depth reaches half way round the ring; exactly 0.5 gives 0,
// which tail tests for.
float vowelsOf(float depth) { return (2.0f * depth - 1.0f) * 6.0f; }

// The three formants of a vowel position (wrapped onto the ring), scaled.
void formantsAt(float pos, float ratio, float out[3]) {
    // floor wraps negative positions too: -1.5 becomes 10.5.
    pos -= 12.0f * std::floor(pos / 12.0f);
    // A tiny negative position can round up to exactly 12 in the wrap; the min keeps the row at
    // 11, and f = 1 then yields row 0, the right neighbour.
    int const j = std::min(static_cast<int>(pos), StockTalkBox::kVowels - 1);
    float const f = pos - static_cast<float>(j);
    float const* a = StockTalkBox::kFormants[j];
    float const* b = StockTalkBox::kFormants[(j + 1) % StockTalkBox::kVowels];
    for (int m = 0; m < 3; ++m)
        out[m] = (a[m] + f * (b[m] - a[m])) * ratio;
}

std::string secondsText(float value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%.3f s", secondsOf(value));
    return buf;
}

}  // namespace

// Formant frequencies in Hz, one row per vowel in the order of kVowelNames. Neighbouring rows are
// blended, the last with the first, so reordering them changes every glide.
float const StockTalkBox::kFormants[kVowels][3] = {
    {300, 870, 2240}, {440, 1020, 2240}, {570, 840, 2410},  {730, 1090, 2440}, {800, 1250, 2550}, {660, 1720, 2410},
    {390, 1990, 2550}, {270, 2290, 3010}, {530, 1840, 2480}, {490, 1350, 1690}, {640, 1190, 2390}, {470, 820, 2450},
};
float const StockTalkBox::kBandwidths[3] = {80.0f, 100.0f, 130.0f};

char const* StockTalkBox::vowelName(float value) {
    // Truncates, so a name holds until the next vowel is reached: 0.3 gives 3.87 and reads "AH".
    return kVowelNames[std::clamp(static_cast<int>(12.9f * value), 0, 12)];
}

float StockTalkBox::waveAt(int wave, float p, float hold, float from, float to) {
    switch (wave) {
        case kSine: {
            // A parabola with one correction step stands in for the sine. At p = 0.125, s is -0.75
            // and the result 0.708, against a true 0.707; the sign flip makes the first half cycle
            // positive.
            float const q = 2.0f * p - 1.0f;
            float const s = 4.0f * q * (1.0f - std::fabs(q));
            return -(s + 0.225f * (s * std::fabs(s) - s));
        }
        case kTri:
            return p < 0.25f ? 4.0f * p : p < 0.75f ? 2.0f - 4.0f * p : 4.0f * p - 4.0f;
        case kSaw:
            return 2.0f * p - 1.0f;
        case kSquare:
            return p < 0.5f ? 1.0f : -1.0f;
        case kHold:
            return hold;
        default:
            // A smoothstep between the segment's ends: its slope is zero at both, so successive
            // random segments join without a corner.
            return from + (to - from) * p * p * (3.0f - 2.0f * p);
    }
}

float StockTalkBox::responseDb(float const* values, float hz) {
    float f[3];
    formantsAt(12.9f * values[kVowel], formantRatioOf(values[kFormant]), f);
    // The bilinear transform's frequency warping. The cap at 0.49 of 44.1 kHz keeps tan short of
    // its pole at half the rate.
    double const top = std::tan(std::numbers::pi * std::min(hz, 21609.0f) / 44100.0);
    std::complex<double> sum = 0.0;
    for (int m = 0; m < 3; ++m) {
        double const omega = top / std::tan(std::numbers::pi * std::min(std::max(f[m], 5.0f), 19845.0f) / 44100.0);
        // The damping, bandwidth over frequency: 80 Hz at 300 Hz gives 0.267. The same formula and
        // floor as in update.
        double const k = std::max(kBandwidths[m] / f[m], 0.02f);
        std::complex<double> const h = std::complex<double>(0.0, omega) / std::complex<double>(1.0 - omega * omega, k * omega);
        // h peaks at 1 / k when omega is 1, so multiplying by k levels each peak to its weight
        // whatever the bandwidth.
        sum += static_cast<double>(kWeights[m]) * k * h;
    }
    // The same dry/wet blend and wet gain of 4 as in process; change them together.
    std::complex<double> const r = 1.0 + static_cast<double>(values[kMix]) * (4.0 * sum - 1.0);
    return static_cast<float>(20.0 * std::log10(std::max(std::abs(r), 1e-6)));
}

void StockTalkBox::formants(View const& v, float const* values, float x, float y, float w, float h) {
    if (!v.fns)
        return;
    float f[3];
    formantsAt(12.9f * values[kVowel], formantRatioOf(values[kFormant]), f);
    // A log axis from 100 Hz to 8 kHz; the divisor is ln 80.
    auto const at = [x, w](float hz) { return x + w * std::log(hz / 100.0f) / 4.3820267f; };
    std::uint32_t const line = v.color("line");
    v.fill(x, y, w, h, v.color("inset"));
    for (float hz : {200.0f, 500.0f, 1000.0f, 2000.0f, 5000.0f})
        v.line(at(hz), y, at(hz), y + h, line, 1);
    // The 0 dB line: the plot spans +18 to -24 dB, 42 in all, so zero lies 18/42 down.
    v.line(x, y + h * 18.0f / 42.0f, x + w, y + h * 18.0f / 42.0f, v.color("text-dim"), 1);
    std::uint32_t const accent = v.color("accent");
    for (float hz : f)
        if (hz > 100.0f && hz < 8000.0f)
            v.line(at(hz), y + 1.0f, at(hz), y + h - 1.0f, page::scaledAlpha(accent, 0.4), 1);
    // One point every two units of width: 198 gives n = 99 and 100 points.
    int const n = static_cast<int>(w) / 2;
    std::vector<float> xy(2 * static_cast<std::size_t>(n + 1));
    for (int i = 0; i <= n; ++i) {
        float const hz = 100.0f * std::pow(80.0f, static_cast<float>(i) / static_cast<float>(n));
        float const d = std::clamp(responseDb(values, hz), -24.0f, 18.0f);
        xy[2 * static_cast<std::size_t>(i)] = at(hz);
        xy[2 * static_cast<std::size_t>(i) + 1] = y + (18.0f - d) * h / 42.0f;
    }
    v.poly(xy.data(), n + 1, accent, 2);
    v.stroke(x, y, w, h, line, 1);
}

void StockTalkBox::lfoShape(View const& v, float const* values, float x, float y, float w, float h) {
    if (!v.fns)
        return;
    int const shape = static_cast<int>(5.0f * values[kLfoWave] + 0.5f);
    float const depth = 2.0f * values[kLfoDepth] - 1.0f;
    v.fill(x, y, w, h, v.color("inset"));
    float const mid = y + h / 2.0f, a = h / 2.0f - 3.0f;
    v.line(x, mid, x + w, mid, v.color("line"), 1);
    // Cycle c glides from entry c to entry c + 1 and holds entry c + 1, so two cycles need three
    // values.
    constexpr float kShown[3] = {0.55f, -0.7f, 0.25f};  // the random values the picture holds
    int const n = static_cast<int>(w);
    std::vector<float> full(2 * static_cast<std::size_t>(n + 1)), scaled(full.size());
    for (int i = 0; i <= n; ++i) {
        float const u = 2.0f * static_cast<float>(i) / w;
        // The last point has u = 2; the min keeps it in the second cycle at phase 1 instead of
        // starting a third.
        int const c = std::min(static_cast<int>(u), 1);
        float const p = u - static_cast<float>(c);
        float const s = waveAt(shape, p, kShown[c + 1], kShown[c], kShown[c + 1]);
        std::size_t const k = 2 * static_cast<std::size_t>(i);
        full[k] = scaled[k] = x + static_cast<float>(i);
        full[k + 1] = mid - a * s;
        // A negative depth draws the scaled wave upside down, as it moves the vowel the other way.
        scaled[k + 1] = mid - a * depth * s;
    }
    v.poly(full.data(), n + 1, v.color("text-dim"), 1);
    v.poly(scaled.data(), n + 1, v.color("accent"), 2);
    v.stroke(x, y, w, h, v.color("line"), 1);
}

void StockTalkBox::prepare(float sr) {
    // Zero makes the first frame of the next process call update, which replaces any glide left
    // from before.
    countdown_ = 0;
    envRamp_ = 0.0f;
    envLevel_ = 0.0f;
    lfoPhase_ = 0.0;
    lastCycle_ = o2::kNoCycle;
    rate_ = sr;
    // One-pole coefficients for time constants of 1 ms rising and 50 ms falling.
    followAttack_ = 1.0f - std::exp(-1.0f / (0.001f * sr));
    followRelease_ = 1.0f - std::exp(-1.0f / (0.05f * sr));
    for (Formant& f : formant_)
        f.svf.clear();
}

void StockTalkBox::set(float const* p, Ctx const& c) {
    vowelPos_ = 12.9f * p[kVowel];
    formantRatio_ = formantRatioOf(p[kFormant]);
    lfoSync_ = p[kLfoSync] > 0.5f;
    syncBeats_ = o2filt::syncQuarters(std::clamp(static_cast<int>(15.0f * p[kLfoRate] + 0.5f), 0, 15));
    // Even when synced, a free rate is kept for when the song is stopped: 120 bpm at one quarter
    // gives 2 Hz.
    float const hz = lfoSync_ ? std::max(static_cast<float>(c.bpm), 20.0f) / 60.0f / syncBeats_ : o2::lfoRate(p[kLfoRate]);
    lfoInc_ = hz / rate_;
    lfoDepth_ = vowelsOf(p[kLfoDepth]);
    lfoWave_ = std::clamp(static_cast<int>(5.0f * p[kLfoWave] + 0.5f), 0, 5);
    // -60 .. 0 dB as a linear level; 0.5 gives -30 dB, about 0.032.
    envThreshold_ = std::pow(10.0f, (60.0f * p[kEnvThresh] - 60.0f) / 20.0f);
    attackStep_ = 1.0f / (secondsOf(p[kEnvAttack]) * rate_);
    releaseTime_ = secondsOf(p[kEnvRelease]);
    releaseStep_ = 1.0f / (rate_ * releaseTime_);
    envDepth_ = vowelsOf(p[kEnvDepth]);
    mix_ = p[kMix];
}

// With envelope depth the vowel keeps moving after the input stops: the follower first has to fall
// below the threshold, about 0.35 s from full scale to -60 dB, and then the ramp runs down over
// the release time.
double StockTalkBox::tail() const { return envDepth_ == 0.0f ? 0.25 : 0.25 + releaseTime_ + 0.35; }

void StockTalkBox::drawRandom() {
    // Takes two numbers per cycle, one for S&H and one for the ramp's new end; the old end becomes
    // the start, which keeps the ramp continuous.
    holdValue_ = random_.next();
    rampStart_ = rampEnd_;
    rampEnd_ = random_.next();
}

void StockTalkBox::update(int i, Ctx const& c) {
    if (lfoSync_ && c.playing) {
        // The position 16 frames ahead, where the glide started here will end.
        double const b = (i + 16) * c.bpm / 60.0 / c.sr + c.beat;
        std::int64_t cycle = 0;
        lfoPhase_ = 0.0;
        if (syncBeats_ > 0.0f) {
            double const l = b / syncBeats_;
            // The small offset counts a position rounded just under a boundary as the new cycle:
            // 2.999999995 gives 3, and the clamp below lifts the slightly negative phase to 0.
            double const whole = std::floor(l + 1e-8);
            cycle = static_cast<std::int64_t>(whole);
            lfoPhase_ = std::clamp(l - whole, 0.0, 1.0);
        }
        // Any change of cycle draws, a jump backwards included, but the first locked update only
        // records where it is.
        if (cycle != lastCycle_) {
            if (lastCycle_ != o2::kNoCycle)
                drawRandom();
            lastCycle_ = cycle;
        }
    } else {
        // Forgets the cycle so that locking again does not draw at once; the phase runs on from
        // where it stood.
        lastCycle_ = o2::kNoCycle;
        lfoPhase_ += 16.0 * static_cast<double>(lfoInc_);
        if (lfoPhase_ >= 1.0) {
            lfoPhase_ -= std::floor(lfoPhase_);
            drawRandom();
        }
    }
    float const e = waveAt(lfoWave_, static_cast<float>(lfoPhase_), holdValue_, rampStart_, rampEnd_);
    float f[3];
    // The three movements add up in vowels and may leave the ring, since formantsAt wraps the sum.
    formantsAt(vowelPos_ + lfoDepth_ * e + envDepth_ * envRamp_, formantRatio_, f);
    for (int m = 0; m < 3; ++m) {
        Formant& fm = formant_[m];
        // The cap at 0.45 of the rate keeps tan finite when the rate is low.
        float const g = std::tan(kPi * std::min(0.45f * rate_, std::max(f[m], 5.0f)) / rate_);
        float const k = std::max(kBandwidths[m] / f[m], 0.02f);
        // Starts from the coefficients in use, so a target that changes early or late causes no
        // jump.
        fm.incG = (g - fm.svf.g) / 16.0f;
        fm.incK = (k - fm.svf.k) / 16.0f;
        fm.left = 16;
    }
}

void StockTalkBox::process(float* L, float* R, int n, Ctx const& c) {
    for (int i = 0; i < n; ++i) {
        float const xL = L[i], xR = R[i];
        float const a = std::fabs((xL + xR) * 0.5f);
        envLevel_ += (a > envLevel_ ? followAttack_ : followRelease_) * (a - envLevel_);
        // Linear and gated: the ramp climbs at a fixed rate while the level is above the
        // threshold, however far above.
        envRamp_ = envLevel_ > envThreshold_ ? std::min(envRamp_ + attackStep_, 1.0f)
                                             : std::max(envRamp_ - releaseStep_, 0.0f);
        if (countdown_ <= 0) {
            update(i, c);
            // This frame plus 15 counted ones make 16, the length of the glide, so one glide ends
            // just as the next is set. The count carries over between blocks.
            countdown_ = 15;
        } else {
            --countdown_;
        }
        float wetL = 0.0f, wetR = 0.0f;
        for (int m = 0; m < 3; ++m) {
            Formant& fm = formant_[m];
            if (fm.left > 0) {
                --fm.left;
                // Tuned once per frame before either channel's tick, so both channels share the
                // coefficients.
                fm.svf.tune(fm.svf.g + fm.incG, fm.svf.k + fm.incK);
            }
            float const weight = kWeights[m] * fm.svf.k;
            fm.svf.tick(xL, 0);
            // bp is read before the other channel's tick replaces it.
            wetL += weight * fm.svf.bp;
            fm.svf.tick(xR, 1);
            wetR += weight * fm.svf.bp;
        }
        L[i] = xL + mix_ * (4.0f * wetL - xL);
        R[i] = xR + mix_ * (4.0f * wetR - xR);
    }
}

void StockTalkBox::draw(View& v) {
    if (!v.fns)
        return;
    // The plots take a plain array in Param order, so the View's values are copied first.
    float values[kCount];
    for (int i = 0; i < kCount; ++i)
        values[i] = v.value(i);
    v.title("O2 Talk Box");
    page::box(v, 4, 28, 108, 33, kVowel, "", false);
    page::box(v, 4, 61, 108, 33, kEnvDepth, "", false);
    page::box(v, 4, 94, 108, 33, kFormant, "", false);
    page::box(v, 4, 127, 108, 33, kMix, "", false);
    if (v.section == 0) {
        formants(v, values, 118, 29, 198, 64);
        page::field(v, 118, 94, 99, 33, kEnvThresh, "", false);
        page::field(v, 217, 94, 99, 33, kEnvAttack, "", false);
        page::field(v, 118, 127, 99, 33, kEnvRelease, "", false);
    } else {
        lfoShape(v, values, 118, 29, 198, 64);
        page::field(v, 118, 94, 99, 33, kLfoWave, "", false);
        page::field(v, 217, 94, 99, 33, kLfoRate, "", false);
        page::box(v, 118, 127, 97, 33, kLfoSync, "", false);
        page::field(v, 217, 127, 99, 33, kLfoDepth, "", false);
    }
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_talk_box() {
    using namespace orvl::fx;
    using T = StockTalkBox;
    // Built once on the first call and kept for the program's life, so the returned pointer stays
    // valid.
    static EffectDef const def = [] {
        using o2::pOwn;
        // The order has to match Param: set, draw and the page lists below address parameters by
        // index.
        std::vector<ParamDef> p{
            pOwn("VOWEL", 0.3f, [](float v) { return std::string(T::vowelName(v)); }),
            pOwn("FORMANT", 0.5f,
                [](float v) {
                    long const n = std::lround(24.0f * v - 12.0f);
                    char buf[16];
                    // "%+ld" would show zero as "+0", hence the separate format: 0.75 reads "+6"
                    // and 0.5 reads "0".
                    std::snprintf(buf, sizeof buf, n == 0 ? "%ld" : "%+ld", n);
                    return std::string(buf);
                }),
            stock::pOnOff("LFO SYNC", 0.0f),
            o2::lfoRateParam("LFO RATE"),
            stock::pList("LFO WAVE", 0.0f, {"Sine", "Tri", "Saw", "Square", "S&H", "Random"}),
            stock::pBiPct("LFO DEPTH", 0.5f),
            pOwn("ENV THRESH", 0.5f, [](float v) { return o2::levelText(60.0f * v - 60.0f); }),
            pOwn("ENV ATTACK", 0.33f, secondsText),
            pOwn("ENV RELEASE", 0.33f, secondsText),
            stock::pBiPct("ENV DEPTH", 0.5f),
            stock::pPct("MIX", 1.0f)};
        // The numbers are Param indices. The last list follows the order in which draw places its
        // cells, so moving a cell affects it too.
        EffectDef d = o2::describe({"orvelin.stock.talk-box", "O2 Talk Box", "filter", 520}, std::move(p),
                                   dsp<StockTalkBox>(), [](float const* values) { return T::vowelName(values[T::kVowel]); },
                                   {{{"Talk Box", {0, 1, 10, 6, 7, 8, 9}}, {"LFO", {4, 3, 5, 2}}},
                                    {0, 9, 1, 10, 6, 7, 8, 4, 3, 2, 5}});
        // LFO RATE needs the whole value array because its text depends on LFO SYNC.
        d.textWith = [](std::uint32_t index, float const* values) {
            if (index != T::kLfoRate || !values)
                return std::string();
            float const v = values[T::kLfoRate];
            // Rounded as in set, so the division shown is the one that runs.
            if (values[T::kLfoSync] > 0.5f)
                return o2filt::syncRates()[static_cast<std::size_t>(std::clamp(static_cast<int>(15.0f * v + 0.5f), 0, 15))];
            return o2::fmtLfoRate(v);
        };
        return d;
    }();
    return &def;
}
