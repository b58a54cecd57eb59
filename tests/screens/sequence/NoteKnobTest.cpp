#include "screens/sequence/NoteKnob.h"

#include <gtest/gtest.h>

#include <string>

namespace orvl {
namespace {

using namespace noteknob;

constexpr double kTwoBars = 7680.0;

TEST(NoteKnob, KnobPositionsSetAndShow) {
    struct Case {
        Knob k;
        int position;
        std::string shown;
    } const cases[] = {
        {Velocity, 0, "1"},      {Velocity, 127, "127"}, {Velocity, -5, "1"},  {Velocity, 400, "127"},
        {Length, 127, "768"},    {Length, 1, "1"},       {Ratchet, 0, "Off"},  {Ratchet, 127, "8"},
        {Tune, 64, "0"},         {Tune, 127, "+24"},     {Tune, 0, "-24"},     {Cutoff, 0, "Off"},
        {Cutoff, 1, "0%"},       {Cutoff, 127, "100%"},  {Prob, 0, "0%"},      {Prob, 127, "100%"},
    };
    for (Case const& c : cases) {
        NoteEvent note;
        set(note, c.k, c.position, kTwoBars);
        EXPECT_EQ(text(note, c.k), c.shown) << name(c.k) << " at " << c.position;
    }
    NoteEvent note;
    set(note, Length, 127, kTwoBars);
    EXPECT_EQ(note.d, 7680u);
    set(note, Length, 1, kTwoBars);
    EXPECT_EQ(note.d, 1u);  // the square law rounds to 0, raised to one tick
    set(note, Tune, 64, kTwoBars);
    EXPECT_EQ(note.tu, -1000.0f);  // no tune at the centre
    set(note, Cutoff, 0, kTwoBars);
    EXPECT_LT(note.co, 0.0f);
}

// For every kind and every position, the takeover band of the value a
// position sets holds that position and shows the same text.
TEST(NoteKnob, TakeoverBandHoldsEveryPosition) {
    for (int k = Velocity; k <= Prob; ++k) {
        Knob const knob = static_cast<Knob>(k);
        int bandWidth = 0;
        for (int j = 0; j < 128; ++j) {
            NoteEvent note;
            set(note, knob, j, kTwoBars);
            int lo = -9, hi = -9;
            ASSERT_TRUE(knobRange(note, knob, kTwoBars, lo, hi));
            EXPECT_LE(lo, j) << name(knob) << " " << j;
            EXPECT_GE(hi, j) << name(knob) << " " << j;
            NoteEvent edge = note;
            set(edge, knob, lo, kTwoBars);
            EXPECT_EQ(text(edge, knob), text(note, knob));
            set(edge, knob, hi, kTwoBars);
            EXPECT_EQ(text(edge, knob), text(note, knob));
            bandWidth = std::max(bandWidth, hi - lo);
        }
        EXPECT_LT(bandWidth, 64) << name(knob);
    }
    NoteEvent none;
    int lo = 5, hi = 5;
    EXPECT_FALSE(knobRange(none, None, kTwoBars, lo, hi));
    EXPECT_EQ(lo, 5);
}

TEST(NoteKnob, TakeoverOfValuesNoPositionGives) {
    NoteEvent note;
    note.v = 64;
    int lo = 0, hi = 0;
    ASSERT_TRUE(knobRange(note, Velocity, kTwoBars, lo, hi));
    EXPECT_EQ(lo, 63);
    EXPECT_EQ(hi, 64);
    // 5000 ticks shows "500", which no position of the square law hits: the nearest one.
    note.d = 5000;
    ASSERT_TRUE(knobRange(note, Length, kTwoBars, lo, hi));
    EXPECT_EQ(lo, hi);
    EXPECT_EQ(lo, 102);  // 102² / 127² × 7680 = 4954 is nearest
    note.tu = 0.4f;  // shows as 0, like none
    ASSERT_TRUE(knobRange(note, Tune, kTwoBars, lo, hi));
    EXPECT_LE(lo, 64);
    EXPECT_GE(hi, 64);
}

TEST(NoteKnob, EncoderSteps) {
    struct Case {
        Knob k;
        NoteEvent start;
        int d;
        std::string shown;
    };
    NoteEvent len125;
    len125.d = 125;
    NoteEvent len5;
    len5.d = 5;
    NoteEvent len0;
    NoteEvent tunePlus1;
    tunePlus1.tu = 1.0f;
    NoteEvent tune24;
    tune24.tu = 24.0f;
    NoteEvent cutOff;
    NoteEvent ratchet0;
    ratchet0.ra = 0;
    NoteEvent def;
    Case const cases[] = {
        {Length, len125, -1, "12"},  {Length, len125, +1, "14"},   {Length, len5, -1, "1"},
        {Length, len0, -1, "0"},     {Length, len0, +3, "3"},      {Length, len125, +20000, "9999"},
        {Tune, def, +1, "+1"},       {Tune, tunePlus1, -1, "0"},   {Tune, tune24, +5, "+24"},
        {Cutoff, cutOff, +1, "0%"},  {Cutoff, cutOff, -1, "Off"},  {Cutoff, def, +200, "100%"},
        {Velocity, def, +100, "127"}, {Velocity, def, -200, "1"},  {Ratchet, ratchet0, +1, "2"},
        {Ratchet, def, -3, "Off"},   {Prob, def, +5, "100%"},      {Prob, def, -150, "0%"},
    };
    for (Case const& c : cases) {
        NoteEvent note = c.start;
        step(note, c.k, c.d);
        EXPECT_EQ(text(note, c.k), c.shown) << name(c.k) << " by " << c.d;
    }
    NoteEvent note;
    note.d = 125;
    step(note, Length, -1);
    EXPECT_EQ(note.d, 120u);
    note.d = 125;
    step(note, Length, +1);
    EXPECT_EQ(note.d, 140u);
    note.d = 5;
    step(note, Length, -1);
    EXPECT_EQ(note.d, 5u);  // shorter than one step down: kept
    note.tu = 1.0f;
    step(note, Tune, -1);
    EXPECT_EQ(note.tu, -1000.0f);
    NoteEvent same = note;
    for (int k = Velocity; k <= Prob; ++k)
        step(note, static_cast<Knob>(k), 0);
    EXPECT_EQ(note, same);
}

TEST(NoteKnob, Names) {
    EXPECT_STREQ(name(Prob), "PROB");
    EXPECT_STREQ(listName(Prob), "Probability");
    EXPECT_STREQ(name(None), "");
    EXPECT_EQ(text(NoteEvent{}, None), "");
}

}  // namespace
}  // namespace orvl
