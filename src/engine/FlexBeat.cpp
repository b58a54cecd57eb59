#include "engine/FlexBeat.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvl::flex {

namespace shape {

namespace {

double typeZero(double t, double curve, double G) {
    if (curve == 0.0)
        return t;
    auto const E = [G](double v) { return (std::exp(G * v) - 1.0) / (std::exp(G) - 1.0); };
    return curve < 0.0 ? E(t) : 1.0 - E(1.0 - t);
}

double bend(double w, double curve) {
    double const q = curve > 0.0 ? 1.0 - w : w;
    return w - curve * (std::pow(q, 6) - q);
}

}  // namespace

double eval(int shapeNo, double t, double curve, double c, double d, double e, double f) {
    double const k = std::fabs(curve);
    double const P = 6.0 * (1.0 - 0.6 * k);
    double const n = std::floor((std::pow(10.0, P) - 1.0) / 1000.0 + 0.5);
    double const G = 13.815510557964274 * k;
    switch (shapeNo) {
    case 0: return typeZero(t, curve, G);
    case 1:
        return t < 0.5 ? 0.5 * typeZero(2.0 * t, curve, G) : 1.0 - 0.5 * typeZero(2.0 - 2.0 * t, curve, G);
    case 2: return 0.0;
    case 3:
        return curve >= 0.0 ? std::floor(t * (n + 2.0)) / (n + 1.0) : std::floor(t * (n + 1.0) + 1.0) / (n + 2.0);
    case 4: {
        double const N = n + 1.0;
        double const u = N * t - 0.5;
        double const j = std::floor(u);
        double const s = 2.0 * (u - j) - 1.0;
        double const m = curve >= 0.0 ? s * s * s : std::copysign(1.0 - std::pow(1.0 - std::fabs(s), 3), s);
        return (j + 1.0 + 0.5 * m) / N;
    }
    case 5:
        return curve >= 0.0 ? std::fmod(std::floor((2.0 * n + 2.0) * t), 2.0)
                            : std::fmod(std::floor((2.0 * n + 2.0) * t + 1.0), 2.0);
    case 6: {
        if (n == 0.0 && curve > 0.0)
            return t;
        double const u = (n + 0.5) * t;
        if (curve < 0.0)
            return (std::sin(2.0 * std::numbers::pi * (u + 0.75)) + 1.0) / 2.0;
        double const v = u - 0.5;
        return std::fabs(2.0 * (v - std::floor(v)) - 1.0);
    }
    case 7: return curve == 0.0 ? t : bend(t, curve);
    case 8:
        if (curve == 0.0)
            return t;
        return t < 0.5 ? 0.5 * bend(2.0 * t, curve) : 1.0 - 0.5 * bend(2.0 - 2.0 * t, curve);
    case 9: {
        if (curve == 0.0)
            return t;
        double const s = curve > 0.0 ? std::sin(t * std::numbers::pi / 2.0) : 1.0 - std::cos(t * std::numbers::pi / 2.0);
        return (1.0 - k) * t + k * s;
    }
    case 10: {
        double const a = t;
        double const h01 = 3.0 * a * a - 2.0 * a * a * a;
        double const h11 = a * a * a - a * a;
        double const h10 = a * a * a - 2.0 * a * a + a;
        double const dd = (d - 1.0) / f;
        double const m1 = dd > 0.0 ? 3.0 * (f + 1.0) * dd / ((2.0 * f + 1.0) * dd + f + 2.0) : 0.0;
        double const cc = -c / e;
        double const m0 = cc > 0.0 ? 3.0 * (e + 1.0) * cc / ((2.0 * e + 1.0) * cc + e + 2.0) : 0.0;
        double const spline = h01 + m1 * h11 + m0 * h10;
        return t + (1.0 - k) * (spline - t);
    }
    default: return t;
    }
}

}  // namespace shape

double Env::at(double x) const {
    std::size_t const count = points.size();
    if (count < 2)
        return 0.0;
    if (x < points[0].x)
        return points[0].y;
    std::size_t i = 1;
    while (i < count && !(points[i].x > x))
        ++i;
    if (i == count)
        return 0.0;
    Point const& p0 = points[i - 1];
    Point const& p1 = points[i];
    double const span = p1.x - p0.x;
    if (!(span > 0.0))
        return p1.y;
    double const t = (x - p0.x) / span;
    double const delta = p1.y - p0.y;
    double c = 0.0, e = 1.0, d = 1.0, f = 1.0;
    constexpr double kTiny = 1.0 / 16777216.0;  // 2^-24
    if (p1.shape == 10) {
        if (std::fabs(delta) < kTiny)
            return p0.y + delta * t;
        if (i - 1 >= 1 && p0.shape == 10) {
            Point const& before = points[i - 2];
            e = std::max((p0.x - before.x) / span, kTiny);
            c = (before.y - p0.y) / delta;
        }
        if (i + 1 < count && points[i + 1].shape == 10) {
            Point const& after = points[i + 1];
            f = std::max((after.x - p1.x) / span, kTiny);
            d = (after.y - p0.y) / delta;
        }
    }
    return p0.y + delta * shape::eval(p1.shape, t, p1.curve, c, d, e, f);
}

