/*
 * Runs a small stereo effect and draws it on three pages. set() turns parameter values into gains,
 * a delay in frames and filter coefficients, and process() applies them to the buffers in place.
 * prepare() has to come first: it sizes the delay line and sets the rate that set() works with, so
 * a new rate needs a fresh set() too. The pages take parameter values from the view, not from the
 * members; only the meters carry live data from process() to the drawing.
 */
#pragma once
// A stock effect that exists only in tests: every builder of the stock kit
// in its parameters, a small real chain (drive, shaper, tone, a short delay,
// output gain, the meters) and a page in each of the kit's layouts (dials
// and a curve, boxes and fields, the meter strip and transfer graph). It is
// in no registry: tests hand it to the wrapper, list it in the catalogue for
// their own life (ListedBuiltin) or plant faults in a copy of it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Faceplate.h"
#include "fx/stock/Meters.h"
#include "fx/stock/Pages.h"
#include "fx/stock/Params.h"

namespace orvl::test {

namespace probe {

// Positions in the parameter array. The order must match the push_back order in
// makeStockProbeDef(), and the page layouts also use the plain numbers, so an insertion in the
// middle has to be made in all of them.
enum Param : int { kMix, kDrive, kTone, kMode, kOn, kDepth, kTime, kRate, kGain, kFeedback, kCount };

inline float driveGain(float v) { return static_cast<float>(fx::acvdrive::acvValue(v, 0, 100)) / 50.0f; }
// Exponential, so equal turns give equal ratios: 0 gives 200 Hz, 0.5 gives 2000 Hz and 1 gives
// 20000 Hz, the same ends as the TONE parameter.
inline float toneHz(float v) { return 200.0f * std::pow(100.0f, v); }
inline float outDb(float v) { return 0.1f * static_cast<float>(fx::acvdrive::acvValue(v, -180, 180)); }
inline float shape(int mode, float x) {
    return mode == 0 ? x : mode == 1 ? fx::stock::padeTanh(x) : fx::stock::padeTanh(2.0f * x);
}

// The tone low-pass, a one-pole low-pass on the bilinear map.
inline fx::stock::Biquad tone(float hz, float rate) {
    // The cap keeps the tangent's argument below a quarter turn, where it would jump to negative
    // values. At a rate of 32000, a 20000 Hz setting is held at 14400 Hz.
    float const top = 0.45f * rate;
    float const g = std::tan(3.1415927f * (hz < top ? hz : top) / rate);
    fx::stock::Biquad b;
    // With b0 equal to b1, the gain at 0 Hz is 2g / (1 + g) over 1 + a1, which is the same number,
    // so low frequencies pass at unity; at half the rate the two terms cancel.
    b.b0 = g / (1.0f + g);
    b.b1 = b.b0;
    b.b2 = 0.0f;
    b.a1 = (g - 1.0f) / (1.0f + g);
    b.a2 = 0.0f;
    return b;
}

}  // namespace probe

class StockProbe : public fx::Dsp {
public:
    void prepare(float sr) override {
        rate_ = sr;
        meters.rate = sr;
        // Slightly more than the longest TIME of 20 ms: at 44100 this is 928 frames, against 882
        // needed.
        std::size_t const frames = static_cast<std::size_t>(0.021f * sr) + 2;
        if (line_.size() != frames)
            line_.assign(frames, 0.0f);
        else
            std::fill(line_.begin(), line_.end(), 0.0f);
        // Has to go back to 0 because a shorter line could leave the old position past its end.
        at_ = 0;
        tone_.clear();
    }
    void set(float const* p, fx::Ctx const&) override {
        mix_ = p[probe::kMix];
        drive_ = probe::driveGain(p[probe::kDrive]);
        mode_ = fx::stock::listIndex(p[probe::kMode], 3);
        on_ = p[probe::kOn] > 0.5f;
        // Squared for finer control of short times: 0.5 gives 5 ms, which is 220 frames at 44100.
        float const ms = 20.0f * p[probe::kTime] * p[probe::kTime];
        delay_ = static_cast<std::size_t>(ms * 0.001f * rate_);
        gain_ = std::pow(10.0f, probe::outDb(p[probe::kGain]) / 20.0f);
        fx::stock::Biquad const b = probe::tone(probe::toneHz(p[probe::kTone]), rate_);
        // Only the coefficients are copied. Assigning the whole filter would also overwrite its
        // running memory in the middle of the sound.
        tone_.b0 = b.b0;
        tone_.b1 = b.b1;
        tone_.a1 = b.a1;
    }
    void process(float* L, float* R, int n, fx::Ctx const&) override {
        meters.input(L, R, n);
        float* ch[2] = {L, R};
        std::size_t const size = line_.size();
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < 2; ++c) {
                float const x = ch[c][i];
                // With ON off, y is x, so the mix below changes nothing, and the filter is not
                // run, so its memory stands still.
                float y = on_ ? tone_.run(probe::shape(mode_, drive_ * x), c) * gain_ : x;
                y = x + mix_ * (y - x);
                ch[c][i] = fx::stock::classicSafety(y);
            }
            // Half of the right channel is the left one TIME ago: a line for
            // prepare to size.
            line_[at_] = L[i];
            // The frame was written just before, so a delay of 0 reads the current one. The limit
            // is size - 1 because going back a full size would wrap to the current frame again.
            // Adding size before subtracting keeps the unsigned sum from going below zero:
            // position 10, back 220 in 928 frames reads frame 718.
            std::size_t const back = delay_ < size ? delay_ : size - 1;
            R[i] = 0.5f * (R[i] + line_[(at_ + size - back) % size]);
            at_ = (at_ + 1) % size;
        }
        meters.output(L, R, n);
        // Nothing here compresses, so the reduction meter gets a fixed figure for each state of
        // ON.
        meters.reduction(on_ ? 0.0f : 12.0f, n);
    }
    // In seconds. The line is fed from the left channel only, so nothing repeats and 20 ms is the
    // longest echo.
    double tail() const override { return 0.05; }
    bool hasView() const override { return true; }
    void draw(fx::View& v) override {
        switch (v.section) {
        case 1: boxes(v); break;
        case 2: dynamics(v); break;
        default: dials(v); break;
        }
    }

    static float response(fx::View const& v, float hz) {
        // Evaluates the filter on the unit circle, with cr and ci as the real and imaginary parts
        // of a one-sample delay. The rate is fixed, so the curve looks the same whatever rate the
        // effect runs at.
        fx::stock::Biquad const b = probe::tone(probe::toneHz(v.value(probe::kTone)), 44100.0f);
        double const w = 2.0 * 3.141592653589793 * hz / 44100.0;
        double const cr = std::cos(w), ci = -std::sin(w);
        double const nr = b.b0 + b.b1 * cr, ni = b.b1 * ci;
        double const dr = 1.0 + b.a1 * cr, di = b.a1 * ci;
        double const mag = std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
        // The floor of 1e-6 stops the curve at -120 dB before the output gain is added, and keeps
        // the logarithm away from zero.
        return static_cast<float>(20.0 * std::log10(mag > 1e-6 ? mag : 1e-6)) + probe::outDb(v.value(probe::kGain));
    }

    fx::dyn::Meters meters;

