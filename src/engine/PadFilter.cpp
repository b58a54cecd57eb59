#include "engine/PadFilter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/dsp/Float4.h"

namespace orvl {

namespace {

char const* const kNames[kFilterTypeCount] = {
    "Off",
    "Lowpass 1 Pole", "Lowpass 2 Pole", "Lowpass 4 Pole", "Lowpass 6 Pole", "Lowpass 8 Pole",
    "Highpass 1 Pole", "Highpass 2 Pole", "Highpass 4 Pole", "Highpass 6 Pole", "Highpass 8 Pole",
    "Bandpass 2 Pole", "Bandpass 4 Pole", "Bandpass 6 Pole", "Bandpass 8 Pole",
    "Bandstop 2 Pole", "Bandstop 4 Pole", "Bandstop 6 Pole", "Bandstop 8 Pole",
    "Bandboost 2 Pole", "Bandboost 4 Pole", "Bandboost 6 Pole", "Bandboost 8 Pole",
    "Model 1", "Model 2", "Model 3",
    "Vocal 1", "Vocal 2", "Vocal 3",
    "MPC3000 Lowpass", "S950 Lowpass",
};

constexpr float kVowels[5][3] = {
    {730.0f, 1090.0f, 2440.0f}, {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
    {570.0f, 840.0f, 2410.0f},  {300.0f, 870.0f, 2240.0f},
};

// The lanes: the two channels of two voices per vector of the compilers'
// generic vector type (the same source for x86_64 and AArch64, no
// intrinsics), V vectors side by side. Each operator is the float operator
// lane by lane, so every lane gets the bits the float arithmetic gives.
// More vectors give the machine more independent chains: a filter's chain
// of dependent operations is long, and only other voices fill the wait.
typedef float LaneVec __attribute__((vector_size(16)));

// The lane arithmetic is many small steps the compiler must see at once to
// keep them in vector registers: they are always inlined.
#define ORVL_FILTER_INLINE [[gnu::always_inline]] inline

template <int V>
struct LanesOf {
    static constexpr int kVectors = V;
    static constexpr int kCount = 4 * V;
    LaneVec v[V];
    ORVL_FILTER_INLINE LanesOf() : v{} {}
    ORVL_FILTER_INLINE LanesOf(float x) {  // NOLINT: the value in every lane
        for (int i = 0; i < V; ++i)
            v[i] = LaneVec{x, x, x, x};
    }
    ORVL_FILTER_INLINE float get(int lane) const { return v[lane >> 2][lane & 3]; }
    ORVL_FILTER_INLINE void set(int lane, float x) { v[lane >> 2][lane & 3] = x; }
    // Both lanes of a voice (2 voice and 2 voice + 1) in one vector
    // operation: a vector load right after lane stores would wait for them.
    ORVL_FILTER_INLINE void setVoice(int voice, float x) {
        LaneVec& to = v[voice >> 1];
        LaneVec const all{x, x, x, x};
        to = voice & 1 ? __builtin_shufflevector(to, all, 0, 1, 4, 5) : __builtin_shufflevector(all, to, 0, 1, 6, 7);
    }
};

// (Not every type uses every mix of operands.)
#define ORVL_LANES_OP(op)                                                                                  \
    template <int V>                                                                                       \
    [[maybe_unused]] ORVL_FILTER_INLINE LanesOf<V> operator op(LanesOf<V> const& a, LanesOf<V> const& b) { \
        LanesOf<V> out;                                                                                    \
        for (int i = 0; i < V; ++i)                                                                        \
            out.v[i] = a.v[i] op b.v[i];                                                                   \
        return out;                                                                                        \
    }                                                                                                      \
    template <int V>                                                                                       \
    [[maybe_unused]] ORVL_FILTER_INLINE LanesOf<V> operator op(float a, LanesOf<V> const& b) {             \
        LanesOf<V> out;                                                                                    \
        for (int i = 0; i < V; ++i)                                                                        \
            out.v[i] = a op b.v[i];                                                                        \
        return out;                                                                                        \
    }                                                                                                      \
    template <int V>                                                                                       \
    [[maybe_unused]] ORVL_FILTER_INLINE LanesOf<V> operator op(LanesOf<V> const& a, float b) {             \
        LanesOf<V> out;                                                                                    \
        for (int i = 0; i < V; ++i)                                                                        \
            out.v[i] = a.v[i] op b;                                                                        \
        return out;                                                                                        \
    }
ORVL_LANES_OP(+)
ORVL_LANES_OP(-)
ORVL_LANES_OP(*)
ORVL_LANES_OP(/)
#undef ORVL_LANES_OP

// std::clamp as libstdc++ writes it (min of max), for a float or lane by lane.
ORVL_FILTER_INLINE float clampOf(float x, float lo, float hi) { return std::clamp(x, lo, hi); }
ORVL_FILTER_INLINE LaneVec clampOf(LaneVec x, float lo, float hi) {
    LaneVec const l{lo, lo, lo, lo}, h{hi, hi, hi, hi};
    LaneVec const m = x < l ? l : x;
    return h < m ? h : m;
}
template <int V>
ORVL_FILTER_INLINE LanesOf<V> clampOf(LanesOf<V> const& x, float lo, float hi) {
    LanesOf<V> out;
    for (int i = 0; i < V; ++i)
        out.v[i] = clampOf(x.v[i], lo, hi);
    return out;
}

template <class T>
struct LowBandOf {
    T low;
    T band;
};
using LowBand = LowBandOf<float>;

// Trapezoidal state-variable stage with precomputed coefficients.
template <class T>
ORVL_FILTER_INLINE LowBandOf<T> stage(PadFilter::SvfOf<T>& s, T in, T c1, T c2, T c3) {
    T const d = in - s.s2;
    T const band = c1 * s.s1 + c2 * d;
    T const low = s.s2 + c2 * s.s1 + c3 * d;
    s.s1 = 2.0f * band - s.s1;
    s.s2 = 2.0f * low - s.s2;
    return {low, band};
}

// The coefficients of a stage with cutoff tan g and damping kk.
template <class T>
struct StageCoef {
    T c1, c2, c3;
};

template <class T>
ORVL_FILTER_INLINE StageCoef<T> coefFor(T g, T kk) {
    T const c1 = 1.0f / (1.0f + g * (g + kk));
    T const c2 = g * c1;
    return {c1, c2, g * c2};
}

template <class T>
ORVL_FILTER_INLINE LowBandOf<T> stage(PadFilter::SvfOf<T>& s, T in, StageCoef<T> const& c) {
    return stage(s, in, c.c1, c.c2, c.c3);
}

inline LowBand stageFor(PadFilter::Svf& s, float in, float g, float kk) { return stage(s, in, coefFor(g, kk)); }

// tanh by its continued fraction (a 7/6 rational), exact to about 1e-4 at the
// clamp and far better near 0: the same on both machines, several times
// cheaper than the library call, which the saturating types pay per sample.
template <class T>
ORVL_FILTER_INLINE T saturate(T x) {
    T const c = clampOf(x, -4.97f, 4.97f);
    T const x2 = c * c;
    T const num = c * (135135.0f + x2 * (17325.0f + x2 * (378.0f + x2)));
    T const den = 135135.0f + x2 * (62370.0f + x2 * (3150.0f + x2 * 28.0f));
    return clampOf(num / den, -1.0f, 1.0f);
}

template <class T>
ORVL_FILTER_INLINE T onePole(T& s, T in, T gg) {
    T const e = gg * (in - s);
    T const y = e + s;
    s = y + e;
    return y;
}

ORVL_FILTER_INLINE bool sameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

}  // namespace

char const* filterTypeName(std::uint32_t type) {
    return type < kFilterTypeCount ? kNames[type] : kNames[0];
}

void PadFilter::set(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) noexcept {
    float const r = std::clamp(res, 0.0f, 1.0f);
    // Every coefficient follows from these four alone: the same bits again
    // (a held envelope) would work out the same tan and pow again.
    if (filterType != 0 && filterType == type && sameBits(cutoffHz, cutoff) && sameBits(r, resonance) &&
        sameBits(sampleRate, rate))
        return;
    // The voice calls this every 32 frames with a moving cutoff; the damping
    // and boost depend on type and resonance only, so their pow is kept.
    bool const shapeChanged = filterType != type || r != resonance;
    type = filterType;
    if (filterType == 0)
        return;
    cutoff = cutoffHz;
    resonance = r;
    rate = sampleRate;
    g = std::tan(std::numbers::pi_v<float> * cutoff / rate);
    if (type >= 26 && type <= 28)
        setVocal();
    if (type >= 19 && type <= 22 && shapeChanged)
        boost = std::pow(1.0f + 7.0f * r, 1.0f / static_cast<float>(type - 18));
    int n = 0;
    if (type >= 2 && type <= 5)
        n = static_cast<int>(type) - 1;
    else if (type >= 7 && type <= 10)
        n = static_cast<int>(type) - 6;
    if (n > 0) {
        if (shapeChanged)
            k = 1.0f / std::pow(0.5f + 7.5f * r, 1.0f / static_cast<float>(n));
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * g * a1;
    }
    k2 = 2.0f * (1.0f - 0.9f * r);
    b1 = 1.0f / (1.0f + g * (g + k2));
    b2 = g * b1;
    b3 = g * g * b1;
}

void PadFilter::setUp(std::uint32_t filterType, float cutoffHz, float res, float sampleRate) noexcept {
    if (filterType == 0 || !(sampleRate > 0.0f)) {
        type = 0;
        return;
    }
    float const hz = std::min(cutoffHz >= 16.0f ? cutoffHz : 16.0f, 0.49f * sampleRate);
    set(filterType, hz, res >= 0.0f ? std::min(res, 1.0f) : 0.0f, sampleRate);
}

void PadFilter::setVocal() noexcept {
    float p = std::clamp(std::log2(cutoff / 16.0f) / 10.287712f, 0.0f, 1.0f) * 4.0f;
    if (!(p >= 0.0f))
        p = 0.0f;  // a NaN cutoff picks the first vowel instead of an undefined row
    int const i = std::min(static_cast<int>(std::floor(p)), 3);
    float const u = p - static_cast<float>(i);
    float const s = type == 26 ? 1.0f : type == 27 ? 1.17f : 1.35f;
    float* out[3] = {&g1, &g2, &g3};
    for (int j = 0; j < 3; ++j) {
        float const f = std::min((kVowels[i][j] + u * (kVowels[i + 1][j] - kVowels[i][j])) * s, 0.45f * rate);
        *out[j] = std::tan(std::numbers::pi_v<float> * f / rate);
    }
}

float PadFilter::svf(Svf& s, float x, float kk, Out out) const noexcept {
    LowBand const v = stageFor(s, x, g, kk);
    switch (out) {
    case Low: return v.low;
    case High: return x - kk * v.band - v.low;
    case Band: return kk * v.band;
    case Notch: return x - kk * v.band;
    case BandBoost: return x + (boost - 1.0f) * kk * v.band;
    }
    return v.low;
}

float PadFilter::process(int channel, float x) noexcept {
    Channel& c = state[channel & 1];
    switch (type) {
    case 1: return onePole(c.pole[0], x, g / (1.0f + g));
    case 6: return x - onePole(c.pole[0], x, g / (1.0f + g));
    case 2: case 3: case 4: case 5: {
        for (std::uint32_t i = 0; i < type - 1; ++i)
            x = stage(c.stage[i], x, a1, a2, a3).low;
        return x;
    }
    case 7: case 8: case 9: case 10: {
        for (std::uint32_t i = 0; i < type - 6; ++i) {
            LowBand const v = stage(c.stage[i], x, a1, a2, a3);
            x = x - k * v.band - v.low;
        }
        return x;
    }
    case 11: case 12: case 13: case 14: {
        for (std::uint32_t i = 0; i < type - 10; ++i)
            x = k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 15: case 16: case 17: case 18: {
        for (std::uint32_t i = 0; i < type - 14; ++i)
            x = x - k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 19: case 20: case 21: case 22: {
        for (std::uint32_t i = 0; i < type - 18; ++i)
            x = x + (boost - 1.0f) * k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
    case 23: {
        float const q = 3.9f * resonance;
        float const gg = g / (1.0f + g);
        float u = saturate(1.6f * x - q * c.fb);
        for (int i = 0; i < 4; ++i)
            u = onePole(c.pole[i], u, gg);
        c.fb = u;
        return (1.0f + 0.5f * q) * c.fb / 1.6f * 1.2f;
    }
    case 24: {
        float const u = saturate(1.8f * x);
        return stageFor(c.stage[0], u, g, 1.4142f * (1.0f - 0.97f * resonance)).low / 1.4f;
    }
    case 25: {
        float const q = 2.9f * resonance;
        float const gg = g / (1.0f + g);
        float u = saturate(2.4f * x - q * c.fb);
        for (int i = 0; i < 3; ++i)
            u = onePole(c.pole[i], u, gg);
        c.fb = u;
        return (1.0f + 0.5f * q) * c.fb / 2.4f * 1.2f;
    }
    case 26: case 27: case 28: {
        float const d = 0.05f + 0.35f * (1.0f - 0.7f * resonance);
        float const band1 = stageFor(c.formant[0], x, g1, d).band;
        float const band2 = stageFor(c.formant[1], x, g2, d).band;
        float const band3 = stageFor(c.formant[2], x, g3, d).band;
        return 1.4f * (d * band1 + 0.6f * d * band2 + 0.35f * d * band3);
    }
    case 29: {
        float const u = saturate(1.15f * x);
        return 0.9f * stageFor(c.stage[0], u, g, 1.0f / (0.854f + 15.0f * resonance)).low;
    }
    case 30: {
        x = svf(c.stage[0], x, 1.9319f, Low);
        x = svf(c.stage[1], x, 1.4142f, Low);
        return svf(c.stage[2], x, 0.5176f, Low);
    }
    default: return x;
    }
}


// ---- by runs: each type once, over a float or the lanes ----------------------------------
//
// A kernel takes its coefficients in (working out what process() works out
// per sample from them alone) and then steps one channel by one sample with
// exactly process()'s arithmetic.

namespace {

template <class T>
using Chan = PadFilter::ChannelOf<T>;

// Each field of a kernel paired with the same one of another of the same
// kind (the lanes' kernel and one voice's): what a voice's new coefficients
// change in the lanes without working out every lane's again.
template <class A, class B, class F>
void eachStageField(StageCoef<A>& a, StageCoef<B> const& b, F const& f) {
    f(a.c1, b.c1);
    f(a.c2, b.c2);
    f(a.c3, b.c3);
}

template <class T, bool High>
struct OnePole {
    T gg;
    explicit OnePole(FilterCoefsOf<T> const& f) : gg(f.g / (1.0f + f.g)) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) { f(gg, o.gg); }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        if constexpr (High)
            return x - onePole(c.pole[0], x, gg);
        else
            return onePole(c.pole[0], x, gg);
    }
};
template <class T>
using LowOnePole = OnePole<T, false>;
template <class T>
using HighOnePole = OnePole<T, true>;

template <class T, int N>
struct Lowpass {
    T a1, a2, a3;
    explicit Lowpass(FilterCoefsOf<T> const& f) : a1(f.a1), a2(f.a2), a3(f.a3) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(a1, o.a1);
        f(a2, o.a2);
        f(a3, o.a3);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        for (int i = 0; i < N; ++i)
            x = stage(c.stage[i], x, a1, a2, a3).low;
        return x;
    }
};

template <class T, int N>
struct Highpass {
    T a1, a2, a3, k;
    explicit Highpass(FilterCoefsOf<T> const& f) : a1(f.a1), a2(f.a2), a3(f.a3), k(f.k) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(a1, o.a1);
        f(a2, o.a2);
        f(a3, o.a3);
        f(k, o.k);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        for (int i = 0; i < N; ++i) {
            LowBandOf<T> const v = stage(c.stage[i], x, a1, a2, a3);
            x = x - k * v.band - v.low;
        }
        return x;
    }
};

template <class T, int N>
struct Bandpass {
    T b1, b2, b3, k2;
    explicit Bandpass(FilterCoefsOf<T> const& f) : b1(f.b1), b2(f.b2), b3(f.b3), k2(f.k2) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(b1, o.b1);
        f(b2, o.b2);
        f(b3, o.b3);
        f(k2, o.k2);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        for (int i = 0; i < N; ++i)
            x = k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
};

template <class T, int N>
struct Bandstop {
    T b1, b2, b3, k2;
    explicit Bandstop(FilterCoefsOf<T> const& f) : b1(f.b1), b2(f.b2), b3(f.b3), k2(f.k2) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(b1, o.b1);
        f(b2, o.b2);
        f(b3, o.b3);
        f(k2, o.k2);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        for (int i = 0; i < N; ++i)
            x = x - k2 * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
};

template <class T, int N>
struct Bandboost {
    T b1, b2, b3, lift;
    // (boost - 1) x k2 is the product process() forms first.
    explicit Bandboost(FilterCoefsOf<T> const& f) : b1(f.b1), b2(f.b2), b3(f.b3), lift((f.boost - 1.0f) * f.k2) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(b1, o.b1);
        f(b2, o.b2);
        f(b3, o.b3);
        f(lift, o.lift);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        for (int i = 0; i < N; ++i)
            x = x + lift * stage(c.stage[i], x, b1, b2, b3).band;
        return x;
    }
};

// The saturating ladders: "Model 1" (four poles) and "Model 3" (three).
template <class T, int N>
struct Ladder {
    float drive;
    T q, gg, makeUp;
    Ladder(FilterCoefsOf<T> const& f, float qScale, float drive_)
        : drive(drive_), q(qScale * f.resonance), gg(f.g / (1.0f + f.g)), makeUp(1.0f + 0.5f * q) {}
    // (drive is the type's own constant.)
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(q, o.q);
        f(gg, o.gg);
        f(makeUp, o.makeUp);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        T u = saturate(drive * x - q * c.fb);
        for (int i = 0; i < N; ++i)
            u = onePole(c.pole[i], u, gg);
        c.fb = u;
        return makeUp * c.fb / drive * 1.2f;
    }
};
template <class T>
struct Model1 : Ladder<T, 4> {
    explicit Model1(FilterCoefsOf<T> const& f) : Ladder<T, 4>(f, 3.9f, 1.6f) {}
};
template <class T>
struct Model3 : Ladder<T, 3> {
    explicit Model3(FilterCoefsOf<T> const& f) : Ladder<T, 3>(f, 2.9f, 2.4f) {}
};