void Processor::setRate(std::uint32_t sampleRate) {
    rate = sampleRate;
    std::uint64_t const need = sampleRate ? static_cast<std::uint64_t>(sampleRate) * 24u : 1058400u;
    std::uint64_t size = 1;
    while (size < need)
        size <<= 1;
    ring.assign(size, {0.0f, 0.0f});
    mask = size - 1;
    written = 0;
    resetRunning();
}

void Processor::resetRunning() {
    outLeft = outRight = 0.0f;
    xfadeWeight = 0.0f;
    gainStage1 = gainStage2 = 1.0f;
    lastDelay = 0.0;
    fresh = true;
}

void Processor::takeRequests() {
    std::int32_t const now = immediate.exchange(-1);
    if (now >= 0 && now < kPatterns) {
        current = now;
        shown.store(now);
        pending.store(-1);
    }
    std::int32_t const want = requested.exchange(-1);
    if (want < 0 || want >= kPatterns)
        return;
    if (want == current) {
        pending.store(-1);
    } else if (!timeCorrect.load()) {
        current = want;
        shown.store(want);
        pending.store(-1);
    } else {
        pending.store(want);
    }
}

void Processor::startRamp(float target, float& now, float& tgt, float& step, std::int32_t& steps) const {
    if (target == tgt)
        return;
    tgt = target;
    steps = std::max(static_cast<std::int32_t>(static_cast<double>(rate) * 0.01), 1);
    step = (target - now) / static_cast<float>(steps);
}

void Processor::stepRamp(float& now, float target, float step, std::int32_t& steps) {
    if (steps <= 0)
        return;
    now += step;
    if (--steps == 0)
        now = target;
}

void Processor::read(double delay, float out[2]) const {
    auto const newest = static_cast<std::int64_t>(written);
    double const p = static_cast<double>(newest) - delay;
    double const kf = std::floor(p);
    auto const k = static_cast<std::int64_t>(kf);
    double const phi = p - kf;
    auto const at = [this](std::int64_t i) -> std::array<float, 2> const& {
        return ring[static_cast<std::uint64_t>(i) & mask];
    };
    if (k + 3 <= newest) {
        // Six-point Lagrange through k-2 .. k+3.
        double w[6];
        for (int j = 0; j < 6; ++j) {
            double num = 1.0, den = 1.0;
            double const xj = j - 2;
            for (int m = 0; m < 6; ++m) {
                if (m == j)
                    continue;
                double const xm = m - 2;
                num *= phi - xm;
                den *= xj - xm;
            }
            w[j] = num / den;
        }
        for (int ch = 0; ch < 2; ++ch) {
            double s = 0.0;
            for (int j = 0; j < 6; ++j)
                s += w[j] * at(k - 2 + j)[static_cast<std::size_t>(ch)];
            out[ch] = static_cast<float>(s);
        }
        return;
    }
    std::int64_t const k1 = std::min(k + 1, newest);
    for (int ch = 0; ch < 2; ++ch) {
        float const a = at(k)[static_cast<std::size_t>(ch)];
        float const b = at(k1)[static_cast<std::size_t>(ch)];
        out[ch] = a + static_cast<float>(phi) * (b - a);
    }
}

