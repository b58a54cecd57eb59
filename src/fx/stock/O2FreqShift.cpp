/*
 * Shifts a spectrum by turning an analytic signal with a rotating vector. For each channel,
 * process adds the saturated previous output to the input, Analytic splits the sum into two parts
 * a quarter turn apart, and the rotor's cosine and sine combine them into one sideband or both.
 * set tunes the rotor with the rate that prepare stores, so prepare comes first; retuning changes
 * the step and leaves the angle, so the oscillator runs on without a jump. draw works from the
 * knob values alone and predicts where the harmonics of a 220 Hz tone land.
 */
#include "fx/stock/O2FreqShift.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "fx/Choices.h"
#include "fx/Entries.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/O2Kit.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::fx {

namespace o2 {

namespace {

// The coefficients of the two chains interleave, and their phase difference depends on all eight
// together, so a single one can't be changed alone.
constexpr float kChainA[4] = {0.4794009f, 0.8762185f, 0.97659755f, 0.9974992f};
constexpr float kChainB[4] = {0.1617585f, 0.7330289f, 0.94534963f, 0.99059916f};

}  // namespace

void Analytic::run(float x, float& re, float& im) {
    float a = x, b = x;
    for (int s = 0; s < 4; ++s) {
        a = a_[s].run(kChainA[s], a);
        b = b_[s].run(kChainB[s], b);
    }
    // The frame of delay on chain A is part of the 90 degrees. At a quarter of the sample rate
    // every section passes its input unchanged, so both chains agree there and this delay supplies
    // the whole quarter turn.
    re = delayedA_;
    delayedA_ = a;
    im = b;
}

void Analytic::clear() {
    for (Section& s : a_)
        s = Section{};
    for (Section& s : b_)
        s = Section{};
    delayedA_ = 0.0f;
}

void tuneRotor(kit::Phasor& rotor, float hz, float rate) {
    float const w = 2.0f * std::numbers::pi_v<float> * hz / rate;
    rotor.stepCosine = std::cos(w);
    rotor.stepSine = std::sin(w);
}

}  // namespace o2

float StockFreqShift::shiftOf(float value) { return 0.01f * std::pow(1000000.0f, value); }

std::string StockFreqShift::shiftText(float value) {
    float const f = shiftOf(value);
    char buf[24];
    if (f < 10.0f)
        std::snprintf(buf, sizeof buf, "%.2f Hz", f);
    else if (f < 100.0f)
        std::snprintf(buf, sizeof buf, "%.1f Hz", f);
    else if (f >= 1000.0f)
        std::snprintf(buf, sizeof buf, "%.2f kHz", f / 1000.0f);
    else
        std::snprintf(buf, sizeof buf, "%ld Hz", std::lround(f));
    return buf;
}

// Rounds to the nearest of four modes: 0.5 gives 3 x 0.5 + 0.5 = 2, kBoth. The clamp keeps the
// result usable as an index into the mode names.
int StockFreqShift::modeOf(float value) { return std::clamp(static_cast<int>(3.0f * value + 0.5f), 0, 3); }

void StockFreqShift::prepare(float sr) {
    rate_ = sr;
    for (o2::Analytic& n : net_)
        n.clear();
    lastOut_[0] = lastOut_[1] = 0.0f;
    rotor_.reset();
}

void StockFreqShift::set(float const* p, Ctx const&) {
    mode_ = modeOf(p[kMode]);
    o2::tuneRotor(rotor_, shiftOf(p[kFreq]), rate_);
    feedback_ = 0.95f * p[kFeedback];
    mix_ = p[kMix];
}

void StockFreqShift::process(float* L, float* R, int n, Ctx const&) {
    float* io[2] = {L, R};
    for (int i = 0; i < n; ++i) {
        // Taken once a frame, before the channel loop, so both channels turn by the same angle.
        float const c = rotor_.cosine, s = rotor_.sine;
        rotor_.next();
        for (int ch = 0; ch < 2; ++ch) {
            float const in = io[ch][i];
            // The feedback is the shifted output of the frame before, so another round trip shifts
            // it again: 220 Hz with a 100 Hz shift builds 320, 420, 520 Hz and so on.
            float const x = in + feedback_ * stock::padeTanh(lastOut_[ch]);
            float re = 0.0f, im = 0.0f;
            net_[ch].run(x, re, im);
            float y;
            // im leads re by 90 degrees, so re = cos a comes with im = -sin a. With the rotor at
            // angle w, c * re + s * im is then cos(a + w), the upper sideband, and c * re - s * im
            // is cos(a - w), the lower.
            switch (mode_) {
                case kDown:
                    y = c * re - s * im;
                    break;
                case kBoth:
                    // The im terms cancel, leaving 1.414 * c * re. Each sideband at 0.7071 carries
                    // half the power of a single one.
                    y = 0.7071f * ((c * re + s * im) + (c * re - s * im));
                    break;
                case kStereo:
                    y = ch == 0 ? c * re + s * im : c * re - s * im;
                    break;
                default:
                    y = c * re + s * im;
                    break;
            }
            lastOut_[ch] = y;
            io[ch][i] = in + mix_ * (y - in);
        }
    }
    // Rounding in the repeated turns makes the rotor's length drift, and that length is a gain on
    // the wet signal.
    rotor_.renormalise();
}

