// The front panel's events through PanelInput and the App binding to the
// App's handlers and a screen.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "AppFixture.h"
#include "FakeScreens.h"
#include "app/PanelRoutes.h"
#include "platform/Power.h"

namespace orvl::test {
namespace {

McuEvent event(int kind, int id, int value) {
    McuEvent e;
    e.kind = kind;
    e.id = static_cast<std::uint8_t>(id);
    e.value = static_cast<std::uint8_t>(value);
    return e;
}
McuEvent down(int note) { return event(kMcuNoteOn, note, 100); }
McuEvent up(int note) { return event(kMcuNoteOff, note, 0); }

class AppPanelTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        auto s = std::make_unique<EditScreen>(5, &log);
        screen = s.get();
        screen->app = app.get();
        app->stack.putBase(ScreenId(5), std::move(s));
        app->goTo(ScreenId::addProgram);
        windowsAsEditScreens(*app, &log);
        binding = std::make_unique<AppPanel>(*app);
        panel = std::make_unique<PanelInput>(*binding);
        log.clear();
    }
    void TearDown() override {
        panel.reset();
        app.reset();
    }
    std::vector<std::string> log;
    EditScreen* screen = nullptr;
    std::unique_ptr<AppPanel> binding;
    std::unique_ptr<PanelInput> panel;
};

TEST_F(AppPanelTest, ButtonsReachTheScreen) {
    struct Case {
        McuEvent event;
        char const* line;
    };
    Case const cases[] = {
        {down(13), "softKey 1"},       {up(13), "softKeyUp 1"},          {down(54), "step 1"},
        {down(55), "step -1"},         {event(kMcuControl, 100, 127), "cursor -1"},
        {event(kMcuControl, 16, 40), "knob 0 40"},
    };
    for (Case const& c : cases) {
        log.clear();
        panel->dispatch(c.event);
        ASSERT_FALSE(log.empty()) << c.line;
        EXPECT_EQ(log.back(), c.line);
    }
    panel->dispatch(down(49));
    EXPECT_TRUE(screen->shift && app->ui.shiftHeld);
    panel->dispatch(up(49));
    EXPECT_FALSE(screen->shift || app->ui.shiftHeld);
}

TEST_F(AppPanelTest, PushAndATurnWhileHeld) {
    panel->dispatch(down(111));
    EXPECT_TRUE(app->ui.heldKeys.encoderHeld);
    panel->dispatch(up(111));
    EXPECT_FALSE(app->ui.heldKeys.encoderHeld);
    EXPECT_EQ(log.back(), "push");
    EXPECT_TRUE(app->ui.editing);

    log.clear();
    panel->dispatch(down(111));
    panel->dispatch(event(kMcuControl, 100, 1));
    panel->dispatch(up(111));
    EXPECT_EQ(log, (std::vector<std::string>{"heldTurn 1", "encoder 1"})) << "a turned push is no push";
}

TEST_F(AppPanelTest, HoldingTapTempoOpensTheTempoWindowUntilReleased) {
    std::uint32_t const t0 = app->millis();
    panel->dispatch(down(53));
    EXPECT_EQ(heldAction(binding->holds(), t0 + 400), HeldAction::none);
    HeldAction const due = heldAction(binding->holds(), t0 + 500);
    ASSERT_EQ(due, HeldAction::openTempoWindow);
    binding->run(due);
    EXPECT_EQ(app->stack.top()->id(), 15);
    EXPECT_EQ(heldAction(binding->holds(), t0 + 900), HeldAction::none) << "once per hold";
    panel->dispatch(up(53));
    EXPECT_EQ(app->stack.top()->id(), 5);
}

