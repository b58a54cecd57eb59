// The App's hand-off and its audio pass: publishing the large project (the
// copy outside the engine mutex, the swap inside it), and one pass of
// advance() on a dense sequence against the sequencer's process() alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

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

// 128 tracks, 100,000 notes, automation on every track.
Project denseProject() {
    Project p;
    p.bpm = 120;
    std::mt19937 rng(42);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::uint32_t programs[8];
    for (std::uint32_t& id : programs)
        id = p.addProgram("Kit", ProgramType::Drum).id;
    Sequence& s = p.addSequence("Dense");
    s.bars = 8;
    s.loopEnd = 8;
    int const length = 8 * 3840;
    for (int t = 0; t < 128; ++t) {
        Track& track = s.tracks.emplace_back();
        track.id = p.newId();
        track.program = programs[t % 8];
        track.type = t % 16 == 15 ? 2 : 0;
        int const notes = t < 32 ? 782 : 781;
        for (int n = 0; n < notes; ++n) {
            NoteEvent e;
            e.t = static_cast<std::uint32_t>(uniform(0, length / 10 - 1)) * 10;
            e.n = static_cast<std::uint16_t>(uniform(0, 15));
            e.v = static_cast<std::uint8_t>(uniform(1, 127));
            e.d = static_cast<std::uint32_t>(uniform(1, 24)) * 10;
            track.events.push_back(e);
        }
        for (int a = 0; a < 32; ++a) {
            AutoEvent e;
            e.t = static_cast<std::uint32_t>(a * length / 32);
            e.p = a % 2 ? 74u : autotarget::kTrackSolo;
            e.v = static_cast<float>(uniform(0, 100)) / 100.0f;
            track.automation.push_back(e);
        }
    }
    return p;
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
    Project project = denseProject();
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
