/*
 * Checks the row list that Step Edit walks and the edits made through it. Tests write events
 * straight into the model, then reindex() or fresh() turns them into items, which hold a kind and
 * an index into the model's list and not the event itself. Inserting, pasting and turning knobs
 * change the model, keep its lists in tick order and leave the selection on the row of the edited
 * event. Row numbers and list indexes therefore differ and must not be mixed. The clipboard is
 * static and shared by every nav, so the fixture empties it around each test.
 */
#include "screens/sequence/StepEditNav.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "Notes.h"

namespace orvl {
namespace {

using Item = StepEditNav::Item;
using test::noteAt;

// Pad -1 is the default and stands for an event that belongs to no pad. The time matters only when
// the event is put into a list directly, since inserting and pasting set their own.
AutoEvent autoAt(std::uint32_t t, std::uint32_t code, float v = 0.5f, std::int16_t pad = -1) {
    AutoEvent e;
    e.t = t;
    e.p = code;
    e.v = v;
    e.tg = pad;
    return e;
}

// Two sequences of two tracks; the nav shows track 0 of the first.
struct StepEditNavTest : ::testing::Test {
    Project project;
    StepEditNav nav{project};
    // These pointers stay good while sequences are added at the end, because the project keeps
    // them in a deque.
    Sequence* a = nullptr;
    Sequence* b = nullptr;

