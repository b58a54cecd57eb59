/*
 * Degrades stereo audio in place and describes the effect's sixteen values to the host program.
 * process does the work per frame, while control, called from it on every 16th frame, moves the
 * LFO, turns LFO and envelope into the reduced sample rate and retunes the filters when needed.
 * prepare clears the state and stores the rate; set derives the LFO step and the envelope
 * coefficients from that rate, so it has to follow prepare. The text helpers use the same value
 * curves as set, which keeps the display in step with the sound.
 */
#include "fx/stock/LoFi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/O2Dynamics.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace {

// The filters' damping: 1 / Q of a Butterworth pair.
constexpr float kDamping = 1.4142137f;

// kLofiDivisions' cycle lengths in quarter notes.
constexpr float kDivisionBeats[7] = {8.0f, 4.0f, 2.0f, 1.0f, 0.5f, 0.25f, 0.125f};

constexpr bool kMorsePattern[8] = {true, false, true, false, true, true, true, false};

// The cutoff as a multiple of the reduced rate: 0.125 at 0, 0.5 at 0.5, 1 at 0.75 and 2 at 1.
float filterFactor(float v) { return 0.125f * std::pow(16.0f, v); }
float envMs(float v) { return 100.0f * std::pow(100.0f, v); }

// The format must take exactly one double; text beyond 31 characters is cut off.
std::string printed(char const* format, float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, format, static_cast<double>(x));
    return buf;
}

std::string freeRateText(float v) {
    float const r = StockLoFi::freeRate(v);
    return printed(r < 9.95f ? "%.2f Hz" : "%.1f Hz", r);
}

std::string sampleRateText(float v) { return stock::hzText(StockLoFi::baseRateOf(v)); }

// 1 - exp(-1 / samples), or 1 for no time.
float follow(float samples) { return samples > 0.0f ? 1.0f - std::exp(-1.0f / samples) : 1.0f; }

}  // namespace

float StockLoFi::lfoValue(int wave, float p, float previousRandom, float currentRandom) {
    float const w = 2.0f * p - 1.0f;
    switch (wave) {
    case kTri:
        return 1.0f - 4.0f * std::fabs(p - 0.5f);
    case kSaw:
        return w;
    case kSquare:
        return p < 0.5f ? 1.0f : -1.0f;
    case kMorse:
        // p can be exactly 1, which would index entry 8; the minimum keeps it on the last step.
        return kMorsePattern[std::min(static_cast<int>(8.0f * p), 7)] ? 1.0f : -1.0f;
    case kSampleHold:
        return currentRandom;
    case kRandom:
        return previousRandom + (currentRandom - previousRandom) * p;
    default:
        // A sine made of two parabolas: p = 0.25 gives w = -0.5 and the value 1, p = 0.75 gives
        // -1, and both ends give 0.
        return -4.0f * w * (1.0f - std::fabs(w));
    }
}

float StockLoFi::freeRate(float v) {
    float const h = v - 0.5f;
    // Both halves have the slope 1.98 at the middle, so the rate passes 1 Hz without a kink. At
    // 0.75, h is 0.25 and the rate about 2.5 Hz.
    float const r = v < 0.5f ? 1.0f + 1.98f * h : 1.0f + h * (1.98f + 64.08f * h * h);
    return r > 0.01f ? r : 0.01f;
}

float StockLoFi::baseRateOf(float v) { return 500.0f * std::pow(100.0f, v); }

std::string StockLoFi::rateText(float const* values) {
    if (values[kLfoSync] > 0.5f)
        return kLofiDivisions[static_cast<std::size_t>(stock::listIndex(values[kLfoRate], 7))];
    return freeRateText(values[kLfoRate]);
}

StockLoFi::StockLoFi() {
    pre_.tune(0.0f, kDamping);
    post_.tune(0.0f, kDamping);
}

void StockLoFi::prepare(float sr) {
    pre_.clear();
    post_.clear();
    dc_.clear();
    dc_.tune(sr);
    holdPhase_ = 0.0f;
    held_[0] = held_[1] = 0.0f;
    lfoPhase_ = 0.0f;
    envelope_ = 0.0f;
    rate_ = sr;
    filterRate_ = -1.0f;
    // Makes the first frame call control, before the reduced rate is used.
    countdown_ = 0;
    lastCycle_ = kNoCycle;
}

