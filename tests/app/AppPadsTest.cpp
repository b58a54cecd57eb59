/*
 * Tests what a pad press does in each mode of the App and how the buttons around the pads change
 * those modes. A press goes through routing, where an overlay, a pushed screen, a mute mode, SHIFT
 * or ERASE may take it, and otherwise reaches the pad player, whose notes the fixture's sink
 * records. Tests that call the pad player directly first hand over changed settings with
 * sendParams. Time comes from a manual clock, so the limits between short, long and double presses
 * are tested to the millisecond.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "PadsFixture.h"
#include "app/PanelRoutes.h"
#include "platform/PanelInput.h"
#include "sequencer/QLinkTargets.h"

namespace orvl::test {
namespace {

// --- who gets a press ---------------------------------------------------------------------------

struct RouteCase {
    char const* name;
    // Runs on a freshly built App before the press. Callbacks that need the fixture's contents
    // cast the PadsTest reference to PadRouting, which holds because the table is used inside a
    // PadRouting test.
    std::function<void(PadsTest&, App&)> setUp;
    bool sounds;          // the press reached the sink
    int mainPresses;      // presses the Main screen saw
    std::function<void(PadsTest&, App&)> check;  // what else the press did
};

// Public access to the inherited fixture members for the case lambdas, which reach the fixture
// through a reference.
class PadRouting : public PadsTest {
public:
    PadScreen* mainOf() { return mainScreen; }
    Sequence& sequence() { return seq(); }
    Program& program() { return kit(); }
    ManualClock& manual() { return clock; }
    PadSink& calls() { return sink; }
    PadScreen& makeBase(int id, bool owns) { return base(id, owns); }
};

// Builds a window with a single pad field. As a pad field it takes the pressed pad as its value;
// as a pad set it marks the pad in a set of flags. The focus is set last because it needs a field
// to land on.
OverlayModel padWindow(bool set) {
    OverlayModel m;
    m.title = "PICK";
    OverlayField f;
    f.key = "p";
    f.kind = set ? OverlayField::Kind::padSet : OverlayField::Kind::pad;
    m.fields.push_back(f);
    m.setFocusFirst();
    return m;
}

TEST_F(PadRouting, EachModeTakesThePressItOwns) {
    std::vector<RouteCase> const cases{
        {"plain", [](PadsTest&, App&) {}, true, 1,
         [](PadsTest&, App& a) { EXPECT_EQ(a.ui.padUi.selectedPad, 1); }},
        {"overlay pad field", [](PadsTest&, App& a) { a.stack.openOverlay(padWindow(false)); }, true, 0,
         [](PadsTest&, App& a) { EXPECT_EQ(a.stack.overlay->model.fields[0].value, 1); }},
        {"overlay pad set", [](PadsTest&, App& a) { a.stack.openOverlay(padWindow(true)); }, false, 0,
         [](PadsTest&, App& a) { EXPECT_TRUE(a.stack.overlay->model.fields[0].pads[1]); }},
        {"owning pushed screen", [](PadsTest&, App& a) { a.stack.push(std::make_unique<PadScreen>(7, true)); }, false,
         0, [](PadsTest&, App& a) { EXPECT_EQ(static_cast<PadScreen*>(a.stack.top())->pads.size(), 1u); }},
        {"plain pushed screen", [](PadsTest&, App& a) { a.stack.push(std::make_unique<PadScreen>(7, false)); }, true,
         0, [](PadsTest&, App& a) { EXPECT_EQ(static_cast<PadScreen*>(a.stack.top())->pads.size(), 1u); }},
        {"track mute", [](PadsTest&, App& a) { a.ui.padUi.muteMode = 1; }, false, 0,
         [](PadsTest& t, App&) { EXPECT_TRUE(static_cast<PadRouting&>(t).sequence().tracks[1].mute); }},
        {"pad mute with SHIFT", [](PadsTest&, App& a) {
             // With SHIFT held the same mute mode changes the pad's solo and leaves its mute
             // alone.
             a.ui.padUi.muteMode = 2;
             a.setShift(true);
         }, false, 0, [](PadsTest& t, App&) {
             EXPECT_TRUE(static_cast<PadRouting&>(t).program().pads[1].solo);
             EXPECT_FALSE(static_cast<PadRouting&>(t).program().pads[1].mute);
         }},
        {"SHIFT function", [](PadsTest&, App& a) { a.setShift(true); }, false, 0,
         [](PadsTest& t, App&) { EXPECT_EQ(static_cast<PadRouting&>(t).sequence().bars, 2u); }},  // Half Seq
        {"16 Levels", [](PadsTest&, App& a) {
             // Pad 1 then plays the source pad, so the sink gets note 9 while the selected pad
             // stays at 0.
             a.ui.padUi.sixteenLevels = true;
             a.ui.padUi.sixteenSource = 9;
         }, true, 0, [](PadsTest& t, App& a) {
             EXPECT_EQ(a.ui.padUi.selectedPad, 0);  // unchanged
             EXPECT_EQ(static_cast<PadRouting&>(t).calls().calls.back().note, 9);
         }},
        {"REC armed while stopped", [](PadsTest&, App& a) {
             // While stopped, the recorded event takes its time from the step position, so the
             // test supplies one at tick 480.
             a.ui.recArmed = true;
             mainLinkStandIn(a).stepPositionFn = [] { return std::optional<StepPosition>(StepPosition{0, 480}); };
         }, true, 1, [](PadsTest& t, App&) {
             auto const& ev = static_cast<PadRouting&>(t).sequence().tracks[0].events;
             ASSERT_EQ(ev.size(), 1u);
             EXPECT_EQ(ev[0].t, 480u);
             EXPECT_EQ(ev[0].n, 1);
         }},
        {"ERASE while playing", [](PadsTest&, App& a) {
             // The mask has one bit per note: pad 1 plays note 1, which sets bit 1, the value 2.
             // The Main screen still sees the press, but nothing sounds.
             a.ui.padUi.eraseHeld = true;
             a.play.transportPlay();
         }, false, 1, [](PadsTest&, App& a) {
             EXPECT_EQ(a.ui.padUi.erasePadNotes[1], 1);
             EXPECT_EQ(a.engineParams().eraseMask[0], 2u);
         }},
    };
    for (RouteCase const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new App for each case keeps one mode from leaking into the next.
        remake(smallProject());
        c.setUp(*this, *app);
        // Counted after setUp, so that only the press itself can raise it.
        std::size_t const before = sink.count(true);
        press(1);
        EXPECT_EQ(sink.count(true) > before, c.sounds);
        EXPECT_EQ(static_cast<int>(mainScreen->pads.size()), c.mainPresses);
        c.check(*this, *app);
        // SHIFT goes up before the pad does, and the count of held pads must still return to 0,
        // even where the press made no sound.
        app->setShift(false);
        release(1);
        EXPECT_EQ(app->ui.padUi.padsHeld, 0);
    }
}

TEST_F(PadRouting, ReleasesEndWhatThePressStarted) {
    press(3);
    release(3);
    ASSERT_EQ(sink.count(false), 1u);
    EXPECT_EQ(sink.calls.back().note, 3);
    EXPECT_EQ(mainScreen->ups.size(), 0u);  // the Main screen does not own the pads

    // In a mute mode the press sounds nothing, yet its release still goes.
    app->ui.padUi.muteMode = 1;
    press(4);
    release(4);
    // Still the one note-on from pad 3.
    EXPECT_EQ(sink.count(true), 1u);

    // A routed release only counts; an unmatched release never goes below zero.
    app->ui.padUi.muteMode = 0;
    app->padKeys.padUp(5, true);
    app->padKeys.padUp(5, true);
    EXPECT_EQ(app->ui.padUi.padsHeld, 0);
}

TEST_F(PadRouting, SixteenLevelsSliceIgnoresPadsPastTheSlices) {
    // Eight points make slices 0 to 7, so pad 7 plays the last one and pad 8 has none.
    kit().pads[2].layers.emplace_back().slicePts = {0, 10, 20, 30, 40, 50, 60, 70};
    app->ui.padUi.sixteenLevels = true;
    app->ui.padUi.sixteenType = 3;
    app->ui.padUi.sixteenSource = 2;
    press(7);
    press(8);
    EXPECT_EQ(sink.count(true), 1u);
    EXPECT_EQ(sink.calls.back().slice, 7);
}

// A sample without slices plays its file's points, but not those of our own
// "slic" chunk, which were the sample's and are gone: 16 Levels counts the same.
TEST_F(PadRouting, SixteenLevelsSliceCountsTheFilePointsThePadsPlay) {
    for (bool const ownChunk : {false, true}) {
        SCOPED_TRACE(ownChunk ? "own chunk" : "the file's points");
        remake(smallProject());
        constexpr std::uint32_t kSample = 77;
        SampleAudio audio;
        audio.data.assign(100, 0.5f);
        // Four starts give pads 0 to 3 a slice, so of the two presses only pad 3 sounds. With the
        // sample's own chunk the points do not count and both stay silent.
        audio.fileSliceStarts = {0, 25, 50, 75};
        audio.slicChunk = ownChunk;
        app->pool().set(kSample, std::move(audio));
        kit().pads[2].layers.emplace_back().sample = kSample;
        app->ui.padUi.sixteenLevels = true;
        app->ui.padUi.sixteenType = 3;
        app->ui.padUi.sixteenSource = 2;
        std::size_t const before = sink.count(true);
        press(3);  // the fourth slice
        release(3);
        press(4);  // past the file's points
        release(4);
        EXPECT_EQ(sink.count(true) - before, ownChunk ? 0u : 1u);
    }
}

// The fast path may be on only while a press needs no decision from the UI. Each case checks the
// rule itself, then the flag that refreshFastPads stores from it; a change of mode needs that
// refresh before the flag follows.
TEST_F(PadRouting, FastPathTruthTable) {
    struct Case {
        char const* name;
        std::function<void(App&)> set;
        bool fast;
    };
    std::vector<Case> const cases{
        {"Main screen", [](App&) {}, true},
        {"overlay", [](App& a) { a.stack.openOverlay(padWindow(false)); }, false},
        {"REC armed", [](App& a) { a.ui.recArmed = true; }, false},
        {"ERASE", [](App& a) { a.ui.padUi.eraseHeld = true; }, false},
        {"mute mode", [](App& a) { a.ui.padUi.muteMode = 2; }, false},
        {"SHIFT", [](App& a) { a.setShift(true); }, false},
        {"pushed screen", [](App& a) { a.stack.push(std::make_unique<PadScreen>(7)); }, false},
        {"base owns pads", [](App& a) {
             a.stack.putBase(ScreenId(9), std::make_unique<PadScreen>(9, true));
             a.goTo(ScreenId::folderPick);
         }, false},
        {"pad perform", [](App& a) {
             a.stack.putBase(ScreenId(30), std::make_unique<PadScreen>(30, true));
             a.goTo(ScreenId::padPerform);
         }, false},
        {"pad perform with 16 Levels", [](App& a) {
             a.stack.putBase(ScreenId(30), std::make_unique<PadScreen>(30, true));
             a.goTo(ScreenId::padPerform);
             // With 16 Levels on, the pads no longer belong to the pad perform screen, so the fast
             // path is open again.
             a.ui.padUi.sixteenLevels = true;
         }, true},
    };
    for (Case const& c : cases) {
        remake(smallProject());
        c.set(*app);
        EXPECT_EQ(app->padKeys.padRouteFast(), c.fast) << c.name;
        app->padKeys.refreshFastPads();
        EXPECT_EQ(app->fastPadsOn.load() != 0, c.fast) << c.name;
    }
}

TEST_F(PadRouting, EraseWhilePlayingKeepsEachHeldPadsBit) {
    app->play.transportPlay();
    app->padKeys.onErase();
    press(0);
    press(2);
    // Pads 0 and 2 set bits 0 and 2. Releasing pad 0 clears its own bit and leaves 0b100, in the
    // UI's mask and in the engine's parameters.
    EXPECT_EQ(app->ui.eraseMask[0], 0b101u);
    release(0);
    EXPECT_EQ(app->ui.eraseMask[0], 0b100u);
    EXPECT_EQ(app->engineParams().eraseMask[0], 0b100u);
    // Letting go of ERASE clears the remaining bit and frees the entry of pad 2, although that pad
    // is still down.
    app->padKeys.onEraseUp();
    EXPECT_EQ(app->ui.eraseMask[0], 0u);
    EXPECT_EQ(app->ui.padUi.erasePadNotes[2], -1);
}

// --- NOTE REPEAT, banks, 16 LEVELS ------------------------------------------------------------------

TEST_F(PadsTest, NoteRepeatLatchesOnAShortPressOnly) {
    // A press of under 200 ms leaves note repeat on after the button is up; from 200 ms on it
    // lasts only as long as the hold.
    struct Case {
        std::uint64_t heldMs;
        bool staysOn;
    };
    for (Case c : {Case{199, true}, Case{200, false}}) {
        app->ui.padUi.noteRepeatOn = false;
        app->padKeys.onNoteRepeatDown();
        clock.advanceMillis(c.heldMs);
        app->padKeys.onNoteRepeatUp();
        EXPECT_EQ(app->ui.padUi.noteRepeatOn, c.staysOn) << c.heldMs;
    }
    app->ui.padUi.noteRepeatOn = true;
    app->padKeys.onNoteRepeatDown();  // a press while on turns it off at once
    EXPECT_FALSE(app->ui.padUi.noteRepeatOn);
}

TEST_F(PadsTest, BanksWrapBothWays) {
    app->ui.padBank = 7;
    app->padKeys.stepBank(1);
    EXPECT_EQ(app->ui.padBank, 0);
    // The step is taken modulo the 8 banks, so 7 from bank 0 is one bank back: (0 + 7) % 8 = 7.
    app->padKeys.stepBank(7);
    EXPECT_EQ(app->ui.padBank, 7);
    app->padKeys.nextPadBank();
    EXPECT_EQ(app->ui.padBank, 7);  // stops at H

    // With 16 Levels on, the bank buttons leave the pad bank alone. For type 0, velocity, they do
    // nothing; for type 1, tune, they step a bank of their own, which the lights then show.
    app->ui.padUi.sixteenLevels = true;
    app->ui.padUi.sixteenType = 0;
    app->padKeys.stepBank(1);
    EXPECT_EQ(app->ui.padBank, 7);
    EXPECT_EQ(app->ui.padUi.sixteenBank, 0);
    app->ui.padUi.sixteenType = 1;
    app->padKeys.stepBank(1);
    EXPECT_EQ(app->ui.padUi.sixteenBank, 1);
    EXPECT_EQ(app->padKeys.ledBank(), 1);
}

TEST_F(PadsTest, SixteenLevelsDoublePressOpensPadPerformWithin350Ms) {
    // The pad perform screen has to exist as a base before the double press can open it; the test
    // then goes back to the Main screen.
    base(30, true);
    app->goTo(ScreenId::main);
    struct Case {
        std::uint64_t gapMs;
        bool opens;
    };
    for (Case c : {Case{349, true}, Case{350, false}}) {
        app->goTo(ScreenId::main);
        app->ui.padUi.sixteenLevels = false;
        // A time of 0 stands for no earlier press, so the first press of each case counts as a
        // single one.
        app->ui.padUi.sixteenPressMs = 0;
        // Set so that the first press can be seen to end the mute mode.
        app->ui.padUi.muteMode = 1;
        app->padKeys.onSixteenLevels();
        EXPECT_TRUE(app->ui.padUi.sixteenLevels);
        EXPECT_EQ(app->ui.padUi.muteMode, 0);
        clock.advanceMillis(c.gapMs);
        app->padKeys.onSixteenLevels();
        EXPECT_EQ(app->stack.base()->id() == ScreenId::padPerform, c.opens) << c.gapMs;
        // The second press turns 16 Levels off at either gap; the gap decides only whether pad
        // perform opens too.
        EXPECT_FALSE(app->ui.padUi.sixteenLevels) << c.gapMs;
        // A full second puts this case's presses out of reach of the next one.
        clock.advanceMillis(1000);
    }
    // A press while pad perform is open closes it and returns to the Main screen.
    app->padKeys.onSixteenLevels();  // second case left it at Main with 16 Levels off
    clock.advanceMillis(100);
    app->padKeys.onSixteenLevels();
    ASSERT_EQ(app->stack.base()->id(), 30);
    // Past the double-press limit, so the next press is a single one, and with pad perform open
    // that is enough to close it.
    clock.advanceMillis(1000);
    app->padKeys.onSixteenLevels();
    EXPECT_EQ(app->stack.base()->id(), 0);
}

// From the panel, the presses' own times decide: the UI getting to the second
// press late makes it no single press, nor does one handled at once make it double.
TEST_F(PadsTest, SixteenLevelsFromThePanelIsADoublePressByThePressesTimes) {
    base(30, true);
    clock.advanceMillis(1000);  // a stamp of 0 would read as none
    AppPanel binding(*app);
    PanelInput panel(binding);
    struct Case {
        std::uint64_t pressedApartMs;  // by the reader's stamps
        std::uint64_t handledApartMs;  // on the App's clock
        bool opens;
    };
    // The two cases set the times against each other: 100 ms between presses handled a second
    // apart is a double press, and 400 ms between presses handled at the same moment is not.
    for (Case c : {Case{100, 1000, true}, Case{400, 0, false}}) {
        app->goTo(ScreenId::main);
        app->ui.padUi.sixteenLevels = false;
        app->ui.padUi.sixteenPressMs = 0;
        McuEvent press;
        press.kind = kMcuNoteOn;
        // Id 40 is the 16 LEVELS button, as the assertion after the first dispatch confirms.
        press.id = 40;
        press.value = 127;
        press.time = clock.nowMicros();
        panel.dispatch(press);
        ASSERT_TRUE(app->ui.padUi.sixteenLevels);
        clock.advanceMillis(c.handledApartMs);
        // Event times are in microseconds, hence the factor of 1000.
        press.time += c.pressedApartMs * 1000;
        panel.dispatch(press);
        EXPECT_EQ(app->stack.base()->id() == ScreenId::padPerform, c.opens) << c.pressedApartMs;
        clock.advanceMillis(1000);
    }
}

TEST_F(PadsTest, SixteenLevelsWindowRefusesTuneOnPitchWarp) {
    kit().pads[5].warp = true;
    app->ui.padUi.selectedPad = 5;
    app->padKeys.openSixteenLevelsWindow();
    ASSERT_TRUE(app->stack.overlay);
    // A copy: changing its fields below leaves the open window as it is, and sixteenLevelsOk works
    // from the model it is given.
    OverlayModel m = app->stack.overlay->model;
    EXPECT_FALSE(m.fields[2].shownWhen(m));  // "start" shows only for Tune
    m.fields[1].index = 1;
    EXPECT_TRUE(m.fields[2].shownWhen(m));
    // Field 1 is the type, here still Tune. Pad 5 has warp on, so the mode stays off and a notice
    // gives the reason; with index 0 the same call turns it on with the selected pad as the
    // source.
    app->padKeys.sixteenLevelsOk(m);
    EXPECT_FALSE(app->ui.padUi.sixteenLevels);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->text, "Pitch warp enabled. Tune unavailable.");
    m.fields[1].index = 0;
    app->padKeys.sixteenLevelsOk(m);
    EXPECT_TRUE(app->ui.padUi.sixteenLevels);
    EXPECT_EQ(app->ui.padUi.sixteenSource, 5);
}

// --- SHIFT + pad -------------------------------------------------------------------------------------

TEST_F(PadsTest, ShiftPadFunctions) {
    struct Case {
        int pad;
        char const* title;
        char const* text;
    };
    seq().name = "Verse";
    // The order matters: doubling comes before halving, so the sequence goes from 4 bars to 8 and
    // back to 4, which the check after the loop relies on.
    for (Case c : {Case{0, "Full Level", "On"}, Case{2, "Double Seq", "1 Verse doubled"},
                   Case{1, "Half Seq", "1 Verse halved"}, Case{5, "Half Speed", "1 Verse event speed halved"},
                   Case{9, "Rec Quantize", "Off"}}) {
        EXPECT_TRUE(app->padKeys.shiftPad(c.pad));
        ASSERT_TRUE(app->notice()) << c.pad;
        EXPECT_EQ(app->notice()->title, c.title);
        EXPECT_EQ(app->notice()->text, c.text);
    }
    EXPECT_TRUE(app->ui.padUi.fullLevel);
    EXPECT_EQ(seq().bars, 4u);  // doubled, then halved
    // There are functions for pads 0 to 15 only; a pad beyond them is reported as not handled.
    EXPECT_FALSE(app->padKeys.shiftPad(16));

    // Half Seq on one bar changes nothing and says nothing.
    seq().bars = 1;
    app->notify("", "");
    app->padKeys.shiftPad(1);
    EXPECT_EQ(app->notice()->title, "");
}

TEST_F(PadsTest, CountInWithAnUnwritableMetronomeFileSaysSaveFailed) {
    namespace fs = std::filesystem;
    // A plain file takes the place of the metronome file's folder. Nothing can be created below
    // it, whatever rights the test runs with, so the save is sure to fail.
    fs::path const folder = fs::path(storage::metronomePath()).parent_path();
    fs::remove_all(folder);
    fs::create_directories(folder.parent_path());
    std::ofstream(folder.string()) << "in the way";
    app->padKeys.shiftPad(3);
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Metronome");
    EXPECT_EQ(app->notice()->text, "Save failed.");
}

// --- the engine's hit ----------------------------------------------------------------------------------

TEST_F(PadsTest, SixteenLevelsShapeTheHit) {
    app->ui.padUi.sixteenLevels = true;
    app->ui.padUi.sixteenSource = 3;
    app->ui.padUi.sixteenType = 0;
    app->sendParams();
    for (int pad = 0; pad < 16; ++pad)
        app->padPlayer().padHit(pad, 0, 20, 0);
    std::vector<PadSink::Call> on = sink.ons();
    ASSERT_EQ(on.size(), 16u);
    for (int pad = 0; pad < 16; ++pad) {
        // The level replaces the velocity of 20 passed in: pad 0 gives 7 and pad 15 gives 127,
        // while the note stays that of source pad 3.
        EXPECT_EQ(on[static_cast<std::size_t>(pad)].velocity, pad * 8 + 7);
        EXPECT_EQ(on[static_cast<std::size_t>(pad)].note, 3);
    }
    sink.calls.clear();
    app->ui.padUi.sixteenType = 1;
    // The start pad plays untuned and the others are tuned by their distance from it in semitones:
    // pad 0 is 0 - 4 = -4 and pad 15 is 15 - 4 = 11.
    app->ui.padUi.sixteenStart = 4;
    app->sendParams();
    for (int pad : {4, 0, 15})
        app->padPlayer().padHit(pad, 0, 20, 0);
    on = sink.ons();
    EXPECT_EQ(on[0].tune, 0.0f);
    EXPECT_EQ(on[1].tune, -4.0f);
    EXPECT_EQ(on[2].tune, 11.0f);
    // Slice of a source with 8 slices: pads 0-7 play, the rest return -1.
    kit().pads[3].layers.emplace_back().slicePts = {0, 1, 2, 3, 4, 5, 6, 7};
    app->ui.padUi.sixteenType = 3;
    app->sendParams();
    // The low 32 bits of the result hold the pad that sounded, here source pad 3; for a refused
    // hit they are all ones, which is -1.
    EXPECT_EQ(app->padPlayer().padHit(7, 0, 90, 0) & 0xFFFFFFFFu, 3u);
    EXPECT_EQ(app->padPlayer().padHit(8, 0, 90, 0) & 0xFFFFFFFFu, 0xFFFFFFFFu);
}

TEST_F(PadsTest, KeygroupPadsPlayNotesAndQLinkTuneSpansAnOctave) {
    Program& keys = project->addProgram("Keys", ProgramType::Keygroup);
    drums().program = keys.id;
    app->sendParams();
    EXPECT_EQ(app->padPlayer().triggerPad(0, 90).n, 36);
    // Pads play upwards from note 36 and wrap at 128: pad 100 would be 136, which becomes 8.
    EXPECT_EQ(app->padPlayer().triggerPad(100, 90).n, 8);
    std::uint64_t const hit = app->padPlayer().padHit(4, 6, 90, 0);  // pad 100
    // Pad 4 in bank 6 is 6 * 16 + 4 = 100. The played note sits above it, from bit 32 on.
    EXPECT_EQ(hit & 0xFFFFFFFFu, 100u);
    EXPECT_EQ((hit >> 32) & 0xFFFFu, 8u);  // recorded as the note it played

    drums().program = kit().id;
    QLinkSlot& q = project->qlinks[0];
    q.t = static_cast<std::uint8_t>(QLinkTarget::PadTune);
    q.on = true;
    q.lo = 0.0f;
    q.hi = 1.0f;
    // The full range of the slot, 0 to 1, spans two octaves around the pad's pitch: position 127
    // gives +12 semitones and position 0 gives -12.
    for (auto [position, tune] : {std::pair{127, 12.0f}, std::pair{0, -12.0f}}) {
        app->ui.qlinkValues[0] = position;
        app->sendParams();
        EXPECT_FLOAT_EQ(app->padPlayer().triggerPad(2, 90).tu, tune) << position;
    }
    // Without a track nothing sounds, yet the event comes back.
    app->ui.currentTrack = 9;
    app->sendParams();
    sink.calls.clear();
    EXPECT_EQ(app->padPlayer().triggerPad(5, 70).n, 5);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(PadsTest, HitsEndOnTheTrackThatPlayedThem) {
    app->padPlayer().padSoundDown(-3, 50, clock.nowMicros());  // pad 0
    EXPECT_EQ(app->padPlayer().padNoteRoutes()[0].trackId, drums().id);
    // The current track changes between press and release. The note-off must follow the route
    // stored at the press; sent to the new track, it would leave the drum note sounding.
    app->play.armTrack(seqId(), 1);  // a track without a program
    app->sendParams();
    app->padPlayer().padSoundUp(0, clock.nowMicros());
    ASSERT_EQ(sink.count(false), 1u);
    EXPECT_EQ(sink.calls.back().trackId, drums().id);
    EXPECT_EQ(sink.calls.back().programId, kit().id);
    // Slots out of range, a slot already freed and a pad that was never pressed must add no
    // further note-off.
    app->padPlayer().releasePad(128);
    app->padPlayer().releasePad(-1);
    app->padPlayer().releasePad(0);  // already free
    app->padPlayer().padSoundUp(20, clock.nowMicros());
    EXPECT_EQ(sink.count(false), 1u);
}

// --- buttons ----------------------------------------------------------------------------------------------

TEST_F(PadsTest, MuteCyclesAndAHoldFromOffMutesOnlyWhileHeld) {
    // Short presses step from off through modes 1 and 2 and back to off.
    for (int expected : {1, 2, 0}) {
        app->padKeys.onMuteDown();
        app->padKeys.onMuteUp();
        EXPECT_EQ(app->ui.padUi.muteMode, expected);
    }
    app->padKeys.onMuteDown();
    // From off, a hold of 200 ms ends the mode on release. From mode 1 even 500 ms does not: the
    // press steps on to mode 2 as a short one would.
    clock.advanceMillis(200);
    app->padKeys.onMuteUp();
    EXPECT_EQ(app->ui.padUi.muteMode, 0);
    app->ui.padUi.muteMode = 1;
    app->padKeys.onMuteDown();
    clock.advanceMillis(500);
    app->padKeys.onMuteUp();
    EXPECT_EQ(app->ui.padUi.muteMode, 2);

    seq().tracks[0].solo = seq().tracks[1].mute = true;
    kit().pads[9].mute = kit().pads[9].solo = true;
    app->setShift(true);
    app->padKeys.onMuteDown();
    // SHIFT + MUTE clears mute and solo on tracks and pads alike and does not step the mode.
    EXPECT_EQ(app->ui.padUi.muteMode, 2);
    EXPECT_FALSE(seq().tracks[0].solo || seq().tracks[1].mute || kit().pads[9].mute || kit().pads[9].solo);
}

TEST_F(PadsTest, ShortLoopPressTurnsTheLoopOnOverTheWholeSequence) {
    seq().loop = false;
    seq().loopStart = 1;
    // Loop bounds that do not fit the 4-bar sequence, so the test can tell that the press sets
    // them anew, to 0 and 4.
    seq().loopEnd = 9;
    app->padKeys.onLoopButton();
    app->padKeys.onLoopUp();
    EXPECT_TRUE(seq().loop);
    EXPECT_EQ(seq().loopStart, 0u);
    EXPECT_EQ(seq().loopEnd, 4u);
    EXPECT_EQ(app->notice()->text, "On");
    app->ui.padUi.loopHeld = false;  // the hold opened the loop window instead
    // With loopHeld cleared the release has nothing to finish and leaves the loop on.
    app->padKeys.onLoopUp();
    EXPECT_TRUE(seq().loop);
}

TEST_F(PadsTest, SeqOpensGridOrStepEdit) {
    // Screens 21 and 1 are made available first. SHIFT + SEQ then opens 21 and, pressed there,
    // goes on to 1; without SHIFT the button leads back to the Main screen and ends the mute mode.
    base(21);
    base(1);
    app->goTo(ScreenId::main);
    app->setShift(true);
    app->padKeys.onSeq();
    EXPECT_EQ(app->stack.base()->id(), 21);
    app->padKeys.onSeq();
    EXPECT_EQ(app->stack.base()->id(), 1);
    app->setShift(false);
    app->ui.padUi.muteMode = 2;
    app->padKeys.onSeq();
    EXPECT_EQ(app->stack.base()->id(), 0);
    EXPECT_EQ(app->ui.padUi.muteMode, 0);
    EXPECT_FALSE(app->ui.padUi.seqHeldOnMain);  // the press came from another screen
    app->padKeys.onSeq();
    EXPECT_TRUE(app->ui.padUi.seqHeldOnMain);
    app->padKeys.onSeqUp();
    EXPECT_FALSE(app->ui.padUi.seqHeldOnMain);
}

TEST_F(PadsTest, CyclingTheTriggerModeWrapsAndNamesThePad) {
    // Banks have 16 pads, so pad 17 is the second of bank B, shown as B02. Its trigger mode 3 is
    // the last and wraps to 0.
    app->ui.padUi.selectedPad = 17;
    kit().pads[17].trig = 3;
    app->setShift(true);
    app->padKeys.onChopButton();
    EXPECT_EQ(kit().pads[17].trig, 0);
    EXPECT_EQ(app->notice()->text, "B02 One Shot");
}

// --- beeps and lights ---------------------------------------------------------------------------------------

TEST_F(PadsTest, BeepsReachTheEnginesPoolBeforeTheirCommandRuns) {
    app->startAsyncEngine();
    app->publish();
    app->padKeys.gameBeep(AppPadKeys::GameBeep::kWall);
    AudioPool::Map const* engine = app->sampler().pool;
    ASSERT_NE(engine, nullptr);
    // All six beeps must be in the engine's pool before any pass has run, since the command that
    // plays one looks its sample up there.
    for (int b = 0; b < 6; ++b)
        EXPECT_EQ(engine->count(AppPadKeys::beepId(static_cast<AppPadKeys::GameBeep>(b))), 1u) << b;
    // At 44100 Hz these lengths are about 25 ms and 70 ms.
    EXPECT_EQ(engine->at(AppPadKeys::beepId(AppPadKeys::GameBeep::kWall))->frames(), 1102u);
    EXPECT_EQ(engine->at(AppPadKeys::beepId(AppPadKeys::GameBeep::kTop))->frames(), 3087u);
    // Read before the pass: the beep is only queued so far, and the pass must start exactly one
    // voice for it.
    std::uint64_t const starts = app->sampler().voiceStarts.load();
    app->engine().advance(256, 44100);
    EXPECT_EQ(app->sampler().voiceStarts.load(), starts + 1);
}

TEST_F(PadsTest, SliderShowsItsQLinkInItsForm) {
    QLinkSlot& q = project->qlinks[0];
    struct Case {
        std::uint8_t target;
        bool on;
        int value;  // -1: no single value
        std::uint32_t colour;
    };
    // A switched-off slot goes dark for targets 3 and 7 but not for target 8, which shows its
    // value; target 0 is dark even when the slot is on.
    for (Case c : {Case{8, false, 1, 0x00FF00u}, Case{3, false, 1, 0u}, Case{3, true, -1, 0xA000FFu},
                   Case{7, true, -1, 0x200900u}, Case{7, false, -1, 0u}, Case{0, true, 1, 0u}}) {
        q.t = c.target;
        q.on = c.on;
        app->ui.qlinkValues[0] = c.value;
        // The slider shows the target's own value: put it there.
        if (c.value >= 0 && c.target != 0)
            qlink::set(q, qlink::Ctx{&app->project(), app->project().findSequence(app->ui.currentSequenceId),
                                     app->ui.currentTrack, std::clamp(app->ui.padUi.selectedPad, 0, 127)},
                       c.value, true);
        EXPECT_EQ(app->padKeys.sliderColour(), c.colour) << int(c.target) << " " << c.value;
    }
    // From here on the order of precedence is tested. The screen's slider hides the Q-Link, the
    // Q-Link mode puts the slot back in front, and an open overlay darkens the slider even though
    // the screen still claims it.
    mainScreen->slider = true;
    EXPECT_EQ(app->padKeys.sliderColour(), 0xFFFFFFu);  // the screen's own slider
    app->ui.qlinkMode = true;
    EXPECT_EQ(app->padKeys.sliderColour(), 0u);  // KNOB FX: the Q-Link (target Off)
    app->stack.openOverlay(padWindow(false));
    app->ui.qlinkMode = false;
    EXPECT_EQ(app->padKeys.sliderColour(), 0u);
}

}  // namespace
}  // namespace orvl::test