template <class T>
struct Model2 {
    StageCoef<T> sc;
    explicit Model2(FilterCoefsOf<T> const& f) : sc(coefFor(f.g, T(1.4142f * (1.0f - 0.97f * f.resonance)))) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) { eachStageField(sc, o.sc, f); }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        T const u = saturate(1.8f * x);
        return stage(c.stage[0], u, sc).low / 1.4f;
    }
};

template <class T>
struct Vocal {
    T d, d2, d3;
    StageCoef<T> f1, f2, f3;
    // 0.6 x d and 0.35 x d are the products process() forms first.
    explicit Vocal(FilterCoefsOf<T> const& f)
        : d(0.05f + 0.35f * (1.0f - 0.7f * f.resonance)), d2(0.6f * d), d3(0.35f * d), f1(coefFor(f.g1, d)),
          f2(coefFor(f.g2, d)), f3(coefFor(f.g3, d)) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        f(d, o.d);
        f(d2, o.d2);
        f(d3, o.d3);
        eachStageField(f1, o.f1, f);
        eachStageField(f2, o.f2, f);
        eachStageField(f3, o.f3, f);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        T const band1 = stage(c.formant[0], x, f1).band;
        T const band2 = stage(c.formant[1], x, f2).band;
        T const band3 = stage(c.formant[2], x, f3).band;
        return 1.4f * (d * band1 + d2 * band2 + d3 * band3);
    }
};

