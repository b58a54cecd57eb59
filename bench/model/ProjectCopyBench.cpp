// The project is copied whole for every undo step and every publish to the
// audio side: how long a large one takes.
#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "model/EngineCopy.h"

namespace {

orvl::Project const& large() {
    static orvl::Project const project = orvl::test::largeProject();
    return project;
}

void BM_CopyLargeProject(benchmark::State& state) {
    orvl::Project const& source = large();
    for (auto _ : state) {
        orvl::Project copy = source;
        benchmark::DoNotOptimize(copy.lastId);
    }
}
BENCHMARK(BM_CopyLargeProject)->Unit(benchmark::kMillisecond);

// Assigning over a project kept from the last round reuses its lists' memory,
// so no page is touched for the first time.
void BM_AssignOverKeptCopy(benchmark::State& state) {
    orvl::Project const& source = large();
    orvl::Project kept = source;
    for (auto _ : state) {
        kept = source;
        benchmark::DoNotOptimize(kept.lastId);
    }
}
BENCHMARK(BM_AssignOverKeptCopy)->Unit(benchmark::kMillisecond);

void BM_CopyNewProject(benchmark::State& state) {
    orvl::Project const source;
    for (auto _ : state) {
        orvl::Project copy = source;
        benchmark::DoNotOptimize(copy.lastId);
    }
}
BENCHMARK(BM_CopyNewProject)->Unit(benchmark::kMicrosecond);

// The hand-off to the audio side: a copy whose pads get buffers of their own.
void BM_EngineCopyLargeProject(benchmark::State& state) {
    orvl::Project const& source = large();
    for (auto _ : state) {
        orvl::Project copy = orvl::engineCopyOf(source);
        benchmark::DoNotOptimize(copy.lastId);
    }
}
BENCHMARK(BM_EngineCopyLargeProject)->Unit(benchmark::kMillisecond);

}  // namespace
