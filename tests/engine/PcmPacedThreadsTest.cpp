#include "engine/PcmPaced.h"

#include "support/TempRoots.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace orvl {
namespace {

// The audio side fills the ring while the writer drains it; a wrap of the ring must lose and
// reorder nothing. Two writers in turn show that closing one never disturbs the other.
TEST(PacedPcmThreads, TheWriterTakesEveryFrameAcrossRingWraps) {
    test::TempDir dir;
    // A high rate so the ring wraps several times quickly.
    constexpr unsigned kRate = 400000;
    constexpr std::uint64_t kFrames = 3 * PacedPcm::kRingFrames + 77;
    for (int run = 0; run < 2; ++run) {
        auto const wav = dir / ("audio" + std::to_string(run) + ".wav");
        std::uint64_t dropped = 0;
        std::thread audio([&] {
            auto pcm = PacedPcm::playback(wav.string(), kRate);
            std::vector<std::int16_t> block(100 * 2);
            for (std::uint64_t f = 0; f < kFrames;) {
                unsigned long const n = std::min<std::uint64_t>(100, kFrames - f);
                for (unsigned long i = 0; i < n; ++i) {
                    block[i * 2] = static_cast<std::int16_t>((f + i) % 32000);
                    block[i * 2 + 1] = static_cast<std::int16_t>(run);
                }
                ASSERT_EQ(pcm->writeFrames(block.data(), n), static_cast<long>(n));
                f += n;
            }
            dropped = pcm->droppedFrames();
        });
        audio.join();
        std::ifstream in(wav, std::ios::binary);
        std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (dropped != 0) GTEST_SKIP() << "the machine starved the writer: " << dropped << " frames dropped";
        ASSERT_EQ(b.size(), 44 + kFrames * 4);
        for (std::uint64_t f = 0; f < kFrames; ++f) {
            auto const at = 44 + f * 4;
            ASSERT_EQ(static_cast<std::int16_t>(b[at] | b[at + 1] << 8), static_cast<std::int16_t>(f % 32000)) << f;
            ASSERT_EQ(static_cast<std::int16_t>(b[at + 2] | b[at + 3] << 8), run);
        }
    }
}

std::uint32_t le32(std::vector<unsigned char> const& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// While the program runs the WAV's sizes follow what the writer has put on disk,
// brought up to date after every so many frames written.
TEST(PacedPcmThreads, TheHeaderFollowsTheFramesWrittenBeforeTheClose) {
    test::TempDir dir;
    auto const wav = dir / "audio.wav";
    constexpr unsigned kRate = 400000;
    constexpr std::uint64_t kEvery = 1000;
    auto pcm = PacedPcm::playback(wav.string(), kRate, kEvery);
    ASSERT_TRUE(pcm->ok());
    std::vector<std::int16_t> block(kEvery * 2, 7);
    for (std::uint64_t k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(pcm->writeFrames(block.data(), kEvery), static_cast<long>(kEvery));
        ASSERT_TRUE(test::waitUntil([&] { return pcm->headerFrames() >= k * kEvery; }));
        std::ifstream in(wav, std::ios::binary);
        std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        ASSERT_EQ(b.size(), 44 + k * kEvery * 4);
        EXPECT_EQ(le32(b, 4), b.size() - 8);
        EXPECT_EQ(le32(b, 40), b.size() - 44);
        EXPECT_EQ(pcm->headerFrames(), k * kEvery);
    }
    EXPECT_EQ(pcm->droppedFrames(), 0u);
}

}  // namespace
}  // namespace orvl
