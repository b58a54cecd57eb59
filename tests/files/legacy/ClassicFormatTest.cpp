/*
 * Checks the functions that translate the old MPC program formats: telling a layout by its first
 * bytes, packing and unpacking a 24-byte note record, and converting envelope, cutoff, filter and
 * tuning values. Most tests run a table of cases through one loop, so each failure message has to
 * name its case. The tests share no state and touch no files. Where a conversion has an inverse,
 * the two are also run against each other, so a change to one side needs the matching change on
 * the other.
 */
#include "files/legacy/ClassicFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "files/legacy/ClassicFixture.h"

namespace orvl {
namespace {

using test::Bytes;

// Pads head with zeros up to size. A size below the length of head cuts it instead, which is how
// the 19-byte MPC1000 case loses its last byte.
Bytes startingWith(std::size_t size, Bytes head) {
    head.resize(size, 0);
    return head;
}

// The signature fills bytes 4 to 11 and the letters bytes 12 to 14, which leaves bytes 0 to 3 zero
// for a test to set. Exactly three characters are copied, so letters must hold at least that many.
Bytes mpc1000Header(char const* letters) {
    Bytes b(20, 0);
    std::memcpy(&b[4], "MPC1000 ", 8);
    std::memcpy(&b[12], letters, 3);
    return b;
}

TEST(ClassicFormat, TellsTheLayoutsApartByTheirFirstBytes) {
    struct Case {
        char const* what;
        Bytes bytes;
        ProgramFormat want;  // None: not recognised
    };
    // A failed MPC1000 match must not end the search: with 07 04 in front, these bytes still count
    // as an MPC2000XL program.
    Bytes other = mpc1000Header("XYZ");
    other[0] = 7;
    other[1] = 4;
    // Pairs of cases sit on either side of a size limit: 19 and 20 bytes for the MPC1000, 4607 and
    // 4608 for 07 00. Being recognised does not mean being whole, as 4 bytes are enough for 07 01;
    // the reader checks the full length later.
    Case const cases[] = {
        {"07 04 in 19 bytes", startingWith(19, {7, 4}), ProgramFormat::Mpc2000xl},
        {"07 04 in 3 bytes", startingWith(3, {7, 4}), ProgramFormat::None},
        {"07 01 in 4 bytes", startingWith(4, {7, 1}), ProgramFormat::Mpc2000xl},
        {"07 00 in 4607 bytes", startingWith(4607, {7, 0}), ProgramFormat::None},
        {"07 00 in 4608 bytes", startingWith(4608, {7, 0}), ProgramFormat::Mpc3000},
        {"07 02", startingWith(5000, {7, 2}), ProgramFormat::None},
        {"06 04", startingWith(100, {6, 4}), ProgramFormat::None},
        {"MPC1000 PGM", mpc1000Header("PGM"), ProgramFormat::Mpc1000},
        {"MPC1000 PGM in 19 bytes", startingWith(19, mpc1000Header("PGM")), ProgramFormat::None},
        {"MPC1000 other letters", mpc1000Header("XYZ"), ProgramFormat::None},
        {"MPC1000 other letters, byte 0 is 7", other, ProgramFormat::Mpc2000xl},
        {"empty", {}, ProgramFormat::None},
    };
    for (Case const& c : cases) {
        ProgramFormat f = ProgramFormat::Xpm;  // left alone unless recognised
        EXPECT_EQ(isClassicPgm(c.bytes, f), c.want != ProgramFormat::None) << c.what;
        EXPECT_EQ(f, c.want == ProgramFormat::None ? ProgramFormat::Xpm : c.want) << c.what;
    }
}

TEST(ClassicFormat, DecodesANoteRecordWithinItsRanges) {
    // Byte 0 at 255 means no sample and decodes to -1, mode 9 is held to 3 and overlap 7 to 2.
    // Bytes 9 and 10 are the tune, low byte first and signed, so 0xFFF1 is -15.
    std::uint8_t r[24] = {255, 9, 44, 36, 88, 37, 7, 40, 41, 0xF1, 0xFF, 10, 20, 2, 77, 15, 30, 40, 50, 60, 70, 80, 90, 0};
    ClassicNote const n = decodeClassicNote(r);
    EXPECT_EQ(n.sample, -1);
    EXPECT_EQ(n.mode, 3);
    EXPECT_EQ(n.overlap, 2);
    EXPECT_EQ(n.tune, -15);
    EXPECT_EQ(n.decayMode, 0);  // only 1 means from the start
    // Level and pan are not in the 24 bytes. Decoding gives the neutral 100 and 50, and a whole
    // program supplies the real ones from its mixer data.
    EXPECT_EQ(n.level, 100);
    EXPECT_EQ(n.pan, 50);
    EXPECT_EQ((std::array{n.velocity1, n.note1, n.velocity2, n.note2, n.muteNote1, n.muteNote2, n.attack, n.decay}),
              (std::array{44, 36, 88, 37, 40, 41, 10, 20}));
    EXPECT_EQ((std::array{n.cutoff, n.resonance, n.filterAttack, n.filterDecay, n.filterEnvAmount, n.velToLevel,
                          n.velToAttack, n.velToStart, n.velToCutoff}),
              (std::array{77, 15, 30, 40, 50, 60, 70, 80, 90}));
    r[0] = 7;
    r[13] = 1;
    EXPECT_EQ(decodeClassicNote(r).sample, 7);
    EXPECT_EQ(decodeClassicNote(r).decayMode, 1);
}

TEST(ClassicFormat, EncodesEveryFieldHeldToItsRange) {
    struct Case {
        char const* what;
        void (*set)(ClassicNote&);
        std::size_t byte;
        int want;  // the byte (the tune as a signed 16-bit value)
    };
    Case const cases[] = {
        {"tune 500", [](ClassicNote& n) { n.tune = 500; }, 9, 120},
        {"tune -500", [](ClassicNote& n) { n.tune = -500; }, 9, -120},
        {"resonance 20", [](ClassicNote& n) { n.resonance = 20; }, 15, 15},
        {"sample -3", [](ClassicNote& n) { n.sample = -3; }, 0, 255},
        {"sample 7", [](ClassicNote& n) { n.sample = 7; }, 0, 7},
        {"mode 9", [](ClassicNote& n) { n.mode = 9; }, 1, 3},
        {"velocity1 200", [](ClassicNote& n) { n.velocity1 = 200; }, 2, 127},
        {"note1 120", [](ClassicNote& n) { n.note1 = 120; }, 3, 98},
        {"overlap -1", [](ClassicNote& n) { n.overlap = -1; }, 6, 0},
        {"attack 101", [](ClassicNote& n) { n.attack = 101; }, 11, 100},
        {"decay mode 5", [](ClassicNote& n) { n.decayMode = 5; }, 13, 1},
        {"decay mode -1", [](ClassicNote& n) { n.decayMode = -1; }, 13, 0},
        {"velocity to cutoff -4", [](ClassicNote& n) { n.velToCutoff = -4; }, 22, 0},
    };
    for (Case const& c : cases) {
        ClassicNote n;
        c.set(n);
        std::uint8_t r[24];
        // The fill makes a byte that encoding skips stand out. The last byte carries no field but
        // still has to be written as 0.
        std::memset(r, 0xAA, sizeof r);
        encodeClassicNote(n, r);
        // The tune spans two bytes. The cast to 16 bits restores the sign, so 0xFF88 counts as
        // -120 and not as 65416.
        int const got = c.byte == 9 ? static_cast<std::int16_t>(r[9] | r[10] << 8) : r[c.byte];
        EXPECT_EQ(got, c.want) << c.what;
        EXPECT_EQ(r[23], 0) << c.what;
    }
    // A record within the ranges comes back as it went in.
    ClassicNote n;
    // The last two values have to be 100 and 50: level and pan are not stored in the record, so
    // any others would be lost and the comparison would fail.
    n = {3, 2, 40, 50, 90, 60, 1, 70, 71, -33, 12, 13, 1, 14, 15, 16, 17, 18, 19, 20, 21, 22, 100, 50};
    std::uint8_t r[24];
    encodeClassicNote(n, r);
    EXPECT_EQ(decodeClassicNote(r), n);
}

TEST(ClassicFormat, EnvelopeTimesOfEachCurve) {
    struct Case {
        int value;
        int curve;
        float seconds;
        float tolerance;
    };
    // Values are held to 0..100 before the curve is applied, so -7 gives the time of 0 and 250
    // that of 100. The MPC1000 midpoint fits an exponential curve from 1 ms to 30 s: the square
    // root of 0.001 x 30 is 0.17321.
    Case const cases[] = {
        {0, kCurveMpc3000, 0.0f, 0.0f},        {0, kCurveMpc2000, 0.0f, 0.0f},
        {0, kCurveMpc1000, 0.0f, 0.0f},        {-7, kCurveMpc2000, 0.0f, 0.0f},
        {100, kCurveMpc3000, 5.0f, 0.0f},      {1, kCurveMpc3000, 0.001089f, 0.000001f},
        {1, kCurveMpc2000, 0.000998f, 0.000001f}, {100, kCurveMpc2000, 2.9787f, 0.0001f},
        {100, kCurveMpc1000, 30.0f, 0.0f},     {250, kCurveMpc1000, 30.0f, 0.0f},
        {50, kCurveMpc1000, 0.17321f, 0.00001f},
    };
    for (Case const& c : cases)
        EXPECT_NEAR(classicEnvSeconds(c.value, c.curve), c.seconds, c.tolerance) << c.value << " on " << c.curve;
}

TEST(ClassicFormat, EnvelopeValuesOfTimes) {
    struct Case {
        int curve;
        float seconds;
        int want;
    };
    // Times past either end land on 0 or 100, infinity included. NaN needs care because it
    // compares false with everything and can slip through a clamp; it has to come out as 0.
    Case const cases[] = {
        {kCurveMpc3000, 0.0005f, 0},  {kCurveMpc3000, 5.0f, 100},  {kCurveMpc3000, 50.0f, 100},
        {kCurveMpc3000, 0.0f, 0},     {kCurveMpc2000, 0.0f, 0},    {kCurveMpc2000, -1.0f, 0},
        {kCurveMpc2000, 0.001f, 1},   {kCurveMpc1000, 30.0f, 100}, {kCurveMpc1000, 1000.0f, 100},
        {kCurveMpc1000, 0.0009f, 0},  {kCurveMpc1000, NAN, 0},     {kCurveMpc3000, INFINITY, 100},
    };
    for (Case const& c : cases)
        EXPECT_EQ(classicEnvValue(c.curve, c.seconds), c.want) << c.seconds << " on " << c.curve;
    // Every value's own time comes back as a value of that time (on the
    // MPC2000 curve several values share the longest times: the first wins).
    for (int curve : {kCurveMpc3000, kCurveMpc2000, kCurveMpc1000})
        for (int v = 1; v <= 100; ++v) {
            int const back = classicEnvValue(curve, classicEnvSeconds(v, curve));
            // Times are compared exactly, since both come from the same function. Comparing times
            // and not values is what lets the shared MPC2000 times pass.
            EXPECT_EQ(classicEnvSeconds(back, curve), classicEnvSeconds(v, curve)) << v << " on " << curve;
            if (curve != kCurveMpc2000) {
                EXPECT_EQ(back, v) << v << " on " << curve;
            }
        }
}

TEST(ClassicFormat, CutoffValuesAndFrequencies) {
    EXPECT_NEAR(classicCutoffHz(100), 7350.0, 1.0);
    EXPECT_NEAR(classicCutoffHz(0), 70.5, 0.1);
    EXPECT_EQ(classicCutoffHz(150), classicCutoffHz(100));
    EXPECT_EQ(classicCutoffHz(-3), classicCutoffHz(0));
    // The scale only runs from about 70.5 to 7350 Hz, so anything outside it, even 0 Hz or
    // infinity, takes the nearest end value.
    EXPECT_EQ(classicCutoffValue(20000.0f), 100);
    EXPECT_EQ(classicCutoffValue(10.0f), 0);
    EXPECT_EQ(classicCutoffValue(INFINITY), 100);
    EXPECT_EQ(classicCutoffValue(0.0f), 0);
    for (int v = 0; v <= 100; ++v)
        EXPECT_EQ(classicCutoffValue(static_cast<float>(classicCutoffHz(v))), v) << v;

    EXPECT_FLOAT_EQ(mpc1000CutoffHz(0), 20.0f);
    EXPECT_NEAR(mpc1000CutoffHz(100), 20000.0f, 0.01f);
    // The MPC1000 scale is exponential from 20 to 20000 Hz, which puts value 50 at the square root
    // of 20 x 20000, or 632.46 Hz.
    EXPECT_NEAR(mpc1000CutoffHz(50), 632.46f, 0.01f);
    EXPECT_NEAR(mpc1000CutoffHz(200), 20000.0f, 0.01f);
    EXPECT_EQ(mpc1000CutoffValue(20000.0f), 100);
    EXPECT_EQ(mpc1000CutoffValue(5.0f), 0);
    EXPECT_EQ(mpc1000CutoffValue(632.46f), 50);
    EXPECT_EQ(mpc1000CutoffValue(1e9f), 100);
}

TEST(ClassicFormat, FilterTypesOfTheMpc1000) {
    // The index is the filter number in an MPC1000 file and the entry is the pad's filter type.
    // Numbers 1 and 4 share type 2, so the way back cannot tell them apart and gives 1.
    EXPECT_EQ(kMpc1000FilterTypes, (std::array<std::uint8_t, 5>{0, 2, 11, 7, 2}));
    std::pair<int, int> const cases[] = {{0, 0}, {1, 1}, {2, 1}, {5, 1}, {6, 3}, {7, 3}, {10, 3},
                                         {11, 2}, {14, 2}, {15, 1}, {29, 1}};
    for (auto [type, want] : cases)
        EXPECT_EQ(mpc1000FilterType(static_cast<std::uint8_t>(type)), want) << type;
}

TEST(ClassicFormat, TuningSplitsTowardZero) {
    struct Case {
        std::int64_t cents;
        int semitones, rest;
    };
    // The rest keeps the sign of the whole: -150 is -1 semitone and -50 cents, where rounding down
    // would give -2 and 50.
    Case const cases[] = {{-150, -1, -50}, {150, 1, 50}, {-99, 0, -99}, {1200, 12, 0}, {0, 0, 0}, {-3601, -36, -1}};
    for (Case const& c : cases) {
        // Starting at 7 exposes an output that is left unwritten, which the 0 cents case would
        // otherwise hide.
        std::int32_t s = 7, r = 7;
        classicTuning(c.cents, s, r);
        EXPECT_EQ(s, c.semitones) << c.cents;
        EXPECT_EQ(r, c.rest) << c.cents;
    }
}

TEST(ClassicFormat, TheMpc2000PadTableGivesEveryPadItsOwnDrumNote) {
    std::array<std::uint8_t, 64> sorted = kMpc2000PadNotes;
    std::sort(sorted.begin(), sorted.end());
    // Equality with the run 35 to 98 proves at once that no note is repeated, missing or out of
    // range.
    std::array<std::uint8_t, 64> drumNotes;
    std::iota(drumNotes.begin(), drumNotes.end(), std::uint8_t{35});
    EXPECT_EQ(sorted, drumNotes);
    EXPECT_EQ(kMpc2000PadNotes[0], 37);
    EXPECT_EQ(kMpc2000PadNotes[63], 98);
}

}  // namespace
}  // namespace orvl
