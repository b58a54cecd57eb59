// The Main screen driven only through the App's own input calls, as the front
// panel makes them: each key sequence ends in a checked project change that
// SHIFT + step left takes back by the name of the App's undo step. Then the
// frame's and the pad bank's joins into the Main screen's model.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "FakeScreens.h"
#include "Notes.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

// One press on the panel.
struct Key {
    // The kind decides what a and b hold: soft and pad take an index from 0 in a (13 is pad 14),
    // turn takes signed steps, wait takes milliseconds. Only knob uses b, as its value.
    enum Kind { shiftDown, shiftUp, soft, push, turn, pad, knob, wait } kind;
    int a = 0;
    int b = 0;
};

// Holds one App on a small project with the Main screen on top and turns Key lists into the App's
// input calls. These helpers move the clock only for a wait key, so keys without one between them
// share a clock time.
class MainKeysTest : public AppTest {
protected:
    void SetUp() override {
        Project p = smallProject();
        Sequence& s = p.sequences.front();
        s.bars = 8;
        s.loopEnd = 8;
        make(std::move(p));
        ASSERT_NE(app->mainScreen(), nullptr);
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);  // as the program's start shows it
        }
        ASSERT_EQ(app->stack.top(), app->mainScreen());
    }
    MainNav& nav() { return app->mainScreen()->nav; }
    // A new App on a new project for the next case; the old App goes first, as it holds the project.
    void fresh() {
        app.reset();
        SetUp();
    }

    // Soft keys and pads go down and up at once, so they are taps. SHIFT has a key for each way so
    // that it can be held around others.
    void press(Key const& k) {
        switch (k.kind) {
        case Key::shiftDown: app->setShift(true); break;
        case Key::shiftUp: app->setShift(false); break;
        case Key::soft:
            app->onSoftKey(k.a);
            app->onSoftKeyUp(k.a);
            break;
        case Key::push: app->onPush(); break;
        case Key::turn: app->onEncoder(k.a); break;
        case Key::pad:
            app->padKeys.padDown(k.a, 100, false, clock.nowMicros());
            app->padKeys.padUp(k.a, false);
            break;
        case Key::knob: app->onKnob(k.a, 0, k.b); break;
        case Key::wait: clock.advanceMillis(static_cast<std::uint64_t>(k.a)); break;
        }
    }
    void play(std::vector<Key> const& keys) {
        for (Key const& k : keys)
            press(k);
    }
    // SHIFT + step left, and the name the undo notice gives.
    std::string undoByKey() {
        app->setShift(true);
        app->onStep(-1);
        app->setShift(false);
        // With no notice titled Undo the result is empty, which matches no step name, so the
        // comparison fails.
        return app->notice() && app->notice()->title == "Undo" ? app->notice()->text : "";
    }
    // The picture is thrown away. Tests call this for what a frame does besides drawing: it brings
    // a sequence chosen over MIDI into nav and counts how long a pending locate is held.
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
};

using K = Key;
Key const kShift{K::shiftDown}, kUnshift{K::shiftUp}, kPush{K::push};
Key soft(int key) { return {K::soft, key}; }
Key turn(int d) { return {K::turn, d}; }
Key pad(int p) { return {K::pad, p}; }
Key knob(int k, int value) { return {K::knob, k, value}; }
Key wait(int ms) { return {K::wait, ms}; }
// Turns the focused row of a menu by d while editing it.
std::vector<Key> setRow(int d) { return {kPush, turn(d), kPush}; }

