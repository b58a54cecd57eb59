/*
 * Tests the paced device against the real clock, so the time limits are part of what is checked.
 * Playback is timed and its WAV read back byte by byte, capture is slept past its buffer, and a
 * closed or unwritable device must still take frames. The last test runs the whole AudioLoop on
 * its own thread, with a host that renders one click and ends the loop itself.
 */
#include "engine/PcmPaced.h"

#include "engine/AudioLoop.h"

#include "support/AllocGuard.h"
#include "support/TempRoots.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace orvl {
namespace {

using Clock = std::chrono::steady_clock;

std::vector<unsigned char> fileBytes(std::filesystem::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts together four bytes, lowest first: 44 AC 00 00 in hex is 68 + 172 x 256 = 44100. The last
// byte is widened before its shift because a value of 128 or more would not fit an int.
std::uint32_t le32(std::vector<unsigned char> const& b, std::size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | std::uint32_t{b[at + 3]} << 24;
}

// Frame i holds (i, -i) so a lost, doubled or reordered frame shows.
std::int16_t sampleAt(std::uint64_t frame, int channel) {
    // 30000 keeps both the value and its negative inside 16 bits.
    auto const v = static_cast<std::int16_t>(frame % 30000);
    return channel == 0 ? v : static_cast<std::int16_t>(-v);
}

TEST(PacedPcm, PlaybackRunsAtTheCodecRateAndTheWavHoldsEveryFrame) {
    test::TempDir dir;
    auto const wav = dir / "audio.wav";
    constexpr std::uint64_t kFrames = PacedPcm::kRate / 2;  // half a second
    std::uint64_t allocations = 0;
    auto const t0 = Clock::now();
    {
        // The device lives in this inner block, so it is destroyed, and the time taken, before the
        // file is read.
        auto pcm = PacedPcm::playback(wav.string());
        ASSERT_TRUE(pcm->ok());
        std::vector<std::int16_t> period(PacedPcm::kPeriodFrames * 2);
        std::uint64_t frame = 0;
        // Created after the device and the buffer, so only the writing loop is held to no
        // allocations.
        test::AllocGuard guard;
        while (frame < kFrames) {
            for (unsigned i = 0; i < PacedPcm::kPeriodFrames; ++i)
                for (int c = 0; c < 2; ++c) period[i * 2 + c] = sampleAt(frame + i, c);
            // The last write is cut to what is left, so the file ends at exactly kFrames even if
            // that is no multiple of a period.
            unsigned long const n = std::min<std::uint64_t>(PacedPcm::kPeriodFrames, kFrames - frame);
            ASSERT_EQ(pcm->writeFrames(period.data(), n), static_cast<long>(n));
            long queued = -1;
            ASSERT_EQ(pcm->delay(queued), 0);
            EXPECT_LE(queued, static_cast<long>(PacedPcm::kBufferFrames));
            frame += n;
        }
        allocations = guard.count();
        EXPECT_EQ(pcm->droppedFrames(), 0u);
    }
    double const seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    EXPECT_EQ(allocations, 0u);
    // Blocking writes: all but the last buffer's worth must have been waited for.
    EXPECT_GE(seconds, 0.5 - double(PacedPcm::kBufferFrames + PacedPcm::kPeriodFrames) / PacedPcm::kRate - 0.002);
    EXPECT_LT(seconds, 2.0);

    auto const b = fileBytes(wav);
    // A 44-byte header, then four bytes a frame: two channels of 16 bits.
    ASSERT_EQ(b.size(), 44 + kFrames * 4);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own first eight bytes, hence 44 - 8 = 36 plus the data.
    EXPECT_EQ(le32(b, 4), 36 + kFrames * 4);
    EXPECT_EQ(le32(b, 24), PacedPcm::kRate);
    EXPECT_EQ(le32(b, 40), kFrames * 4);
    for (std::uint64_t f = 0; f < kFrames; ++f)
        for (int c = 0; c < 2; ++c) {
            // Channels alternate within a frame, so frame 1 of channel 1 is at 44 + 4 + 2 = 50.
            auto const at = 44 + f * 4 + static_cast<std::uint64_t>(c) * 2;
            auto const v = static_cast<std::int16_t>(b[at] | b[at + 1] << 8);
            ASSERT_EQ(v, sampleAt(f, c)) << "frame " << f << " channel " << c;
        }
}

TEST(PacedPcm, RoomAndDelayFollowTheClock) {
    auto pcm = PacedPcm::playback("");
    EXPECT_EQ(pcm->avail(), static_cast<long>(PacedPcm::kBufferFrames));
    std::vector<std::int16_t> buffer(PacedPcm::kBufferFrames * 2);
    ASSERT_EQ(pcm->writeFrames(buffer.data(), PacedPcm::kBufferFrames), static_cast<long>(PacedPcm::kBufferFrames));
    long queued = 0;
    pcm->delay(queued);
    // Hardly any time has passed since the write, so more than one period must still be queued.
    EXPECT_GT(queued, static_cast<long>(PacedPcm::kPeriodFrames));
    // 20 ms is longer than the whole buffer: it has played out and the room is back.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pcm->delay(queued);
    EXPECT_EQ(queued, 0);
    EXPECT_EQ(pcm->avail(), static_cast<long>(PacedPcm::kBufferFrames));
}

TEST(PacedPcm, CaptureIsSilentPacedAndNeverAhead) {
    auto pcm = PacedPcm::capture();
    // Filled with 123, so the zeros found later were written by the read.
    std::vector<std::int16_t> frames(PacedPcm::kBufferFrames * 2, 123);
    ASSERT_EQ(pcm->start(), 0);
    long got = pcm->readFrames(frames.data(), PacedPcm::kBufferFrames);
    EXPECT_TRUE(got == -EAGAIN || (got >= 0 && got < 16)) << got;  // nothing is due yet
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Older than a buffer is overrun: at most a buffer is waiting.
    EXPECT_EQ(pcm->avail(), static_cast<long>(PacedPcm::kBufferFrames));
    got = pcm->readFrames(frames.data(), PacedPcm::kBufferFrames);
    // Has to be a full buffer before the loop below, which looks at every sample of it.
    ASSERT_EQ(got, static_cast<long>(PacedPcm::kBufferFrames));
    for (auto v : frames) ASSERT_EQ(v, 0);
    std::int16_t one[2];
    // A capture device refuses to be written to.
    EXPECT_EQ(pcm->writeFrames(one, 1), -EBADFD);
}

TEST(PacedPcm, AnUnwritableWavIsReportedAndPlaybackStillPaces) {
    test::TempDir dir;
    auto pcm = PacedPcm::playback((dir / "missing" / "audio.wav").string());
    EXPECT_FALSE(pcm->ok());
    std::vector<std::int16_t> buffer(PacedPcm::kPeriodFrames * 2);
    auto const t0 = Clock::now();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(pcm->writeFrames(buffer.data(), PacedPcm::kPeriodFrames), static_cast<long>(PacedPcm::kPeriodFrames));
    // The failed file must not take the pacing with it: 20 periods still need at least 40 ms.
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - t0).count(), 0.04);
    pcm->close();
    EXPECT_EQ(pcm->writeFrames(buffer.data(), 4), 4);  // discarded after closing, never blocks
}

