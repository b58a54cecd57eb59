// Program mode driven through the App's own input calls on the test clock:
// each key sequence ends in a checked program change that SHIFT + step left
// takes back by the name of the App's undo step. Then the App's joins into
// the screen: opening it, the trigger-mode shortcut, the reverse target and
// the lights, the chosen program in the engine's parameters.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/program/Install.h"
#include "platform/PanelLights.h"
#include "app/PanelRoutes.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl::test {
namespace {

class ProgramModeKeysTest : public PanelKeys {
protected:
    void SetUp() override {
        Project p = smallProject();
        Program& kit = p.programs.back();
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = "Break";
        s.frames = 88200;
        for (std::uint64_t at : {0, 22050, 44100, 66150})
            s.slices.push_back(at);
        for (int pad : {0, 1, 2, 3})
            kit.pads[static_cast<std::size_t>(pad)].layers.emplace_back().sample = s.id;
        Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
        keys.keygroups.push_back(Keygroup{});
        make(std::move(p));
        app->prefs.takeoverModes = {2, 2, 2};  // Instant: each knob move applies as it comes
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);
        }
        frame();
    }
    void fresh() {
        app.reset();
        SetUp();
    }
    Program& kit() { return *project->findProgram(seq().tracks[0].program); }
    Program& keys() { return project->programs.back(); }
    ProgramModeScreenA& screen() { return *app->programScreen(); }
    ProgramModeNav& nav() { return screen().nav; }
    // The Main screen's PROGRAM field and a double push on it.
    void intoProgramMode() {
        turn(3);
        push();
        push();
        ASSERT_EQ(base(), ScreenId::programEdit);
    }
    std::string undoByKey() {
        shift(true);
        step(-1);
        shift(false);
        return app->notice() && app->notice()->title == "Undo" ? app->notice()->text : "";
    }
};

