// The Main screen's mix wave and spectrum read the engine's mix tap on the
// main thread while blocks render on another: a whole ring behind the written
// position, where the blocks being rendered overwrite the oldest slots while
// they are read; on the heels of the newest block; and with the renderer held
// right after it published a block, as a starved one is.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "WaitUntil.h"
#include "platform/ThreadPolicy.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

// Frame i of the played sample holds i / 2^22, exact in a float: a sample the
// reader returns names the frame it came from.
constexpr int kShift = 22;
constexpr std::uint64_t kFrames = std::uint64_t{1} << kShift;
constexpr std::uint64_t kRing = 8192;
constexpr std::uint64_t kBlock = Sampler::kBlock;
constexpr std::uint64_t kNoHold = std::numeric_limits<std::uint64_t>::max();
// 2400 Hz gives 32 samples a column (four seconds over 300 columns), so a whole ring fits the wave.
constexpr unsigned kTapRate = 2400;
constexpr std::uint64_t kPerColumn = 32;

float frameValue(std::uint64_t i) { return std::ldexp(static_cast<float>(i), -kShift); }

// The frame a value of the wave names, or -1 when it is none.
std::int64_t frameOf(float v) {
    double const f = std::ldexp(static_cast<double>(v), kShift);
    if (!(f >= 0.0) || f >= static_cast<double>(kFrames) || f != std::floor(f))
        return -1;
    return static_cast<std::int64_t>(f);
}

// What is wrong with a wave read from frames below `begun` in rising order,
// "" when nothing: each column spans frames read in order, and every column
// lies after the one before (a slot read while it was overwritten shows a frame
// a ring ahead of its neighbours, one read before it was written a frame a
// ring behind).
std::string waveFault(std::vector<std::pair<float, float>> const& wave, std::uint64_t begun) {
    std::int64_t last = -1;
    for (std::size_t k = 0; k < wave.size(); ++k) {
        std::int64_t const lo = frameOf(wave[k].first), hi = frameOf(wave[k].second);
        std::string const at = "column " + std::to_string(k) + " of " + std::to_string(wave.size());
        if (lo < 0 || hi < 0)
            return at + ": a value no frame holds";
        if (static_cast<std::uint64_t>(hi) >= begun)
            return at + ": frame " + std::to_string(hi) + " not rendered yet";
        if (hi - lo < static_cast<std::int64_t>(kPerColumn) - 1)
            return at + ": spans fewer frames than it read";
        if (lo <= last)
            return at + ": frame " + std::to_string(lo) + " after frame " + std::to_string(last);
        last = hi;
    }
    return "";
}

// The sample auditioned and a rendering thread, which renders the blocks that
// end at most at `allowed` and holds each between its render and the count of
// it until `released` reaches its end.
class MainScreenTapThreads : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        constexpr std::uint32_t kSample = 9;
        SampleAudio audio;
        audio.rate = app->sampler().rate;
        audio.channels = 1;
        audio.data.resize(kFrames);
        for (std::uint64_t i = 0; i < kFrames; ++i)
            audio.data[i] = frameValue(i);
        app->pool().set(kSample, std::move(audio));
        app->engine().engineRate.store(kTapRate);
        PlayRegion region;
        region.end = kFrames;
        app->sampler().auditionRegion(kSample, region, false, false, 1.0f);
    }
    void TearDown() override {
        stopWriter();
        AppTest::TearDown();
    }

    void startWriter() {
        writer = std::thread([this] {
            tAudioThread = true;
            std::vector<float> left(kBlock), right(kBlock);
            std::uint64_t frames = 0;
            while (!stop.load()) {
                std::uint64_t const next = frames + kBlock;
                if (next >= kFrames / 2)  // well before the sample ends
                    break;
                if (next > allowed.load()) {
                    std::this_thread::yield();
                    continue;
                }
                // Counted before its render, a block the tap published is always in
                // the bound, however long this thread waits after the render.
                begun.store(next);
                app->sampler().renderBlock(left.data(), right.data(), kBlock, nullptr);
                while (released.load() < next && !stop.load())
                    std::this_thread::yield();
                frames = next;
                rendered.store(frames);
            }
        });
    }
    void stopWriter() {
        stop.store(true);
        if (writer.joinable())
            writer.join();
    }

    MainScreenA& screen() { return *app->mainScreen(); }
    // The reader as on its first tick.
    void behind() {
        screen().mixWave.clear();
        screen().colCount = 0;
        screen().readPos = 0;
    }
    // A tick of the wave page, and what is wrong with the wave after it. The
    // bound is taken after the tick, so it covers every block the tick saw.
    std::string waveTick() {
        screen().nav.panelPage = 2;
        screen().tick();
        return waveFault(screen().mixWave, begun.load());
    }

    std::atomic<std::uint64_t> begun{0};     // the end of the block being rendered, counted before it
    std::atomic<std::uint64_t> rendered{0};  // the end of the last block rendered, counted after it
    std::atomic<std::uint64_t> allowed{0};
    std::atomic<std::uint64_t> released{kNoHold};
    std::atomic<bool> stop{false};
    std::thread writer;
};

