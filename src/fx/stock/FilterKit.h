#pragma once
// What the stock filter and EQ effects share: the trapezoidal one-pole, the
// parabolic sine their LFOs run on, the analog responses their pages plot
// (always for 44.1 kHz), the Classic filters' whole numbers (Q, ring time,
// frequency codes) and controls, the filter that glides its g linearly
// across 16-frame sub-blocks, the response panel of the Classic wah and
// sweep pages, and the text of the O2 effects' squared level controls.
//
// The signal pieces are inline and run on the audio thread without
// allocating; the builders once per description; the panel on the UI thread.

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"

namespace orvl::fx {

namespace stock {

inline constexpr float kPi = 3.1415927f;

// A trapezoidal one-pole for two channels with coefficient G = g / (1 + g):
// run gives the low-pass; the high-pass is x - y, the all-pass 2y - x.
struct OnePole {
    float G = 0.5f;
    float s[2]{};

    float run(float x, int ch) {
        float const v = G * (x - s[ch]);
        float const y = v + s[ch];
        s[ch] = v + y;
        return y;
    }
    void clear() { s[0] = s[1] = 0.0f; }
};

// y + 0.225 (y |y| - y) with y = 4x (1 - |x|): about sin(pi x) for x in -1 .. 1.
inline float parabolicSine(float x) {
    float const y = 4.0f * x * (1.0f - std::fabs(x));
    return y + 0.225f * (y * std::fabs(y) - y);
}

// The pages' frequency warp for 44.1 kHz: tan(pi f / 44100).
float warp44k(float hz);

// The analog second-order stage at s = j c with damping k: low-pass L =
// 1 / (s^2 + k s + 1), band-pass s L, high-pass s^2 L.
struct SvfShape {
    std::complex<float> lp, bp, hp;
};
SvfShape svfAt(float c, float k);
// The analog one-pole at s = j c: 1 / (1 + s), s / (1 + s), (1 - s) / (1 + s).
struct OnePoleShape {
    std::complex<float> lp, hp, ap;
};
OnePoleShape onePoleAt(float c);

// 20 log10 of a magnitude, held to -120 dB (1e-6) at the bottom.
float magnitudeDb(std::complex<float> h);

}  // namespace stock

namespace acvfilt {

// The three outputs of the Classic filters.
enum Pass : int { kLowPass = 0, kBandPass = 1, kHighPass = 2 };

// The Classic resonance: 0.7071 x 17^(n / 100) for n held to 0 .. 100.
float qOf(int n);
// The ring time of a filter of quality q at `hz` (held to 5 Hz and up),
// 0.05 s more.
float ringOf(float q, float hz);
// A control's whole number 0 .. 100.
int pctOf(float v);

// "%d Hz" of f(z) rounded up past 0.99 (the top code shows 19999 Hz).
std::string codeText(int code);
// A frequency on the codes lo .. hi, shown by codeText.
ParamDef pFreq(char const* name, float def, int lo, int hi);
// A gain of -18.0 dB .. 18.0 dB in tenths, 0.0 dB at 0.5.
ParamDef pGain(char const* name);
// A whole number 0 .. 100.
ParamDef pNum(char const* name, float def);
// A note division of the synced filters, "8" .. "1/32" (1 .. 15).
ParamDef pSync(char const* name, float def);

// A state-variable stage whose g moves linearly to a target across a
// sub-block, one step a frame; the first sub-block after reset starts at its
// target.
struct GlidingSvf {
    stock::Svf svf;
    float previous = 0.0f, step = 0.0f;
    bool first = true;

    void aim(float target, int frames) {
        if (first) {
            previous = target;
            first = false;
        }
        step = (target - previous) / static_cast<float>(frames);
    }
    // The next frame's coefficients with damping k.
    void next(float k) {
        float const g = previous + step;
        previous = g;
        svf.tune(g, k);
    }
    void reset() {
        svf.clear();
        first = true;
    }
};

// The response of a Classic wah or sweep page: the filter at `ff` with
// quality q mixed with the dry signal, 20 log10 |(1 - wet) + wet H| at
// `hz`, both frequencies held to 5 .. 19845 Hz, at 44.1 kHz.
float wetDb(float hz, float ff, float q, float wet, Pass pass);

// The response panel of the Classic wah and sweep pages: lo .. hi dB from
// the bottom up, 20 Hz .. 20 kHz on a log axis.
struct Panel {
    float x, y, w, h, lo, hi;
    float xOf(float hz) const;
    float yOf(float db) const;
};
// The fill, grid lines at 100 Hz, 1 kHz and 10 kHz and the 0 dB line.
void panelBack(View const& view, Panel const& panel);
// The band between two frequencies, at least 1 wide, in "accent" at 20 %.
void panelBand(View const& view, Panel const& panel, float hz1, float hz2);
// `db` (dB at a frequency) at 77 points.
void panelCurve(View const& view, Panel const& panel, std::function<float(float)> const& db, std::uint32_t argb,
                float width);
void panelFrame(View const& view, Panel const& panel);
// The responses of the filter (quality q, mixed with the dry signal by wet)
// at each of the resting frequencies in "text-dim", then at `live` in
// "accent", and the frame.
void panelResponses(View const& view, Panel const& panel, float q, float wet, Pass pass,
                    std::initializer_list<float> resting, float live);

}  // namespace acvfilt

namespace o2filt {

// An O2 level control that squares its value: 40 log10(v) + offsetDb dB as
// the O2 level text (signed: the gain text), "-Inf" for v below 1e-20 or a
// level under -100 dB.
std::string squaredLevelText(float v, float offsetDb = 0.0f, bool signedText = false);
ParamDef pSquaredLevel(char const* name, float def, float offsetDb = 0.0f, bool signedText = false);
// A drive of 0 .. maxDb dB, "%.1f dB" of maxDb x v.
ParamDef pDriveDb(char const* name, float def, float maxDb);

}  // namespace o2filt

namespace stock {

// A description of a stock effect with its identity, parameters, factory
// and slot summary; pages and cursor as given.
EffectDef effectDef(char const* id, char const* name, char const* feature, std::int32_t order,
                    std::vector<ParamDef> params, DspFactory make, std::vector<PageDef> pages,
                    std::vector<std::uint32_t> cursor, std::function<std::string(float const*)> summary = {});

}  // namespace stock

}  // namespace orvl::fx
