// Saving and loading a large project: 100,000 notes and 64 programs whose
// 128 pads all play a sample. Counters give the document's size and the
// rate over it (MB/s of uncompressed JSON).

#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "TempRoots.h"
#include "files/OrvlFile.h"
#include "files/ProjectJson.h"

namespace {

using namespace orvl;

Project const& bigProject() {
    // 10 sequences x 10 tracks x 1,000 notes.
    static Project const p = test::largeProject({64, 10, 10, 1000});
    return p;
}

void rates(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["doc_MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_DocumentWrite(benchmark::State& state) {
    Project const& p = bigProject();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = projectToJsonText(p);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    rates(state, bytes);
}

void BM_DocumentRead(benchmark::State& state) {
    std::string const text = projectToJsonText(bigProject());
    for (auto _ : state) {
        Project p;
        bool const ok = projectFromJsonText(text, p, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    rates(state, text.size());
}

void BM_OrvlSave(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "Big.orvl").string();
    std::size_t const bytes = projectToJsonText(bigProject()).size();
    for (auto _ : state) {
        bool const ok = saveProject(path, bigProject(), nullptr);
        benchmark::DoNotOptimize(ok);
    }
    rates(state, bytes);
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}

void BM_OrvlLoad(benchmark::State& state) {
    test::TempDir dir;
    std::string const path = (dir / "Big.orvl").string();
    saveProject(path, bigProject(), nullptr);
    std::size_t const bytes = projectToJsonText(bigProject()).size();
    for (auto _ : state) {
        Project p;
        bool const ok = loadProject(path, p, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    rates(state, bytes);
}

BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvlLoad)->Unit(benchmark::kMillisecond);

}  // namespace
