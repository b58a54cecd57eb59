/*
 * Checks the pad parameter functions: the record behind each id, writes and reads on a pad,
 * encoder steps, knob travel and the texts on show. A value goes through pm::set, which limits it
 * and stores it in the pad or one of its layers, comes back from pm::get as a double, and is
 * turned into words by pm::text. NaN on that path means that there is no value. Tables of literal
 * cases feed the loops, and the inputs are streamed so that a failure names its row. The flag
 * pm::usbHostConnected is global and changes the USB route texts, so the tests that depend on it
 * set it first, and those that clear it set it back to true.
 */
#include "screens/PadParams.h"

#include "model/Program.h"
#include "ui/Overlay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace orvl {
namespace {

// Ids 0, 75 and 255 lie outside the numbered parameters and must still give a record: an empty
// label, kind 9 and a zero range. A number cast to Prm can therefore be looked up without a range
// check in the caller.
TEST(PadParams, TableRowsAndTheEmptyRecord) {
    struct Case {
        int id;
        char const* label;
        int kind;
        double min, max;
    } const cases[] = {
        {0, "", 9, 0, 0},
        {1, "SAMPLE", 9, 0, 0},
        {2, "VEL LOW", 0, 0, 127},
        {3, "VEL HIGH", 0, 0, 127},
        {4, "TUNE", 0, -36, 36},
        {5, "FINE", 0, -99, 99},
        {6, "LEVEL", 7, 0, 1},
        {7, "PAN", 6, -1, 1},
        {8, "SLICE", 0, -2, 32767},
        {9, "REVERSE", 1, 0, 1},
        {10, "SAMPLE PLAY", 1, 0, 3},
        {11, "LOOP", 1, 0, 1},
        {12, "VOICES", 1, 0, 1},
        {13, "POLY LIMIT", 0, 0, 32},
        {14, "MUTE GROUP", 0, 0, 32},
        {15, "MUTE TARGET", 9, 0, 0},
        {16, "SIMULT PLAY", 9, 0, 0},
        {17, "LAYER PLAY", 1, 0, 2},
        {18, "VEL>LEVEL", 4, 0, 1},
        {19, "ATTACK", 2, 0, 30},
        {20, "HOLD", 2, 0, 30},
        {21, "DECAY", 2, 0, 30},
        {22, "SUSTAIN", 4, 0, 1},
        {23, "RELEASE", 2, 0, 30},
        {24, "VEL>ATTACK", 4, 0, 1},
        {25, "VEL>START", 4, 0, 1},
        {26, "WARP", 0, 49, 201},
        {27, "# BEATS", 0, 0, 64},
        {28, "TYPE", 1, 0, 30},
        {29, "CUTOFF", 3, 20, 20000},
        {30, "RESONANCE", 4, 0, 1},
        {31, "ENV AMOUNT", 4, 0, 1},
        {32, "KEY TRACK", 4, 0, 1},
        {33, "VEL>CUTOFF", 4, 0, 1},
        {34, "VEL>ENV", 4, 0, 1},
        {35, "ATTACK", 2, 0, 30},
        {36, "HOLD", 2, 0, 30},
        {37, "DECAY", 2, 0, 30},
        {38, "SUSTAIN", 4, 0, 1},
        {39, "RELEASE", 2, 0, 30},
        {40, "OUTPUT", 1, 0, 35},
        {41, "FX SEND 1", 4, 0, 1},
        {42, "FX SEND 2", 4, 0, 1},
        {43, "FX SEND 3", 4, 0, 1},
        {44, "FX SEND 4", 4, 0, 1},
        {45, "LEVEL", 8, 0, 1.99526},
        {46, "PAN", 6, -1, 1},
        {47, "MUTE", 1, 0, 1},
        {48, "SOLO", 1, 0, 1},
        {49, "LOW", 0, 0, 127},
        {50, "HIGH", 0, 0, 127},
        {51, "ROOT", 0, 0, 127},
        {52, "MODE", 1, 0, 2},
        {53, "GLIDE", 0, 0, 2000},
        {54, "TRANSPOSE", 0, -36, 36},
        {55, "TUNE", 0, -36, 36},
        {56, "FINE", 0, -99, 99},
        {57, "VOICES", 0, 0, 32},
        {58, "COLORS", 1, 0, 1},
        {59, "COLOR", 9, 0, 0},
        {60, "HIT", 1, 0, 5},
        {61, "UNUSED PADS", 1, 0, 2},
        {62, "FOLLOW TRACK", 1, 0, 1},
        {63, "HUE", 0, 0, 359},
        {64, "SAT", 4, 0, 1},
        {65, "BRIGHT", 4, 0, 1},
        {66, "ENVELOPE", 1, 0, 1},
        {67, "DECAY FROM", 1, 0, 1},
        {68, "ENVELOPE", 1, 0, 1},
        {69, "DECAY FROM", 1, 0, 1},
        {70, "WARP", 1, 0, 1},
        {71, "BPM", 9, 20, 999},
        {72, "BPM SYNC", 1, 0, 1},
        {73, "MODE", 1, 0, 1},
        {74, "STRETCH", 0, 50, 200},
        {75, "", 9, 0, 0},
        {255, "", 9, 0, 0},
    };
    // The limits are compared exactly. The gain maximum 1.99526 matches only if the record keeps
    // it as a double, since a float would differ in the later digits.
    for (Case const& c : cases) {
        pm::ParamDef const& s = pm::paramDef(static_cast<Prm>(c.id));
        EXPECT_STREQ(s.label, c.label) << c.id;
        EXPECT_EQ(s.kind, c.kind) << c.id;
        EXPECT_EQ(s.min, c.min) << c.id;
        EXPECT_EQ(s.max, c.max) << c.id;
    }
    // The filter envelope's mode rows are the amplitude envelope's records.
    EXPECT_EQ(&pm::paramDef(Prm::FenvMode), &pm::paramDef(Prm::AmpEnvMode));
    // Compares addresses, so a second record with equal fields would fail here.
    EXPECT_EQ(&pm::paramDef(Prm::FenvDecayFrom), &pm::paramDef(Prm::AmpDecayFrom));
}

// A One Shot pad with two layers, its first envelope in AD mode.
Pad twoLayerPad() {
    // The trigger mode keeps its default, which the envelope modes accept as One Shot. Setting
    // trig to 1 would make the mode rows in the table below read as no value.
    Pad pad;
    pad.layers.resize(2);
    pad.amp.ad = 1;
    return pad;
}

// Each row starts from a new pad and works on layer 1, the second one, so no row depends on what
// an earlier one wrote. The texts show the scaling: a layer level of 0.5 is 63.5 of 127 and reads
// "64", and a pan of -0.5 is half of 50 and reads "L25".
TEST(PadParams, EveryIdWrittenAndReadBack) {
    double const none = NAN;
    struct Case {
        int id;
        double write;  // NaN: no write, read the default
        double read;   // NaN: no value
        char const* text;
    } const cases[] = {
        {1, 5, none, "-"},         {2, 64.4, 64, "64"},         {3, 100.6, 101, "101"},     {4, -40, -36, "-36"},
        {5, 12, 12, "+12"},        {6, 0.5, 0.5, "64"},         {7, -0.5, -0.5, "L25"},     {8, 3, 3, "4"},
        {9, 0.6, 1, "On"},         {10, 2.6, 3, "Toggle"},      {11, 1, none, "Mixed"},     {12, 1, 1, "Mono"},
        {13, 9, 9, "9"},           {14, 40, 32, "32"},          {15, 1, none, "-"},         {16, 1, none, "-"},
        {17, 1, 1, "Cycle"},       {18, 0.25, 0.25, "25%"},     {19, 30, 30, "127"},        {20, 0, 0, "0"},
        {21, 1, 1, "85"},          {22, 0.5, 0.5, "50%"},       {23, 0.1, 0.1f, "57"},      {24, 0.3, 0.3f, "30%"},
        {25, 2, 1, "100%"},        {26, 150, 150, "150%"},      {27, 4, none, "-"},         {28, 3, 3, "Lowpass 4 Pole"},
        {29, 5, 20, "20 Hz"},      {30, 0.7, 0.7f, "70%"},      {31, 0.1, 0.1f, "10%"},     {32, 0.2, 0.2f, "20%"},
        {33, 0.3, 0.3f, "30%"},    {34, 0.4, 0.4f, "40%"},      {35, 0.001, 0.001f, "0"},   {36, 2, 2, "94"},
        {37, 3, 3, "99"},         {38, 0.9, 0.9f, "90%"},      {39, 4, 4, "102"},          {40, 21, 21, "USB 2"},
        {41, 0.5, 0.5, "50%"},     {42, 0.25, 0.25, "25%"},     {43, 1, 1, "100%"},         {44, 0.75, 0.75, "75%"},
        {45, 3, 1.99526f, "+6.0 dB"}, {46, 1, 1, "R50"},        {47, 1, 1, "On"},           {48, 5, 1, "On"},
        {49, 10, none, "-"},       {50, 10, none, "-"},         {51, 10, none, "-"},        {52, 1, none, "-"},
        {53, 1, none, "-"},        {54, 1, none, "-"},          {55, 1, none, "-"},         {56, 1, none, "-"},
        {57, 1, none, "-"},        {58, 1, none, "-"},          {59, 1, none, "-"},         {60, 1, none, "-"},
        {61, 1, none, "-"},        {62, 1, none, "-"},          {63, 1, none, "-"},         {64, 1, none, "-"},
        {65, 1, none, "-"},        {66, 0, 0, "AHDS"},          {67, 1, 1, "End"},          {68, 1, 1, "AD"},
        {69, 1, none, "-"},        {70, 1, 1, "On"},            {71, 90, none, "-"},        {72, 0, 0, "Off"},
        {73, 1, 1, "Time Stretch"}, {74, 149.6, 150, "150%"},
    };
    // Ties the table to the 74 numbered parameters, so a row dropped or added by accident stops
    // the build.
    static_assert(sizeof cases / sizeof cases[0] == 74);
    // Row 40 picks a USB channel, whose text would otherwise end in "(unplugged)".
    pm::usbHostConnected = true;
    for (Case const& c : cases) {
        Prm const p = static_cast<Prm>(c.id);
        Pad pad = twoLayerPad();
        pad.sampleBpm = 0;  // no tempo: BPM has no value
        // 67 needs AD mode at the time of the write; 69 is refused while the filter envelope is AHDS.
        pm::set(pad, 1, p, c.write);
        // NaN compares unequal even to itself, so rows without a value need the isnan branch. The
        // tolerance in the other branch covers values that pass through float fields, such as 0.1.
        double const got = pm::get(pad, 1, p);
        if (std::isnan(c.read))
            EXPECT_TRUE(std::isnan(got)) << c.id << " " << got;
        else
            EXPECT_NEAR(got, c.read, 1e-6) << c.id;
        EXPECT_EQ(pm::text(p, got), c.text) << c.id;
        // NaN writes nothing.
        Pad const before = pad;
        // The copy taken just before includes the row's own write, so the comparison isolates what
        // the NaN write does.
        pm::set(pad, 1, p, NAN);
        EXPECT_EQ(pad, before) << c.id;
    }
}

TEST(PadParams, WritesOnlyWhereAParameterHasAHome) {
    Pad const fresh = twoLayerPad();
    // Parameters the program edit model holds, and BPM, change nothing on a pad.
    for (int id : {1, 11, 15, 16, 27, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 71}) {
        Pad pad = fresh;
        // Comparing whole pads catches a write that lands in some unrelated field, which reading
        // the same id back would not reveal.
        pm::set(pad, 0, static_cast<Prm>(id), 7);
        EXPECT_EQ(pad, fresh) << id;
    }
    // A layer index the pad does not have: layer parameters read nothing and write nothing,
    // pad parameters still do.
    Pad pad = fresh;
    // Ids 2 to 9 belong to a layer. Index 5 is past the two layers and -1 is below them; both must
    // read as NaN. One pad takes all eight writes, so the single comparison after the loop covers
    // them together.
    for (int id = 2; id <= 9; ++id) {
        EXPECT_TRUE(std::isnan(pm::get(pad, 5, static_cast<Prm>(id)))) << id;
        EXPECT_TRUE(std::isnan(pm::get(pad, -1, static_cast<Prm>(id)))) << id;
        pm::set(pad, 5, static_cast<Prm>(id), 1);
    }
    EXPECT_EQ(pad, fresh);
    // The mute group belongs to the pad, so the bad layer index must be ignored here instead of
    // blocking the write.
    pm::set(pad, 5, Prm::MuteGroup, 3);
    EXPECT_EQ(pad.mg, 3);
    EXPECT_EQ(pm::get(pad, 5, Prm::MuteGroup), 3);
}

TEST(PadParams, LinkedFieldsMoveTogether) {
    Pad pad = twoLayerPad();
    // This reference stays valid only while the layers vector is not resized.
    Layer& l = pad.layers[0];
    l.velLow = 20;
    l.velHigh = 60;
    // The velocity range must never turn inside out, so the bound being written pushes the other
    // one along. From 20 to 60, a low of 80 gives 80 to 80; a high of 10 then gives 10 to 10.
    pm::set(pad, 0, Prm::VelLow, 80);
    EXPECT_EQ(l.velLow, 80);
    EXPECT_EQ(l.velHigh, 80);
    pm::set(pad, 0, Prm::VelHigh, 10);
    EXPECT_EQ(l.velLow, 10);
    EXPECT_EQ(l.velHigh, 10);

    // Polyphony: VOICES switches mono, POLY LIMIT skips one voice both ways.
    struct Poly {
        // One stored number serves both parameters: 0 is no limit, 1 is mono and 2 to 32 is a
        // limit. Turning mono off leaves a limit of 4 alone, and while the pad is mono a new limit
        // is ignored. Writing a limit of 1 cannot store 1, as that would mean mono: coming from 0
        // it becomes 2, and coming from 2 it becomes 0.
        int before;
        Prm p;
        double x;
        int after;
    } const polys[] = {
        {0, Prm::Voices, 1, 1},     {1, Prm::Voices, 0, 0},     {4, Prm::Voices, 0, 4},
        {4, Prm::Voices, 1, 1},     {1, Prm::PolyLimit, 5, 1},  {0, Prm::PolyLimit, 1, 2},
        {2, Prm::PolyLimit, 1, 0},  {3, Prm::PolyLimit, 7, 7},  {0, Prm::PolyLimit, 40, 32},
    };
    for (Poly const& c : polys) {
        pad.polyphony = c.before;
        pm::set(pad, 0, c.p, c.x);
        EXPECT_EQ(pad.polyphony, c.after) << c.before << " " << static_cast<int>(c.p) << " " << c.x;
    }
    // One detent up from no limit stores two voices; one down from two stores no limit.
    pad.polyphony = 0;
    // Goes the way an encoder turn does, through get, stepped and set. The step yields 1, and set
    // resolves it by the direction of travel.
    pm::set(pad, 0, Prm::PolyLimit, pm::stepped(Prm::PolyLimit, pm::get(pad, 0, Prm::PolyLimit), 1));
    EXPECT_EQ(pad.polyphony, 2);
    pm::set(pad, 0, Prm::PolyLimit, pm::stepped(Prm::PolyLimit, pm::get(pad, 0, Prm::PolyLimit), -1));
    EXPECT_EQ(pad.polyphony, 0);

    // WARP folds warp, sync and stretch.
    struct Warp {
        // The two end values are switches: 49 is off and 201 follows the sequence. Between them
        // the number is the stretch in percent. Writes outside clamp to the ends, so 10 acts as 49
        // and 300 as 201.
        double x;
        bool warp, sync;
        float stretch;
        double read;
    } const warps[] = {
        {49, false, false, 100, 49}, {201, true, true, 100, 201}, {75, true, false, 75, 75},
        {10, false, false, 100, 49}, {300, true, true, 100, 201},
    };
    // The pad is shared by the rows on purpose: the row after 75 must bring the stretch back to
    // 100, not just clear the warp flag.
    for (Warp const& c : warps) {
        pm::set(pad, 0, Prm::Warp, c.x);
        EXPECT_EQ(pad.warp, c.warp) << c.x;
        EXPECT_EQ(pad.warpSync, c.sync) << c.x;
        EXPECT_EQ(pad.stretch, c.stretch) << c.x;
        EXPECT_EQ(pm::get(pad, 0, Prm::Warp), c.read) << c.x;
    }
    // One detent up from off lands on 50, the lowest real stretch.
    EXPECT_EQ(pm::stepped(Prm::Warp, 49, 1), 50);

    // The envelope modes exist on One Shot pads only, the decay start in AD mode only.
    Pad held;
    // With this trigger mode the write is dropped and the read gives NaN, yet the text is "AHDS",
    // since that is the envelope such a pad has.
    held.trig = 1;
    pm::set(held, 0, Prm::AmpEnvMode, 1);
    EXPECT_EQ(held.amp.ad, 0);
    EXPECT_TRUE(std::isnan(pm::get(held, 0, Prm::AmpEnvMode)));
    EXPECT_EQ(pm::text(Prm::AmpEnvMode, pm::get(held, 0, Prm::AmpEnvMode)), "AHDS");
    Pad shot;
    // The filter envelope starts in AHDS mode, so the decay start is refused until the mode is
    // written. The same write succeeds below once FenvMode is 1, which makes the order of those
    // two calls matter.
    pm::set(shot, 0, Prm::FenvDecayFrom, 1);
    EXPECT_EQ(shot.fenv.decayFromEnd, 0);
    EXPECT_TRUE(std::isnan(pm::get(shot, 0, Prm::FenvDecayFrom)));
    EXPECT_EQ(pm::text(Prm::FenvDecayFrom, NAN), "-");
    pm::set(shot, 0, Prm::FenvMode, 1);
    pm::set(shot, 0, Prm::FenvDecayFrom, 1);
    EXPECT_EQ(shot.fenv.ad, 1);
    EXPECT_EQ(shot.fenv.decayFromEnd, 1);

    // The warp algorithm: time stretch or pitch.
    pm::set(shot, 0, Prm::WarpMode, 1);
    EXPECT_EQ(shot.warpAlgo, Pad::kWarpAlgoOther);
    pm::set(shot, 0, Prm::WarpMode, 0);
    EXPECT_EQ(shot.warpAlgo, 13);
    shot.warpAlgo = 3;  // an unknown code reads as pitch
    EXPECT_EQ(pm::get(shot, 0, Prm::WarpMode), 0);
    // A tempo of exactly 20 counts as none, while 20.5 is a value.
    shot.sampleBpm = 20;
    EXPECT_TRUE(std::isnan(pm::get(shot, 0, Prm::Bpm)));
    shot.sampleBpm = 20.5;
    EXPECT_EQ(pm::text(Prm::Bpm, pm::get(shot, 0, Prm::Bpm)), "20.50");
}

// Choices are numbered in one list: 0 is the program, 1 to 8 the buses, 9 to 11 the unit's own
// pair and its two sides, 12 to 19 the USB pairs and 20 to 35 the single USB channels. In the
// mask, 1 is the left side, 2 the right and 3 both. Choice 21 is the second single channel, so it
// stores sub 1 with mask 2 and reads "USB 2".
TEST(PadParams, EveryOutputChoiceStoredAndReadBack) {
    struct Case {
        int index, kind, sub, mask;
        char const* text;
    } const fixed[] = {
        {0, 0, 0, 3, "Program"},   {1, 1, 0, 3, "Bus 1"},     {8, 1, 7, 3, "Bus 8"},
        {9, 2, 0, 3, "Out 1/2"},   {10, 2, 0, 1, "Out 1"},    {11, 2, 0, 2, "Out 2"},
        {12, 2, 1, 3, "USB 1/2"},  {19, 2, 8, 3, "USB 15/16"}, {20, 2, 1, 1, "USB 1"},
        {21, 2, 1, 2, "USB 2"},    {35, 2, 8, 2, "USB 16"},
    };
    pm::usbHostConnected = true;
    for (Case const& c : fixed) {
        Pad pad;
        pm::set(pad, 0, Prm::Output, c.index);
        EXPECT_EQ(pad.outDest, c.kind) << c.index;
        EXPECT_EQ(pad.outSub, c.sub) << c.index;
        EXPECT_EQ(pad.outBits, c.mask) << c.index;
        EXPECT_STREQ(pm::enumText(Prm::Output, c.index), c.text) << c.index;
    }
    // Runs through all 36 choices, so a mistake in packing or unpacking shows even where the table
    // above has no row.
    for (int i = 0; i <= 35; ++i) {
        Pad pad;
        pm::set(pad, 0, Prm::Output, i);
        EXPECT_EQ(pm::get(pad, 0, Prm::Output), i) << i;
        EXPECT_EQ(pm::text(Prm::Output, i), pm::route::text(pad.outDest, pad.outSub, pad.outBits)) << i;
    }
    // Out of range: below stores the program, above the last USB channel; odd stored routes read sanely.
    Pad pad;
    pm::set(pad, 0, Prm::Output, 99);
    EXPECT_EQ(pm::get(pad, 0, Prm::Output), 35);
    // A stored bus index past the last reads as bus 8, choice 8.
    pad.outDest = 1;
    pad.outSub = 20;
    EXPECT_EQ(pm::get(pad, 0, Prm::Output), 8);
    pad.outDest = 2;
    // Output pair 12 is read as pair 8, the last. Its left side is USB 15, choice 20 + 2 * 7 = 34.
    pad.outSub = 12;
    pad.outBits = 1;
    EXPECT_EQ(pm::get(pad, 0, Prm::Output), 34);
    pm::usbHostConnected = false;
    // Only USB routes carry the note; the unit's own outputs keep their plain text.
    EXPECT_STREQ(pm::enumText(Prm::Output, 21), "USB 2 (unplugged)");
    EXPECT_STREQ(pm::enumText(Prm::Output, 9), "Out 1/2");
    pm::usbHostConnected = true;
}

TEST(PadParams, ChoiceNames) {
    // An index out of range takes the nearest end of the list, so 7 gives "Toggle" and -3 "One
    // Shot". The filter type differs: 31 and -1 both read "Off". Parameters without a list of
    // choices give an empty string.
    struct Case {
        Prm p;
        int index;
        char const* want;
    } const cases[] = {
        {Prm::FilterType, 31, "Off"},      {Prm::FilterType, -1, "Off"},        {Prm::FilterType, 30, "S950 Lowpass"},
        {Prm::FilterType, 29, "MPC3000 Lowpass"}, {Prm::SamplePlay, 7, "Toggle"}, {Prm::SamplePlay, -3, "One Shot"},
        {Prm::Reverse, 5, "On"},           {Prm::Loop, 0, "Off"},               {Prm::Voices, 2, "Mono"},
        {Prm::LayerPlay, 2, "Random"},     {Prm::VoiceMode, 2, "Legato"},       {Prm::Colors, 0, "One Color"},
        {Prm::Colors, 1, "Per Pad"},       {Prm::Hit, 5, "Bright > Velocity"},  {Prm::Hit, 9, "Bright > Velocity"},
        {Prm::UnusedPads, 1, "Dim"},       {Prm::AmpEnvMode, 1, "AD"},          {Prm::FenvDecayFrom, 0, "Start"},
        {Prm::WarpMode, 0, "Pitch"},       {Prm::BpmSync, 1, "On"},             {Prm::FollowTrack, 0, "Off"},
        {Prm::Tune, 1, ""},                {Prm::None, 0, ""},
    };
    for (Case const& c : cases)
        EXPECT_STREQ(pm::enumText(c.p, c.index), c.want) << static_cast<int>(c.p) << " " << c.index;
}

TEST(PadParams, KnobTravelBothWays) {
    // Travel is the square root of gain over maximum: 1 / 1.99526 is about 0.501, and its root is
    // 0.708. Going back, half the travel squares to a quarter of the maximum.
    EXPECT_NEAR(pm::toPos(Prm::Level, 1.0), 0.708, 0.001);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 1.0), 1.99526);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 0.5), 1.99526 * 0.25);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Level, 2.0), 1.99526);  // travel is clamped first
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::Level, 5.0), 1.0);
    // Pan maps -1 to 1 onto 0 to 1, so the centre sits at 0.5 and a quarter of the travel is -0.5.
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::Pan, 0.0), 0.5);
    EXPECT_DOUBLE_EQ(pm::fromPos(Prm::Pan, 0.25), -0.5);
    EXPECT_DOUBLE_EQ(pm::toPos(Prm::FxSend1, 50.0), 50.0);  // linear travel is not clamped
    for (double v : {0.0, 0.1, 0.5, 1.0, 1.5})
        EXPECT_NEAR(pm::fromPos(Prm::Level, pm::toPos(Prm::Level, v)), v, 1e-12) << v;
}