void StockLoFi::set(float const* p, Ctx const& c) {
    // Steps per unit of amplitude: 16 bits give 32768 and 1 bit gives 1, which leaves just -1, 0
    // and 1. Fractional depths work too.
    levels_ = std::pow(2.0f, bitsOf(p[kBitDepth]) - 1.0f);
    step_ = 1.0f / levels_;
    clipGain_ = std::pow(10.0f, p[kClip] * 40.0f / 20.0f);
    rectify_ = p[kRectify];
    noiseAmount_ = p[kNoiseMod];
    baseRate_ = baseRateOf(p[kSampleRate]);
    antiAlias_ = p[kAntiAlias] > 0.5f;
    preFactor_ = filterFactor(p[kPreFilter]);
    postFactor_ = filterFactor(p[kPostFilter]);
    sync_ = p[kLfoSync] > 0.5f;
    divisionBeats_ = kDivisionBeats[stock::listIndex(p[kLfoRate], 7)];
    // 120 bpm with a one-beat division gives 2 Hz. The floor of 20 bpm keeps the LFO moving when
    // the tempo is 0.
    float const hz = sync_ ? static_cast<float>(std::max(c.bpm, 20.0) / 60.0) / divisionBeats_ : freeRate(p[kLfoRate]);
    lfoIncrement_ = hz / rate_;
    wave_ = stock::listIndex(p[kLfoWave], 7);
    // Both depths are signed around 0.5: up to 2 octaves either way for the LFO, and 4 for the
    // envelope on the next line.
    lfoDepth_ = (p[kLfoDepth] * 2.0f - 1.0f) * 2.0f;
    envDepth_ = (p[kEnvDepth] * 2.0f - 1.0f) * 4.0f;
    attack_ = follow(envMs(p[kEnvAttack]) * 0.001f * rate_);
    releaseSeconds_ = 0.1f * std::pow(100.0f, p[kEnvRelease]);
    release_ = follow(releaseSeconds_ * rate_);
    mix_ = p[kMix];
    // The filter factors may have changed, so the next control has to retune even at an unchanged
    // rate.
    filterRate_ = -1.0f;
}

float StockLoFi::noiseStep() {
    // The unsigned product wraps at 32 bits by design. The top 24 bits, which a float holds
    // exactly, are scaled to -1 up to just below 1.
    noise_ = noise_ * 1664525u + 1013904223u;
    return static_cast<float>(noise_ >> 8) * 0x1p-23f - 1.0f;
}

void StockLoFi::drawRandom() {
    random_[0] = random_[1];
    random_[1] = noiseStep();
}

void StockLoFi::control(int frame, Ctx const& c) {
    if (sync_ && c.playing) {
        // The song position at the end of this 16-frame step, counted from the block's start.
        double const beats = (frame + 16) * c.bpm / 60.0 / c.sr + c.beat;
        double const cycles = beats / divisionBeats_;
        // The small offset counts a position a hair below a boundary as the next cycle. The
        // difference below can then be slightly negative, hence the clamp.
        double const whole = std::floor(cycles + 1e-8);
        lfoPhase_ = static_cast<float>(std::clamp(cycles - whole, 0.0, 1.0));
        auto const n = static_cast<std::int64_t>(whole);
        // A jump of the song position into another cycle draws as well; the first cycle after free
        // running does not, as there is none to compare with.
        if (n != lastCycle_ && lastCycle_ != kNoCycle)
            drawRandom();
        lastCycle_ = n;
    } else {
        lastCycle_ = kNoCycle;
        // Also taken with sync on while the song is stopped, where the step still follows the
        // tempo.
        lfoPhase_ += lfoIncrement_ * 16.0f;
        if (lfoPhase_ >= 1.0f) {
            drawRandom();
            lfoPhase_ -= std::floor(lfoPhase_);
        }
    }
    lfoValue_ = lfoValue(wave_, lfoPhase_, random_[0], random_[1]);
    // The envelope has its full effect from a level of 0.5. An LFO share of +1 octave turns 5000
    // Hz into 10000 Hz.
    float const octaves = lfoDepth_ * lfoValue_ + std::min(2.0f * envelope_, 1.0f) * envDepth_;
    float const reduced = octaves != 0.0f ? baseRate_ * std::exp2(octaves) : baseRate_;
    reducedRate_ = std::clamp(reduced, 50.0f, 50000.0f);
    // Changes under 0.1 % keep the old tuning, which saves two tangents per step.
    if (antiAlias_ && std::fabs(reducedRate_ - filterRate_) > 0.001f * reducedRate_) {
        // Keeps the tangent's argument below a quarter turn, where it would blow up.
        float const top = 0.45f * rate_;
        auto const tuned = [&](stock::Svf& f, float factor) {
            f.tune(std::tan(std::min(reducedRate_ * factor, top) * 3.1415927f / rate_), kDamping);
        };
        tuned(pre_, preFactor_);
        tuned(post_, postFactor_);
        filterRate_ = reducedRate_;
    }
}

