// Closing an undo step on a large project (64 programs of 128 pads, 128
// sequences of 16 tracks of 2,000 notes): the comparison the controller times
// and logs when it passes 10 ms.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "Fixtures.h"
#include "model/UndoPatch.h"

using namespace orvl;

namespace {

Project const& large() {
    static Project const project = test::largeProject();
    return project;
}

void noEdit(Project&) {}
void editNote(Project& p) { p.sequences[64].tracks[8].events[1000].v = 101; }
void editPad(Project& p) { p.programs[32].pads[70].layers[0].gain = 0.5f; }

// make() alone: the snapshot is copied and destroyed outside the timing.
template <void (*Edit)(Project&)>
void diffOnly(benchmark::State& state) {
    Project live = large();
    Edit(live);
    AudioPool const pool;
    std::size_t setters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = std::make_unique<Project>(large());
        state.ResumeTiming();
        UndoPatch patch = UndoPatch::make(*snapshot, live, pool, pool);
        benchmark::DoNotOptimize(patch.setters.data());
        state.PauseTiming();
        setters = patch.setters.size();
        snapshot.reset();
        state.ResumeTiming();
    }
    state.counters["setters"] = static_cast<double>(setters);
}

// The whole commit as the history sees it: snapshot copy, make() and the
// snapshot's destruction.
template <void (*Edit)(Project&)>
void copyAndDiff(benchmark::State& state) {
    Project live = large();
    Edit(live);
    AudioPool const pool;
    for (auto _ : state) {
        auto snapshot = std::make_unique<Project>(large());
        UndoPatch patch = UndoPatch::make(*snapshot, live, pool, pool);
        benchmark::DoNotOptimize(patch.setters.data());
        snapshot.reset();
    }
}

// What reading both copies of every note list costs at the least: any
// comparison of the two projects has to touch all of it.
void noteBytesFloor(benchmark::State& state) {
    Project const live = large();
    Project const& snapshot = large();
    auto words = [](SharedList<NoteEvent> const& events, std::uint64_t acc) {
        auto const* bytes = reinterpret_cast<unsigned char const*>(events.data());
        std::size_t const n = events.size() * sizeof(NoteEvent) / 8;
        for (std::size_t i = 0; i < n; ++i) {
            std::uint64_t w;
            std::memcpy(&w, bytes + i * 8, 8);
            acc ^= w;
        }
        return acc;
    };
    for (auto _ : state) {
        std::uint64_t acc = 0;
        for (std::size_t s = 0; s < live.sequences.size(); ++s)
            for (std::size_t t = 0; t < live.sequences[s].tracks.size(); ++t)
                acc = words(snapshot.sequences[s].tracks[t].events, words(live.sequences[s].tracks[t].events, acc));
        benchmark::DoNotOptimize(acc);
    }
}

// Undo and redo of a one-note patch.
void applyNotePatch(benchmark::State& state) {
    Project live = large();
    editNote(live);
    AudioPool pool;
    Project snapshot = large();
    UndoPatch const patch = UndoPatch::make(snapshot, live, pool, pool);
    for (auto _ : state) {
        patch.apply(live, pool, true);
        patch.apply(live, pool, false);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(diffOnly<editNote>)->Name("UndoDiff/OneNote")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(diffOnly<editPad>)->Name("UndoDiff/OnePad")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(diffOnly<noEdit>)->Name("UndoDiff/Unchanged")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(copyAndDiff<editNote>)->Name("UndoCopyAndDiff/OneNote")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(copyAndDiff<editPad>)->Name("UndoCopyAndDiff/OnePad")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(noteBytesFloor)->Name("UndoDiff/NoteBytesFloor")->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(applyNotePatch)->Name("UndoApply/OneNote")->Unit(benchmark::kMicrosecond);
