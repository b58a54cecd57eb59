// The cost of one audio block of playback on a dense sequence: 128 tracks,
// 100,000 notes and automation, 256 frames at 48 kHz (a 5.33 ms block).

#include <benchmark/benchmark.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "model/Project.h"
#include "platform/MidiOut.h"
#include "sequencer/ApplyAutomation.h"
#include "sequencer/AutomationSink.h"
#include "sequencer/FxSlotTargets.h"
#include "sequencer/MidiSink.h"
#include "sequencer/RoutingSink.h"
#include "sequencer/Sequencer.h"

using namespace orvl;

namespace {

// Stands in for the sampler: counts what reaches it.
class CountingSink final : public EventSink {
public:
    // Adding a field of the event instead of 1 makes the sink read the data it is handed, as a
    // real receiver would.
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

// Used both for the project's effect slots and for the list entry below. The two have to agree, or
// the lookup by name returns no parameters.
char const* const kBenchFx = "bench.fx";

// The effect's parameters, found by name on every call as the plug-in host
// finds them, behind a few other listed effects.
class ListedByName final : public FxTargets {
public:
    // Eight effects without parameters come first, so finding the bench effect by name takes nine
    // string comparisons. Its own parameters have the ids 100 to 107.
    ListedByName() {
        for (int k = 0; k < 8; ++k)
            lists_.push_back({"bench.other." + std::to_string(k), {}});
        std::vector<FxParam> params(8);
        for (std::uint32_t i = 0; i < 8; ++i)
            params[i].id = 100 + i;
        lists_.push_back({kBenchFx, params});
    }
    // The span points into lists_, which is filled in the constructor and left alone afterwards,
    // so it stays valid as long as this object. The loop has to bind by reference, since a span of
    // a copied list would dangle. An unknown effect gives an empty span.
    std::span<FxParam const> params(FxSlot const& slot) const override {
        for (auto const& [id, list] : lists_)
            if (id == slot.id)
                return list;
        return {};
    }
    std::string text(FxSlot const&, FxParam const&, double) const override { return {}; }

private:
    std::vector<std::pair<std::string, std::vector<FxParam>>> lists_;
};

struct DenseProject {
    Project project;
    std::uint32_t sequenceId = 0;
    ListedByName listed;

    DenseProject() {
        // The project has to be filled before its first sequence is asked for, and it must contain
        // at least one.
        project = test::denseProject(kBenchFx);
        sequenceId = project.sequences.front().id;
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
    automation.targets = &dense.listed;
    std::uint64_t changes = 0;
    automation.changedHook = [&changes](Track const&, AutoEvent const&) { ++changes; };
    automation.midiHook = [&changes](Track const&, int, int v) { changes += static_cast<unsigned>(v); };
    RoutingSink routing;
    routing.sinks = {&sampler, &midi, &automation};

    Sequencer s(dense.project);
    s.defaultSink = &routing;
    // With the index, automation finds effect parameters in the table built here from the project
    // and the named list. Without it, automation.targets stays on the list and each lookup
    // compares names. The build happens before the timed loop, so its cost is not in the figure.
    if (withIndex) {
        s.index = buildSequencerIndex(dense.project);
        s.index.fx.build(dense.project, dense.listed);
        automation.targets = &s.index.fx;
        s.indexProject = &dense.project;
    }
    s.setSequence(dense.sequenceId);
    s.playing = true;
    // Playback moves on with the calls, so successive rounds time successive stretches of the
    // sequence and the result is an average over sparse and busy blocks.
    for (auto _ : state)
        s.process(256, 48000, routing);
    benchmark::DoNotOptimize(sampler.count);
    benchmark::DoNotOptimize(out.count);
    state.counters["pending"] = static_cast<double>(s.pending.size());
}

// Program-effect automation as the audio thread applies it, the effect's
// parameters found in the published copy's table or by name.
void applyEffectEvents(benchmark::State& state, bool byTable) {
    DenseProject dense;
    FxSlotTargets table;
    // Built in both variants and outside the loop, so that the two timings differ just in the way
    // the parameters are found.
    table.build(dense.project, dense.listed);
    // The two branches have unrelated pointer types, so one is cast to the common base to give the
    // expression a type.
    FxTargets const* targets = byTable ? static_cast<FxTargets const*>(&table) : &dense.listed;
    Track& track = dense.project.sequences.front().tracks.front();
    AutoEvent e;
    e.p = 0x6003u;
    float v = 0.0f;
    for (auto _ : state) {
        e.v = v;
        // The value climbs by 0.01 and drops back to 0 after reaching 1, so that consecutive
        // events carry different values and none can be passed over as a repeat.
        v = v < 1.0f ? v + 0.01f : 0.0f;
        benchmark::DoNotOptimize(
            applyAutomation(dense.project, track, e, false, targets, nullptr, nullptr, nullptr, nullptr));
    }
}

void BM_ProcessDenseBlock(benchmark::State& state) { runBlocks(state, true); }
void BM_EffectAutomationByTable(benchmark::State& state) { applyEffectEvents(state, true); }
void BM_EffectAutomationByName(benchmark::State& state) { applyEffectEvents(state, false); }
void BM_ProcessDenseBlockWithoutIndex(benchmark::State& state) { runBlocks(state, false); }

}  // namespace

// Microseconds compare directly with the block's length of about 5,333: a result of 533 would mean
// a tenth of the time available.
BENCHMARK(BM_ProcessDenseBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProcessDenseBlockWithoutIndex)->Unit(benchmark::kMicrosecond);
// These two keep the library's default unit, nanoseconds, as one round is a single event and not a
// whole block.
BENCHMARK(BM_EffectAutomationByTable);
BENCHMARK(BM_EffectAutomationByName);