template <class T>
struct Mpc3000 {
    StageCoef<T> sc;
    explicit Mpc3000(FilterCoefsOf<T> const& f) : sc(coefFor(f.g, T(1.0f / (0.854f + 15.0f * f.resonance)))) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) { eachStageField(sc, o.sc, f); }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        T const u = saturate(1.15f * x);
        return 0.9f * stage(c.stage[0], u, sc).low;
    }
};

template <class T>
struct S950 {
    StageCoef<T> s1, s2, s3;
    explicit S950(FilterCoefsOf<T> const& f)
        : s1(coefFor(f.g, T(1.9319f))), s2(coefFor(f.g, T(1.4142f))), s3(coefFor(f.g, T(0.5176f))) {}
    template <class O, class F>
    void eachField(O const& o, F const& f) {
        eachStageField(s1, o.s1, f);
        eachStageField(s2, o.s2, f);
        eachStageField(s3, o.s3, f);
    }
    ORVL_FILTER_INLINE T operator()(Chan<T>& c, T x) const {
        x = stage(c.stage[0], x, s1).low;
        x = stage(c.stage[1], x, s2).low;
        return stage(c.stage[2], x, s3).low;
    }
};

template <template <class> class K>
struct KernelTag {
    template <class T>
    using Of = K<T>;
};

