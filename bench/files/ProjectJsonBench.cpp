// Saving and loading a large project: 100,000 notes and 64 programs whose
// 128 pads all play a sample. Counters give the document's size and the
// rate over it (MB/s of uncompressed JSON). Reads also give their peak heap
// use above what was live before ("peak_MB") and the heap the built project
// holds ("project_MB"), counted by the program's heap counter (HeapCount.h).

#include <cstdlib>
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>
#if ORVL_BENCH_SIMDJSON
#include <simdjson.h>
#endif

#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "HeapCount.h"
#include "TempRoots.h"
#include "files/OrvlFile.h"
#include "files/ProjectJson.h"
#include "plugins/NewProject.h"

namespace {

using namespace orvl;

// Heap figures of one run of `read`, which builds into a fresh project.
template <class F>
void memoryOf(benchmark::State& state, F&& read) {
    long long const before = bench::heapPeakFromNow();
    {
        Project p;
        read(p);
        state.counters["project_MB"] = static_cast<double>(bench::heapLive() - before) / 1e6;
    }
    state.counters["peak_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
}

Project const& bigProject() {
    // 10 sequences x 10 tracks x 1,000 notes.
    static Project const p = test::largeProject({64, 10, 10, 1000}, newProject());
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
    memoryOf(state, [&](Project& p) { projectFromJsonText(text, p, nullptr); });
}

// The same read with the JSON library parsing the text into its value tree,
// as the reader did before it had its own parser.
void BM_DocumentReadLibraryTree(benchmark::State& state) {
    std::string const text = projectToJsonText(bigProject());
    auto read = [&](Project& p) { projectFromJson(nlohmann::json::parse(text), p); };
    for (auto _ : state) {
        Project p;
        read(p);
        benchmark::DoNotOptimize(p.sequences.size());
    }
    rates(state, text.size());
    memoryOf(state, read);
}

// Bare passes over the document, the floor of a reader built on each: the
// JSON library's event interface with events that do nothing, and simdjson's
// On Demand interface touching every value.
struct NoEvents : nlohmann::json_sax<nlohmann::json> {
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, string_t const&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, std::string const&, nlohmann::detail::exception const&) override { return false; }
};

void BM_EventPass(benchmark::State& state) {
    std::string const text = projectToJsonText(bigProject());
    for (auto _ : state) {
        NoEvents events;
        bool const ok = nlohmann::json::sax_parse(text, &events);
        benchmark::DoNotOptimize(ok);
    }
    rates(state, text.size());
}

#if ORVL_BENCH_SIMDJSON
std::size_t touch(simdjson::ondemand::value v) {
    using simdjson::ondemand::json_type;
    std::size_t n = 1;
    switch (v.type().value()) {
    case json_type::object:
        for (auto field : v.get_object())
            n += field.unescaped_key().value().size() + touch(field.value());
        break;
    case json_type::array:
        for (auto e : v.get_array())
            n += touch(e.value());
        break;
    case json_type::number:
        n += v.get_double().value() != 0.0;
        break;
    case json_type::string:
        n += v.get_string().value().size();
        break;
    case json_type::boolean:
        n += v.get_bool().value();
        break;
    case json_type::null:
        break;
    }
    return n;
}

void BM_OnDemandPass(benchmark::State& state) {
    simdjson::padded_string const text(projectToJsonText(bigProject()));
    simdjson::ondemand::parser parser;
    for (auto _ : state) {
        auto doc = parser.iterate(text);
        benchmark::DoNotOptimize(touch(doc.get_value().value()));
    }
    rates(state, text.size());
    long long const before = bench::heapPeakFromNow();
    {
        simdjson::ondemand::parser fresh;
        auto doc = fresh.iterate(text);
        benchmark::DoNotOptimize(touch(doc.get_value().value()));
    }
    state.counters["peak_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
}

#endif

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
    memoryOf(state, [&](Project& p) { loadProject(path, p, nullptr); });
}

BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DocumentReadLibraryTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPass)->Unit(benchmark::kMillisecond);
#if ORVL_BENCH_SIMDJSON
BENCHMARK(BM_OnDemandPass)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_OrvlSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrvlLoad)->Unit(benchmark::kMillisecond);

}  // namespace
