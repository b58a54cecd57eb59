// Maker projects on the mapping road: a project of 100,000 notes saved, its
// own document dropped, imported from the maker members alone (every event
// keeping its maker text), then saved onto that kept document again.
// Counters: microseconds per note and the process's peak memory.

#include <sys/resource.h>

#include <string>

#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "TempRoots.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjTestUtil.h"

namespace {

using namespace orvl;

void peakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The maker file of the large project without its own document.
std::string const& makerFile(test::TempRoots& roots) {
    static std::string const path = [&] {
        setenv("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE, 1);
        Project const p = test::largeProject({64, 10, 10, 1000});
        AudioPool pool;
        std::string error;
        std::string const saved = (roots.internal() / "Own.xpj").string();
        if (!exportXpj(p, pool, saved, &error, nullptr, {}, nullptr))
            return std::string();
        std::string header;
        nlohmann::json doc;
        if (!parseXpjText(readXpjText(saved, &error), &header, &doc))
            return std::string();
        doc["data"].erase("orvlProject");
        std::string const maker = (roots.internal() / "Maker.xpj").string();
        return test::writeGz(maker, packXpjText(header, doc)) ? maker : std::string();
    }();
    return path;
}

test::TempRoots& roots() {
    static test::TempRoots r;
    return r;
}

void BM_XpjMakerImport(benchmark::State& state) {
    std::string const& path = makerFile(roots());
    if (path.empty()) {
        state.SkipWithError("no maker file");
        return;
    }
    std::size_t notes = 0;
    for (auto _ : state) {
        XpjImport r = importXpj(path);
        notes = r.notes;
        benchmark::DoNotOptimize(r.ok);
    }
    std::string error;
    state.counters["text_MB"] = static_cast<double>(readXpjText(path, &error).size()) / 1e6;
    state.counters["notes"] = static_cast<double>(notes);
    state.counters["us_per_note"] = benchmark::Counter(static_cast<double>(notes) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    peakMemory(state);
}

void BM_XpjMakerExport(benchmark::State& state) {
    std::string const& path = makerFile(roots());
    XpjImport const r = importXpj(path);
    if (!r.ok) {
        state.SkipWithError(r.error.c_str());
        return;
    }
    AudioPool pool;
    std::string error;
    std::string const out = (roots().internal() / "Again.xpj").string();
    for (auto _ : state)
        if (!exportXpj(r.project, pool, out, &error, nullptr, {}, nullptr))
            state.SkipWithError(error.c_str());
    state.counters["notes"] = static_cast<double>(r.notes);
    state.counters["us_per_note"] = benchmark::Counter(static_cast<double>(r.notes) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    peakMemory(state);
}

}  // namespace

BENCHMARK(BM_XpjMakerImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpjMakerExport)->Unit(benchmark::kMillisecond)->UseRealTime();