    void SetUp() override {
        StepEditNav::clip() = StepEditNav::Clip{};
        Program& drums = project.addProgram("Drums", ProgramType::Drum);
        // No track uses this program; it makes the project two programs long, which the program
        // change limits and names depend on.
        project.addProgram("Keys", ProgramType::Keygroup);
        a = &project.addSequence("A");
        b = &project.addSequence("B");
        for (Sequence* s : {a, b})
            for (int i = 0; i < 2; ++i) {
                Track t;
                t.program = drums.id;
                s->tracks.push_back(t);
            }
        nav.seqId = a->id;
        nav.trackIndex = 0;
    }
    Track& track() { return a->tracks[0]; }
    // Cleared here as well as in SetUp, so nothing is left for tests outside this fixture that run
    // in the same process.
    void TearDown() override { StepEditNav::clip() = StepEditNav::Clip{}; }
};

TEST_F(StepEditNavTest, RowsInStableUnsignedTickOrderPerFilter) {
    // 0x80000000 would be negative as a signed number and sort first; compared unsigned it comes
    // after 0x7FFFFFFF. The four other events at 960 test ties.
    track().events = {noteAt(960, 1), noteAt(0x80000000u, 2), noteAt(960, 3), noteAt(0x7FFFFFFFu, 4)};
    track().automation = {autoAt(960, 7)};
    a->tempo = {TempoChange{960, 100.0, {}}};
    a->seqAuto = {autoAt(0, autotarget::kFlexMix), autoAt(960, autotarget::kFlexMode)};
    // The flags mark automation, tempo change and sequence event in that order around the index;
    // with none set the item is a note.
    Item const note0{false, 0, false, false}, note1{false, 1, false, false}, note2{false, 2, false, false},
        note3{false, 3, false, false}, auto0{true, 0, false, false}, tempo0{false, 0, true, false},
        seq0{false, 0, false, true}, seq1{false, 1, false, true};
    // Filter 0 shows everything, 1 notes, 2 track automation, 3 tempo and sequence events. At
    // equal ticks the kinds keep the order note, automation, tempo, sequence event, and notes keep
    // their list order.
    struct Case {
        int filter;
        std::vector<Item> rows;
    } const cases[] = {
        {0, {seq0, note0, note2, auto0, tempo0, seq1, note3, note1}},
        {1, {note0, note2, note3, note1}},
        {2, {auto0}},
        {3, {seq0, tempo0, seq1}},
    };
    for (Case const& c : cases) {
        nav.viewFilter = c.filter;
        nav.reindex();
        EXPECT_EQ(nav.items, c.rows) << "filter " << c.filter;
        EXPECT_EQ(nav.builtSignature, nav.signature());
    }
}

TEST_F(StepEditNavTest, FreshRebuildsOnlyWhenTicksOrCountsChange) {
    struct Case {
        char const* what;
        // The lambdas capture nothing, so they convert to a plain function pointer and get the
        // sequence as an argument.
        void (*edit)(Sequence&);
        bool rebuilds;
    } const cases[] = {
        {"velocity", [](Sequence& s) { s.tracks[0].events[1].v = 7; }, false},
        {"note number", [](Sequence& s) { s.tracks[0].events[1].n = 9; }, false},
        {"automation value", [](Sequence& s) { s.tracks[0].automation[0].v = 0.1f; }, false},
        {"other track", [](Sequence& s) { s.tracks[1].events.push_back(noteAt(5, 5)); }, false},
        {"moved tick", [](Sequence& s) { s.tracks[0].events[1].t = 10; }, true},
        {"removed note", [](Sequence& s) { s.tracks[0].events.pop_back(); }, true},
        {"added automation", [](Sequence& s) { s.tracks[0].automation.push_back(autoAt(9, 1)); }, true},
        {"tempo moved", [](Sequence& s) { s.tempo[0].t = 1; }, true},
        {"sequence event removed", [](Sequence& s) { s.seqAuto.clear(); }, true},
    };
    for (Case const& c : cases) {
        // The edits of one case stay in the model, so the lists are filled again before the next,
        // including the other track that one case adds to.
        track().events = {noteAt(0, 1), noteAt(480, 2), noteAt(960, 3)};
        track().automation = {autoAt(240, 1)};
        a->tracks[1].events.clear();
        a->tempo = {TempoChange{720, 90.0, {}}};
        a->seqAuto = {autoAt(100, autotarget::kFlexMix)};
        nav.selected = 0;
        nav.reindex();
        std::vector<Item> const sorted = nav.items;
        // Rows out of order but still valid: only a rebuild puts them back.
        std::reverse(nav.items.begin(), nav.items.end());
        c.edit(*a);
        nav.fresh();
        // Without a rebuild the rows are still exactly the reversed ones. A rebuild sorts them
        // again, and since the rows are distinct the result cannot equal the reversed list.
        EXPECT_EQ(nav.items != std::vector<Item>(sorted.rbegin(), sorted.rend()), c.rebuilds) << c.what;
    }
}

TEST_F(StepEditNavTest, FreshNoticesStaleRowsAndMissingTrack) {
    track().events = {noteAt(0, 1), noteAt(10, 2)};
    nav.reindex();
    // With two rows the selection is pulled back to the last one, 5 to 1.
    nav.selected = 5;  // past the end
    nav.fresh();
    EXPECT_EQ(nav.selected, 1);
    // Ticks and counts are unchanged here, so comparing signatures would not notice; fresh() also
    // has to check that the indexes exist.
    nav.items[0].index = 40;  // names a note that is not there
    nav.fresh();
    EXPECT_EQ(nav.items[0].index, 0u);
    // The sequence has tracks 0 and 1 only. A missing track must give no rows and a null note, not
    // a read past the end.
    nav.trackIndex = 2;
    nav.fresh();
    EXPECT_TRUE(nav.items.empty());
    EXPECT_EQ(nav.selNote(), nullptr);
    nav.trackIndex = 0;
    track().events.clear();
    nav.reindex();
    // An empty list leaves the selection at 0, so code that uses selected as an index must check
    // for rows first.
    EXPECT_EQ(nav.selected, 0);
}

TEST_F(StepEditNavTest, HeldAndSelectedNotesAreCheckedAgainstTheTrack) {
    // The list is out of tick order on purpose: row 0 is events[1] and row 1 is events[0].
    track().events = {noteAt(480, 1), noteAt(0, 2)};
    nav.reindex();
    nav.held = true;
    // An index into the note list, not a row; as a row, 0 would have given note 2.
    nav.heldIndex = 0;
    ASSERT_NE(nav.heldNote(), nullptr);
    EXPECT_EQ(nav.heldNote()->n, 1);
    track().events.clear();
    // The held index outlives the note it named. heldNote() checks it against the list and ends
    // the hold when the note is gone, without waiting for a reindex.
    EXPECT_EQ(nav.heldNote(), nullptr);
    EXPECT_FALSE(nav.held);
    track().events = {noteAt(480, 1), noteAt(0, 2)};
    nav.selected = 1;
    ASSERT_NE(nav.selNote(), nullptr);
    EXPECT_EQ(nav.selNote()->n, 1);
    // resync() finds the note by its address in the list, so it is passed from the list itself,
    // through const access that asks for no writable copy.
    nav.resync(std::as_const(track().events)[1]);
    EXPECT_EQ(nav.selected, 0);
    // It equals events[0], which is row 1, so a search by value would have moved the selection
    // there.
    NoteEvent elsewhere = noteAt(480, 1);
    nav.resync(elsewhere);  // an equal note of no list: nothing
    EXPECT_EQ(nav.selected, 0);
}

TEST_F(StepEditNavTest, InsertAutomationUpdatesEqualEventsAndOrdersNewOnes) {
    track().automation = {autoAt(0, 256, 1.0f), autoAt(480, 256, 0.0f), autoAt(960, 256, 1.0f)};
    nav.nowTick = 480;
    // The event's own tick 7 is ignored and it goes in at nowTick, 480. An event with the same
    // code and pad is already there, so only its value changes, from 0 to 1, and the count stays
    // 3.
    AutoEvent same = autoAt(7, 256, 1.0f);
    same.inv = true;
    nav.insertAutomation(same);
    ASSERT_EQ(track().automation.size(), 3u);
    EXPECT_EQ(track().automation[1].v, 1.0f);
    EXPECT_EQ(nav.selected, 1);

    struct Case {
        AutoEvent ev;
        std::size_t at;
    } const cases[] = {
        {autoAt(0, 257), 2},       // after the equal tick
        {autoAt(0, 256, 1, 3), 3},  // another pad is another event
    };
    // The second case builds on the first: code 257 goes behind the 256 already at tick 480, to
    // index 2, and the pad 3 event behind both, to index 3.
    for (Case const& c : cases) {
        nav.insertAutomation(c.ev);
        AutoEvent const& put = std::as_const(track().automation)[c.at];
        EXPECT_EQ(put.p, c.ev.p);
        EXPECT_EQ(put.tg, c.ev.tg);
        EXPECT_EQ(put.t, 480u);
        EXPECT_FALSE(put.inv);
        EXPECT_EQ(nav.items[static_cast<std::size_t>(nav.selected)], (Item{true, c.at, false, false}));
    }
    EXPECT_EQ(track().automation.size(), 5u);
}

TEST_F(StepEditNavTest, PasteOfEachKindAcrossTracksAndSequences) {
    // An empty clipboard changes nothing.
    auto const before = project.sequences;
    nav.paste();
    EXPECT_EQ(project.sequences, before);

    auto& clip = StepEditNav::clip();
    clip.kind = 0;
    clip.note = noteAt(5, 12, 240, 77);
    clip.note.x = SharedText("{\"kept\":1}");
    // From here the nav points at the second track of the other sequence, so the pastes must reach
    // b and leave a alone.
    nav.seqId = b->id;
    nav.trackIndex = 1;
    nav.nowTick = 960;
    // Differs from nowTick so that the results show which position was used: notes and track
    // automation land at 960, tempo changes at 1920.
    nav.seqNowTick = 1920;
    b->tracks[1].events = {noteAt(960, 12, 240, 1), noteAt(0, 3)};
    nav.paste();
    // Bound as const so that reading and taking addresses below asks for no writable copy of the
    // list.
    auto const& notes = std::as_const(b->tracks[1].events);
    ASSERT_EQ(notes.size(), 2u);  // the note at the same tick and number is replaced
    // The replaced note was at index 0; the pasted one stands at 1, behind the note at tick 0.
    EXPECT_EQ(notes[1].v, 77);
    EXPECT_EQ(notes[1].t, 960u);
    EXPECT_EQ(&notes[1].x.str(), &clip.note.x.str());  // shared, not copied
    EXPECT_EQ(nav.items[static_cast<std::size_t>(nav.selected)], (Item{false, 1, false, false}));

    clip.kind = 1;
    clip.autoEvent = autoAt(0, 7, 0.25f);
    nav.paste();
    ASSERT_EQ(b->tracks[1].automation.size(), 1u);
    EXPECT_EQ(std::as_const(b->tracks[1].automation)[0].t, 960u);

    clip.kind = 2;
    clip.tempoChange = TempoChange{0, 133.0, SharedText("{}")};
    nav.paste();
    nav.paste();  // the second lands on the first and only sets its tempo
    ASSERT_EQ(b->tempo.size(), 1u);
    EXPECT_EQ(std::as_const(b->tempo)[0].t, 1920u);
    EXPECT_EQ(std::as_const(b->tempo)[0].bpm, 133.0);

    clip.kind = 3;
    clip.autoEvent = autoAt(0, autotarget::kFlexMix, 0.3f);
    nav.seqNowTick = StepEditNav::kUnset;  // falls back to the track position
    nav.paste();
    // The second paste meets the same code at the same tick, so it changes the value from 0.3 to
    // 0.9 and adds no event.
    clip.autoEvent.v = 0.9f;
    nav.paste();
    ASSERT_EQ(b->seqAuto.size(), 1u);
    EXPECT_EQ(std::as_const(b->seqAuto)[0].t, 960u);
    EXPECT_FLOAT_EQ(std::as_const(b->seqAuto)[0].v, 0.9f);
    EXPECT_TRUE(a->tracks[0].events.empty());
}

// The engine's copy and undo share the event lists: an insert copies the list
// first and must place the event by its position in the list it writes.
TEST_F(StepEditNavTest, InsertsIntoSharedListsLeaveTheCopyAlone) {
    a->seqAuto = {autoAt(0, autotarget::kFlexMix), autoAt(960, autotarget::kFlexMix)};
    track().automation = {autoAt(0, 7), autoAt(960, 7)};
    // Copying the sequences shares their event lists, so both edits below must write to lists of
    // their own. The copy has to keep two events in each.
    std::deque<Sequence> const copy = project.sequences;
    nav.nowTick = 480;
    nav.insertAutomation(autoAt(0, 8));
    StepEditNav::clip().kind = 3;
    StepEditNav::clip().autoEvent = autoAt(0, autotarget::kFlexMode);
    nav.paste();
    EXPECT_EQ(copy.front().seqAuto.size(), 2u);
    EXPECT_EQ(copy.front().tracks[0].automation.size(), 2u);
    ASSERT_EQ(a->seqAuto.size(), 3u);
    EXPECT_EQ(std::as_const(a->seqAuto)[1].p, autotarget::kFlexMode);
    EXPECT_EQ(std::as_const(track().automation)[1].p, 8u);
}

TEST_F(StepEditNavTest, BusiestTrackTakesTheLaterOnEqualCounts) {
    Project const none;
    EXPECT_EQ(StepEditNav::busiestTrack(none), std::make_pair(0u, 0));
    a->tracks[1].events = {noteAt(0, 1), noteAt(1, 1)};
    b->tracks[0].events = {noteAt(0, 1), noteAt(1, 1)};
    // a's second track and b's first both hold two notes, and the later one wins. A third note
    // then gives a's track the clear lead.
    EXPECT_EQ(StepEditNav::busiestTrack(project), std::make_pair(b->id, 0));
    a->tracks[1].events.push_back(noteAt(2, 1));
    EXPECT_EQ(StepEditNav::busiestTrack(project), std::make_pair(a->id, 1));
}

TEST_F(StepEditNavTest, KnobsMoveAndChangeAutomationTempoAndSequenceEvents) {
    a->bars = 1;  // last tick 3839
    track().automation = {autoAt(0, 256, 1.0f), autoAt(480, 130, 0.0f), autoAt(960, 7, 0.5f)};
    nav.reindex();
    nav.selected = 0;
    // Knob 0 moves in steps of 240, so 3 is 720 ticks. That passes the event at 480, the list is
    // reordered, and the selection has to follow to index 1.
    nav.autoKnob(track(), 0, 3);  // 0 -> 720, after 480
    EXPECT_EQ(std::as_const(track().automation)[1].t, 720u);
    EXPECT_EQ(nav.selected, 1);
    // 720 + 100 * 240 is far beyond the bar and stops at 3839, which also passes the event at 960.
    nav.autoKnob(track(), 0, 100);  // clamped to the last tick
    EXPECT_EQ(std::as_const(track().automation)[2].t, 3839u);
    nav.autoKnob(track(), 1, -1);
    EXPECT_EQ(std::as_const(track().automation)[2].v, 0.0f);

    // Program change on a drum track stops at the project's last program.
    nav.selected = 0;
    for (int i = 0; i < 3; ++i)
        nav.autoKnob(track(), 1, 1);
    // The value is the program's index over 127. Two programs make index 1 the highest, so the
    // second and third turns change nothing.
    EXPECT_FLOAT_EQ(std::as_const(track().automation)[0].v, 1.0f / 127);
    EXPECT_EQ(nav.autoValueText(track().automation[0], nav.trackProgram()), "Keys");

    a->tempo = {TempoChange{0, 120.4, SharedText("{}")}, TempoChange{480, 90.0, {}}};
    a->seqAuto = {autoAt(960, autotarget::kFlexPattern, 14.0f / 15)};
    nav.viewFilter = 3;
    nav.reindex();
    ASSERT_EQ(nav.items.size(), 3u);
    nav.selected = 0;
    nav.tempoKnob(1, 1000);
    EXPECT_EQ(std::as_const(a->tempo)[0].bpm, 999.0);
    // Changing the tempo drops the text stored with the change.
    EXPECT_TRUE(std::as_const(a->tempo)[0].stock.empty());
    nav.tempoKnob(0, 2);  // onto the other change: nothing
    EXPECT_EQ(std::as_const(a->tempo)[0].t, 0u);
    // Three steps of 240 jump over the change at 480 to 720, so the two swap places and the moved
    // one becomes index 1.
    nav.tempoKnob(0, 3);
    EXPECT_EQ(std::as_const(a->tempo)[1].t, 720u);
    EXPECT_EQ(nav.items[static_cast<std::size_t>(nav.selected)], (Item{false, 1, true, false}));

    // The rows are now tempo 480, tempo 720 and the sequence event at 960.
    nav.selected = 2;
    // The pattern runs in fifteenths: 14/15 goes to 15/15, and the second turn stays there.
    nav.seqAutoKnob(1, 1);
    nav.seqAutoKnob(1, 1);
    EXPECT_FLOAT_EQ(std::as_const(a->seqAuto)[0].v, 1.0f);
    nav.seqAutoKnob(0, -4);
    EXPECT_EQ(std::as_const(a->seqAuto)[0].t, 0u);
    EXPECT_EQ(nav.items[static_cast<std::size_t>(nav.selected)], (Item{false, 0, false, true}));

    // No bars must give 0; taking 1 from an unsigned 0 would wrap to a huge tick. An unknown
    // sequence counts as four bars, 4 * 3840 - 1 = 15359.
    a->bars = 0;
    EXPECT_EQ(nav.lastTick(), 0u);
    nav.seqId = 999;
    EXPECT_EQ(nav.lastTick(), 15359u);
}

TEST_F(StepEditNavTest, AutomationNamesAndValues) {
    FxPlugin fx;
    fx.id = "test.gain";
    fx.name = "Gain";
    fx.params.push_back(FxParam{10, "Drive", "", 0.0, 10.0, 0.0});
    fx.params.push_back(FxParam{11, "Mix", "", 0.0, 1.0, 0.0});
    test::ListedPlugin listed(std::move(fx));
    Program& drums = project.programs[0];
    // Slots are stored from 0 and shown from 1, so this is "Program/2" and the next is "A04/1".
    // Parameters count the same way: 0x7001 is the second one, "Mix".
    drums.fx[1].id = "test.gain";
    drums.pads[3].fx[0].id = "test.gain";
    Program const* prog = &drums;

    struct Case {
        AutoEvent ev;
        std::string text;
    } const cases[] = {
        {autoAt(0, 256, 0.5f), "Track Mute: On"},
        {autoAt(0, 257, 0.4f), "Track Solo: Off"},
        {autoAt(0, 526, 1.0f, -1), "Pad Mute A01: On"},
        {autoAt(0, 527, 1.0f, 127), "Pad Solo H16: On"},
        {autoAt(0, 130, 1.0f / 127), "Program Change: Keys"},
        {autoAt(0, 130, 5.0f / 127), "Program Change: 6"},
        {autoAt(0, 74, 1.0f), "CC 74: 127"},
        {autoAt(0, 128, 1.0f), "Pitch Bend: +8191"},
        {autoAt(0, 128, 0.5f), "Pitch Bend: 0"},
        {autoAt(0, 128, 0.0f), "Pitch Bend: -8192"},
        {autoAt(0, 129, 0.5f), "Pressure: 64"},
        {autoAt(0, 0x7000, 0.5f, -2), "FX Program/2 Drive: 5.00"},
        {autoAt(0, 0x7001, 0.25f, -2), "FX Program/2 Mix: 0.25"},
        {autoAt(0, 0x7002, 0.5f, -2), "FX Program/2 Param 3: 64"},
        {autoAt(0, 0x6000, 0.5f, -2), "FX Program/1 Param 1: 64"},  // empty slot
        {autoAt(0, 0x2001, 1.0f, 3), "FX A04/1 Mix: 1.00"},
        {autoAt(0, 0x2001, 1.0f, 4), "FX A05/1 Param 2: 127"},
        {autoAt(0, 0xF100, 0.0f), "Automation: 0"},
    };
    // Known parameters scale to their own range, so 0.5 of 0 to 10 is 5.00. An empty slot or a
    // parameter the plugin lacks falls back to "Param n" and 0 to 127, where 0.5 * 127 = 63.5
    // reads 64. Switches are on from 0.5.
    for (Case const& c : cases)
        EXPECT_EQ(nav.autoName(c.ev, prog, true), c.text);
    EXPECT_EQ(nav.autoName(autoAt(0, 0x7000, 0.5f, -2), nullptr, false), "FX Program/2 Param 1");
    // A MIDI program shows the bare number counted from 1, even though the project has a program
    // with that index.
    Program midi(99, "Synth", ProgramType::Midi);
    EXPECT_EQ(nav.autoValueText(autoAt(0, 130, 1.0f / 127), &midi), "2");

    struct PadCase {
        int pad;
        char const* name;
    } const pads[] = {{0, "A01"}, {9, "A10"}, {15, "A16"}, {16, "B01"}, {127, "H16"}};
    // The letter is pad / 16 and the number pad % 16 + 1: 127 gives bank 7, H, and number 16.
    for (PadCase const& p : pads)
        EXPECT_EQ(StepEditNav::padName(p.pad), p.name);
}

}  // namespace
}  // namespace orvl
