/*
 * Drives the App's input calls (encoder, push, knobs, soft keys, step keys, tap, touch and SHIFT)
 * and checks where each one goes and what it leaves behind. The fake screens write the calls they
 * get into a shared log, so an empty or unchanged log means the App kept the input for itself. An
 * overlay, a modal screen, Q-Link mode or a held key changes the route. Time comes from a clock
 * the tests advance by hand, which makes the undo window and the tap tempo exact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "FakeScreens.h"
#include "app/AppLocks.h"

namespace orvl::test {
namespace {

class AppInputTest : public AppTest {
protected:
    // The screens keep a pointer to log, which is destroyed before the base fixture's members.
    // Dropping the app here makes the screens go first.
    void TearDown() override { app.reset(); }
    // A base screen under the id, made current.
    EditScreen& base(int id) {
        auto s = std::make_unique<EditScreen>(id, &log);
        // The reference is taken before the move; it stays valid because the stack then owns the
        // same object.
        EditScreen& raw = *s;
        raw.app = app.get();
        app->stack.putBase(ScreenId(id), std::move(s));
        app->goTo(ScreenId(id));
        return raw;
    }
    EditScreen& pushed(int id) {
        auto s = std::make_unique<EditScreen>(id, &log);
        EditScreen& raw = *s;
        raw.app = app.get();
        app->stack.push(std::move(s));
        return raw;
    }
    // Closes the step that is still open before counting, so the gesture just made is included.
    std::size_t committedSteps() {
        app->undoCommit();
        return app->undoHistory().size();
    }
    std::vector<std::string> log;
};

// The counts add up over the test: one merged step, then two turns 1600 ms apart make 3, then one
// turn on each of two screens make 5. The merge window therefore ends somewhere between 1400 and
// 1600 ms.
TEST_F(AppInputTest, EncoderTurnsMergeOnOneFieldWithinTheWindow) {
    base(5);
    app->ui.editing = true;
    app->onEncoder(1);
    clock.advanceMillis(1400);
    app->onEncoder(1);
    EXPECT_EQ(committedSteps(), 1u) << "two turns 1.4 s apart on one field";

    app->ui.editing = true;
    app->onEncoder(1);
    clock.advanceMillis(1600);
    app->onEncoder(1);
    EXPECT_EQ(committedSteps(), 3u) << "a turn after 1.6 s is a step of its own";

    app->ui.editing = true;
    app->onEncoder(1);
    pushed(6);
    app->ui.editing = true;
    app->onEncoder(1);
    EXPECT_EQ(committedSteps(), 5u) << "a turn on another screen";
}

// Inputs merge into one undo step when their keys are equal, so the key must change with the
// screen, the overlay, the kind of input and its variant. For pushes and buttons even two
// identical calls in a row must differ.
TEST_F(AppInputTest, UndoKeysTellScreensOverlayAndKinds) {
    using K = App::UndoInput;
    std::uint64_t const none = app->undoKey(K::kEncoder, 0);
    base(5);
    std::uint64_t const onFive = app->undoKey(K::kEncoder, 0);
    EXPECT_EQ(onFive, app->undoKey(K::kEncoder, 0));
    EXPECT_NE(onFive, none);
    EXPECT_NE(onFive, app->undoKey(K::kEncoder, 1)) << "a held turn";
    EXPECT_NE(onFive, app->undoKey(K::kKnob, 0));
    pushed(6);
    std::uint64_t const onSix = app->undoKey(K::kEncoder, 0);
    EXPECT_NE(onSix, onFive);
    app->stack.openOverlay(makeConfirm("ASK", "Sure?", "OK"));
    EXPECT_NE(app->undoKey(K::kEncoder, 0), onSix) << "the overlay bit";
    EXPECT_NE(app->undoKey(K::kPush, 0), app->undoKey(K::kPush, 0)) << "a push never merges";
    EXPECT_NE(app->undoKey(K::kButton, 0), app->undoKey(K::kButton, 0));
}

TEST_F(AppInputTest, SoftKeysNeverMerge) {
    base(5);
    app->onSoftKey(1);
    app->onSoftKey(1);
    EXPECT_EQ(committedSteps(), 2u);
    EXPECT_TRUE(app->ui.heldKeys.softKeyHeld[1]);
    app->onSoftKeyUp(1);
    EXPECT_FALSE(app->ui.heldKeys.softKeyHeld[1]);
    EXPECT_EQ(log.back(), "softKeyUp 1");
}

TEST_F(AppInputTest, SoftKeysPickTheNoteRepeatRateWhileItIsHeld) {
    base(0);
    // Both flags are set: note repeat is on and its key is held down, which turns the soft keys
    // into rate keys.
    app->ui.padUi.noteRepeatOn = app->ui.heldKeys.noteRepeatHeld = true;
    struct Case {
        int key;
        bool shift;
        int rate;
    };
    // The rate is twice the key, plus 1, plus 1 more with SHIFT: key 1 with SHIFT gives 2 + 1 + 1
    // = 4.
    Case const cases[] = {{0, false, 1}, {0, true, 2}, {1, false, 3}, {1, true, 4}, {2, false, 5}, {2, true, 6}};
    for (Case const& c : cases) {
        app->ui.shiftHeld = c.shift;
        app->onSoftKey(c.key);
        app->onSoftKeyUp(c.key);
        EXPECT_EQ(app->ui.noteRepeatRate, c.rate) << c.key << " " << c.shift;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"shown 0"})) << "the screen saw no soft key";
}

// The whole gesture is far longer than the merge window, but its moves are 100 ms apart. The
// window must therefore count from the latest move and not from the first.
TEST_F(AppInputTest, QLinkGestureOfTenSecondsIsOneStep) {
    base(5);
    app->ui.qlinkMode = true;
    for (int i = 0; i <= 100; ++i) {
        app->onKnob(0, 1, i);
        project->bpm += 0.5;  // what the target's move writes
        clock.advanceMillis(100);
    }
    ASSERT_EQ(committedSteps(), 1u);
    EXPECT_EQ(app->undoHistory().back().name, "Q-Link");
    EXPECT_EQ(app->ui.qlinkValues[1], 100);
    EXPECT_EQ(log.size(), 1u) << "only shown: the screen saw no knob";
}

TEST_F(AppInputTest, TapTempo) {
    project->bpmIsMaster = true;
    project->bpm = 100;
    struct Tap {
        std::uint32_t gapMs;
        double bpm;  // after the tap
    };
    // Two taps 500 ms apart give 60000 / 500 = 120, and 600 ms gives 100. A gap of 3100 or 3200 ms
    // starts a new run and leaves the tempo alone, as one tap has no interval. A gap of zero must
    // not divide by zero; it ends at 999.
    Tap const taps[] = {
        {0, 100}, {500, 120}, {500, 120},  // 0, 500, 1000 ms
        {3100, 120},                      // too late: a new run
        {600, 100},                       // that run's second tap
        {3200, 100},   {0, 999},           // a new run; two in one millisecond
    };
    for (Tap const& t : taps) {
        clock.advanceMillis(t.gapMs);
        app->tapDown();
        app->tapUp();
        EXPECT_DOUBLE_EQ(project->bpm, t.bpm) << "tap after " << t.gapMs << " ms";
    }
}

TEST_F(AppInputTest, TheRingAveragesTheLastThreeIntervals) {
    project->bpmIsMaster = true;
    // The intervals are 1000, 500, 500 and 500 ms. The last three average 500 ms, which is 120;
    // with the first one included the mean would be 625 ms, or 96.
    for (std::uint32_t gap : {0u, 1000u, 500u, 500u, 500u}) {
        clock.advanceMillis(gap);
        app->tapDown();
    }
    EXPECT_DOUBLE_EQ(project->bpm, 120.0) << "the first 1000 ms interval has left the ring";
}

// Ten banks, two SHIFT states and four controls make 80 combinations. Eighty different slots from
// 0 to 79 mean that none is shared and none is out of reach.
TEST_F(AppInputTest, EveryQLinkSlotHasOneControl) {
    std::set<int> seen;
    app->ui.qlinkMode = true;
    for (int bank = 0; bank < 10; ++bank)
        for (bool shift : {false, true})
            for (int control = 0; control < 4; ++control) {
                app->ui.qlinkBank = bank;
                app->ui.shiftHeld = shift;
                int const slot = app->qlinkSlotFor(control, nullptr);
                EXPECT_EQ(slot / 8, bank);
                seen.insert(slot);
            }
    EXPECT_EQ(seen.size(), 80u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 79);
    // A bank above the last one is held at 9, so the slot index stays within the 80 slots.
    app->ui.qlinkBank = 42;  // clamped
    EXPECT_EQ(app->qlinkSlotFor(3, nullptr) / 8, 9);
}

// Bank 2 starts at slot 16. Knob 3, the slider, takes the first slot of a group of four and knobs
// 0 to 2 the next three, while SHIFT adds 4: knob 2 with SHIFT is 16 + 4 + 3 = 23. The result -1
// means that no Q-Link slot takes the control, as when the slider belongs to the screen.
TEST_F(AppInputTest, SliderDrivesAScreenThatUsesItUnlessKnobFx) {
    EditScreen sliding(5), plain(6), recording(28);
    sliding.slider = true;
    struct Case {
        IScreen const* screen;
        bool mode, shift;
        int knob, slot;
    };
    Case const cases[] = {
        {&sliding, false, false, 3, -1}, {&sliding, true, false, 3, 16}, {&sliding, true, true, 3, 20},
        {&plain, false, false, 3, 16},   {&plain, false, true, 3, 20},   {&recording, false, false, 3, -1},
        {&plain, false, false, 0, -1},   {&plain, true, false, 0, 17},   {&plain, true, true, 2, 23},
    };
    app->ui.qlinkBank = 2;
    for (Case const& c : cases) {
        app->ui.qlinkMode = c.mode;
        app->ui.shiftHeld = c.shift;
        EXPECT_EQ(app->qlinkSlotFor(c.knob, c.screen), c.slot)
            << "screen " << c.screen->id() << " mode " << c.mode << " shift " << c.shift << " knob " << c.knob;
    }
}

// Outside Q-Link mode a knob goes to the current screen, with SHIFT passed along. On a ranged
// screen the takeover entry also receives the upper limit, here 100.
TEST_F(AppInputTest, KnobRoutes) {
    EditScreen& s = base(5);
    app->onKnob(1, 3, 64);
    EXPECT_EQ(log.back(), "knob 1 64");
    s.ranged = true;
    app->ui.shiftHeld = true;
    app->onKnob(2, 1, 70);
    EXPECT_EQ(log.back(), "knob 2 70 shift");
    EXPECT_EQ(app->ui.knobTakeover.entries[2].hi, 100);
    app->stack.openOverlay(makeConfirm("ASK", "Sure?", "OK"));
    log.clear();
    app->onKnob(0, 1, 33);
    EXPECT_TRUE(log.empty()) << "the overlay holds the knobs";
    // The position is recorded even though no screen sees the move, so the takeover still knows
    // where the knob stands once the overlay closes.
    EXPECT_EQ(app->ui.knobTakeover.entries[0].lastPos, 33);
}

TEST_F(AppInputTest, QLinkBankSteps) {
    struct Case {
        std::uint16_t banksOn;
        int from, delta, to;
        char const* note;  // "" = none
    };
    // Bit n of the mask switches bank n on. With 0b1001, a step up from 0 skips banks 1 and 2 and
    // lands on 3, and a step down wraps round to 3 as well. When no other bank is on, nothing
    // moves and no note appears. The note counts from 1, so bank 3 reads as 4.
    Case const cases[] = {
        {0b1001, 0, 1, 3, "Q-Link Bank: 4"},
        {0b1001, 0, -1, 3, "Q-Link Bank: 4"},
        {0b1001, 3, 1, 0, "Q-Link Bank: 1"},
        {0b0001, 0, 1, 0, ""},
        {0b0001, 0, -1, 0, ""},
        {0b1000100001, 5, 1, 9, "Q-Link Bank: 10"},
    };
    base(5);
    app->ui.qlinkMode = true;
    for (Case const& c : cases) {
        project->qlinkBanksOn = c.banksOn;
        app->ui.qlinkBank = c.from;
        // Replaces the note of the previous case with an empty one, so old text cannot pass for
        // the result of this step.
        app->showNote("", 1);
        clock.advanceMillis(10);
        app->onStep(c.delta);
        EXPECT_EQ(app->ui.qlinkBank, c.to) << c.banksOn << " from " << c.from << " by " << c.delta;
        EXPECT_EQ(*app->note(), c.note);
    }
    EXPECT_EQ(committedSteps(), 0u) << "bank steps open no undo step";
}

// A plain step goes to the screen; with SHIFT it is undo or redo. The screen is asked first and
// may use the key for an undo of its own, in which case the App's history stays as it was.
TEST_F(AppInputTest, StepKeys) {
    EditScreen& s = base(5);
    app->onStep(1);
    EXPECT_EQ(log.back(), "step 1");
    app->ui.editing = true;
    app->onEncoder(2);
    ASSERT_EQ(committedSteps(), 1u);
    app->ui.shiftHeld = true;
    s.ownsUndo = true;
    app->onStep(-1);
    EXPECT_EQ(log.back(), "undoStep undo");
    EXPECT_EQ(app->undoHistory().size(), 1u) << "the screen took it";
    s.ownsUndo = false;
    app->onStep(-1);
    // Undo moves the step to the redo history and the next step up brings it back, so the two
    // sizes go from 1 and 0 to 0 and 1 and then back to one undo step.
    EXPECT_EQ(app->undoHistory().size(), 0u);
    EXPECT_EQ(app->redoHistory().size(), 1u);
    app->onStep(1);
    EXPECT_EQ(app->undoHistory().size(), 1u);
    app->stack.openOverlay(makeConfirm("ASK", "Sure?", "OK"));
    log.clear();
    app->onStep(1);
    EXPECT_TRUE(log.empty()) << "SHIFT+step does nothing under an overlay";
}

TEST_F(AppInputTest, AModalScreenRefusesUndoKnobFxAndPadFx) {
    base(5);
    app->ui.editing = true;
    app->onEncoder(1);
    ASSERT_EQ(committedSteps(), 1u);
    EditScreen& job = pushed(46);
    job.isModal = true;
    app->ui.shiftHeld = true;
    app->onStep(-1);
    EXPECT_EQ(app->undoHistory().size(), 1u) << "no undo under a modal screen";
    app->ui.shiftHeld = false;
    app->onKnobFx();
    // KNOB FX still toggles Q-Link mode under a modal screen, while undo and PAD FX are refused.
    EXPECT_TRUE(app->ui.qlinkMode) << "KNOB FX alone only switches the knobs";
    app->showMessage("NOTE", "x");
    app->onPadFx();
    EXPECT_TRUE(app->stack.overlay) << "PAD FX leaves the overlay under a modal screen";
    // With the modal screen gone the same two keys work again: PAD FX closes the overlay and KNOB
    // FX switches the mode back off.
    app->stack.pop();
    app->onPadFx();
    EXPECT_FALSE(app->stack.overlay);
    app->onKnobFx();
    EXPECT_FALSE(app->ui.qlinkMode);
}

TEST_F(AppInputTest, ShiftTapCyclesTheMetronome) {
    base(5);
    app->ui.shiftHeld = true;
    char const* const notes[] = {"On", "Record", "Off", "On"};
    // The cycle runs 3, 2, 0 and back to 3. Each change is made by a full press and release with
    // SHIFT held.
    int const modes[] = {3, 2, 0, 3};
    for (int i = 0; i < 4; ++i) {
        clock.advanceMillis(100);
        app->tapDown();
        app->tapUp();
        EXPECT_EQ(app->prefs.metroSettings.playMode, modes[i]);
        ASSERT_TRUE(app->notice());
        EXPECT_EQ(app->notice()->title, "Metronome");
        EXPECT_EQ(app->notice()->text, notes[i]);
    }
    app->prefs.metroSettings.playMode = 1;  // Play: any other mode goes Off
    app->tapDown();
    // Set between press and release, because the release is what changes the mode. The flag holds
    // back that one release: the next tap takes mode 1 to 0.
    app->ui.tapTempo.shiftTapOpenedMetro = true;  // the hold opened the window instead
    app->tapUp();
    EXPECT_EQ(app->prefs.metroSettings.playMode, 1);
    app->tapDown();
    app->tapUp();
    EXPECT_EQ(app->prefs.metroSettings.playMode, 0);
}

// The case flips when SHIFT is released, provided nothing else was done while it was held and a
// character row was drawn. The encoder turn in the middle uses SHIFT as a modifier, so that
// release must not flip.
TEST_F(AppInputTest, ShiftAloneOnNameEntryFlipsCase) {
    EditScreen& s = base(25);
    app->ui.screenUi.paintShown.charRow = true;
    app->setShift(true);
    EXPECT_TRUE(s.shift);
    app->setShift(false);
    EXPECT_EQ(log.back(), "flipCase");
    log.clear();
    app->setShift(true);
    app->onEncoder(1);
    app->setShift(false);
    EXPECT_EQ(std::count(log.begin(), log.end(), "flipCase"), 0);
    app->ui.screenUi.paintShown.charRow = false;
    app->setShift(true);
    app->setShift(false);
    EXPECT_EQ(std::count(log.begin(), log.end(), "flipCase"), 0) << "no character row drawn";
}

TEST_F(AppInputTest, PushToggleEditingAndOpensNameEntry) {
    EditScreen& s = base(5);
    app->onPush();
    EXPECT_TRUE(app->ui.editing);
    app->onPush();
    EXPECT_FALSE(app->ui.editing);
    EXPECT_EQ(std::count(log.begin(), log.end(), "push"), 2);

    // Static because the field spec takes the address of the set, and the name entry opened by the
    // push is still on the stack when the test body ends.
    static std::string const charset = "ABC";
    std::string committed;
    // Once the focused field offers a name, a push opens screen 25 instead of toggling editing,
    // and the screen's own push handler is skipped.
    s.name = NameFieldSpec{"NAME", "AB", 0, &charset, [&committed](std::string const& n) { committed = n; }};
    log.clear();
    app->onPush();
    ASSERT_EQ(app->stack.stacked().size(), 1u);
    EXPECT_EQ(app->stack.stacked().back()->id(), 25);
    EXPECT_FALSE(app->ui.editing);
    EXPECT_TRUE(log.empty()) << "the screen's push is not called";
}

TEST_F(AppInputTest, PushOnOverlays) {
    base(5);
    app->showMessage("NOTE", "Hello");
    app->onPush();
    EXPECT_FALSE(app->stack.overlay) << "OK of a message";

    OverlayModel m;
    m.title = "MENU";
    OverlayField info;
    info.kind = OverlayField::Kind::info;
    OverlayField number;
    number.kind = OverlayField::Kind::number;
    bool longPushed = false;
    number.onLongPush = [&longPushed](OverlayModel&) { longPushed = true; };
    m.fields = {info, number};
    app->stack.openOverlay(m);
    // The focus is set directly to reach each kind of row: info ignores a push, number starts
    // editing, and a long push runs the row's callback and ends editing.
    app->stack.overlay->model.focus = 0;
    app->onPush();
    EXPECT_FALSE(app->stack.overlay->model.editing) << "a message row does not edit";
    app->stack.overlay->model.focus = 1;
    app->onPush();
    EXPECT_TRUE(app->stack.overlay->model.editing);
    app->onPushLong();
    EXPECT_TRUE(longPushed);
    EXPECT_FALSE(app->stack.overlay->model.editing);
    // The overlay has two rows, so index 7 must be caught by a range check before a field is read.
    app->stack.overlay->model.focus = 7;
    app->onPush();  // outside the rows: nothing
    EXPECT_FALSE(app->stack.overlay->model.editing);
}

TEST_F(AppInputTest, HeldTurnGoesToTheScreenFirst) {
    EditScreen& s = base(5);
    app->ui.heldKeys.encoderHeld = true;
    s.takesHeldTurn = true;
    app->onEncoder(1);
    EXPECT_EQ(log.back(), "heldTurn 1");
    // The mark records that the held push was used for a turn, so its release can be told from a
    // plain push.
    EXPECT_TRUE(app->ui.heldKeys.pushTurned);
    s.takesHeldTurn = false;
    app->onEncoder(1);
    EXPECT_EQ(log.back(), "cursor 1") << "not taken: the turn moves the focus";
}

// A touch is turned into encoder turns from the focused row to the touched one, and a touch on the
// focused row counts as a push. The points fit rows 20 high: 65 / 20 is row 3 and 145 / 20 is row
// 7.
TEST_F(AppInputTest, TouchWalksTheFocusToARow) {
    auto rows = std::make_unique<RowsScreen>(8, 5);
    RowsScreen& r = *rows;
    app->stack.putBase(ScreenId(12), std::move(rows));
    app->goTo(ScreenId::projectBrowse);

    app->tapAt(10, 5);  // the focused row
    EXPECT_EQ(r.pushes, 1);
    EXPECT_TRUE(app->ui.editing);
    // The touch left editing on, and in that state turns would change a value instead of moving
    // the focus.
    app->onPush();  // leave editing again
    r.pushes = 0;

    app->ui.shiftHeld = true;
    app->tapAt(10, 65);  // three rows down
    EXPECT_EQ(r.cursor, 3);
    EXPECT_EQ(r.turns, 3);
    // The walk has to run without SHIFT so that its turns are plain ones, and the held state must
    // be put back afterwards.
    EXPECT_TRUE(app->ui.shiftHeld) << "SHIFT comes back after the walk";

    app->tapAt(10, 145);  // row 7: no turn reaches it
    EXPECT_EQ(r.cursor, 3);
    app->tapAt(10, 230);  // below every row
    EXPECT_EQ(r.cursor, 3);
    // Touching another row moves the focus there without pushing it, and a touch that reaches no
    // row leaves both the cursor and the push count unchanged.
    EXPECT_EQ(r.pushes, 0);
}

// Each value is a position from 0 to 1, with -1 for a control that was never moved or a slot
// outside 0 to 79. A controller is scaled between lo and hi, so 127 reads as hi, 0.6.
TEST_F(AppInputTest, QLinkValueReadsPositionsTempoAndTargets) {
    QLinkSlot& cc = project->qlinks[9];
    cc.t = code(QLinkTarget::MidiCc);
    cc.lo = 0.2f;
    cc.hi = 0.6f;
    EXPECT_DOUBLE_EQ(app->qlinkValue(9), -1.0) << "never moved";
    app->ui.qlinkValues[9] = 127;
    EXPECT_NEAR(app->qlinkValue(9), 0.6, 1e-6);
    project->qlinks[10].t = code(QLinkTarget::MainVolume);
    // A level of 1.99526 is about +6 dB, which is the top of the volume range and so reads as 1.0.
    project->mainLevel = 1.99526f;
    EXPECT_NEAR(app->qlinkValue(10), 1.0, 1e-5);
    project->qlinks[11].t = code(QLinkTarget::Tempo);
    // Tempo is mapped from 30 to 300: 30 reads as 0, 300 as 1, and 165 as 135 / 270 = 0.5.
    EXPECT_NEAR(app->qlinkValue(11), (app->play.tempo() - 30) / 270, 1e-9);
    EXPECT_DOUBLE_EQ(app->qlinkValue(80), -1.0);
    EXPECT_DOUBLE_EQ(app->qlinkValue(-1), -1.0);

    // The thread is marked as the audio thread while the three kinds of target are read, since
    // none of these reads may allocate there. The mark is cleared afterwards, because later tests
    // run on this same thread.
    tAudioThread = true;
    double v = 0;
    {
        AllocGuard guard;
        v = app->qlinkValue(10) + app->qlinkValue(11) + app->qlinkValue(9);
        EXPECT_EQ(guard.count(), 0u);
    }
    tAudioThread = false;
    EXPECT_GT(v, 0);
}

}  // namespace
}  // namespace orvl::test
