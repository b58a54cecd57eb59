/*
 * Checks the edits that resize, double, scale, lengthen and cut a sequence or change its
 * signatures. sequenceOf builds a one-track sequence, the edit runs on it, and the ticks,
 * signatures, tempo changes and loop are compared afterwards. Events hold absolute ticks, so
 * inserting bars or changing their length has to shift what follows. Bars count from 0 and a 4/4
 * bar is 3840 ticks. Refused edits return false and must leave the sequence as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "DeepCompare.h"
#include "SeqTestKit.h"
#include "sequencer/BarEdits.h"
#include "sequencer/TimeBase.h"

using namespace orvl;
using test::autoAt;
using test::noteAt;

namespace {

// The loop covers the whole sequence, so the rules for a loop that runs to the end apply unless a
// test sets other loop bars.
Sequence sequenceOf(int bars, std::vector<std::uint32_t> noteTicks = {}) {
    Sequence s(1, "S");
    s.bars = static_cast<std::uint16_t>(bars);
    s.loopEnd = static_cast<std::uint32_t>(bars);
    Track& t = s.tracks.emplace_back();
    t.id = 2;
    for (std::uint32_t tick : noteTicks)
        t.events.push_back(noteAt(tick, 1, 100));
    return s;
}

std::vector<std::uint32_t> noteTicks(Sequence const& s, std::size_t track = 0) {
    std::vector<std::uint32_t> out;
    for (NoteEvent const& n : s.tracks[track].events)
        out.push_back(n.t);
    return out;
}

std::vector<TimeSignature> sigs(std::initializer_list<std::pair<int, int>> list) {
    std::vector<TimeSignature> out;
    for (auto [n, d] : list)
        out.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(d)});
    return out;
}

TEST(SetSequenceBars, ClampsAndKeepsTheLoopInside) {
    // The bar count is held to 1..999. On shortening, a loop end past the new end is pulled in. If
    // the loop start no longer fits either, the loop becomes the whole sequence: 5..8 cut to 4
    // bars gives 0..4.
    struct Case {
        int bars;
        unsigned loopStart, loopEnd;
        int to;
        unsigned bars2, loopStart2, loopEnd2;
    } const cases[] = {
        {4, 0, 4, 0, 1, 0, 1},       {4, 0, 4, 1000, 999, 0, 999},  // a loop to the end runs to the new end
        {16, 4, 8, 6, 6, 4, 6},      {16, 5, 8, 4, 4, 0, 4},
        {8, 0, 4, 16, 16, 0, 4},     {8, 2, 8, 16, 16, 2, 16},
    };
    for (Case const& c : cases) {
        Sequence s = sequenceOf(c.bars, {99999});
        s.loopStart = c.loopStart;
        s.loopEnd = c.loopEnd;
        // Changes at bars 1 and 5 give the shorter sizes something to drop; one left past the last
        // bar would belong to no bar.
        s.tsig = {{1, 3, 4}, {5, 7, 8}};
        setSequenceBars(s, c.to);
        EXPECT_EQ(s.bars, c.bars2) << c.bars << "->" << c.to;
        EXPECT_EQ(s.loopStart, c.loopStart2) << c.bars << "->" << c.to;
        EXPECT_EQ(s.loopEnd, c.loopEnd2) << c.bars << "->" << c.to;
        for (SigChange const& sc : s.tsig)
            EXPECT_LT(sc.bar, s.bars);
        EXPECT_EQ(s.tracks[0].events.size(), 1u);  // events are left alone
    }
}

TEST(DoubleSequence, RepeatsBarsAndNotesOnly) {
    Sequence s = sequenceOf(2, {100, 7680});
    // A 4/4 and a 3/4 bar make 3840 + 2880 = 6720 ticks, the offset of the repeated notes. Repeats
    // are appended without sorting, so 6820 ends up behind 7680.
    s.tsig = {{1, 3, 4}};
    s.tracks[0].events[0].x = SharedText(std::string("kept"));
    s.tracks[0].automation = {autoAt(200, 7, 0.5f)};
    s.setTempoChange(300, 99);
    ASSERT_TRUE(doubleSequence(s));
    EXPECT_EQ(s.bars, 4);
    EXPECT_EQ(barSigs(s), sigs({{4, 4}, {3, 4}, {4, 4}, {3, 4}}));
    EXPECT_EQ(noteTicks(s), (std::vector<std::uint32_t>{100, 7680, 100 + 6720}));  // 7680 was past the end
    EXPECT_EQ(s.tracks[0].events[2].x, s.tracks[0].events[0].x);
    EXPECT_EQ(s.tracks[0].automation.size(), 1u);
    EXPECT_EQ(s.tempo.size(), 1u);
    EXPECT_EQ(s.loopEnd, 4u);  // a loop to the end runs to the new end

    // 499 bars double to 998, within the limit of 999; 500 would give 1000 and is refused.
    Sequence big = sequenceOf(499);
    ASSERT_TRUE(doubleSequence(big));
    EXPECT_EQ(big.bars, 998);
    Sequence tooBig = sequenceOf(500, {5});
    Sequence const before = tooBig;
    EXPECT_FALSE(doubleSequence(tooBig));
    EXPECT_TRUE(test::sameSequence(tooBig, before));
}

TEST(ScaleSequenceEvents, ScalesNoteTicksAndLengths) {
    Sequence s = sequenceOf(4);
    s.tracks[0].events = {noteAt(0, 1, 1), noteAt(3, 1, 3), noteAt(101, 1, 0), noteAt(1000, 1, 7)};
    s.tracks[0].automation = {autoAt(1000, 7, 0.5f)};
    // Halves round up: tick 3 becomes 2, 101 becomes 51, length 7 becomes 4 and length 1 stays 1.
    // Scaling by 2 afterwards does not undo this, as the first 3 comes back as 4.
    scaleSequenceEvents(s, 0.5);
    EXPECT_EQ(noteTicks(s), (std::vector<std::uint32_t>{0, 2, 51, 500}));
    std::vector<std::uint32_t> lengths;
    for (NoteEvent const& n : s.tracks[0].events)
        lengths.push_back(n.d);
    EXPECT_EQ(lengths, (std::vector<std::uint32_t>{1, 2, 0, 4}));
    EXPECT_EQ(s.tracks[0].automation[0].t, 1000u);
    scaleSequenceEvents(s, 2);
    EXPECT_EQ(noteTicks(s), (std::vector<std::uint32_t>{0, 4, 102, 1000}));
}

TEST(InsertBars, MovesEverythingFromTheInsertionPoint) {
    Sequence s = sequenceOf(4, {3839, 3840, 15000});
    s.tracks[0].automation = {autoAt(3840, 7, 0.1f)};
    s.setTempoChange(0, 100);
    s.setTempoChange(4000, 120);
    s.seqAuto = {autoAt(5000, 0xF100, 0.5f)};
    // A null signature takes that of the bar before the insertion point, here 4/4, so two bars add
    // 7680 ticks. Tick 3840 starts bar 1 and moves; 3839 belongs to bar 0 and stays.
    ASSERT_TRUE(seqedit::insertBars(s, 1, 2, nullptr));
    EXPECT_EQ(s.bars, 6);
    EXPECT_EQ(noteTicks(s), (std::vector<std::uint32_t>{3839, 3840 + 7680, 15000 + 7680}));
    EXPECT_EQ(s.tracks[0].automation[0].t, 3840u + 7680);
    EXPECT_EQ(s.tempo[0].t, 0u);
    EXPECT_EQ(s.tempo[1].t, 4000u + 7680);
    EXPECT_EQ(s.seqAuto[0].t, 5000u + 7680);
    EXPECT_EQ(s.loopEnd, 6u);

    // Past the end: appended, nothing before the old end moves.
    Sequence end = sequenceOf(2, {6719, 6720});  // 6720 is the end: a note past it moves
    end.tsig = {{1, 3, 4}};  // the bar before the insertion point is 3/4
    // Position 9 is held to the end, bar 2. The two 3/4 bars add 2 * 2880 = 5760 ticks, and the
    // 5/8 bar put in front later adds 5 * 480 = 2400.
    ASSERT_TRUE(seqedit::insertBars(end, 9, 2, nullptr));
    EXPECT_EQ(barSigs(end), sigs({{4, 4}, {3, 4}, {3, 4}, {3, 4}}));
    EXPECT_EQ(noteTicks(end), (std::vector<std::uint32_t>{6719, 6720 + 5760}));
    TimeSignature const fiveEight{5, 8};
    ASSERT_TRUE(seqedit::insertBars(end, 0, 1, &fiveEight));
    EXPECT_EQ(barSigs(end)[0], fiveEight);
    EXPECT_EQ(noteTicks(end), (std::vector<std::uint32_t>{6719 + 2400, 6720 + 5760 + 2400}));

    Sequence full = sequenceOf(998);
    Sequence const before = full;
    EXPECT_FALSE(seqedit::insertBars(full, 0, 2, nullptr));
    EXPECT_FALSE(seqedit::insertBars(full, 0, 0, nullptr));
    EXPECT_TRUE(test::sameSequence(full, before));
}

TEST(InsertBars, LoopBarsMoveByTheirRules) {
    // Two bars go in each time: a loop 2..4 grows to 2..6 when they land at 3, but moves whole to
    // 4..6 when they land at 2.
    struct Case {
        int bars;
        unsigned loopStart, loopEnd;
        int at;
        unsigned loopStart2, loopEnd2;
    } const cases[] = {
        {8, 0, 4, 0, 0, 6},  // in front of a loop from bar 0: the new bars join it
        {8, 2, 4, 2, 4, 6},  // at the loop start
        {8, 2, 4, 4, 2, 4},  // at a loop end inside the sequence: after the loop
        {8, 2, 8, 8, 2, 10}, // a loop to the end keeps running to the end
        {8, 2, 4, 6, 2, 4},  // after the loop
        {8, 2, 4, 3, 2, 6},  // inside the loop
    };
    for (Case const& c : cases) {
        Sequence s = sequenceOf(c.bars);
        s.loopStart = c.loopStart;
        s.loopEnd = c.loopEnd;
        ASSERT_TRUE(seqedit::insertBars(s, c.at, 2, nullptr));
        EXPECT_EQ(s.loopStart, c.loopStart2) << c.loopStart << ".." << c.loopEnd << " at " << c.at;
        EXPECT_EQ(s.loopEnd, c.loopEnd2) << c.loopStart << ".." << c.loopEnd << " at " << c.at;
    }
}

TEST(Cut, RemovesARangeAndClosesTheGap) {
    std::vector<NoteEvent> notes = {noteAt(100, 1, 9000), noteAt(3840, 2, 0), noteAt(7679, 3, 0), noteAt(7680, 4, 0),
                                    noteAt(9000, 5, 0)};
    // The range is half-open: 3840 and 7679 go, while 7680 stays and moves down by 3840. With
    // equal ends nothing is removed.
    seqedit::detail::cut(notes, 3840, 7680);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].t, 100u);
    EXPECT_EQ(notes[0].d, 9000u);  // a note from before keeps its length
    EXPECT_EQ(notes[1].t, 3840u);
    EXPECT_EQ(notes[1].n, 4);
    EXPECT_EQ(notes[2].t, 9000u - 3840);
    std::vector<TempoChange> tempo = {{100, 90, {}}, {200, 100, {}}};
    seqedit::detail::cut(tempo, 150, 150);
    EXPECT_EQ(tempo.size(), 2u);
    std::vector<AutoEvent> autos = {autoAt(0, 1, 0), autoAt(10, 1, 0)};
    seqedit::detail::cut(autos, 0, 10);
    ASSERT_EQ(autos.size(), 1u);
    EXPECT_EQ(autos[0].t, 0u);
}

TEST(ChangeTimeSig, EventsKeepTheirBarAndPlace) {
    Sequence s = sequenceOf(3, {2879, 2880, 3840, 8000});
    s.tracks[0].automation = {autoAt(3000, 7, 0.5f)};
    s.setTempoChange(7680, 130);
    // Bar 0 shrinks from 3840 to 2880 ticks. 2879 stays; the old 2880 and the automation at 3000
    // lie past the new end and are dropped. 3840 becomes 2880, still the start of bar 1.
    ASSERT_TRUE(seqedit::changeTimeSig(s, 0, 0, {3, 4}));
    EXPECT_EQ(barSigs(s), sigs({{3, 4}, {4, 4}, {4, 4}}));
    EXPECT_EQ(noteTicks(s), (std::vector<std::uint32_t>{2879, 2880, 8000 - 960}));  // 2880 was past bar 0's new end
    EXPECT_TRUE(s.tracks[0].automation.empty());
    EXPECT_EQ(s.tempo[0].t, 7680u - 960);
    EXPECT_EQ(s.bars, 3);

    Sequence r = sequenceOf(8);
    // The bar range is inclusive and may be given backwards, so 5 and 2 change bars 2 to 5. An end
    // past the sequence is cut off, so 6 to 20 changes bars 6 and 7.
    ASSERT_TRUE(seqedit::changeTimeSig(r, 5, 2, {7, 8}));
    EXPECT_EQ(barSigs(r), sigs({{4, 4}, {4, 4}, {7, 8}, {7, 8}, {7, 8}, {7, 8}, {4, 4}, {4, 4}}));
    ASSERT_TRUE(seqedit::changeTimeSig(r, 6, 20, {2, 4}));
    EXPECT_EQ(barSigs(r).back(), (TimeSignature{2, 4}));

    // An event past the sequence's end moves with the bars before it.
    Sequence past = sequenceOf(2, {10000});
    ASSERT_TRUE(seqedit::changeTimeSig(past, 0, 1, {2, 4}));
    EXPECT_EQ(noteTicks(past), (std::vector<std::uint32_t>{10000 - 2 * 1920}));

    Sequence const before = r;
    // A zero in either half of the signature is refused, and so is a range that begins past the
    // last bar, 7.
    EXPECT_FALSE(seqedit::changeTimeSig(r, 0, 1, {0, 4}));
    EXPECT_FALSE(seqedit::changeTimeSig(r, 0, 1, {4, 0}));
    EXPECT_FALSE(seqedit::changeTimeSig(r, 8, 9, {4, 4}));
    EXPECT_TRUE(test::sameSequence(r, before));
}

}  // namespace