TEST(PadParams, EncoderDetentsPerKind) {
    struct Case {
        Prm p;
        double x;
        int n;
        double want;
    } const cases[] = {
        {Prm::FxSend1, 0.5, 3, 0.53},  {Prm::FxSend1, 0.99, 5, 1.0}, {Prm::FxSend2, 0.02, -5, 0.0},
        {Prm::Pan, 0.0, -1, -0.02},    {Prm::Pan, 0.99, 1, 1.0},     {Prm::Pan, -0.98, -3, -1.0},
        {Prm::Level, 0.0, 100, 1.99526}, {Prm::Level, 1.99526, 1, 1.99526}, {Prm::Level, 0.0, -1, 0.0},
    };
    // A percentage moves by 0.01 per detent and pan by 0.02, which is one of its 50 steps a side.
    // Results stop at the range ends, so 0.99 plus five detents is 1.0. A hundred detents carry
    // the gain from silence to its maximum.
    for (Case const& c : cases)
        EXPECT_NEAR(pm::stepped(c.p, c.x, c.n), c.want, 1e-12) << static_cast<int>(c.p) << " " << c.x;
    // A gain detent is 1/100 of the square-law travel.
    double const up = pm::stepped(Prm::Level, 1.0, 1);
    // Measured in travel because the change in gain per detent grows with the level.
    EXPECT_NEAR(pm::toPos(Prm::Level, up) - pm::toPos(Prm::Level, 1.0), 0.01, 1e-12);
}

