// Replacing the running project with the large one while the engine runs:
// how long the audio side waits for the engine mutex meanwhile. A block of
// 256 frames at 48 kHz lasts 5.33 ms; the replacement must stay well inside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

using namespace orvl;

namespace {

void BM_ReplaceLargeProject(benchmark::State& state) {
    test::TempRoots roots;
    Project project = test::largeProject({}, newProject());
    Project const next = test::largeProject({}, newProject());
    App app(project);
    app.startAsyncEngine();
    app.publish();

    // Stands in for the audio thread: takes the engine mutex as each block does.
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> maxWaitNs{0};
    std::thread audio([&] {
        while (!stop.load(std::memory_order_relaxed)) {
            auto const t0 = std::chrono::steady_clock::now();
            app.locks().engineMutex.lock();
            auto const waited = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - t0)
                                    .count();
            app.locks().engineMutex.unlock();
            std::int64_t seen = maxWaitNs.load(std::memory_order_relaxed);
            while (waited > seen && !maxWaitNs.compare_exchange_weak(seen, waited)) {
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    app.locks().longHolds.store(0);
    app.locks().swapMaxUs.store(0);
    for (auto _ : state) {
        state.PauseTiming();
        Project copy = next;
        state.ResumeTiming();
        App::Lock hold(app.locks());
        app.files.replaceProject(std::move(copy), AudioPool{});
    }
    stop = true;
    audio.join();
    state.counters["audioWaitMaxMs"] = static_cast<double>(maxWaitNs.load()) / 1e6;
    state.counters["swapMaxMs"] = static_cast<double>(app.locks().swapMaxUs.load()) / 1000.0;
    state.counters["holdsOver2ms"] = static_cast<double>(app.locks().longHolds.load());
}

}  // namespace

BENCHMARK(BM_ReplaceLargeProject)->Unit(benchmark::kMillisecond)->Iterations(10);
