// One segment (343,980 samples, 7.8 s of stereo) through the Demucs v4
// network with the generated complete 4-source model, on 1 and 3 kernel
// threads (ctest's moment runs 3 only): the forward pass alone, which
// bench/stems/compare.sh sets beside PyTorch running the same network with the
// same weights. "s/s" is wall-clock seconds per second of audio, "CPU" the
// whole process's time; the counters named by kind of operation are a pass's
// seconds in that kind on the calling thread (the separator's profile line),
// work outside any timed operation in none of them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "DemucsModelFiles.h"
#include "stems/DemucsForward.h"
#include "stems/DemucsLoader.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ThreadPool.h"

namespace {

demucs::demucs_model const& model() {
    static std::unique_ptr<demucs::demucs_model> const m = [] {
        auto loaded = std::make_unique<demucs::demucs_model>();
        if (!demucs::load_demucs_model(orvl::test::demucsModelPath(4), loaded.get())) {
            std::fprintf(stderr, "the generated v4 model does not load\n");
            std::abort();
        }
        return loaded;
    }();
    return *m;
}

void BM_DemucsV4Segment(benchmark::State& state) {
    demucs::demucs_model const& m = model();
    demucs::ThreadPool::get().configure(static_cast<int>(state.range(0)), {});
    demucs::demucs_segment_buffers buffers(343980, 4);
    demucs::stft_buffers stft(buffers.padded_length);
    std::uint32_t noise = 7;
    for (long t = 0; t < buffers.segment_length; ++t) {
        double const s = static_cast<double>(t) / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        double const n = 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        buffers.mix(0, t) = static_cast<float>(0.3 * std::sin(2 * M_PI * 110.0 * s) + n);
        buffers.mix(1, t) = static_cast<float>(0.3 * std::sin(2 * M_PI * 165.0 * s) + 0.1 * std::sin(2 * M_PI * 1870.0 * s) + n);
    }
    // One pass untimed: the separator's buffers serve every segment after its
    // first, so a later segment is what a separation mostly runs.
    demucs::model_inference(m, buffers, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
    for (auto& kind : demucs::prof::ns)
        kind = 0;
    for (auto _ : state) {
        demucs::model_inference(m, buffers, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
        benchmark::DoNotOptimize(buffers.sources_out.data());
    }
    state.counters["s/s"] = benchmark::Counter(343980.0 / 44100.0, benchmark::Counter::kIsIterationInvariantRate |
                                                                       benchmark::Counter::kInvert);
    for (int k = 0; k < demucs::prof::kKinds; ++k)
        state.counters[demucs::prof::kNames[k]] =
            static_cast<double>(demucs::prof::ns[k].load()) * 1e-9 / static_cast<double>(state.iterations());
    demucs::ThreadPool::get().configure(1, {});
}

void threadCounts(benchmark::internal::Benchmark* b) {
    if (!std::getenv("ORVL_BENCH_SHORT"))
        b->Arg(1);
    b->Arg(3);
}

BENCHMARK(BM_DemucsV4Segment)->Apply(threadCounts)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