TEST(PadParams, ValueTexts) {
    struct Case {
        Prm p;
        double x;
        char const* want;
    } const cases[] = {
        {Prm::Level, 1.99526, "+6.0 dB"}, {Prm::Level, 1.0, "+0.0 dB"}, {Prm::Level, 0.0009, "-inf dB"},
        {Prm::Level, 0.5, "-6.0 dB"},     {Prm::Pan, -0.5, "L25"},      {Prm::Pan, 0.0, "C"},
        {Prm::Pan, 0.006, "C"},           {Prm::Pan, 1.0, "R50"},       {Prm::Pan, -1.0, "L50"},
        {Prm::FxSend1, 0.5, "50%"},       {Prm::FxSend3, 1.0, "100%"},  {Prm::FxSend1, NAN, "-"},
    };
    // The decibel text is 20 * log10 of the gain, so 0.5 gives -6.0, while 0.0009 already reads as
    // "-inf dB". A pan of 0.006 is 0.3 of a step and rounds to the centre.
    for (Case const& c : cases)
        EXPECT_EQ(pm::text(c.p, c.x), c.want) << static_cast<int>(c.p) << " " << c.x;
}

TEST(PadParams, RouteTexts) {
    struct Case {
        int kind, index, mask;
        char const* longText;
        char const* shortText;
    } const cases[] = {
        {0, 0, 3, "Program", "Prg"},   {1, 0, 3, "Bus 1", "B1"},       {1, 7, 3, "Bus 8", "B8"},
        {2, 0, 3, "Out 1/2", "1/2"},   {2, 0, 1, "Out 1", "O1"},       {2, 0, 2, "Out 2", "O2"},
        {2, 1, 3, "USB 1/2", "U1/2"},  {2, 8, 3, "USB 15/16", "U15/16"}, {2, 1, 2, "USB 2", "U2"},
        {2, 8, 2, "USB 16", "U16"},    {2, 3, 1, "USB 5", "U5"},
    };
    pm::usbHostConnected = true;
    // For kind 2, index 0 is the unit's own pair and index n above it is USB channels 2n - 1 and
    // 2n. Index 3 with mask 1 is therefore USB 5.
    for (Case const& c : cases) {
        auto const k = static_cast<std::uint8_t>(c.kind), i = static_cast<std::uint8_t>(c.index),
                   m = static_cast<std::uint8_t>(c.mask);
        EXPECT_EQ(pm::route::text(k, i, m), c.longText);
        EXPECT_EQ(pm::route::shortText(k, i, m), c.shortText);
    }
    pm::usbHostConnected = false;
    EXPECT_EQ(pm::route::text(2, 1, 2), "USB 2 (unplugged)");
    EXPECT_EQ(pm::route::text(2, 0, 3), "Out 1/2");  // the unit's own outputs are always there
    // The short text has no unplugged form, so it stays the same in either state.
    EXPECT_EQ(pm::route::shortText(2, 1, 2), "U2");
    pm::usbHostConnected = true;
}

