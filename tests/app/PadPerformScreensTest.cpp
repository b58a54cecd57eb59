// The Pad Perform screen, the progression picker and the Chord Builder
// driven through the App's input calls on the test clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "PadsFixture.h"
#include "pads/ChordShape.h"
#include "pads/PadPerformNames.h"
#include "pads/PadPerformTables.h"
#include "screens/perform/ChordBuilder.h"
#include "screens/perform/PadPerformScreen.h"
#include "screens/perform/ProgressionPick.h"

namespace orvl::test {
namespace {

// Exercises the Pad Perform screen and the two screens opened from it, checking the settings they
// write, the texts they show and the notes the pads sound. Input goes through the App's encoder,
// push, soft key and knob calls; results are read from the project's Pad Perform settings, the
// screen's own navigation state and the recorded pad calls. The picker and builder fixtures build
// on this one, which has already opened the screen. The clock moves only when a test advances it,
// so double presses, double pushes and undo steps depend on the gaps written between calls.
class PadPerformScreens : public PadsTest {
protected:
    void SetUp() override {
        PadsTest::SetUp();
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        // Two presses 100 ms apart open Pad Perform; a single press later closes it again. The
        // long wait at the end keeps this pair apart from whatever a test does next.
        app->padKeys.onSixteenLevels();
        clock.advanceMillis(100);
        app->padKeys.onSixteenLevels();
        ASSERT_EQ(app->stack.base()->id(), ScreenId::padPerform);
        screen = dynamic_cast<PadPerformScreenA*>(app->stack.base());
        ASSERT_NE(screen, nullptr);
        clock.advanceMillis(2000);
    }
    PadPerformSettings& pp() { return project->padPerform; }
    void shiftTurn(int d) {
        app->setShift(true);
        app->onEncoder(d);
        app->setShift(false);
    }
    // Sends the difference between the wanted and the current row as one SHIFT turn. Rows stop at
    // the ends of the page, so r has to be one of 0 to 2.
    void row(int r) { shiftTurn(r - screen->nav.row); }
    std::string value(int r) { return padPerformRowValue(screen->nav, pp(), app->files.progressions, r); }
    // Press and release together. PLAY turns the page on the release, so tests that need it held
    // call the two halves themselves.
    void key(int k) {
        app->onSoftKey(k);
        app->onSoftKeyUp(k);
    }
    // A new undo step for what follows.
    void later() { clock.advanceMillis(2000); }
    // Draws whichever screen is on top into a throwaway image. Tests call it for its side effect:
    // after a draw, animating() is false until something shown changes.
    void draw() {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        app->stack.top()->draw(g, 320, 240, false, false);
    }
    // The notes the pads sounded: the drum kit's pad pitched by the note.
    std::vector<int> soundedNotes() {
        std::vector<int> notes;
        for (PadSink::Call const& c : sink.ons())
            notes.push_back(60 + static_cast<int>(c.tune));
        // Sorted so that comparisons don't depend on the order in which the chord's notes were
        // started.
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    PadPerformScreenA* screen = nullptr;
};

// The row stops at both ends: Piano stays on 1, Notes stays on -1, and Chromatic turned by 5 ends
// on Piano. Custom is not a stop of its own; a turn of 1 from it gives Chords, just as from Notes.
TEST_F(PadPerformScreens, TypeStepsThroughThePlayingLayouts) {
    struct Case {
        PPType from;
        int turn;
        PPType to;
    };
    for (Case const& c : {Case{PPType::Notes, 1, PPType::Chords}, Case{PPType::Piano, 1, PPType::Piano},
                          Case{PPType::Custom, 1, PPType::Chords}, Case{PPType::Notes, -1, PPType::Notes},
                          Case{PPType::Progressions, 1, PPType::Chromatic}, Case{PPType::Chromatic, 5, PPType::Piano}}) {
        pp().type = c.from;
        row(0);
        app->onEncoder(c.turn);
        EXPECT_EQ(pp().type, c.to) << static_cast<int>(c.from);
    }
    pp().type = static_cast<PPType>(12);
    EXPECT_EQ(value(0), "Custom");
}

// One row edits a different setting depending on the type: chromaticChord up to 10, scaleChord up
// to 4, the progression's name, or nothing, shown as a dash. A turn on a dash must leave the
// settings untouched.
TEST_F(PadPerformScreens, ChordAndBanksRowsFollowTheType) {
    row(1);
    pp().type = PPType::ChromaticChords;
    pp().chromaticChord = 8;
    app->onEncoder(5);
    EXPECT_EQ(pp().chromaticChord, 10);
    EXPECT_EQ(value(1), "Custom");
    app->onEncoder(-1);
    EXPECT_EQ(value(1), "Diminished");
    pp().type = PPType::Chords;
    pp().scaleChord = 3;
    app->onEncoder(4);
    EXPECT_EQ(pp().scaleChord, 4);
    EXPECT_EQ(value(1), "1-3-5-7b");
    pp().type = PPType::Tonnetz;
    PadPerformSettings const before = pp();
    app->onEncoder(1);
    EXPECT_EQ(pp(), before);
    EXPECT_EQ(value(1), "-");
    // Progressions: the name after the first dash; a name not in the list shows the first.
    pp().type = PPType::Progressions;
    pp().progressionName = "Pop-Axis";
    EXPECT_EQ(value(1), "Axis");
    app->onEncoder(2);
    EXPECT_EQ(pp().progressionName, "Jazz-Two Five One");
    pp().progressionName = "gone";
    EXPECT_EQ(value(1), "Axis");
    // An unknown name counts as the first entry, so one step from it gives the second,
    // Pop-Fifties.
    app->onEncoder(1);
    EXPECT_EQ(pp().progressionName, "Pop-Fifties");
    app->onEncoder(100);
    EXPECT_EQ(pp().progressionName, app->files.progressions.back().name);

    row(2);
    for (PPType t : {PPType::Progressions, PPType::Tonnetz, PPType::Piano}) {
        pp().type = t;
        // Preset to a value the turn would otherwise change, so an edit slipping through on these
        // types shows up.
        pp().banks = PPBanks::Fifth;
        app->onEncoder(1);
        EXPECT_EQ(pp().banks, PPBanks::Fifth) << static_cast<int>(t);
        EXPECT_EQ(value(2), "-");
    }
    pp().type = PPType::Notes;
    app->onEncoder(9);
    EXPECT_EQ(pp().banks, PPBanks::Second);
    EXPECT_EQ(value(2), "2nd");
}

TEST_F(PadPerformScreens, ShiftMovesTheRowWithinThePage) {
    shiftTurn(5);
    EXPECT_EQ(screen->nav.row, 2);
    shiftTurn(-7);
    EXPECT_EQ(screen->nav.row, 0);
}

// Positions 0 to 127 are spread over each setting's values. With 12 roots, 64 * 12 / 128 = 6 is F#
// and 127 * 12 / 128 = 11 is B. The octave is shown 2 lower than it is stored, so the stored 10
// reads "8".
TEST_F(PadPerformScreens, KnobsSetTheirValues) {
    struct Case {
        bool play;
        int knob, position;
        std::string shown;
    };
    for (Case const& c : {Case{false, 0, 127, "B"}, Case{false, 0, 0, "C"}, Case{false, 0, 64, "F#"},
                          Case{false, 2, 127, "8"}, Case{false, 2, 0, "-2"}, Case{false, 1, 127, "Whole Tone"},
                          Case{false, 1, 0, "Chromatic"}, Case{true, 0, 127, "480"}, Case{true, 0, 64, "240"},
                          Case{true, 0, 0, "0"}, Case{true, 1, 127, "100%"}, Case{true, 2, 64, "50%"}}) {
        screen->nav.play = c.play;
        app->onKnob(c.knob, 1, c.position);
        EXPECT_EQ(padPerformKnobValue(screen->nav, pp(), c.knob), c.shown) << c.play << " " << c.knob << " " << c.position;
    }
    EXPECT_EQ(pp().roll, 0);
    screen->nav.play = false;
    app->onKnob(2, 1, 127);
    EXPECT_EQ(pp().octave, 10);
    app->onKnob(3, 1, 0);  // the slider is not a knob of this screen
    EXPECT_EQ(pp().octave, 10);
}

// After a knob sets a value, the window reported for that value must contain the position that set
// it. Otherwise a knob would fall outside the pick-up range of the value it had just chosen.
TEST_F(PadPerformScreens, EveryKnobPositionLiesInThePickUpWindowOfItsValue) {
    for (bool play : {false, true}) {
        screen->nav.play = play;
        for (int knob = 0; knob < 3; ++knob)
            for (int v = 0; v < 128; ++v) {
                IScreen::KnobEvent e;
                e.knob = knob;
                e.value = v;
                screen->knob(e);
                // Starting at -1 makes the upper check fail if knobRange returns true without
                // writing its results.
                int low = -1, high = -1;
                ASSERT_TRUE(screen->knobRange(knob, false, low, high));
                EXPECT_LE(low, v) << play << " knob " << knob << " at " << v;
                EXPECT_GE(high, v) << play << " knob " << knob << " at " << v;
            }
    }
    int low = 0, high = 0;
    EXPECT_FALSE(screen->knobRange(3, false, low, high));
}

// Changing the page puts the row back to 0, while pressing the key of the page already shown keeps
// it. The value rows stop at their ends as on LAYOUT: 3 steps from "As played" reach "Random".
TEST_F(PadPerformScreens, PagesByTheSoftKeys) {
    key(1);
    EXPECT_TRUE(screen->nav.play);
    EXPECT_EQ(value(0), "As played");
    row(2);
    app->onEncoder(-1);
    EXPECT_FALSE(pp().aftertouch);
    EXPECT_EQ(value(2), "Off");
    app->onEncoder(1);
    EXPECT_TRUE(pp().aftertouch);
    key(1);  // PLAY again keeps the row
    EXPECT_EQ(screen->nav.row, 2);
    row(0);
    app->onEncoder(3);
    EXPECT_EQ(value(0), "Random");
    row(1);
    app->onEncoder(-2);
    EXPECT_EQ(value(1), "None");
    key(0);
    EXPECT_FALSE(screen->nav.play);
    EXPECT_EQ(screen->nav.row, 0);
    shiftTurn(1);
    key(0);  // LAYOUT on LAYOUT changes nothing
    EXPECT_EQ(screen->nav.row, 1);
}

// Holding PLAY turns the pads into a drum pad selector. The release then has two meanings: after a
// pick it leaves the page alone, without one it turns to PLAY.
TEST_F(PadPerformScreens, PlayHeldPicksTheDrumPadAndSoundsNothing) {
    ASSERT_EQ(app->play.armedProgram()->type, ProgramType::Drum);
    app->ui.padUi.selectedPad = 0;
    // The draw settles the screen first, so the animating() check after the pick can only be due
    // to the pick.
    draw();
    EXPECT_FALSE(screen->animating());
    app->onSoftKey(1);
    press(5);
    release(5);
    EXPECT_EQ(app->ui.padUi.selectedPad, 5);
    EXPECT_EQ(sink.count(true), 0u);
    EXPECT_TRUE(screen->animating());  // the name before the bank changes
    app->onSoftKeyUp(1);
    EXPECT_FALSE(screen->nav.play);
    // Without a pick the release turns the page.
    key(1);
    EXPECT_TRUE(screen->nav.play);
    // PLAY held while Pad Perform closes: back on it, the pads play again.
    app->onSoftKey(1);
    // PLAY is let go after the screen has closed. If the held state outlived the close, the press
    // of pad 2 below would select a pad instead of sounding.
    app->padKeys.onSixteenLevels();
    app->onSoftKeyUp(1);
    // Keeps the closing press from counting as the first of the two that reopen the screen.
    clock.advanceMillis(1000);
    app->padKeys.onSixteenLevels();
    clock.advanceMillis(100);
    app->padKeys.onSixteenLevels();
    ASSERT_EQ(app->stack.base(), screen);
    press(2);
    EXPECT_EQ(app->ui.padUi.selectedPad, 5);
    EXPECT_EQ(sink.count(true), 1u);
}

// The limit is inclusive: 400 ms opens the picker and 500 ms does not.
TEST_F(PadPerformScreens, TwoPushesWithin400MsOpenThePicker) {
    pp().type = PPType::Progressions;
    row(1);
    struct Case {
        std::uint64_t gapMs;
        bool opens;
    };
    for (Case const& c : {Case{500, false}, Case{400, true}}) {
        app->onPush();
        EXPECT_EQ(app->stack.top(), screen);
        clock.advanceMillis(c.gapMs);
        app->onPush();
        EXPECT_EQ(app->stack.top()->id() == ScreenId::progressionPick, c.opens) << c.gapMs;
        // Without this pause the second push of the 500 ms case could pair with the first push of
        // the next case.
        clock.advanceMillis(1000);
    }
    app->onSoftKey(0);
    EXPECT_EQ(app->stack.top(), screen);
    // Elsewhere a push forgets the first.
    app->onPush();
    row(2);
    app->onPush();
    row(1);
    app->onPush();
    EXPECT_EQ(app->stack.top(), screen);
}

// --- the picker ------------------------------------------------------------------------------------

class Picker : public PadPerformScreens {
protected:
    // The two pushes come with no time between them and so count as a double push. If the picker
    // fails to open, the ASSERT returns from here only and picker must not be relied on.
    void open(std::string const& name) {
        pp().type = PPType::Progressions;
        pp().progressionName = name;
        row(1);
        app->onPush();
        app->onPush();
        picker = dynamic_cast<ProgressionPickScreenA*>(app->stack.top());
        ASSERT_NE(picker, nullptr);
    }
    ProgressionPickScreenA* picker = nullptr;
};

// Turns write the name at once, so CANCEL has to put the old one back, while SELECT and the push
// leave it. From Pop-Fifties, the second entry, -5 stops at the first and 100 at the last.
TEST_F(Picker, CancelRestoresAndSelectKeeps) {
    struct Case {
        std::vector<int> turns;
        int key;  // 0 CANCEL, 2 SELECT, -1 the push
        std::string after;
    };
    for (Case const& c : {Case{{}, 0, "Pop-Fifties"}, Case{{2}, 0, "Pop-Fifties"}, Case{{1, -1}, 0, "Pop-Fifties"},
                          Case{{2}, 2, "Soul-Minor 1"}, Case{{1}, -1, "Jazz-Two Five One"},
                          Case{{-5}, 2, "Pop-Axis"}, Case{{100}, 2, "Minor-Epic"}}) {
        open("Pop-Fifties");
        for (int t : c.turns)
            app->onEncoder(t);
        if (c.key < 0)
            app->onPush();
        else
            app->onSoftKey(c.key);
        EXPECT_EQ(app->stack.top(), screen);
        EXPECT_EQ(pp().progressionName, c.after) << c.key << " " << ::testing::PrintToString(c.turns);
        // Keeps the pushes of one case from pairing with those that open the picker in the next.
        later();
    }
}

// The copy is appended, so the picker must start on the last index and one step back gives
// Minor-Epic, the former last entry. Starting on the original would give Pop-Axis instead.
TEST_F(Picker, TurnsPreviewAndTheLaterOfTwoEqualNamesStarts) {
    pp().root = 2;
    PPProgression twin = app->files.progressions[1];
    twin.chords.pop_back();
    app->files.progressions.push_back(twin);  // a second "Pop-Fifties"
    open("Pop-Fifties");
    EXPECT_EQ(picker->sel, static_cast<int>(app->files.progressions.size()) - 1);
    app->onEncoder(-1);
    EXPECT_EQ(pp().progressionName, "Minor-Epic");
    EXPECT_EQ(app->padKeys.ppMap()[0].name, "D");  // the pads play it at once
    app->onSoftKey(0);
    EXPECT_EQ(pp().progressionName, "Pop-Fifties");
}

// The pauses are long enough to split ordinary edits into separate undo steps. The two previews
// must still end up in one, so a single undo goes back past both to Pop-Axis.
TEST_F(Picker, AConfirmedPickIsOneUndoStep) {
    open("Pop-Axis");
    app->onEncoder(1);
    later();
    app->onEncoder(1);
    later();
    app->onSoftKey(2);
    later();
    EXPECT_EQ(pp().progressionName, "Jazz-Two Five One");
    app->undoCommit();
    ASSERT_FALSE(app->undoHistory().empty());
    EXPECT_EQ(app->undoHistory().back().name, "Pad Perform");
    app->undo();
    EXPECT_EQ(pp().progressionName, "Pop-Axis");
}

// CANCEL restores only while the setting still holds the picker's own preview. Here it was
// overwritten after the turn, so the newer name wins.
TEST_F(Picker, ANameChangedElsewhereStays) {
    open("Pop-Axis");
    app->onEncoder(1);
    pp().progressionName = "Minor-Epic";
    app->onSoftKey(0);
    EXPECT_EQ(pp().progressionName, "Minor-Epic");
}

TEST_F(Picker, AnAppGoesWithThePickerOpenAfterATurn) {
    open("Pop-Axis");
    app->onEncoder(1);
    // Destroys the App with its screens, so app, screen and picker are unusable from here on. The
    // project is held outside the App, and the result is read from there.
    app.reset();  // the picker's restore runs while the App is whole
    EXPECT_EQ(project->padPerform.progressionName, "Pop-Axis");
}

// --- the chord builder -----------------------------------------------------------------------------

class Builder : public PadPerformScreens {
protected:
    void open() {
        key(2);
        builder = dynamic_cast<ChordBuilderScreenA*>(app->stack.top());
        ASSERT_NE(builder, nullptr);
    }
    void hit(int pad) {
        press(pad);
        release(pad);
    }
    ChordBuilderScreenA* builder = nullptr;
};

// Opening normalises what was stored. Octave 3 gives C at 3 * 12 = 36, and A lies 3 below it at
// 33. Mask 0x890 gains bit 0 for the root and becomes 0x891, which has four notes, so inversion 7
// is cut to 3. One undo takes back both the type and the chord.
TEST_F(Builder, EditOpensItOnTheCustomChordAsOneStep) {
    pp().root = 9;  // A sits below C
    pp().octave = 3;
    pp().customMask = 0x890;
    pp().customInversion = 7;
    later();
    open();
    EXPECT_EQ(pp().type, PPType::ChromaticChords);
    EXPECT_EQ(pp().chromaticChord, 10);
    EXPECT_EQ(builder->nav.root, 33);
    EXPECT_EQ(builder->nav.mask, 0x891);
    EXPECT_EQ(builder->nav.inversion, 3);
    later();
    app->onSoftKey(0);
    EXPECT_EQ(app->stack.top(), screen);
    later();
    app->undo();
    EXPECT_EQ(pp().type, PPType::Notes);
    EXPECT_EQ(pp().chromaticChord, 0);
}

// Bit n of the mask is the note n semitones above the root, and pad n toggles it. 0x91 has bits 0,
// 4 and 7, which sound as 60, 64 and 67; dropping bit 4 leaves 0x81. Pad 0 is the exception, as
// the root always stays in the chord.
TEST_F(Builder, PadsToggleNotesAndSoundTheChord) {
    pp().octave = 5;  // root 60
    pp().customMask = 0x91;
    open();
    hit(0);  // the root: sounds, changes nothing
    EXPECT_EQ(pp().customMask, 0x91);
    EXPECT_EQ(soundedNotes(), (std::vector<int>{60, 64, 67}));
    EXPECT_TRUE(app->padPlayer().ppSounding()[0].notes.empty());  // the release ended them
    hit(4);
    EXPECT_EQ(pp().customMask, 0x81);
    hit(4);
    EXPECT_EQ(pp().customMask, 0x91);
    for (int p : {4, 7}) {
        hit(p);
    }
    EXPECT_EQ(pp().customMask, 1);
    // An inversion needs another note to move past, so a chord of the root alone has to be at 0.
    EXPECT_EQ(pp().customInversion, 0);
    EXPECT_EQ(ppShapeIndex(builder->nav.mask), -1);  // SHAPE shows "Custom"
    std::array<PadColor, 16> leds{};
    ASSERT_TRUE(builder->padLeds(leds, 0));
    EXPECT_EQ(leds[0], (PadColor{255, 0, 0}));
    EXPECT_EQ(leds[4], (PadColor{0, 0, 0}));
    hit(11);
    builder->padLeds(leds, 0);
    EXPECT_EQ(leds[11], (PadColor{255, 255, 0}));
    EXPECT_EQ(pp().customMask, 0x801);
}

// With no chord type matching the mask, the knob has no row to start from, so it must travel 12
// positions from its first touch even though the mode is Instant. Row 5 covers the positions where
// v * 10 / 128 is 5, which are 64 to 76.
TEST_F(Builder, TheShapeKnobPicksUpOnACustomShape) {
    pp().customMask = 0x83;  // no chord type
    open();
    app->onKnob(1, 1, 60);   // first touch: recorded
    app->onKnob(1, 1, 71);   // 11 positions on: nothing
    EXPECT_EQ(builder->nav.mask, 0x83);
    app->onKnob(1, 1, 72);   // 12 on: takes over, row 72 * 10 / 128 = 5
    EXPECT_EQ(builder->nav.mask, 0x489);
    EXPECT_EQ(pp().customMask, 0x489);
    int lo = 0, hi = 0;
    ASSERT_TRUE(builder->knobRange(1, false, lo, hi));
    EXPECT_EQ(lo, 64);
    EXPECT_EQ(hi, 76);
    app->onKnob(1, 1, 127);  // a chord type follows at once
    EXPECT_EQ(ppShapeIndex(builder->nav.mask), 9);
    // The shape now has three notes, so the knob's top position is inversion 2, one less than the
    // number of notes.
    app->onKnob(2, 1, 127);
    EXPECT_EQ(builder->nav.inversion, 2);
    EXPECT_EQ(ChordBuilderNav::inversionName(builder->nav.inversion), "2nd");
    EXPECT_EQ(pp().customInversion, 2);
    for (int v = 0; v < 128; ++v) {
        IScreen::KnobEvent e;
        e.knob = 2;
        e.value = v;
        builder->knob(e);
        ASSERT_TRUE(builder->knobRange(2, false, lo, hi));
        EXPECT_LE(lo, v);
        EXPECT_GE(hi, v);
    }
}

// Each inversion raises the lowest note by 12. From 112 and 127, one inversion gives 124 and 127.
// With 116 added, the second raises 116 to 128, which is above the MIDI range and sounds as 116
// again.
TEST_F(Builder, RaisedNotesAbove127SoundAnOctaveLower) {
    pp().octave = 9;
    pp().root = 4;  // 112
    pp().customMask = 0x8001;
    pp().customInversion = 1;
    open();
    EXPECT_EQ(builder->nav.root, 112);
    hit(0);
    EXPECT_EQ(soundedNotes(), (std::vector<int>{124, 127}));
    sink.calls.clear();
    hit(4);                  // 112, 116, 127 raised once: 116, 124, 127
    app->onKnob(2, 1, 127);  // twice: 124, 127, 128
    // The notes of the second inversion equal those of the first here, so the inversion has to be
    // checked separately.
    EXPECT_EQ(builder->nav.inversion, 2);
    // The press that added 116 sounded the chord too; its notes must not mix with the ones checked
    // next.
    sink.calls.clear();
    hit(0);
    EXPECT_EQ(soundedNotes(), (std::vector<int>{116, 124, 127}));
}

// The map is cached by the settings and the number of progressions, not by what the progressions
// contain. Each round renames a chord, which alone must not show, then changes one setting, which
// must bring the new label out. Each change has to differ from the value already set, or nothing
// would be rebuilt.
TEST_F(PadPerformScreens, MapCacheRebuildsForEveryKeyFieldAndTheCount) {
    pp().type = PPType::Progressions;
    pp().progressionName = "Pop-Axis";
    std::string& stored = app->files.progressions[0].chords[0].name;
    EXPECT_EQ(app->padKeys.ppMap()[0].name, "C");
    PPMap const* cache = &app->padKeys.ppMap();
    using Change = std::function<void(PadPerformSettings&)>;
    std::vector<std::pair<std::string, Change>> const fields{
        {"scale", [](PadPerformSettings& s) { s.scale = 5; }},
        {"scaleChord", [](PadPerformSettings& s) { s.scaleChord = 2; }},
        {"chromaticChord", [](PadPerformSettings& s) { s.chromaticChord = 4; }},
        {"customMask", [](PadPerformSettings& s) { s.customMask = 0x81; }},
        {"customInversion", [](PadPerformSettings& s) { s.customInversion = 1; }},
        {"banks", [](PadPerformSettings& s) { s.banks = PPBanks::Third; }},
        {"order", [](PadPerformSettings& s) { s.order = PPOrder::Down; }},
        {"rollVelocity", [](PadPerformSettings& s) { s.rollVelocity = PPRollVel::LowerSlower; }},
        {"roll", [](PadPerformSettings& s) { s.roll = 30; }},
        {"rollRandom", [](PadPerformSettings& s) { s.rollRandom = 0.5f; }},
        {"velocityRandom", [](PadPerformSettings& s) { s.velocityRandom = 0.25f; }},
        {"aftertouch", [](PadPerformSettings& s) { s.aftertouch = !s.aftertouch; }},
    };
    char letter = 'D';
    for (auto const& [field, change] : fields) {
        stored = std::string(1, letter);  // inside a progression: the map keeps its label
        EXPECT_NE(app->padKeys.ppMap()[0].name, stored) << field;
        change(pp());
        EXPECT_EQ(app->padKeys.ppMap()[0].name, stored) << field;
        // Runs D, E, F, G, A, B, C and round again, so each label differs from the one still
        // cached.
        letter = letter == 'G' ? 'A' : static_cast<char>(letter + 1);
    }
    // The rebuild refills the same map object, so its address stays the same.
    EXPECT_EQ(&app->padKeys.ppMap(), cache);
    stored = "Bb";
    // Growing the vector may move its elements and leave the reference stored dangling, so it must
    // not be used after this.
    app->files.progressions.push_back(app->files.progressions[1]);  // the count changed
    EXPECT_EQ(app->padKeys.ppMap()[0].name, "Bb");
    pp().progressionName = "Pop-Fifties";  // the last of that name: the copy
    EXPECT_EQ(app->padKeys.ppMap()[1].name, "A");
}

// The screen asks to be redrawn when the sounding notes change, at the press and again at the
// release. A draw in between settles it.
TEST_F(PadPerformScreens, AHeldChordLightsItsPadGreen) {
    pp().type = PPType::Notes;
    pp().octave = 5;
    press(0);
    EXPECT_EQ(app->padKeys.padPerformSounding(), std::vector<int>{60});
    EXPECT_TRUE(screen->animating());
    draw();
    EXPECT_FALSE(screen->animating());
    release(0);
    EXPECT_TRUE(app->padKeys.padPerformSounding().empty());
    EXPECT_TRUE(screen->animating());
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

// The screen knobs under the settings' takeover modes.
TEST_F(Builder, TheShapeKnobTakesOverInTheParameterMode) {
    pp().customMask = 0x489;  // a chord-type row in the middle: its band is 64..76
    open();
    int lo = 0, hi = 0;
    ASSERT_TRUE(builder->knobRange(1, false, lo, hi));
    ASSERT_EQ(lo, 64);
    std::uint32_t const start = builder->nav.mask;
    struct Case {
        char const* what;
        int mode;
        std::vector<int> moves;
        bool changed;
    } const cases[] = {
        {"pickup: far below, nothing", 0, {0, 5, 10}, false},
        {"pickup: crossing the band catches", 0, {0, 127}, true},
        {"instant: the first move", 2, {0}, true},
        {"scaled: the first move only notes", 1, {0}, false},
        {"scaled: the next moves", 1, {0, 60}, true},
        {"scaled: a small move stays in the row", 1, {0, 2}, false},
    };
    for (Case const& c : cases) {
        // The builder keeps its own mask beside the stored setting, so both go back. The fresh
        // KnobTakeover then drops the last position, without which a case's first move would
        // continue from the previous case.
        builder->nav.mask = start;
        pp().customMask = start;
        app->prefs.takeoverModes.parameter = c.mode;
        app->ui.knobTakeover = KnobTakeover{};
        for (int v : c.moves)
            app->onKnob(1, 1, v);
        EXPECT_EQ(builder->nav.mask != start, c.changed) << c.what;
    }
    // The slider would take the fader mode; knob 1 does not.
    app->prefs.takeoverModes = {0, 0, 2};
    app->ui.knobTakeover = KnobTakeover{};
    builder->nav.mask = start;
    app->onKnob(1, 1, 0);
    EXPECT_EQ(builder->nav.mask, start);
}

}  // namespace
}  // namespace orvl::test