// SEQ held on the Main screen opens Next Sequence and its release closes it;
// LOOP held opens the loop window, and only a short LOOP press toggles the
// loop. Each window opens once per hold.
TEST_F(AppPanelTest, HoldingSeqOrLoopOpensItsWindowOnce) {
    app->stack.putBase(ScreenId::main, std::make_unique<EditScreen>(ScreenId::main, &log));
    app->goTo(ScreenId::main);
    Sequence& s = seq();
    s.bars = 4;
    s.loopStart = 0;
    s.loopEnd = 4;
    s.loop = false;
    struct Case {
        char const* what;
        int note;
        std::uint32_t heldMs;  // how long it is down before the held step runs
        ScreenId whileHeld;     // the top screen then
        ScreenId afterRelease;
        bool loops;             // the sequence's loop flag at the end
    } const cases[] = {
        {"SEQ short", 7, 499, ScreenId::main, ScreenId::main, false},
        {"SEQ held", 7, 500, ScreenId::nextSequence, ScreenId::main, false},
        {"LOOP short", 74, 499, ScreenId::main, ScreenId::main, true},
        {"LOOP held", 74, 500, ScreenId::sequenceLoop, ScreenId::sequenceLoop, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        while (app->stack.pushed())
            app->stack.pop();
        s.loop = false;
        std::uint32_t const t0 = app->millis();
        panel->dispatch(down(c.note));
        clock.advanceMillis(c.heldMs);
        if (HeldAction const a = heldAction(binding->holds(), app->millis()); a != HeldAction::none) {
            binding->run(a);
            EXPECT_EQ(heldAction(binding->holds(), t0 + 5000), HeldAction::none) << "once per hold";
        }
        EXPECT_EQ(app->stack.top()->id(), c.whileHeld);
        panel->dispatch(up(c.note));
        EXPECT_EQ(app->stack.top()->id(), c.afterRelease);
        EXPECT_EQ(s.loop, c.loops);
    }
}

// SHIFT + PAD BANK starts the theme pick at once; held, the pick is only
// tried again while it has not started, and the release ends the hold.
TEST_F(AppPanelTest, ShiftPadBankHeldStartsThePickOnce) {
    panel->dispatch(down(49));
    std::uint32_t const t0 = app->millis();
    panel->dispatch(down(35));
    PanelHolds h = binding->holds();
    EXPECT_TRUE(h.bankHold);
    EXPECT_EQ(h.bankDownAt, t0);
    EXPECT_TRUE(app->ui.themePick.themePicking);
    EXPECT_EQ(heldAction(h, t0 + 500), HeldAction::none) << "already picking";
    {
        App::ReadLock hold(app->locks());
        app->ui.themePick.themePicking = false;  // as when the editor refused the pick
    }
    ASSERT_EQ(heldAction(binding->holds(), t0 + 500), HeldAction::startThemePick);
    binding->run(HeldAction::startThemePick);
    EXPECT_TRUE(app->ui.themePick.themePicking);
    panel->dispatch(up(35));
    panel->dispatch(up(49));
    EXPECT_FALSE(binding->holds().bankHold);
}

class LightsSnapshot : public AppTest {};

// On the Main screen the pads show the armed program's colours, a pad that
// sounds at full level brightest; the buttons' states come from the App.
TEST_F(LightsSnapshot, APadHitOnAColouredPadLightsItFully) {
    SampleAudio audio;
    audio.data.assign(44100, 0.5f);
    app->pool().set(900, std::move(audio));
    Program& kit = project->programs.front();
    kit.pads[0].layers.emplace_back().sample = 900;
    app->prefs.padColors.source = 1;
    app->prefs.padColors.stored = true;
    app->prefs.padColors.universal = true;
    app->prefs.padColors.color = 0x0000FF;
    app->prefs.padColors.hit = 4;     // Dim > Velocity
    app->prefs.padColors.unused = 0;  // pads without audio dark
    app->goTo(ScreenId::main);
    app->play.armTrack(seqId(), 0);
    app->sendParams();
    ASSERT_NE(app->stack.top(), nullptr);
    ASSERT_EQ(app->stack.top()->id(), ScreenId::main);

    PanelSnapshot before = lightsSnapshot(*app);
    EXPECT_TRUE(before.padsDriven);
    EXPECT_EQ(before.pads[0], (PanelRgb{0, 0, 51})) << "a used pad at rest: a fifth of its colour";
    EXPECT_EQ(before.pads[1], PanelRgb{}) << "no audio";

    app->padKeys.padDown(0, 127, false, 0);
    PanelSnapshot const hit = lightsSnapshot(*app);
    EXPECT_EQ(hit.pads[0], (PanelRgb{0, 0, 255}));
    EXPECT_EQ(hit.pads[1], PanelRgb{});
    app->padKeys.padUp(0, false);

    app->onKnobFx();
    app->padKeys.onMuteDown();
    app->padKeys.onMuteUp();
    PanelSnapshot const buttons = lightsSnapshot(*app);
    EXPECT_TRUE(buttons.knobFx);
    EXPECT_EQ(buttons.muteMode, 1);
    EXPECT_EQ(buttons.reverseFlag, 0) << "the selected pad's first layer plays forward";
    EXPECT_EQ(buttons.sequenceLoops, 1);

    // Track mute lights the pads over any screen; out of it, a screen without a
    // pad picture of its own leaves the pads to the panel.
    app->stack.push(std::make_unique<EditScreen>(ScreenId::addProgram));
    EXPECT_TRUE(lightsSnapshot(*app).padsDriven);
    app->ui.padUi.muteMode = 0;
    EXPECT_FALSE(lightsSnapshot(*app).padsDriven);
}

// The light tells whether pads repeat: on while NOTE REPEAT is held and while
// a short press keeps it latched, off where note repeat does not apply.
TEST_F(LightsSnapshot, TheNoteRepeatLightFollowsNoteRepeatHeldOrLatched) {
    app->goTo(ScreenId::main);
    auto lit = [this] { return lightsSnapshot(*app).noteRepeatLit; };
    app->padKeys.onNoteRepeatDown();
    EXPECT_TRUE(lit()) << "held";
    clock.advanceMillis(100);
    app->padKeys.onNoteRepeatUp();
    EXPECT_TRUE(lit()) << "latched by a short press";
    app->stack.push(std::make_unique<EditScreen>(ScreenId::addProgram));
    EXPECT_FALSE(lit()) << "a screen where the pads do not repeat";
    app->stack.pop();
    EXPECT_TRUE(lit());
    app->padKeys.onNoteRepeatDown();
    EXPECT_FALSE(lit()) << "a press while latched ends it";
    app->padKeys.onNoteRepeatUp();
    EXPECT_FALSE(lit());
    app->padKeys.onNoteRepeatDown();
    clock.advanceMillis(300);
    EXPECT_TRUE(lit()) << "held long";
    app->padKeys.onNoteRepeatUp();
    EXPECT_FALSE(lit()) << "a long hold works only while held";
}

TEST_F(AppPanelTest, PowerKeyThenShutDown) {
    std::vector<std::string> journal;
    auto const savedHook = Power::hook();
    auto const savedPre = Power::preShutdown();
    Power::preShutdown() = [&journal] { journal.push_back("preShutdown"); };
    Power::hook() = [&journal] { journal.push_back("powerOff"); };

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    unsigned char r[24] = {};
    std::uint16_t const type = 1, code = 116;
    std::int32_t const value = 1;
    std::memcpy(r + 16, &type, 2);
    std::memcpy(r + 18, &code, 2);
    std::memcpy(r + 20, &value, 4);
    ASSERT_EQ(::write(fds[1], r, 24), 24);
    panel->powerKeyReady(fds[0]);
    ::close(fds[0]);
    ::close(fds[1]);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SHUTDOWN");
    panel->dispatch(down(14));

    Power::hook() = savedHook;
    Power::preShutdown() = savedPre;
    EXPECT_EQ(journal, (std::vector<std::string>{"preShutdown", "powerOff"}));
}

}  // namespace
}  // namespace orvl::test
