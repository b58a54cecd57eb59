/*
 * Sends each channel through four allpass stages in a row, with feedback, and mixes the result
 * with the input so that phase differences cut moving notches. A sine sweep sets the stage
 * coefficient, the right channel a quarter turn ahead of the left. process() computes the sweep
 * once per sub-block and ramps the coefficients in between; phase, stages and feedback carry over
 * from block to block.
 */
#include "fx/Phaser.h"

#include <cmath>

#include "fx/DspKit.h"
#include "fx/Entries.h"

namespace orvl::fx {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr float kQuarter = 1.5707964f;
constexpr int kSubBlock = 16;

// The allpass coefficient where the sweep stands at angle theta.
float sweepCoef(float theta, float depth, float sr) {
    // At full depth the sweep covers 200 to 3200 Hz, at 70 percent 200 to about 1393 Hz, and at 0
    // it rests at 200 Hz. The cap keeps the tangent's argument below a quarter turn, where it
    // would blow up.
    float f = 200.0f * std::pow(16.0f, (0.5f + 0.5f * std::sin(theta)) * depth);
    if (f > 0.45f * sr)
        f = 0.45f * sr;
    float const g = std::tan(static_cast<float>(kit::kPi) * f / sr);
    return (g - 1.0f) / (g + 1.0f);
}

float allpasses(float* s, float coef, float& feedback, float x, float mix) {
    // Feedback is the last stage's output from the previous sample, so the loop needs no solving.
    float u = x + 0.5f * feedback;
    for (int k = 0; k < 4; ++k) {
        float const y = coef * u + s[k];
        s[k] = u - coef * y;
        u = y;
    }
    feedback = u;
    return x + mix * (u - x);
}

}  // namespace

void Phaser::prepare(float) {
    phase = 0.0f;
    for (int k = 0; k < 4; ++k)
        stageL[k] = stageR[k] = 0.0f;
    feedbackL = feedbackR = 0.0f;
    snap = true;
}

void Phaser::set(float const* p, Ctx const&) {
    rate = p[0];
    depth = p[1] / 100.0f;
    mix = p[2] / 100.0f;
}

// Audio thread.
void Phaser::process(float* L, float* R, int n, Ctx const& c) {
    float const sr = c.sr;
    // Without this the first sub-block would glide from old coefficients to the sweep's position.
    if (snap) {
        coefL = sweepCoef(phase, depth, sr);
        coefR = sweepCoef(phase + kQuarter, depth, sr);
        snap = false;
    }
    for (int start = 0; start < n; start += kSubBlock) {
        int const m = n - start < kSubBlock ? n - start : kSubBlock;
        // The phase moves to the end of the sub-block first, giving the ramp its target. A block
        // of 40 samples splits into 16, 16 and 8, and dividing by m lets the short one arrive on
        // time too.
        phase += static_cast<float>(m) * kTwoPi * rate / sr;
        if (phase > kTwoPi)
            phase -= kTwoPi;
        float const dl = (sweepCoef(phase, depth, sr) - coefL) / static_cast<float>(m);
        float const dr = (sweepCoef(phase + kQuarter, depth, sr) - coefR) / static_cast<float>(m);
        for (int i = start; i < start + m; ++i) {
            coefL += dl;
            L[i] = allpasses(stageL, coefL, feedbackL, L[i], mix);
            coefR += dr;
            R[i] = allpasses(stageR, coefR, feedbackR, R[i], mix);
        }
    }
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_phaser() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.phaser";
        d.name = "Orvelin Phaser";
        d.feature = "phaser";
        d.order = 140;
        d.params = {hz("RATE", 0.05f, 10.0f, 0.5f), pct("DEPTH", 0.0f, 100.0f, 70.0f), pct("MIX", 0.0f, 100.0f, 50.0f)};
        d.make = dsp<Phaser>();
        return d;
    }();
    return def;
}