void StockLoFi::process(float* L, float* R, int n, Ctx const& c) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        if (countdown_ <= 0) {
            control(i, c);
            // 15 more frames pass before the next control. The count runs on across blocks, so
            // block length does not alter the spacing.
            countdown_ = 15;
        } else {
            --countdown_;
        }
        // Measured on the dry input, before the loop below overwrites this frame.
        float const e = (std::fabs(L[i]) + std::fabs(R[i])) * 0.5f;
        envelope_ += (e - envelope_) * (e > envelope_ ? attack_ : release_);

        // At 12 kHz in 48 kHz the phase grows by 0.25, so every fourth frame is taken; a reduced
        // rate at or above the real one takes each frame.
        holdPhase_ += reducedRate_ / rate_;
        bool take = reducedRate_ >= rate_;
        if (holdPhase_ >= 1.0f) {
            take = true;
            holdPhase_ -= std::floor(holdPhase_);
        }
        // One value for both channels. It is drawn even at zero amount, and drawRandom uses the
        // same generator.
        float const noise = noiseStep();
        for (int ch = 0; ch < 2; ++ch) {
            float const x = io[ch][i];
            float y = std::clamp(x * clipGain_, -1.0f, 1.0f);
            // Affects only negative samples: -0.8 becomes -0.4 at half and 0 at full, a half-wave
            // rectifier.
            y += rectify_ * (std::fabs(y) - y) / 2.0f;
            y += noiseAmount_ * std::fabs(y) * noise;
            float o;
            if (antiAlias_) {
                // Runs on frames that are not taken too, since the filter's state has to follow
                // the input at the full rate.
                pre_.tick(y, ch);
                if (take)
                    held_[ch] = std::floor(levels_ * pre_.lp + 0.5f) * step_;
                post_.tick(held_[ch], ch);
                o = post_.lp;
            } else {
                if (take)
                    held_[ch] = std::floor(levels_ * y + 0.5f) * step_;
                o = held_[ch];
            }
            // The DC blocker sees the wet signal only, so a mix of 0 returns the input.
            io[ch][i] = x + mix_ * (dc_.run(o, ch) - x);
        }
    }
}

double StockLoFi::tail() const {
    // Without envelope depth the slow release cannot move the rate, so the short tail is enough.
    if (envDepth_ == 0.0f || !(releaseSeconds_ > 0.0f))
        return 0.1;
    return 0.1 + 7.0 * static_cast<double>(releaseSeconds_);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_lofi() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        using stock::pBiPct;
        using stock::pOnOff;
        using stock::pPct;
        auto const filterText = [](float v) { return printed("%.2f Fs", filterFactor(v)); };
        auto const envText = [](float v) { return stock::msText(envMs(v)); };
        // The order must match StockLoFi::Param, because set, the page lists and the cursor use
        // these positions as indices.
        std::vector<ParamDef> params{
            o2::row("BIT DEPTH", 1.0f, [](float v) { return printed("%.1f bit", StockLoFi::bitsOf(v)); }),
            o2::row("CLIP", 0.0f, [](float v) { return o2::gainText(v * 40.0f); }),
            pPct("RECTIFY", 0.0f),
            pPct("NOISE MOD", 0.0f),
            stock::pHz("SAMPLE RATE", 1.0f, 500.0f, 50000.0f),
            pOnOff("ANTI-ALIAS", 0.0f),
            o2::row("PRE FILTER", 0.5f, filterText),
            o2::row("POST FILTER", 0.75f, filterText),
            pOnOff("LFO SYNC", 0.0f),
            o2::row("LFO RATE", 0.5f, freeRateText),
            stock::pList("LFO WAVE", 0.0f, {"Sine", "Tri", "Saw", "Square", "Morse", "S&H", "Random"}),
            pBiPct("LFO DEPTH", 0.5f),
            o2::row("ENV ATTACK", 0.33f, envText),
            o2::row("ENV RELEASE", 0.33f, envText),
            pBiPct("ENV DEPTH", 0.5f),
            pPct("MIX", 1.0f),
        };
        EffectDef d = acvdrive::distortionDef(
            "orvelin.stock.lofi", "O2 Lo-Fi", 430, std::move(params), dsp<StockLoFi>(),
            {{"Lo-Fi", {0, 4, 15, 1, 2, 3, 5, 6}}, {"Lo-Fi", {7}}, {"LFO/Env", {10, 9, 11, 12, 13, 14, 8}}},
            [](float const* v) {
                char buf[48];
                std::snprintf(buf, sizeof buf, "%.0f bit %s", static_cast<double>(StockLoFi::bitsOf(v[0])),
                              sampleRateText(v[StockLoFi::kSampleRate]).c_str());
                return std::string(buf);
            });
        // The row's own text function sees one value only, while this text also depends on LFO
        // SYNC and needs them all.
        d.textWith = [](std::uint32_t index, float const* values) {
            return index == StockLoFi::kLfoRate && values ? StockLoFi::rateText(values) : std::string();
        };
        d.cursor = {0, 4, 15, 1, 2, 3, 5, 6, 7, 10, 9, 8, 11, 12, 13, 14};
        return d;
    }();
    return &def;
}
