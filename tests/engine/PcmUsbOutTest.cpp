/*
 * Checks the USB output's helper functions on plain values, with no sound device involved. Two
 * tables run channel masks and pitch values through their limits, and a third test fills an
 * AudioLoop with leftovers, resets it and compares it with expected or freshly built values.
 */
#include "engine/PcmUsbOut.h"

#include <gtest/gtest.h>

namespace orvl {
namespace {

TEST(PcmUsbOut, ChannelsFollowTheMaskWithinTwoToSixteen) {
    struct Case {
        unsigned mask;
        int channels;
    };
    // The masks 0 and 1 are raised to two channels, 0xF gives its four bits, and 0x3FFFF has
    // eighteen bits and is held at sixteen.
    for (auto const& c : {Case{0u, 2}, Case{1u, 2}, Case{0x3u, 2}, Case{0xFu, 4}, Case{0xFFFFu, 16},
                          Case{0x3FFFFu, 16}, Case{0xFFFFFFFFu, 16}})
        EXPECT_EQ(usbOutChannelsFor(c.mask), c.channels) << std::hex << c.mask;
}

TEST(PcmUsbOut, PitchesAreClampedIntoTheControlsRange) {
    struct Case {
        std::int64_t pitch;
        long min, max, written;
    };
    // With min above max, min wins: 1000200..1000100 writes 1000200. The value 1 << 40 has to be
    // clamped before it is narrowed to a long, since its low 32 bits are zero and, where a long
    // has 32 bits, would come out as min.
    for (auto const& c : {Case{AudioLoop::kNominalPitch, 999000, 999500, 999500},
                          Case{AudioLoop::kNominalPitch, 1000100, 1000500, 1000100},
                          Case{AudioLoop::kNominalPitch, 900000, 1100000, 1000000},
                          Case{AudioLoop::kNominalPitch, 1000200, 1000100, 1000200},  // empty range
                          Case{std::int64_t{1} << 40, 900000, 1100000, 1100000}})
        EXPECT_EQ(clampPitch(c.pitch, c.min, c.max), c.written) << c.min << ".." << c.max;
}

TEST(PcmUsbOut, ANewStreamKeepsNothingOfTheLastOnesTracking) {
    AudioLoop loop;
    loop.usbOutPitchWanted = 999000;
    loop.usbOutPitchLast = 999100;
    loop.usbOutWaiting = 700.0;
    loop.usbOutIntegral = 1500.0;
    loop.usbOutTicks = 9;
    loop.usbOutSettle = 300;
    loop.usbOutDropped = 4;
    loop.usbOutUnderruns = 5;
    loop.usbOutResets = 6;
    loop.usbOutDelayMin = 12;
    loop.usbOutDelayMax = 9000;
    loop.usbOutLastError = -32;
    loop.usbInIntegral = 42.0;  // the capture side is not the output's to reset
    resetUsbOutTracking(loop);
    AudioLoop const fresh;
    EXPECT_EQ(loop.usbOutPitchWanted.load(), 0);
    EXPECT_EQ(loop.usbOutPitchLast, AudioLoop::kNominalPitch);
    EXPECT_EQ(loop.usbOutWaiting, fresh.usbOutWaiting);
    EXPECT_EQ(loop.usbOutIntegral, 0.0);
    EXPECT_EQ(loop.usbOutTicks, 0);
    EXPECT_EQ(loop.usbOutSettle, 0);
    EXPECT_EQ(loop.usbOutDropped + loop.usbOutUnderruns + loop.usbOutResets, 0u);
    EXPECT_EQ(loop.usbOutDelayMin, fresh.usbOutDelayMin);
    EXPECT_EQ(loop.usbOutDelayMax, fresh.usbOutDelayMax);
    EXPECT_EQ(loop.usbOutLastError, 0);
    EXPECT_EQ(loop.usbInIntegral, 42.0);
}

}  // namespace
}  // namespace orvl
