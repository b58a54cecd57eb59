/*
 * Makes test tones, runs a whole signal through a stretcher and measures pitch and burst edges in
 * the result. A test typically builds its channels with sine, passes them to stretchOffline, which
 * removes the latency so that output frame 0 answers to input frame 0, and then reads the outcome
 * with frequency and cents or halfLevelEdges. Nothing is kept between calls except the state of
 * the caller's stretcher.
 */
#pragma once
// Signals, an offline driver and measurements shared by the stretcher tests.

#include "engine/Stretch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvl::test {

inline constexpr double kRate = 48000.0;
inline constexpr double kPi = 3.14159265358979323846;

using Channels = std::vector<std::vector<float>>;

// A negative `to` means the end. The phase starts at `from`, so the tone begins at zero without a
// step; the range must lie within `frames`.
inline std::vector<float> sine(double hz, int frames, float level = 0.5f, int from = 0, int to = -1) {
    std::vector<float> v(static_cast<std::size_t>(frames), 0.0f);
    if (to < 0) to = frames;
    for (int t = from; t < to; ++t) v[static_cast<std::size_t>(t)] = level * static_cast<float>(std::sin(2.0 * kPi * hz * (t - from) / kRate));
    return v;
}

// The whole input through one seek, one process and one flush, latency
// dropped: frames = llround(ratio x input length).
inline Channels stretchOffline(Stretch& s, Channels const& in, double ratio) {
    // Every channel must be as long as the first, and there must be at least one frame, since f is
    // a divisor below.
    int const c = static_cast<int>(in.size());
    int const f = static_cast<int>(in[0].size());
    int const n = std::max(1, static_cast<int>(std::llround(ratio * f)));
    int const inLat = s.inputLatency(), outLat = s.outputLatency();
    int const t = std::max(f, inLat);
    // An input shorter than the latency gets a body of silence, and the output grows in
    // proportion. With a latency of 2880, 1000 frames at ratio 2 give n = 2000, t = 2880 and m =
    // 5760.
    int const m = f >= inLat ? n : std::max(n, static_cast<int>(std::llround(static_cast<double>(t) * n / f)));
    Channels lead(c, std::vector<float>(inLat, 0.0f)), body(c, std::vector<float>(t, 0.0f));
    Channels main(c, std::vector<float>(m, 0.0f)), tail(c, std::vector<float>(std::max(outLat, 1), 0.0f));
    std::vector<float const*> li, bi;
    std::vector<float*> mo, to;
    for (int k = 0; k < c; ++k) {
        for (int j = 0; j < std::min(f, inLat); ++j) lead[k][j] = in[k][j];
        // The body starts where the lead stopped; its last inLat frames stay silent and push the
        // end of the signal through.
        for (int j = 0; j + inLat < f; ++j) body[k][j] = in[k][j + inLat];
        li.push_back(lead[k].data());
        bi.push_back(body[k].data());
        mo.push_back(main[k].data());
        to.push_back(tail[k].data());
    }
    s.reset();
    s.seek(li.data(), inLat, static_cast<double>(f) / n);
    s.process(bi.data(), t, mo.data(), m);
    s.flush(to.data(), outLat);
    Channels out(c, std::vector<float>(n, 0.0f));
    for (int k = 0; k < c; ++k)
        for (int j = 0; j < n; ++j) {
            // Skips the latency and crosses into the flushed tail once main is used up. With n = m
            // = 1000 and a latency of 300, frame 699 is main[999] and frame 700 is tail[0].
            int const p = outLat + j;
            out[k][j] = p < m ? main[k][p] : tail[k][p - m];
        }
    return out;
}

// Frequency from interpolated upward zero crossings over [from, to).
inline double frequency(std::vector<float> const& v, int from, int to) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int t = std::max(from, 1); t < to; ++t) {
        float const a = v[static_cast<std::size_t>(t - 1)], b = v[static_cast<std::size_t>(t)];
        if (a < 0.0f && b >= 0.0f) {
            // The line between the two samples gives the crossing: -0.1 then 0.3 puts it a quarter
            // of the way from t - 1 to t.
            double const at = t - 1 + a / static_cast<double>(a - b);
            if (first < 0.0) first = at;
            else ++count;
            last = at;
        }
    }
    // The first crossing isn't counted, so count is the number of whole periods. Fewer than two
    // crossings give 0, which cents turns into minus infinity, failing any tolerance.
    return count > 0 ? count * kRate / (last - first) : 0.0;
}

inline double cents(double hz, double ref) { return 1200.0 * std::log2(hz / ref); }

// Level in short windows; the first and last frames where it passes half of
// the loudest window.
struct Edges {
    // Positions are fractional frames; -1 means no such edge was found.
    double rise = -1.0;
    double fall = -1.0;
};
// A window of 96 frames moves on by 24 and holds two full cycles of 1 kHz at 48 kHz, so the level
// of such a tone is flat. The signal needs at least one window that isn't silent, or there is no
// median to take.
inline Edges halfLevelEdges(std::vector<float> const& v, int win = 96) {
    std::vector<double> env;
    for (std::size_t t = 0; t + static_cast<std::size_t>(win) <= v.size(); t += static_cast<std::size_t>(win / 4)) {
        double s = 0.0;
        for (int j = 0; j < win; ++j) s += static_cast<double>(v[t + static_cast<std::size_t>(j)]) * v[t + static_cast<std::size_t>(j)];
        env.push_back(std::sqrt(s / win));
    }
    double peak = 0.0;
    for (double e : env) peak = std::max(peak, e);
    // Half of the steady level: the median of the windows above a quarter of the peak.
    std::vector<double> loud;
    for (double e : env)
        if (e > 0.25 * peak) loud.push_back(e);
    std::sort(loud.begin(), loud.end());
    double const half = 0.5 * loud[loud.size() / 2];
    Edges e;
    double const step = win / 4.0, centre = win / 2.0;
    for (std::size_t i = 1; i < env.size(); ++i) {
        // Only the first rise is kept, while each later fall replaces the one before. If half is
        // 0.25 and windows 9 and 10 read 0.2 and 0.3, the edge is at 48 + 24 x 9.5 = 276.
        if (e.rise < 0.0 && env[i - 1] < half && env[i] >= half)
            e.rise = centre + step * ((i - 1) + (half - env[i - 1]) / (env[i] - env[i - 1]));
        if (env[i - 1] >= half && env[i] < half) e.fall = centre + step * ((i - 1) + (env[i - 1] - half) / (env[i - 1] - env[i]));
    }
    return e;
}

}  // namespace orvl::test
