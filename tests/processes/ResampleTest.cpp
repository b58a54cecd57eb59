// Sample-rate conversion: lengths, the copy cases, exactness on a constant,
// the channel limit and the filter's pass and stop bands.

#include <gtest/gtest.h>

#include <cmath>

#include "ProcessAudio.h"
#include "processes/resample/Resample.h"

namespace orvl {
namespace {

using test::audioOf;

TEST(Resample, LengthIsTheRatioRoundedAndAtLeastOne) {
    // The wanted length is frames * to / from, rounded to the nearest: 10 frames from 8000 to
    // 96000 become 10 * 12 = 120.
    struct Case {
        std::uint32_t from, to;
        std::uint16_t channels;
        std::size_t frames, want;
    } const cases[] = {
        {44100, 48000, 2, 1000, 1088},   // 1088.435...
        {44100, 48000, 1, 44100, 48000},
        {48000, 44100, 2, 48000, 44100},
        {48000, 8000, 1, 1, 1},          // llround(1 / 6) is 0, raised to 1
        {48000, 8000, 1, 3, 1},          // 0.5 rounds away from zero
        {8000, 96000, 3, 10, 120},
    };
    for (Case const& c : cases) {
        // The file members are set so that expectOnlyAudio below can tell whether a conversion
        // drops them.
        SampleAudio const src = test::withFileMembers(test::ramp(c.from, c.channels, c.frames));
        SampleAudio const out = proc::resample(src, c.to);
        EXPECT_EQ(out.rate, c.to);
        EXPECT_EQ(out.channels, c.channels);
        EXPECT_EQ(out.frames(), c.want) << c.from << " -> " << c.to << ", " << c.frames;
        EXPECT_EQ(out.data.size(), c.want * c.channels);
        test::expectOnlyAudio(out);  // the result is not tied to the source's file
    }
}

TEST(Resample, CopyCasesKeepEveryMember) {
    // In these cases there is nothing to convert, so the source comes back as it is, with its old
    // rate and its file members. A real conversion drops those members.
    struct Case {
        char const* what;
        std::uint32_t srcRate;
        std::uint16_t channels;
        // Counted in samples, not frames, so that 2 samples with 3 channels can stand for less
        // than one frame.
        std::size_t samples;
        unsigned to;
    } const cases[] = {
        {"rate 0", 44100, 2, 20, 0},
        {"own rate", 44100, 2, 20, 44100},
        {"source rate 0", 0, 2, 20, 48000},
        {"no channels", 44100, 0, 20, 48000},
        {"less than a frame", 44100, 3, 2, 48000},
        {"no samples", 44100, 1, 0, 48000},
    };
    for (Case const& c : cases) {
        SampleAudio src = test::withFileMembers(audioOf(c.srcRate, c.channels, std::vector<float>(c.samples, 0.5f)));
        SampleAudio const before = src;
        SCOPED_TRACE(c.what);
        test::expectSameValue(proc::resample(src, c.to), src);
        // The source is checked against its own copy too; otherwise a change made to both source
        // and result would go unseen.
        test::expectSameValue(src, before);
    }
}

TEST(Resample, AConstantStaysExactAwayFromTheEnds) {
    struct Case {
        std::uint32_t from, to;
    } const cases[] = {{44100, 48000}, {48000, 44100}, {48000, 8000}, {22050, 96000}};
    for (Case const& c : cases) {
        std::size_t const frames = 20000;
        SampleAudio const src = audioOf(c.from, 2, std::vector<float>(frames * 2, 0.5f));
        SampleAudio const out = proc::resample(src, c.to);
        double const r = static_cast<double>(c.to) / c.from;
        // Half the filter's width in source frames. It is 32 when the rate goes up and grows as
        // the rate goes down: for 48000 to 8000 it is 32 / (1/6) = 192.
        double const half = std::ceil(32.0 / std::min(r, 1.0));
        double worstInside = 0.0, worstEdge = 0.0;
        for (std::size_t i = 0; i < out.frames(); ++i) {
            // The place of output frame i in the source. If the filter around it lies wholly
            // inside the source, the constant must come back almost exactly; otherwise the error
            // counts as an edge error.
            double const x = static_cast<double>(i) / r;
            double const err = std::fabs(out.data[i * 2 + 1] - 0.5);
            if (x - half >= 0.0 && x + half < static_cast<double>(frames))
                worstInside = std::max(worstInside, err);
            else
                worstEdge = std::max(worstEdge, err);
        }
        EXPECT_LT(worstInside, 1e-6) << c.from << " -> " << c.to;
        // Near the ends part of the filter falls on the silence outside and pulls the level below
        // 0.5. The test demands this error, so repeating the edge frames instead would fail.
        EXPECT_GT(worstEdge, 1e-3) << "the outside counts as silence";
    }
}

// The converter fills the first eight channels; the others keep their place in the frame but hold
// zeros. Each channel has its own constant level, so swapped channels would show as well.
TEST(Resample, TenChannelsKeepTheLastTwoSilent) {
    std::size_t const frames = 500;
    SampleAudio src = audioOf(44100, 10, std::vector<float>(frames * 10));
    for (std::size_t f = 0; f < frames; ++f)
        for (std::size_t c = 0; c < 10; ++c)
            src.data[f * 10 + c] = 0.05f * static_cast<float>(c + 1);
    SampleAudio const out = proc::resample(src, 48000);
    ASSERT_EQ(out.channels, 10);
    // Frame 272 of 544 lies near source frame 250, far enough from both ends for the filter to see
    // only the constant.
    std::size_t const mid = out.frames() / 2;
    for (std::size_t c = 0; c < 10; ++c) {
        float const v = out.data[mid * 10 + c];
        if (c < 8)
            EXPECT_NEAR(v, 0.05f * static_cast<float>(c + 1), 1e-6f) << c;
        else
            EXPECT_EQ(v, 0.0f) << c;
    }
}

TEST(Resample, AnIncompleteLastFrameIsIgnored) {
    SampleAudio whole = test::ramp(44100, 2, 300);
    SampleAudio ragged = whole;
    // 601 samples in stereo are 300 frames and one left over. That sample must change neither the
    // length nor the values at the end.
    ragged.data.push_back(0.9f);
    EXPECT_EQ(proc::resample(ragged, 32000).data, proc::resample(whole, 32000).data);
}

// Measured: a tone at 0.8 of the cut-off passes within 0.1 dB; a tone above
// the new rate's half is gone below -70 dB.
TEST(Resample, PassAndStopBands) {
    // The cut-off is 0.97 of half the lower rate, so the passing tones are 0.8 * 0.97 * 22050 =
    // 17111 Hz and 0.8 * 0.97 * 4000 = 3104 Hz. The tones to be stopped, 7000 and 13000 Hz, lie
    // above 4000 and 11025 Hz, half of their new rates.
    struct Case {
        std::uint32_t from, to;
        double hz;
        bool passes;
    } const cases[] = {
        {44100, 48000, 0.8 * 0.97 * 22050.0, true},
        {48000, 44100, 0.8 * 0.97 * 22050.0, true},
        {48000, 8000, 0.8 * 0.97 * 4000.0, true},
        {48000, 8000, 7000.0, false},
        {48000, 22050, 13000.0, false},
    };
    for (Case const& c : cases) {
        SampleAudio const src = test::sine(c.from, 1, c.from, c.hz, 0.5);
        SampleAudio const out = proc::resample(src, c.to);
        std::size_t const n = out.frames();
        // The middle half alone is measured, as the level sags near both ends, where the filter
        // reaches into silence.
        std::vector<double> const middle = test::channel(out, 0, n / 4, 3 * n / 4);
        // A passing tone is measured at its own frequency. A stopped one could come back folded to
        // another, as 7000 Hz would appear at 1000 Hz at a rate of 8000, so everything left
        // counts; the root of 2 turns its RMS into a sine's amplitude.
        double const level = c.passes ? test::amplitudeAt(middle, c.hz, c.to) : test::rms(middle) * std::sqrt(2.0);
        double const db = 20.0 * std::log10(level / 0.5);
        if (c.passes)
            EXPECT_NEAR(db, 0.0, 0.1) << c.from << " -> " << c.to << " at " << c.hz;
        else
            EXPECT_LT(db, -70.0) << c.from << " -> " << c.to << " at " << c.hz;
    }
}

}  // namespace
}  // namespace orvl
