/*
 * Pins down the small rules of the sequence model: default values, the edits that keep note and
 * tempo lists in order, the repair of out-of-range imports, and the decoding of automation target
 * codes. Each test builds its own values and shares no state with the others. Equality and
 * SharedText are tested here as well, including how copies share one buffer and what that means
 * for comparing them.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/Sequence.h"

using namespace orvl;

TEST(Sequence, NoteAndEventDefaults) {
    NoteEvent const n;
    EXPECT_EQ(n.v, 100);
    EXPECT_EQ(n.sl, -1);
    EXPECT_EQ(n.tu, -1000.0f);
    EXPECT_EQ(n.co, -1.0f);
    EXPECT_EQ(n.pr, 100);
    EXPECT_EQ(n.ra, 1);
    AutoEvent const a;
    EXPECT_EQ(a.ty, 1);
    EXPECT_EQ(a.tg, -1);
    Track const t;
    EXPECT_EQ(t.midiCh, 1);
    EXPECT_EQ(t.midiPort, 0);
    EXPECT_EQ(t.colour, 0xFF000000u);
    EXPECT_TRUE(t.lenFollows);
    EXPECT_EQ(SongStep{}.rep, 1);
}

// Both notes at tick 0 with number 1 go, not just the first, while a differing tick or number
// keeps a note in place. Four notes minus two plus the new one gives three.
TEST(Sequence, PutNoteReplacesSameTickAndNumber) {
    Track t;
    auto note = [](std::uint32_t tick, std::uint16_t n, std::uint8_t v) {
        NoteEvent e;
        e.t = tick;
        e.n = n;
        e.v = v;
        return e;
    };
    t.events = {note(0, 1, 10), note(96, 1, 11), note(0, 2, 12), note(0, 1, 13)};
    putNote(t, note(0, 1, 99));
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[0].v, 11) << "others keep their order";
    EXPECT_EQ(t.events[1].v, 12);
    EXPECT_EQ(t.events[2].v, 99) << "the new note comes last";

    // The argument refers into the list that is about to change. The note has to arrive with the
    // values it had before the removal; reading it afterwards would pick up whichever note slid
    // into slot 0.
    putNote(t, t.events[0]);  // a note of the track itself
    ASSERT_EQ(t.events.size(), 3u);
    EXPECT_EQ(t.events[2].v, 11);
}

// A tick already in the list has its entry edited, and a new tick is inserted at its sorted place,
// which is why the calls below come in mixed order.
TEST(Sequence, SetTempoChangeKeepsTheListAscending) {
    Sequence s;
    s.tempo = {{0, 100.0, SharedText("rec0")}, {960, 110.0, SharedText("rec1")}};
    s.setTempoChange(960, 140.0);
    ASSERT_EQ(s.tempo.size(), 2u);
    EXPECT_EQ(s.tempo[1].bpm, 140.0);
    EXPECT_TRUE(s.tempo[1].stock.empty()) << "an edited change drops its kept record";
    EXPECT_EQ(s.tempo[0].stock.str(), "rec0");

    s.setTempoChange(480, 120.0);
    s.setTempoChange(5000, 90.0);
    // Tick 0 exists already, so this edits the first entry and the list stays at four.
    s.setTempoChange(0, 95.0);
    std::vector<std::uint32_t> ticks;
    for (TempoChange const& c : s.tempo)
        ticks.push_back(c.t);
    EXPECT_EQ(ticks, (std::vector<std::uint32_t>{0, 480, 960, 5000}));
    EXPECT_EQ(s.tempo[0].bpm, 95.0);
}

// The rows show the limits: bars end up in 1 to 999, a zero numerator or denominator becomes 4,
// and a denominator of 200 becomes 64. The loop keeps at least one bar and stays inside the
// sequence.
TEST(Sequence, ClampToRangeRepairsImports) {
    struct Case {
        char const* what;
        std::uint16_t bars;
        std::uint8_t num, den;
        std::vector<SigChange> tsig;
        std::uint32_t loopStart, loopEnd;
        // expected
        std::uint16_t wantBars;
        std::uint8_t wantNum, wantDen;
        std::vector<SigChange> wantTsig;
        std::uint32_t wantLoopStart, wantLoopEnd;
    };
    // Signature changes at bar 0 or at or past the bar count are dropped, the others sorted, and
    // of two on one bar the first wins: {3, 0, 4} stays and becomes {3, 4, 4}. The loop end is
    // settled before the start: with 4 bars, 9 to 9 gives end 4 and then start 3, while 5 to 3
    // keeps end 3 and pulls the start to 2.
    Case const cases[] = {
        {"zero bars, zero den", 0, 4, 0, {}, 0, 4, 1, 4, 4, {}, 0, 1},
        {"too many bars, huge den", 2000, 0, 200, {}, 0, 4, 999, 4, 64, {}, 0, 4},
        {"changes at bar 0 and past the end go", 8, 4, 4, {{0, 3, 4}, {8, 3, 4}, {9, 3, 4}, {5, 7, 8}}, 0, 8,
         8, 4, 4, {{5, 7, 8}}, 0, 8},
        {"unsorted, doubled, repaired", 8, 4, 4, {{6, 5, 0}, {3, 0, 4}, {3, 2, 4}}, 0, 8, 8, 4, 4,
         {{3, 4, 4}, {6, 5, 4}}, 0, 8},
        {"loop end 0", 4, 4, 4, {}, 0, 0, 4, 4, 4, {}, 0, 1},
        {"loop start past the end", 4, 4, 4, {}, 5, 3, 4, 4, 4, {}, 2, 3},
        {"loop end past the bars", 4, 4, 4, {}, 9, 9, 4, 4, 4, {}, 3, 4},
    };
    for (Case const& c : cases) {
        Sequence s;
        s.bars = c.bars;
        s.num = c.num;
        s.den = c.den;
        s.tsig = c.tsig;
        s.loopStart = c.loopStart;
        s.loopEnd = c.loopEnd;
        s.clampToRange();
        EXPECT_EQ(s.bars, c.wantBars) << c.what;
        EXPECT_EQ(s.num, c.wantNum) << c.what;
        EXPECT_EQ(s.den, c.wantDen) << c.what;
        EXPECT_EQ(s.tsig, c.wantTsig) << c.what;
        EXPECT_EQ(s.loopStart, c.wantLoopStart) << c.what;
        EXPECT_EQ(s.loopEnd, c.wantLoopEnd) << c.what;
    }
}

TEST(Sequence, EqualityCoversEveryMember) {
    Sequence a;
    a.tracks.resize(2);
    Sequence b = a;
    EXPECT_EQ(a, b);
    b.loadIndex = 3;
    EXPECT_NE(a, b) << "loadIndex counts";
    // Resetting b before each edit makes every comparison depend on one changed member alone.
    b = a;
    b.tracks[1].pan = 0.5f;
    EXPECT_NE(a, b);
    b = a;
    b.tracks[0].id = 9;
    EXPECT_NE(a, b) << "track ids count";

    Track t;
    t.events.resize(1);
    t.events[0].tu = std::numeric_limits<float>::quiet_NaN();
    // The copy shares its events buffer with t, so the lists compare equal without looking at the
    // NaN. After unshare() the notes are compared one by one.
    Track copy = t;
    EXPECT_EQ(t, copy) << "lists on one buffer are equal unread";
    copy.events.unshare();
    EXPECT_NE(t, copy) << "a NaN never equals itself";

    Track red;
    red.colour = 0x00FF0000;
    EXPECT_NE(red, Track{});
}

TEST(SharedText, NullIsEmptyAndCopiesShare) {
    SharedText const none;
    SharedText const empty(std::string(""));
    EXPECT_TRUE(empty.isNull()) << "an empty text is stored as null";
    EXPECT_EQ(none, empty);
    // str() can be called on a null text and yields an empty string.
    EXPECT_EQ(none.str(), "");

    SharedText const a("record"), b("record"), c("other");
    EXPECT_EQ(a, b) << "separately made, equal by content";
    EXPECT_NE(a, c);
    EXPECT_NE(a, none);

    SharedText copy = a;
    // Equal addresses prove that the copy shares the text, where equal contents would not.
    EXPECT_EQ(&copy.str(), &a.str());
    SharedText moved = std::move(copy);
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(moved.str(), "record");
    // Assigning to one holder lets go of the shared text without changing it for a, as the check
    // on a below confirms.
    moved = c;
    EXPECT_EQ(moved.str(), "other");
    EXPECT_EQ(a.str(), "record");
    moved = std::string_view("");
    EXPECT_TRUE(moved.isNull());
    moved = moved;  // self-assignment keeps the text alive
}

TEST(Song, StepCodes) {
    EXPECT_EQ(SongStep::kEnd, 0);
    EXPECT_EQ(SongStep::kHold, 0xFFFF);
    Song const s;
    EXPECT_EQ(s.name, "(unnamed)");
    EXPECT_FALSE(s.ignoreTempo);
}

TEST(AutoTarget, CodeRanges) {
    using namespace autotarget;
    struct Case {
        std::uint32_t p;
        bool midi, padFx, programFx, packed;
        // Read only for pad and program effect codes; the zeros in other rows are fillers.
        int slot;
        unsigned param;
    };
    // Each effect range holds four slots of 0x1000 codes, pads from 0x2000 and programs from
    // 0x6000. So 0x9ABC lies 0x3ABC into the program range, which is slot 3 and parameter 0xABC.
    // The rows at 0x5FFF, 0x6000, 0xA000 and 0x2000000 sit on the edges, where an off-by-one would
    // show.
    Case const cases[] = {
        {0, true, false, false, false, 0, 0},
        {127, true, false, false, false, 0, 0},
        {kPitchBend, false, false, false, false, 0, 0},
        {0x2000, false, true, false, false, 0, 0},
        {0x5FFF, false, true, false, false, 3, 0xFFF},
        {0x3005, false, true, false, false, 1, 5},
        {0x6000, false, false, true, false, 0, 0},
        {0x9ABC, false, false, true, false, 3, 0xABC},
        {0xA000, false, false, false, false, 0, 0},
        {0x1000000, false, false, false, true, 0, 0},
        {0x1FFFFFF, false, false, false, true, 0, 0},
        {0x2000000, false, false, false, false, 0, 0},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(isMidiController(c.p), c.midi) << std::hex << c.p;
        EXPECT_EQ(isPadFx(c.p), c.padFx) << std::hex << c.p;
        EXPECT_EQ(isProgramFx(c.p), c.programFx) << std::hex << c.p;
        EXPECT_EQ(isPacked(c.p), c.packed) << std::hex << c.p;
        if (c.padFx || c.programFx) {
            EXPECT_EQ(fxSlotOf(c.p), c.slot) << std::hex << c.p;
            EXPECT_EQ(fxParamOf(c.p), c.param) << std::hex << c.p;
        }
    }
    // The kind starts at bit 18, the first index at bit 14, the second at bit 12, and the
    // parameter fills the low 12 bits. All four are non-zero and different, so a wrong shift or
    // mask in one getter would pick up bits of its neighbour.
    std::uint32_t const packed = kPackedFirst | (30u << 18) | (9u << 14) | (2u << 12) | 0x123;
    EXPECT_EQ(packedKind(packed), 30u);
    EXPECT_EQ(packedIndexA(packed), 9u);
    EXPECT_EQ(packedIndexB(packed), 2u);
    EXPECT_EQ(packedParam(packed), 0x123u);
}
