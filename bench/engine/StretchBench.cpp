// The time stretcher on the audio thread and beside a plain overlap-add.
//
// Speed: the engine's 16 warp units at 48 kHz, each rendering 256-frame
// blocks at its own ratio and transposition, all started together so their
// frame work lines up (the hard case). Counters: mean and worst block for all
// 16 units (thread CPU time, each block's cheapest of five runs), as shares of
// the 5.33 ms period (goal: under 10 %), and the worst single run of a block.
//
// Quality, the stretcher against the overlap-add written here (same window and
// hop; it transposes by resampling each grain): pitch error of transposed
// sines (mean |cents|), level flutter of stretched tones (dB between the
// loudest and quietest 10 ms), transient spread of a stretched noise onset (ms
// from 10 % to 90 % of the level). Lower is better on all three.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Stretch.h"
#include "engine/WarpStretch.h"
#include "engine/dsp/Fft.h"
#include "platform/FlushToZero.h"

namespace {

constexpr double kRate = 48000.0;
constexpr double kPi = 3.14159265358979323846;
constexpr double kPeriodMs = 256.0 / kRate * 1000.0;

std::vector<float> sine(double hz, int frames, float level = 0.5f, int from = 0) {
    std::vector<float> v(static_cast<std::size_t>(frames), 0.0f);
    for (int t = from; t < frames; ++t) v[static_cast<std::size_t>(t)] = level * static_cast<float>(std::sin(2.0 * kPi * hz * (t - from) / kRate));
    return v;
}

// This thread's CPU time: a block's own work, without the time the shared
// machine gave to other processes in between.
double threadMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

void BM_SixteenWarpUnits(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    std::vector<std::unique_ptr<orvl::WarpStretch>> units;
    double const ratios[] = {0.125, 0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 8.0};
    float const semis[] = {0.0f, 7.0f, -12.0f, 3.0f};
    auto const src = sine(220.0, 2050);
    for (int u = 0; u < 16; ++u) {
        units.push_back(std::make_unique<orvl::WarpStretch>(kRate));
        auto& w = *units.back();
        for (int c = 0; c < 2; ++c) {
            std::copy(src.begin(), src.end(), w.inputs[static_cast<std::size_t>(c)].begin());
            std::fill(w.seekInputs[static_cast<std::size_t>(c)].begin(), w.seekInputs[static_cast<std::size_t>(c)].end(), 0.25f);
        }
    }
    // The same 720 blocks (3.84 s) several times over: each block's own cost
    // is its cheapest run, which leaves out what the shared machine added.
    int constexpr kBlocks = 720, kRuns = 5;
    std::vector<double> best(kBlocks, 1e9);
    double rawWorst = 0.0;
    for (auto _ : state) {
        for (int run = 0; run < kRuns; ++run) {
            std::vector<double> carry(16, 0.0);
            for (int u = 0; u < 16; ++u) units[static_cast<std::size_t>(u)]->start(std::exp2(semis[u % 4] / 12.0f), ratios[u % 8], units[static_cast<std::size_t>(u)]->seekFrames());
            for (int b = 0; b < kBlocks; ++b) {
                double const t0 = threadMs();
                for (int u = 0; u < 16; ++u) {
                    double const in = 256 / ratios[u % 8] + carry[static_cast<std::size_t>(u)];
                    int const n = std::min(static_cast<int>(in), orvl::WarpStretch::kInputFrames);
                    carry[static_cast<std::size_t>(u)] = in - n;
                    units[static_cast<std::size_t>(u)]->process(n, 256);
                }
                double const ms = threadMs() - t0;
                best[static_cast<std::size_t>(b)] = std::min(best[static_cast<std::size_t>(b)], ms);
                rawWorst = std::max(rawWorst, ms);
                benchmark::DoNotOptimize(units[0]->outputs[0].data());
            }
        }
    }
    double mean = 0.0, worst = 0.0;
    for (double ms : best) {
        mean += ms;
        worst = std::max(worst, ms);
    }
    mean /= kBlocks;
    state.counters["mean_ms"] = mean;
    state.counters["mean_pct_of_period"] = 100.0 * mean / kPeriodMs;
    state.counters["worst_ms"] = worst;
    state.counters["worst_pct_of_period"] = 100.0 * worst / kPeriodMs;
    state.counters["worst_raw_ms"] = rawWorst;
}
BENCHMARK(BM_SixteenWarpUnits)->Iterations(1)->Unit(benchmark::kMillisecond);

// One unit's seek at a voice start (not spread over blocks).
void BM_WarpStart(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    orvl::WarpStretch w(kRate);
    for (auto _ : state) {
        w.start(1.0f, 1.5, w.seekFrames());
        benchmark::DoNotOptimize(w.outputs[0].data());
    }
}
BENCHMARK(BM_WarpStart)->Unit(benchmark::kMicrosecond);

// The stretcher's transform alone: one forward and one inverse of its size.
void BM_RealFft(benchmark::State& state) {
    orvl::ScopedFlushToZero ftz;
    int const n = static_cast<int>(state.range(0));
    orvl::RealFft fft(n);
    std::vector<float> x(static_cast<std::size_t>(n)), back(static_cast<std::size_t>(n));
    std::uint32_t seed = 1;
    for (auto& v : x) {
        seed = seed * 1664525u + 1013904223u;
        v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    }
    std::vector<std::complex<float>> bins(static_cast<std::size_t>(n / 2));
    for (auto _ : state) {
        fft.forward(x.data(), bins.data());
        fft.inverse(bins.data(), back.data());
        benchmark::DoNotOptimize(back.data());
    }
}
BENCHMARK(BM_RealFft)->Arg(8192)->Unit(benchmark::kMicrosecond);

// ---- quality -------------------------------------------------------------

using Mono = std::vector<float>;

// The stretcher offline: seek with the first input, one process, one flush, latency dropped.
Mono viaStretch(Mono const& in, double ratio, double semitones) {
    orvl::Stretch s;
    s.configure(1, static_cast<int>(kRate * 0.12), static_cast<int>(kRate * 0.03), false);
    s.setTransposeSemitones(static_cast<float>(semitones));
    int const f = static_cast<int>(in.size()), n = static_cast<int>(std::llround(ratio * f));
    int const inLat = s.inputLatency(), outLat = s.outputLatency();
    Mono body(in.begin() + inLat, in.end()), out(static_cast<std::size_t>(n + outLat), 0.0f);
    body.resize(static_cast<std::size_t>(f), 0.0f);
    float const* lead[1] = {in.data()};
    float const* b[1] = {body.data()};
    float* o[1] = {out.data()};
    s.seek(lead, inLat, static_cast<double>(f) / n);
    s.process(b, f, o, n);
    float* t[1] = {out.data() + n};
    s.flush(t, outLat);
    return Mono(out.begin() + outLat, out.end());
}

// Plain overlap-add: Hann grains of the same block at the same synthesis hop,
// each read around its input position and resampled by the transposition.
Mono viaOverlapAdd(Mono const& in, double ratio, double semitones) {
    int const block = static_cast<int>(kRate * 0.12), hop = static_cast<int>(kRate * 0.03);
    double const factor = std::exp2(semitones / 12.0);
    int const n = static_cast<int>(std::llround(ratio * static_cast<double>(in.size())));
    Mono out(static_cast<std::size_t>(n + block), 0.0f), wsum(out.size(), 0.0f);
    auto at = [&](double p) {
        if (p < 0.0) return 0.0f;
        auto const i = static_cast<std::size_t>(p);
        if (i + 1 >= in.size()) return 0.0f;
        float const fr = static_cast<float>(p - static_cast<double>(i));
        return in[i] + fr * (in[i + 1] - in[i]);
    };
    for (int start = -block; start < n; start += hop) {
        double const centreIn = (start + block / 2) / ratio;
        for (int j = 0; j < block; ++j) {
            int const o = start + j;
            if (o < 0 || o >= n) continue;
            float const w = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * kPi * j / block));
            out[static_cast<std::size_t>(o)] += w * at(centreIn + (j - block / 2) * factor);
            wsum[static_cast<std::size_t>(o)] += w;
        }
    }
    for (int o = 0; o < n; ++o) out[static_cast<std::size_t>(o)] /= std::max(wsum[static_cast<std::size_t>(o)], 1e-3f);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

