// The sample editor on a ten-minute stereo sample: one frame drawn at the
// widest and the deepest zoom, and the transient chop that runs at every turn
// of the threshold.

#include <benchmark/benchmark.h>

#include <cmath>

#include "screens/sample/SampleEditDraw.h"
#include "screens/sample/SliceCompute.h"
#include "ui/Fonts.h"

namespace {

constexpr std::uint32_t kRate = 48000;
// 28,800,000 frames, which as stereo floats take about 230 MB. The ull suffix keeps the product in
// 64 bits if the length is raised.
constexpr std::uint64_t kFrames = 10ull * 60 * kRate;

orvl::SampleAudio tenMinutes() {
    orvl::SampleAudio a;
    a.rate = kRate;
    a.channels = 2;
    a.data.resize(kFrames * 2);
    std::uint32_t noise = 12345;
    for (std::uint64_t f = 0; f < kFrames; ++f) {
        // A hit every half second that decays, over a little noise.
        double const env = std::exp(-static_cast<double>(f % (kRate / 2)) / 2000.0);
        // The unsigned product wraps modulo 2^32 by definition, and the fixed seed gives the same
        // sample in each run.
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give 0 up to just under 1, so n lies between -0.5 and
        // 0.5 and adds at most 0.005 to the signal.
        float const n = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        // The envelope is 1 at a hit, about 0.37 after 2,000 frames and close to zero when the
        // next hit comes at 24,000.
        a.data[f * 2] = static_cast<float>(env * std::sin(f * 0.05)) + 0.01f * n;
        a.data[f * 2 + 1] = static_cast<float>(env * std::sin(f * 0.031)) - 0.01f * n;
    }
    return a;
}

struct Editor {
    orvl::Project project;
    orvl::AudioPool pool;
    // Members are initialised in the order they are declared, so project and pool have to stand
    // before nav, which is built from them.
    orvl::SampleEditNav nav{project, pool};
    Editor() {
        std::uint32_t const id = orvl::registerSample(project, pool, tenMinutes(), "Ten Minutes");
        nav.setSample(id);
    }
};

Editor& editor() {
    // Built at the first call and shared by both benchmarks, so the long sample is generated once.
    // Whatever one benchmark sets in it stays set for the other.
    static Editor e;
    return e;
}

void BM_SampleEditDraw(benchmark::State& state) {
    orvl::fonts::installBundledFonts();
    Editor& e = editor();
    // View settings are written before the loop because the editor is shared between runs and
    // still holds those of the run before.
    e.nav.mode = 0;
    e.nav.zoom = static_cast<int>(state.range(0));
    e.nav.setStart(kFrames / 3);
    juce::Image img(juce::Image::RGB, 320, 240, true);
    for (auto _ : state) {
        juce::Graphics g(img);
        orvl::drawSampleEdit(g, e.nav, e.project, 320, 240, false, false, false, kFrames / 2.0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleEditDraw)->Arg(0)->Arg(59)->Unit(benchmark::kMillisecond);

void BM_TransientChop(benchmark::State& state) {
    Editor& e = editor();
    // Both lookups are dereferenced unchecked; they rely on the editor's constructor having
    // registered this sample in project and pool.
    orvl::Sample& s = *e.project.findSample(e.nav.sampleId);
    orvl::SampleAudio const& audio = *e.pool.get(e.nav.sampleId);
    s.chop = 0;
    s.chopDb = -24.0f;
    for (auto _ : state) {
        orvl::computeSlices(s, audio, 120.0);
        benchmark::DoNotOptimize(s.slices.size());
    }
    // The sample has 1,200 hits, two a second for 600 seconds, a figure to hold this count
    // against.
    state.counters["slices"] = static_cast<double>(s.slices.size());
}
BENCHMARK(BM_TransientChop)->Unit(benchmark::kMillisecond);

}  // namespace
