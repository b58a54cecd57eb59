/*
 * Checks the conversions between ticks, bars, seconds and quantized positions, mostly as tables of
 * inputs with worked results. Functions that undo each other are tested as pairs: `setBarSigs`
 * with `barSigs`, `barAt` with `barStart`, and `ticksAt` with `secondsTo`. A quarter note is 960
 * ticks throughout, and bars are counted from 0 except in the displayed text. The swing algorithm
 * is shared by the whole process, so the quantize cases change it only through a guard that puts
 * it back.
 */
#include <gtest/gtest.h>

#include <random>

#include "sequencer/TimeBase.h"

using namespace orvl;

namespace {

// The signature is left at its default of 4/4, so a bar is 3840 ticks and the sequence ends at
// 15360.
Sequence fourBars() {
    Sequence s;
    s.bars = 4;
    return s;
}

// Restores the process-wide swing setting after a test changes it.
struct SwingSetting {
    // `exchange` stores the new value and returns the previous one, which the destructor needs.
    explicit SwingSetting(int v) : old(swingAlgorithmSetting().exchange(v)) {}
    ~SwingSetting() { swingAlgorithmSetting().store(old); }
    int old;
};

}  // namespace

TEST(TimeBase, BbtText) {
    struct Case {
        int bar, beat;
        unsigned tick;
        char const* text;
    };
    // The last field is the tick divided by ten with the rest dropped: 959 shows as 95 and 9 as
    // 00. The widths are minimums, so bar 1000 keeps all four digits.
    Case const cases[] = {{1, 1, 0, "001.01.00"}, {12, 3, 959, "012.03.95"}, {999, 16, 9, "999.16.00"},
                          {1000, 1, 10, "1000.01.01"}};
    for (Case const& c : cases)
        EXPECT_EQ(bbtText(c.bar, c.beat, c.tick), c.text);
}

TEST(TimeBase, BarLengths) {
    struct Case {
        unsigned num, den, ticks;
    };
    // A bar is the numerator times 3840 divided by the denominator, so 7/8 gives 3360. A zero on
    // either side counts as 1: 4/0 gives 15360 and 0/4 gives 960.
    Case const cases[] = {{4, 4, 3840}, {3, 4, 2880}, {7, 8, 3360}, {5, 16, 1200}, {4, 0, 15360}, {0, 4, 960}};
    for (Case const& c : cases)
        EXPECT_EQ(barTicks(c.num, c.den), c.ticks) << c.num << "/" << c.den;
}

TEST(TimeBase, BarStartAndBarAt) {
    Sequence s = fourBars();
    EXPECT_EQ(barStart(s, 0), 0u);
    EXPECT_EQ(barStart(s, 4), 15360u);
    EXPECT_EQ(barAt(s, 3840.0), 1u);
    EXPECT_EQ(barAt(s, 3839.9), 0u);
    EXPECT_EQ(barAt(s, -5.0), 0u);
    EXPECT_EQ(barAt(s, 20000.0), 5u) << "past the end keeps counting bars";

    // The change sits at bar index 2, the third bar, and holds to the end. Two bars of 3840 reach
    // 7680, and each 7/8 bar then adds 3360, giving 11040 and 14400.
    s.tsig = {{2, 7, 8}};
    EXPECT_EQ(barStart(s, 2), 7680u);
    EXPECT_EQ(barStart(s, 3), 11040u);
    EXPECT_EQ(barStart(s, 4), 14400u);
    EXPECT_EQ(barAt(s, 11039.0), 2u);
    EXPECT_EQ(barAt(s, 11040.0), 3u);
    EXPECT_EQ(sigAt(s, 1), (TimeSignature{4, 4}));
    EXPECT_EQ(sigAt(s, 3), (TimeSignature{7, 8}));

    // One bar of 255/1 is 979200 ticks, so 60000 of them come to far more than 32 bits can hold;
    // the result stays at the largest value instead of wrapping round.
    Sequence huge;
    huge.num = 255;
    huge.den = 1;
    EXPECT_EQ(barStart(huge, 60000), 0xFFFFFFFFu) << "capped at 32 bits";
}