private:
    void dials(fx::View& v) {
        fx::page::faceplate(v, {{0, 1, 2, 3}, {4, 5, 6, 7}}, {{probe::kOn, "POWER"}}, 76, "Probe");
        fx::page::curve(v, 164, 30, 152, 126, [&](float hz) { return response(v, hz); }, -24, 24);
    }
    void boxes(fx::View& v) {
        v.title(v.effect ? v.effect->name : std::string());
        fx::page::box(v, 4, 28, 108, 33, probe::kTone, "CUTOFF", false);
        fx::page::box(v, 4, 61, 108, 33, probe::kDrive, "", false);
        fx::page::box(v, 4, 94, 108, 33, probe::kMode, "", false);
        fx::page::box(v, 4, 127, 108, 33, probe::kOn, "", false);
        fx::page::curve(v, 118, 29, 198, 64, [&](float hz) { return response(v, hz); }, -36, 24);
        fx::page::field(v, 118, 94, 99, 33, probe::kDepth, "", false);
        fx::page::field(v, 217, 94, 99, 33, probe::kTime, "", false);
        fx::page::field(v, 118, 127, 99, 33, probe::kRate, "", false);
    }
    void dynamics(fx::View& v) {
        float const threshold = -12.0f;
        fx::dyn::strip(v, meters, threshold, probe::outDb(v.value(probe::kGain)));
        float const level = meters.inLeft.read();
        // A 4:1 curve for the graph only: an input of 0 dB is 12 above the threshold and comes out
        // at -9 dB.
        fx::dyn::transfer(v, 60, 30, 76, -60, 12, threshold, level, [&](float db) {
            return db > threshold ? threshold + (db - threshold) / 4.0f : db;
        });
        fx::page::dialRow(v, probe::kGain, "", 164, 28);
        fx::page::dialRow(v, probe::kFeedback, "", 164, 60.5f);
        fx::page::dialRow(v, probe::kMix, "", 164, 93);
    }

    float rate_ = 44100.0f;
    float mix_ = 1.0f, drive_ = 1.0f, gain_ = 1.0f;
    int mode_ = 0;
    bool on_ = true;
    std::size_t delay_ = 0;
    fx::stock::Biquad tone_;
    std::vector<float> line_;
    std::size_t at_ = 0;
};