std::vector<Key> join(std::vector<std::vector<Key>> parts) {
    std::vector<Key> all;
    for (auto const& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each case gets a new App, arranges its sequence, plays its keys and checks the result. One undo
// per expected step must then give that step's name and lead back to the sequences the case
// started from.
TEST_F(MainKeysTest, KeySequencesChangeTheProjectAndUndoTakesThemBackByName) {
    struct Case {
        char const* what;
        std::function<void()> setUp;
        std::vector<Key> keys;
        std::function<void()> check;
        std::vector<std::string> undoNames;  // newest first
    };
    // The table is built before the first fresh(), so its lambdas may not hold on to parts of a
    // project. They go through this when they run and so find the current case's project.
    Case const cases[] = {
        {"SHIFT + ACTIONS on SEQUENCE, Delete Bars 2 to 2",
         [this] {
             seq().setTempoChange(0, 120);
             // Bar 2 spans ticks 3840 to 7679, so this change lies inside the bar that is deleted.
             seq().setTempoChange(4000, 90);
             seq().loopStart = 2;
             seq().loopEnd = 6;
         },
         join({{kShift, soft(0), kUnshift},
               setRow(1),          // "Delete Bars"
               {turn(1)}, setRow(1),  // First Bar 2
               {turn(1)}, setRow(-6),  // Last Bar 2
               {soft(2)}}),
         [this] {
             EXPECT_EQ(seq().bars, 7);
             ASSERT_EQ(seq().tempo.size(), 2u);
             // Tempo 90 still holds for the bars after the cut, so its change is kept and moves
             // from 4000 to the cut.
             EXPECT_EQ(seq().tempo[1].t, 3840u);
             // The loop counts bars from 0, so its start at 2 lies behind the removed bar, index
             // 1, and both ends move down by one.
             EXPECT_EQ(std::make_pair(seq().loopStart, seq().loopEnd), std::make_pair(1u, 5u));
             EXPECT_EQ(app->stack.top(), app->mainScreen());
         },
         {"Delete Bars"}},
        {"SHIFT + ACTIONS on TRACK, Explode with colour groups tapped",
         [this] {
             Program& kit = *project->findProgram(seq().tracks[0].program);
             Sample& kick = project->samples.emplace_back();
             kick.id = project->newId();
             kick.name = "Kick_01";
             kit.pads[0].layers.emplace_back().sample = kick.id;
             for (int p : {0, 1, 4})
                 seq().tracks[0].events.push_back(noteAt(0, p, 0));
         },
         join({{turn(2), kShift, soft(0), kUnshift},  // the focus to TRACK, then its actions
               setRow(2),                              // "Explode"
               {pad(1), pad(4), soft(2)}}),
         [this] {
             // Two tracks are added to the first two: pads 1 and 4 were tapped into one group, and
             // the untapped pad 0 gets its own. Pad 0 reads A01 and pad 4 A05, and the underscore
             // of Kick_01 becomes a hyphen.
             ASSERT_EQ(seq().tracks.size(), 4u);
             EXPECT_EQ(seq().tracks[2].name, "A01 Kick-01");
             EXPECT_EQ(seq().tracks[3].name, "A02 A05");
         },
         {"Explode"}},
        {"ADD TRACK, a double push into track edit, MIDI OUT and LENGTH",
         {},
         join({{turn(2), soft(2), kPush, kPush},  // ADD TRACK, then the double push on TRACK
               setRow(1),                         // MIDI OUT: TRS to USB
               {turn(3)}, setRow(1)}),            // LENGTH: one beat of its own
         [this] {
             ASSERT_EQ(seq().tracks.size(), 3u);
             EXPECT_EQ(app->ui.currentTrack, 2);
             ASSERT_NE(app->stack.top(), nullptr);
             // The track edit screen is still on top, so the undo keys that follow are pressed
             // there and not on Main.
             EXPECT_EQ(app->stack.top()->id(), 41);
             Track const& added = seq().tracks[2];
             EXPECT_EQ(added.midiPort, 2);
             EXPECT_FALSE(added.lenFollows);
             EXPECT_EQ(added.len, 960u);
         },
         {"Edit Track", "Edit Track", "Edit Sequence"}},
        {"SHIFT + pad 14, the grid row to 1/16, DO IT",
         [this] {
             seq().bars = 1;
             seq().loopEnd = 1;
             nav().timeCorrect = 1;  // 1/8: the window's row is turned to 1/16
             int n = 0;
             for (std::uint32_t tick : {130u, 110u, 3830u})
                 seq().tracks[0].events.push_back(noteAt(tick, n++, 0));
         },
         join({{kShift, pad(13), kUnshift}, setRow(2), {soft(2)}}),
         [this] {
             // Keyed by the pad number, which n++ made unique, because two notes end on tick 0.
             // With 240 ticks to a step, 130 is past the half at 120 and goes up to 240, while 110
             // goes down to 0.
             std::map<int, std::uint32_t> tickOf;
             for (NoteEvent const& e : seq().tracks[0].events)
                 tickOf[e.n] = e.t;
             // 130, 110 and 3830, whose step at the end wraps to the start
             EXPECT_EQ(tickOf, (std::map<int, std::uint32_t>{{0, 240}, {1, 0}, {2, 0}}));
             EXPECT_EQ(nav().timeCorrect, 3);
             EXPECT_FALSE(app->stack.overlay);
         },
         {"Time Correct"}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // The ADD TRACK case has no setUp, and calling an empty std::function throws.
        if (c.setUp)
            c.setUp();
        // Copied after setUp, so the undo steps have to lead back to the arranged state, not to
        // the plain project.
        auto const before = project->sequences;
        play(c.keys);
        c.check();
        for (std::string const& name : c.undoNames)
            EXPECT_EQ(undoByKey(), name);
        EXPECT_EQ(project->sequences, before);
    }
}

// The turn to 3/4 cuts the bar to 2880 ticks and drops the note at 3000. A second turn in the same
// gesture works from the copy kept at its start, so the note returns; a new gesture starts from
// the shortened bar and the note stays lost.
TEST_F(MainKeysTest, TimeSigKnobSweepStartsFromItsCopyWithinOneAndAHalfSeconds) {
    struct Case {
        char const* what;
        std::vector<Key> between;
        std::size_t notesAfter;
    } const cases[] = {
        {"1.5 s apart: the bar comes back with its note", {wait(1500)}, 1},
        {"2 s apart: a new gesture", {wait(2000)}, 0},
        {"an edit between: a new gesture", {wait(100), turn(2), soft(2), turn(-2)}, 0},  // ADD TRACK
    };
    // The third case waits only 100 ms, so it is the added track that ends the gesture. Its
    // turn(-2) takes the focus back before the knob moves again.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        seq().bars = 1;
        seq().loopEnd = 1;
        seq().tracks[0].events.push_back(noteAt(3000, 1, 0));  // past the end of a 3/4 bar
        // Value 4 gives numerator 3 and value 6 below gives 4, which fits value / 2 + 1.
        play({kShift, knob(1, 2 * 2), kUnshift});  // 3/4
        EXPECT_EQ(seq().num, 3);
        EXPECT_TRUE(seq().tracks[0].events.empty());
        play(c.between);
        play({kShift, knob(1, 3 * 2), kUnshift});  // 4/4
        EXPECT_EQ(seq().num, 4);
        EXPECT_EQ(seq().tracks[0].events.size(), c.notesAfter);
    }
}

TEST_F(MainKeysTest, AMidiProgramChangeSelectsASequenceWithItsFirstTrack) {
    project->addSequence("Two").tracks.emplace_back().id = project->newId();
    {
        App::Lock edit(app->locks());
        app->prefs.midiConfig.programChange = 1;
    }
    app->sendParams();
    // Starts on the second track, so that selecting sequence 0 again by mistake would show as a
    // jump to track 0.
    nav().select(0, 1);
    struct Case {
        std::uint8_t program;
        int seqIndex, track;
    } const cases[] = {{5, 0, 1}, {0, 0, 1}, {1, 1, 0}};  // past the end and the current one change nothing
    // The cases share one App, and the first two must leave sequence 0 and track 1 alone, so the
    // one that moves comes last.
    for (Case const& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.program));
        std::uint8_t const change[] = {0xC0, c.program};
        app->engine().pushMidiIn(1, change, 2, clock.nowMicros());
        app->engine().advance(256, 48000);
        frame();
        EXPECT_EQ(nav().seqIndex, c.seqIndex);
        EXPECT_EQ(nav().trackIndex, c.track);
        EXPECT_EQ(app->ui.currentSequenceId, project->sequences[static_cast<std::size_t>(c.seqIndex)].id);
        EXPECT_EQ(app->ui.currentTrack, c.track);
    }
}

