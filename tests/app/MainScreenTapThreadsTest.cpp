// The Main screen's mix wave and spectrum read the engine's mix tap on the
// main thread while blocks render on another. Every tick starts a whole ring
// behind the written position, where the blocks being rendered overwrite the
// oldest slots while they are read.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "platform/ThreadPolicy.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

// Frame i of the played sample holds i / 2^22, exact in a float: a sample the
// reader returns names the frame it came from.
constexpr int kShift = 22;
constexpr std::uint64_t kFrames = std::uint64_t{1} << kShift;
constexpr std::uint64_t kRing = 8192;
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

// What is wrong with a wave read from frames below `rendered` in rising order,
// "" when nothing: each column spans frames read in order, and every column
// lies after the one before (a slot read while it was overwritten shows a frame
// a ring ahead of its neighbours).
std::string waveFault(std::vector<std::pair<float, float>> const& wave, std::uint64_t rendered) {
    std::int64_t last = -1;
    for (std::size_t k = 0; k < wave.size(); ++k) {
        std::int64_t const lo = frameOf(wave[k].first), hi = frameOf(wave[k].second);
        std::string const at = "column " + std::to_string(k) + " of " + std::to_string(wave.size());
        if (lo < 0 || hi < 0)
            return at + ": a value no frame holds";
        if (static_cast<std::uint64_t>(hi) >= rendered)
            return at + ": frame " + std::to_string(hi) + " not rendered yet";
        if (hi - lo < static_cast<std::int64_t>(kPerColumn) - 1)
            return at + ": spans fewer frames than it read";
        if (lo <= last)
            return at + ": frame " + std::to_string(lo) + " after frame " + std::to_string(last);
        last = hi;
    }
    return "";
}

class MainScreenTapThreads : public AppTest {};

TEST_F(MainScreenTapThreads, WaveAndSpectrumReadARingBehindTheRenderedBlocks) {
    constexpr std::uint32_t kSample = 9;
    constexpr int kTicks = 60;
    Sampler& sampler = app->sampler();
    {
        SampleAudio audio;
        audio.rate = sampler.rate;
        audio.channels = 1;
        audio.data.resize(kFrames);
        for (std::uint64_t i = 0; i < kFrames; ++i)
            audio.data[i] = frameValue(i);
        app->pool().set(kSample, std::move(audio));
    }
    app->engine().engineRate.store(kTapRate);
    PlayRegion region;
    region.end = kFrames;
    sampler.auditionRegion(kSample, region, false, false, 1.0f);

    MainScreenA& m = *app->mainScreen();
    auto behind = [&m] {  // the reader as on its first tick
        m.mixWave.clear();
        m.colCount = 0;
        m.readPos = 0;
    };

    // The writer renders while it is less than two rings ahead of what the
    // reader last saw, so each tick is lapped while it reads, and stops well
    // before the sample ends.
    std::atomic<std::uint64_t> rendered{0}, seen{0};
    std::atomic<bool> readerDone{false};
    std::thread writer([&] {
        tAudioThread = true;
        std::vector<float> left(Sampler::kBlock), right(Sampler::kBlock);
        std::uint64_t frames = 0;
        while (!readerDone.load() && frames + Sampler::kBlock < kFrames / 2) {
            if (frames - seen.load() > 2 * kRing) {
                std::this_thread::yield();
                continue;
            }
            sampler.renderBlock(left.data(), right.data(), Sampler::kBlock, nullptr);
            frames += Sampler::kBlock;
            rendered.store(frames);
        }
    });

    // At least kTicks ticks, and on until four rings were rendered.
    int faults = 0;
    for (int tick = 0; tick < kTicks || rendered.load() < 4 * kRing; ++tick) {
        seen.store(rendered.load());
        behind();
        m.nav.panelPage = 2;
        m.tick();
        std::string const fault = waveFault(m.mixWave, rendered.load());
        if (!fault.empty() && faults++ < 3)
            ADD_FAILURE() << "tick " << tick << ": " << fault;
        m.nav.panelPage = 3;
        m.tick();
        for (int b = 0; b < MixScope::kBands; ++b)
            ASSERT_TRUE(std::isfinite(m.scope.level[static_cast<std::size_t>(b)])) << "band " << b;
    }
    readerDone.store(true);
    writer.join();
    EXPECT_EQ(faults, 0);

    // Caught up after lagging: the newest ring, whole but for one block, in
    // order up to the last rendered frame.
    std::uint64_t const end = rendered.load();
    behind();
    m.nav.panelPage = 2;
    m.tick();
    EXPECT_EQ(waveFault(m.mixWave, end), "");
    ASSERT_FALSE(m.mixWave.empty());
    EXPECT_EQ(frameOf(m.mixWave.back().second), static_cast<std::int64_t>(end - 1));
    EXPECT_GE(m.mixWave.size() * kPerColumn, kRing - Sampler::kBlock);
    for (std::size_t k = 1; k < m.mixWave.size(); ++k)
        ASSERT_EQ(frameOf(m.mixWave[k].first), frameOf(m.mixWave[k - 1].second) + 1) << "a gap before column " << k;
}

}  // namespace
}  // namespace orvl::test
