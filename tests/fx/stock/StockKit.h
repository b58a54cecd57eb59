#pragma once
// What the stock families' tests share: a plug-in run with chosen values,
// its impulse response, the Goertzel measure of a steady sine, the double
// precision response of biquad coefficients and of the state-variable stage
// that a test computes from its formulas, a transport script fed through the
// CLAP transport as the engine sends it, and the page bounds check.
//
// The rest of the kit: Conformance.h (what every stock effect owes the
// framework) and DescriptionGolden.h (descriptions against goldens/) here;
// in tests/support, StockProbe.h (a test-only stock effect), ListedBuiltin.h
// (a description listed in the catalogue for a test) and StockPage.h (a page
// drawn as the screen draws it, for PNG goldens); tests/engine/StockPad.h (a
// pad's impulse through an insert, rendered by the pad flatten).

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include "OwnEffectKit.h"
#include "WrapperHarness.h"
#include "fx/Dsp.h"
#include "fx/EffectDef.h"
#include "platform/FlushToZero.h"
#include "plugins/ClapHost.h"

namespace orvl::fx::test {

// ---- Values and runs ----

// Parameter values by index; the others keep their defaults.
using Values = std::vector<std::pair<std::uint32_t, float>>;

// An activated instance with the values set before its first block.
inline void setValues(Instance const& fx, Values const& values) {
    for (auto const& [id, v] : values)
        fx.setValue(id, v);
}

struct Rendered {
    std::vector<float> l, r;
};

// The input through the plug-in in blocks of `block` frames (no transport).
inline Rendered runPlugin(EffectDef const& def, Values const& values, std::vector<float> inL, std::vector<float> inR,
                     double rate = 44100.0, std::uint32_t block = 256) {
    Instance fx(def, rate);
    setValues(fx, values);
    Rendered out{std::move(inL), std::move(inR)};
    out.r.resize(out.l.size());
    for (std::size_t at = 0; at < out.l.size(); at += block) {
        auto const n = static_cast<std::uint32_t>(std::min<std::size_t>(block, out.l.size() - at));
        float* ch[2] = {out.l.data() + at, out.r.data() + at};
        th_block b{};
        b.frames = n;
        b.out = ch;
        b.out_channels = 2;
        fx.process(b);
    }
    return out;
}

// A unit impulse on both channels at frame 0, `frames` long.
inline Rendered impulseResponse(EffectDef const& def, Values const& values, std::size_t frames, double rate = 44100.0,
                           std::uint32_t block = 256) {
    std::vector<float> in(frames, 0.0f);
    if (!in.empty())
        in[0] = 1.0f;
    return runPlugin(def, values, in, in, rate, block);
}

// ---- Measures ----

// The amplitude of the sine of `hz` in x[from, to), over the whole number of
// its periods that fits.
inline double goertzel(std::vector<float> const& x, double hz, double rate, std::size_t from = 0,
                       std::size_t to = std::numeric_limits<std::size_t>::max()) {
    to = std::min(to, x.size());
    if (from >= to || !(hz > 0.0))
        return 0.0;
    double const span = static_cast<double>(to - from);
    double const periods = std::floor(span * hz / rate);
    std::size_t const n = periods >= 1.0 ? static_cast<std::size_t>(std::llround(periods * rate / hz)) : to - from;
    double const w = 2.0 * 3.141592653589793 * hz / rate;
    double const coeff = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = 0; i < n && from + i < to; ++i) {
        double const s = x[from + i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    double const power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(n);
}

inline double toDb(double amplitude) { return 20.0 * std::log10(std::max(amplitude, 1e-30)); }

// The spectrum of an impulse response at `hz`: sum h[n] e^(-j w n).
inline std::complex<double> spectrumAt(std::vector<float> const& h, double hz, double rate) {
    std::complex<double> const step = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate);
    std::complex<double> turn = 1.0, sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n) {
        sum += static_cast<double>(h[n]) * turn;
        turn *= step;
        if ((n & 1023u) == 1023u)  // keep the rotation on the unit circle
            turn = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate * static_cast<double>(n + 1));
    }
    return sum;
}

// ---- Responses in double precision ----

// b0, b1, b2, a1, a2 of a biquad already divided by a0.
struct Coeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

inline std::complex<double> response(Coeffs const& c, double hz, double rate) {
    std::complex<double> const z1 = std::polar(1.0, -2.0 * 3.141592653589793 * hz / rate);
    std::complex<double> const z2 = z1 * z1;
    return (c.b0 + c.b1 * z1 + c.b2 * z2) / (1.0 + c.a1 * z1 + c.a2 * z2);
}

// The magnitude in dB of biquads in series.
inline double responseDb(std::vector<Coeffs> const& chain, double hz, double rate) {
    std::complex<double> h = 1.0;
    for (Coeffs const& c : chain)
        h *= response(c, hz, rate);
    return toDb(std::abs(h));
}

