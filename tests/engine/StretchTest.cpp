/*
 * Drives the stretcher with synthetic tones, bursts and noise and measures what comes out: timing,
 * pitch, level, clicks, channel separation, allocations, and its answer to bad samples or shapes.
 * Tests that need only the finished result send the whole input through stretchOffline. Those
 * about streaming call the stretcher by hand in the order it is played: reset, seek with
 * inputLatency frames, process in uneven pieces that continue right after those frames, then flush
 * where the tail matters. Tolerances are tied to the interval, the block or the level of the test
 * signal.
 */
#include "engine/Stretch.h"

#include "AllocGuard.h"
#include "StretchTestUtil.h"
#include "platform/FlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

namespace {

using namespace orvl::test;

// At 48 kHz this is a block of 5760 frames and an interval of 1440. A refused configuration is
// only recorded as a failure, and the object is returned all the same.
orvl::Stretch makeStretch(int channels, bool split = false) {
    orvl::Stretch s;
    EXPECT_TRUE(s.configure(channels, static_cast<int>(kRate * 0.12), static_cast<int>(kRate * 0.03), split));
    return s;
}

TEST(Stretch, BurstKeepsItsPlaceAndLengthAtEveryRatio) {
    orvl::ScopedFlushToZero ftz;
    // A 1 kHz burst after 0.25 s of silence, 4 s long once stretched: long
    // against the window, whose grid places each edge within an interval.
    auto s = makeStretch(1);
    int const k = 12000;
    for (double ratio : {0.125, 0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0, 8.0}) {
        SCOPED_TRACE(ratio);
        // The input length shrinks as the ratio grows, so the stretched burst is 192000 frames
        // each time: ratio 8 takes 24000 frames in, ratio 0.125 takes 1536000.
        int const len = static_cast<int>(192000 / ratio);
        Channels in{sine(1000.0, k + len + 12000, 0.5f, k, k + len)};
        auto const out = stretchOffline(s, in, ratio);
        ASSERT_EQ(out[0].size(), static_cast<std::size_t>(std::llround(in[0].size() * ratio)));
        auto const e = halfLevelEdges(out[0]);
        // The onset scales with the ratio, for instance 12000 x 2 = 24000, and may be off by one
        // interval. The length below may be off by 1 %, or about 1920 frames.
        EXPECT_NEAR(e.rise, k * ratio, s.intervalSamples()) << "onset";
        EXPECT_NEAR(e.fall - e.rise, len * ratio, 0.01 * len * ratio) << "length";
    }
}

TEST(Stretch, AttackCastsNoPreEcho) {
    orvl::ScopedFlushToZero ftz;
    // Noise from 0.5 s: before its stretched start (less one interval) the
    // output stays 30 dB below the noise, at every ratio.
    std::vector<float> noise(48000, 0.0f);
    std::uint32_t seed = 99;
    for (std::size_t t = 24000; t < noise.size(); ++t) {
        // Unsigned wrap-around makes this a repeatable generator, so every run hears the same
        // noise. The upper 24 bits divided by 2^23 span 0 to 2; less 1 and scaled, that is uniform
        // noise within 0.3 either way.
        seed = seed * 1664525u + 1013904223u;
        noise[t] = 0.3f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    auto s = makeStretch(1);
    for (double ratio : {0.5, 1.0, 2.0, 4.0}) {
        SCOPED_TRACE(ratio);
        auto const out = stretchOffline(s, Channels{noise}, ratio);
        int const onset = static_cast<int>(24000 * ratio);
        double before = 0.0;
        // The loudest 5 ms window counts, not the average, so a short pre-echo can't hide. The
        // span is two intervals, 2880 frames or exactly 12 windows, and the last one ends one
        // interval before the onset.
        for (int t = onset - 3 * s.intervalSamples(); t < onset - s.intervalSamples(); t += 240) {
            double e = 0.0;
            for (int j = 0; j < 240; ++j) e += static_cast<double>(out[0][t + j]) * out[0][t + j];
            before = std::max(before, std::sqrt(e / 240));
        }
        // Uniform noise of peak 0.3 has an RMS of 0.3 / sqrt(3), about 0.173, which is the 0 dB
        // reference. The 1e-12 keeps the logarithm finite for perfect silence, which reads as -240
        // dB.
        EXPECT_LT(20.0 * std::log10(before / (0.3 / std::sqrt(3.0)) + 1e-12), -30.0);
    }
}

TEST(Stretch, TransposedSineWithinFiveCents) {
    orvl::ScopedFlushToZero ftz;
    struct Case {
        double hz, semitones, ratio;
    };
    Case const cases[] = {{440, 12, 1}, {440, -12, 1}, {440, 7, 1}, {440, -5, 1}, {220, 3.5, 1}, {1000, 0, 1.5}, {440, 5, 0.5}, {330, -7, 2}, {3000, 1, 1}};
    auto s = makeStretch(1);
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hz << " Hz, " << c.semitones << " st, ratio " << c.ratio);
        s.setTransposeSemitones(static_cast<float>(c.semitones));
        auto const out = stretchOffline(s, Channels{sine(c.hz, 48000)}, c.ratio);
        int const n = static_cast<int>(out[0].size());
        // The ratio has no part in the expected pitch: 440 Hz up 12 semitones is 880 Hz however
        // long the output is.
        double const want = c.hz * std::exp2(c.semitones / 12.0);
        // Only the middle half is measured, which keeps the start and end of the tone out of the
        // result.
        EXPECT_NEAR(cents(frequency(out[0], n / 4, 3 * n / 4), want), 0.0, 5.0);
    }
    s.setTransposeFactor(1.0f);
}

