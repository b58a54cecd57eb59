/*
 * Drives a Recorder with note-ons and note-offs at given ticks and compares the notes that come
 * out. RecordFixture owns a one-track project and sends the recorder's noteSink into a vector, so
 * a test plays keys and then reads delivered. A note comes out when its release or a flush closes
 * it, with its start fitted to the grid and the loop and its length taken from the played ticks or
 * from runTickHook. noteOn, noteOff and flush share the open list, so the order of calls decides
 * which note a release closes. Without a sink the note goes into the track's own events.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "AllocGuard.h"
#include "SeqTestKit.h"
#include "sequencer/Recorder.h"
#include "sequencer/TimeBase.h"

using namespace orvl;

namespace {

// The note is kept by value, since the sink is handed only a reference.
struct Delivered {
    unsigned sequence;
    int track;
    NoteEvent note;
};

// The sink captures this and the recorder holds the address of project, so a copied or moved
// fixture would still point into the old one. Build it where it is used.
struct RecordFixture {
    Project project;
    Sequence* seq = nullptr;
    Recorder rec{&project};
    std::vector<Delivered> delivered;

    explicit RecordFixture(int bars = 4) {
        seq = &project.addSequence("Rec");
        seq->bars = static_cast<std::uint16_t>(bars);
        // loopEnd counts bars and is exclusive, so the loop spans the whole sequence until a test
        // changes it.
        seq->loopEnd = static_cast<std::uint32_t>(bars);
        seq->tracks.emplace_back().id = project.newId();
        rec.sequenceId = seq->id;
        rec.noteSink = [this](unsigned s, int t, NoteEvent const& n) { delivered.push_back({s, t, n}); };
    }
};

// Swaps in a value for the shared swing setting and puts the old one back in the destructor, which
// also runs when a failed ASSERT leaves the test early.
struct SwingSetting {
    explicit SwingSetting(int v) : old(swingAlgorithmSetting().exchange(v)) {}
    ~SwingSetting() { swingAlgorithmSetting() = old; }
    int old;
};

// Each row plays one key and checks the start t and the length d. The grid moves only the start:
// on 250, off 260 with grid 240 gives start 240 and length 10. A release at an earlier tick than
// its start is measured through the wrap: in a loop from tick 3840 to 11520, on 7000 and off 4000
// give 4520 + 160 = 4680.
TEST(Recorder, FinalizeTable) {
    struct Case {
        char const* name;
        int bars;
        bool loop;
        // In bars of 3840 ticks, end exclusive. A start past the end folds back into the loop:
        // 12000 with a shift of 10 is 490 past 11520, so it lands at 3840 + 490 = 4330.
        unsigned loopStart, loopEnd;
        // 0 leaves the track following the sequence. Otherwise the start is the run position
        // modulo this length: tick 100 plus 1900 is 2000, and 2000 - 1920 = 80.
        std::uint64_t ownLength;
        unsigned grid;
        // strength is the share of the way to the grid step: 300 at 0.5 goes halfway to 240, so to
        // 270. swing delays odd steps by up to half a grid: 240 + 0.5 * 120 = 300.
        float strength, swing;
        int shift;
        // 1 rounds a swung step down to tens, 0 to the nearest ten: 160 + 0.7 * 80 = 216 gives 210
        // or 220.
        int swingAlgorithm;
        unsigned on;
        double runOffset;  // the start's run position is its tick plus this; NAN: no hook
        double extra;      // later ticks map this much further
        unsigned off;
        std::uint32_t t, d;
    } const cases[] = {
        // name                          bars loop ls le own grid str  swing shift alg  on   run  off    t     d
        // name                          bars loop ls le own grid str  swing shift alg  on   run  extra off    t     d
        {"ticks come down to tens",        4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0, 1237, NAN, 0, 1959, 1230, 720},
        {"grid pulls 250 back",            4, true, 0, 4, 0, 240, 1.0f, 0.0f,   0, 0,  250, NAN, 0,  260,  240,  10},
        {"350 rounds to the first step",   4, true, 0, 4, 0, 240, 1.0f, 0.0f,   0, 0,  350, NAN, 0,  400,  240,  50},
        {"370 to the second",              4, true, 0, 4, 0, 240, 1.0f, 0.0f,   0, 0,  370, NAN, 0,  400,  480,  30},
        {"full swing delays odd steps",    4, true, 0, 4, 0, 240, 1.0f, 1.0f,   0, 0,  250, NAN, 0,  300,  360,  50},
        {"even steps stay",                4, true, 0, 4, 0, 240, 1.0f, 1.0f,   0, 0,  470, NAN, 0,  500,  480,  30},
        {"half swing",                     4, true, 0, 4, 0, 240, 1.0f, 0.5f,   0, 0,  250, NAN, 0,  300,  300,  50},
        {"swing rounded down",             4, true, 0, 4, 0, 160, 1.0f, 0.7f,   0, 1,  110, NAN, 0,  200,  210,  90},
        {"swing rounded to nearest",       4, true, 0, 4, 0, 160, 1.0f, 0.7f,   0, 0,  110, NAN, 0,  200,  220,  90},
        {"half strength from 100",         4, true, 0, 4, 0, 240, 0.5f, 0.0f,   0, 0,  100, NAN, 0,  200,   50, 100},
        {"half strength from 300",         4, true, 0, 4, 0, 240, 0.5f, 0.0f,   0, 0,  300, NAN, 0,  400,  270, 100},
        {"near the loop end snaps to 0",   1, true, 0, 1, 0, 240, 1.0f, 0.0f,   0, 0, 3830, NAN, 0, 3835,    0,   0},
        {"shift before the start wraps",   1, true, 0, 1, 0, 240, 1.0f, 0.0f, -20, 0,    0, NAN, 0,   40, 3820,  40},
        {"held across the wrap",           1, true, 0, 1, 0,   0, 1.0f, 0.0f,   0, 0, 3600, NAN, 0,  240, 3600, 480},
        {"wrap in a later loop",           4, true, 1, 3, 0,   0, 1.0f, 0.0f,   0, 0, 7000, NAN, 0, 4000, 7000, 4680},
        {"release before a start past the loop", 4, true, 1, 3, 0, 0, 1.0f, 0.0f, 0, 0, 12000, NAN, 0, 4000, 4320, 0},
        {"before the loop, shifted",       4, true, 1, 3, 0,   0, 1.0f, 0.0f,  30, 0,  100, NAN, 0,  200,  130, 100},
        {"past the loop folds into it",    4, true, 1, 3, 0,   0, 1.0f, 0.0f,  10, 0, 12000, NAN, 0, 12100, 4330, 100},
        {"no loop: wrap at the end",       2, false, 0, 2, 0,  0, 1.0f, 0.0f,   0, 0, 7600, NAN, 0,  100, 7600, 180},
        {"no loop: start past the end",    2, false, 0, 2, 0,  0, 1.0f, 0.0f,   0, 0, 8000, NAN, 0,  100,  320,   0},
        {"own length, no grid",            4, true, 0, 4, 1920, 0, 1.0f, 0.0f,  0, 0,  100, 1900, 0.4,  300,   80, 200},
        {"own length with a grid",         4, true, 0, 4, 1920, 240, 1.0f, 0.0f, 0, 0, 100, 1800, 0.4,  300,    0, 200},
        {"own length shifted back",        4, true, 0, 4, 1920, 0, 1.0f, 0.0f, -50, 0,  0,    0, 0.4,  300, 1870, 300},
        {"same step: no length",           4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0,  100, NAN, 0,  109,  100,   0},
        {"next step: ten",                 4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0,  100, NAN, 0,  110,  100,  10},
        {"the hook measures the length",   4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0,  100, 5000, 0.4,  824,  100, 720},
        {"lengths round to tens",          4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0,  100, 5000, 5.2,  820,  100, 730},
        {"a short length is ten",          4, true, 0, 4, 0,   0, 1.0f, 0.0f,   0, 0,  100, 0, 4,  100,  100,  10},
        {"a hook length below 0 falls back", 4, true, 0, 4, 0, 0, 1.0f, 0.0f,   0, 0,  100, 0, -1e4, 300, 100, 200},
    };
    for (Case const& c : cases) {
        SwingSetting swing(c.swingAlgorithm);
        RecordFixture f(c.bars);
        f.seq->loop = c.loop;
        f.seq->loopStart = c.loopStart;
        f.seq->loopEnd = c.loopEnd;
        Track& track = f.seq->tracks[0];
        if (c.ownLength) {
            track.lenFollows = false;
            track.len = c.ownLength;
        }
        f.rec.grid = c.grid;
        f.rec.strength = c.strength;
        f.rec.swing = c.swing;
        f.rec.shiftTiming = c.shift;
        // NAN does not equal even itself, so a plain comparison could not pick out the rows
        // without a hook.
        if (!std::isnan(c.runOffset)) {
            double const offset = c.runOffset;
            double const extra = c.extra;
            // The counter lets the first call, the one for the note's start, return the plain
            // offset position, and later calls add extra. With extra 5.2, on 100 and off 820
            // measure 725.2, which rounds to 730. A length below 0 makes the recorder fall back to
            // the ticks.
            f.rec.runTickHook = [offset, extra, calls = 0](unsigned const& t) mutable {
                return t + offset + (calls++ == 0 ? 0.0 : extra);
            };
        }
        f.rec.noteOn(60, 99, c.on, 3, 1.5f, 0.25f);
        f.rec.noteOff(60, c.off);
        ASSERT_EQ(f.delivered.size(), 1u) << c.name;
        NoteEvent const& n = f.delivered[0].note;
        EXPECT_EQ(n.t, c.t) << c.name;
        EXPECT_EQ(n.d, c.d) << c.name;
        EXPECT_EQ(n.n, 60) << c.name;
        EXPECT_EQ(n.v, 99) << c.name;
        EXPECT_EQ(n.sl, 3) << c.name;
        EXPECT_EQ(n.tu, 1.5f) << c.name;
        EXPECT_EQ(n.co, 0.25f) << c.name;
        // The arguments carry no value for at, pr or ra, so these come out as -1, 100 and 1
        // whatever the row.
        EXPECT_EQ(n.at, -1.0f) << c.name;
        EXPECT_EQ(n.pr, 100) << c.name;
        EXPECT_EQ(n.ra, 1) << c.name;
        EXPECT_EQ(f.delivered[0].sequence, f.seq->id);
        EXPECT_EQ(f.delivered[0].track, 0);
    }
}

TEST(Recorder, ClosesTheNewestNoteOfANumber) {
    RecordFixture f;
    f.rec.noteOn(36, 100, 0, -1, -1000, -1);
    f.rec.noteOn(36, 90, 100, -1, -1000, -1);
    f.rec.noteOn(38, 80, 200, -1, -1000, -1);
    // Closes the note from tick 100, not the one from 0, which velocity 90 and length 300 - 100 =
    // 200 show.
    f.rec.noteOff(36, 300);
    f.rec.noteOff(40, 300);  // no such note: nothing
    ASSERT_EQ(f.delivered.size(), 1u);
    EXPECT_EQ(f.delivered[0].note.v, 90);
    EXPECT_EQ(f.delivered[0].note.d, 200u);
    // 1007 comes down to 1000, so the note from 0 gets 1000 and the one from 200 gets 800.
    f.rec.flush(1007);  // oldest first, at 1000
    ASSERT_EQ(f.delivered.size(), 3u);
    EXPECT_EQ(f.delivered[1].note.n, 36);
    EXPECT_EQ(f.delivered[1].note.d, 1000u);
    EXPECT_EQ(f.delivered[2].note.n, 38);
    EXPECT_EQ(f.delivered[2].note.d, 800u);
    EXPECT_TRUE(f.rec.open.empty());
}

TEST(Recorder, TakesTheValuesOfANoteAndDeliversNothingWhenItCannot) {
    RecordFixture f;
    NoteEvent n = test::noteAt(999, 5, 7, 44);
    n.at = 0.5f;
    n.de = 0.25f;
    n.pr = 10;
    n.ra = 4;
    // The start comes from the tick argument, 1234 down to 1230. at and de are taken from the
    // event, while pr and ra go back to 100 and 1.
    f.rec.noteOn(n, 1234);
    f.rec.noteOff(5, 1500);
    ASSERT_EQ(f.delivered.size(), 1u);
    EXPECT_EQ(f.delivered[0].note.t, 1230u);
    EXPECT_EQ(f.delivered[0].note.at, 0.5f);
    EXPECT_EQ(f.delivered[0].note.de, 0.25f);
    EXPECT_EQ(f.delivered[0].note.pr, 100);
    EXPECT_EQ(f.delivered[0].note.ra, 1);

    f.rec.trackIndex = 1;  // not a track of the sequence
    f.rec.noteOn(5, 1, 0, -1, -1000, -1);
    f.rec.noteOff(5, 100);
    f.rec.trackIndex = 0;
    f.rec.sequenceId = 999;  // no such sequence
    f.rec.noteOn(5, 1, 0, -1, -1000, -1);
    f.rec.noteOff(5, 100);
    // Still the one note from above: neither the unknown track nor the unknown sequence led to a
    // delivery, and nothing stays open after the releases.
    EXPECT_EQ(f.delivered.size(), 1u);
    EXPECT_TRUE(f.rec.open.empty());
    f.rec.sequenceId = 0;  // not recording
    f.rec.noteOn(5, 1, 0, -1, -1000, -1);
    // No release was played here, so the empty list means that the note-on itself opened nothing.
    EXPECT_TRUE(f.rec.open.empty());
}

TEST(Recorder, WithoutASinkTheNoteGoesIntoTheTrack) {
    RecordFixture f;
    f.rec.noteSink = nullptr;
    Track& t = f.seq->tracks[0];
    // The recorded note has the tick and number of the first of these. It must replace that note
    // rather than double it, and it goes in behind note 2.
    t.events = {test::noteAt(100, 1, 10), test::noteAt(100, 2, 10)};
    f.rec.noteOn(1, 50, 100, -1, -1000, -1);
    f.rec.noteOff(1, 200);
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_EQ(t.events[0].n, 2);
    EXPECT_EQ(t.events[1].n, 1);
    EXPECT_EQ(t.events[1].v, 50);
}

// The open list holds 128 notes. A note-on dropped because it was full must
// not let its release close an older note with the same number early.
TEST(Recorder, ADroppedNoteOnDoesNotShortenAnOlderNoteWithItsNumber) {
    RecordFixture f;
    auto on = [&](unsigned short n, unsigned t) { f.rec.noteOn(n, 100, t, -1, -1000, -1); };
    // Length of the first delivered note with this number, or -1 if there is none.
    auto lengthOf = [&](unsigned short n) {
        for (Delivered const& d : f.delivered)
            if (d.note.n == n)
                return static_cast<int>(d.note.d);
        return -1;
    };
    on(36, 0);  // A
    // Adds the 127 numbers 0 to 35 and 37 to 127, leaving out 36 so that A stays the only one.
    // With A that makes 128.
    for (unsigned short n = 0; n < 127; ++n)
        on(static_cast<unsigned short>(n < 36 ? n : n + 1), 10);
    ASSERT_EQ(f.rec.open.size(), Recorder::kOpenCapacity);
    on(36, 100);            // dropped: the list is full
    f.rec.noteOff(36, 400);  // the dropped note's release
    // The release at 400 is used up by the dropped note. Closing A with it would give a length of
    // 400 instead of 1000.
    EXPECT_TRUE(f.delivered.empty());
    f.rec.noteOff(36, 1000);  // A's own release
    ASSERT_EQ(f.delivered.size(), 1u);
    EXPECT_EQ(lengthOf(36), 1000);

    // A note opened after the drop is newer than it and closes first.
    RecordFixture g;
    auto gon = [&](unsigned short n, unsigned t) { g.rec.noteOn(n, 100, t, -1, -1000, -1); };
    gon(36, 0);
    for (unsigned short n = 0; n < 127; ++n)
        gon(static_cast<unsigned short>(200 + n), 10);
    gon(36, 100);          // dropped
    // Frees one of the 128 places, without which B would be dropped as well.
    g.rec.noteOff(200, 150);  // room again
    gon(36, 200);          // B
    g.rec.noteOff(36, 300);   // B
    g.rec.noteOff(36, 400);   // the dropped one: nothing
    g.rec.noteOff(36, 500);   // A
    std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
    for (Delivered const& d : g.delivered)
        if (d.note.n == 36)
            got.emplace_back(d.note.t, d.note.d);
    // B ran from 200 to 300 and A from 0 to 500. The release at 400 falls between them and
    // delivers nothing.
    EXPECT_EQ(got, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{200, 100}, {0, 500}}));

    // A flush, or an open list emptied from outside, forgets the drops.
    RecordFixture h;
    h.rec.noteOn(36, 1, 0, -1, -1000, -1);
    for (unsigned short n = 0; n < 127; ++n)
        h.rec.noteOn(static_cast<unsigned short>(200 + n), 1, 0, -1, -1000, -1);
    h.rec.noteOn(36, 1, 50, -1, -1000, -1);  // dropped
    // Done without a call to the recorder, yet the next note must open and close as usual, with
    // length 200 - 100.
    h.rec.open.clear();
    h.rec.noteOn(36, 1, 100, -1, -1000, -1);
    h.rec.noteOff(36, 200);
    ASSERT_EQ(h.delivered.size(), 1u);
    EXPECT_EQ(h.delivered[0].note.d, 100u);
}

TEST(Recorder, RecordingAllocatesNothingWithASink) {
    RecordFixture f;
    f.rec.grid = 240;
    f.rec.runTickHook = [](unsigned const& t) { return static_cast<double>(t); };
    // Makes room up front, so that a push_back in the sink cannot show up in the guard's count.
    f.delivered.reserve(1000);
    test::AllocGuard guard;
    // Each round of three note-ons leaves two notes open, so the 128 places are full after 64
    // rounds and the guard also covers note-ons that find no room.
    for (unsigned i = 0; i < 300; ++i) {
        f.rec.noteOn(static_cast<unsigned short>(i % 200), 100, i * 7, -1, -1000, -1);
        if (i % 3 == 0)
            f.rec.noteOff(static_cast<unsigned short>(i % 200), i * 7 + 50);
    }
    // The loop plays 100 releases and so closes at most 100 notes. The count of more than 100
    // below therefore needs the flushed ones too.
    f.rec.flush(5000);
    EXPECT_EQ(guard.count(), 0u);
    EXPECT_GT(f.delivered.size(), 100u);
}

}  // namespace
