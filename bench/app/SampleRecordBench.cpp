// The audio side of sampling: one 256-frame input period fed while a take
// records (the goal: under 2 % of the 5.33 ms period at 48 kHz, shown as
// periodShare in percent), and a recall of 25 seconds while a paced feed
// runs, with the feed's longest wait for the engine mutex (the recall's
// longest hold) as waitMaxUs.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

using namespace orvl;

namespace {

constexpr unsigned kRate = 48000;
constexpr int kPeriod = 256;

void BM_FeedInputRecording(benchmark::State& state) {
    test::TempRoots roots;
    Project project = newProject();
    App app(project);
    app.engine().engineRate = kRate;
    app.engine().sizeInputHistory();
    app.sampling.recorder().setRate(kRate);
    app.sampleRecArmed = true;
    app.sampling.recorder().start(0);
    app.sendParams();
    std::vector<float> l(kPeriod, 0.25f), r(kPeriod, -0.25f);
    int periods = 0;
    for (auto _ : state) {
        app.engine().feedInput(0, l.data(), r.data(), kPeriod);
        if (++periods == 1024) {  // the UI's drain, outside the measure
            state.PauseTiming();
            app.sampling.recorder().drain();
            app.sampling.recorder().reset();
            app.sampling.recorder().start(0);
            periods = 0;
            state.ResumeTiming();
        }
    }
    double const periodSeconds = static_cast<double>(kPeriod) / kRate;
    state.counters["periodShare"] = benchmark::Counter(periodSeconds / 100.0,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_FeedInputRecording);

void BM_RecallWhileFeeding(benchmark::State& state) {
    test::TempRoots roots;
    Project project = newProject();
    Program& kit = project.addProgram("Kit", ProgramType::Drum);
    Sequence& s = project.addSequence("Seq");
    Track& t = s.tracks.emplace_back();
    t.id = project.newId();
    t.program = kit.id;
    App app(project);
    app.engine().engineRate = kRate;
    app.engine().sizeInputHistory();
    app.play.armTrack(s.id, 0);
    app.sendParams();
    std::vector<float> l(kPeriod, 0.25f), r(kPeriod, -0.25f);
    for (unsigned i = 0; i < 26 * kRate / kPeriod; ++i)
        app.engine().feedInput(0, l.data(), r.data(), kPeriod);
    std::atomic<bool> running{true};
    std::thread feed([&] {
        tAudioThread = true;
        while (running.load(std::memory_order_acquire)) {
            app.engine().feedInput(0, l.data(), r.data(), kPeriod);
            std::this_thread::sleep_for(std::chrono::microseconds(1000000 * kPeriod / kRate));
        }
    });
    app.locks().renderWaitMaxUs = 0;
    for (auto _ : state) {
        app.sampling.recall();
        state.PauseTiming();
        {
            App::Lock edit(app.locks());
            app.project().programs.front().pads[0].layers.clear();
            app.project().samples.clear();
            app.pool() = AudioPool();
        }
        state.ResumeTiming();
    }
    running = false;
    feed.join();
    state.counters["waitMaxUs"] = static_cast<double>(app.locks().renderWaitMaxUs.load());
}
BENCHMARK(BM_RecallWhileFeeding)->Unit(benchmark::kMillisecond);

}  // namespace