TEST(Stretch, TransposedChordKeepsItsLevel) {
    orvl::ScopedFlushToZero ftz;
    // Two partials far apart: moving them up widens each partial's band of
    // bins, which must not pick up the other partial at a wrong pitch.
    auto s = makeStretch(1);
    auto chord = sine(440.0, 96000);
    auto const upper = sine(1234.0, 96000, 0.25f);
    for (std::size_t t = 0; t < chord.size(); ++t) chord[t] += upper[t];
    // Partials of different frequency add by power: 0.125 + 0.03125 = 0.15625, whose root is about
    // 0.395 RMS.
    double const want = std::sqrt(0.5 * 0.5 / 2 + 0.25 * 0.25 / 2);
    for (float semis : {-12.0f, -5.0f, 7.0f, 12.0f, 19.0f}) {
        SCOPED_TRACE(semis);
        s.setTransposeSemitones(semis);
        auto const out = stretchOffline(s, Channels{chord}, 1.0);
        int const n = static_cast<int>(out[0].size());
        double e = 0.0;
        for (int t = n / 4; t < 3 * n / 4; ++t) e += static_cast<double>(out[0][t]) * out[0][t];
        // The sum ran over n / 2 frames, the middle half of the output, hence the divisor.
        EXPECT_NEAR(20.0 * std::log10(std::sqrt(e / (n / 2)) / want), 0.0, 0.6) << "dB off";
    }
    s.setTransposeFactor(1.0f);
}

TEST(Stretch, SteadyLevelAndNoClicksAcrossUnevenCalls) {
    orvl::ScopedFlushToZero ftz;
    // Voice-style feeding: chunks of output, input h / ratio with the fraction carried.
    auto s = makeStretch(2, true);
    double const ratio = 1.37, hz = 440.0;
    int const total = 96000;
    std::vector<float> src = sine(hz, 200000);
    std::vector<float> out(static_cast<std::size_t>(total), 0.0f), right(static_cast<std::size_t>(total), 0.0f);
    std::mt19937 rng(3);
    s.reset();
    float const* seekIn[2] = {src.data(), src.data()};
    // The rate passed to seek is input frames per output frame, the inverse of the ratio. Seek has
    // taken the first inputLatency frames, so reading goes on from there.
    s.seek(seekIn, s.inputLatency(), 1.0 / ratio);
    std::int64_t read = s.inputLatency();
    double carry = 0.0;
    for (int done = 0; done < total;) {
        int const h = std::min(total - done, 1 + static_cast<int>(rng() % 256));
        // With ratio 1.37 a call for one output frame wants 0.73 input frames: n is 0 and 0.73 is
        // carried, and the next such call wants 1.46 and takes 1. Without the carry the input
        // would fall behind the output. Process must therefore accept calls with no input.
        double const want = h / ratio + carry;
        int const n = static_cast<int>(want);
        carry = want - n;
        float const* in[2] = {src.data() + read, src.data() + read};
        float* o[2] = {out.data() + done, right.data() + done};
        s.process(in, n, o, h);
        read += n;
        done += h;
    }
    // Measuring starts one block after the latency, when the fade-in of the first windows is over.
    int const from = s.outputLatency() + s.blockSamples();
    double const w = 2.0 * kPi * hz / kRate;
    // For level 0.5 and 440 Hz this is about 0.00166, so a jump of even 0.01 between two frames
    // stands far above it.
    double const smooth = 0.5 * w * w;  // largest second difference of the clean sine
    double worst = 0.0, lo = 1e9, hi = 0.0;
    for (int t = from; t < total - 1; ++t) {
        worst = std::max(worst, std::fabs(static_cast<double>(out[t + 1]) - 2.0 * out[t] + out[t - 1]));
        // Both channels read the same source, so they must agree exactly.
        EXPECT_EQ(out[t], right[t]);
    }
    // A 10 ms window holds 4.4 periods of the tone, so even a clean sine's level wavers slightly
    // from window to window; the 0.05 tolerance leaves room for that.
    for (int t = from; t + 480 <= total; t += 480) {
        double e = 0.0;
        for (int j = 0; j < 480; ++j) e += static_cast<double>(out[t + j]) * out[t + j];
        e = std::sqrt(e / 480);
        lo = std::min(lo, e);
        hi = std::max(hi, e);
    }
    EXPECT_LT(worst, 1.5 * smooth) << "a click";
    EXPECT_NEAR(lo, 0.5 / std::sqrt(2.0), 0.05) << "quietest 10 ms";
    EXPECT_NEAR(hi, 0.5 / std::sqrt(2.0), 0.05) << "loudest 10 ms";
    EXPECT_NEAR(cents(frequency(out, from, total), hz), 0.0, 5.0);
}

}  // namespace