// The test itself calls advance() and writeStatus(), and so decides when the engine moves and when
// its position is reported.
TEST_F(MainKeysTest, NowHoldsItsStepUntilTheEngineReportsTheLocate) {
    app->startAsyncEngine();
    app->engine().advance(256, 48000);
    app->engine().writeStatus();
    play({turn(1), kPush, turn(1), kPush});  // NOW one 1/16 step on
    EXPECT_EQ(nav().cursorTick, 240u);
    EXPECT_EQ(app->ui.screenUi.pendingLocate, 240);
    // Sixty frames are still within the hold; the 61st, in the second half of the test, gives up.
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_EQ(nav().cursorTick, 240u) << "the engine has not moved yet";
    app->engine().advance(256, 48000);  // the locate runs and the status reports it
    app->engine().writeStatus();
    frame();
    EXPECT_EQ(app->ui.screenUi.pendingLocate, -1);
    EXPECT_EQ(nav().cursorTick, 240u);
    EXPECT_EQ(nav().stepCount, 1);

    play({kPush, turn(1), kPush});  // NOW another step on; the engine never gets there
    EXPECT_EQ(nav().cursorTick, 480u);
    for (int i = 0; i < 61; ++i)
        frame();
    EXPECT_EQ(app->ui.screenUi.pendingLocate, -1) << "given up after 60 frames";
    EXPECT_EQ(nav().cursorTick, 240u) << "the engine's position shows";
    EXPECT_EQ(nav().stepCount, 1);
}