TEST_F(ProgramModeKeysTest, KeySequencesEditTheProgramAndUndoTakesThemBack) {
    struct Case {
        char const* what;
        std::function<void()> setUp;
        std::function<void()> keys;
        std::function<void()> check;
        char const* undoName;
    };
    Case const cases[] = {
        {"the slice cell edited by a push and a turn",
         {},
         [this] {
             turn(1);  // not editing: the focus down to layer 1's slice cell
             push();
             turn(2);  // one step per turn, whatever its size
         },
         [this] { EXPECT_EQ(kit().pads[0].layers[0].sliceN, 0); },
         "Edit Program"},
        {"ALL PADS, taps take fourteen pads out, then the TUNE knob",
         {},
         [this] {
             shiftSoft(2);
             for (int p = 2; p < 16; ++p)
                 hit(p);
             knob(0, 127);
         },
         [this] {
             EXPECT_EQ(kit().pads[0].layers[0].semitone, 36);
             EXPECT_EQ(kit().pads[1].layers[0].semitone, 36);
             EXPECT_EQ(kit().pads[2].layers[0].semitone, 0);
         },
         "Edit Program"},
        {"MUTE TARGET from four pads, a fifth refused",
         {},
         [this] {
             soft(1);  // GLOBAL, first group: SAMPLES; again: WARP ... back to GLOBAL
             while (nav().tab != PTab::Global)
                 soft(1);
             turn(2);
             push();
             for (int p : {4, 5, 6, 7, 8})
                 hit(p);
         },
         [this] { EXPECT_EQ(kit().pads[0].cuts, (std::array<std::int16_t, 4>{4, 5, 6, 7})); },
         "Edit Program"},
        {"+ Add Keygroup on KEYS",
         [this] { seq().tracks[0].program = keys().id; },
         [this] {
             soft(0);  // the program side: KEYS
             ASSERT_EQ(nav().tab, PTab::Keys);
             turn(1);
             push();
         },
         [this] {
             ASSERT_EQ(keys().keygroups.size(), 2u);
             EXPECT_EQ(keys().keygroups[1].lo, 127);
         },
         "Edit Program"},
        {"ERASE on a keygroup of two",
         [this] {
             keys().keygroups.push_back(Keygroup{});
             seq().tracks[0].program = keys().id;
         },
         [this] {
             soft(0);
             erase();
         },
         [this] { EXPECT_EQ(keys().keygroups.size(), 1u); },
         "Erase"},
        {"SHIFT + CHOP on ALL PADS",
         [this] { kit().pads[1].trig = 2; },
         [this] {
             shiftSoft(2);
             for (int p = 2; p < 16; ++p)
                 hit(p);
             shift(true);
             app->padKeys.onChopButton();
             shift(false);
         },
         [this] {
             EXPECT_EQ(kit().pads[0].trig, 1);
             EXPECT_EQ(kit().pads[1].trig, 1);
             EXPECT_EQ(kit().pads[2].trig, 0);
             ASSERT_TRUE(app->notice());
             EXPECT_EQ(app->notice()->text, "114 pads Note Off");
         },
         "Sample Play"},
        {"SHIFT + LOOP reverses the focused layer",
         [this] { kit().pads[0].layers.emplace_back().sample = kit().pads[0].layers[0].sample; },
         [this] {
             turn(2);  // layer 2's sample cell
             shift(true);
             EXPECT_TRUE(lightsSnapshot(*app).programLoopOnLayer);
             EXPECT_EQ(lightsSnapshot(*app).reverseFlag, 0);
             app->padKeys.onLoopButton();
             shift(false);
         },
         [this] {
             EXPECT_TRUE(kit().pads[0].layers[1].rev);
             EXPECT_FALSE(kit().pads[0].layers[0].rev);
         },
         ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        if (c.setUp)
            c.setUp();
        auto const before = project->programs;
        intoProgramMode();
        c.keys();
        c.check();
        if (*c.undoName) {
            for (int i = 0; i < 20 && project->programs != before; ++i)
                EXPECT_EQ(undoByKey(), c.undoName);
            EXPECT_EQ(project->programs, before);
        }
    }
}

TEST_F(ProgramModeKeysTest, OpeningFollowsTheProgramAndThePad) {
    // The pad last played becomes the focus; a tab given is shown.
    hit(5);
    openProgramMode(app->host(), PTab::Amp);
    frame();
    EXPECT_EQ(base(), ScreenId::programEdit);
    EXPECT_EQ(nav().focus, 5);
    EXPECT_EQ(nav().tab, PTab::Amp);
    EXPECT_EQ(nav().programId, kit().id);

    // A program picked on the program screens plays while one of them is the base screen.
    app->ui.chosenProgramId = keys().id;
    frame();
    EXPECT_EQ(nav().programId, keys().id);
    EXPECT_EQ(nav().tab, PTab::Amp);
    {
        App::ReadLock hold(app->locks());
        EXPECT_EQ(app->makeParams().chosenProgramId, keys().id);
    }
    {
        App::Lock edit(app->locks());
        app->goTo(ScreenId::main);
    }
    EXPECT_EQ(app->ui.chosenProgramId, 0u);
    {
        App::ReadLock hold(app->locks());
        EXPECT_EQ(app->makeParams().chosenProgramId, 0u);
    }

    // The Main screen's current track takes a program.
    app->programMode.assignToCurrentTrack(keys().id);
    EXPECT_EQ(seq().tracks[0].program, keys().id);
    openProgramMode(app->host());
    frame();
    EXPECT_EQ(nav().programId, keys().id);
    EXPECT_EQ(base(), ScreenId::programEdit);

    // Plug-in and MIDI programs have screens of their own; the tab is not theirs.
    struct Case {
        ProgramType type;
        int screen;
    } const cases[] = {{ProgramType::Plugin, ScreenId::pluginProgram}, {ProgramType::Midi, ScreenId::midiProgram}};
    for (Case const& c : cases) {
        std::uint32_t const id = project->addProgram("Other", c.type).id;
        seq().tracks[0].program = id;
        nav().setTab(PTab::Route);
        openProgramMode(app->host(), PTab::Colors);
        frame();
        EXPECT_EQ(base(), c.screen);
        EXPECT_EQ(nav().tab, PTab::Route);
    }
}

}  // namespace
}  // namespace orvl::test
