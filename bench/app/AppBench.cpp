// The App's hand-off and its audio pass: publishing the large project (the
// copy outside the engine mutex, the swap inside it), and one pass of
// advance() on a dense sequence against the sequencer's process() alone.

#include <benchmark/benchmark.h>

#include <memory>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"

using namespace orvl;

namespace {

void BM_PublishLargeProject(benchmark::State& state) {
    test::TempRoots roots;
    Project project = test::largeProject();
    App app(project);
    app.startAsyncEngine();
    std::uint64_t copyMax = 0;
    std::uint64_t swapMax = 0;
    for (auto _ : state) {
        app.publish();
        copyMax = std::max(copyMax, app.locks().copyMaxUs.exchange(0));
        swapMax = std::max(swapMax, app.locks().swapMaxUs.exchange(0));
        app.advance(32, 48000);  // lets the retired pool maps go
        app.writeStatus();
        app.flushToEngine();
    }
    state.counters["copyMaxMs"] = static_cast<double>(copyMax) / 1000.0;
    state.counters["swapMaxMs"] = static_cast<double>(swapMax) / 1000.0;
}

class NullMidiOut final : public MidiOut {
public:
    void send(int, MidiMessage const& m) override { count += m.data1; }
    void sendRaw(int, unsigned char const*, int n) override { count += static_cast<unsigned>(n); }
    void sendRawAt(int, unsigned char const*, int n, unsigned long) override { count += static_cast<unsigned>(n); }
    std::uint64_t count = 0;
};

struct PlayingApp {
    test::TempRoots roots;
    Project project = test::denseProject();
    NullMidiOut out;
    App app{project};

    PlayingApp() {
        app.midiOut().setDevice(&out);
        app.startAsyncEngine();
        app.publish();
        app.transportPlay();
        app.advance(256, 48000);  // runs the play command
        app.applyEngineEvents();
    }
};

void BM_AdvanceDenseBlock(benchmark::State& state) {
    PlayingApp p;
    tAudioThread = true;
    for (auto _ : state) {
        p.app.advance(256, 48000);
        state.PauseTiming();
        p.app.applyEngineEvents();  // the UI drains what the pass posted
        state.ResumeTiming();
    }
    tAudioThread = false;
    benchmark::DoNotOptimize(p.out.count);
}

void BM_SequencerAloneDenseBlock(benchmark::State& state) {
    PlayingApp p;
    tAudioThread = true;
    for (auto _ : state) {
        p.app.sequencer().process(256, 48000, p.app.routing());
        state.PauseTiming();
        p.app.applyEngineEvents();
        state.ResumeTiming();
    }
    tAudioThread = false;
    benchmark::DoNotOptimize(p.out.count);
}

}  // namespace

BENCHMARK(BM_PublishLargeProject)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_AdvanceDenseBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequencerAloneDenseBlock)->Unit(benchmark::kMicrosecond);