// Renders one click at a known frame and stops the loop after two seconds.
class ClickHost final : public PeriodHost {
public:
    explicit ClickHost(std::atomic<bool>& running) : running_(running) {}
    std::uint8_t recordSource() override { return 0; }
    void feedInput(std::uint8_t, float const*, float const*, int) override {}
    void setLatency(long, long) override {}
    void advance(unsigned, unsigned) override {}
    // rendered is the frame at which this period starts, so the click falls on the same frame
    // whatever the period size. At two seconds the flag is cleared from inside the callback, but
    // the period being rendered is still filled to its end.
    void renderPeriod(float* left, float* right, int frames, float* const*) override {
        for (int i = 0; i < frames; ++i) {
            bool const click = rendered + static_cast<std::uint64_t>(i) == kClickFrame;
            left[i] = right[i] = click ? 0.5f : 0.0f;
        }
        rendered += static_cast<std::uint64_t>(frames);
        if (rendered >= 2 * PacedPcm::kRate) running_.store(false);
    }
    int activeVoices() override { return 1; }
    LockFigures takeLockFigures() override { return {}; }
    double tempo() override { return 120.0; }

    static constexpr std::uint64_t kClickFrame = 44100;
    std::uint64_t rendered = 0;

private:
    // Belongs to the AudioLoop, which therefore has to outlive the host; the test declares the
    // loop first.
    std::atomic<bool>& running_;
};

TEST(PacedPcm, ThePeriodLoopFillsTwoSecondsOfWavAtTheCodecPace) {
    test::TempDir dir;
    auto const wav = dir / "audio.wav";
    auto pcm = PacedPcm::playback(wav.string());
    AudioLoop loop;
    ClickHost host(loop.running);
    loop.host = &host;
    loop.out = pcm.get();
    loop.periodFrames = PacedPcm::kPeriodFrames;
    loop.rate = PacedPcm::kRate;
    // Set before the thread starts, as the host only ever clears it.
    loop.running.store(true);
    auto const t0 = Clock::now();
    std::thread audio([&] { loop.run(); });
    audio.join();
    double const seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // Closed before the file is read, so that its sizes and last frames can be checked.
    pcm->close();
    EXPECT_GE(seconds, 1.98);
    EXPECT_EQ(pcm->droppedFrames(), 0u);

    auto const b = fileBytes(wav);
    ASSERT_GE(b.size(), 44u);
    auto const frames = static_cast<std::int64_t>(le32(b, 40) / 4);
    // The silent periods at the start and the stop at a period's end shift the total, so up to
    // four periods either way are accepted.
    EXPECT_LE(std::llabs(frames - 2 * std::int64_t{PacedPcm::kRate}), 4 * std::int64_t{PacedPcm::kPeriodFrames});
    // The loop queues two silent periods first; the click follows them at its frame.
    auto const at = 44 + (ClickHost::kClickFrame + 2 * PacedPcm::kPeriodFrames) * 4;
    ASSERT_LT(at + 1, b.size());
    EXPECT_EQ(static_cast<std::int16_t>(b[at] | b[at + 1] << 8), AudioLoop::toPcm(0.5f));
    // The frame before, four bytes back, must still be silent: the click may not come early or
    // spread.
    EXPECT_EQ(static_cast<std::int16_t>(b[at - 4] | b[at - 3] << 8), 0);
}

}  // namespace
}  // namespace orvl
