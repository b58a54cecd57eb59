// Maker projects on the mapping road: a project of 100,000 notes saved, its
// own document dropped, imported from the maker members alone (every event
// keeping its maker text), then saved onto that kept document again.
// Counters: microseconds per note, the peak memory while measuring (the
// imported project the export starts from included) and the heap the
// measured runs added at most to what was live before them ("added_MB").

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "HeapCount.h"
#include "TempRoots.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjTestUtil.h"
#include "plugins/NewProject.h"

namespace {

using namespace orvl;

// The peak is the process's since resetPeak (Linux lets a process reset its
// own high-water mark), so that the setup's peak does not hide the measured
// one; elsewhere it is the peak of the whole process.
void resetPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void peakMemory(benchmark::State& state) {
    double mb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "VmHWM:", 6) == 0)
                mb = std::strtod(line + 6, nullptr) / 1024.0;
        std::fclose(f);
    }
    if (mb == 0) {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
    state.counters["peak_MB"] = mb;
}

// The maker file of the large project without its own document.
std::string const& makerFile(test::TempRoots& roots) {
    static std::string const path = [&] {
        setenv("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE, 1);
        Project const p = test::largeProject({64, 10, 10, 1000}, newProject());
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
    resetPeak();
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state) {
        XpjImport r = importXpj(path);
        notes = r.notes;
        benchmark::DoNotOptimize(r.ok);
    }
    state.counters["added_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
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
    resetPeak();
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state)
        if (!exportXpj(r.project, pool, out, &error, nullptr, {}, nullptr))
            state.SkipWithError(error.c_str());
    state.counters["added_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
    state.counters["notes"] = static_cast<double>(r.notes);
    state.counters["us_per_note"] = benchmark::Counter(static_cast<double>(r.notes) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    peakMemory(state);
}

}  // namespace

BENCHMARK(BM_XpjMakerImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpjMakerExport)->Unit(benchmark::kMillisecond)->UseRealTime();