template <int N>
struct Stages {
    template <class T>
    using Low = Lowpass<T, N>;
    template <class T>
    using High = Highpass<T, N>;
    template <class T>
    using Pass = Bandpass<T, N>;
    template <class T>
    using Stop = Bandstop<T, N>;
    template <class T>
    using Boost = Bandboost<T, N>;
};

// Calls visit with the kernel of the type; false for "Off" and unknown types (which pass their input).
template <class Visit>
bool withKernel(std::uint32_t type, Visit&& visit) {
    switch (type) {
    case 1: visit(KernelTag<LowOnePole>{}); return true;
    case 6: visit(KernelTag<HighOnePole>{}); return true;
    case 2: visit(KernelTag<Stages<1>::Low>{}); return true;
    case 3: visit(KernelTag<Stages<2>::Low>{}); return true;
    case 4: visit(KernelTag<Stages<3>::Low>{}); return true;
    case 5: visit(KernelTag<Stages<4>::Low>{}); return true;
    case 7: visit(KernelTag<Stages<1>::High>{}); return true;
    case 8: visit(KernelTag<Stages<2>::High>{}); return true;
    case 9: visit(KernelTag<Stages<3>::High>{}); return true;
    case 10: visit(KernelTag<Stages<4>::High>{}); return true;
    case 11: visit(KernelTag<Stages<1>::Pass>{}); return true;
    case 12: visit(KernelTag<Stages<2>::Pass>{}); return true;
    case 13: visit(KernelTag<Stages<3>::Pass>{}); return true;
    case 14: visit(KernelTag<Stages<4>::Pass>{}); return true;
    case 15: visit(KernelTag<Stages<1>::Stop>{}); return true;
    case 16: visit(KernelTag<Stages<2>::Stop>{}); return true;
    case 17: visit(KernelTag<Stages<3>::Stop>{}); return true;
    case 18: visit(KernelTag<Stages<4>::Stop>{}); return true;
    case 19: visit(KernelTag<Stages<1>::Boost>{}); return true;
    case 20: visit(KernelTag<Stages<2>::Boost>{}); return true;
    case 21: visit(KernelTag<Stages<3>::Boost>{}); return true;
    case 22: visit(KernelTag<Stages<4>::Boost>{}); return true;
    case 23: visit(KernelTag<Model1>{}); return true;
    case 24: visit(KernelTag<Model2>{}); return true;
    case 25: visit(KernelTag<Model3>{}); return true;
    case 26: case 27: case 28: visit(KernelTag<Vocal>{}); return true;
    case 29: visit(KernelTag<Mpc3000>{}); return true;
    case 30: visit(KernelTag<S950>{}); return true;
    default: return false;
    }
}