// The Audio EQ Cookbook designs, divided by a0.
namespace rbj {

inline Coeffs normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}
struct Angle {
    double c, s;
};
inline Angle angle(double hz, double rate) {
    double const w = 2.0 * 3.141592653589793 * hz / rate;
    return {std::cos(w), std::sin(w)};
}
inline Coeffs lowPass(double hz, double q, double rate) {
    Angle const a = angle(hz, rate);
    double const alpha = a.s / (2.0 * q);
    return normalised((1 - a.c) / 2, 1 - a.c, (1 - a.c) / 2, 1 + alpha, -2 * a.c, 1 - alpha);
}
inline Coeffs highPass(double hz, double q, double rate) {
    Angle const a = angle(hz, rate);
    double const alpha = a.s / (2.0 * q);
    return normalised((1 + a.c) / 2, -(1 + a.c), (1 + a.c) / 2, 1 + alpha, -2 * a.c, 1 - alpha);
}
inline Coeffs bandPass(double hz, double q, double rate) {  // 0 dB peak
    Angle const a = angle(hz, rate);
    double const alpha = a.s / (2.0 * q);
    return normalised(alpha, 0, -alpha, 1 + alpha, -2 * a.c, 1 - alpha);
}
inline Coeffs peak(double hz, double q, double gainDb, double rate) {
    Angle const a = angle(hz, rate);
    double const alpha = a.s / (2.0 * q), A = std::pow(10.0, gainDb / 40.0);
    return normalised(1 + alpha * A, -2 * a.c, 1 - alpha * A, 1 + alpha / A, -2 * a.c, 1 - alpha / A);
}
inline Coeffs lowShelf(double hz, double q, double gainDb, double rate) {
    Angle const a = angle(hz, rate);
    double const A = std::pow(10.0, gainDb / 40.0), beta = 2 * std::sqrt(A) * a.s / (2.0 * q);
    return normalised(A * ((A + 1) - (A - 1) * a.c + beta), 2 * A * ((A - 1) - (A + 1) * a.c),
                      A * ((A + 1) - (A - 1) * a.c - beta), (A + 1) + (A - 1) * a.c + beta,
                      -2 * ((A - 1) + (A + 1) * a.c), (A + 1) + (A - 1) * a.c - beta);
}
inline Coeffs highShelf(double hz, double q, double gainDb, double rate) {
    Angle const a = angle(hz, rate);
    double const A = std::pow(10.0, gainDb / 40.0), beta = 2 * std::sqrt(A) * a.s / (2.0 * q);
    return normalised(A * ((A + 1) + (A - 1) * a.c + beta), -2 * A * ((A - 1) + (A + 1) * a.c),
                      A * ((A + 1) + (A - 1) * a.c - beta), (A + 1) - (A - 1) * a.c + beta,
                      2 * ((A - 1) - (A + 1) * a.c), (A + 1) - (A - 1) * a.c - beta);
}

}  // namespace rbj

// The trapezoidal state-variable stage tuned by g = tan(pi fc / rate) and
// k = 1 / Q, at `hz`: low-, band- and high-pass.
struct SvfResponse {
    std::complex<double> lp, bp, hp;
};
inline SvfResponse svfResponse(double g, double k, double hz, double rate) {
    std::complex<double> const s(0.0, std::tan(3.141592653589793 * hz / rate) / g);
    std::complex<double> const lp = 1.0 / (s * s + k * s + 1.0);
    return {lp, s * lp, s * s * lp};
}

// ---- Transport ----

// A song position the way the engine hands it to effects: a tempo, a
// meter, a start beat (negative for a count-in), an optional loop that
// jumps back from `loopTo` to `loopFrom` while playing, and a stop.
struct TransportScript {
    double rate = 44100.0;
    double bpm = 120.0;
    int num = 4, denom = 4;
    double start = 0.0;
    double loopFrom = 0.0, loopTo = 0.0;  // loopTo > loopFrom: the loop is on
    std::uint64_t stopAt = std::numeric_limits<std::uint64_t>::max();

    double beatsPerFrame() const { return bpm / 60.0 / rate; }
    bool looping() const { return loopTo > loopFrom; }
    bool playingAt(std::uint64_t frame) const { return frame < stopAt; }

    double beatAt(std::uint64_t frame) const {
        std::uint64_t const f = std::min(frame, stopAt);
        double const raw = start + static_cast<double>(f) * beatsPerFrame();
        if (!looping() || raw < loopTo)
            return raw;
        double const length = loopTo - loopFrom;
        return loopFrom + std::fmod(raw - loopTo, length);
    }

    // The first frame after `frame` where the position jumps or stops.
    std::uint64_t nextChange(std::uint64_t frame) const {
        std::uint64_t next = stopAt > frame ? stopAt : std::numeric_limits<std::uint64_t>::max();
        if (looping() && frame < stopAt) {
            double const k = beatsPerFrame();
            double const raw = start + static_cast<double>(frame) * k;
            double const length = loopTo - loopFrom;
            double const wraps = raw < loopTo ? 0.0 : std::floor((raw - loopTo) / length) + 1.0;
            auto const jump = static_cast<std::uint64_t>(std::ceil((loopTo + wraps * length - start) / k));
            if (jump > frame)
                next = std::min(next, jump);
        }
        return next;
    }