TEST(PadParams, TravelStepsAndTextsOfEachKind) {
    // Time: 1 ms is travel 0, 30 s travel 1, whatever the range says.
    EXPECT_EQ(pm::toPos(Prm::AmpAttack, 0.0005), 0.0);
    EXPECT_NEAR(pm::toPos(Prm::AmpAttack, 30.0), 1.0, 1e-6);
    EXPECT_EQ(pm::toPos(Prm::AmpAttack, 100.0), 1.0);
    // The bottom of the travel gives exactly 0 seconds, not the 1 ms at which the curve begins, so
    // a time can be turned fully off.
    EXPECT_EQ(pm::fromPos(Prm::AmpAttack, 0.0), 0.0);
    EXPECT_NEAR(pm::fromPos(Prm::AmpAttack, 1.0), 30.0, 1e-3);
    // Frequency: logarithmic over the range.
    EXPECT_EQ(pm::toPos(Prm::Cutoff, 20.0), 0.0);
    EXPECT_NEAR(pm::toPos(Prm::Cutoff, 20000.0), 1.0, 1e-12);
    // Half of a logarithmic travel is the geometric mean of the ends: the root of 20 * 20000 is
    // 632.46.
    EXPECT_NEAR(pm::fromPos(Prm::Cutoff, 0.5), 632.46, 0.01);
    // Linear travel is not clamped.
    EXPECT_NEAR(pm::toPos(Prm::Tune, 50.0), 1.19444, 1e-4);
    EXPECT_EQ(pm::fromPos(Prm::Tune, 0.51), 1.0);  // rounded for whole numbers

    struct Step {
        Prm p;
        double x;
        int n;
        double want;
    } const steps[] = {
        {Prm::Tune, 35, 3, 36},         {Prm::SamplePlay, 1, -5, 0},    {Prm::MuteGroup, 0.4, 1, 1},
        {Prm::LayerLevel, 0.5, 1, 65.0 / 127}, {Prm::LayerLevel, 1, 1, 1},  {Prm::AmpSustain, 0.5, -3, 0.47},
        {Prm::Bpm, 120, 1, 120.01},     {Prm::Stretch, 50, -1, 50},     {Prm::Warp, 201, 1, 201},
    };
    // Whole-number kinds round after the step, so 0.4 plus one detent is 1. A layer level first
    // snaps to its grid of 127: 0.5 is 63.5, becomes 64, and one step makes it 65.
    for (Step const& c : steps)
        EXPECT_NEAR(pm::stepped(c.p, c.x, c.n), c.want, 1e-9) << static_cast<int>(c.p) << " " << c.x;
    // A time detent is one of 127 knob positions, a cutoff detent 1/240 of the travel.
    double const attack = pm::stepped(Prm::AmpAttack, 1.0, 1);
    // One second sits near position 85.1. The step snaps to 85 before adding one, which is why the
    // result is a whole 86.
    EXPECT_NEAR(pm::toPos(Prm::AmpAttack, attack) * 127, 86.0, 1e-4);
    EXPECT_EQ(pm::stepped(Prm::AmpAttack, 0.0, -1), 0.0);
    // 24 detents of 1/240 are a tenth of the travel, from 0.5 to 0.6.
    EXPECT_NEAR(pm::toPos(Prm::Cutoff, pm::stepped(Prm::Cutoff, pm::fromPos(Prm::Cutoff, 0.5), 24)), 0.6, 1e-9);

    struct Text {
        Prm p;
        double x;
        char const* want;
    } const texts[] = {
        {Prm::Cutoff, 999.4, "999 Hz"},  {Prm::Cutoff, 1000, "1.0 kHz"},   {Prm::Cutoff, 20000, "20.0 kHz"},
        {Prm::AmpEnvMode, NAN, "AHDS"},  {Prm::FenvMode, NAN, "AHDS"},     {Prm::AmpDecayFrom, NAN, "-"},
        {Prm::Loop, NAN, "Mixed"},       {Prm::Tune, 0, "0"},              {Prm::Fine, -7.9, "-7"},
        {Prm::Transpose, 12, "+12"},     {Prm::ProgramTune, 0, "0"},       {Prm::ProgramFine, -99, "-99"},
        {Prm::Slice, -2, "Pad"},         {Prm::Slice, -1, "All"},          {Prm::Slice, 0, "1"},
        {Prm::PolyLimit, 0, "Off"},      {Prm::MuteGroup, 0, "Off"},       {Prm::MuteGroup, 5, "5"},
        {Prm::Warp, 49, "Off"},          {Prm::Warp, 201, "Seq"},          {Prm::Warp, 99.7, "99%"},
        {Prm::Beats, 0, "Detect"},       {Prm::Beats, 8, "8"},             {Prm::KeyLow, 60, "C3"},
        {Prm::KeyHigh, 127, "G8"},       {Prm::KeyRoot, 0, "C-2"},         {Prm::Glide, 0, "Off"},
        {Prm::Glide, 250, "250 ms"},     {Prm::ProgramVoices, 0, "Poly"},  {Prm::ProgramVoices, 1, "Mono"},
        {Prm::ProgramVoices, 8, "8"},    {Prm::Bpm, 119.999, "120.00"},    {Prm::Stretch, 99.5, "100%"},
        {Prm::LayerLevel, 1, "127"},     {Prm::AmpAttack, 0.0005, "0"},    {Prm::Hue, 359, "359"},
        {Prm::VoiceMode, 1.4, "Mono"},   {Prm::Sample, 3, ""},             {Prm::Color, 3, ""},
    };
    // Fractions are not treated alike: a fine tune of -7.9 and a warp of 99.7 are cut to -7 and
    // 99%, while a stretch of 99.5 rounds to 100%. Key names count octaves from -2, so key 60,
    // five octaves up, is C3.
    for (Text const& c : texts)
        EXPECT_EQ(pm::text(c.p, c.x), c.want) << static_cast<int>(c.p) << " " << c.x;
}

