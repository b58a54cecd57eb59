// Classic .PGM programs: reading an MPC1000 program of 64 pads with four
// layers each over 256 one-second WAV files, and writing that program back
// in each classic form into a new folder (the MPC2000XL and MPC3000 forms
// keep one sample a pad, the MPC1000 form all four). Counters: the files and
// megabytes written. A last case writes 48 kHz samples as MPC3000, which
// converts each to 44.1 kHz.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>

#include "TempRoots.h"
#include "files/legacy/ClassicWrite.h"
#include "files/legacy/ProgramDispatch.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

constexpr int kPads = 64;
constexpr int kLayers = 4;

struct Kit {
    Project project;
    AudioPool pool;
    std::uint32_t program = 0;
};

Kit makeKit(std::uint32_t rate) {
    Kit k;
    Program& p = k.project.addProgram("Big Kit", ProgramType::Drum);
    k.program = p.id;
    for (int pad = 0; pad < kPads; ++pad)
        for (int layer = 0; layer < kLayers; ++layer) {
            Sample& s = k.project.samples.emplace_back();
            s.id = k.project.newId();
            s.name = std::to_string(pad);
            s.name.insert(0, 1, 'P');
            s.name += 'L';
            s.name += std::to_string(layer);
            SampleAudio a;
            a.rate = rate;
            a.data.resize(rate);  // one second, mono
            for (std::size_t i = 0; i < a.data.size(); ++i)
                a.data[i] = static_cast<float>((i * 31 + s.id * 17) % 1000) / 1000.0f - 0.5f;
            s.frames = rate;
            s.rate = rate;
            k.pool.set(s.id, std::move(a));
            Layer l;
            l.sample = s.id;
            l.velLow = static_cast<std::uint8_t>(32 * layer);
            l.velHigh = static_cast<std::uint8_t>(32 * layer + 31);
            p.pads[static_cast<std::size_t>(pad)].layers.push_back(l);
        }
    return k;
}

// The MPC1000 program and its 256 WAV files, written once.
struct OnCard {
    test::TempDir dir;
    std::string path;
    OnCard() : path((dir / "BIG.PGM").string()) {
        Kit const k = makeKit(44100);
        writeClassicPgm(k.project, *k.project.findProgram(k.program), k.pool, path, ProgramFormat::Mpc1000);
    }
};

OnCard const& onCard() {
    static OnCard const card;
    return card;
}

void BM_ClassicReadMpc1000(benchmark::State& state) {
    std::string const& path = onCard().path;
    for (auto _ : state) {
        ProgramFile f = readClassicPgm(path, nullptr);
        if (!f.ok || f.audio.size() != kPads * kLayers)
            state.SkipWithError("the program did not read whole");
        benchmark::DoNotOptimize(f.project.samples.size());
    }
}

void writeBack(benchmark::State& state, Kit const& kit, ProgramFormat format) {
    Program const& program = *kit.project.findProgram(kit.program);
    std::optional<test::TempDir> dir;
    ProgramSaveResult last;
    for (auto _ : state) {
        state.PauseTiming();
        dir.reset();
        dir.emplace();
        std::string const path = (*dir / "BACK.PGM").string();
        state.ResumeTiming();
        last = writeClassicPgm(kit.project, program, kit.pool, path, format);
        if (!last.ok)
            state.SkipWithError(last.error.c_str());
    }
    std::uintmax_t bytes = 0;
    for (std::string const& f : last.written)
        bytes += fs::file_size(f);
    state.counters["files"] = static_cast<double>(last.written.size());
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

// The program as read from the card, written back in the form of the argument.
void BM_ClassicWriteBack(benchmark::State& state) {
    static Kit const kit = [] {
        ProgramFile f = readClassicPgm(onCard().path, nullptr);
        Kit k;
        k.project = std::move(f.project);
        for (auto const& [id, audio] : f.audio)
            k.pool.put(id, audio);
        k.program = k.project.programs.front().id;
        return k;
    }();
    writeBack(state, kit, static_cast<ProgramFormat>(state.range(0)));
}

void BM_ClassicWriteMpc3000From48k(benchmark::State& state) {
    static Kit const kit = makeKit(48000);
    writeBack(state, kit, ProgramFormat::Mpc3000);
}

}  // namespace

BENCHMARK(BM_ClassicReadMpc1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicWriteBack)
    ->Arg(static_cast<int>(ProgramFormat::Mpc2000xl))
    ->Arg(static_cast<int>(ProgramFormat::Mpc3000))
    ->Arg(static_cast<int>(ProgramFormat::Mpc1000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassicWriteMpc3000From48k)->Unit(benchmark::kMillisecond);
