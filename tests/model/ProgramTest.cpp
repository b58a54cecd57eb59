/*
 * Pins the values that new pads, layers and programs start with, and the rules by which model
 * types compare equal. The equality tests start from equal objects, change one value, often deep
 * inside, and expect the outer objects to differ. Containers compare in order and floating-point
 * members compare as numbers, so an object holding a NaN differs even from its own copy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/Mixer.h"
#include "model/Program.h"
#include "model/QLink.h"

using namespace orvl;

TEST(Program, NewPadDefaults) {
    Pad const pad;
    EXPECT_TRUE(pad.layers.empty());
    EXPECT_EQ(pad.trig, 0);
    EXPECT_TRUE(pad.loopLock);
    EXPECT_TRUE(pad.warpSync);
    EXPECT_EQ(pad.cuts, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(pad.plays, (std::array<std::int16_t, 4>{-1, -1, -1, -1}));
    EXPECT_EQ(pad.velLvl, 1.0f);
    EXPECT_EQ(pad.fc, 20000.0f);
    EXPECT_EQ(pad.outDest, 0);
    EXPECT_EQ(pad.outSub, 0);
    EXPECT_EQ(pad.outBits, 3);
    EXPECT_EQ(pad.stretch, 100.0f);
    EXPECT_EQ(pad.sampleBpm, 120.0);
    EXPECT_EQ(pad.warpAlgo, 13);

    struct EnvCase {
        char const* name;
        Envelope env;
        // Listed as attack, hold, decay, sustain, release, then the attack, decay and release
        // curves; the array built in the loop below must keep this order.
        std::array<float, 8> values;
    };
    EnvCase const envs[] = {
        {"amp", pad.amp, {0, 0, 0, 1.0f, 0.01f, 0.375f, 0.375f, 0.375f}},
        {"filter", pad.fenv, {0, 0, 0.25f, 0, 0.25f, 0.375f, 0.375f, 0.375f}},
    };
    for (EnvCase const& c : envs) {
        Envelope const& e = c.env;
        // Gathering the eight numbers lets one comparison cover them all. It is exact, with no
        // tolerance, so a default must equal the float written in the table.
        std::array<float, 8> const got{e.attack, e.hold, e.decay, e.sustain, e.release,
                                       e.attackCurve, e.decayCurve, e.releaseCurve};
        EXPECT_EQ(got, c.values) << c.name;
        EXPECT_EQ(e.ad, 0);
        EXPECT_EQ(e.decayFromEnd, 0);
    }
}

// The velocity limits of 0 and 127 take in every MIDI velocity, so a new layer is not restricted
// by velocity.
TEST(Program, NewLayerDefaults) {
    Layer const l;
    EXPECT_EQ(l.sliceN, -1);
    EXPECT_EQ(l.gain, 1.0f);
    EXPECT_EQ(l.velLow, 0);
    EXPECT_EQ(l.velHigh, 127);
    EXPECT_EQ(l.root, -1);
    EXPECT_TRUE(l.ktrk);
    EXPECT_EQ(l.shape, (LoopShape{0, 0, 0.0f, 0.5f}));
}

// The expected note is (36 + pad) modulo 128. Pad 91 gives 127, pad 92 gives 128 and wraps to 0,
// and pad 127 gives 163, which wraps to 35.
TEST(Program, DrumPadNotesWrapAt128) {
    Program const p;
    struct Case {
        int pad;
        int note;
    };
    Case const cases[] = {{0, 36}, {1, 37}, {91, 127}, {92, 0}, {127, 35}};
    for (Case const& c : cases)
        EXPECT_EQ(p.padNotes[c.pad], c.note) << c.pad;
}

// Setting an existing key overwrites its value in place and does not move it. Key 5 is set first,
// then 3, then 5 again, so the result is 5 with 4.0 followed by 3 with 0.5.
TEST(FxSlot, SetReplacesOrAppendsInFirstSetOrder) {
    FxSlot s;
    s.set(5, 1.0);
    ASSERT_EQ(s.values.size(), 1u);
    s.set(5, 2.0);
    ASSERT_EQ(s.values.size(), 1u);
    EXPECT_EQ(s.values[0].second, 2.0);
    s.set(3, 0.5);
    s.set(5, 4.0);
    EXPECT_EQ(s.values, (std::vector<std::pair<std::uint32_t, double>>{{5, 4.0}, {3, 0.5}}));
}

TEST(FxSlot, EqualityComparesPairsInOrder) {
    FxSlot a, b;
    a.set(1, 1.0);
    a.set(2, 2.0);
    b.set(2, 2.0);
    b.set(1, 1.0);
    EXPECT_NE(a, b);
    FxSlot c = a;
    EXPECT_EQ(a, c);
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and come out empty.
    c.state = std::string("\0x", 2);
    EXPECT_NE(a, c);
}

// Floats compare as numbers: -0 equals 0, a NaN equals nothing, not even itself.
TEST(ModelEquality, FloatsCompareAsNumbers) {
    float const nan = std::numeric_limits<float>::quiet_NaN();
    Pad zero, negZero;
    negZero.pan = -0.0f;
    EXPECT_EQ(zero, negZero);

    Pad withNan;
    withNan.level = nan;
    // Comparing an object with itself must still compare its members. A shortcut that returned
    // true for equal addresses would break this rule.
    EXPECT_FALSE(withNan == withNan);
    Pad copy = withNan;
    EXPECT_NE(copy, withNan);

    // The same rule has to hold inside an array of sends, for a plain float member and for the
    // double in a value pair.
    MixChannel ch;
    ch.sends[2] = nan;
    EXPECT_FALSE(ch == ch);
    QLinkSlot q;
    q.hi = nan;
    EXPECT_FALSE(q == q);
    FxSlot slot;
    slot.set(1, std::nan(""));
    EXPECT_FALSE(slot == slot);
}

TEST(ModelEquality, EveryNestedMemberCounts) {
    Pad a;
    // Two layers are used so that the difference sits in the second one, and a comparison that
    // looked only at the first would miss it.
    a.layers.resize(2);
    a.layers[1].slicePts = {10, 20};
    Pad b = a;
    EXPECT_EQ(a, b);
    b.layers[1].slicePts = {10, 21};
    EXPECT_NE(a, b) << "slice points by value";
    b = a;
    b.layers[1].slicePts.push_back(30);
    EXPECT_NE(a, b) << "slice points by count";
    b = a;
    b.fx[3].preset = "Warm";
    EXPECT_NE(a, b);

    Program p, q;
    p.keygroups.resize(2);
    q.keygroups.resize(2);
    EXPECT_EQ(p, q);
    q.keygroups[1].hi = 100;
    EXPECT_NE(p, q) << "a keygroup's note range";
    // Resetting q to p before each edit keeps the cases apart, so every failure points to a single
    // member.
    q = p;
    q.keygroups[0].layers.resize(1);
    EXPECT_NE(p, q) << "a keygroup's pad part";
    q = p;
    q.pads[77].amp.decayFromEnd = 1;
    EXPECT_NE(p, q);
    q = p;
    q.padColor[5] = 0xFF0000;
    EXPECT_NE(p, q);
}
