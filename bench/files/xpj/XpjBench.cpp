// Maker project files: export and import of the large project (64 full
// programs, 100,000 notes, 200 samples), the own document's write and read on
// their own, and an unchanged re-save of 1 GB of audio, which must write no
// sample. Counters: MB/s of decompressed text, the process's peak memory and
// the heap the measured runs added at most to what was live before them
// ("added_MB", counted by the program's heap counter, HeapCount.h).

#include <sys/resource.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "Fixtures.h"
#include "HeapCount.h"
#include "TempRoots.h"
#include "files/ProjectJson.h"
#include "files/xpj/XpjContainer.h"
#include "files/xpj/XpjExport.h"
#include "files/xpj/XpjImport.h"
#include "files/xpj/XpjLoad.h"
#include "plugins/NewProject.h"

namespace {

using namespace orvl;

// The project is built on the first call and kept for the life of the process, so that call must
// come before a heap baseline is taken or the build counts as measured work.
Project const& bigProject() {
    static Project const p = [] {
        Project q = test::largeProject({64, 10, 10, 1000}, newProject());
        // Tops the list up to 200 samples. These carry only an id, a name and a length, and no
        // audio is put in a pool for them. The name uses the size after the append, so the 200th
        // is "Sample 200".
        while (q.samples.size() < 200) {
            Sample& s = q.samples.emplace_back();
            s.id = q.newId();
            s.name = "Sample " + std::to_string(q.samples.size());
            s.frames = 44100;
        }
        return q;
    }();
    return p;
}

// On Linux ru_maxrss is in kilobytes, so 2,097,152 reads as 2048. It is the high-water mark of the
// whole process, so setup and benchmarks that ran earlier count too.
void peakMemory(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The final 1 replaces a value already in the environment, so a developer's own setting does not
// change the runs.
void useSkeleton() { setenv("ORVL_XPJ_SKELETON", ORVL_SKELETON_FILE, 1); }

// `before` must come from heapPeakFromNow just ahead of the loop. The peak is read when this is
// called, so call it right after the loop, before other large allocations.
void addedMemory(benchmark::State& state, long long before) {
    state.counters["added_MB"] = static_cast<double>(bench::heapPeak() - before) / 1e6;
}

void BM_XpjExport(benchmark::State& state) {
    useSkeleton();
    test::TempRoots roots;
    std::string const path = (roots.internal() / "Big.xpj").string();
    AudioPool pool;
    std::string error;
    // Called only to build the project now, ahead of the baseline on the next line.
    bigProject();
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state) {
        bool const ok = exportXpj(bigProject(), pool, path, &error, nullptr, {}, nullptr);
        if (!ok)
            state.SkipWithError(error.c_str());
    }
    // Must precede readXpjText, whose string holds the whole document and could raise the peak.
    addedMemory(state, before);
    std::string readError;
    // Throughput is counted on the decompressed text, not on the size of the file on disk.
    std::size_t const bytes = readXpjText(path, &readError).size();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["text_MB"] = static_cast<double>(bytes) / 1e6;
    peakMemory(state);
}

void BM_XpjImport(benchmark::State& state) {
    useSkeleton();
    test::TempRoots roots;
    std::string const path = (roots.internal() / "Big.xpj").string();
    AudioPool pool;
    std::string error;
    if (!exportXpj(bigProject(), pool, path, &error, nullptr, {}, nullptr)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The text is a temporary, freed at the end of this statement, so it is not live when the
    // baseline is taken.
    std::size_t const bytes = readXpjText(path, &error).size();
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state) {
        // Destroyed at the end of each pass, so freeing the project is timed too and two imports
        // are never alive together.
        XpjImport r = importXpj(path);
        benchmark::DoNotOptimize(r.ok);
    }
    addedMemory(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    peakMemory(state);
}

// The part of the export that is the own document's writer.
void BM_XpjOwnDocumentWrite(benchmark::State& state) {
    // Taking the reference first also builds the project outside the measured heap.
    Project const& p = bigProject();
    std::size_t bytes = 0;
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state) {
        std::string const text = projectToJsonText(p);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    addedMemory(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The part of the import that is the own document's reader.
void BM_XpjOwnDocumentRead(benchmark::State& state) {
    // Made before the baseline, so the heap figure covers what the reader adds and not its input.
    std::string const text = projectToJsonText(bigProject());
    long long const before = bench::heapPeakFromNow();
    for (auto _ : state) {
        // A new project for each pass, so the reader never starts from one already filled.
        Project p;
        bool const ok = projectFromJsonText(text, p, nullptr);
        benchmark::DoNotOptimize(ok);
    }
    addedMemory(state, before);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// A 32-bit float WAV holding `frames` frames of mono audio.
bool floatWav(std::string const& path, std::size_t frames, float seed) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    // Writes the value as it lies in memory. WAV fields are little-endian, so this relies on a
    // little-endian machine.
    auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::uint32_t const bytes = static_cast<std::uint32_t>(frames * 4);
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own first 8 bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the audio. The sum must fit in 32 bits.
    u32(bytes + 36);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    // Format 3 is IEEE float, followed by one channel; the byte rate and the 4-byte frame below
    // follow from that.
    u16(3);
    u16(1);
    u32(44100);
    u32(44100 * 4);
    u16(4);
    u16(32);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    // Writing 65,536 values at a time keeps 256 KiB in memory instead of the whole file.
    std::vector<float> block(1 << 16);
    for (std::size_t at = 0; at < frames; at += block.size()) {
        std::size_t const n = std::min(block.size(), frames - at);
        // Counting from `at` carries the ramp across blocks: with seed 0.5 the second block starts
        // at 0.5 * 536 / 1000 = 0.268, not at 0.
        for (std::size_t i = 0; i < n; ++i)
            block[i] = seed * static_cast<float>((at + i) % 1000) / 1000.0f;
        std::fwrite(block.data(), 4, n, f);
    }
    return std::fclose(f) == 0;
}

void BM_XpjUnchangedResave1GB(benchmark::State& state) {
    useSkeleton();
    test::TempRoots roots;
    std::string const path = (roots.internal() / "Audio.xpj").string();
    constexpr int kFiles = 8;
    // 2^30 bytes over 4-byte values and eight files gives 33,554,432 frames, or 128 MiB, per file.
    constexpr std::size_t kFrames = (std::size_t{1} << 30) / 4 / kFiles;
    Project p;
    AudioPool pool;
    for (int i = 0; i < kFiles; ++i) {
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = "Long " + std::to_string(i);
    }
    std::string error;
    std::filesystem::path const data = roots.internal() / "Audio_[ProjectData]";
    std::filesystem::create_directories(data);
    // The files are named after the samples and written before the first export, because the pool
    // is still empty then.
    for (Sample const& s : p.samples)
        if (!floatWav((data / (s.name + ".wav")).string(), kFrames, 0.5f)) {
            state.SkipWithError("cannot write the audio");
            return;
        }
    if (!exportXpj(p, pool, path, &error, nullptr, {}, nullptr)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // What the loop saves is the imported project, back onto the path it came from, with its audio
    // loaded beforehand so that loading is not timed.
    XpjImport r = importXpj(path);
    loadProjectAudio(r.project, r.sampleFolder, pool, nullptr, nullptr, 0);
    for (auto _ : state) {
        bool const ok = exportXpj(r.project, pool, path, &error, nullptr, {}, nullptr);
        if (!ok)
            state.SkipWithError(error.c_str());
    }
    // Counts the 1 GiB of audio the project refers to in each pass, not bytes written.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (std::int64_t{1} << 30));
    peakMemory(state);
}

}  // namespace

// Wall-clock time, so waiting for the disk counts; the two own-document benchmarks below touch no
// file and keep CPU time.
BENCHMARK(BM_XpjExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpjImport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_XpjOwnDocumentWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XpjOwnDocumentRead)->Unit(benchmark::kMillisecond);
// A fixed count stops the library from calling the function again with growing counts, which would
// repeat the 1 GiB setup each time.
BENCHMARK(BM_XpjUnchangedResave1GB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
