// Decoding a 100 MB 24-bit stereo WAV, side by side with libsndfile reading
// the same file into a float buffer of the same size. The file is generated
// once per run and read once before timing, so both read from the page cache.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "TempRoots.h"
#include "files/Wav.h"

#if ORVL_BENCH_SNDFILE
#include <sndfile.h>
#endif

namespace {

constexpr std::uint64_t kFrames = 100'000'000 / 6;  // 24-bit stereo: six bytes a frame
constexpr std::uint16_t kChannels = 2;

std::string const& bigWav() {
    static orvl::test::TempDir dir;
    static std::string const path = [] {
        std::string p = (dir / "big24.wav").string();
        // Noise keeps every byte pattern in play; written in blocks to bound memory.
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
        std::vector<float> all(kFrames * kChannels);
        for (float& x : all)
            x = dist(rng);
        if (!orvl::writeWav24(p, all.data(), kFrames, kChannels, 48000))
            std::fprintf(stderr, "[orvelin] bench: cannot write %s\n", p.c_str());
        orvl::SampleAudio warm;
        orvl::readWav(p, warm);
        return p;
    }();
    return path;
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kFrames * 6));
}

void BM_ReadWav24Stereo100MB(benchmark::State& state) {
    std::string const& path = bigWav();
    for (auto _ : state) {
        orvl::SampleAudio audio;
        if (!orvl::readWav(path, audio) || audio.frames() != kFrames)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(audio.data.data());
    }
    setBytes(state);
}
BENCHMARK(BM_ReadWav24Stereo100MB)->Unit(benchmark::kMillisecond)->UseRealTime();

#if ORVL_BENCH_SNDFILE
void BM_SndfileRead24Stereo100MB(benchmark::State& state) {
    std::string const& path = bigWav();
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
        if (!f) {
            state.SkipWithError("sf_open failed");
            break;
        }
        std::vector<float> data(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
        sf_count_t const got = sf_readf_float(f, data.data(), info.frames);
        sf_close(f);
        if (static_cast<std::uint64_t>(got) != kFrames)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(data.data());
    }
    setBytes(state);
}
BENCHMARK(BM_SndfileRead24Stereo100MB)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
