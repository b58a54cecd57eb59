// Time stretch and pitch shift of whole pieces: lengths, alignment of the
// first frame, the transposition and inputs shorter than the latency.

#include <gtest/gtest.h>

#include <cmath>

#include "ProcessAudio.h"
#include "processes/TimeStretch.h"

namespace orvl {
namespace {

using test::audioOf;

TEST(TimeStretch, LengthIsTheRatioRoundedAndAtLeastOne) {
    struct Case {
        std::size_t frames;
        double ratio;
        std::size_t want;
    } const cases[] = {
        {1000, 1.0, 1000}, {1000, 0.25, 250}, {1000, 4.0, 4000}, {3, 0.25, 1},  // llround(0.75)
        {1, 0.25, 1},      {1000, 1.5, 1500}, {44100, 1.5, 66150},
    };
    for (Case const& c : cases) {
        SampleAudio const src = test::withFileMembers(test::ramp(44100, 2, c.frames));
        SampleAudio const before = src;
        SampleAudio const out = proc::stretch(src, c.ratio, 0.0);
        EXPECT_EQ(out.frames(), c.want) << c.frames << " x " << c.ratio;
        EXPECT_EQ(out.data.size(), c.want * 2);
        EXPECT_EQ(out.rate, 44100u);
        EXPECT_EQ(out.channels, 2);
        test::expectOnlyAudio(out);
        test::expectSameValue(src, before);
    }
}

TEST(TimeStretch, NothingToStretchGivesACopy) {
    struct Case {
        char const* what;
        std::uint16_t channels;
        std::size_t samples;
    } const cases[] = {{"no channels", 0, 10}, {"no frames", 2, 0}, {"less than a frame", 2, 1}};
    for (Case const& c : cases) {
        SampleAudio const src = test::withFileMembers(audioOf(44100, c.channels, std::vector<float>(c.samples, 0.3f)));
        SCOPED_TRACE(c.what);
        test::expectSameValue(proc::stretch(src, 2.0, 3.0), src);
    }
}

// An impulse at frame k comes out at ratio x k, within one interval of the
// stretcher (1323 frames at 44.1 kHz): the first result frame lines up with
// the first input frame.
TEST(TimeStretch, AnImpulseLandsAtItsStretchedTime) {
    for (double ratio : {0.5, 1.0, 1.5, 2.0, 3.0}) {
        std::size_t const k = 30000;
        SampleAudio src = audioOf(44100, 1, std::vector<float>(90000, 0.0f));
        src.data[k] = 1.0f;
        SampleAudio const out = proc::stretch(src, ratio, 0.0);
        std::size_t peakAt = 0;
        float peak = 0.0f;
        for (std::size_t i = 0; i < out.data.size(); ++i)
            if (std::fabs(out.data[i]) > peak) {
                peak = std::fabs(out.data[i]);
                peakAt = i;
            }
        EXPECT_GT(peak, 0.05f) << ratio;
        EXPECT_NEAR(static_cast<double>(peakAt), ratio * k, 1323.0) << ratio;
    }
}

TEST(TimeStretch, TwelveSemitonesDoubleTheFrequencyAtTheSameLength) {
    struct Case {
        double semitones, ratio;
    } const cases[] = {{12.0, 1.0}, {-12.0, 1.0}, {1.5, 1.0}, {7.0, 1.5}};
    for (Case const& c : cases) {
        SampleAudio const src = test::sine(44100, 2, 88200, 440.0, 0.5);
        SampleAudio const out = proc::stretch(src, c.ratio, c.semitones);
        ASSERT_EQ(out.frames(), static_cast<std::size_t>(std::llround(88200 * c.ratio)));
        std::size_t const n = out.frames();
        for (std::size_t ch = 0; ch < 2; ++ch) {
            double const hz = test::frequencyOf(test::channel(out, ch, n / 4, 3 * n / 4), 44100.0);
            double const cents = 1200.0 * std::log2(hz / 440.0) - 100.0 * c.semitones;
            EXPECT_NEAR(cents, 0.0, 5.0) << c.semitones << " semitones, channel " << ch;
        }
    }
}

TEST(TimeStretch, AnInputShorterThanTheLatencyKeepsItsRatio) {
    for (double ratio : {0.5, 1.0, 2.0, 4.0}) {
        SampleAudio const src = test::sine(44100, 2, 400, 1000.0, 0.5);  // latency: 2646 frames
        SampleAudio const out = proc::stretch(src, ratio, 0.0);
        EXPECT_EQ(out.frames(), static_cast<std::size_t>(std::llround(400 * ratio)));
        double energy = 0.0;
        for (float v : out.data) {
            ASSERT_TRUE(std::isfinite(v));
            energy += v * v;
        }
        EXPECT_GT(energy, 0.0) << "the sound is there, not only the padding: " << ratio;
    }
}

TEST(TimeStretch, OddRatiosAndSemitonesCountAsNoChange) {
    SampleAudio const src = test::sine(44100, 1, 5000, 440.0, 0.5);
    SampleAudio const plain = proc::stretch(src, 1.0, 0.0);
    for (double ratio : {0.0, -2.0, double(NAN), double(INFINITY)})
        EXPECT_EQ(proc::stretch(src, ratio, 0.0).data, plain.data) << ratio;
    EXPECT_EQ(proc::stretch(src, 1.0, NAN).data, plain.data);
}

}  // namespace
}  // namespace orvl
