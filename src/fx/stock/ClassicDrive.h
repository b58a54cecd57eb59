#pragma once
// The Classic drive chain the five Classic distortions share: a 15-frame dry
// delay, a 2x oversampler around the shaper with two 31-tap half-band
// filters, a 10 Hz DC blocker, the Classic biquad designs, the dry/wet mix
// and the output safety curve; and the integer steps their controls are
// read through, with a changed flag so that `set` redesigns only what moved.
//
// Single precision, every operation as written. Everything but the designs
// runs on the audio thread and allocates nothing; designBiquad is cheap
// enough for `set`.

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "fx/stock/Blocks.h"
#include "fx/stock/Params.h"

namespace orvl::fx::acvdrive {

// The shared saturator, safety curve and biquad under the kit's names.
using stock::Biquad;
using stock::padeTanh;
inline float softLimit(float x) { return stock::classicSafety(x); }

// One side of the odd taps of the 31-tap half-band low-pass (centre tap
// 0.5); h0 is the tap next to the centre. The eight sum to about 0.25, so
// the filter passes 0 Hz at gain 1.
inline constexpr float kHalfband[8] = {0.3132741f,    -0.09191101f,   0.042468064f,  -0.020170804f,
                                       0.00878936f,   -0.0032289992f, 0.0008539394f, -7.463896e-05f};

// The shaper at twice the rate: the input interpolated to two phases, both
// shaped, and filtered back down. A sample comes out 15 frames after it went
// in. Each ring keeps every value twice (slot i and i + 16) so a window is
// one contiguous run.
struct Oversampler2x {
    float h[8] = {kHalfband[0], kHalfband[1], kHalfband[2], kHalfband[3],
                  kHalfband[4], kHalfband[5], kHalfband[6], kHalfband[7]};
    float up[32]{};
    std::int32_t upAt = 0;
    float down[32]{};
    std::int32_t downAt = 0;
    float even[7]{};
    std::int32_t evenAt = 0;

    void clear() {
        for (float& x : up)
            x = 0.0f;
        for (float& x : down)
            x = 0.0f;
        for (float& x : even)
            x = 0.0f;
        upAt = downAt = evenAt = 0;
    }

    template <class Shaper>
    float run(float u, Shaper const& shape) {
        up[upAt] = u;
        up[upAt + 16] = u;
        upAt = (upAt + 1) & 15;
        float const* w = up + upAt;  // w[0] oldest .. w[15] = u
        float odd = 0.0f;
        for (int k = 0; k < 8; ++k)
            odd += h[k] * (w[7 - k] + w[8 + k]);
        float const e = shape(w[7]);
        float const o = shape(2.0f * odd);

        down[downAt] = o;
        down[downAt + 16] = o;
        downAt = (downAt + 1) & 15;
        float const* d = down + downAt;
        float const late = even[evenAt];
        even[evenAt] = e;
        evenAt = evenAt == 6 ? 0 : evenAt + 1;
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
            sum += h[k] * (d[7 - k] + d[8 + k]);
        return 0.5f * late + sum;
    }
};

// The dry signal held back by the oversampler's 15 frames.
struct DryDelay {
    float left[16]{}, right[16]{};
    std::int32_t at = 0;

    void run(float& l, float& r) {
        left[at] = l;
        right[at] = r;
        at = (at + 1) & 15;
        l = left[at];
        r = right[at];
    }
    void clear() {
        for (int i = 0; i < 16; ++i)
            left[i] = right[i] = 0.0f;
        at = 0;
    }
};

struct DcBlocker {
    float r = 0.9986f;
    float x1[2]{}, y1[2]{};

    // R for a corner near 10 Hz.
    void tune(float rate);
    float run(float x, int ch) {
        float const out = (x - x1[ch]) + r * y1[ch];
        x1[ch] = x;
        y1[ch] = out;
        return out;
    }
    void clear() { x1[0] = x1[1] = y1[0] = y1[1] = 0.0f; }
};

// The slot summary of every Classic distortion: DRIVE (parameter 1) as a
// whole number 0 .. 100.
std::string driveSummary(float const* values);

// The sample-and-hold clock of the decimator and the resampler: a frame
// moves it `step` of a held period (at most 1); the frame that crosses a
// period's end takes a new value, `share` of it from that frame's input.
struct HoldClock {
    float step = 1.0f, inverse = 1.0f;
    float phase = 0.0f;

