/*
 * Checks the bass tone analysis against generated sines whose pitch, level and zero crossings are
 * known beforehand. An analysis cuts out a range, mixes it to mono, low-passes it and keeps both
 * the filtered tone and the indexes where its sign changes. Spans, pitches and start counts are
 * then read from those two results, so the analysis has to run first; the span rules instead fill
 * them in by hand to get round numbers. The filter is measured separately, by comparing levels
 * before and after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "screens/sample/BassTone.h"

namespace orvl {
namespace {

// Samples are interleaved and each channel carries the same value, so a mono mix of the result
// equals one channel. The phase starts at zero.
SampleAudio sine(double hz, std::uint32_t rate, std::uint64_t frames, std::uint16_t channels = 1,
                 float amp = 0.5f) {
    SampleAudio a;
    a.rate = rate;
    a.channels = channels;
    a.data.resize(frames * channels);
    for (std::uint64_t f = 0; f < frames; ++f)
        for (std::uint16_t c = 0; c < channels; ++c)
            a.data[f * channels + c] =
                amp * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * f / rate));
    return a;
}

// The range is half open, from inclusive and to exclusive, and must not be empty because its
// length is the divisor.
double rms(std::vector<float> const& v, std::size_t from, std::size_t to) {
    double s = 0;
    for (std::size_t i = from; i < to; ++i)
        s += double(v[i]) * v[i];
    return std::sqrt(s / double(to - from));
}

TEST(BassTone, PitchAndSpanOfSines) {
    struct Case {
        double hz;
        std::uint32_t rate;
        int oscillations;
        char const* note;
        // The exact length of the oscillations in frames, left as a fraction: two cycles of 110 Hz
        // at 44100 are about 801.8 frames.
        double spanFrames;
    };
    Case const cases[] = {
        {110.0, 44100, 2, "A2", 44100.0 / 110.0 * 2},
        {55.0, 44100, 2, "A1", 44100.0 / 55.0 * 2},
        {440.0, 48000, 4, "A4", 48000.0 / 440.0 * 4},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.hz);
        BassTone t;
        // The cutoff a little above the tone keeps it nearly whole.
        t.analyse(sine(c.hz, c.rate, c.rate), 0, 0, float(c.hz * 1.5));
        EXPECT_EQ(t.tone.rate, c.rate);
        EXPECT_EQ(t.tone.channels, 1);
        EXPECT_EQ(t.tone.data.size(), c.rate);
        std::uint64_t a = 0, b = 0;
        int const mid = int(t.crossings.size() / 2);  // away from the filter's edges
        ASSERT_TRUE(t.span(mid, c.oscillations, a, b));
        // Crossings lie on whole frames, so a span can miss the exact length by a fraction. Four
        // cycles of 440 Hz at 48000 last 436.36 frames; a span of 436 gives 440.37 Hz and one of
        // 437 gives 439.36 Hz, both inside the 0.88 Hz allowed below.
        EXPECT_NEAR(double(b - a), c.spanFrames, 1.0);
        double const p = t.pitch(mid, c.oscillations);
        EXPECT_NEAR(p, c.hz, c.hz * 0.002);
        EXPECT_EQ(BassTone::noteName(p), c.note);
    }
}

TEST(BassTone, CrossingsAreSignChangesWithZeroPositive) {
    BassTone t;
    t.analyse(sine(110.0, 44100, 44100), 0, 0, 150.f);
    ASSERT_GT(t.crossings.size(), 100u);
    for (std::size_t k = 0; k < t.crossings.size(); ++k) {
        std::uint64_t const i = t.crossings[k];
        // A crossing is the index of the first sample after the change, so it has a predecessor
        // and index 0 cannot be one.
        ASSERT_GE(i, 1u);
        // Only values below zero count as negative: a step from -0.1 to 0 is a crossing, one from
        // 0 to 0.1 is not.
        EXPECT_NE(t.tone.data[i - 1] < 0, t.tone.data[i] < 0);
        if (k) {
            EXPECT_LT(t.crossings[k - 1], i);
        }
    }
    // About two crossings per cycle over one second.
    EXPECT_NEAR(double(t.crossings.size()), 220.0, 4.0);
}

TEST(BassTone, EmptyRangesGiveNoCrossings) {
    SampleAudio const s = sine(110.0, 44100, 4410);
    SampleAudio silent = s;
    std::fill(silent.data.begin(), silent.data.end(), 0.f);
    SampleAudio none = s;
    none.channels = 0;
    // The right channel becomes the exact negative of the left, so the mono mix is zero although
    // both channels carry sound.
    SampleAudio stereoCancel = sine(110.0, 44100, 4410, 2);
    for (std::size_t f = 0; f < 4410; ++f)
        stereoCancel.data[f * 2 + 1] = -stereoCancel.data[f * 2];
    struct Case {
        char const* what;
        SampleAudio const* audio;
        // The last column is the length of the tone that remains. Silence keeps its 4410 frames
        // and merely has no crossings, while an inverted range or audio without channels leaves
        // nothing.
        std::uint64_t start, end, frames;
    } const cases[] = {
        {"one frame", &s, 100, 101, 1},
        {"start at end", &s, 4410, 0, 0},
        {"start past end", &s, 9000, 9100, 0},
        {"end before start", &s, 300, 200, 0},
        {"silence", &silent, 0, 0, 4410},
        {"no channels", &none, 0, 0, 0},
        {"channels cancel", &stereoCancel, 0, 0, 4410},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        BassTone t;
        // Stale crossings are planted first to show that the analysis clears them even when it
        // finds none.
        t.crossings = {1, 2, 3};
        t.analyse(*c.audio, c.start, c.end, 150.f);
        EXPECT_TRUE(t.crossings.empty());
        EXPECT_EQ(t.tone.data.size(), c.frames);
        std::uint64_t a = 0, b = 0;
        EXPECT_FALSE(t.span(0, 1, a, b));
        EXPECT_EQ(t.pitch(0, 1), 0.0);
        EXPECT_EQ(BassTone::noteName(t.pitch(0, 1)), "-");
        // The count may go below zero when there are too few crossings, so callers have to treat
        // anything under 1 as no start.
        EXPECT_LE(t.startCount(1), 0);
    }
}

TEST(BassTone, RangeAndMonoMix) {
    // A stereo sine on the left only analyses like the mono sine at half level.
    SampleAudio const mono = sine(80.0, 48000, 48000, 1, 0.25f);
    // The mix averages the channels: 0.5 on the left and 0 on the right give 0.25, the level of
    // the mono sine.
    SampleAudio stereo = sine(80.0, 48000, 48000, 2, 0.5f);
    for (std::size_t f = 0; f < 48000; ++f)
        stereo.data[f * 2 + 1] = 0.f;
    BassTone m, s;
    m.analyse(mono, 6000, 30000, 150.f);
    s.analyse(stereo, 6000, 30000, 150.f);
    ASSERT_EQ(s.tone.data.size(), 24000u);
    EXPECT_EQ(m.crossings, s.crossings);
    for (std::size_t i = 0; i < 24000; i += 997)
        EXPECT_NEAR(m.tone.data[i], s.tone.data[i], 1e-6);
    // End 0 is the end of the audio; an end past it is cut to it.
    BassTone e0, ePast;
    // From frame 47000 to the end of 48000 frames leaves 1000.
    e0.analyse(mono, 47000, 0, 150.f);
    ePast.analyse(mono, 47000, 99999, 150.f);
    EXPECT_EQ(e0.tone.data.size(), 1000u);
    EXPECT_EQ(e0.tone.data, ePast.tone.data);
}

TEST(BassTone, ZeroPhaseButterworthGain) {
    // Forwards and backwards through the 8th-order Butterworth low-pass (bilinear, warped
    // at the cutoff): gain 1 / (1 + r^16), r = tan(pi f / rate) / tan(pi fc / rate).
    struct Case {
        double ratio;  // tone frequency / cutoff
        double cutoff;
    } const cases[] = {{0.5, 150}, {0.8, 150}, {1.0, 150}, {1.0, 600}, {1.2, 150}, {1.5, 400}};
    std::uint32_t const rate = 48000;
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ratio << " x " << c.cutoff);
        double const hz = c.ratio * c.cutoff;
        SampleAudio const in = sine(hz, rate, rate * 2);
        BassTone t;
        t.analyse(in, 0, 0, float(c.cutoff));
        double const r = std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * c.cutoff / rate);
        double const want = 1.0 / (1.0 + std::pow(r, 16));
        // Only the middle second of the two is measured, which keeps the filter's edges out.
        // Dividing by the input's level cancels the sine's amplitude, leaving the gain alone.
        double const got = rms(t.tone.data, rate / 2, rate * 3 / 2) / rms(in.data, rate / 2, rate * 3 / 2);
        // At the cutoff r is 1 and the gain 0.5. At 1.5 times 400 Hz it is only about 0.0015,
        // where one percent would be too strict, so the fixed 1e-4 takes over.
        EXPECT_NEAR(got, want, 0.01 * want + 1e-4);
    }
}

TEST(BassTone, CutoffLimits) {
    // Below 10 Hz the cutoff is 10 Hz; above 0.45 of the rate it is 0.45 of the rate.
    struct Case {
        std::uint32_t rate;
        double hz;
        // The asked cutoff must give exactly the tone of same. The third one, other, must give a
        // different tone, which shows that the cutoff matters for this input at all.
        float asked, same, other;
    } const cases[] = {{44100, 12.0, 2.f, 10.f, 12.f}, {44100, 12.0, 9.9f, 10.f, 12.f},
                       {2000, 700.0, 1000.f, 900.f, 800.f}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.asked);
        SampleAudio const in = sine(c.hz, c.rate, c.rate * 2);
        BassTone a, b, other;
        a.analyse(in, 0, 0, c.asked);
        b.analyse(in, 0, 0, c.same);
        other.analyse(in, 0, 0, c.other);
        EXPECT_EQ(a.tone.data, b.tone.data);
        EXPECT_NE(a.tone.data, other.tone.data);
    }
}

TEST(BassTone, SpanRules) {
    BassTone t;
    t.tone.rate = 1000;
    t.crossings = {10, 20, 30, 40, 50};
    struct Case {
        // A span runs from crossing start to crossing start + 2 * osc, two crossings to a cycle.
        // With five crossings, start 1 and two cycles would need index 5, one past the last. Zero
        // oscillations count as one.
        int start, osc;
        bool ok;
        std::uint64_t a, b;
    } const cases[] = {
        {0, 1, true, 10, 30}, {2, 1, true, 30, 50}, {3, 1, false, 0, 0}, {0, 2, true, 10, 50},
        {1, 2, false, 0, 0},  {0, 0, true, 10, 30}, {-1, 1, false, 0, 0}, {0, 3, false, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "/" << c.osc);
        std::uint64_t a = 0, b = 0;
        ASSERT_EQ(t.span(c.start, c.osc, a, b), c.ok);
        if (c.ok) {
            EXPECT_EQ(a, c.a);
            EXPECT_EQ(b, c.b);
        }
    }
    // Five crossings less two per oscillation: 5 - 2 leaves the starts 0, 1 and 2, and 5 - 6 gives
    // -1 for three oscillations.
    EXPECT_EQ(t.startCount(1), 3);
    EXPECT_EQ(t.startCount(0), 3);
    EXPECT_EQ(t.startCount(3), -1);
    EXPECT_DOUBLE_EQ(t.pitch(0, 2), 1000.0 * 2 / 40);
    // Equal crossings give no span.
    t.crossings = {5, 5, 5};
    std::uint64_t a = 0, b = 0;
    // A span of no length is refused, since the pitch divides by its frames.
    EXPECT_FALSE(t.span(0, 1, a, b));
}

// The name changes halfway between two semitones, which above A4 is near 452.9 Hz: 452.5 is still
// A4 and 453.5 already A#4. Octave numbers step up at C, so B0 is followed by C1. Zero and
// negative input, such as the pitch of a missing span, gives a dash.
TEST(BassTone, NoteNames) {
    struct Case {
        double hz;
        char const* name;
    } const cases[] = {
        {440.0, "A4"},  {55.0, "A1"},   {110.0, "A2"},  {261.63, "C4"}, {277.18, "C#4"}, {30.87, "B0"},
        {8.1758, "C-1"}, {452.5, "A4"}, {453.5, "A#4"}, {0.0, "-"},     {-3.0, "-"},
    };
    for (Case const& c : cases)
        EXPECT_EQ(BassTone::noteName(c.hz), c.name) << c.hz;
}

}  // namespace
}  // namespace orvl
