// One frame of the remote screen stream: a 320 x 240 RGB frame, doubled to
// 640 x 480 and written as JPEG, as each stream thread does per frame. A
// frame with text-like detail, which is what the screen shows.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/display/StreamFrame.h"

namespace {

void BM_EncodeStreamFrame(benchmark::State& state) {
    int const w = 320, h = 240;
    int const scale = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
            bool const ink = ((x / 3) ^ (y / 5)) % 3 == 0 && y > 28 && y < 188;
            p[0] = ink ? 0xF0 : static_cast<std::uint8_t>(x / 2);
            p[1] = ink ? 0xF0 : 0x20;
            p[2] = ink ? 0xF0 : static_cast<std::uint8_t>(y);
        }
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string const jpeg = orvl::encodeStreamFrame(rgb, w, h, scale);
        bytes = jpeg.size();
        benchmark::DoNotOptimize(jpeg.data());
    }
    state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeStreamFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