// Every state value of a channel, paired with the same one of another (a
// float channel and a lane of the lanes' channel).
template <class A, class B, class F>
void eachState(Chan<A>& a, Chan<B>& b, F f) {
    for (int i = 0; i < 4; ++i) {
        f(a.stage[i].s1, b.stage[i].s1);
        f(a.stage[i].s2, b.stage[i].s2);
        f(a.pole[i], b.pole[i]);
    }
    for (int i = 0; i < 3; ++i) {
        f(a.formant[i].s1, b.formant[i].s1);
        f(a.formant[i].s2, b.formant[i].s2);
    }
    f(a.fb, b.fb);
}

template <class A, class B, class F>
void eachCoef(FilterCoefsOf<A>& a, FilterCoefsOf<B> const& b, F f) {
    f(a.g, b.g);
    f(a.cutoff, b.cutoff);
    f(a.resonance, b.resonance);
    f(a.rate, b.rate);
    f(a.boost, b.boost);
    f(a.k, b.k);
    f(a.a1, b.a1);
    f(a.a2, b.a2);
    f(a.a3, b.a3);
    f(a.k2, b.k2);
    f(a.b1, b.b1);
    f(a.b2, b.b2);
    f(a.b3, b.b3);
    f(a.g1, b.g1);
    f(a.g2, b.g2);
    f(a.g3, b.g3);
}