TEST(TimeBase, BarSigs) {
    Sequence s = fourBars();
    s.tsig = {{2, 7, 8}};
    // `barSigs` spells out one signature per bar, while `tsig` keeps only the changes. Going back,
    // the first entry becomes the base signature and the repeats are dropped.
    std::vector<TimeSignature> const want{{4, 4}, {4, 4}, {7, 8}, {7, 8}};
    EXPECT_EQ(barSigs(s), want);
    Sequence t = fourBars();
    setBarSigs(t, want);
    EXPECT_EQ(t.tsig, s.tsig);
    EXPECT_EQ(t.num, 4);

    Sequence none;
    none.bars = 0;
    EXPECT_TRUE(barSigs(none).empty());
    Sequence keep = fourBars();
    keep.num = 3;
    keep.tsig = {{1, 5, 4}};
    setBarSigs(keep, {});
    EXPECT_TRUE(keep.tsig.empty());
    EXPECT_EQ(keep.num, 3) << "an empty list keeps the base signature";
}

// Over generated canonical signature lists (sorted, one per bar, inside the
// sequence, none equal to the one in force): setBarSigs(barSigs(s)) gives s
// back, and every bar's start lies in that bar.
TEST(TimeBase, BarSigsRoundTripAndBarArithmeticAgree) {
    // The fixed seed makes a failing round come up again on the next run with the same standard
    // library.
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        Sequence s;
        s.bars = static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 40)(rng));
        // The denominators are powers of two from 1 to 32, all of which divide 3840 evenly, so no
        // bar length is rounded.
        auto sig = [&] {
            return TimeSignature{static_cast<std::uint8_t>(std::uniform_int_distribution<int>(1, 16)(rng)),
                                 static_cast<std::uint8_t>(1 << std::uniform_int_distribution<int>(0, 5)(rng))};
        };
        TimeSignature cur = sig();
        s.num = cur.num;
        s.den = cur.den;
        // Starts at bar 1 because the signature of bar 0 is the base one in `num` and `den`.
        for (unsigned bar = 1; bar < s.bars; ++bar) {
            if (std::uniform_int_distribution<int>(0, 3)(rng) != 0)
                continue;
            TimeSignature next = sig();
            // A change to the signature already in force would be lost in the round trip, since
            // `setBarSigs` stores only real changes, and the comparison would then fail.
            if (next == cur)
                continue;
            s.tsig.push_back({bar, next.num, next.den});
            cur = next;
        }
        Sequence back;
        back.bars = s.bars;
        setBarSigs(back, barSigs(s));
        ASSERT_EQ(back.tsig, s.tsig) << "round " << round;
        ASSERT_EQ(back.num, s.num);
        ASSERT_EQ(back.den, s.den);
        // Includes b equal to the bar count, which is the end of the sequence: its start must
        // still map back to that number.
        for (unsigned b = 0; b <= s.bars; ++b) {
            std::uint32_t const start = barStart(s, b);
            ASSERT_EQ(barAt(s, start), b) << "round " << round << " bar " << b;
            // Bar 0 is left out because b is unsigned and b - 1 would wrap, and positions before 0
            // count as bar 0 anyway.
            if (b > 0) {
                ASSERT_EQ(barAt(s, start - 0.5), b - 1);
            }
            if (b < s.bars) {
                ASSERT_EQ(barStart(s, b + 1) - start, barTicks(sigAt(s, b)));
            }
        }
    }
}

TEST(TimeBase, TempoAtAndSecondsTo) {
    Project p;
    p.bpm = 100.0;
    Sequence s = fourBars();
    s.bpm = 120.0;
    // The changes fall on the second and third beats. Tick 2880 is thus reached after 0.5 s at
    // 120, 1.0 s at 60 and 0.25 s at 240.
    s.tempo = {{960, 60.0, {}}, {1920, 240.0, {}}};

    struct Case {
        bool master;
        bool withSequence;
        double seqBpm;
        double tick;
        double bpm;
        double seconds;
    };
    Case const cases[] = {
        {false, true, 120, 0, 120, 0.0},
        {false, true, 120, 960, 60, 0.5},      // a change at exactly the tick applies there
        {false, true, 120, 1440, 60, 1.0},     // 0.5 s, then 480 ticks at 60
        {false, true, 120, 2880, 240, 1.75},   // 0.5 + 1.0 + 960 ticks at 240
        {true, true, 120, 1440, 100, 0.9},     // master tempo rules over the changes
        {false, false, 120, 960, 100, 0.6},    // no sequence: the project's tempo
        {false, true, 0, 480, 100, 0.3},       // tempo 0 follows the project
        {false, true, -5, 480, 100, 0.3},
    };
    for (Case const& c : cases) {
        p.bpmIsMaster = c.master;
        s.bpm = c.seqBpm;
        // Both functions accept a null sequence and then use the project's tempo.
        Sequence const* seq = c.withSequence ? &s : nullptr;
        EXPECT_DOUBLE_EQ(tempoAt(p, seq, c.tick), c.bpm) << c.tick;
        EXPECT_DOUBLE_EQ(secondsTo(p, seq, c.tick), c.seconds) << c.tick;
    }

    Project slow;
    slow.bpm = 0.5;
    EXPECT_DOUBLE_EQ(secondsTo(slow, nullptr, 960), 60.0) << "a tempo below 1 counts as 1";
}