namespace {

// Runs a stereo sine through reset, seek and uneven process calls, then a flush.
std::vector<float> runStereo(orvl::Stretch& s, std::vector<float> const& left, std::vector<float> const& right, double ratio, int total) {
    // Both channels share one buffer: left fills the first `total` frames, right the second.
    std::vector<float> out(2 * static_cast<std::size_t>(total), 0.0f);
    s.reset();
    float const* seekIn[2] = {left.data(), right.data()};
    s.seek(seekIn, s.inputLatency(), 1.0 / ratio);
    std::size_t read = static_cast<std::size_t>(s.inputLatency());
    int done = 0;
    // The lengths run from 100 to 256 (100, 137, 174, 211, 248, 128 and so on). The loop ends
    // within 1000 frames of the total, so the last call can't overrun and at least 745 frames are
    // left for the flush.
    for (int call = 0; done < total - 1000; ++call) {
        int const h = 100 + (call * 37) % 157;
        // The fraction is dropped here, not carried: 100 frames at ratio 1.6 take 62, not 62.5.
        // The same arguments give the same calls, which is what makes two runs comparable sample
        // by sample.
        int const n = static_cast<int>(h / ratio);
        float const* in[2] = {left.data() + read, right.data() + read};
        float* o[2] = {out.data() + done, out.data() + total + done};
        s.process(in, n, o, h);
        read += static_cast<std::size_t>(n);
        done += h;
    }
    float* o[2] = {out.data() + done, out.data() + total + done};
    s.flush(o, total - done);
    return out;
}

TEST(Stretch, SplitComputationGivesTheSameOutputOneIntervalLater) {
    orvl::ScopedFlushToZero ftz;
    auto plain = makeStretch(2, false), split = makeStretch(2, true);
    // Split mode must report its extra interval as output latency, or callers would line its sound
    // up wrongly.
    ASSERT_EQ(split.outputLatency(), plain.outputLatency() + plain.intervalSamples());
    ASSERT_EQ(split.inputLatency(), plain.inputLatency());
    // A tone with an attack in the middle, transposed, so every path of the frame runs.
    auto left = sine(330.0, 200000), right = sine(550.0, 200000, 0.3f, 30000);
    // Both get the same transposition; any difference in set-up would break the exact comparison
    // below.
    for (auto* s : {&plain, &split}) s->setTransposeSemitones(-3.0f);
    int const total = 60000, d = plain.intervalSamples();
    auto const a = runStereo(plain, left, right, 1.6, total);
    auto const b = runStereo(split, left, right, 1.6, total);
    // Frame t of the plain run is held against frame t + d of the split run, inside each channel's
    // half of the buffer. The last d plain frames have no partner and are left out.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t + d < total; ++t)
            ASSERT_EQ(b[static_cast<std::size_t>(c * total + t + d)], a[static_cast<std::size_t>(c * total + t)]) << "channel " << c << " frame " << t;
}

TEST(Stretch, AudioCallsAllocateNothingAndResetStartsAfresh) {
    orvl::ScopedFlushToZero ftz;
    auto s = makeStretch(2, true);
    auto left = sine(440.0, 200000), right = sine(220.0, 200000);
    auto const first = runStereo(s, left, right, 0.7, 40000);
    // Some other material in between, then the same run must repeat bit for bit.
    runStereo(s, right, left, 3.0, 20000);
    // Allocated before the guard exists, so that the buffer isn't counted.
    std::vector<float> out(2 * 40000);
    {
        // The calls of runStereo are repeated inline because that function allocates its result.
        // Lengths, ratio and rounding must stay the same as there, or the comparison with the
        // first run fails.
        orvl::test::AllocGuard guard;
        s.setTransposeFactor(1.0f);
        s.reset();
        float const* seekIn[2] = {left.data(), right.data()};
        s.seek(seekIn, s.inputLatency(), 1.0 / 0.7);
        std::size_t read = static_cast<std::size_t>(s.inputLatency());
        int done = 0;
        for (int call = 0; done < 40000 - 1000; ++call) {
            int const h = 100 + (call * 37) % 157;
            int const n = static_cast<int>(h / 0.7);
            float const* in[2] = {left.data() + read, right.data() + read};
            float* o[2] = {out.data() + done, out.data() + 40000 + done};
            s.process(in, n, o, h);
            read += static_cast<std::size_t>(n);
            done += h;
        }
        float* o[2] = {out.data() + done, out.data() + 40000 + done};
        s.flush(o, 40000 - done);
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(out, first);
}

TEST(Stretch, ChannelsStayApart) {
    orvl::ScopedFlushToZero ftz;
    auto s = makeStretch(2);
    s.setTransposeSemitones(2.0f);
    // Different tones in the two channels: a mix-up would show as the wrong pitch, 493.9 Hz and
    // 740.8 Hz being expected.
    auto const out = stretchOffline(s, Channels{sine(440.0, 48000), sine(660.0, 48000, 0.2f)}, 1.3);
    int const n = static_cast<int>(out[0].size());
    double const f = std::exp2(2.0 / 12.0);
    EXPECT_NEAR(cents(frequency(out[0], n / 4, 3 * n / 4), 440.0 * f), 0.0, 5.0);
    EXPECT_NEAR(cents(frequency(out[1], n / 4, 3 * n / 4), 660.0 * f), 0.0, 5.0);
}

TEST(Stretch, BadSamplesBecomeSilenceAndTheToneComesBack) {
    orvl::ScopedFlushToZero ftz;
    auto s = makeStretch(1);
    auto in = sine(440.0, 96000);
    // The last value is finite, but its square overflows a float, so a check for NaN and infinity
    // alone would let it through to the spectrum.
    float const bad[] = {std::nanf(""), INFINITY, -INFINITY, 1e38f};
    for (int t = 30000; t < 30400; ++t) in[static_cast<std::size_t>(t)] = bad[t % 4];
    auto const out = stretchOffline(s, Channels{in}, 1.5);
    for (float v : out[0]) ASSERT_TRUE(std::isfinite(v));
    // The output has 144000 frames and the bad stretch lands near 45000 to 45600. Measuring from
    // 104000 to 134000 gives the tone time to return and stays clear of the end.
    int const n = static_cast<int>(out[0].size());
    EXPECT_NEAR(cents(frequency(out[0], n - 40000, n - 10000), 440.0), 0.0, 5.0);
    double e = 0.0;
    for (int t = n - 40000; t < n - 10000; ++t) e += static_cast<double>(out[0][t]) * out[0][t];
    EXPECT_NEAR(std::sqrt(e / 30000), 0.5 / std::sqrt(2.0), 0.05);
}

TEST(Stretch, RefusesShapesItCannotRunAndThenDoesNothing) {
    struct Case {
        int channels, block, interval;
    };
    // In turn: no channels, a block that is too small, no interval, an interval one frame over
    // half the block, and a negative channel count.
    Case const cases[] = {{0, 5760, 1440}, {2, 8, 2}, {2, 5760, 0}, {2, 5760, 2881}, {-1, 5760, 1440}};
    for (auto const& c : cases) {
        orvl::Stretch s;
        EXPECT_FALSE(s.configure(c.channels, c.block, c.interval, true)) << c.channels << " " << c.block << " " << c.interval;
        // The leading 1 is a marker: input and output share this buffer, so a call that wrote or
        // cleared its output would change it. The pointer arrays hold one channel even where a
        // case names two, so the calls must return before they look at channels.
        float buf[16] = {1.0f};
        float* o[1] = {buf};
        float const* i[1] = {buf};
        s.reset();
        s.seek(i, 16, 1.0);
        s.process(i, 16, o, 16);
        s.flush(o, 16);
        EXPECT_EQ(buf[0], 1.0f);
    }
}

}  // namespace
