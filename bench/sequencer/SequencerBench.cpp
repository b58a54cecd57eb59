// The cost of one audio block of playback on a dense sequence: 128 tracks,
// 100,000 notes and automation, 256 frames at 48 kHz (a 5.33 ms block).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "model/Project.h"
#include "platform/MidiOut.h"
#include "plugins/FxCatalog.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/MidiSink.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"

using namespace orvl;

namespace {

// Stands in for the sampler: counts what reaches it.
class CountingSink final : public EventSink {
public:
    void noteOn(Track const&, Program const*, NoteEvent const& n) override { count += n.v; }
    void noteOff(Track const&, Program const*, unsigned short n) override { count += n; }
    void setEventFrame(unsigned f) override { count += f; }
    std::uint64_t count = 0;
};

class CountingMidiOut final : public MidiOut {
public:
    void send(int, MidiMessage const& m) override { count += m.data1; }
    void sendRaw(int, unsigned char const*, int n) override { count += static_cast<unsigned>(n); }
    void sendRawAt(int, unsigned char const*, int n, unsigned long) override { count += static_cast<unsigned>(n); }
    std::uint64_t count = 0;
};

char const* const kBenchFx = "bench.fx";

struct DenseProject {
    Project project;
    std::uint32_t sequenceId = 0;

    DenseProject() {
        if (!FxCatalog::get().find(kBenchFx)) {
            auto fx = std::make_unique<FxPlugin>();
            fx->id = kBenchFx;
            fx->params.resize(8);
            for (std::uint32_t i = 0; i < 8; ++i)
                fx->params[i].id = 100 + i;
            FxCatalog::get().effects.push_back(std::move(fx));
        }
        std::mt19937 rng(42);
        auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        project.bpm = 120;
        std::uint32_t programs[8];
        for (std::uint32_t& id : programs) {
            Program& p = project.addProgram("Kit", ProgramType::Drum);
            p.fx[0].id = kBenchFx;
            for (std::uint32_t i = 0; i < 8; ++i)
                p.fx[0].set(100 + i, 0.5);
            id = p.id;
        }
        Sequence& s = project.addSequence("Dense");
        s.bars = 8;
        s.loopEnd = 8;
        int const length = 8 * 3840;
        for (int t = 0; t < 128; ++t) {
            Track& track = s.tracks.emplace_back();
            track.id = project.newId();
            track.program = programs[t % 8];
            track.type = t % 16 == 15 ? 2 : 0;  // some MIDI tracks
            int const notes = t < 32 ? 782 : 781;  // 100,000 in all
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
                int const kind = uniform(0, 3);
                e.p = kind == 0 ? 74u : kind == 1 ? 0x6000u + static_cast<std::uint32_t>(uniform(0, 7)) : kind == 2 ? 0x100u : 0x1000000u | (15u << 18);
                e.v = static_cast<float>(uniform(0, 100)) / 100.0f;
                track.automation.push_back(e);
            }
        }
        sequenceId = s.id;
    }
};

void runBlocks(benchmark::State& state, bool withIndex) {
    DenseProject dense;
    CountingSink sampler;
    CountingMidiOut out;
    MidiSink midi;
    midi.mode = MidiSink::kAlways;
    midi.out = &out;
    AutomationSink automation;
    automation.project = &dense.project;
    std::uint64_t changes = 0;
    automation.changedHook = [&changes](Track const&, AutoEvent const&) { ++changes; };
    automation.midiHook = [&changes](Track const&, int, int v) { changes += static_cast<unsigned>(v); };
    RoutingSink routing;
    routing.sinks = {&sampler, &midi, &automation};

    Sequencer s(dense.project);
    s.defaultSink = &routing;
    if (withIndex) {
        s.index = buildSequencerIndex(dense.project);
        s.indexProject = &dense.project;
    }
    s.setSequence(dense.sequenceId);
    s.playing = true;
    for (auto _ : state)
        s.process(256, 48000, routing);
    benchmark::DoNotOptimize(sampler.count);
    benchmark::DoNotOptimize(out.count);
    state.counters["pending"] = static_cast<double>(s.pending.size());
}

void BM_ProcessDenseBlock(benchmark::State& state) { runBlocks(state, true); }
void BM_ProcessDenseBlockWithoutIndex(benchmark::State& state) { runBlocks(state, false); }

}  // namespace

BENCHMARK(BM_ProcessDenseBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessDenseBlockWithoutIndex)->Unit(benchmark::kMicrosecond);
