/*
 * Turns a simulated knob through KnobTakeover::pass and checks which moves are let through and
 * with what value. Each call brings the band of positions the current value covers, and an entry
 * per control remembers the last band, the owner and whether the knob has caught the value. After
 * an applied move the tests write the new value into the entry's lo and hi and pass the same band
 * next time, since a band that differs from the stored one makes the control catch again.
 */
#include "pads/KnobTakeover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvl {
namespace {

struct Move {
    int pos;
    bool applied;
    int out;  // checked when applied
};

// The band lo..hi is where the value starts. It spans two positions when the value lies between
// them, as 0.5 does at 63.5.
struct Case {
    char const* what;
    TakeoverMode mode;
    int lo, hi;
    std::vector<Move> moves;
};

// Ownership goes by address, not by content: a later test uses another int that is also 0 and
// counts as a different owner.
int const kOwner = 0;

// Runs the moves as a caller does: after an applied move the band is that of the value applied.
void run(Case const& c) {
    KnobTakeover t;
    int lo = c.lo, hi = c.hi;
    for (std::size_t i = 0; i < c.moves.size(); ++i) {
        Move const& m = c.moves[i];
        int out = -1;
        bool const applied = t.pass(1, m.pos, lo, hi, &kOwner, c.mode, out);
        EXPECT_EQ(applied, m.applied) << c.what << " move " << i;
        if (applied) {
            EXPECT_EQ(out, m.out) << c.what << " move " << i;
            lo = hi = out;
            // The index must match the control number given to pass, here 1.
            t.entries[1].lo = t.entries[1].hi = out;
        }
    }
}

TEST(KnobTakeover, ModesTable) {
    std::vector<Case> const cases{
        {"pickup: far off, then crossed in one move, then follows", TakeoverMode::pickup, 64, 64,
         {{0, false, 0}, {30, false, 0}, {60, false, 0}, {70, true, 70}, {71, true, 71}, {20, true, 20}}},
        {"pickup: reached inside the band", TakeoverMode::pickup, 40, 42, {{10, false, 0}, {41, true, 41}}},
        {"pickup: crossed downward", TakeoverMode::pickup, 64, 64, {{100, false, 0}, {50, true, 50}}},
        {"pickup: the first move only counts inside", TakeoverMode::pickup, 64, 64, {{100, false, 0}}},
        {"instant: the first move applies", TakeoverMode::instant, 64, 64, {{0, true, 0}, {5, true, 5}}},
        // Value 0.5 at 63.5; knob at 0.25 of its travel (31.75 is not a position: 32) turning up.
        {"scaled: the first move only notes", TakeoverMode::scaled, 63, 64, {{32, false, 0}}},
        {"scaled: the same position again applies nothing", TakeoverMode::scaled, 63, 64,
         {{32, false, 0}, {32, false, 0}}},
    };
    for (Case const& c : cases)
        run(c);
}

TEST(KnobTakeover, ScaledGainsMeetAtTheEnd) {
    // Turning up, the gain is the value's remaining travel over the knob's; turning down, it is
    // the value over the knob position. With the value at 127 the upward gain would be 0, so the
    // floor of 0.15 applies.
    struct Gain {
        char const* what;
        int lo, hi, from, to;
        double gain;
    } const cases[] = {
        {"value 0.5, knob 0.25 up: 2/3", 63, 64, 32, 33, (1.0 - 63.5 / 127) / (1.0 - 32.0 / 127)},
        {"value 0.5, knob 0.75 up: 2", 63, 64, 95, 96, (1.0 - 63.5 / 127) / (1.0 - 95.0 / 127)},
        {"value near the top: at least 0.15", 127, 127, 10, 20, 0.15},
        {"value 0.5, knob 0.75 down", 63, 64, 95, 94, (63.5 / 127) / (95.0 / 127)},
    };
    for (Gain const& c : cases) {
        KnobTakeover t;
        int out = -1;
        // The first scaled move has no earlier position to measure from, so it is refused and only
        // remembered; the second supplies the distance.
        ASSERT_FALSE(t.pass(0, c.from, c.lo, c.hi, &kOwner, TakeoverMode::scaled, out)) << c.what;
        ASSERT_TRUE(t.pass(0, c.to, c.lo, c.hi, &kOwner, TakeoverMode::scaled, out)) << c.what;
        double const start = std::clamp((c.lo + c.hi) / 2.0 / 127.0, 0.0, 1.0);
        // For the first row this is 63.5 + 1 * 0.668 = 64.17 in positions, so scaled keeps the
        // fraction and out becomes 64.
        double const want = std::clamp(start + (c.to - c.from) / 127.0 * c.gain, 0.0, 1.0);
        EXPECT_NEAR(t.entries[0].scaled, want, 1e-12) << c.what;
        EXPECT_EQ(out, static_cast<int>(std::round(want * 127))) << c.what;
    }
    // Turned up to the end in steps, value and knob arrive together.
    KnobTakeover t;
    int out = -1;
    int lo = 63, hi = 64;
    t.pass(0, 32, lo, hi, &kOwner, TakeoverMode::scaled, out);
    double before = 63.5 / 127;
    for (int pos = 33; pos <= 127; ++pos) {
        ASSERT_TRUE(t.pass(0, pos, lo, hi, &kOwner, TakeoverMode::scaled, out));
        EXPECT_LT(t.entries[0].scaled - before, 1.0 / 127) << "the value rises more slowly than the knob";
        before = t.entries[0].scaled;
        lo = hi = out;
        t.entries[0].lo = t.entries[0].hi = out;
    }
    // The 95 moves from 32 to 127 at a gain of 63.5 / 95 add 63.5 to the starting 63.5, which is
    // exactly 127.
    EXPECT_EQ(out, 127);
    EXPECT_TRUE(t.entries[0].engaged);
}

TEST(KnobTakeover, ANewOwnerOrBandCatchesAgain) {
    KnobTakeover t;
    int out = -1;
    int const other = 0;
    ASSERT_TRUE(t.pass(2, 64, 64, 64, &kOwner, TakeoverMode::pickup, out));
    t.entries[2].lo = t.entries[2].hi = 64;
    EXPECT_TRUE(t.pass(2, 66, 64, 64, &kOwner, TakeoverMode::pickup, out)) << "engaged: follows";
    t.entries[2].lo = t.entries[2].hi = 66;
    // The stored band is 66 and the call brings 20, so the knob is no longer engaged, and 67 is
    // neither inside the new band nor across it.
    EXPECT_FALSE(t.pass(2, 67, 20, 20, &kOwner, TakeoverMode::pickup, out)) << "the value changed elsewhere";
    EXPECT_FALSE(t.pass(2, 68, 66, 66, &other, TakeoverMode::pickup, out)) << "another pad's key";
    EXPECT_TRUE(t.pass(2, 66, 66, 66, &other, TakeoverMode::pickup, out));
    // Index 7 has no entry to hold any state, so the position goes straight through even though
    // pickup mode would refuse 5 against a band of 0.
    EXPECT_TRUE(t.pass(7, 5, 0, 0, &kOwner, TakeoverMode::pickup, out)) << "no such control";
    EXPECT_EQ(out, 5);
}

}  // namespace
}  // namespace orvl
