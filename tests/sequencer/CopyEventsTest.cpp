/*
 * Checks copying events and whole bars between sequences, removing duplicate notes, splitting a
 * track and duplicating a program. The tests build a Project, run an edit and read the tracks back
 * as pairs of tick and note number. Edits that create tracks or programs draw new ids from the
 * project, which is why they take it as an argument. References from addSeq stay in use while more
 * sequences are added, so the tests rely on the project keeping a sequence at its address.
 * Refusals are checked against a copy of the project made beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "DeepCompare.h"
#include "SeqTestKit.h"
#include "sequencer/CopyEvents.h"
#include "sequencer/DuplicateProgram.h"
#include "sequencer/ExplodeTrack.h"
#include "sequencer/TimeBase.h"

using namespace orvl;
using test::autoAt;
using test::noteAt;

namespace {

Sequence& addSeq(Project& p, int bars) {
    Sequence& s = p.addSequence("S");
    s.bars = static_cast<std::uint16_t>(bars);
    s.loopEnd = static_cast<std::uint32_t>(bars);
    return s;
}

// Callers finish with the returned reference before adding another track to the same sequence,
// since growing the list may move its elements.
Track& addTrack(Project& p, Sequence& s) {
    Track& t = s.tracks.emplace_back();
    t.id = p.newId();
    return t;
}

using TickNote = std::pair<std::uint32_t, std::uint16_t>;

std::vector<TickNote> notesOf(Track const& t) {
    std::vector<TickNote> out;
    for (NoteEvent const& n : t.events)
        out.emplace_back(n.t, n.n);
    return out;
}

TEST(CopyEvents, MergesCopiesOntoTheSameTrack) {
    Project p;
    Sequence& s = addSeq(p, 8);
    Track& t = addTrack(p, s);
    t.events = {noteAt(0, 36, 10, 50), noteAt(100, 38, 10), noteAt(7680, 36, 10, 90), noteAt(8000, 40, 10)};
    t.automation = {autoAt(50, 7, 0.5f)};
    // After the source come its track and first and last bar, inclusive; after the destination
    // come its track, bar, replace flag and number of copies. Bar 0 lands at 7680, 11520 and
    // 15360. Source and destination are the same track, yet only what bar 0 held is repeated.
    ASSERT_TRUE(seqedit::copyEvents(p, s, 0, 0, 0, s, 0, 2, false, 3));
    EXPECT_EQ(notesOf(t), (std::vector<TickNote>{{0, 36}, {100, 38}, {7680, 36}, {7780, 38}, {8000, 40},
                                                 {11520, 36}, {11620, 38}, {15360, 36}, {15460, 38}}));
    EXPECT_EQ(t.events[2].v, 50);  // the copy replaced the note at the same tick and number
    std::vector<std::uint32_t> autoTicks;
    for (AutoEvent const& e : t.automation)
        autoTicks.push_back(e.t);
    EXPECT_EQ(autoTicks, (std::vector<std::uint32_t>{50, 7730, 11570, 15410}));
}

TEST(CopyEvents, StopsAtTheDestinationsEndAndReplacesOnlyWhatItCovers) {
    Project p;
    Sequence& src = addSeq(p, 4);
    addTrack(p, src).events = {noteAt(0, 1, 0), noteAt(3000, 2, 0), noteAt(4000, 3, 0)};
    Sequence& dst = addSeq(p, 4);
    Track& d = addTrack(p, dst);
    d.events = {noteAt(500, 9, 0), noteAt(12000, 9, 0)};
    d.automation = {autoAt(11600, 7, 0.1f)};
    // Bars 1 and 2 (0-based 0..1), three times onto the last bar: only the first copy, cut at the end.
    ASSERT_TRUE(seqedit::copyEvents(p, src, 0, 1, 0, dst, 0, 3, true, 3));
    EXPECT_EQ(notesOf(d), (std::vector<TickNote>{{500, 9}, {11520, 1}, {14520, 2}}));
    EXPECT_TRUE(d.automation.empty());

    // An empty source range in replace mode clears the span and still succeeds.
    Sequence& empty = addSeq(p, 2);
    addTrack(p, empty);
    ASSERT_TRUE(seqedit::copyEvents(p, empty, 0, 0, 0, dst, 0, 0, true, 1));
    EXPECT_EQ(notesOf(d), (std::vector<TickNote>{{11520, 1}, {14520, 2}}));
}

TEST(CopyEvents, ANewDestinationTrackTakesTheSourceSettings) {
    Project p;
    Sequence& src = addSeq(p, 2);
    Track& t = addTrack(p, src);
    t.name = "Bass";
    t.program = 77;
    t.midiCh = 9;
    t.events = {noteAt(3840, 5, 0)};
    Sequence& dst = addSeq(p, 2);
    // The destination has no track 5, so one is appended, at index 0 and not at 5. Ticks count
    // from the start of the copied range, so 3840 in bar 1 becomes 0.
    ASSERT_TRUE(seqedit::copyEvents(p, src, 0, 1, 1, dst, 5, 0, false, 1));
    ASSERT_EQ(dst.tracks.size(), 1u);
    EXPECT_EQ(dst.tracks[0].name, "Bass");
    EXPECT_EQ(dst.tracks[0].program, 77u);
    EXPECT_EQ(dst.tracks[0].midiCh, 9);
    EXPECT_EQ(dst.tracks[0].id, p.lastId);
    EXPECT_EQ(notesOf(dst.tracks[0]), (std::vector<TickNote>{{0, 5}}));
}

TEST(CopyEvents, RefusalsChangeNothing) {
    Project p;
    Sequence& src = addSeq(p, 2);
    addTrack(p, src).events = {noteAt(0, 1, 0)};
    Sequence& full = addSeq(p, 2);
    for (int i = 0; i < 128; ++i)
        addTrack(p, full);
    // The destination already holds 128 tracks, the limit, so index 128 would need one more. Bars
    // 5 to 7 lie outside the two-bar source.
    struct Case {
        char const* name;
        int sourceTrack, a, b, destTrack, copies;
    } const cases[] = {
        {"negative source track", -1, 0, 0, 0, 1}, {"no such source track", 1, 0, 0, 0, 1},
        {"no copies", 0, 0, 0, 0, 0},               {"empty range", 0, 5, 7, 0, 1},
        {"negative destination", 0, 0, 0, -1, 1},   {"a 129th track", 0, 0, 1, 128, 1},
    };
    for (Case const& c : cases) {
        Project const before = p;
        EXPECT_FALSE(seqedit::copyEvents(p, src, c.sourceTrack, c.a, c.b, full, c.destTrack, 0, false, c.copies)) << c.name;
        EXPECT_TRUE(test::sameProject(p, before)) << c.name;
    }
}

TEST(CopyBars, InsertsTheBarsWithTheirSignaturesAndMovesTheRest) {
    Project p;
    Sequence& src = addSeq(p, 2);
    src.tsig = {{1, 4, 4}};
    // num gives the signature up to the first change, so the entry at bar 1 is needed to return to
    // 4/4.
    src.num = 3;  // 3/4 then 4/4
    Track& s0 = addTrack(p, src);
    s0.events = {noteAt(0, 1, 0), noteAt(2879, 2, 0), noteAt(2880, 3, 0)};
    s0.automation = {autoAt(100, 7, 0.2f)};
    for (int i = 1; i < 5; ++i) {
        Track& t = addTrack(p, src);
        t.name = "Src " + std::to_string(i);
        t.events = {noteAt(10, static_cast<std::uint16_t>(40 + i), 0)};
    }
    src.setTempoChange(0, 150);  // not copied
    Sequence& dst = addSeq(p, 6);
    addTrack(p, dst).events = {noteAt(15359, 9, 0), noteAt(15360, 10, 0)};
    addTrack(p, dst);
    dst.setTempoChange(20000, 99);
    dst.seqAuto = {autoAt(15360, 0xF101, 0.5f)};
    dst.loopStart = 4;
    dst.loopEnd = 6;

    // The range 1 to 0 is backwards and read as bars 0 to 1. One pass is 2880 + 3840 = 6720 ticks,
    // inserted twice at bar 4, tick 15360. The loop starts at the insertion point, so it moves by
    // the four new bars to 8..10.
    ASSERT_TRUE(seqedit::copyBars(p, src, 1, 0, dst, 4, 2));
    EXPECT_EQ(dst.bars, 10);
    EXPECT_EQ(barSigs(dst), (std::vector<TimeSignature>{{4, 4}, {4, 4}, {4, 4}, {4, 4}, {3, 4}, {4, 4}, {3, 4}, {4, 4},
                                                       {4, 4}, {4, 4}}));
    std::uint32_t const shift = 2 * (2880 + 3840);
    EXPECT_EQ(notesOf(dst.tracks[0]), (std::vector<TickNote>{{15359, 9}, {15360, 1}, {15360 + 2879, 2},
                                                             {15360 + 2880, 3}, {15360 + 6720, 1},
                                                             {15360 + 6720 + 2879, 2}, {15360 + 6720 + 2880, 3},
                                                             {15360 + shift, 10}}));
    EXPECT_EQ(dst.tracks[0].automation.size(), 2u);
    EXPECT_EQ(dst.tempo.size(), 1u);
    EXPECT_EQ(dst.tempo[0].t, 20000u + shift);
    EXPECT_EQ(dst.seqAuto[0].t, 15360u + shift);
    EXPECT_EQ(dst.loopStart, 8u);
    EXPECT_EQ(dst.loopEnd, 10u);
    ASSERT_EQ(dst.tracks.size(), 5u);  // tracks 3 to 5 made from the source's
    // Source and destination tracks are paired by index: the two present ones receive notes from
    // source tracks 0 and 1, and the added ones also take the source's name.
    EXPECT_EQ(dst.tracks[2].name, "Src 2");
    EXPECT_EQ(notesOf(dst.tracks[4]), (std::vector<TickNote>{{15370, 44}, {15360 + 6720 + 10, 44}}));
    EXPECT_EQ(notesOf(dst.tracks[1]), (std::vector<TickNote>{{15370, 41}, {15360 + 6720 + 10, 41}}));
}

TEST(CopyBars, CopiesWithinOneSequenceAndRefusesPast999Bars) {
    Project p;
    Sequence& s = addSeq(p, 2);
    addTrack(p, s).events = {noteAt(100, 1, 0), noteAt(3900, 2, 0)};
    // Source and destination are one sequence, so the copy must hold the bar as it was before the
    // insertion. It keeps tick 100, while the original notes move by 3840 to 3940 and 7740.
    ASSERT_TRUE(seqedit::copyBars(p, s, 0, 0, s, 0, 1));  // bar 1 in front of itself
    EXPECT_EQ(s.bars, 3);
    EXPECT_EQ(notesOf(s.tracks[0]), (std::vector<TickNote>{{100, 1}, {3940, 1}, {7740, 2}}));

    Sequence& big = addSeq(p, 990);
    Project const before = p;
    // The copy above left s with three bars, so 0 to 2 is all of it and 5 to 9 lies outside.
    EXPECT_FALSE(seqedit::copyBars(p, s, 0, 2, big, 0, 4));  // 990 + 12 bars
    EXPECT_FALSE(seqedit::copyBars(p, s, 0, 2, big, 0, 0));
    EXPECT_FALSE(seqedit::copyBars(p, s, 5, 9, big, 0, 1));
    EXPECT_TRUE(test::sameProject(p, before));
    EXPECT_TRUE(seqedit::copyBars(p, s, 0, 2, big, 0, 3));  // exactly 999
    EXPECT_EQ(big.bars, 999);
}

TEST(CopyBars, StopsAddingTracksAt128) {
    Project p;
    Sequence& src = addSeq(p, 1);
    for (int i = 0; i < 128; ++i)
        addTrack(p, src).events = {noteAt(0, static_cast<std::uint16_t>(i), 0)};
    Sequence& dst = addSeq(p, 1);
    for (int i = 0; i < 127; ++i)
        addTrack(p, dst);
    // The source here is a local copy and not one of the project's sequences. dst has room for one
    // more track; the 129th source track is left out and the call still succeeds, whereas
    // copyEvents refuses when it would need a track too many.
    Sequence copy = src;
    copy.tracks.emplace_back().events = {noteAt(0, 500, 0)};  // a 129th source track
    ASSERT_TRUE(seqedit::copyBars(p, copy, 0, 0, dst, 1, 1));
    EXPECT_EQ(dst.tracks.size(), 128u);
    EXPECT_EQ(notesOf(dst.tracks[127]), (std::vector<TickNote>{{3840, 127}}));
}

TEST(DedupeNotes, KeepsTheLastOfEachTickAndNumber) {
    Track t;
    // The third argument, the length, serves as a label. Of the notes numbered 36 at tick 100 only
    // the last stays, even with others in between, and the survivors keep their order.
    t.events = {noteAt(100, 36, 1), noteAt(100, 36, 2), noteAt(100, 38, 3), noteAt(200, 36, 4), noteAt(100, 36, 5)};
    dedupeNotes(t);
    std::vector<std::uint32_t> kept;
    for (NoteEvent const& n : t.events)
        kept.push_back(n.d);
    EXPECT_EQ(kept, (std::vector<std::uint32_t>{3, 4, 5}));
    Track one;
    one.events = {noteAt(0, 1, 0)};
    dedupeNotes(one);
    EXPECT_EQ(one.events.size(), 1u);
}

TEST(ExplodeTrack, GroupsByKeyOrGivesEachNoteItsTrack) {
    Project p;
    Sequence& s = addSeq(p, 1);
    Track& src = addTrack(p, s);
    src.program = 5;
    src.mute = src.solo = true;
    src.automation = {autoAt(0, 7, 0.5f)};
    src.events = {noteAt(300, 42, 0), noteAt(100, 38, 0), noteAt(100, 36, 0), noteAt(100, 42, 0), noteAt(0, 36, 0)};
    Track const original = src;
    std::vector<std::vector<int>> named;
    auto nameOf = [&](std::vector<int> const& notes) {
        named.push_back(notes);
        return "N" + std::to_string(notes.front());
    };
    // Note 38 gets key -1 and the others share key 0. The group with the lowest note still comes
    // first, so the new tracks do not follow the order of the keys.
    auto key = [](int n) { return n == 38 ? -1 : 0; };
    EXPECT_EQ(seqedit::explodeTrack(p, s, 0, key, nameOf), 2);
    ASSERT_EQ(s.tracks.size(), 3u);
    EXPECT_TRUE(s.tracks[0] == original);
    EXPECT_EQ(named, (std::vector<std::vector<int>>{{36, 42}, {38}}));
    Track const& grouped = s.tracks[1];
    EXPECT_EQ(grouped.name, "N36");
    // The notes come out sorted by tick and then by number, though the source held them unsorted.
    // The program carries over; mute, solo and automation do not.
    EXPECT_EQ(notesOf(grouped), (std::vector<TickNote>{{0, 36}, {100, 36}, {100, 42}, {300, 42}}));
    EXPECT_FALSE(grouped.mute || grouped.solo);
    EXPECT_TRUE(grouped.automation.empty());
    EXPECT_EQ(grouped.program, 5u);
    EXPECT_NE(grouped.id, original.id);
    EXPECT_EQ(notesOf(s.tracks[2]), (std::vector<TickNote>{{100, 38}}));

    // Exploding leaves the source track as it was, so it can be split again, and the new tracks go
    // behind the two made before.
    EXPECT_EQ(seqedit::explodeTrack(p, s, 0, nullptr, nameOf), 3);  // one track per note, ascending
    EXPECT_EQ(s.tracks[3].name, "N36");
    EXPECT_EQ(s.tracks[4].name, "N38");
    EXPECT_EQ(s.tracks[5].name, "N42");
}

TEST(ExplodeTrack, StopsAt128TracksAndRefusesEmptyTracks) {
    Project p;
    Sequence& s = addSeq(p, 1);
    Track& src = addTrack(p, s);
    for (std::uint16_t n = 0; n < 10; ++n)
        src.events.push_back(noteAt(0, n, 0));
    // With the source this makes 125 tracks, leaving room for three of the ten notes. The return
    // value counts the tracks made, not those wanted.
    for (int i = 0; i < 124; ++i)
        addTrack(p, s);
    auto nameOf = [](std::vector<int> const&) { return std::string("X"); };
    EXPECT_EQ(seqedit::explodeTrack(p, s, 0, nullptr, nameOf), 3);
    EXPECT_EQ(s.tracks.size(), 128u);
    EXPECT_EQ(seqedit::explodeTrack(p, s, 1, nullptr, nameOf), 0);  // no notes
    EXPECT_EQ(seqedit::explodeTrack(p, s, 128, nullptr, nameOf), 0);
    EXPECT_EQ(seqedit::explodeTrack(p, s, -1, nullptr, nameOf), 0);
}

TEST(DuplicateProgram, CopiesUnderAFreeNameAndANewId) {
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    kit.pads[3].level = 0.25f;
    // Names count across program types: this keygroup already holds Kit 2, so the copy of the drum
    // program becomes Kit 3.
    p.addProgram("Kit 2", ProgramType::Keygroup);
    std::uint32_t const kitId = kit.id;
    Program* copy = seqedit::duplicateProgram(p, kitId);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "Kit 3");
    EXPECT_EQ(copy->id, p.lastId);
    EXPECT_EQ(copy->pads[3].level, 0.25f);
    EXPECT_EQ(&p.programs.back(), copy);
    EXPECT_EQ(p.programs.size(), 3u);
    EXPECT_EQ(seqedit::duplicateProgram(p, 4242), nullptr);
    EXPECT_EQ(p.programs.size(), 3u);
}

}  // namespace
