// Opening an MPC1000 project folder: a .prj list of 20 programs (15 pads of
// one short WAV each, 300 WAV files in all) and an ALL file of 99 sequences
// with a song. Counters: what was loaded and the heap the import held at its
// peak (the project itself included).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "HeapCount.h"
#include "TempRoots.h"
#include "files/legacy/ClassicWrite.h"
#include "files/legacy/LegacyProject.h"
#include "files/legacy/Mpc1000Seq.h"

namespace {

using namespace orvl;
namespace fs = std::filesystem;

constexpr int kPrograms = 20;
constexpr int kPadsEach = 15;
constexpr int kSequences = 99;
constexpr std::uint64_t kFrames = 4410;  // 0.1 s

// Builds the image as a zeroed fixed part of 33668 bytes with the sequences appended behind it, so
// the first one starts at 33668.
std::vector<std::uint8_t> allFile() {
    std::vector<std::uint8_t> all(33668, 0);
    std::memcpy(&all[4], "MPC1000 ALL", 11);
    for (int k = 0; k < kSequences; ++k) {
        Project p;
        // Names built by appending: GCC 12 warns falsely on "S" + std::to_string.
        std::string name = "S";
        name += std::to_string(k + 1);
        Sequence& s = p.addSequence(name);
        s.bars = 2;
        s.loopEnd = 2;
        for (int t = 0; t < 4; ++t) {
            Track& track = s.tracks.emplace_back();
            track.id = p.newId();
            std::vector<NoteEvent> notes;
            for (std::uint32_t i = 0; i < 32; ++i) {
                NoteEvent n;
                n.t = i * 240;
                // Each track starts one note further on, wrapping at 16: track 3 begins 3, 4, 5
                // and reaches 0 at i = 13.
                n.n = static_cast<std::uint16_t>((i + static_cast<std::uint32_t>(t)) % 16);
                n.v = 100;
                n.d = 120;
                notes.push_back(n);
            }
            track.events = SharedList<NoteEvent>(notes);
        }
        SeqSaveResult r;
        std::vector<std::uint8_t> const seq = writeMpc1000Sequence(p, s, r);
        // Each sequence has a 24-byte entry from byte 24 on: k = 2 gives 72, with its offset at
        // 92. The longest name, S99, is three bytes and stays clear of that field.
        std::size_t const at = 24 + 24 * static_cast<std::size_t>(k);
        std::memcpy(&all[at], s.name.data(), s.name.size());
        // Must be taken before the insert, while the size still equals the place where this
        // sequence will start.
        auto const offset = static_cast<std::uint32_t>(all.size());
        std::memcpy(&all[at + 20], &offset, 4);
        all.insert(all.end(), seq.begin(), seq.end());
    }
    std::memcpy(&all[23028], "Set", 3);
    // Bytes 23048 to 23057 take the values 1 to 10, and the 2 that goes with each lies 256 bytes
    // further on, from 23304.
    for (int i = 0; i < 10; ++i) {
        all[23028 + 20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);
        all[23028 + 276 + static_cast<std::size_t>(i)] = 2;
    }
    return all;
}

// Writes the whole folder in its constructor and keeps only the temporary directory and the list's
// path; the source project and pool are gone before anything is timed.
struct Folder {
    test::TempDir dir;
    std::string prj;
    Folder() {
        Project p;
        AudioPool pool;
        std::string list;
        for (int k = 0; k < kPrograms; ++k) {
            std::string name = "KIT";
            name += std::to_string(k);
            Program& program = p.addProgram(name, ProgramType::Drum);
            for (int pad = 0; pad < kPadsEach; ++pad) {
                Sample& s = p.samples.emplace_back();
                s.id = p.newId();
                s.name = name;
                // Program and pad number together keep the sample names apart across the kits, as
                // in KIT3P7, so no two of the 300 share a name.
                s.name += 'P';
                s.name += std::to_string(pad);
                s.frames = kFrames;
                SampleAudio a;
                a.data.resize(kFrames);
                for (std::size_t i = 0; i < a.data.size(); ++i)
                    a.data[i] = static_cast<float>((i * 7 + s.id) % 200) / 400.0f - 0.25f;
                pool.set(s.id, std::move(a));
                Layer l;
                l.sample = s.id;
                program.pads[static_cast<std::size_t>(pad)].layers.push_back(l);
            }
            writeClassicPgm(p, program, pool, (dir / (name + ".PGM")).string(), ProgramFormat::Mpc1000);
            list += name + ".PGM\r\n";
        }
        std::vector<std::uint8_t> const all = allFile();
        put(dir / "SONGS.ALL", all.data(), all.size());
        list += "SONGS.ALL\r\n";
        prj = (dir / "SET.PRJ").string();
        put(prj, list.data(), list.size());
    }
    static void put(fs::path const& path, void const* data, std::size_t size) {
        std::FILE* f = std::fopen(path.string().c_str(), "wb");
        if (!f)
            return;
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
};

void BM_LegacyImportMpc1000Folder(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the iteration
    // count; the static keeps the folder from being written again.
    static Folder const folder;
    std::size_t programs = 0;
    std::size_t samples = 0;
    std::size_t sequences = 0;
    long long peak = 0;
    for (auto _ : state) {
        // The peak restarts from the bytes live at this moment, and the inner block destroys the
        // import before the next pass, so one result doesn't count in the next baseline.
        long long const before = bench::heapPeakFromNow();
        {
            LegacyProject r = importLegacyProject(folder.prj, nullptr);
            if (!r.ok)
                state.SkipWithError(r.error.c_str());
            programs = r.project.programs.size();
            samples = r.project.samples.size();
            sequences = r.project.sequences.size();
        }
        peak = std::max(peak, bench::heapPeak() - before);
    }
    // Expects 20, 300 and 99 from the last pass; a partial import would otherwise pass as a fast
    // one.
    if (programs != kPrograms || samples != kPrograms * kPadsEach || sequences != kSequences)
        state.SkipWithError("the folder did not load whole");
    state.counters["programs"] = static_cast<double>(programs);
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["sequences"] = static_cast<double>(sequences);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}

}  // namespace

BENCHMARK(BM_LegacyImportMpc1000Folder)->Unit(benchmark::kMillisecond);