// K is the kernel over the lanes, One the same kernel for one voice.
template <class Lanes, class K, class One>
void lanesRun(FilterLane const* voices, int count) {
    Chan<Lanes> state;
    FilterCoefsOf<Lanes> coefs;
    Lanes frames[kFilterLaneFrames];
    // Each lane's input (zeros for a lane no voice has) and the frames it has.
    static constexpr float kSilence[kFilterLaneFrames] = {};
    float const* from[Lanes::kCount];
    int has[Lanes::kCount];
    int longest = 0;
    for (int lane = 0; lane < Lanes::kCount; ++lane) {
        int const j = lane / 2;
        if (j < count) {
            FilterLane const& v = voices[j];
            from[lane] = lane % 2 ? v.right : v.left;
            has[lane] = std::clamp(v.frames, 0, kFilterLaneFrames);
            longest = std::max(longest, has[lane]);
            eachState(v.filter->state[lane % 2], state, [lane](float& f, Lanes& to) { to.set(lane, f); });
        } else {
            from[lane] = kSilence;
            has[lane] = kFilterLaneFrames;
        }
    }
    // Four frames of four lanes at a time, one transpose to the lanes' order;
    // zeros past a voice's frames.
    for (int m = 0; m < Lanes::kVectors; ++m) {
        int const* const h = has + 4 * m;
        float const* const* const f = from + 4 * m;
        int const whole = std::min(std::min(h[0], h[1]), std::min(h[2], h[3])) & ~3;
        int i = 0;
        for (; i < std::min(whole, longest); i += 4) {
            LaneVec a = load4(f[0] + i), b = load4(f[1] + i), c = load4(f[2] + i), d = load4(f[3] + i);
            transpose4(a, b, c, d);
            frames[i].v[m] = a;
            frames[i + 1].v[m] = b;
            frames[i + 2].v[m] = c;
            frames[i + 3].v[m] = d;
        }
        for (; i < longest; ++i)
            for (int q = 0; q < 4; ++q)
                frames[i].v[m][q] = i < h[q] ? f[q][i] : 0.0f;
    }
    // The frames where a voice takes on its next coefficients or its run
    // ends, marked once: a span runs to the next mark without asking every
    // voice again, and at the mark only the voices named there change.
    constexpr int kWords = kFilterLaneFrames / 64;
    std::uint64_t marked[kWords] = {};
    std::uint8_t changes[kFilterLaneFrames] = {};
    std::uint8_t ends[kFilterLaneFrames + 1] = {};
    int next[kFilterLaneVoices] = {};
    for (int j = 0; j < count; ++j) {
        FilterLane const& v = voices[j];
        while (next[j] < v.segments && v.segAt[next[j]] <= 0) {
            PadFilterCoefs const& c = v.coefs[next[j]++];
            eachCoef(coefs, c, [j](Lanes& to, float from) { to.setVoice(j, from); });
        }
        auto const bit = static_cast<std::uint8_t>(1u << j);
        for (int s = next[j]; s < v.segments; ++s) {
            int const at = v.segAt[s];
            if (at > 0 && at < longest) {
                changes[at] |= bit;
                marked[at >> 6] |= std::uint64_t{1} << (at & 63);
            }
        }
        if (v.frames > 0 && v.frames <= longest) {
            ends[v.frames] |= bit;
            if (v.frames < longest)
                marked[v.frames >> 6] |= std::uint64_t{1} << (v.frames & 63);
        }
    }
    // The first mark after frame `after`, or the end.
    auto const nextMark = [&](int after) {
        for (int w = (after + 1) >> 6; w < kWords; ++w) {
            std::uint64_t bits = marked[w];
            if (w == (after + 1) >> 6)
                bits &= ~std::uint64_t{0} << ((after + 1) & 63);
            if (bits != 0)
                return std::min(w * 64 + std::countr_zero(bits), longest);
        }
        return longest;
    };
    auto const storeEnded = [&](int at) {
        for (unsigned bits = ends[at]; bits != 0; bits &= bits - 1) {
            int const j = std::countr_zero(bits);
            for (int ch = 0; ch < 2; ++ch) {
                int const lane = 2 * j + ch;
                eachState(voices[j].filter->state[ch], state, [lane](float& to, Lanes& from) { to = from.get(lane); });
            }
        }
    };
    // The lanes' kernel is worked out once; a voice's next coefficients
    // change its own lanes from the kernel of that voice alone.
    K kernel(coefs);
    int i = 0;
    while (i < longest) {
        int const e = nextMark(i);
        K const now = kernel;  // a constant copy the frames' loop may keep in registers
        for (; i < e; ++i)
            frames[i] = now(state, frames[i]);
        storeEnded(i);
        if (i == longest)
            break;
        for (unsigned bits = changes[i]; bits != 0; bits &= bits - 1) {
            int const j = std::countr_zero(bits);
            FilterLane const& v = voices[j];
            while (next[j] < v.segments && v.segAt[next[j]] <= i) {
                One const one(v.coefs[next[j]++]);
                kernel.eachField(one, [j](Lanes& to, float from) { to.setVoice(j, from); });
            }
        }
    }
    // Back the same way, each voice's lanes up to its frames.
    for (int m = 0; m < Lanes::kVectors && 2 * m < count; ++m) {
        int const* const h = has + 4 * m;
        float* out[4] = {voices[2 * m].left, voices[2 * m].right, nullptr, nullptr};
        int const pair = 2 * m + 1 < count ? 4 : 2;  // the lanes of voices here
        if (pair == 4) {
            out[2] = voices[2 * m + 1].left;
            out[3] = voices[2 * m + 1].right;
        }
        int const whole = (pair == 4 ? std::min(h[0], h[2]) : h[0]) & ~3;
        int at = 0;
        for (; at < whole; at += 4) {
            LaneVec a = frames[at].v[m], b = frames[at + 1].v[m], c = frames[at + 2].v[m], d = frames[at + 3].v[m];
            transpose4(a, b, c, d);
            store4(out[0] + at, a);
            store4(out[1] + at, b);
            if (pair == 4) {
                store4(out[2] + at, c);
                store4(out[3] + at, d);
            }
        }
        for (int q = 0; q < pair; ++q)
            for (int k = at; k < h[q]; ++k)
                out[q][k] = frames[k].v[m][q];
    }
}

}  // namespace