TEST_F(MainKeysTest, PadBankReachesTheMainScreensCopy) {
    app->padKeys.onPadBank();
    app->onPadBankUp();
    app->padKeys.onPadBank();
    app->onPadBankUp();
    EXPECT_EQ(app->ui.padBank, 2);
    EXPECT_EQ(nav().padBank, 2);
    play({pad(3)});
    EXPECT_EQ(nav().currentPad, 2 * 16 + 3);
    // Six more presses from bank 2 make 8, which wraps to 0: eight banks of 16 pads. No release is
    // sent between them, and each press still counts.
    for (int i = 0; i < 6; ++i)
        app->padKeys.onPadBank();
    EXPECT_EQ(nav().padBank, 0) << "H wraps to A";
}

TEST_F(MainKeysTest, ShiftPadsOpenTimeCorrectAndTheMixerOutputs) {
    app->stack.putBase(ScreenId(20), std::make_unique<EditScreen>(20));
    std::vector<MixPage> shown;
    // Records the page asked for in place of the mixer's own opener. It holds shown by reference,
    // so it must not be called after the test body ends.
    app->host().screens().set(ScreenId::mixer, [&shown](ScreenHost&, OpenArgs const& args) {
        EXPECT_FALSE(args.flag);
        shown.push_back(static_cast<MixPage>(args.value));
    });
    play({kShift, pad(13), kUnshift});
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "TIME CORRECT");
    play({soft(0)});  // CANCEL
    EXPECT_FALSE(app->stack.overlay);
    play({kShift, pad(4), kUnshift});
    ASSERT_NE(app->stack.top(), nullptr);
    EXPECT_EQ(app->stack.top()->id(), 20);
    EXPECT_EQ(shown, std::vector<MixPage>{MixPage::outputs});
}

}  // namespace
}  // namespace orvl::test