// The probe's description: its own entry name, never registered.
inline char const* stockProbeEntry() { return "orvl_effect_stock_kit_probe"; }

inline fx::EffectDef makeStockProbeDef() {
    using namespace fx::stock;
    fx::EffectDef d;
    d.id = "orvelin.stock.kit-probe";
    d.name = "Kit Probe";
    d.feature = "utility";
    d.order = 9999;
    d.params.push_back(pPct("MIX", 1.0f));
    d.params.push_back(pAcv("DRIVE", 0.5f, 0, 100, fmtInt));
    d.params.push_back(pHz("TONE", 1.0f, 200.0f, 20000.0f));
    d.params.push_back(pList("MODE", 0.0f, {"Clean", "Warm", "Hot"}));
    d.params.push_back(pOnOff("ON", 1.0f));
    d.params.push_back(pBiPct("DEPTH", 0.5f));
    d.params.push_back(pSqMs("TIME", 0.5f, 20.0f));
    d.params.push_back(pAcv("RATE", 8.0f / 14.0f, 1, 15, [](int n) { return std::string(acvSyncText(n)); }));
    d.params.push_back(pAcv("GAIN", 0.5f, -180, 180, fmtAcvTenthDb));
    d.params.push_back(fx::acvdelay::p100("FEEDBACK", 0.25f));
    d.make = fx::dsp<StockProbe>();
    // The count of 3 must agree with the mode names here, with the MODE list and with set().
    d.summary = [](float const* v) {
        static char const* const modes[] = {"Clean", "Warm", "Hot"};
        return std::string(modes[listIndex(v[probe::kMode], 3)]) + " " +
               fmtAcvTenthDb(fx::acvdrive::acvValue(v[probe::kGain], -180, 180));
    };
    // Splits ON at 0.5 exactly as set() does, so the text agrees with the sound; v is checked for
    // null before it is read.
    d.textWith = [](std::uint32_t index, float const* v) {
        return index == probe::kDrive && v && v[probe::kOn] <= 0.5f ? std::string("Bypassed") : std::string();
    };
    fx::acvplate::layout(d, {{"Main", {{0, 1, 2, 3}, {4, 5, 6, 7}}}, {"More", {{8, 9}}}});
    return d;
}

// Built on the first call and kept until the program ends, so references to it stay valid.
inline fx::EffectDef const& stockProbeDef() {
    static fx::EffectDef const def = makeStockProbeDef();
    return def;
}

}  // namespace orvl::test
