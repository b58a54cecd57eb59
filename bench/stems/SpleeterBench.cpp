// The Spleeter model at its full size (a generated file of the trained
// model's shapes: 296 tensors, 16 to 512 channels): one stem network on one
// 512-frame chunk (11.9 s of audio) on 1, 3 and 4 threads, with the
// convolutions' GFLOP/s, and a whole separation of that chunk of stereo.
//
// Goal: a whole separation at most 0.1 s per second of stereo audio on 3
// threads ("s/s" below, of wall-clock time). "CPU" is the whole process's
// time, every pool thread's included. The workers' request for background
// priority is granted without changing the scheduling, so the figures are of
// the arithmetic, not of what else the shared machine runs at the moment.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>

#include "StemModelFiles.h"
#include "TempRoots.h"
#include "platform/ThreadPolicy.h"
#include "stems/SpleeterNet.h"
#include "stems/SpleeterSeparator.h"
#include "stems/kernels/ThreadPool.h"

namespace {

using orvl::spleeter::Tensor;

constexpr std::size_t kChunkSamples = 512 * 1024;
constexpr double kChunkSeconds = static_cast<double>(kChunkSamples) / 44100.0;

struct Model {
    orvl::SpleeterSeparator separator;
    orvl::spleeter::Weights weights;
    Model() {
        orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return 0; };
        orvl::test::TempDir dir;
        std::string const path = (dir / "full.orvlnn").string();
        orvl::test::writeModelFile(path, orvl::test::spleeterModel(orvl::test::fullSpleeterShape(), 5).bytes());
        if (!separator.load(path, nullptr) || !orvl::spleeter::loadWeights(path, weights, nullptr))
            std::abort();
    }
};

Model& model() {
    static Model m;
    return m;
}

// Multiply-adds of one network run on a 512 x 1024 input, times two.
double networkFlops(orvl::spleeter::Net const& net) {
    double macs = 0.0;
    int h = 512, w = 1024;
    for (auto const& l : net.encoder) {
        h /= 2;
        w /= 2;
        macs += static_cast<double>(h) * w * l.kh * l.kw * l.cin * l.cout;
    }
    for (auto const& l : net.decoder) {
        macs += static_cast<double>(h) * w * l.cin * l.kh * l.kw * l.cout;
        h *= 2;
        w *= 2;
    }
    macs += static_cast<double>(h) * w * net.final.kh * net.final.kw * net.final.cin * net.final.cout;
    return 2.0 * macs;
}

Tensor magnitudes() {
    Tensor t;
    t.reset(512, 1024, 2);
    std::uint32_t s = 3;
    for (float& v : t.values) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(s >> 8) / 16777216.0f * 20.0f;
    }
    return t;
}

void BM_SpleeterNetwork(benchmark::State& state) {
    Model& m = model();
    Tensor const in = magnitudes();
    Tensor out;
    // As in a separation, the runs share one scratch; one run untimed first,
    // since every chunk of a separation but its first finds the scratch's
    // pages already there.
    orvl::spleeter::UNetScratch scratch;
    demucs::ThreadPool::get().configure(static_cast<int>(state.range(0)), {});
    orvl::spleeter::runUNet(m.weights.nets[0], in, out, scratch);
    for (auto _ : state) {
        orvl::spleeter::runUNet(m.weights.nets[0], in, out, scratch);
        benchmark::DoNotOptimize(out.values.data());
    }
    state.counters["GFLOP/s"] = benchmark::Counter(networkFlops(m.weights.nets[0]) * 1e-9,
                                                   benchmark::Counter::kIsIterationInvariantRate);
    demucs::ThreadPool::get().configure(1, {});
}
BENCHMARK(BM_SpleeterNetwork)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

void BM_SpleeterSeparation(benchmark::State& state) {
    Model& m = model();
    orvl::SampleAudio in;
    in.channels = 2;
    in.data.resize(2 * kChunkSamples);
    for (std::size_t f = 0; f < kChunkSamples; ++f) {
        double const t = static_cast<double>(f) / 44100.0;
        in.data[2 * f] = static_cast<float>(0.3 * std::sin(2 * M_PI * 110.0 * t) + 0.2 * std::sin(2 * M_PI * 1870.0 * t));
        in.data[2 * f + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 165.0 * t));
    }
    std::array<orvl::SampleAudio, 4> out;
    int const threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        bool const ok = m.separator.separate(in, out, {true, true, true, true}, {}, threads);
        benchmark::DoNotOptimize(ok);
    }
    // Seconds taken per second of audio.
    state.counters["s/s"] = benchmark::Counter(
        kChunkSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SpleeterSeparation)->Arg(3)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
