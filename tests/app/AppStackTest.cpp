/*
 * Drives the app's screen stack through its own calls and checks which base screen stands, what is
 * stacked above it and which state is carried along. EditScreen objects take the place of the real
 * screens and write what happens to them into a shared log, so a test can read order as well as
 * outcome. Each test starts on main with the log emptied, then changes base, opens windows or goes
 * back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "app/PanelRoutes.h"
#include "FakeScreens.h"
#include "screens/ActionsScreen.h"

namespace orvl::test {
namespace {

class AppStackTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        for (ScreenId id : {ScreenId(0), ScreenId(3), ScreenId(20), ScreenId(2), ScreenId(7)}) {
            auto s = std::make_unique<EditScreen>(id, &log);
            app->stack.putBase(id, std::move(s));
        }
        mainLinkStandIn(*app).setPadBankFn = [this](int bank) { mainBank = bank; };
        windowsAsEditScreens(*app, &log);
        // Records what openMixer hands over: the page number comes in value, the compressor choice
        // in flag. A mixerPage still at -1 means no call got through.
        app->host().screens().set(ScreenId::mixer, [this](ScreenHost&, OpenArgs const& args) {
            mixerPage = args.value;
            mainComp = args.flag;
        });
        app->goTo(ScreenId::main);
        log.clear();
    }
    // The screens write to log when they are destroyed, and log, a member of this derived fixture,
    // would be gone before the base's app. Releasing app here keeps their pointer valid.
    void TearDown() override { app.reset(); }
    ScreenId baseId() const { return app->stack.base() ? app->stack.base()->id() : ScreenId(-1); }
    std::vector<ScreenId> stackIds() const {
        std::vector<ScreenId> ids;
        for (auto const& s : app->stack.stacked()) ids.push_back(s->id());
        return ids;
    }
    std::vector<std::string> log;
    int mainBank = -1, mixerPage = -1;
    bool mainComp = false;
};

// Main's bank 2 is put aside when sample edit opens and restored when it is left, so the 6 stepped
// to meanwhile is dropped. A savedPadBank of -1 means nothing is put aside.
TEST_F(AppStackTest, SampleEditKeepsThePadBankOfMain) {
    app->ui.padBank = 2;
    app->goTo(ScreenId::sampleEdit);
    app->ui.padBank = 6;  // banks stepped on the sample edit screen
    app->openMixer(MixPage::tracks, false);
    EXPECT_EQ(baseId(), 20);
    EXPECT_EQ(app->stack.prevMode, 3);
    EXPECT_EQ(app->ui.padBank, 2);
    EXPECT_EQ(mainBank, 2);
    EXPECT_EQ(app->ui.screenUi.savedPadBank, -1);
    EXPECT_EQ(mixerPage, 2);
    EXPECT_NE(std::find(log.begin(), log.end(), "padBank 20"), log.end()) << "the mixer is told";

    // Going back leaves prevMode at 0, not at the mixer's 20, so a second call goes on to main
    // instead of bouncing between two screens.
    app->backToPreviousMode();
    EXPECT_EQ(baseId(), 3);
    EXPECT_EQ(app->stack.prevMode, 0);
    app->backToPreviousMode();
    EXPECT_EQ(baseId(), 0) << "prevMode 0 is Main";
}

// A previous mode equal to the one standing would lead nowhere; here both are 2, and main is taken
// instead.
TEST_F(AppStackTest, BackToTheSameModeGoesToMain) {
    app->goTo(ScreenId::programEdit);
    app->stack.prevMode = ScreenId(2);
    app->backToPreviousMode();
    EXPECT_EQ(baseId(), 0);
}

// Besides changing the base, goTo ends sixteen levels and editing, records the mode it left and
// drops the chosen program unless the new screen keeps it: 9 survives sample edit and becomes 0 at
// load sample.
TEST_F(AppStackTest, GoToBookkeeping) {
    app->ui.chosenProgramId = 9;
    app->ui.padUi.sixteenLevels = true;
    app->goTo(ScreenId::sampleEdit);
    EXPECT_EQ(app->ui.chosenProgramId, 9u) << "the program screens keep the pick";
    EXPECT_FALSE(app->ui.padUi.sixteenLevels);
    app->ui.editing = true;
    // A missing id has to be refused before any state is touched: editing stays on, and prevMode
    // stays 0 rather than becoming 3.
    app->goTo(ScreenId::actions);  // no such screen: nothing at all
    EXPECT_TRUE(app->ui.editing);
    EXPECT_EQ(baseId(), 3);
    EXPECT_EQ(app->stack.prevMode, 0);
    app->goTo(ScreenId::loadSample);
    EXPECT_EQ(app->ui.chosenProgramId, 0u);
    EXPECT_EQ(app->stack.prevMode, 3);
    EXPECT_FALSE(app->ui.editing);
    EXPECT_EQ(log.back(), "shown 7");
}

// Each family says which mode its base screens stand in: the SEQUENCE or
// PROGRAM/SAMPLE lights, whether the program picked on the program screens
// stays picked there and whether it plays.
TEST_F(AppStackTest, EachBaseScreenLightsKeepsAndPlaysThePickAsItsModeSays) {
    // keepsPick is what goTo leaves in ui, playsPick what makeParams passes on. Sample edit tells
    // them apart: it keeps 9 but plays 0.
    struct Case {
        ScreenId id;
        bool sampleLight, sequenceLight, keepsPick, playsPick;
    };
    Case const cases[] = {
        {ScreenId::main, false, true, false, false},         {ScreenId::stepEdit, false, true, false, false},
        {ScreenId::gridEdit, false, true, false, false},     {ScreenId::song, false, true, false, false},
        {ScreenId::programEdit, true, false, true, true},    {ScreenId::pluginProgram, true, false, true, true},
        {ScreenId::midiProgram, true, false, true, true},    {ScreenId::sampleEdit, true, false, true, false},
        {ScreenId::mixer, false, false, false, false},       {ScreenId::padPerform, false, false, false, false},
        {ScreenId::settings, false, false, false, false},    {ScreenId::sampleRecord, false, false, false, false},
    };
    for (Case const& c : cases) {
        app->stack.putBase(c.id, std::make_unique<EditScreen>(c.id, &log));
        app->ui.chosenProgramId = 9;
        app->goTo(c.id);
        ASSERT_EQ(baseId(), c.id);
        EXPECT_EQ(app->ui.chosenProgramId == 9, c.keepsPick) << int(c.id);
        // Set again because goTo may just have cleared it; a 0 in the params then comes from the
        // mode, not from that clearing.
        app->ui.chosenProgramId = 9;
        EXPECT_EQ(app->makeParams().chosenProgramId, c.playsPick ? 9u : 0u) << int(c.id);
        PanelSnapshot const lights = lightsSnapshot(*app);
        EXPECT_EQ(lights.sampleBase, c.sampleLight) << int(c.id);
        EXPECT_EQ(lights.sequenceBase, c.sequenceLight) << int(c.id);
    }
}

// Repeated calls leave one tempo window 15 and one 36, while openNextSequence stacks another 33
// each time. A loop window for a missing sequence is not pushed.
TEST_F(AppStackTest, WindowsOpenOnceOrStack) {
    app->openTempoWindow(false);
    app->openTempoWindow(false);
    EXPECT_EQ(stackIds(), (std::vector<ScreenId>{ScreenId(15)}));
    app->openNextSequence();
    app->openNextSequence();
    EXPECT_EQ(stackIds(), (std::vector<ScreenId>{ScreenId(15), ScreenId(33), ScreenId(33)}));
    app->openMetro();
    app->openMetro();
    app->openSequenceLoop();
    EXPECT_EQ(stackIds(), (std::vector<ScreenId>{ScreenId(15), ScreenId(33), ScreenId(33), ScreenId(36), ScreenId(53)}));
    app->ui.currentSequenceId = 999;
    app->clearStack();
    app->openSequenceLoop();
    EXPECT_FALSE(app->stack.pushed()) << "no sequence has that id";
}

// While a modal screen is on top the shortcuts are refused whole: the base stays 0, nothing joins
// 46 and the mixer's opener is not reached.
TEST_F(AppStackTest, ModalScreenHoldsTheShortcuts) {
    auto modal = std::make_unique<EditScreen>(46, &log);
    modal->isModal = true;
    app->stack.push(std::move(modal));
    app->openMixer(MixPage::outputs, true);
    app->openTempoWindow(false);
    EXPECT_EQ(baseId(), 0);
    EXPECT_EQ(stackIds(), (std::vector<ScreenId>{ScreenId(46)}));
    EXPECT_EQ(mixerPage, -1);
    EXPECT_TRUE(app->modalUp());
}

// The screen pushed last goes first, 41 before 40. The exact log also shows that the base is
// neither destroyed nor shown again.
TEST_F(AppStackTest, ClearStackDeletesFromTheTop) {
    app->stack.push(std::make_unique<EditScreen>(40, &log));
    app->stack.push(std::make_unique<EditScreen>(41, &log));
    app->stack.openOverlay(makeConfirm("ASK", "Sure?", "OK"));
    app->ui.editing = true;
    app->clearStack();
    EXPECT_EQ(log, (std::vector<std::string>{"gone 41", "gone 40"}));
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_FALSE(app->ui.editing);
    EXPECT_EQ(baseId(), 0);
}

// The trail a reader of the log follows the screens by: each screen that comes
// on top (kind, class, an action menu's title), each window with its keys and
// its close, and a window's labelled soft keys pressed; nothing when the top stays.
TEST_F(AppStackTest, TheTrailTellsEachScreenThatComesOnTopAndEachWindow) {
    std::vector<std::string> trail;
    // The sink refers to a local vector, so it must be taken off before the test returns, as
    // TearDown destroys the app only afterwards.
    app->stack.trail = [&trail](std::string const& line) { trail.push_back(line); };
    bool confirmed = false;
    // The steps form one session, each starting from the stack the last one left, so their order
    // matters: the pop reveals the action menu only because 99 was pushed above it.
    struct Step {
        char const* what;
        std::function<void()> act;
        std::vector<std::string> lines;
    };
    Step const steps[] = {
        {"a mode key", [&] { app->goTo(ScreenId::sampleEdit); }, {"screen sampleEdit EditScreen"}},
        {"the same mode again", [&] { app->goTo(ScreenId::sampleEdit); }, {}},
        {"a screen pushed", [&] { app->stack.push(std::make_unique<EditScreen>(12, &log)); },
         {"screen projectBrowse EditScreen"}},
        {"an action menu",
         [&] {
             app->stack.push(std::make_unique<ActionsScreenA>(
                 app->host(), makeMessage("SEQUENCE ACTIONS", {}, {"CANCEL", "", "DO IT"}), nullptr));
         },
         {"screen actions ActionsScreenA \"SEQUENCE ACTIONS\""}},
        {"a window",
         [&] {
             app->stack.openOverlay(makeConfirm("NEW PROJECT", "Clear everything?", "DO IT"),
                                    [&](OverlayModel const&, App&) { confirmed = true; });
         },
         {"window \"NEW PROJECT\" keys \"CANCEL\" \"\" \"DO IT\""}},
        {"its DO IT", [&] { app->onSoftKey(2); }, {"key \"DO IT\" in window \"NEW PROJECT\"", "window \"NEW PROJECT\" closed"}},
        {"no window to close", [&] { app->stack.closeOverlay(); }, {}},
        {"a kind with no name", [&] { app->stack.push(std::make_unique<EditScreen>(99, &log)); }, {"screen 99 EditScreen"}},
        {"a pop", [&] { app->stack.pop(); }, {"screen actions ActionsScreenA \"SEQUENCE ACTIONS\""}},
        {"the stack cleared", [&] { app->clearStack(); }, {"screen sampleEdit EditScreen"}},
        {"back to the mode before", [&] { app->backToPreviousMode(); }, {"screen main EditScreen"}},
    };
    for (Step const& step : steps) {
        trail.clear();
        step.act();
        std::vector<std::string> expected;
        for (std::string const& line : step.lines) expected.push_back("[orvelin] trail: " + line + "\n");
        EXPECT_EQ(trail, expected) << step.what;
    }
    EXPECT_TRUE(confirmed) << "DO IT ran the window's action";

    app->stack.trail = nullptr;
    trail.clear();
    app->goTo(ScreenId::mixer);
    EXPECT_TRUE(trail.empty()) << "no trail without a sink";
}

TEST_F(AppStackTest, MixerForTheMainCompressor) {
    app->openMixer(MixPage::pads, true);
    EXPECT_EQ(baseId(), 20);
    EXPECT_TRUE(mainComp);
}

}  // namespace
}  // namespace orvl::test
