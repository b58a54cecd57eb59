#include "engine/Stretch.h"

#include "AllocGuard.h"
#include "StretchTestUtil.h"
#include "platform/FlushToZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace orvl::test;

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
        int const len = static_cast<int>(192000 / ratio);
        Channels in{sine(1000.0, k + len + 12000, 0.5f, k, k + len)};
        auto const out = stretchOffline(s, in, ratio);
        ASSERT_EQ(out[0].size(), static_cast<std::size_t>(std::llround(in[0].size() * ratio)));
        auto const e = halfLevelEdges(out[0]);
        EXPECT_NEAR(e.rise, k * ratio, s.intervalSamples()) << "onset";
        EXPECT_NEAR(e.fall - e.rise, len * ratio, 0.01 * len * ratio) << "length";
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
        double const want = c.hz * std::exp2(c.semitones / 12.0);
        EXPECT_NEAR(cents(frequency(out[0], n / 4, 3 * n / 4), want), 0.0, 5.0);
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
    s.seek(seekIn, s.inputLatency(), 1.0 / ratio);
    std::int64_t read = s.inputLatency();
    double carry = 0.0;
    for (int done = 0; done < total;) {
        int const h = std::min(total - done, 1 + static_cast<int>(rng() % 256));
        double const want = h / ratio + carry;
        int const n = static_cast<int>(want);
        carry = want - n;
        float const* in[2] = {src.data() + read, src.data() + read};
        float* o[2] = {out.data() + done, right.data() + done};
        s.process(in, n, o, h);
        read += n;
        done += h;
    }
    int const from = s.outputLatency() + s.blockSamples();
    double const w = 2.0 * kPi * hz / kRate;
    double const smooth = 0.5 * w * w;  // largest second difference of the clean sine
    double worst = 0.0, lo = 1e9, hi = 0.0;
    for (int t = from; t < total - 1; ++t) {
        worst = std::max(worst, std::fabs(static_cast<double>(out[t + 1]) - 2.0 * out[t] + out[t - 1]));
        EXPECT_EQ(out[t], right[t]);
    }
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
