// The Q-Link page, slot screen and target list through the App's input calls,
// and the default assignments stored for new projects.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "AppFixture.h"
#include "ListedPlugin.h"
#include "files/QLinkJson.h"
#include "plugins/FxSlots.h"
#include "screens/program/QLinkScreens.h"
#include "sequencer/QLinkText.h"

namespace orvl::test {
namespace {

// Drives the Q-Link screens the way a user would, with soft keys, encoder turns, pushes and pads
// sent to the App, then reads the result from the project's slots and the UI state. The fixture's
// helpers build on each other: the page opens the slot screen, a focused row takes an edit, and
// the target row opens the target list. They look at whatever screen is on top of the stack, so
// they must run in that order. The later fixture stores a default assignment file under the test's
// own folders and builds a second App over a new project to see what that file yields.
FxPlugin drive() {
    FxPlugin p;
    p.id = "test.qlink.drive";
    p.name = "Drive Box";
    p.loaded = true;
    // Parameter ids run 40 to 42, while the slots' setting field counts 0 to 2, so a test that
    // mixed up id and index would fail.
    for (std::uint32_t i = 0; i < 3; ++i) {
        FxParam q;
        q.id = 40 + i;
        q.name = i == 0 ? "Drive" : (i == 1 ? "Tone" : "Mix");
        q.max = 1;
        p.params.push_back(q);
    }
    return p;
}

// The three casts tell which screen is up, and the other helpers send input relative to where that
// screen stands. Helpers that use ASSERT macros return void, because a failed ASSERT leaves its
// function with a plain return.
class AppQLinks : public AppTest {
protected:
    // Null when another kind of screen is on top, so the tests also use these casts to check that
    // a screen has opened or closed.
    QLinkScreenA* page() { return dynamic_cast<QLinkScreenA*>(app->stack.top()); }
    QLinkSlotScreenA* slotScreen() { return dynamic_cast<QLinkSlotScreenA*>(app->stack.top()); }
    QLinkPickScreenA* pick() { return dynamic_cast<QLinkPickScreenA*>(app->stack.top()); }
    // The text comes from the project's slot at the moment of the call. With bank 1 shown, box 1
    // is slot 1 * 8 + 1 = 9.
    std::string box(int b) {
        int const bank = page()->bank();
        return qlink::summary(project->qlinks[static_cast<std::size_t>(bank * 8 + b)],
                              qlinkContext(app->host(), app->host()));
    }
    // SHIFT stays held over both the press and the release, then is cleared so it cannot leak into
    // the next input.
    void softKey(int key, bool shift = false) {
        app->ui.shiftHeld = shift;
        app->onSoftKey(key);
        app->onSoftKeyUp(key);
        app->ui.shiftHeld = false;
    }
    // From the page: the slot screen of box `b` of the shown bank.
    void openSlot(int b) {
        // The box is selected directly, without turning the encoder, and the push opens its slot.
        // Box 1 on the second bank opens slot 9.
        page()->sel = b;
        app->onPush();
        ASSERT_NE(slotScreen(), nullptr);
    }
    // On the slot screen: focus the row of that kind.
    void focusRow(QLinkRow kind) {
        QLinkSlotScreenA* s = slotScreen();
        ASSERT_NE(s, nullptr);
        // The rows depend on the slot's present target, so the position is looked up again at each
        // call instead of being a fixed number.
        auto const rows = qlinkSlotRows(app->host(), s->slot);
        auto const it = std::find(rows.begin(), rows.end(), kind);
        ASSERT_NE(it, rows.end());
        // With editing off the encoder moves the focus; left on, the same turn would change the
        // focused value.
        app->ui.editing = false;
        // The encoder takes relative steps: to reach index 3 from row 1 it gets 3 - 1 = 2.
        app->onEncoder(static_cast<int>(it - rows.begin()) - s->row);
        ASSERT_EQ(s->focused(), kind);
    }
    // Sends all steps in one encoder call, which counts as one turn. That matters for rows such as
    // Send, Setting and FX, which move one step a turn however large the number.
    void edit(QLinkRow kind, int steps) {
        focusRow(kind);
        app->ui.editing = true;
        app->onEncoder(steps);
        app->ui.editing = false;
    }
    // On the slot screen: the target list, then category `cat` (-1 Off) and, for a
    // category of several targets, its target at `index`.
    void chooseTarget(int cat, int index) {
        focusRow(QLinkRow::target);
        app->onPush();
        ASSERT_NE(pick(), nullptr);
        // A slot that already has a target from a category of several opens the list at its
        // targets, so it must go back a stage before a category can be turned to.
        if (pick()->stage == 1)
            softKey(0);  // back to the categories
        app->onEncoder(cat - pick()->cat);
        ASSERT_EQ(pick()->cat, cat);
        app->onPush();
        // After the push the list is gone if the category has a single target or is Off, and then
        // `index` is not used. Otherwise it is still on top and shows its targets.
        if (QLinkPickScreenA* list = pick()) {
            ASSERT_EQ(list->stage, 1);
            app->onEncoder(index - list->index);
            app->onPush();
        }
        ASSERT_NE(slotScreen(), nullptr) << "the list pops itself";
    }
    // A live reference into the project, so a later edit shows through it. Copy the slot to
    // compare it with an earlier state.
    QLinkSlot& slot(int n) { return project->qlinks[static_cast<std::size_t>(n)]; }
};

TEST_F(AppQLinks, PadFxShowsBanksOneAndTwoOfANewProject) {
    // Kept in a named local so that it lives until the test ends; a temporary would be destroyed
    // at the end of this statement.
    ListedPlugin listed(drive());
    project->programs.front().pads[0].fx[0] = fxp::make("test.qlink.drive", false);
    app->onPadFx();
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->sel, 0);
    EXPECT_EQ(page()->bank(), 0);
    // Pad A01 is the selected pad: its first effect names the knob rows' settings.
    char const* const bank1[] = {"Pad Level", "Pad FX 1: Drive", "Pad FX 1: Tone", "Pad FX 1: Mix",
                                 "Track Volume", "Pad FX 1: -", "Pad FX 1: -", "Pad FX 1: -"};
    // Boxes 1 to 3 name the plugin's three parameters; boxes 5 to 7 have none left to name and
    // show a dash.
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(box(b), bank1[b]) << b;
    // No input follows this change, so the next check shows that the box text is worked out when
    // read and not stored with the slot.
    project->programs.front().pads[0].fx[0] = FxSlot{};
    EXPECT_EQ(box(1), "Pad FX 1: -") << "an empty slot";
    softKey(2);
    EXPECT_EQ(page()->bank(), 1);
    EXPECT_EQ(app->ui.qlinkBank, 1) << "the knobs use the shown bank";
    char const* const bank2[] = {"Pad Level", "Off", "Off", "Off", "Track Volume", "Off", "Off", "Off"};
    for (int b = 0; b < 8; ++b)
        EXPECT_EQ(box(b), bank2[b]) << b;
}

TEST_F(AppQLinks, BanksWrapBothWaysByStepAndSoftKey) {
    app->onPadFx();
    // Nine steps from bank 0 end at bank 9, the last one, without wrapping; the tenth step below
    // does wrap.
    for (int i = 0; i < 9; ++i)
        app->onStep(1);
    EXPECT_EQ(app->ui.qlinkBank, 9);
    app->onStep(1);
    EXPECT_EQ(app->ui.qlinkBank, 0) << "9 then next is bank 1";
    softKey(1);
    EXPECT_EQ(app->ui.qlinkBank, 9) << "bank 1 then previous is bank 10";
    softKey(2);
    EXPECT_EQ(app->ui.qlinkBank, 0);
    EXPECT_EQ(page()->stepLights(), 3);
}

TEST_F(AppQLinks, ShiftKeyOneSwitchesBanksAndLeavingOffFallsBackToBankOne) {
    app->onPadFx();
    // The mask has one bit for each bank. Switching bit 0 leaves the mask at 1, as the first bank
    // stays on.
    softKey(1, true);
    EXPECT_EQ(project->qlinkBanksOn, 1) << "bank 1 cannot be switched off";
    // Moves from bank 0 to bank 5, which can be shown and selected although its bit is off.
    for (int i = 0; i < 5; ++i)
        softKey(2);
    ASSERT_EQ(page()->bank(), 5);
    EXPECT_FALSE(page()->bankOn());
    softKey(1, true);
    // Bit 5 joins bit 0: 1 + 32 = 33.
    EXPECT_EQ(project->qlinkBanksOn, 1 | (1 << 5));
    softKey(0);
    EXPECT_EQ(page(), nullptr);
    EXPECT_EQ(app->ui.qlinkBank, 5) << "an on bank stays the knobs' bank";

    // The page opens on the bank the knobs were left on, which is 5 and not the first.
    app->onPadFx();
    ASSERT_EQ(page()->bank(), 5);
    softKey(1, true);
    EXPECT_EQ(project->qlinkBanksOn, 1);
    EXPECT_FALSE(page()->bankOn());
    // Closes the switch as its own undo step before the page is left, so that the undo below has
    // the mask change to take back, from 1 to 33.
    app->undoCommit();
    softKey(0);
    EXPECT_EQ(app->ui.qlinkBank, 0) << "leaving an off bank returns the knobs to bank 1";
    app->undo();
    EXPECT_EQ(project->qlinkBanksOn, 1 | (1 << 5)) << "switching a bank is an undo step";
}

TEST_F(AppQLinks, OpenersAndTheBoxesTheControlsSelect) {
    // SHIFT is set before the pad goes down, since it is the held state that makes pad index 8
    // open the page instead of playing.
    app->ui.shiftHeld = true;
    app->padKeys.padDown(8, 100, false, 0);  // SHIFT + pad 9
    app->padKeys.padUp(8, false);
    app->ui.shiftHeld = false;
    ASSERT_NE(page(), nullptr);
    EXPECT_EQ(page()->sel, 0);
    // Taken with the page already open, so that the openers below can be shown to add no second
    // page.
    std::size_t const depth = app->stack.stacked().size();
    // With the page up, the value acts as a box number: 6 selects box 6, -1 leaves the selection
    // alone, and 12 is held to the last box, 7.
    app->host().open(ScreenId::qlinks, {.value = 6});
    EXPECT_EQ(page()->sel, 6) << "the page on top only moves its box";
    app->host().open(ScreenId::qlinks, {.value = -1});
    EXPECT_EQ(page()->sel, 6);
    app->host().open(ScreenId::qlinks, {.value = 12});
    EXPECT_EQ(page()->sel, 7);
    app->ui.shiftHeld = true;
    app->onKnobFx();
    app->ui.shiftHeld = false;
    EXPECT_EQ(app->stack.stacked().size(), depth) << "one page";

    struct Move { int knob; bool shift; int sel; };
    // Knob 3 is the slider and selects box 0; knobs 0 to 2 select boxes 1 to 3. SHIFT adds 4, so
    // knob 2 with SHIFT gives 3 + 4 = 7.
    Move const moves[] = {{3, false, 0}, {3, true, 4}, {0, false, 1}, {2, true, 7}, {1, true, 6}};
    for (Move const& m : moves) {
        app->ui.shiftHeld = m.shift;
        app->onKnob(m.knob, 5, 90);
        EXPECT_EQ(page()->sel, m.sel) << m.knob << " " << m.shift;
    }
    app->ui.shiftHeld = false;
    EXPECT_EQ(app->ui.qlinkValues[0], -1) << "a move on the page drives no target";

    // The cursor walks Slider, SHIFT Slider, Knob 1, SHIFT Knob 1, ... and stops at the ends.
    page()->sel = 0;
    // The order alternates a control with its SHIFT box four higher: 0, 4, 1, 5 and so on. The
    // repeated 7 shows that a further turn stays at the end.
    int const walk[] = {4, 1, 5, 2, 6, 3, 7, 7};
    for (int want : walk) {
        app->onEncoder(1);
        EXPECT_EQ(page()->sel, want);
    }
    // Twenty steps back are more than the seven needed, so this checks the stop at the first box.
    app->onEncoder(-20);
    EXPECT_EQ(page()->sel, 0);
}

TEST_F(AppQLinks, TheSameTargetKeepsTheFieldsAnotherResetsAllButPadAndTrack) {
    app->onPadFx();
    softKey(2);  // bank 2
    openSlot(1);
    EXPECT_EQ(slotScreen()->slot, 9);
    chooseTarget(qlink::kCatPad, 2);  // Tune
    ASSERT_EQ(slot(9).t, code(QLinkTarget::PadTune));
    edit(QLinkRow::change, 1);
    // A pad of -1 means Selected, so four steps up from there give index 3, pad A04.
    edit(QLinkRow::pad, 4);
    // The row counts in steps of 1/127: Low goes from 0 to 13, and High below goes from 127 down
    // to 100.
    edit(QLinkRow::low, 13);
    edit(QLinkRow::high, -27);
    // A copy on purpose: a reference would follow the slot and the comparison after choosing the
    // target again could not fail.
    QLinkSlot const tuned = slot(9);
    EXPECT_TRUE(tuned.on);
    EXPECT_EQ(tuned.pad, 3);
    EXPECT_FLOAT_EQ(tuned.lo, 13.0f / 127.0f);
    EXPECT_FLOAT_EQ(tuned.hi, 100.0f / 127.0f);

    chooseTarget(qlink::kCatPad, 2);
    EXPECT_EQ(slot(9), tuned) << "the same target changes nothing";

    chooseTarget(qlink::kCatPad, 9);  // FX Send
    QLinkSlot const& sent = slot(9);
    EXPECT_EQ(sent.t, code(QLinkTarget::PadSend));
    EXPECT_FALSE(sent.on);
    EXPECT_EQ(sent.pad, 3) << "Pad stays";
    EXPECT_EQ(sent.idx, 0);
    EXPECT_EQ(sent.lo, 0.0f);
    EXPECT_EQ(sent.hi, 1.0f);
    // Five steps arrive in one turn and move Send by one, from 0 to 1.
    edit(QLinkRow::send, 5);
    EXPECT_EQ(slot(9).idx, 1) << "Send moves one step a turn";

    chooseTarget(qlink::kCatTrack, 1);  // Track Pan
    // Track starts at -1 like Pad, so two steps give 1. The pad set earlier is kept even while the
    // target has no Pad row.
    edit(QLinkRow::track, 2);
    chooseTarget(qlink::kCatTrack, 2);  // Track FX Send
    EXPECT_EQ(slot(9).trk, 1) << "Track stays";
    EXPECT_EQ(slot(9).pad, 3);

    chooseTarget(-1, 0);
    EXPECT_EQ(slot(9).t, code(QLinkTarget::Off));
    // With no target there is nothing to set, so the target row is all that remains.
    EXPECT_EQ(qlinkSlotRows(app->host(), 9), std::vector<QLinkRow>{QLinkRow::target});
}

TEST_F(AppQLinks, UndoKeepsThePageAndTheSlotScreenAndShowsTheRestoredValue) {
    app->onPadFx();
    openSlot(4);  // SHIFT Slider: Track Volume
    // Three steps from -1 give track 2; undo must bring back -1.
    edit(QLinkRow::track, 3);
    ASSERT_EQ(slot(4).trk, 2);
    // Closes the edit into a step of its own, so that undo takes back this change.
    app->undoCommit();
    app->undo();
    EXPECT_EQ(slot(4).trk, -1);
    ASSERT_NE(slotScreen(), nullptr) << "the slot screen stays";
    EXPECT_EQ(app->stack.stacked().size(), 2u) << "over the page";
    app->redo();
    EXPECT_EQ(slot(4).trk, 2);
}

TEST_F(AppQLinks, MidiAndPadFxAreChosenWithoutATargetList) {
    struct Case { int cat; QLinkTarget target; };
    Case const cases[] = {{qlink::kCatMidi, QLinkTarget::MidiCc}, {qlink::kCatPadFx, QLinkTarget::PadEffect}};
    app->onPadFx();
    // Slot 2 starts as a Pad FX slot in the first bank, so choosing MIDI first makes both cases
    // real changes of target.
    openSlot(2);
    for (Case const& c : cases) {
        focusRow(QLinkRow::target);
        app->onPush();
        ASSERT_NE(pick(), nullptr);
        // Goes through the list by hand instead of using chooseTarget, because the point is that a
        // single push both sets the target and closes the list.
        app->onEncoder(c.cat - pick()->cat);
        app->onPush();
        EXPECT_EQ(pick(), nullptr) << c.cat;
        EXPECT_EQ(slot(2).t, code(c.target));
    }
    // A MIDI slot's CC takes the turn whole.
    chooseTarget(qlink::kCatMidi, 0);
    // The new target starts with an index of 0, so 74 steps give CC 74. The next 100 would make
    // 174 and are held to 127.
    edit(QLinkRow::cc, 74);
    EXPECT_EQ(slot(2).idx, 74);
    edit(QLinkRow::cc, 100);
    EXPECT_EQ(slot(2).idx, 127);
    // Reopened on a slot with a target, the list starts on it.
    slot(2).t = code(QLinkTarget::ProgramPan);
    focusRow(QLinkRow::target);
    app->onPush();
    ASSERT_NE(pick(), nullptr);
    EXPECT_EQ(pick()->stage, 1);
    EXPECT_EQ(pick()->cat, qlink::kCatProgram);
    EXPECT_EQ(pick()->index, 2);
    // The same key means two things: from the targets it goes back to the categories, and from the
    // categories it closes the list.
    softKey(0);
    EXPECT_EQ(pick()->stage, 0);
    softKey(0);
    EXPECT_NE(slotScreen(), nullptr) << "CANCEL at the categories changes nothing";
    EXPECT_EQ(slot(2).t, code(QLinkTarget::ProgramPan));
}

TEST_F(AppQLinks, PadThreeInBankBGivesB03) {
    app->onPadFx();
    openSlot(0);  // Pad Level
    focusRow(QLinkRow::pad);
    // The pad index is bank * 16 + pad, so pad 2 in bank 1 gives 18, shown as B03.
    app->ui.padBank = 1;
    app->padKeys.padDown(2, 100, false, 0);
    app->padKeys.padUp(2, false);
    EXPECT_EQ(slot(0).pad, 18);
    EXPECT_EQ(qlink::summary(slot(0), qlinkContext(app->host(), app->host())), "B03 Level");
    edit(QLinkRow::pad, -30);
    EXPECT_EQ(slot(0).pad, -1) << "Selected is the lowest";
    // With the Low row focused the same pad input must not reach the slot; bank B is still chosen,
    // so it would otherwise give 21.
    focusRow(QLinkRow::low);
    app->padKeys.padDown(5, 100, false, 0);
    app->padKeys.padUp(5, false);
    EXPECT_EQ(slot(0).pad, -1) << "only the Pad row takes a pad";
}

TEST_F(AppQLinks, FxResetsSettingAndAReturnStopsAtTwo) {
    ListedPlugin listed(drive());
    // The effect sits in the second slot and the first stays empty, so the test meets a slot
    // without parameters before one with three.
    project->mainFx[1] = fxp::make("test.qlink.drive", false);
    project->returns[0].fx[1] = fxp::make("test.qlink.drive", false);
    app->onPadFx();
    openSlot(3);
    chooseTarget(qlink::kCatMixer, 5);  // Main Effect
    ASSERT_EQ(slot(3).t, code(QLinkTarget::MainEffect));
    edit(QLinkRow::setting, 1);
    EXPECT_EQ(slot(3).set, 0) << "no effect in slot 1: the setting stays";
    edit(QLinkRow::fx, 1);
    // Five steps in one turn move Setting from 0 to 1. The next two turns give 2 and then stay
    // there, since the three parameters have indices 0 to 2.
    edit(QLinkRow::setting, 5);
    EXPECT_EQ(slot(3).set, 1) << "one step a turn";
    edit(QLinkRow::setting, 5);
    edit(QLinkRow::setting, 5);
    EXPECT_EQ(slot(3).set, 2) << "the last parameter";
    edit(QLinkRow::fx, 1);
    EXPECT_EQ(slot(3).fx, 2);
    EXPECT_EQ(slot(3).set, 0) << "FX resets Setting";
    // One step a turn again: 2 goes to 3, and the second turn stays at 3, the last of the main
    // effects.
    edit(QLinkRow::fx, 9);
    edit(QLinkRow::fx, 9);
    EXPECT_EQ(slot(3).fx, 3);

    chooseTarget(qlink::kCatMixer, 3);  // Return Effect
    // Three turns from 0 would reach 3 but stop at 1, the limit for a return.
    for (int i = 0; i < 3; ++i)
        edit(QLinkRow::fx, 1);
    EXPECT_EQ(slot(3).fx, 1) << "a return has two effects";
    edit(QLinkRow::setting, 1);
    EXPECT_EQ(slot(3).set, 1);
    // Return moves from 0 to 1 here. The three turns below would reach 4 and stop at 3.
    edit(QLinkRow::ret, 9);
    EXPECT_EQ(slot(3).idx, 1);
    edit(QLinkRow::ret, 9);
    edit(QLinkRow::ret, 9);
    edit(QLinkRow::ret, 9);
    EXPECT_EQ(slot(3).idx, 3);
}

TEST(QLinkSlotRows, RowsFollowTheTargetsFlags) {
    using R = QLinkRow;
    // The order is part of the check: focusRow and the screen's cursor both work by a row's
    // position in this list.
    struct Case { QLinkTarget target; std::vector<R> rows; };
    Case const cases[] = {
        {QLinkTarget::Off, {R::target}},
        {QLinkTarget::PadLevel, {R::target, R::pad, R::low, R::high}},
        {QLinkTarget::PadTune, {R::target, R::change, R::pad, R::low, R::high}},
        {QLinkTarget::PadSend, {R::target, R::pad, R::send, R::low, R::high}},
        {QLinkTarget::PadEffect, {R::target, R::pad, R::fx, R::setting, R::low, R::high}},
        {QLinkTarget::TrackEffect, {R::target, R::track, R::fx, R::setting, R::low, R::high}},
        {QLinkTarget::TrackSend, {R::target, R::track, R::send, R::low, R::high}},
        {QLinkTarget::BusVolume, {R::target, R::bus, R::low, R::high}},
        {QLinkTarget::ReturnEffect, {R::target, R::ret, R::fx, R::setting, R::low, R::high}},
        {QLinkTarget::MidiCc, {R::target, R::cc, R::low, R::high}},
        {QLinkTarget::Tempo, {R::target, R::low, R::high}},
    };
    // Declared before the App so that the folders, the clock and the project outlive it; locals
    // are destroyed in reverse order.
    TempRoots roots;
    ManualClock clock;
    Project p = smallProject();
    App app(p, clock);
    for (Case const& c : cases) {
        // The write to p shows through the App's host, because the App works on this project and
        // not on a copy.
        p.qlinks[17].t = code(c.target);
        EXPECT_EQ(qlinkSlotRows(app.host(), 17), c.rows) << static_cast<int>(c.target);
    }
    // Ten banks of eight slots end at index 79, so 80 and -1 are just outside and give the target
    // row instead of reading past the slots.
    EXPECT_EQ(qlinkSlotRows(app.host(), 80), std::vector<QLinkRow>{QLinkRow::target});
    EXPECT_EQ(qlinkSlotRows(app.host(), -1), std::vector<QLinkRow>{QLinkRow::target});
}

TEST(QLinkTargetText, TheSlotScreensTargetNames) {
    struct Case { QLinkTarget target; char const* text; };
    Case const cases[] = {
        {QLinkTarget::Off, "Off"},          {QLinkTarget::MidiCc, "MIDI CC"},
        {QLinkTarget::PadEffect, "Pad FX"}, {QLinkTarget::Tempo, "Tempo"},
        {QLinkTarget::BusEffect, "Bus Effect"}, {QLinkTarget::PadTune, "Pad Tune"},
        {QLinkTarget::ProgramLevel, "Program Level"}, {QLinkTarget::TrackEffect, "Track Effect Setting"},
    };
    for (Case const& c : cases) {
        QLinkSlot q;
        q.t = code(c.target);
        EXPECT_EQ(qlinkTargetText(q), c.text);
    }
}

// --- the default for new projects ------------------------------------------------------------

class AppQLinkDefault : public AppQLinks {
protected:
    std::filesystem::path file() const { return roots.internal() / "Orvelin" / "qlinks-default.json"; }
    // SHIFT with soft key 2 asks first, and the overlay's key 2 answers yes. Nothing about the
    // outcome is checked here, so tests of success and of failure can share it.
    void setDefault() {
        app->onPadFx();
        softKey(2, true);
        ASSERT_TRUE(app->stack.overlay);
        EXPECT_EQ(app->stack.overlay->model.title, "Q-LINKS");
        app->overlaySoftKey(2);
    }
    // The second App fills in the project's assignments while it is constructed, so the returned
    // project shows what a new one takes from the file as it is now.
    Project fresh() {
        Project p = smallProject();
        App other(p, clock);
        return p;
    }
};

TEST_F(AppQLinkDefault, SetDefaultThenANewAppTakesTheFile) {
    slot(21).t = code(QLinkTarget::Tempo);
    slot(21).lo = 0.25f;
    // Bits 0 and 2, so the first and third banks are on; this differs from the built-in mask of 1.
    project->qlinkBanksOn = 0x5;
    setDefault();
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Q-Links");
    EXPECT_EQ(app->notice()->text, "Stored as the default");
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_TRUE(std::filesystem::exists(file()));

    Project const taken = fresh();
    EXPECT_EQ(taken.qlinks, project->qlinks);
    EXPECT_EQ(taken.qlinkBanksOn, 0x5);
    EXPECT_TRUE(taken.qlinksSetUp);

    Project own = smallProject();
    // This flag makes the App leave the assignments alone. Without it the stored file would
    // replace slot 21 with Tempo and the mask with 5.
    own.qlinksSetUp = true;
    own.qlinks[21].t = code(QLinkTarget::MainVolume);
    App keeps(own, clock);
    EXPECT_EQ(own.qlinks[21].t, code(QLinkTarget::MainVolume)) << "a project with its own assignments keeps them";
    EXPECT_EQ(own.qlinkBanksOn, 1);
}

TEST_F(AppQLinkDefault, ADamagedFileGivesTheBuiltInDefault) {
    // A cut-off object, a target given as text, an object without slots, a bare number and an
    // empty file. The 5 must not be taken from the first or the third, so a bad file is refused
    // whole.
    char const* const texts[] = {"{\"banksOn\": 5, \"qlinks\": [", "[{\"t\": \"one\"}]", "{\"banksOn\": 5}", "7", ""};
    for (char const* text : texts) {
        std::filesystem::create_directories(file().parent_path());
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before the new App reads it.
        std::ofstream(file(), std::ios::trunc) << text;
        Project const p = fresh();
        EXPECT_EQ(p.qlinks, defaultQLinks()) << text;
        EXPECT_EQ(p.qlinkBanksOn, 1) << text;
    }
    // Slots the file does not name keep their built-in assignments.
    std::ofstream(file(), std::ios::trunc) << "{\"banksOn\": 2, \"qlinks\": [{}, {\"t\": 26}]}";
    Project const p = fresh();
    QLinkSlots want = defaultQLinks();
    // An empty object still names slot 0 and gives it a blank slot, not the built-in one; the
    // second entry sets a target and leaves its other fields at their defaults.
    want[0] = QLinkSlot{};
    want[1] = QLinkSlot{};
    want[1].t = code(QLinkTarget::Tempo);
    EXPECT_EQ(p.qlinks, want);
    // The file's mask of 2 lacks the first bank, which is added: 2 | 1 = 3.
    EXPECT_EQ(p.qlinkBanksOn, 3);
}

TEST_F(AppQLinkDefault, AFailedStoreSaysSo) {
    // Two ways to make the write fail: the folder cannot be made because a file has its name, or
    // the file cannot be opened because a folder has its name.
    enum class Break { folderIsAFile, fileIsAFolder };
    for (Break how : {Break::folderIsAFile, Break::fileIsAFolder}) {
        SCOPED_TRACE(static_cast<int>(how));
        std::filesystem::remove_all(roots.internal() / "Orvelin");
        if (how == Break::folderIsAFile) {
            std::filesystem::create_directories(roots.internal());
            std::ofstream(roots.internal() / "Orvelin") << "x";
        } else {
            std::filesystem::create_directories(file());
        }
        setDefault();
        ASSERT_TRUE(app->stack.overlay);
        EXPECT_EQ(app->stack.overlay->model.title, "Q-LINKS");
        ASSERT_FALSE(app->stack.overlay->model.fields.empty());
        EXPECT_EQ(app->stack.overlay->model.fields.front().text, "Save failed.");
        // The notice may be absent, so it is tested before its text is read.
        EXPECT_FALSE(app->notice() && app->notice()->text == "Stored as the default");
        // The message goes first so that soft key 0 reaches the page and leaves it; the next pass
        // then opens the page afresh.
        app->stack.closeOverlay();
        softKey(0);
        std::filesystem::remove_all(roots.internal() / "Orvelin");
    }
}

}  // namespace
}  // namespace orvl::test
