// .xpm programs: writing and reading a drum program of 128 pads with four
// layers each, every layer its own small sample (512 WAV files), and adding
// a read program whose one 100 MB sample the project already holds.
// Counters: the document's size, the reads' peak heap above what was live
// before ("peak_MB"), and the XML parser's peak heap per byte of file
// ("heap_per_byte") on that program and on the densest document there is.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <tinyxml2.h>

#include "HeapCount.h"
#include "TempRoots.h"
#include "files/legacy/AddProgramFile.h"
#include "files/legacy/XpmRead.h"
#include "files/legacy/XpmWrite.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

constexpr int kLayers = 4;
constexpr std::uint64_t kSmallFrames = 2000;

struct Kit {
    Project project;
    AudioPool pool;
    std::uint32_t program = 0;
};

Kit const& bigKit() {
    static Kit const kit = [] {
        Kit k;
        Program& p = k.project.addProgram("Big Kit", ProgramType::Drum);
        k.program = p.id;
        for (int pad = 0; pad < Program::kPads; ++pad)
            for (int layer = 0; layer < kLayers; ++layer) {
                Sample& s = k.project.samples.emplace_back();
                s.id = k.project.newId();
                s.name = "Pad " + std::to_string(pad + 1) + " layer " + std::to_string(layer + 1);
                SampleAudio a;
                a.data.resize(kSmallFrames);
                for (std::size_t i = 0; i < a.data.size(); ++i)
                    a.data[i] = static_cast<float>((i * 31 + s.id * 17) % 1000) / 1000.0f - 0.5f;
                s.frames = kSmallFrames;
                k.pool.set(s.id, std::move(a));
                Layer l;
                l.sample = s.id;
                l.velLow = static_cast<std::uint8_t>(32 * layer);
                p.pads[static_cast<std::size_t>(pad)].layers.push_back(l);
            }
        return k;
    }();
    return kit;
}

Program const& bigProgram() { return *bigKit().project.findProgram(bigKit().program); }

void BM_XpmWriteNewFolder(benchmark::State& state) {
    std::optional<test::TempDir> dir;
    for (auto _ : state) {
        state.PauseTiming();
        dir.reset();
        dir.emplace();
        std::string const path = (*dir / "Big.xpm").string();
        state.ResumeTiming();
        ProgramSaveResult const r = writeXpmProgram(bigKit().project, bigProgram(), bigKit().pool, path);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
    }
}

// Saved again over its own files: each sample found identical, none rewritten.
void BM_XpmWriteAgain(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "Big.xpm").string();
    writeXpmProgram(bigKit().project, bigProgram(), bigKit().pool, path);
    for (auto _ : state) {
        ProgramSaveResult const r = writeXpmProgram(bigKit().project, bigProgram(), bigKit().pool, path);
        if (!r.ok)
            state.SkipWithError(r.error.c_str());
    }
    state.counters["doc_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

void BM_XpmRead(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "Big.xpm").string();
    writeXpmProgram(bigKit().project, bigProgram(), bigKit().pool, path);
    for (auto _ : state) {
        ProgramFile f = readXpmProgram(path, nullptr);
        if (!f.ok || f.audio.size() != Program::kPads * kLayers)
            state.SkipWithError("the program did not read back whole");
        benchmark::DoNotOptimize(f.project.samples.size());
    }
    long long const before = bench::heapPeakFromNow();
    { ProgramFile f = readXpmProgram(path, nullptr); }
    state.counters["peak_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
    state.counters["doc_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
}

// The XML parser's peak heap for a file, per byte of the file.
double heapPerByte(std::string const& path) {
    long long const before = bench::heapPeakFromNow();
    {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        doc.LoadFile(path.c_str());
    }
    return static_cast<double>(bench::heapPeak() - before) / static_cast<double>(fs::file_size(path));
}

void BM_XmlTreeOfAProgram(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "Big.xpm").string();
    writeXpmProgram(bigKit().project, bigProgram(), bigKit().pool, path);
    for (auto _ : state) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(doc.LoadFile(path.c_str()));
    }
    state.counters["heap_per_byte"] = heapPerByte(path);
}

// Nothing but empty elements: the most nodes a file's bytes can ask for.
void BM_XmlTreeOfEmptyElements(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "dense.xml").string();
    {
        std::string text = "<a>";
        text.reserve(4 << 20);
        while (text.size() < (4u << 20))
            text += "<b/>";
        text += "</a>";
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    for (auto _ : state) {
        tinyxml2::XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(doc.LoadFile(path.c_str()));
    }
    state.counters["heap_per_byte"] = heapPerByte(path);
}

// The project already holds the file's one 100 MB sample, under the same
// name: found again by comparing the whole audio, nothing added but the program.
void BM_AddProgramFindsA100MBSample(benchmark::State& state) {
    constexpr std::size_t kValues = 100'000'000 / sizeof(float);
    SampleAudio big;
    big.channels = 2;
    big.data.resize(kValues);
    for (std::size_t i = 0; i < kValues; ++i)
        big.data[i] = static_cast<float>(i % 4096) / 4096.0f;
    Project project;
    AudioPool pool;
    Sample& held = project.samples.emplace_back();
    held.id = project.newId();
    held.name = "Long Take";
    auto const theirs = std::make_shared<SampleAudio const>(big);  // the file's: equal values, its own buffer
    pool.set(held.id, std::move(big));
    for (auto _ : state) {
        state.PauseTiming();
        ProgramFile f;
        Program& p = f.project.addProgram("Take", ProgramType::Drum);
        Sample& s = f.project.samples.emplace_back();
        s.id = f.project.newId();
        s.name = "Long Take";
        f.audio[s.id] = theirs;
        Layer l;
        l.sample = s.id;
        p.pads[0].layers.push_back(l);
        state.ResumeTiming();
        benchmark::DoNotOptimize(addProgramFile(project, pool, std::move(f)));
    }
    if (project.samples.size() != 1)
        state.SkipWithError("the sample was added again");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kValues * sizeof(float)));
}

}  // namespace

BENCHMARK(BM_XpmWriteNewFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpmWriteAgain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpmRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeOfAProgram)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XmlTreeOfEmptyElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddProgramFindsA100MBSample)->Unit(benchmark::kMillisecond);