TEST(PadParams, PadNamesAndRanges) {
    // Indexes outside 0 to 127 clamp to the first or last pad, and inside that range padName must
    // agree with padLabel.
    EXPECT_EQ(padName(-5), "A01");
    EXPECT_EQ(padName(200), "H16");
    for (int i = 0; i < 128; ++i)
        EXPECT_EQ(padName(i), padLabel(i)) << i;
    struct Case {
        std::vector<int> pads;
        char const* want;
    } const cases[] = {
        {{0, 1, 2, 3}, "A01–A04"}, {{0, 2}, "2 pads"}, {{3, 2}, "2 pads"}, {{}, "-"},
        {{17}, "B02"},                  {{14, 15, 16}, "A15–B01"}, {{1, 2, 3, 5, 6}, "5 pads"},
    };
    // A span is written only for pads that rise by one each time, even across a bank edge as in
    // 14, 15, 16. A gap or a falling order gives a count, a single pad its name and an empty list
    // a dash.
    for (Case const& c : cases)
        EXPECT_EQ(padRangeText(c.pads), c.want) << c.want;
}

TEST(PadParams, PadLabels) {
    // The letter comes from index / 16 and the number from index % 16 + 1, so 15 ends bank A and
    // 16 opens bank B.
    EXPECT_EQ(padLabel(0), "A01");
    EXPECT_EQ(padLabel(15), "A16");
    EXPECT_EQ(padLabel(16), "B01");
    EXPECT_EQ(padLabel(127), "H16");
}

}  // namespace
}  // namespace orvl
