// One audio pass with every pad held under note repeat, each repeating a
// four-note pad-perform chord at 1/32, while a dense sequence plays.

#include <benchmark/benchmark.h>

#include <memory>

#include "Fixtures.h"
#include "TempRoots.h"
#include "app/App.h"
#include "plugins/NewProject.h"

using namespace orvl;

namespace {

class CountingMidiOut final : public MidiOut {
public:
    void send(int, MidiMessage const& m) override { count += m.data1; }
    void sendRaw(int, unsigned char const*, int n) override { count += static_cast<unsigned>(n); }
    void sendRawAt(int, unsigned char const*, int n, unsigned long) override { count += static_cast<unsigned>(n); }
    std::uint64_t count = 0;
};

// A Main screen for the App: note repeat plays only there (or in pad perform).
struct MainStandIn final : IScreen {
    ScreenId id() const override { return ScreenId(0); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
};

void BM_AdvanceSixteenRepeatingChords(benchmark::State& state) {
    test::TempRoots roots;
    Project project = test::denseProject({}, newProject());
    CountingMidiOut out;
    App app(project);
    app.midiOut().setDevice(&out);
    app.stack.putBase(ScreenId::main, std::make_unique<MainStandIn>());
    app.goTo(ScreenId::main);
    app.ui.noteRepeatRate = 5;  // 1/32: 120 ticks
    app.ui.padUi.noteRepeatOn = true;
    app.startAsyncEngine();
    app.publish();
    app.play.transportPlay();
    app.engine().advance(256, 48000);
    std::array<PadPlayer::PPEntry, 16> chord{};
    for (int n = 0; n < 4; ++n)
        chord[static_cast<std::size_t>(n)] = {static_cast<std::int16_t>(60 + 4 * n), 100, 0.0f};
    for (int pad = 0; pad < 16; ++pad)
        app.pushCmd(App::Cmd([pad, chord](Engine& engine) { engine.pads().ppCommand(pad, chord, 4, -1); }));
    app.engine().advance(256, 48000);
    app.applyEngineEvents();
    tAudioThread = true;
    for (auto _ : state) {
        app.engine().advance(256, 48000);
        state.PauseTiming();
        app.applyEngineEvents();
        state.ResumeTiming();
    }
    tAudioThread = false;
    // Time of a pass as a share of the 256 frames' 5.33 ms, in percent.
    state.counters["blockShare%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 18750.0,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    int held = 0;
    for (PadPlayer::PadHold const& h : app.padPlayer().padHolds())
        held += h.held && h.isPadPerform ? 1 : 0;
    state.counters["heldPads"] = held;
    benchmark::DoNotOptimize(out.count);
}

}  // namespace

BENCHMARK(BM_AdvanceSixteenRepeatingChords)->Unit(benchmark::kMicrosecond);