float StockFreqShift::rotorLength() const {
    return std::sqrt(rotor_.cosine * rotor_.cosine + rotor_.sine * rotor_.sine);
}

void StockFreqShift::draw(View& v) {
    if (!v.fns)
        return;
    v.title("O2 Freq Shift");
    o2::boxes(v, {kMode, kFreq, kFeedback, kMix});

    std::uint32_t const line = v.color("line");
    v.fill(118, 29, 198, 130, v.color("inset"));
    for (float hz : {100.0f, 1000.0f, 10000.0f})
        v.line(o2::plotX(hz), 29, o2::plotX(hz), 159, line, 1);
    v.line(118, 94, 316, 94, line, 1);

    int const mode = modeOf(v.value(kMode));
    float const shift = shiftOf(v.value(kFreq));
    float const g = 0.95f * v.value(kFeedback);
    float const mix = v.value(kMix);
    std::uint32_t const accent = v.color("accent"), dim = v.color("text-dim");
    auto const audible = [](float hz) { return hz >= 20.0f && hz <= 20000.0f; };
    // A bar up from the base line (the left channel) or down (the right).
    auto const bar = [&](float hz, float height, bool up, std::uint32_t argb) {
        if (!audible(hz) || height < 1.0f)
            return;
        v.fill(o2::plotX(hz) - 1.0f, up ? 94.0f - height : 94.0f, 2, height, argb);
    };
    for (int k = 1; k <= 5; ++k) {
        float const f = 220.0f * static_cast<float>(k), fk = static_cast<float>(k);
        float const dry = (1.0f - mix) / fk * 62.0f;
        bar(f, dry, true, dim);
        bar(f, dry, false, dim);
        float const first = mix / fk;
        float a = first;
        for (int j = 1; j <= 32; ++j) {
            float const height = a * 62.0f;
            // Ends the ladder of feedback copies once a bar is under a pixel. With full mix and g
            // = 0.475 the fundamental's bars are 62, 29, 14, 6.6, 3.2 and 1.5 high, so six are
            // drawn. At zero mix it also leaves before a / first would divide zero by zero.
            if (height < 1.0f)
                break;
            std::uint32_t const argb = page::scaledAlpha(accent, std::clamp(0.4f + 0.6f * a / first, 0.0f, 1.0f));
            float const upHz = f + static_cast<float>(j) * shift;
            // A partial pushed below zero folds back: 220 Hz shifted down by 300 Hz sounds at 80
            // Hz.
            float const downHz = std::fabs(f - static_cast<float>(j) * shift);
            for (bool upper : {true, false}) {
                if (mode == kBoth) {
                    bar(upHz, 0.7071f * height, upper, argb);
                    bar(downHz, 0.7071f * height, upper, argb);
                } else {
                    bool const goesUp = mode == kUp || (mode == kStereo && upper);
                    bar(goesUp ? upHz : downHz, height, upper, argb);
                }
            }
            if (g == 0.0f)
                break;
            a *= g;
        }
    }
    v.stroke(118, 29, 198, 130, line, 1);
}

}  // namespace orvl::fx

orvl::fx::EffectDef const* orvl_effect_stock_freq_shift() {
    using namespace orvl::fx;
    static EffectDef const def = [] {
        // The entries stand in Param's order, since set reads p by those indexes and the summary
        // below takes values[0] as MODE and values[1] as FREQ.
        std::vector<ParamDef> p{stock::pList("MODE", 0.0f, kFreqShiftModes),
                                o2::pOwn("FREQ", 0.25f, StockFreqShift::shiftText),
                                stock::pPct("FEEDBACK", 0.0f), stock::pPct("MIX", 1.0f)};
        return o2::describe({"orvelin.stock.freq-shift", "O2 Freq Shift", "frequency-shifter", 530}, std::move(p),
                            dsp<StockFreqShift>(),
                            [](float const* values) {
                                return kFreqShiftModes[StockFreqShift::modeOf(values[0])] + " " +
                                       StockFreqShift::shiftText(values[1]);
                            },
                            {{{"Freq Shift", {1, 2, 3, 0}}}, {0, 1, 2, 3}});
    }();
    return &def;
}
