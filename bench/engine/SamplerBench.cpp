// Whole-engine blocks of 256 frames at 48 kHz: an idle project, and a busy
// one (64 voices sounding on 16 tracks of 16 programs, main compressor on,
// the default reverb and delay returns; optionally 4-slot racks),
// alone and shared with 1 or 2 workers; "period%" is the share of the 5.33 ms
// period one block takes, "p99us" the 99th percentile of single blocks; the
// notes are held, and the timing starts once their envelopes sustain.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "engine/AudioWorkers.h"
#include "engine/Sampler.h"
#include "platform/FlushToZero.h"
#include "plugins/NewProject.h"

namespace {

constexpr int kFrames = 256;
constexpr unsigned kRate = 48000;
constexpr double kPeriodSec = kFrames / static_cast<double>(kRate);

struct Busy {
    orvl::AudioPool::Map pool;
    orvl::Project project = orvl::newProject();
    std::unique_ptr<orvl::Sampler> engine;
    int tracks;

    // racks: every program bus and track channel runs four Utility inserts.
    // realFx: every program bus runs compressor, EQ, filter and chorus, and
    // the four returns reverb, delay, phaser and flanger.
    Busy(int trackCount, bool withNotes, bool racks = false, bool realFx = false) : tracks(trackCount) {
        auto audio = std::make_shared<orvl::SampleAudio>();
        audio->rate = 44100;
        audio->channels = 2;
        std::uint32_t s = 9;
        for (int i = 0; i < 2 * 44100 * 4; ++i) {
            s = s * 1664525u + 1013904223u;
            audio->data.push_back(static_cast<float>(s >> 8) / 16777216.0f - 0.5f);
        }
        pool[1] = audio;
        project.mainComp.bypass = 0.0f;
        project.mainComp.amount = 0.5f;
        orvl::Sequence& seq = project.sequences.emplace_back();
        for (int t = 0; t < tracks; ++t) {
            auto const id = static_cast<std::uint32_t>(t + 1);
            orvl::Program& p = project.programs.emplace_back(id, "P", orvl::ProgramType::Drum);
            for (int pad = 0; pad < 4; ++pad) {
                orvl::Pad& pd = p.pads[static_cast<std::size_t>(pad)];
                orvl::Layer& l = pd.layers.emplace_back();
                l.sample = 1;
                l.lov = true;  // loops forward for as long as the benchmark runs
                l.llm = 1;
                pd.trig = 2;  // sustains while held
                pd.ft = static_cast<std::uint8_t>(1 + pad);
                pd.fc = 2000.0f;
            }
            orvl::Track& tr = seq.tracks.emplace_back();
            tr.id = 100 + id;
            tr.program = id;
            project.channels[static_cast<std::size_t>(t)].sends[0] = 0.2f;
            if (realFx) {
                char const* const chain[4] = {"orvelin.compressor", "orvelin.para-eq", "orvelin.low-pass",
                                              "orvelin.chorus"};
                for (std::size_t k = 0; k < 4; ++k)
                    p.fx[k].id = chain[k];
                for (std::size_t k = 0; k < 4; ++k)
                    project.channels[static_cast<std::size_t>(t)].sends[k] = 0.2f;
            }
            if (racks)
                for (std::size_t k = 0; k < 4; ++k) {
                    p.fx[k].id = "orvelin.utility";
                    project.channels[static_cast<std::size_t>(t)].fx[k].id = "orvelin.utility";
                }
        }
        if (realFx) {
            char const* const returns[4] = {"orvelin.reverb", "orvelin.delay", "orvelin.phaser", "orvelin.flanger"};
            for (std::size_t k = 0; k < 4; ++k) {
                project.returns[k].fx = {};
                project.returns[k].fx[0].id = returns[k];
            }
        }
        engine = std::make_unique<orvl::Sampler>(pool, kRate, 64);
        engine->project = &project;
        engine->sequence = &project.sequences[0];
        engine->syncFx(project, 120.0);
        if (!withNotes)
            return;
        for (int v = 0; v < 64; ++v) {
            orvl::NoteEvent e;
            e.n = static_cast<std::uint16_t>(v / tracks % 4);
            e.v = 100;
            std::size_t const t = static_cast<std::size_t>(v % tracks);
            engine->noteOn(seq.tracks[t], &project.programs[t], e);
        }
    }
};

// Blocks rendered before the timing: half a second, in which the held
// notes' filter envelopes reach their sustain and the effects settle, so that
// every timed block does the same work however long the run is.
constexpr int kSettleBlocks = static_cast<int>(kRate / 2 / kFrames) + 1;

void run(benchmark::State& state, orvl::Sampler& engine) {
    orvl::ScopedFlushToZero ftz;
    float l[kFrames], r[kFrames];
    for (int b = 0; b < kSettleBlocks; ++b)
        engine.renderBlock(l, r, kFrames, nullptr);
    std::vector<double> each;
    each.reserve(100000);
    for (auto _ : state) {
        auto const t0 = std::chrono::steady_clock::now();
        engine.renderBlock(l, r, kFrames, nullptr);
        auto const t1 = std::chrono::steady_clock::now();
        if (each.size() < each.capacity())
            each.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        benchmark::DoNotOptimize(l[0]);
    }
    state.counters["period%"] = benchmark::Counter(static_cast<double>(state.iterations()) * kPeriodSec / 100.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (!each.empty()) {
        auto const at = each.begin() + static_cast<std::ptrdiff_t>(each.size() * 99 / 100);
        std::nth_element(each.begin(), at, each.end());
        state.counters["p99us"] = *at;
    }
}

void BM_IdleBlock(benchmark::State& state) {
    Busy rig(16, false);
    run(state, *rig.engine);
}
BENCHMARK(BM_IdleBlock);

// range(0): workers the block may use (0 to 2). byFrames: the voices frame
// by frame, the reference the runs are held to.
void busyBlock(benchmark::State& state, bool byFrames) {
    Busy rig(16, true);
    rig.engine->voicesByFrames = byFrames;
    orvl::AudioWorkers workers;
    auto const helpers = static_cast<int>(state.range(0));
    if (helpers > 0) {
        workers.start({1, 2}, 80, false);
        rig.engine->workers = &workers;
        rig.engine->jobHelpers = helpers;
    }
    run(state, *rig.engine);
    state.counters["voices"] = rig.engine->activeVoices();
    workers.stop();
}

void BM_BusyBlock(benchmark::State& state) { busyBlock(state, false); }
BENCHMARK(BM_BusyBlock)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

void BM_BusyBlockByFrames(benchmark::State& state) { busyBlock(state, true); }
BENCHMARK(BM_BusyBlockByFrames)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

// The busy engine with 4-slot racks on its 16 program buses and 16 channels.
void BM_BusyRackBlock(benchmark::State& state) {
    Busy rig(16, true, true);
    run(state, *rig.engine);
}
BENCHMARK(BM_BusyRackBlock);

// The busy engine with the program's own effects on every program bus and
// four effect returns; range(0): workers the block may use.
void BM_BusyRealFxBlock(benchmark::State& state) {
    Busy rig(16, true, false, true);
    orvl::AudioWorkers workers;
    auto const helpers = static_cast<int>(state.range(0));
    if (helpers > 0) {
        workers.start({1, 2}, 80, false);
        rig.engine->workers = &workers;
        rig.engine->jobHelpers = helpers;
    }
    run(state, *rig.engine);
    int running = 0;
    for (auto const& [key, bus] : rig.engine->progBuses)
        for (auto const& inst : bus->rack.inst)
            running += inst ? 1 : 0;
    state.counters["instances"] = running;
    workers.stop();
}
BENCHMARK(BM_BusyRealFxBlock)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

// A publish of an unchanged project with racks: prepare, then the sync under the lock.
void BM_RepublishWithRacks(benchmark::State& state) {
    Busy rig(16, false, true);
    for (auto _ : state) {
        rig.engine->prepareFx(rig.project);
        rig.engine->syncFx(rig.project, 120.0);
    }
}
BENCHMARK(BM_RepublishWithRacks);

void BM_SyncLargeProject(benchmark::State& state) {
    Busy rig(128, false);
    for (auto _ : state)
        rig.engine->syncFx(rig.project, 120.0);
}
BENCHMARK(BM_SyncLargeProject);

}  // namespace
