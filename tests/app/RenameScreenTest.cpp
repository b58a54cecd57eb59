/*
 * Drives a name-entry screen through its pads, encoder and soft keys and through the App's panel
 * keys, then checks text, cursor, lights, undo and the names handed back. open() puts the screen
 * on the App's stack, press() moves the test clock before it taps a pad, and a confirmed name
 * lands in accepted. Typing mode, letter case and capitals live outside the screen, so a test sets
 * them before the step that depends on them. The last test covers free helpers for names and notes
 * and needs no App.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <juce_graphics/juce_graphics.h>

#include "AppFixture.h"
#include "screens/RenameScreen.h"
#include "settings/SettingsFiles.h"
#include "settings/Storage.h"
#include "ui/Dialog.h"
#include "ui/NameField.h"

namespace orvl::test {
namespace {

class RenameTest : public AppTest {
protected:
    // The settings are written after the base set-up because a starting App loads the stored
    // letter case into t9Case() and would overwrite a value set earlier.
    void SetUp() override {
        AppTest::SetUp();
        textInputMode() = 1;
        t9Case() = 0;
        nameCaps() = true;
    }
    void TearDown() override {
        textInputMode() = 1;
        t9Case() = 0;
        nameCaps() = true;
    }
    // Made on the stack of the App, as the screens that rename things do.
    RenameScreenA& open(std::string text = "", int maxLength = 8, bool pads = true) {
        // The mode has to be chosen before the screen is constructed: with pads the cursor starts
        // behind the given text, otherwise at 0.
        textInputMode() = pads ? 1 : 0;
        auto s = std::make_unique<RenameScreenA>(app->host(), app->host(), "SEQUENCE NAME", std::move(text),
                                                 [this](std::string const& n) { accepted.push_back(n); },
                                                 nameCharset(), nullptr, maxLength);
        // The reference is taken before the move; from then on the stack owns the screen, and the
        // reference is good only until the screen is popped.
        RenameScreenA& ref = *s;
        app->stack.push(std::move(s));
        return ref;
    }
    // Time passes before the tap, so afterMs is the gap since the previous one. The default of 100
    // ms is well inside the 1000 ms in which a repeated tap still cycles the same letter.
    void press(RenameScreenA& s, int pad, std::uint64_t afterMs = 100) {
        clock.advanceMillis(afterMs);
        s.pad(pad);
    }
    // Names in the order the screens confirmed them. It belongs to the fixture because the accept
    // callback can run after its screen has gone.
    std::vector<std::string> accepted;
};

// Text is cut or padded with blanks to maxLength, and a character outside the charset turns into a
// dash: "Kick (hard)" at 8 is cut to "Kick (ha" and becomes "Kick -ha". A length of 0 counts as 1.
// With pads the cursor goes behind the text but no further than the last cell, so "Bass" in 8
// gives 4 while "Full" in 4 gives 3.
TEST_F(RenameTest, Construction) {
    struct Case {
        char const* given;
        int maxLength;
        bool pads;
        char const* text;
        int cursor;
    } const cases[] = {
        {"My Song 2", 12, false, "My Song 2   ", 0},
        {"Kick (hard)", 8, false, "Kick -ha", 0},
        {"Long name", 0, false, "L", 0},
        {"Bass", 8, true, "Bass    ", 4},
        {"Full", 4, true, "Full", 3},
        {"", 5, true, "     ", 0},
    };
    for (auto const& c : cases) {
        RenameScreenA& s = open(c.given, c.maxLength, c.pads);
        EXPECT_EQ(s.name.text, c.text) << c.given;
        EXPECT_EQ(s.name.cursor, c.cursor) << c.given;
        app->stack.pop();
    }
}

TEST_F(RenameTest, KeepsItsOwnCharset) {
    // The charset is passed as a temporary string, so a screen that merely kept a view of it would
    // compare against freed memory in put().
    auto s = std::make_unique<RenameScreenA>(app->host(), app->host(), "NAME", "", nullptr, std::string("ab"), nullptr, 4);
    EXPECT_TRUE(s->name.put('b'));  // the caller's temporary is gone by now
    EXPECT_FALSE(s->name.put('c'));
    EXPECT_EQ(s->name.text, "B   ");
}

// Three taps 100 ms apart cycle A, B, C in one cell, and the cursor waits there while the letter
// is pending.
TEST_F(RenameTest, MultiTapCyclesThenTimesOut) {
    RenameScreenA& s = open();
    press(s, 13);
    press(s, 13);
    press(s, 13);
    EXPECT_EQ(s.name.text.substr(0, 2), "C ");
    EXPECT_EQ(s.name.cursor, 0);
    press(s, 13, 1000);  // too late to continue: a new letter, after the first
    EXPECT_EQ(s.name.text.substr(0, 2), "Ca");
    EXPECT_EQ(s.name.cursor, 1);
    // Both sides of the timeout: at 999 ms pad 13 is still pending, at 1000 ms tick() commits the
    // letter, sets pending to -1 and moves the cursor on.
    clock.advanceMillis(999);
    s.tick();
    EXPECT_EQ(s.typer.pending, 13);
    clock.advanceMillis(1);
    s.tick();
    EXPECT_EQ(s.typer.pending, -1);
    EXPECT_EQ(s.name.cursor, 2);
}

TEST_F(RenameTest, AnotherKeyCommitsThePendingLetter) {
    RenameScreenA& s = open();
    press(s, 13);
    // Only 10 ms later, so it is the different pad and not the timeout that commits "A". The "d"
    // is itself pending, which is why the cursor stays at 1.
    press(s, 14, 10);
    EXPECT_EQ(s.name.text.substr(0, 2), "Ad");
    EXPECT_EQ(s.name.cursor, 1);
}

// Pad 7 steps from letters to digits to symbols. Digits and symbols are entered at once, without a
// pending state, so each press moves the cursor by one.
TEST_F(RenameTest, SymbolsAndDigits) {
    RenameScreenA& s = open();
    press(s, 7);  // digits
    press(s, 0);
    press(s, 12);
    EXPECT_EQ(s.name.text.substr(0, 3), "01 ");
    EXPECT_EQ(s.name.cursor, 2);
    press(s, 7);  // symbols
    std::array<PadColor, 16> leds{};
    ASSERT_TRUE(s.padLeds(leds, 0));
    // Pads without a symbol are unlit and must type nothing; the cursor still at 2 after all six
    // presses shows it.
    for (int dark : {8, 9, 10, 4, 5, 6}) {
        EXPECT_EQ(leds[static_cast<std::size_t>(dark)], PadColor{}) << dark;
        press(s, dark);
    }
    EXPECT_EQ(s.name.cursor, 2);
    press(s, 13);
    press(s, 14);
    EXPECT_EQ(s.name.text.substr(0, 5), "01#- ");
    EXPECT_EQ(s.name.cursor, 4);
}

TEST_F(RenameTest, DeleteRestoresAPendingLetter) {
    RenameScreenA& s = open();
    press(s, 15);  // nothing to delete at the start
    EXPECT_EQ(s.name.text, std::string(8, ' '));
    press(s, 4);
    press(s, 11);  // next: "P" stays
    press(s, 13);
    EXPECT_EQ(s.name.text.substr(0, 2), "Pa");
    // The first delete only takes back the pending "a" and leaves the cursor in its cell; the
    // second steps back and removes the committed "P".
    press(s, 15);
    EXPECT_EQ(s.name.text.substr(0, 2), "P ");
    EXPECT_EQ(s.name.cursor, 1);
    press(s, 15);
    EXPECT_EQ(s.name.text, std::string(8, ' '));
    EXPECT_EQ(s.name.cursor, 0);
}

// The case key's choice is written for the next start, which types in it again.
TEST_F(RenameTest, TheChosenLetterCaseIsTheNextStartsCase) {
    RenameScreenA& s = open();
    press(s, 3);
    press(s, 3);
    ASSERT_EQ(t9Case(), 2);
    app->stack.pop();
    app.reset();
    // Cleared by hand so that the 2 seen after the restart can only have come from storage.
    t9Case() = 0;
    make(smallProject());
    EXPECT_EQ(t9Case(), 2);
    EXPECT_EQ(app->prefs.textInput.t9Case, 2);
    EXPECT_EQ(storage::readTextInput(storage::textInputPath()).mode, 1) << "the typing mode stays";
}

TEST_F(RenameTest, LightsAndFrames) {
    RenameScreenA& s = open();
    press(s, 9);
    press(s, 11);  // commits: nothing pending, pad 11 just pressed
    std::array<PadColor, 16> leds{};
    // The pressed pad stays bright for 179 ms after the tap and drops to its dim colour at 180.
    clock.advanceMillis(179);
    s.tick();
    s.padLeds(leds, 0);
    EXPECT_EQ(leds[11], (PadColor{0, 90, 255}));
    EXPECT_TRUE(s.animating());
    clock.advanceMillis(1);
    s.tick();
    s.padLeds(leds, 0);
    EXPECT_EQ(leds[11], (PadColor{0, 19, 56}));
    EXPECT_EQ(leds[3], (PadColor{150, 0, 255}));  // the case key is lit unless small letters
    // 179 + 1 + 59 makes 239 ms since the tap, the last moment that still asks for frames; at 240
    // the animation ends.
    clock.advanceMillis(59);
    s.tick();
    EXPECT_TRUE(s.animating());
    clock.advanceMillis(1);
    s.tick();
    EXPECT_FALSE(s.animating());
}

// The encoder moves through the charset, which begins with the blank followed by the letters, and
// stops at both ends: "c" is at 3, so -5 lands on the blank and 100 on the final dash. A character
// not in the set counts as position 0, so "~" turned by 2 gives "b".
TEST_F(RenameTest, EncoderTyping) {
    struct Case {
        char start;
        int turn;
        bool caps;
        char result;
    } const cases[] = {
        {'a', 3, false, 'd'}, {'a', 3, true, 'D'}, {'c', -5, false, ' '}, {'c', 100, false, '-'}, {'~', 2, false, 'b'},
    };
    for (auto const& c : cases) {
        RenameScreenA& s = open(std::string(1, c.start), 4, false);
        // Written straight into the cell, since the constructor would already have replaced "~"
        // with a dash.
        s.name.text[0] = c.start;  // also a character outside the charset
        nameCaps() = c.caps;
        s.encoder(c.turn);
        EXPECT_EQ(s.name.text[0], c.result) << c.start << c.turn;
        EXPECT_EQ(s.name.cursor, 0);
        app->stack.pop();
    }
    RenameScreenA& s = open("a", 4, false);
    nameCaps() = false;
    s.encoder(3);
    // Flipping the case also moves the cursor on by one; step(5) from there stops at 3, the last
    // of the four cells.
    s.flipNameCase();
    EXPECT_EQ(s.name.text[0], 'D');
    EXPECT_EQ(s.name.cursor, 1);
    s.step(5);
    EXPECT_EQ(s.name.cursor, 3);
}

TEST_F(RenameTest, LocalUndoAndRedo) {
    RenameScreenA& s = open("", 8, false);
    for (int i = 0; i < 3; ++i) {
        s.encoder(1 + i);
        s.step(1);
    }
    std::string const typed = s.name.trimmedName();
    ASSERT_EQ(typed.size(), 3u);
    // The argument is false for undo and true for redo. One undo removes the third letter even
    // though step() came after it, so moving the cursor is not an undo step of its own.
    EXPECT_TRUE(s.undoStep(false));
    EXPECT_EQ(s.name.trimmedName(), typed.substr(0, 2));
    EXPECT_TRUE(s.undoStep(true));
    EXPECT_EQ(s.name.trimmedName(), typed);
    s.undoStep(false);
    s.encoder(1);  // a new change empties the redo list
    EXPECT_TRUE(s.redoList.empty());

    for (int i = 0; i < 150; ++i) {
        s.encoder(i % 2 ? 1 : -1);
    }
    EXPECT_LE(s.undoList.size(), RenameScreenA::kMaxUndo);
}

TEST_F(RenameTest, DoItWithCheckAndEmptyNames) {
    RenameScreenA& s = open("   ", 8);
    s.softKey(2, false);
    EXPECT_EQ(app->stack.top(), &s);
    EXPECT_TRUE(accepted.empty());
    s.allowEmpty = true;
    s.softKey(2, false);
    EXPECT_EQ(accepted, (std::vector<std::string>{""}));
    EXPECT_EQ(app->stack.top(), nullptr);

    // The check returns a message to refuse a name and an empty string to let it pass. A refusal
    // keeps the screen on the stack and shows the message in an overlay under the screen's title.
    auto checked = std::make_unique<RenameScreenA>(app->host(), app->host(), "THEME NAME", "Orvelin", [this](std::string const& n) { accepted.push_back(n); }, nameCharset(),
        [](std::string const& n) { return n == "Orvelin" ? std::string("Name already in use.") : std::string(); }, 12);
    RenameScreenA& c = *checked;
    app->stack.push(std::move(checked));
    c.softKey(2, false);
    EXPECT_EQ(app->stack.top(), &c);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "THEME NAME");
    EXPECT_EQ(app->stack.overlay->model.fields.at(0).text, "Name already in use.");
    app->stack.closeOverlay();
    // Cell 7 is the first blank behind the seven letters of "Orvelin", so the name becomes one the
    // check accepts.
    c.name.text[7] = '2';
    c.softKey(2, false);  // the screen is gone when the callback runs
    EXPECT_EQ(accepted.back(), "Orvelin2");
    EXPECT_EQ(app->stack.top(), nullptr);
}

// ERASE on the front panel while the character row shows: one character
// at the cursor goes, with SHIFT the whole name; no erase step opens.
TEST_F(RenameTest, EraseOnThePanelDeletesFromTheName) {
    struct Case {
        bool shift;
        char const* text;
        int cursor;
    } const cases[] = {{false, "Bss     ", 1}, {true, "        ", 0}};
    for (Case const& c : cases) {
        RenameScreenA& s = open("Bass");
        s.name.cursor = 1;
        juce::Image frame(juce::Image::RGB, 320, 240, true);
        {
            juce::Graphics g(frame);
            app->paint(g, 320, 240);
        }
        ASSERT_TRUE(app->ui.screenUi.paintShown.charRow);
        app->setShift(c.shift);
        app->padKeys.onErase();
        app->padKeys.onEraseUp();
        app->setShift(false);
        EXPECT_EQ(s.name.text, c.text) << c.shift;
        EXPECT_EQ(s.name.cursor, c.cursor) << c.shift;
        // Editing the name must leave no entry in the project's undo history.
        EXPECT_TRUE(app->undoHistory().empty()) << c.shift;
        app->stack.pop();
    }
}

// SHIFT tapped alone on the name screen switches the letter case; SHIFT held
// for a pad, PAD BANK or a record start is no tap and leaves it.
TEST_F(RenameTest, ShiftUsedWithAnotherControlKeepsTheLetterCase) {
    struct Case {
        char const* name;
        std::function<void(App&)> whileShift;
        int t9CaseAfter;
    } const cases[] = {
        {"alone", [](App&) {}, 1},
        {"a pad", [](App& a) { a.padKeys.padDown(5, 100, false, 0); a.padKeys.padUp(5, false); }, 0},
        {"PAD BANK", [](App& a) { a.padKeys.onPadBank(); a.onPadBankUp(); }, 0},
        {"REC", [](App& a) { a.play.onSeqRecordButton(); }, 0},
        {"a record start", [](App& a) { a.play.transportRecord(-1, -1); }, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, because the "alone" case leaves the setting at 1.
        t9Case() = 0;
        open("Bass");
        juce::Image frame(juce::Image::RGB, 320, 240, true);
        {
            juce::Graphics g(frame);
            app->paint(g, 320, 240);
        }
        ASSERT_TRUE(app->ui.screenUi.paintShown.charRow);
        app->setShift(true);
        c.whileShift(*app);
        app->setShift(false);
        EXPECT_EQ(t9Case(), c.t9CaseAfter);
        // The record cases can leave the transport running or recording armed, which would carry
        // over into the next case. The loop below pops until nothing is pushed, whatever the
        // control did to the stack.
        app->play.transportStop();
        app->ui.recArmed = false;
        while (app->stack.pushed())
            app->stack.pop();
    }
}

TEST_F(RenameTest, CancelPopsWithoutAName) {
    RenameScreenA& s = open("Bass");
    s.softKey(0, false);
    EXPECT_EQ(app->stack.top(), nullptr);
    EXPECT_TRUE(accepted.empty());
}

TEST(NameHelpers, Table) {
    EXPECT_EQ(numberedName("Track", 7), "Track 07");
    EXPECT_EQ(numberedName("Track", 100), "Track 100");
    EXPECT_TRUE(sameName("Drum Kit", "dRUM kIT"));
    EXPECT_FALSE(sameName("Drum Kit", "Drum Kits"));
    // Notes outside 0 to 127 are clamped, and the octave is n / 12 - 2: 60 gives 5 - 2, hence
    // "C3".
    std::pair<int, char const*> const notes[] = {{0, "C-2"}, {60, "C3"}, {127, "G8"}, {61, "C#3"}, {-5, "C-2"}, {300, "G8"}};
    for (auto const& [n, name] : notes) EXPECT_EQ(noteName(n), name) << n;
    std::string field = "xxxxxx";
    // Only as many cells as the text has are overwritten, so the last two "x" stay; a longer text,
    // as in the next call, is cut and the field keeps its size.
    setNameText(field, "Ab(c", nameCharset());
    EXPECT_EQ(field, "Ab-cxx");
    setNameText(field, "abcdefghij", "");
    EXPECT_EQ(field, "------");
    EXPECT_EQ(nameCharset().size(), 39u);
    EXPECT_EQ(seqTrackCharset(), nameCharset());
}

}  // namespace
}  // namespace orvl::test
