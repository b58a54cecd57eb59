/*
 * Checks the delay line's reads, ring sizes, all-pass and reuse of storage. Most tests start from
 * ramp, where each sample equals its place in the writing order, so a delay d should read count +
 * 1 - d.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "AllocGuard.h"
#include "fx/DelayLine.h"

namespace {

using orvl::fx::DelayLine;

// A line of `size` holding 1, 2, 3, ... `count` (the newest is count).
DelayLine ramp(std::size_t size, int count) {
    DelayLine l;
    l.prepare(size);
    for (int i = 1; i <= count; ++i)
        l.write(static_cast<float>(i));
    return l;
}

TEST(DelayLine, LinearReadsHoldTheDelayWithinTheLine) {
    // With 40 as the newest sample, a delay of 2.5 lies halfway between 39 and 38. NaN is read as
    // a delay of 1.
    DelayLine const l = ramp(16, 40);  // wrapped twice
    struct Case {
        float delay;
        float value;
    } const cases[] = {
        {1.0f, 40.0f}, {2.0f, 39.0f}, {2.5f, 38.5f}, {14.0f, 27.0f},
        {0.25f, 40.0f},  // below 1: 1
        {15.0f, 27.0f},  // above size - 2: size - 2
        {NAN, 40.0f},
    };
    for (Case const& c : cases)
        EXPECT_EQ(l.read(c.delay), c.value) << c.delay;
}

TEST(DelayLine, RingsReadWholeSamplesAndCubics) {
    // Rings are powers of two, at least 8: 9 frames need 16.
    struct Size {
        std::size_t frames, ring;
    } const sizes[] = {{0, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    for (Size const& s : sizes)
        EXPECT_EQ(DelayLine::ringFor(s.frames), s.ring) << s.frames;

    DelayLine const l = ramp(DelayLine::ringFor(20), 50);
    EXPECT_EQ(l.ago(1), 50.0f);
    EXPECT_EQ(l.ago(31), 20.0f);
    // A cubic through a straight line is the line; next to the write
    // position it is linear.
    for (float d : {1.5f, 2.0f, 3.25f, 10.75f, 20.5f})
        EXPECT_NEAR(l.cubic(d), 51.0f - d, 1e-3f) << d;
    // The ring here has 32 slots, so 40 is held to 27.
    EXPECT_EQ(l.cubicAt(40, 0.0f), l.cubicAt(27, 0.0f)) << "the whole part is held to size - 5";
}

TEST(DelayLine, TheWholeLineAsAnAllpass) {
    DelayLine l;
    l.prepare(4);
    float const g = 0.5f;
    // An impulse gives -g at once, 1 - g * g = 0.75 after four samples and g times that after
    // eight.
    float const expected[] = {-0.5f, 0.0f, 0.0f, 0.0f, 0.75f, 0.0f, 0.0f, 0.0f, 0.375f};
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_FLOAT_EQ(l.allpass(i == 0 ? 1.0f : 0.0f, g), expected[i]) << i;
}

TEST(DelayLine, PreparingAgainWithinTheStorageAllocatesNothing) {
    DelayLine l = ramp(64, 10);
    struct Case {
        std::size_t size;
        bool allocates;
    } const cases[] = {{64, false}, {32, false}, {64, false}, {128, true}};
    // Shrinking to 32 keeps the storage of 64, so returning to 64 is free; only 128 has to grow.
    for (Case const& c : cases) {
        orvl::test::AllocGuard guard;
        l.prepare(c.size);
        EXPECT_EQ(guard.count() > 0, c.allocates) << c.size;
        EXPECT_EQ(l.size(), c.size);
        EXPECT_EQ(l.read(1.0f), 0.0f) << "cleared";
    }
}

TEST(DelayLine, ALengthBelowTheStorageClearsWhatItTakesBack) {
    DelayLine l = ramp(16, 10);  // slots 0 .. 9: 1 .. 10
    l.setLength(4);              // the write position falls outside: it starts over
    l.write(11.0f);
    l.write(12.0f);  // slots 0 .. 3: 11 12 3 4
    // After two writes the next slot is 2, which still holds 3.
    EXPECT_EQ(l.oldest(), 3.0f);
    // Slots 4 to 7 held 5 to 8 from the ramp and must not sound again.
    l.setLength(8);
    EXPECT_EQ(l.size(), 8u);
    for (std::size_t i = 4; i < 8; ++i)
        EXPECT_EQ(l.samples()[i], 0.0f) << i;
    l.setLength(1);
    EXPECT_EQ(l.oldest(), 11.0f);
    l.setLength(100);
    EXPECT_EQ(l.size(), 16u) << "held to the storage";
}

}  // namespace
