/*
 * Checks the time stretcher in two steps: the sizes a fresh WarpStretch takes from its sample
 * rate, then a whole voice at four ratios. The voice fills the seek buffers, calls start, then
 * keeps filling the inputs and calling process until the drain count has run down. The collected
 * output is judged afterwards for allocations, leftover sound and length.
 */
#include "engine/WarpStretch.h"

#include "AllocGuard.h"
#include "StretchTestUtil.h"
#include "platform/FlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orvl::test;

TEST(WarpStretch, ShapeFollowsTheRate) {
    struct Case {
        double rate;
        int block, interval;
    };
    // The block is 0.12 s and the interval 0.03 s of frames, with the fraction cut off: 22050 *
    // 0.03 is 661.5 and gives 661.
    for (auto const& c : {Case{44100, 5292, 1323}, Case{48000, 5760, 1440}, Case{22050, 2646, 661}}) {
        orvl::WarpStretch w(c.rate);
        EXPECT_EQ(w.stretch.channels(), 2);
        EXPECT_EQ(w.stretch.blockSamples(), c.block) << c.rate;
        EXPECT_EQ(w.stretch.intervalSamples(), c.interval) << c.rate;
        EXPECT_TRUE(w.stretch.splitComputation());
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(w.inputs[k].size(), 2050u);
            EXPECT_EQ(w.outputs[k].size(), 256u);
            EXPECT_EQ(w.seekInputs[k].size(), static_cast<std::size_t>(w.seekFrames() + 2));
        }
        EXPECT_FALSE(w.inUse);
    }
}

// A one-shot voice as the sampler drives it: a start, chunks of at most 256
// output frames with the input fraction carried, zeros once the sample ran
// out, and an end after the drain count.
TEST(WarpStretch, VoiceRunsWithoutAllocatingAndDrainsToSilence) {
    orvl::ScopedFlushToZero ftz;
    orvl::WarpStretch w(48000);
    int const sampleFrames = 24000;
    auto const sample = sine(500.0, sampleFrames);
    for (double ratio : {0.125, 1.0, 3.0, 8.0}) {
        SCOPED_TRACE(ratio);
        std::vector<float> out;
        // Reserved before the guard starts, so that push_back adds no allocation of its own: ratio
        // 8 alone yields 192000 frames plus the drain.
        out.reserve(400000);
        std::size_t read = 0;
        auto readIn = [&](std::array<std::vector<float>, 2>& buffers, int n) {
            for (int i = 0; i < n; ++i, ++read) {
                float const v = read < sample.size() ? sample[read] : 0.0f;
                buffers[0][static_cast<std::size_t>(i)] = v;
                buffers[1][static_cast<std::size_t>(i)] = v;
            }
        };
        // -1 means the sample is still being read, 0 ends the loop. The sample must be longer than
        // the seek, because the drain is set only in a chunk that begins with sample left.
        int drain = -1;
        double carry = 0.0;
        std::size_t allocations = 0;
        {
            orvl::test::AllocGuard guard;
            readIn(w.seekInputs, w.seekFrames());
            w.start(1.0f, ratio, w.seekFrames());
            while (drain != 0) {
                int const h = 256;
                // At ratio 3 a chunk asks for 85.33 frames: 85 are read and 0.33 is carried, until
                // the carried parts make up an extra frame.
                double const in = h / ratio + carry;
                int const n = std::min(static_cast<int>(in), orvl::WarpStretch::kInputFrames);
                carry = in - n;
                bool const wasIn = read < sample.size();
                readIn(w.inputs, n);
                if (wasIn && read >= sample.size()) drain = w.drainFrames(ratio);
                w.process(n, h);
                for (int i = 0; i < h; ++i) out.push_back(w.outputs[0][static_cast<std::size_t>(i)]);
                if (drain > 0) drain = std::max(0, drain - h);
            }
            allocations = guard.count();
        }
        EXPECT_EQ(allocations, 0u);
        // What comes after the drain is at least 30 dB below the tone: the drain covered the tail.
        std::array<std::vector<float>, 2> zeros{std::vector<float>(256, 0.0f), std::vector<float>(256, 0.0f)};
        w.inputs = {std::vector<float>(2050, 0.0f), std::vector<float>(2050, 0.0f)};
        float after = 0.0f;
        for (int k = 0; k < 8; ++k) {
            w.process(static_cast<int>(256 / ratio), 256);
            for (float v : w.outputs[0]) after = std::max(after, std::fabs(v));
        }
        EXPECT_LT(after, 0.5f * 0.0316f);
        // And the stretched tone lasted its length.
        auto const e = halfLevelEdges(out);
        // At ratio 8 this allows 192000 frames give or take 3360, at ratio 0.125 it allows 3000
        // give or take 1470.
        EXPECT_NEAR(e.fall - e.rise, sampleFrames * ratio, w.stretch.intervalSamples() + 0.01 * sampleFrames * ratio);
    }
}

}  // namespace
