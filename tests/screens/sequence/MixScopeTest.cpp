/*
 * Checks the spectrum analysis that feeds the band meters, from samples in a ring to a level and a
 * peak for each band. A test writes a signal through Tap, then calls analyse with the sample rate
 * and the seconds since the last call; that time alone drives the falling of level and peak, so no
 * test has to wait. The window is the newest 2048 samples, and writes of 4096 push older signal
 * out of it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AllocGuard.h"
#include "screens/sequence/MixScope.h"

using namespace orvl;

namespace {

// A tap the test writes a block at a time, as the engine does.
struct Tap {
    MixTapRing ring;

    void write(float (*signal)(std::uint64_t), std::uint64_t count) {
        while (count > 0) {
            int const n = static_cast<int>(std::min<std::uint64_t>(count, MixTapRing::kMaxBlock));
            // The ring's own count is the sample number, so a signal runs on without a jump
            // between blocks and between calls.
            std::uint64_t const at = ring.written();
            ring.write(n, [&](int i) { return signal(at + static_cast<std::uint64_t>(i)); });
            count -= static_cast<std::uint64_t>(n);
        }
    }
};

// Full scale at the centre of bin 35, inside band 16 at 48 kHz.
float sineAtBin35(std::uint64_t i) { return static_cast<float>(std::sin(2.0 * M_PI * 35.0 * static_cast<double>(i) / 2048.0)); }
float silence(std::uint64_t) { return 0.0f; }

}  // namespace

TEST(MixScope, BandBinsAt48kHz) {
    struct Case {
        int band, first, last;
    } const cases[] = {{0, 2, 2}, {1, 2, 2}, {2, 3, 3}, {3, 3, 3}, {16, 35, 41}, {31, 567, 682}};
    for (Case const& c : cases) {
        int first = -1, last = -1;
        ASSERT_TRUE(MixScope::bandBins(48000, c.band, first, last)) << c.band;
        EXPECT_EQ(std::make_pair(first, last), std::make_pair(c.first, c.last)) << c.band;
    }
    int first = 0, last = 0;
    EXPECT_FALSE(MixScope::bandBins(1, 0, first, last));  // no rate reported: nothing to read
}

TEST(MixScope, SilenceAndAFullScaleSine) {
    Tap tap;
    MixScope scope;
    tap.write(silence, 3000);
    scope.analyse(&tap.ring, 48000, 0.0f);
    for (float l : scope.level)
        EXPECT_EQ(l, -60.0f);
    tap.write(sineAtBin35, 4096);
    // No time passes, yet the level leaps from -60 to about 0: rising is immediate and only
    // falling takes time.
    scope.analyse(&tap.ring, 48000, 0.0f);
    EXPECT_NEAR(scope.level[16], 0.0f, 0.1f);
    EXPECT_LT(scope.level[5], -40.0f);
    EXPECT_NEAR(scope.peak[16], scope.level[16], 1e-6f);
}

TEST(MixScope, FewerSamplesThanAWindowCountTheRestAsSilence) {
    Tap tap;
    tap.write(sineAtBin35, 1024);  // the newest half of the window
    MixScope scope;
    scope.analyse(&tap.ring, 48000, 0.0f);
    EXPECT_LT(scope.level[16], -3.0f);
    EXPECT_GT(scope.level[16], -20.0f);
}

TEST(MixScope, PeakHoldsThenFallsFasterNeverBelowTheLevel) {
    Tap tap;
    tap.write(sineAtBin35, 4096);
    MixScope scope;
    scope.analyse(&tap.ring, 48000, 0.0f);
    float const top = scope.peak[16];
    // Silence fills the whole window, so what is still seen afterwards comes from the slow fall
    // alone.
    tap.write(silence, 4096);
    float const dt = 0.2f;
    std::vector<float> peaks, levels;
    for (int i = 0; i < 8; ++i) {
        scope.analyse(&tap.ring, 48000, dt);
        peaks.push_back(scope.peak[16]);
        levels.push_back(scope.level[16]);
    }
    // 0.4 s of hold: two ticks keep the marker, then it falls faster each tick.
    EXPECT_FLOAT_EQ(peaks[0], top);
    EXPECT_FLOAT_EQ(peaks[1], top);
    // The fall gains 90 dB per second each second: the first falling tick has 90 * 0.2 = 18 dB per
    // second and drops 18 * 0.2 = 3.6 dB.
    EXPECT_NEAR(peaks[2], top - 90.0f * dt * dt, 1e-3f);
    EXPECT_GT(peaks[2] - peaks[3], peaks[1] - peaks[2]);
    EXPECT_GT(peaks[3] - peaks[4], peaks[2] - peaks[3]);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
        EXPECT_GE(peaks[i], levels[i]);
        // The level falls at a steady 30 dB per second, 6 dB a tick, and stops at -60.
        EXPECT_NEAR(levels[i], std::max(-60.0f, top - 30.0f * dt * static_cast<float>(i + 1)), 1e-3f);
    }
}

TEST(MixScope, NoAllocationAfterTheFirstCall) {
    Tap tap;
    tap.write(sineAtBin35, 5000);
    MixScope scope;
    // The first call may allocate, so it comes before the guard, which must count nothing for the
    // three that follow.
    scope.analyse(&tap.ring, 48000, 0.0f);
    test::AllocGuard guard;
    for (int i = 0; i < 3; ++i)
        scope.analyse(&tap.ring, 48000, 0.016f);
    EXPECT_EQ(guard.count(), 0u);
}
