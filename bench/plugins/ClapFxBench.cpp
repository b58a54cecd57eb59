// What the host adds around a plug-in's own work: a 256-frame block of the
// Utility effect through ClapFx against the plug-in's process call alone,
// and preparing a full event queue queued in reverse time order.

#include <benchmark/benchmark.h>

#include <vector>

#include "plugins/ClapFx.h"
#include "plugins/FxCatalog.h"
#include "platform/FlushToZero.h"

namespace {

using namespace orvl;

constexpr int kFrames = 256;

FxPlugin const& utility() { return *FxCatalog::get().find("orvelin.utility"); }

void ClapFxProcessUtility(benchmark::State& state) {
    ScopedFlushToZero ftz;
    auto fx = ClapFx::create(utility(), 48000, kFrames);
    std::vector<float> l(kFrames, 0.25f), r(kFrames, -0.25f);
    for (auto _ : state) {
        fx->process(l.data(), r.data(), kFrames, SongPos{}, nullptr, nullptr);
        benchmark::DoNotOptimize(l.data());
    }
}
BENCHMARK(ClapFxProcessUtility);

// The plug-in's own process call on the same instance, for the difference.
void UtilityProcessCallOnly(benchmark::State& state) {
    ScopedFlushToZero ftz;
    auto fx = ClapFx::create(utility(), 48000, kFrames);
    std::vector<float> l(kFrames, 0.25f), r(kFrames, -0.25f), outL(kFrames), outR(kFrames);
    fx->process(l.data(), r.data(), kFrames, SongPos{}, nullptr, nullptr);  // starts processing
    clap_event_transport_t const t = transportFor(SongPos{});
    ClapEvents none(16);
    AudioCallMark mark;
    for (auto _ : state) {
        processPlugin(fx->instance, l.data(), r.data(), outL.data(), outR.data(), kFrames, none.list(), t, -1, false,
                      nullptr, nullptr, 0, 2, 2, fx->ports.get());
        benchmark::DoNotOptimize(outL.data());
    }
}
BENCHMARK(UtilityProcessCallOnly);

// 896 events (the most a 1024-slot queue takes) queued latest first.
void PrepareFullQueueInReverseOrder(benchmark::State& state) {
    ClapEvents q(1024);
    for (auto _ : state) {
        state.PauseTiming();
        q.clear();
        for (int i = 0; i < 896; ++i) {
            auto const frame = static_cast<std::uint32_t>(895 - i) % kFrames;
            if (i % 2)
                q.noteOn(i % 128, 1.0f, frame);
            else
                q.setValue(static_cast<std::uint32_t>(i), 0.5);
        }
        state.ResumeTiming();
        q.prepare(kFrames);
        benchmark::DoNotOptimize(q.size());
    }
}
BENCHMARK(PrepareFullQueueInReverseOrder)->Unit(benchmark::kMicrosecond);

}  // namespace