void Processor::process(float* left, float* right, int frames, double tempo, bool playing, double songBeat) noexcept {
    if (ring.empty() || frames <= 0)
        return;
    takeRequests();
    if (!std::isfinite(beat))
        beat = 0.0;
    if (!std::isfinite(outLeft) || !std::isfinite(outRight) || !std::isfinite(gainStage1) ||
        !std::isfinite(gainStage2) || !std::isfinite(xfadeWeight) || !std::isfinite(lastDelay)) {
        outLeft = outRight = 0.0f;
        xfadeWeight = 0.0f;
        gainStage1 = gainStage2 = 1.0f;
        lastDelay = 0.0;
        fresh = true;
    }
    double b = playing ? (std::isfinite(songBeat) ? songBeat : 0.0) : beat;
    double const startBeat = b;
    float const m = mix.load(std::memory_order_relaxed);
    startRamp(std::isfinite(m) ? std::clamp(m, 0.0f, 1.0f) : 1.0f, mixNow, mixTarget, mixStep, mixSteps);
    startRamp(playing ? 1.0f : 0.0f, gateNow, gateTarget, gateStep, gateSteps);
    if (!(tempo > 1.0) || !std::isfinite(tempo))
        tempo = 120.0;
    double const r = static_cast<double>(rate ? rate : 44100);
    double const beatStep = tempo / (60.0 * r);
    auto const clean = [](float x) { return std::isfinite(x) ? x : 0.0f; };

    bool const idle = current == 0 && pending.load(std::memory_order_relaxed) < 0 && mixSteps == 0 &&
                      gateSteps == 0 && (mixNow == 0.0f || gateNow == 0.0f);
    if (idle) {
        for (int i = 0; i < frames; ++i)
            ring[(written + static_cast<std::uint64_t>(i)) & mask] = {clean(left[i]), clean(right[i])};
        written += static_cast<std::uint64_t>(frames);
        cycle = std::floor((b + (frames - 1) * beatStep) / 4.0);
        resetRunning();
        beat = startBeat + frames * beatStep;
        return;
    }

    double const ln100 = std::log(100.0);
    double const A = std::exp(-ln100 / (r * 0.002 * 0.7071));
    double const S = std::exp(-ln100 / (r * 0.0037 * 0.7071));
    double const D = std::exp(-ln100 / (r * 0.025));
    double const beatFrames = std::round(r * 60.0 / tempo);
    double const maxDelay = static_cast<double>(mask) - 8.0;
    double const jumpFrames = r * 0.002;
    for (int i = 0; i < frames; ++i) {
        double const cyc = std::floor(b / 4.0);
        if (cyc != cycle) {
            if (cycle != -1e300) {
                if (!loop.load(std::memory_order_relaxed) && current != 0) {
                    current = 0;
                    shown.store(0);
                }
                std::int32_t const p = pending.exchange(-1);
                if (p >= 0) {
                    current = p;
                    shown.store(p);
                }
            }
            cycle = cyc;
        }
        float const inL = left[i], inR = right[i];
        ring[written & mask] = {clean(inL), clean(inR)};
        stepRamp(mixNow, mixTarget, mixStep, mixSteps);
        stepRamp(gateNow, gateTarget, gateStep, gateSteps);
        float const w = mixNow * gateNow;
        if (w == 0.0f) {
            ++written;
            resetRunning();
            b += beatStep;
            continue;
        }
        double const u = b - 4.0 * std::floor(b / 4.0);
        Preset const* pat = patterns && current > 0 ? &patterns[current] : nullptr;
        auto const value = [u](Env const* env) {
            if (!env || !env->on)
                return 1.0;
            double const v = env->at(u);
            return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
        };
        double const h = value(pat ? &pat->time : nullptr);
        auto const g = static_cast<float>(value(pat ? &pat->gain : nullptr));
        double const delay = std::clamp((1.0 - h) * beatFrames * 8.0, 0.0, std::max(maxDelay, 0.0));
        float frame[2];
        read(delay, frame);
        float v, rw;
        if (fresh) {
            rw = 0.0f;
            v = 1.0f;
            gainStage1 = gainStage2 = g;
        } else {
            if (std::fabs(delay - lastDelay) <= jumpFrames) {
                v = 1.0f - xfadeWeight;
                rw = static_cast<float>(D) * xfadeWeight;
            } else {
                v = 0.0f;
                rw = static_cast<float>(D);
            }
            auto const coef = static_cast<float>(g > gainStage1 ? A : S);
            gainStage1 = coef * gainStage1 + (1.0f - coef) * g;
            gainStage2 = coef * gainStage2 + (1.0f - coef) * gainStage1;
        }
        outLeft = (v * frame[0] + rw * outLeft) * gainStage2;
        outRight = (v * frame[1] + rw * outRight) * gainStage2;
        xfadeWeight = rw < 0.000001f ? 0.0f : rw;
        lastDelay = delay;
        fresh = false;
        left[i] = w * outLeft + (1.0f - w) * inL;
        right[i] = w * outRight + (1.0f - w) * inR;
        ++written;
        b += beatStep;
    }
    beat = startBeat + frames * beatStep;
}

}  // namespace orvl::flex
