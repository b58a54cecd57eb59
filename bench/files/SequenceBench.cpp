// Sequence files: writing and reading a sequence of 100,000 notes on eight
// drum tracks (with a tune on every fourth note and 2,000 automation events)
// as .sxq, MPC2000XL .MID and MPC1000 .SEQ through the front door, the file
// in the temporary folder. Bytes per second are the file's.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "TempRoots.h"
#include "files/legacy/SequenceDispatch.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

constexpr int kTracks = 8;
constexpr int kNotes = 100000;

// Holds a project and a pointer into its sequences, so a copy of this struct would still point
// into the original; use it by reference through song().
struct Song {
    Project project;
    Sequence const* seq = nullptr;
    Song() {
        Program& kit = project.addProgram("Kit", ProgramType::Drum);
        Sequence& s = project.addSequence("Long");
        s.bars = 999;
        s.bpm = 96;
        for (int t = 0; t < kTracks; ++t) {
            Track tr;
            tr.name = "Track " + std::to_string(t + 1);
            tr.program = kit.id;
            std::vector<NoteEvent> notes;
            // Deals the notes out in turn, 12,500 a track. Track t takes i = t, t + 8 and so on,
            // so its note numbers are only t and t + 8, and the tuned notes (i divisible by 4) all
            // fall on tracks 0 and 4.
            for (int i = t; i < kNotes; i += kTracks) {
                NoteEvent n;
                // Notes on one track start 8 * 30 = 240 apart and last 120, so they don't overlap.
                // The last of all starts at 99,999 * 30 = 2,999,970.
                n.t = static_cast<std::uint32_t>(i) * 30;
                n.n = static_cast<std::uint16_t>(i % 16);
                // Runs from 1 to 127 and never gives 0: i = 126 gives 127, and i = 127 gives 1
                // again.
                n.v = static_cast<std::uint8_t>(1 + i % 127);
                n.d = 120;
                if (i % 4 == 0)
                    n.tu = 0.5f;
                notes.push_back(n);
            }
            tr.events = SharedList<NoteEvent>(std::move(notes));
            std::vector<AutoEvent> automation;
            // Gives 250 events a track, alternating between two parameters, each with its own
            // target.
            for (int i = 0; i < 2000 / kTracks; ++i) {
                AutoEvent a;
                a.t = static_cast<std::uint32_t>(i) * 960;
                a.p = static_cast<std::uint32_t>(i % 2 == 0 ? 7 : 0x2003);
                a.tg = static_cast<std::int16_t>(i % 2 == 0 ? -1 : 3);
                a.v = static_cast<float>(i % 100) / 100.0f;
                automation.push_back(a);
            }
            tr.automation = SharedList<AutoEvent>(std::move(automation));
            s.tracks.push_back(std::move(tr));
        }
        seq = &s;
    }
};

// Built on the first call and shared by the write and read runs of each format.
Song const& song() {
    static Song const s;
    return s;
}

std::string fileFor(test::TempDir const& dir, SeqFormat format) {
    return (dir / (std::string("Long") + seqFormatExt(format))).string();
}

void BM_SequenceWrite(benchmark::State& state) {
    auto const format = static_cast<SeqFormat>(state.range(0));
    test::TempDir dir;
    std::string const path = fileFor(dir, format);
    for (auto _ : state) {
        SeqSaveResult const r = writeSequenceFile(song().project, *song().seq, path, format);
        if (!r.ok)
            state.SkipWithError(r.message.c_str());
    }
    // Each pass writes the same path, so the size on disk is that of one write and is multiplied
    // by the number of passes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
    state.counters["MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

void BM_SequenceRead(benchmark::State& state) {
    auto const format = static_cast<SeqFormat>(state.range(0));
    test::TempDir dir;
    std::string const path = fileFor(dir, format);
    // Written once, outside the timed loop; a write that fails shows up below as a read that isn't
    // ok.
    writeSequenceFile(song().project, *song().seq, path, format);
    for (auto _ : state) {
        SequenceFile f = readSequenceFile(path);
        if (!f.ok || f.sequence.tracks.size() != kTracks)
            state.SkipWithError("the sequence did not read whole");
        benchmark::DoNotOptimize(f.sequence.tracks.front().events.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(path)));
}

}  // namespace

BENCHMARK(BM_SequenceWrite)
    ->Arg(static_cast<int>(SeqFormat::Sxq))
    ->Arg(static_cast<int>(SeqFormat::Mpc2000xlMid))
    ->Arg(static_cast<int>(SeqFormat::Mpc1000Seq))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequenceRead)
    ->Arg(static_cast<int>(SeqFormat::Sxq))
    ->Arg(static_cast<int>(SeqFormat::Mpc2000xlMid))
    ->Arg(static_cast<int>(SeqFormat::Mpc1000Seq))
    ->Unit(benchmark::kMillisecond);
