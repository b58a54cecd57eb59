// One segment (343,980 samples, 7.8 s of stereo) through the Demucs v3
// network with the generated complete v3 model (395 tensors of the network's
// shapes), on 1 and 3 kernel threads (ctest's moment runs 3 only). Nothing in
// the program selects this model kind, so there is no goal: the figures are
// for the record. "s/s" is wall-clock seconds per second of audio, "CPU" the
// whole process's time.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DemucsModelFiles.h"
#include "stems/DemucsV3Forward.h"
#include "stems/DemucsV3Loader.h"
#include "stems/kernels/ThreadPool.h"

namespace {

demucs_v3::demucs_v3_model const& model() {
    static std::unique_ptr<demucs_v3::demucs_v3_model> const m = [] {
        auto loaded = std::make_unique<demucs_v3::demucs_v3_model>();
        if (!demucs_v3::load_demucs_v3_model(orvl::test::demucsV3ModelPath(), loaded.get())) {
            std::fprintf(stderr, "the generated v3 model does not load\n");
            std::abort();
        }
        return loaded;
    }();
    return *m;
}

void BM_DemucsV3Segment(benchmark::State& state) {
    demucs_v3::demucs_v3_model const& m = model();
    demucs::ThreadPool::get().configure(static_cast<int>(state.range(0)), {});
    demucs_v3::demucs_v3_segment_buffers buffers(2, 343980, 4);
    demucs::stft_buffers stft(buffers.padded_length);
    std::uint32_t noise = 7;
    for (long t = 0; t < buffers.segment_length; ++t) {
        double const s = static_cast<double>(t) / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        double const n = 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        buffers.mix(0, t) = static_cast<float>(0.3 * std::sin(2 * M_PI * 110.0 * s) + n);
        buffers.mix(1, t) = static_cast<float>(0.3 * std::sin(2 * M_PI * 165.0 * s) + 0.1 * std::sin(2 * M_PI * 1870.0 * s) + n);
    }
    for (auto _ : state) {
        demucs_v3::model_v3_inference(m, buffers, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
        benchmark::DoNotOptimize(buffers.sources_out.data());
    }
    state.counters["s/s"] = benchmark::Counter(343980.0 / 44100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
    demucs::ThreadPool::get().configure(1, {});
}

void threadCounts(benchmark::internal::Benchmark* b) {
    if (!std::getenv("ORVL_BENCH_SHORT"))
        b->Arg(1);
    b->Arg(3);
}

BENCHMARK(BM_DemucsV3Segment)->Apply(threadCounts)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