TEST_F(MainScreenTapThreads, WaveAndSpectrumReadARingBehindTheRenderedBlocks) {
    constexpr int kTicks = 60;
    MainScreenA& m = screen();
    // The writer renders while it is less than two rings ahead of what the
    // reader last saw, so each tick is lapped while it reads.
    startWriter();

    // At least kTicks ticks, and on until four rings were rendered.
    int faults = 0;
    for (int tick = 0; tick < kTicks || rendered.load() < 4 * kRing; ++tick) {
        allowed.store(rendered.load() + 2 * kRing + kBlock);
        behind();
        std::string const fault = waveTick();
        if (!fault.empty() && faults++ < 3)
            ADD_FAILURE() << "tick " << tick << ": " << fault;
        m.nav.panelPage = 3;
        m.tick();
        for (int b = 0; b < MixScope::kBands; ++b)
            ASSERT_TRUE(std::isfinite(m.scope.level[static_cast<std::size_t>(b)])) << "band " << b;
    }
    stopWriter();
    EXPECT_EQ(faults, 0);

    // Caught up after lagging: the newest ring, whole but for one block, in
    // order up to the last rendered frame.
    std::uint64_t const end = rendered.load();
    ASSERT_EQ(begun.load(), end);
    behind();
    EXPECT_EQ(waveTick(), "");
    ASSERT_FALSE(m.mixWave.empty());
    EXPECT_EQ(frameOf(m.mixWave.back().second), static_cast<std::int64_t>(end - 1));
    EXPECT_GE(m.mixWave.size() * kPerColumn, kRing - kBlock);
    for (std::size_t k = 1; k < m.mixWave.size(); ++k)
        ASSERT_EQ(frameOf(m.mixWave[k].first), frameOf(m.mixWave[k - 1].second) + 1) << "a gap before column " << k;
}

// Each tick reads what was published since the one before, as the screen
// does, while the writer, a block ahead, writes the next: a slot read before
// its block's samples were written shows up out of order. The ticks keep
// every column they make and check them at the end, to tick as often as they can.
TEST_F(MainScreenTapThreads, TicksOnTheHeelsOfTheWriterReadOnlyWrittenSamples) {
    MainScreenA& m = screen();
    startWriter();
    behind();
    std::vector<std::pair<float, float>> columns;
    int beyond = 0;
    m.nav.panelPage = 2;
    allowed.store(kBlock);
    while (rendered.load() < 192 * kRing) {  // a slot read early is rare: many blocks
        std::uint64_t const from = m.readPos;
        m.tick();
        if (m.readPos == from)
            continue;
        std::int64_t const bound = static_cast<std::int64_t>(begun.load());
        if (!m.mixWave.empty() && frameOf(m.mixWave.back().second) >= bound)
            ++beyond;
        allowed.store(m.readPos + kBlock);
        if (m.mixWave.size() >= MainScreenA::kWaveColumns / 2) {
            columns.insert(columns.end(), m.mixWave.begin(), m.mixWave.end());
            m.mixWave.clear();
        }
    }
    stopWriter();
    m.tick();
    columns.insert(columns.end(), m.mixWave.begin(), m.mixWave.end());
    EXPECT_EQ(beyond, 0) << "ticks that read a frame not rendered yet";
    EXPECT_EQ(waveFault(columns, begun.load()), "");
    EXPECT_EQ(columns.size() * kPerColumn, rendered.load()) << "every frame read once";
}

// A writer descheduled after a block's render and before it counts the block,
// as on a loaded machine: a tick then reads that block too, and its frames
// are in the bound.
TEST_F(MainScreenTapThreads, AWriterHeldAfterPublishingABlockLeavesTheWaveInBounds) {
    MainScreenA& m = screen();
    released.store(0);
    startWriter();
    // The first block, one past a ring and one three rings on.
    for (std::uint64_t const end : {kBlock, kRing + 3 * kBlock, 3 * kRing}) {
        SCOPED_TRACE(end);
        released.store(end - kBlock);
        allowed.store(end);
        ASSERT_TRUE(waitUntil([&] { return app->sampler().mixTap.written() == end; }));
        behind();
        EXPECT_EQ(waveTick(), "");
        EXPECT_LT(rendered.load(), end) << "the writer counts the block only once let go";
        ASSERT_FALSE(m.mixWave.empty());
        EXPECT_EQ(frameOf(m.mixWave.back().second), static_cast<std::int64_t>(end - 1)) << "the held block was read";
        released.store(end);
    }
}

}  // namespace
}  // namespace orvl::test
