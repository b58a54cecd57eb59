/*
 * Feeds text key tokens to KeyScript and checks them at three depths. The first tests call its
 * static parsers on plain strings. The next gives the script a recording panel and recording extra
 * calls, so the result can be compared as lines of text without an App. The rest run tokens on a
 * real App through run(), either reading its state directly or comparing it with a second App
 * driven by panel events. KeyScript and the App keep state between tokens, so the order of rows in
 * the longer tables matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../platform/RecordingPanelApp.h"
#include "AppFixture.h"
#include "FakeScreens.h"
#include "app/KeyScript.h"
#include "app/PanelRoutes.h"

namespace orvl::test {
namespace {

using Form = KeyToken::Form;

// Runs a token on the App as the remote's key job does.
bool run(KeyScript& script, App& app, std::string const& token) {
    // Both adapters are built anew for each token, so whatever spans tokens, such as a held
    // encoder or a knob position, has to live in the App or the KeyScript. The result tells
    // whether the token was known, not whether it changed anything.
    AppPanel panel(app);
    AppScriptCalls calls(app);
    return script.one(panel, calls, token);
}

// A missing velocity reads as 100 and a given one is held to 1..127, so "5:0" gives 1 and "5:300"
// gives 127. A pad that is missing or not a number reads as 0, and the velocity after the colon
// still counts.
TEST(KeyScriptArgs, PadArgsReadsPadAndClampedVelocity) {
    struct Case {
        char const* text;
        int pad, velocity;
    } const cases[] = {
        {"5:90", 5, 90}, {"5", 5, 100}, {"5:0", 5, 1}, {"5:300", 5, 127}, {"", 0, 100}, {":64", 0, 64}, {"x:9", 0, 9},
    };
    for (Case const& c : cases) {
        // No row expects -1, so an argument that padArgs leaves unset fails the check.
        int pad = -1, velocity = -1;
        KeyScript::padArgs(c.text, pad, velocity);
        EXPECT_EQ(pad, c.pad) << c.text;
        EXPECT_EQ(velocity, c.velocity) << c.text;
    }
}

// Pads outside 1..16 are refused, while a slider value too high is clamped: "pad17" is no token
// but "sl999" is 127. Knobs go from k0 to k2. Text after the operator that is no number reads as
// 0, as in "k1+x", but nothing at all after it, as in "k0+", makes the token invalid. A knob's
// number is not clamped here, so "k2= -5" keeps its -5.
TEST(KeyScriptArgs, TokensAndWhatIsNotOne) {
    struct Case {
        char const* token;
        Form form;
        int value, velocity, knob;
        char op;
    } const cases[] = {
        {"sample", Form::word, 0, 100, 0, 0},
        {"sselect", Form::word, 0, 100, 0, 0},
        {"f1d", Form::word, 0, 100, 0, 0},
        {"pad5:90", Form::pad, 5, 90, 0, 0},
        {"paddown16", Form::padDown, 16, 100, 0, 0},
        {"padup1:0", Form::padUp, 1, 1, 0, 0},
        {"pad17", Form::none, 0, 100, 0, 0},
        {"pad0", Form::none, 0, 100, 0, 0},
        {"sl64", Form::slider, 64, 100, 0, 0},
        {"sl999", Form::slider, 127, 100, 0, 0},
        {"slx", Form::none, 0, 100, 0, 0},
        {"k0+10", Form::knob, 10, 100, 0, '+'},
        {"k1+x", Form::knob, 0, 100, 1, '+'},
        {"k2= -5", Form::knob, -5, 100, 2, '='},
        {"k3+1", Form::none, 0, 100, 0, 0},
        {"k0+", Form::none, 0, 100, 0, 0},
        {"f4", Form::none, 0, 100, 0, 0},
        {"f1x", Form::none, 0, 100, 0, 0},
        {"samples", Form::none, 0, 100, 0, 0},
        {"", Form::none, 0, 100, 0, 0},
    };
    for (Case const& c : cases) {
        KeyToken const k = KeyScript::parse(c.token);
        EXPECT_EQ(k.form, c.form) << c.token;
        // For words and refused tokens the form is the whole result checked; the other columns of
        // those rows are fillers.
        if (k.form == Form::none || k.form == Form::word)
            continue;
        EXPECT_EQ(k.value, c.value) << c.token;
        EXPECT_EQ(k.velocity, c.velocity) << c.token;
        EXPECT_EQ(k.knob, c.knob) << c.token;
        EXPECT_EQ(k.op, c.op) << c.token;
    }
}

// The sum is clamped after it is worked out: 74 - 100 is -26 and becomes 0, and a set to 200
// becomes 127.
TEST(KeyScriptArgs, KnobTargetsClampToTheRange) {
    EXPECT_EQ(KeyScript::knobTarget(64, '+', 10), 74);
    EXPECT_EQ(KeyScript::knobTarget(74, '-', 100), 0);
    EXPECT_EQ(KeyScript::knobTarget(0, '=', 200), 127);
    EXPECT_EQ(KeyScript::knobTarget(64, '+', 0), 64);
}

// The calls a script makes beyond the panel's, as lines of text.
class RecordingScriptCalls final : public ScriptCalls {
public:
    void back() override { calls.push_back("back"); }
    void openTempo() override { calls.push_back("tempo"); }
    void openSavePick() override { calls.push_back("savePick"); }
    // A fixed time that the calls test finds again in the panel's pushDownAt.
    std::uint32_t millis() override { return 4321; }
    std::vector<std::string> calls;
};

// A script needs no App: every token is the panel's calls, or one of the few it has beyond them.
TEST(KeyScriptCalls, TokensAreThePanelsCalls) {
    using Lines = std::vector<std::string>;
    // The panel's calls and the extra ones are listed apart, so a token that goes to the wrong one
    // of the two fails. Numbers in tokens count pads from 1 and the calls count from 0: "pad16:7"
    // is pad 15 at velocity 7, down and then up.
    struct Case {
        char const* token;
        Lines panel;
        Lines extra;
    } const cases[] = {
        {"bank", {"onPadBank(0)", "onPadBankUp(0)"}, {}},
        {"sequp", {"onSeqUp(0)"}, {}},
        {"f2", {"onSoftKey(1)", "onSoftKeyUp(1)"}, {}},
        {"f3u", {"onSoftKeyUp(2)"}, {}},
        {"minus", {"onStep(-1)"}, {}},
        {"shifton", {"setShift(1)"}, {}},
        {"shiftoff", {"setShift(0)"}, {}},
        {"srec", {"onSampleRecordButton(0)"}, {}},
        {"sample", {"onSampleButton(0)"}, {}},
        {"levels", {"onSixteenLevels(0)"}, {}},
        {"lenter", {"onPushLong(0)"}, {}},
        {"encdown", {}, {}},
        {"encup", {"onPush(0)"}, {}},
        {"down", {"onEncoder(-1)"}, {}},
        {"sl90", {"onKnob(3,0,90)"}, {}},
        {"k2-4", {"onKnob(2,-4,60)"}, {}},
        {"pad16:7", {"padDown(15,7,slow,0)", "padUp(15,slow)"}, {}},
        {"back", {}, {"back"}},
        {"tempo", {}, {"tempo"}},
        {"ssave", {}, {"savePick"}},
        {"nothing", {}, {}},
    };
    // One script serves the whole table, so rows build on those before: "encdown" comes ahead of
    // "encup", and "k2-4" reports 60 because knob 2 still stands at its starting 64.
    KeyScript script;
    RecordingPanelApp panel;
    RecordingScriptCalls extra;
    for (Case const& c : cases) {
        script.one(panel, extra, c.token);
        EXPECT_EQ(panel.take(), c.panel) << c.token;
        EXPECT_EQ(extra.calls, c.extra) << c.token;
        // Emptied by hand so that the next row sees just its own extra calls.
        extra.calls.clear();
    }
    // The push held from "encdown" was timed on the script's clock.
    EXPECT_EQ(panel.pushDownAt, 4321u);
}

// A screen that stays up, as a running disk job does.
class ModalScreen final : public IScreen {
public:
    explicit ModalScreen(bool modal) : modal_(modal) {}
    ScreenId id() const override { return ScreenId(90); }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    bool modal() const override { return modal_; }

private:
    bool modal_;
};

class KeyScriptRun : public AppTest {
protected:
    KeyScript script;
};

TEST_F(KeyScriptRun, BackLeavesAModalScreenAlone) {
    app->stack.push(std::make_unique<ModalScreen>(false));
    app->stack.push(std::make_unique<ModalScreen>(true));
    // True although nothing closes: the token is known, and the modal screen on top keeps both
    // screens in place.
    EXPECT_TRUE(run(script, *app, "back"));
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    // Leaves the screen that is not modal on top, which "back" can then close.
    app->stack.dropStacked(1);
    EXPECT_TRUE(run(script, *app, "back"));
    EXPECT_FALSE(app->stack.pushed());
}

TEST_F(KeyScriptRun, ShiftAndEncoderHoldWords) {
    EXPECT_TRUE(run(script, *app, "shifton"));
    EXPECT_TRUE(app->ui.shiftHeld);
    EXPECT_TRUE(run(script, *app, "shiftoff"));
    EXPECT_FALSE(app->ui.shiftHeld);
    // Set beforehand to show that a new press clears the mark a former turn left.
    app->ui.heldKeys.pushTurned = true;
    EXPECT_TRUE(run(script, *app, "encdown"));
    EXPECT_TRUE(app->ui.heldKeys.encoderHeld);
    EXPECT_FALSE(app->ui.heldKeys.pushTurned);
    EXPECT_FALSE(run(script, *app, "nonsense"));
}

TEST_F(KeyScriptRun, ATurnWhileHeldTakesThePlaceOfThePush) {
    // Its encoder does nothing, so the turn leaves its trace in the held-key state alone.
    app->stack.push(std::make_unique<ModalScreen>(false));
    EXPECT_TRUE(run(script, *app, "encdown"));
    EXPECT_TRUE(run(script, *app, "up"));
    EXPECT_TRUE(app->ui.heldKeys.pushTurned);
    // The release clears the turned mark as well as the hold, so the next press starts afresh.
    EXPECT_TRUE(run(script, *app, "encup"));
    EXPECT_FALSE(app->ui.heldKeys.encoderHeld);
    EXPECT_FALSE(app->ui.heldKeys.pushTurned);
}

// One App with a recording screen, driven either by key tokens or by the
// front panel's own events.
struct Driven {
    // The App's screens keep a pointer to log and the sample-select opener captures this, so a
    // Driven must stay where it was made.
    explicit Driven(ManualClock& clock) : project(smallProject()), app(project, clock), binding(app), panel(binding) {
        auto base = std::make_unique<EditScreen>(5, &log);
        // Its app pointer is set before the move below, after which base is empty.
        base->app = &app;
        app.stack.putBase(ScreenId(5), std::move(base));
        app.stack.putBase(ScreenId::main, std::make_unique<EditScreen>(ScreenId::main, &log));
        app.goTo(ScreenId::addProgram);
        windowsAsEditScreens(app, &log);
        app.host().screens().set(ScreenId::sampleSelect, [this](ScreenHost& host, OpenArgs const&) {
            host.pushScreen(std::make_unique<EditScreen>(ScreenId::sampleSelect, &log));
        });
        // Drops the lines written while setting up, so the first state() starts from an empty log.
        log.clear();
    }
    // What the App shows and holds after an input.
    std::string state() {
        // Held until the return, so the fields are read as one consistent state.
        App::ReadLock hold(app.locks());
        Sequence const& s = project.sequences.front();
        std::ostringstream o;
        o << "top " << int(app.stack.top() ? app.stack.top()->id() : ScreenId(-1)) << " overlay "
          << (app.stack.overlay ? app.stack.overlay->model.title : "-") << " shift " << app.ui.shiftHeld << " bank " << app.ui.padBank
          << " mute " << app.ui.padUi.muteMode << " erase " << app.ui.padUi.eraseHeld << " repeat " << app.ui.padUi.noteRepeatOn
          << app.ui.heldKeys.noteRepeatHeld << " tap " << app.ui.tapTempo.tapHeld << " knobfx " << app.ui.qlinkMode << " levels "
          << app.ui.padUi.sixteenLevels << " loop " << s.loop << app.ui.padUi.loopHeld << " seq " << app.ui.padUi.seqHeldOnMain << " transport "
          << app.status().state << " armed " << app.ui.recArmed << " bpm " << project.bpm << " | ";
        for (std::string const& line : log)
            o << line << "; ";
        log.clear();
        return o.str();
    }
    std::vector<std::string> log;  // first: the screens write to it as the App goes
    // Members are built in the order declared, and each from here on takes the one before it: the
    // App the project, the binding the App, the panel the binding.
    Project project;
    App app;
    AppPanel binding;
    PanelInput panel;
};

McuEvent note(int id, bool press) {
    McuEvent e;
    e.kind = press ? kMcuNoteOn : kMcuNoteOff;
    e.id = static_cast<std::uint8_t>(id);
    e.value = press ? 100 : 0;
    return e;
}
// The value travels as an unsigned byte, so the table below sends one encoder step down as 127
// rather than -1.
McuEvent control(int id, int value) {
    McuEvent e;
    e.kind = kMcuControl;
    e.id = static_cast<std::uint8_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    return e;
}

// Each token does what its control on the panel does: the same calls reach
// the screen and the App ends in the same state, token after token.
TEST(KeyScriptPanel, EveryControlTokenActsAsTheControlItNames) {
    TempRoots roots;
    // Neither clock is moved during the test, so time cannot make the two Apps differ.
    ManualClock clockA, clockB;
    Driven byToken(clockA), byPanel(clockB);
    KeyScript script;
    auto press = [](int n) { return std::vector<McuEvent>{note(n, true), note(n, false)}; };
    auto down = [](int n) { return std::vector<McuEvent>{note(n, true)}; };
    auto up = [](int n) { return std::vector<McuEvent>{note(n, false)}; };
    struct Case {
        char const* token;
        std::vector<McuEvent> events;
    };
    // The rows run in order on the same two Apps. "f1" comes a second time between "shifton" and
    // "shiftoff" to try it under SHIFT, and "levels", "knobfx" and "rec" come twice so the second
    // press meets the state the first left.
    Case const cases[] = {
        {"f1", press(12)},      {"f2d", down(13)},     {"f2u", up(13)},       {"f3", press(14)},
        {"plus", down(54)},     {"minus", down(55)},   {"up", {control(100, 1)}},
        {"down", {control(100, 127)}},                 {"push", press(111)},  {"enter", press(111)},
        {"encdown", down(111)}, {"encup", up(111)},    {"shifton", down(49)}, {"f1", press(12)},
        {"shiftoff", up(49)},   {"bank", press(35)},   {"bankdown", down(35)}, {"bankup", up(35)},
        {"tap", press(53)},     {"tapdown", down(53)}, {"tapup", up(53)},     {"mute", press(43)},
        {"mutedown", down(43)}, {"muteup", up(43)},    {"noterepeat", press(11)}, {"nrdown", down(11)},
        {"nrup", up(11)},       {"erasedown", down(9)}, {"eraseup", up(9)},   {"erase", press(9)},
        {"loop", press(74)},    {"loopdown", down(74)}, {"loopup", up(74)},   {"levels", down(40)},
        {"levels", down(40)},   {"knobfx", down(0)},   {"knobfx", down(0)},   {"padfx", down(1)},
        {"chop", down(75)},     {"rec", down(80)},     {"rec", down(80)},     {"play", down(82)},
        {"stop", down(81)},     {"seq", press(7)},     {"seqdown", down(7)},  {"sequp", up(7)},
        {"sl64", {control(20, 64)}}, {"sselect", press(36)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.token);
        EXPECT_TRUE(run(script, byToken.app, c.token));
        byPanel.panel.dispatch(c.events);
        EXPECT_EQ(byToken.state(), byPanel.state());
    }
}

// The tokens with arguments and the words that open screens.
TEST(KeyScriptPanel, KnobsPadsAndTheScreenWords) {
    TempRoots roots;
    ManualClock clock;
    Driven d(clock);
    KeyScript script;
    struct Case {
        char const* token;
        bool known;
        char const* heard;  // the screen's line, empty for none
    } const cases[] = {
        {"k0+10", true, "knob 0 74; "},  {"k0-100", true, "knob 0 0; "}, {"k1=20", true, "knob 1 20; "},
        {"lenter", true, "pushLong; "},  {"sample", true, ""},           {"srec", true, ""},
        {"ssave", true, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.token);
        // Called for its side effect of emptying the log, so the row hears its own lines.
        d.state();
        EXPECT_EQ(run(script, d.app, c.token), c.known);
        std::string const after = d.state();
        // The screen's lines follow the separator, which is three characters long.
        EXPECT_EQ(after.substr(after.find(" | ") + 3), c.heard);
    }
    // No row names knob 2, so it keeps its starting 64.
    EXPECT_EQ(script.knobs, (std::array<int, 3>{0, 20, 64}));

    EXPECT_TRUE(run(script, d.app, "sselect"));
    EXPECT_EQ(d.app.stack.top()->id(), ScreenId::sampleSelect);

    EXPECT_TRUE(run(script, d.app, "tempo"));
    EXPECT_EQ(d.app.stack.top()->id(), ScreenId::tempo);
    EXPECT_TRUE(run(script, d.app, "power"));
    // The next check reads the overlay, so the test must stop here if there is none.
    ASSERT_TRUE(d.app.stack.overlay.has_value());
    EXPECT_EQ(d.app.stack.overlay->model.title, "SHUTDOWN");
    d.app.stack.closeOverlay();

    EXPECT_TRUE(run(script, d.app, "paddown5:90"));
    EXPECT_EQ(d.app.ui.padUi.lastVelocity, 90);
    EXPECT_EQ(d.app.ui.padUi.padsHeld, 1);
    EXPECT_TRUE(run(script, d.app, "padup5"));
    EXPECT_EQ(d.app.ui.padUi.padsHeld, 0);
    // Velocity 0 is raised to 1, and the one token both presses and releases, so no pad stays
    // held.
    EXPECT_TRUE(run(script, d.app, "pad3:0"));
    EXPECT_EQ(d.app.ui.padUi.lastVelocity, 1);
    EXPECT_EQ(d.app.ui.padUi.padsHeld, 0);
    EXPECT_FALSE(run(script, d.app, "pad17"));
}

}  // namespace
}  // namespace orvl::test