double frequency(Mono const& v, int from, int to) {
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int t = std::max(from, 1); t < to; ++t) {
        float const a = v[static_cast<std::size_t>(t - 1)], b = v[static_cast<std::size_t>(t)];
        if (a < 0.0f && b >= 0.0f) {
            double const x = t - 1 + a / static_cast<double>(a - b);
            if (first < 0.0) first = x;
            else ++count;
            last = x;
        }
    }
    return count > 0 ? count * kRate / (last - first) : 0.0;
}

std::vector<double> levels(Mono const& v, int win, int from, int to) {
    std::vector<double> out;
    for (int t = from; t + win <= to; t += win / 4) {
        double e = 0.0;
        for (int j = 0; j < win; ++j) e += static_cast<double>(v[static_cast<std::size_t>(t + j)]) * v[static_cast<std::size_t>(t + j)];
        out.push_back(std::sqrt(e / win));
    }
    return out;
}

using Method = Mono (*)(Mono const&, double, double);

void quality(benchmark::State& state, Method method) {
    orvl::ScopedFlushToZero ftz;
    double pitch = 0.0, flutter = 0.0, spread = 0.0;
    for (auto _ : state) {
        // Pitch: 440 Hz moved by several intervals, at ratio 1 and 1.5.
        pitch = 0.0;
        int cases = 0;
        for (double ratio : {1.0, 1.5})
            for (double semis : {-12.0, -5.0, 3.5, 7.0, 12.0}) {
                auto const out = method(sine(440.0, 48000), ratio, semis);
                int const n = static_cast<int>(out.size());
                double const got = frequency(out, n / 4, 3 * n / 4);
                pitch += std::fabs(1200.0 * std::log2(got / (440.0 * std::exp2(semis / 12.0))));
                ++cases;
            }
        pitch /= cases;
        // Flutter: two tones stretched by 1.37; they beat at 100 Hz, so each
        // 10 ms window holds one whole beat and a clean result reads flat.
        {
            auto in = sine(440.0, 96000);
            auto const b = sine(540.0, 96000, 0.3f);
            for (std::size_t t = 0; t < in.size(); ++t) in[t] += b[t];
            auto const out = method(in, 1.37, 0.0);
            int const n = static_cast<int>(out.size());
            auto const l = levels(out, 480, n / 4, 3 * n / 4);
            auto const [lo, hi] = std::minmax_element(l.begin(), l.end());
            flutter = 20.0 * std::log10(*hi / std::max(*lo, 1e-9));
        }
        // Transient spread: noise starting at 0.5 s, stretched by 2 (noise, so
        // that no tone happens to cancel itself in the overlap-add).
        {
            Mono in(48000, 0.0f);
            std::uint32_t seed = 12345;
            for (std::size_t t = 24000; t < in.size(); ++t) {
                seed = seed * 1664525u + 1013904223u;
                in[t] = 0.3f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
            }
            auto const out = method(in, 2.0, 0.0);
            // 10 ms windows: short enough to see the rise, long enough that
            // noise reads steady. Each method's own steady level: the median
            // of the second half.
            auto const l = levels(out, 480, 0, static_cast<int>(out.size()));
            std::vector<double> tail(l.begin() + static_cast<std::ptrdiff_t>(l.size() / 2), l.end());
            auto const at = tail.begin() + static_cast<std::ptrdiff_t>(tail.size() / 2);
            std::nth_element(tail.begin(), at, tail.end());
            double const top = *at;
            int a = -1, b = -1;
            for (std::size_t i = 0; i < l.size(); ++i) {
                if (a < 0 && l[i] >= 0.1 * top) a = static_cast<int>(i);
                if (b < 0 && l[i] >= 0.9 * top) b = static_cast<int>(i);
            }
            spread = (b - a) * 120 / kRate * 1000.0;
        }
    }
    state.counters["pitch_err_cents"] = pitch;
    state.counters["level_flutter_db"] = flutter;
    state.counters["transient_spread_ms"] = spread;
}
BENCHMARK_CAPTURE(quality, stretcher, &viaStretch)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(quality, overlap_add, &viaOverlapAdd)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