    void setStep(float s) {
        step = s;
        inverse = 1.0f / s;
    }
    bool tick(float& share) {
        float const e = phase + step;
        bool const take = e > 1.0f;
        phase = take ? e - 1.0f : e;
        share = phase * inverse;
        return take;
    }
};

// The Classic biquad kinds.
enum BiquadKind : int { kLowPass = 0, kHighPass = 1, kBandPass = 2, kPeak = 3, kLowShelf = 4, kHighShelf = 5 };

// The cookbook design of `kind` (any other kind is a high shelf) at `hz`,
// held to 10 Hz .. 0.49 x rate, with Q held to 0.05 and up, and the gain
// factor a = 10^(dB / 40) of kinds 3 to 5; written into b's coefficients
// divided by a0. b's states stay.
void designBiquad(Biquad& b, int kind, float hz, float q, float a, float rate);


// A Classic drive effect's description: category "distortion", the cursor
// over every parameter in order, the drive summary unless another is given.
EffectDef distortionDef(char const* id, char const* name, std::int32_t order, std::vector<ParamDef> params,
                        DspFactory make, std::vector<PageDef> pages,
                        std::function<std::string(float const*)> summary = driveSummary);

// A drive stage's gain: floorDb + span dB x step / 100, the step product
// and the sum fused.
float dbGain(int step, float span, float floorDb);
// OUTPUT's gain: (step / 50)^2 x scale.
float outputGain(int step, float scale);

// The whole numbers a control's value stands for.
struct Range {
    int lo = 0, hi = 100;
};

// The integer steps of N controls: the current value, the one `set` saw
// before and whether it changed. forget() makes the next set count every
// control as changed.
template <std::size_t N>
struct Controls {
    std::array<int, N> now{};
    std::array<int, N> before{};
    std::array<std::uint8_t, N> changed{};

    void set(float const* values, std::array<Range, N> const& ranges) {
        for (std::size_t i = 0; i < N; ++i) {
            int const k = acvValue(values[i], ranges[i].lo, ranges[i].hi);
            now[i] = k;
            changed[i] = k != before[i] ? 1 : 0;
            before[i] = k;
        }
    }
    void forget() { before.fill(INT_MIN); }
    float pct(std::size_t i) const { return static_cast<float>(now[i]) * 0.01f; }
};

// The ranges of N controls that all run 0 .. 100.
template <std::size_t N>
constexpr std::array<Range, N> percents() {
    std::array<Range, N> r{};
    r.fill(Range{0, 100});
    return r;
}

// The state every Classic distortion holds before its own filters.
struct Chain {
    Oversampler2x over[2];
    DryDelay dry;
    DcBlocker dc;

    // Clears every ring and state and tunes the DC blocker for the rate.
    void reset(float rate) {
        over[0].clear();
        over[1].clear();
        dry.clear();
        dc.clear();
        dc.tune(rate);
    }
};

// What every Classic distortion is: the chain, the rate it was prepared
// for, its own page; then its filters and fields.
class Distortion : public Dsp {
public:
    double tail() const override { return 0.2; }
    bool hasView() const override { return true; }

protected:
    // prepare's common part: the rate kept, the chain cleared for it.
    void reset(float rate) {
        rate_ = rate;
        chain_.reset(rate);
    }

    Chain chain_;
    float rate_ = kDefaultRate;
};

// The chain over a block for the distortions whose channels run apart:
// pre(x, ch) is what enters the oversampler, shape the shaper, post(y, ch)
// the filters and output gain after the DC blocker; then the mix with the
// delayed dry signal and the safety curve.
template <class Pre, class Shape, class Post>
void runChain(Chain& chain, float* left, float* right, int frames, float mix, Pre&& pre, Shape const& shape,
              Post&& post) {
    float* io[2] = {left, right};
    for (int i = 0; i < frames; ++i) {
        float dry[2] = {left[i], right[i]};
        chain.dry.run(dry[0], dry[1]);
        for (int ch = 0; ch < 2; ++ch) {
            float const u = pre(io[ch][i], ch);
            float const y = chain.dc.run(chain.over[ch].run(u, shape), ch);
            float const wet = post(y, ch);
            io[ch][i] = softLimit(dry[ch] + mix * (wet - dry[ch]));
        }
    }
}

// What the transfer plots show: input + 0.01 k (g S(d input) - input).
template <class Shape>
float transferOf(float input, int mixStep, float drive, float gain, Shape const& shape) {
    return input + 0.01f * static_cast<float>(mixStep) * (gain * shape(drive * input) - input);
}

}  // namespace orvl::fx::acvdrive