void PadFilter::run(float* left, float* right, int n) noexcept {
    if (n <= 0)
        return;
    withKernel(type, [&](auto tag) {
        using K = typename decltype(tag)::template Of<float>;
        K const kernel(*this);
        // Both channels in one loop: their chains of dependent operations overlap.
        for (int i = 0; i < n; ++i) {
            left[i] = kernel(state[0], left[i]);
            right[i] = kernel(state[1], right[i]);
        }
    });
}

int filterLaneVoices(std::uint32_t type) noexcept {
    return type == 9 || type == 10 || (type >= 26 && type <= 28) ? kFilterLaneVoices / 2 : kFilterLaneVoices;
}

void runFilterLanes(std::uint32_t type, FilterLane const* voices, int count) noexcept {
    count = std::min(count, kFilterLaneVoices);
    if (count <= 0)
        return;
    // Two vectors for up to four voices, four for more.
    withKernel(type, [&](auto tag) {
        using Tag = decltype(tag);
        using One = typename Tag::template Of<float>;
        if (count <= kFilterLaneVoices / 2)
            lanesRun<LanesOf<2>, typename Tag::template Of<LanesOf<2>>, One>(voices, count);
        else
            lanesRun<LanesOf<4>, typename Tag::template Of<LanesOf<4>>, One>(voices, count);
    });
}

}  // namespace orvl
