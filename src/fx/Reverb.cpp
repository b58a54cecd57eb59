/*
 * Feeds the sum of both inputs through eight parallel damped combs and then four allpasses in
 * series for each side, and blends the result with the dry signal. prepare comes first, since it
 * gives the lines their memory; set then picks the room's line lengths and the coefficients that
 * process uses.
 */
#include "fx/Reverb.h"

#include <cmath>

#include "fx/DspKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"

namespace orvl::fx {

namespace {

constexpr double kCombTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr double kAllpassTunings[4] = {556, 441, 341, 225};
// The right side's lines are this much longer, so the two outputs differ although both get the
// same input.
constexpr double kSpread = 23;
constexpr double kSizeScales[3] = {0.55, 0.85, 1.2};

// Cuts off the fraction. Written so that NaN fails the test and gives 8.
std::size_t atLeast8(double x) { return x > 8.0 ? static_cast<std::size_t>(x) : 8; }

// Every line with its tuning, combs before allpasses, left before right.
template <class F>
void eachLine(Reverb& r, F&& f) {
    for (int i = 0; i < 8; ++i)
        f(r.combL[i], kCombTunings[i]);
    for (int i = 0; i < 8; ++i)
        f(r.combR[i], kCombTunings[i] + kSpread);
    for (int i = 0; i < 4; ++i)
        f(r.allL[i], kAllpassTunings[i]);
    for (int i = 0; i < 4; ++i)
        f(r.allR[i], kAllpassTunings[i] + kSpread);
}

}  // namespace

void Reverb::prepare(float sr) {
    rate = sr;
    // 1.2 is the largest of kSizeScales; a larger scale there needs a larger one here. At 44100 Hz
    // the first comb gets 1339 + 1 samples.
    double const k = sr / 44100.0 * 1.2;
    eachLine(*this, [k](DelayLine& l, double tuning) {
        l.prepare(atLeast8(tuning * k) + 1);
        l.setLength(8);
    });
    for (int c = 0; c < 8; ++c)
        storeL[c] = storeR[c] = 0.0f;
    // Matches no valid size, so the next set replaces the short lengths given above.
    sizeIndex = -1;
}

void Reverb::set(float const* p, Ctx const&) {
    // Converting NaN or infinity to int is undefined, so these count as 0, the small room.
    int const s = std::isfinite(p[0]) ? static_cast<int>(p[0]) : 0;
    if (s != sizeIndex) {
        double const b = rate / 44100.0 * kSizeScales[s < 0 ? 0 : s > 2 ? 2 : s];
        eachLine(*this, [b](DelayLine& l, double tuning) { l.setLength(atLeast8(tuning * b)); });
        sizeIndex = s;
    }
    // Past their ranges these would make the combs grow without end.
    feedback = kit::within(p[1], 0.0f, 100.0f) * 0.28f / 100.0f + 0.7f;
    // A DAMPING of 50 gives 0.35.
    damp = kit::within(p[2], 0.0f, 100.0f) * 0.6f / 100.0f + 0.05f;
    mix = p[3] / 100.0f;
}

// Audio thread.
void Reverb::process(float* L, float* R, int n, Ctx const&) {
    if (combL[0].capacity() == 0)
        return;
    float const fb = feedback, d = damp, m = mix;
    auto channel = [fb, d](DelayLine* combs, float* store, DelayLine* alls, float in) {
        float sum = 0.0f;
        for (int c = 0; c < 8; ++c) {
            float const out = combs[c].oldest();
            // A one-pole low-pass: a larger d keeps more of the previous value and dulls the
            // repeats.
            store[c] = out * (1.0f - d) + store[c] * d;
            combs[c].write(in + store[c] * fb);
            sum += out;
        }
        for (int a = 0; a < 4; ++a) {
            float const b = alls[a].oldest();
            alls[a].write(sum + 0.5f * b);
            sum = b - sum;
        }
        return sum;
    };
    for (int i = 0; i < n; ++i) {
        float const in = (L[i] + R[i]) * 0.015f;
        float const wl = channel(combL, storeL, allL, in);
        float const wr = channel(combR, storeR, allR, in);
        L[i] = L[i] + m * (3.0f * wl - L[i]);
        R[i] = R[i] + m * (3.0f * wr - R[i]);
    }
}

}  // namespace orvl::fx

using namespace orvl::fx;

orvl::fx::EffectDef const& orvl_effect_reverb() {
    static EffectDef const def = [] {
        EffectDef d;
        d.id = "orvelin.reverb";
        d.name = "Orvelin Reverb";
        d.feature = "reverb";
        d.order = 100;
        // The order is the index order that set reads.
        d.params = {choice("SIZE", {"Small", "Medium", "Large"}, 1.0f), pct("DECAY", 0.0f, 100.0f, 50.0f),
                    pct("DAMPING", 0.0f, 100.0f, 50.0f), pct("MIX", 0.0f, 100.0f, 30.0f)};
        // Calls the entry again, which is fine only once def is complete.
        d.summary = [](float const* v) { return text(orvl_effect_reverb().params[0], v[0]); };
        d.make = dsp<Reverb>();
        return d;
    }();
    return def;
}
