/*
 * Checks how ppRoll turns a chord into notes with an order, a velocity and a delay. The random
 * state is passed in by reference and moved on by every draw, so a fixed seed makes a press
 * repeatable and the final state shows how many draws were made. That makes the number and order
 * of draws part of what is tested.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pads/PadPerformRoll.h"

namespace orvl {
namespace {

// Tests copy this into a variable of their own, because ppRoll changes the state it is given.
constexpr std::uint32_t kSeed = 2654435769u;

std::vector<int> notesOf(std::vector<RolledNote> const& r) {
    std::vector<int> n;
    for (RolledNote const& x : r)
        n.push_back(x.note);
    return n;
}

TEST(PadPerformRoll, OrdersAChord) {
    struct Case {
        PPOrder order;
        std::vector<int> expected;
    };
    for (Case const& c : {Case{PPOrder::AsPlayed, {64, 60, 67}}, Case{PPOrder::Up, {60, 64, 67}},
                          Case{PPOrder::Down, {67, 64, 60}}}) {
        PadPerformSettings s;
        s.order = c.order;
        std::uint32_t random = kSeed;
        EXPECT_EQ(notesOf(ppRoll({64, 60, 67}, s, 90, random)), c.expected) << static_cast<int>(c.order);
    }
}

TEST(PadPerformRoll, RollsEachNoteOneIntervalAfterTheOneBefore) {
    PadPerformSettings s;
    s.roll = 120;
    std::uint32_t random = kSeed;
    std::vector<RolledNote> const r = ppRoll({60, 64, 67}, s, 90, random);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].delay, 0.0);
    EXPECT_EQ(r[1].delay, 120.0);
    EXPECT_EQ(r[2].delay, 240.0);
    for (RolledNote const& n : r)
        EXPECT_EQ(n.velocity, 90);
    // The roll step draws even without roll randomness: two draws for three notes.
    std::uint32_t expected = kSeed;
    // Each gap between notes costs one draw, the first note costs none, and the velocities draw
    // nothing here. Comparing states after two manual draws proves the count.
    ppNextRandom(expected);
    ppNextRandom(expected);
    EXPECT_EQ(random, expected);
}

TEST(PadPerformRoll, VelocityCouplingScalesTheRoll) {
    struct Case {
        PPRollVel mode;
        unsigned char velocity;
        double second;
    };
    // HigherSlower multiplies the roll by velocity / 127, so 127 keeps the full 120 and 64 gives
    // about 60.5. LowerSlower at 127 halves it, and None ignores even a velocity of 1.
    for (Case const& c : {Case{PPRollVel::HigherSlower, 127, 120.0}, Case{PPRollVel::HigherSlower, 64, 120.0 * 64 / 127},
                          Case{PPRollVel::LowerSlower, 127, 60.0}, Case{PPRollVel::None, 1, 120.0}}) {
        PadPerformSettings s;
        s.roll = 120;
        s.rollVelocity = c.mode;
        std::uint32_t random = kSeed;
        EXPECT_DOUBLE_EQ(ppRoll({60, 72}, s, c.velocity, random)[1].delay, c.second) << int(c.velocity);
    }
}

// Worked by hand from the generator x <- x * 1664525 + 1013904223, draw (x >> 8) / 2^24,
// seed 0x9E3779B9: the shuffle's three draws, then per note a velocity draw and a roll draw.
TEST(PadPerformRoll, FixedSeedGivesTheGoldenPress) {
    PadPerformSettings s;
    s.order = PPOrder::Random;
    s.roll = 120;
    s.rollRandom = 0.5f;
    s.velocityRandom = 0.25f;
    std::uint32_t random = kSeed;
    std::vector<RolledNote> const r = ppRoll({60, 64, 67, 71}, s, 100, random);
    ASSERT_EQ(r.size(), 4u);
    std::vector<int> const notes{71, 60, 67, 64};
    std::vector<int> const velocities{92, 74, 86, 115};
    // Delays add up, each gap having its own random length: about 69.9, then 84.8, then 67.3,
    // around or below the nominal 120.
    std::vector<double> const delays{0.0, 69.93768811225891, 154.73373413085938, 222.07884192466736};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i].note, notes[i]) << i;
        EXPECT_EQ(r[i].velocity, velocities[i]) << i;
        EXPECT_NEAR(r[i].delay, delays[i], 1e-9) << i;
    }
    // An added, missing or repeated draw would change this state even if the notes above happened
    // to agree.
    EXPECT_EQ(random, 3156896347u);
}

TEST(PadPerformRoll, EdgesOfTheSpread) {
    PadPerformSettings s;
    s.order = PPOrder::Random;
    std::uint32_t random = kSeed;
    EXPECT_TRUE(ppRoll({}, s, 100, random).empty());
    EXPECT_EQ(random, kSeed);  // an empty list draws nothing

    s.order = PPOrder::AsPlayed;
    s.velocityRandom = 1.0f;
    // The spread around 64 runs from -63 to 191, far past both limits, and 200 notes are enough
    // draws for this seed to hit each. The lower limit is 1 because a MIDI note-on with velocity 0
    // means note-off.
    std::vector<int> many(200, 60);
    bool low = false, high = false;
    for (RolledNote const& n : ppRoll(many, s, 64, random)) {
        EXPECT_GE(n.velocity, 1);
        EXPECT_LE(n.velocity, 127);
        low = low || n.velocity == 1;
        high = high || n.velocity == 127;
    }
    EXPECT_TRUE(low && high);  // press velocity +-127 reaches both clamps
}

}  // namespace
}  // namespace orvl