    clap_event_transport_t at(std::uint64_t frame) const {
        SongPos pos;
        pos.tempo = bpm;
        pos.playing = playingAt(frame);
        pos.beats = beatAt(frame);
        pos.tsNum = num;
        pos.tsDen = denom;
        return transportFor(pos);
    }
};

// A process call's context: tempo, transport, song position and rate.
inline Ctx ctxAt(double bpm, bool playing = false, double beat = 0.0, float sr = 44100.0f) {
    Ctx c;
    c.sr = sr;
    c.bpm = bpm;
    c.playing = playing;
    c.beat = beat;
    return c;
}

// A process call's context as the wrapper builds it from the script.
inline Ctx ctxFor(TransportScript const& s, std::uint64_t frame) {
    clap_event_transport_t const t = s.at(frame);
    return ctxAt(s.bpm, (t.flags & CLAP_TRANSPORT_IS_PLAYING) != 0,
                 static_cast<double>(t.song_pos_beats) / CLAP_BEATTIME_FACTOR, static_cast<float>(s.rate));
}

inline double frac(double x) { return x - std::floor(x); }

// The distance of two phases around the circle.
inline double apart(double a, double b) {
    double const d = frac(a - b);
    return std::min(d, 1.0 - d);
}

// Runs `frames` of the buffers through the instance in blocks of at most
// `block` frames, cut where the script jumps so that a jump lands on a
// block's first frame. `each` sees every block's first frame and length.
inline void runScript(Instance const& fx, TransportScript const& script, std::vector<float>& l, std::vector<float>& r,
                      std::uint32_t block,
                      std::function<void(std::uint64_t, std::uint32_t)> const& each = {}) {
    std::uint64_t at = 0;
    while (at < l.size()) {
        std::uint64_t const change = script.nextChange(at);
        std::uint64_t n = std::min<std::uint64_t>(block, l.size() - at);
        if (change > at)
            n = std::min(n, change - at);
        clap_event_transport_t const t = script.at(at);
        float* ch[2] = {l.data() + at, r.data() + at};
        th_block b{};
        b.frames = static_cast<std::uint32_t>(n);
        b.out = ch;
        b.out_channels = 2;
        b.transport = &t;
        fx.process(b);
        if (each)
            each(at, static_cast<std::uint32_t>(n));
        at += n;
    }
}

// Runs the processor of `fx` (set before every call, as the wrapper does
// when the tempo or a value changes) through the script for `frames`
// frames, in calls of at most `block` frames cut where the position jumps;
// `each` sees every call's context, its length and the frames done after it.
// Returns how often the position jumped back.
inline int runDspScript(Fx& fx, TransportScript const& script, std::uint32_t block, std::uint64_t frames,
                        std::function<void(Ctx const&, std::uint32_t, std::uint64_t)> const& each) {
    std::vector<float> l(block, 0.1f), r(block, -0.1f);
    int jumps = 0;
    double last = script.beatAt(0);
    for (std::uint64_t at = 0; at < frames;) {
        std::uint64_t const change = script.nextChange(at);
        auto const n = static_cast<std::uint32_t>(std::min<std::uint64_t>({block, change - at, frames - at}));
        Ctx const c = ctxFor(script, at);
        jumps += c.beat < last;
        last = c.beat;
        fx.ctx = c;
        fx.apply();
        {
            ScopedFlushToZero ftz;
            fx.dsp->process(l.data(), r.data(), static_cast<int>(n), c);
        }
        at += n;
        each(c, n, at);
    }
    return jumps;
}

// ---- Pages ----

// The dial rows' pointers: each a line in "text" from its centre.
inline std::vector<std::pair<float, float>> dialCentres(PageCanvas const& canvas) {
    std::vector<std::pair<float, float>> out;
    for (Draw const& d : canvas.of("line"))
        if (d.argb == PageCanvas::color("text"))
            out.emplace_back(d.x, d.y);
    return out;
}

inline constexpr float kPageWidth = 320.0f, kPageHeight = 160.0f;

// Whether a drawing call stays on the 320 x 160 page (finite coordinates).
inline bool onPage(Draw const& d) {
    auto const in = [](float x, float y) {
        constexpr float e = 1e-3f;
        return std::isfinite(x) && std::isfinite(y) && x >= -e && y >= -e && x <= kPageWidth + e &&
               y <= kPageHeight + e;
    };
    if (d.op == "line")  // x, y, w, h hold the two ends
        return in(d.x, d.y) && in(d.w, d.h);
    if (d.op == "polyline") {
        for (std::size_t i = 0; i + 1 < d.points.size(); i += 2)
            if (!in(d.points[i], d.points[i + 1]))
                return false;
        return true;
    }
    return std::isfinite(d.w) && std::isfinite(d.h) && d.w >= 0 && d.h >= 0 && in(d.x, d.y) &&
           in(d.x + d.w, d.y + d.h);
}

}  // namespace orvl::fx::test