TEST(TimeBase, QuantizeTickIn) {
    struct Case {
        std::uint32_t tick, grid;
        float strength, swing;
        std::uint64_t limit;
        int algorithm;
        std::uint32_t want;
    };
    // For tick 130 on a grid of 240 the nearest point is 240, an odd one, so swing 0.5 moves it by
    // half of half a step, 60 ticks, to 300. With grid 160 and swing 0.7 the shift is 56, and 216
    // becomes 220 or 210 depending on the algorithm. In the case with limit 150, tick 100 is 50
    // away from the limit but 100 from grid point 0.
    Case const cases[] = {
        {130, 240, 1.0f, 0.0f, 3840, 0, 240},
        {130, 240, 1.0f, 0.5f, 3840, 0, 300},
        {130, 240, 0.5f, 0.0f, 3840, 0, 190},   // 185 nudged towards the grid, then to tens
        {3800, 240, 1.0f, 0.0f, 3840, 0, 3840},  // the limit is as near as the grid point
        {3700, 240, 1.0f, 0.0f, 3840, 0, 3600},
        {110, 160, 1.0f, 0.7f, 3840, 0, 220},   // swing rounded to nearest
        {110, 160, 1.0f, 0.7f, 3840, 1, 210},   // swing rounded down
        {123, 0, 1.0f, 0.5f, 3840, 0, 123},     // no grid: unchanged, not rounded
        {130, 240, 0.0f, 0.0f, 3840, 0, 130},
        {125, 240, 0.0f, 0.0f, 3840, 0, 130},   // strength 0 still rounds to tens
        {130, 240, 7.0f, 0.0f, 3840, 0, 240},   // strength clamped to 1
        {3900, 240, 1.0f, 0.0f, 3840, 0, 3840}, // past the limit: the grid point
        {100, 240, 1.0f, 0.0f, 150, 0, 150},    // the limit before the grid point wins
        {5, 240, 1.0f, 2.0f, 3840, 0, 0},       // even grid point 0; swing capped at 1
        {200, 240, 1.0f, 2.0f, 3840, 0, 360},   // odd grid point, swing 1: half a step late
    };
    for (Case const& c : cases) {
        // Lives for one pass, so the algorithm is set before `quantizeTickIn` runs and restored
        // before the next case.
        SwingSetting setting(c.algorithm);
        EXPECT_EQ(quantizeTickIn(c.tick, c.grid, c.strength, c.swing, c.limit), c.want)
            << c.tick << " grid " << c.grid << " strength " << c.strength << " swing " << c.swing;
    }
}

