#include "fx/Reverb.h"

#include <cmath>

#include "fx/DspKit.h"
#include "fx/Entries.h"
#include "fx/ValueText.h"

namespace orvl::fx {

namespace {

constexpr double kCombTunings[8] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
constexpr double kAllpassTunings[4] = {556, 441, 341, 225};
constexpr double kSpread = 23;
constexpr double kSizeScales[3] = {0.55, 0.85, 1.2};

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
    double const k = sr / 44100.0 * 1.2;
    eachLine(*this, [k](Line& l, double tuning) {
        l.buf.assign(atLeast8(tuning * k) + 1, 0.0f);  // keeps the allocation when it is large enough
        l.length = 8;
        l.index = 0;
        l.store = 0.0f;
    });
    sizeIndex = -1;
}

void Reverb::set(float const* p, Ctx const&) {
    int const s = std::isfinite(p[0]) ? static_cast<int>(p[0]) : 0;
    if (s != sizeIndex) {
        double const b = rate / 44100.0 * kSizeScales[s < 0 ? 0 : s > 2 ? 2 : s];
        eachLine(*this, [b](Line& l, double tuning) {
            std::size_t const n = std::min(atLeast8(tuning * b), l.buf.size());
            for (std::size_t i = l.length; i < n; ++i)
                l.buf[i] = 0.0f;
            l.length = n;
            if (l.index >= n)
                l.index = 0;
        });
        sizeIndex = s;
    }
    // Past their ranges these would make the combs grow without end.
    feedback = kit::within(p[1], 0.0f, 100.0f) * 0.28f / 100.0f + 0.7f;
    damp = kit::within(p[2], 0.0f, 100.0f) * 0.6f / 100.0f + 0.05f;
    mix = p[3] / 100.0f;
}

// Audio thread.
void Reverb::process(float* L, float* R, int n, Ctx const&) {
    if (combL[0].buf.empty())
        return;
    float const fb = feedback, d = damp, m = mix;
    auto channel = [fb, d](Line* combs, Line* alls, float in) {
        float sum = 0.0f;
        for (int c = 0; c < 8; ++c) {
            Line& l = combs[c];
            float const out = l.buf[l.index];
            l.store = out * (1.0f - d) + l.store * d;
            l.buf[l.index] = in + l.store * fb;
            if (++l.index >= l.length)
                l.index = 0;
            sum += out;
        }
        for (int a = 0; a < 4; ++a) {
            Line& l = alls[a];
            float const b = l.buf[l.index];
            l.buf[l.index] = sum + 0.5f * b;
            sum = b - sum;
            if (++l.index >= l.length)
                l.index = 0;
        }
        return sum;
    };
    for (int i = 0; i < n; ++i) {
        float const in = (L[i] + R[i]) * 0.015f;
        float const wl = channel(combL, allL, in);
        float const wr = channel(combR, allR, in);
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
        d.params = {choice("SIZE", {"Small", "Medium", "Large"}, 1.0f), pct("DECAY", 0.0f, 100.0f, 50.0f),
                    pct("DAMPING", 0.0f, 100.0f, 50.0f), pct("MIX", 0.0f, 100.0f, 30.0f)};
        d.summary = [](float const* v) { return text(orvl_effect_reverb().params[0], v[0]); };
        d.make = dsp<Reverb>();
        return d;
    }();
    return def;
}
