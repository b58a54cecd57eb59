// The Demucs v4 separator with the generated complete model (533 tensors of
// the trained network's shapes): a whole separation of 30 s of stereo (five
// segments of 7.8 s) on 1, 3 and 4 threads (ctest's moment takes 1 s of
// audio, one segment).
//
// Goal: at most 1.2 s per second of stereo audio on 3 threads ("s/s" below,
// of wall-clock time). "CPU" is the whole process's time, every worker
// thread's included; "peak_MB" the process's peak resident memory during the
// run (the model's 170 MB included). The separator writes its profile line
// (the kernels' and the stages' shares) to the error stream after the first
// segment and after the run. The workers' request for background priority is
// granted without changing the scheduling, so the figures are of the
// arithmetic, not of what else the shared machine runs at the moment.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "DemucsModelFiles.h"
#include "platform/ThreadPolicy.h"
#include "stems/DemucsSeparator.h"

namespace {

// 30 s; 1 s when ORVL_BENCH_SHORT is set (ctest's run, bench/stems/CMakeLists.txt).
double seconds() { return std::getenv("ORVL_BENCH_SHORT") ? 1.0 : 30.0; }

std::unique_ptr<orvl::StemSeparator>& separator() {
    static std::unique_ptr<orvl::StemSeparator> sep = [] {
        orvl::prio::schedulerHook() = [](pthread_t, int, sched_param const*) { return 0; };
        auto s = orvl::makeDemucsSeparator();
        std::string error;
        if (!s->load(orvl::test::demucsModelPath(4), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::abort();
        }
        return s;
    }();
    return sep;
}

// The kernel's peak resident set (VmHWM) starts again from what is resident now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0.0;
}

void BM_DemucsSeparation(benchmark::State& state) {
    auto& sep = separator();
    std::size_t const frames = static_cast<std::size_t>(seconds() * 44100.0);
    orvl::SampleAudio in;
    in.channels = 2;
    in.data.resize(2 * frames);
    std::uint32_t noise = 7;
    for (std::size_t f = 0; f < frames; ++f) {
        double const t = static_cast<double>(f) / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        double const n = 0.05 * (static_cast<double>(noise >> 8) / 8388608.0 - 1.0);
        in.data[2 * f] = static_cast<float>(0.3 * std::sin(2 * M_PI * 110.0 * t) + 0.2 * std::sin(2 * M_PI * 1870.0 * t) + n);
        in.data[2 * f + 1] = static_cast<float>(0.3 * std::sin(2 * M_PI * 165.0 * t) + n);
    }
    std::array<orvl::SampleAudio, 4> out;
    int const threads = static_cast<int>(state.range(0));
    double peak = 0.0;
    for (auto _ : state) {
        resetPeak();
        bool const ok = sep->separate(in, out, {true, true, true, true}, {}, threads);
        peak = std::max(peak, peakMegabytes());
        if (!ok)
            state.SkipWithError("the separation failed");
        benchmark::DoNotOptimize(out[0].data.data());
    }
    // Seconds taken per second of audio.
    state.counters["s/s"] = benchmark::Counter(seconds(), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peak;
}
BENCHMARK(BM_DemucsSeparation)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kSecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