TEST(TimeBase, SongSeconds) {
    Project p;
    p.bpm = 120.0;
    Sequence& a = p.addSequence("A");  // 4 bars of 4/4 at the project's 120: 8 s
    Sequence& b = p.addSequence("B");
    b.bars = 2;
    b.bpm = 60.0;  // 2 bars at 60: 8 s
    // An id that belongs to neither sequence, standing for one that was deleted.
    std::uint32_t const gone = 999;

    struct Case {
        char const* what;
        std::vector<SongStep> steps;
        bool ignoreTempo;
        double seconds;
        double oneTempo;
    };
    // A step is a sequence id and a repeat count; count 0 ends the song. Two passes of A and one
    // of B make 16 + 8 = 24 s. With one tempo, B's 60 BPM also governs A, whose four bars then
    // take 16 s, again 24 s in all.
    Case const cases[] = {
        {"no steps", {}, false, 0, 0},
        {"first step ends the song", {{a.id, 0}, {b.id, 1}}, false, 0, 0},
        {"repeats", {{a.id, 2}, {b.id, 1}}, false, 24, 0},
        {"hold step counts once", {{a.id, SongStep::kHold}}, false, 8, 0},
        {"deleted sequence adds nothing", {{gone, 3}, {a.id, 1}}, false, 8, 0},
        {"end step stops", {{a.id, 1}, {b.id, 0}, {b.id, 5}}, false, 8, 0},
        {"one tempo from the first step", {{b.id, 1}, {a.id, 1}}, true, 24, 60},
        {"one tempo past a missing sequence", {{gone, 1}, {b.id, 1}}, true, 8, 60},
        {"one tempo with no sequence there", {{gone, 1}}, true, 0, 120},
        {"one tempo without steps", {}, true, 0, 0},
    };
    for (Case const& c : cases) {
        p.songs[3].steps = c.steps;
        p.songs[3].ignoreTempo = c.ignoreTempo;
        // Starts from -1, which is no valid answer, so the check shows that the function writes
        // the tempo even when the result is 0.
        double one = -1;
        EXPECT_DOUBLE_EQ(songSeconds(p, 3, &one), c.seconds) << c.what;
        EXPECT_DOUBLE_EQ(one, c.oneTempo) << c.what;
        EXPECT_DOUBLE_EQ(songSeconds(p, 3, nullptr), c.seconds);
    }
    double one = -1;
    // Song numbers outside the list, here 32 and -1, count as empty songs; the tempo is still set
    // to 0.
    EXPECT_EQ(songSeconds(p, 32, &one), 0.0);
    EXPECT_EQ(one, 0.0);
    EXPECT_EQ(songSeconds(p, -1, nullptr), 0.0);

    // With the master tempo on, B's own 60 BPM is ignored: its 7680 ticks at 120 BPM take 4 s
    // instead of 8.
    p.bpmIsMaster = true;
    p.songs[3].steps = {{b.id, 1}};
    p.songs[3].ignoreTempo = false;
    EXPECT_DOUBLE_EQ(songSeconds(p, 3, nullptr), 4.0) << "master tempo rules";
}

TEST(TimeBase, TicksAtIsTheInverseOfSecondsTo) {
    Project p;
    p.bpm = 120;
    Sequence s;
    s.bars = 8;
    s.bpm = 120;
    // The three stretches run at 120, 60 and 1 BPM. Tick 7700 lies 2 s + 4 s + 1.25 s in, the last
    // part being 20 ticks at 16 ticks a second.
    s.tempo.resize(2);
    s.tempo[0].t = 3840;
    s.tempo[0].bpm = 60.0;
    s.tempo[1].t = 7680;
    s.tempo[1].bpm = 0.5;  // counts as 1 BPM
    for (double tick : {0.0, 100.0, 3840.0, 5000.0, 7680.0, 7700.0}) {
        EXPECT_NEAR(ticksAt(p, &s, secondsTo(p, &s, tick)), tick, 1e-6) << tick;
    }
    // A time before the start gives tick 0, not a negative position.
    EXPECT_EQ(ticksAt(p, &s, -1.0), 0.0);
    p.bpmIsMaster = true;
    EXPECT_NEAR(ticksAt(p, &s, 3.0), 5760.0, 1e-9);  // the project's 120 BPM throughout
}

// Recorded positions keep their last bit: these are tempos and times where working out the
// ticks per second first would round one step lower.
TEST(TimeBase, TicksAtKeepsItsRounding) {
    struct Case {
        double bpm, seconds, ticks;
    };
    // Hexadecimal literals name the exact double, and the comparison is EXPECT_EQ because
    // EXPECT_DOUBLE_EQ would accept neighbouring values and miss the rounding under test. The last
    // case is 61.4 BPM for one second, about 982.4 ticks.
    Case const cases[] = {
        {60.7, 0.1, 0x1.847ae147ae149p+6},
        {60.7, 1.6, 0x1.847ae147ae149p+10},
        {61.4, 0.7, 0x1.57d70a3d70a3dp+9},
        {61.4, 1.0, 0x1.eb33333333333p+9},
    };
    for (Case const& c : cases) {
        Project p;
        p.bpm = c.bpm;
        p.bpmIsMaster = true;
        EXPECT_EQ(ticksAt(p, nullptr, c.seconds), c.ticks) << c.bpm << " BPM, " << c.seconds << " s";
    }
}
