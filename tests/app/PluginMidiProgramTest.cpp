// The plug-in and MIDI program screens driven through the App's input calls.

#include <gtest/gtest.h>

#include "ListedPlugin.h"
#include "PanelKeys.h"
#include "plugins/FxSlots.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/program/MidiProgramScreen.h"
#include "screens/program/PluginProgramScreen.h"

namespace orvl::test {
namespace {

// The page refers to its parameter by id, so the 1 in the page's list must stay equal to
// cutoff.id.
FxPlugin instrument(std::string id, std::string name) {
    FxPlugin p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = "synth";
    p.instrument = true;
    p.loaded = true;
    FxParam cutoff;
    cutoff.id = 1;
    cutoff.name = "Cutoff";
    cutoff.max = 100;
    cutoff.def = 40;
    p.params.push_back(cutoff);
    p.pages.push_back({"Main", {1}});
    return p;
}

// Builds a project with three programs: one whose plug-in is listed, one whose plug-in is not, and
// a MIDI one. Tests put one of them on track 0 with show() and then work the screen by panel
// calls.
class ProgramScreens : public PanelKeys {
protected:
    // Only the ids are kept, since the project is moved into make() and the tests must look
    // programs up in the app's own copy.
    void SetUp() override {
        Project p = smallProject();
        Program& synth = p.addProgram("Synth", ProgramType::Plugin);
        synth.instrument = fxp::make("test.synth", false);
        synthId = synth.id;
        Program& gone = p.addProgram("Gone", ProgramType::Plugin);
        gone.instrument = fxp::make("test.missing", false);
        goneId = gone.id;
        midiId = p.addProgram("Outboard", ProgramType::Midi).id;
        make(std::move(p));
        frame();
    }
    // The first track plays the program; its screen shows.
    void show(std::uint32_t program, ScreenId id) {
        {
            // The track and the screen change together under the lock, and the scope gives it back
            // before frame() draws.
            App::Lock edit(app->locks());
            seq().tracks[0].program = program;
            app->goTo(id);
        }
        frame();
    }
    PluginProgramScreenA& plugin() { return static_cast<PluginProgramScreenA&>(*app->stack.baseOf(ScreenId::pluginProgram)); }
    MidiProgramScreenA& midiScreen() { return static_cast<MidiProgramScreenA&>(*app->stack.baseOf(ScreenId::midiProgram)); }
    // Null whenever another screen is on top, which is how the tests tell that no window opened.
    FxSlotScreenA* window() { return dynamic_cast<FxSlotScreenA*>(top()); }

    // As a member it is constructed before SetUp runs, so test.synth is there when the project is
    // made, and it stays for the whole test.
    ListedPlugin synth{instrument("test.synth", "Test Synth"), ListedPlugin::List::Instruments};
    std::uint32_t synthId = 0, goneId = 0, midiId = 0;
};

// The gap is measured between the moments the screen hears each push. push() spends 80 ms before
// it hands one on, so for 400 the clock moves 320 ms in between and the second push's own 80 ms
// make up the rest.
TEST_F(ProgramScreens, TwoPushesWithin400MsOpenTheInstrumentWindow) {
    struct Case { char const* what; std::uint32_t apart; bool turnBetween; bool opens; };
    Case const cases[] = {
        {"400 ms apart", 400, false, true},
        {"401 ms apart", 401, false, false},
        {"a turn between", 200, true, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        show(synthId, ScreenId::pluginProgram);
        push();  // press and release: the screen hears the press 80 ms in
        if (c.turnBetween) {
            turn(1);  // while editing: the instrument browser
            ASSERT_NE(dynamic_cast<FxBrowseScreenA*>(top()), nullptr);
            int keys = 0;
            for (; top() != &plugin() && keys < 3; ++keys)
                soft(0);  // out of the instrument's folder, then CANCEL
            ASSERT_EQ(top(), &plugin());
            // With two soft keys this leaves 200 - 80 - 100 = 20 ms, so the pushes are 200 ms
            // apart, well inside the limit, and only the turn can be what stops the window.
            clock.advanceMillis(c.apart - 80 - 50 * static_cast<std::uint32_t>(keys));  // push() hands the press on 80 ms in, soft() holds 50 ms
        } else {
            clock.advanceMillis(c.apart - 80);
        }
        push();
        ASSERT_EQ(window() != nullptr, c.opens);
        if (c.opens) {
            EXPECT_TRUE(window()->nav.instrument);
            EXPECT_EQ(window()->nav.title, "Synth");
            ASSERT_NE(window()->nav.slot(), nullptr);
            EXPECT_EQ(window()->nav.slot(), &app->project().findProgram(synthId)->instrument);
            // The first push had started editing; opening the window has to end it.
            EXPECT_FALSE(app->ui.editing);
        }
        {
            App::Lock edit(app->locks());
            app->clearStack();
        }
        // A second's gap keeps the last push of this case from pairing with the first push of the
        // next.
        clock.advanceMillis(1000);
    }
}

TEST_F(ProgramScreens, AMissingInstrumentKeepsTheCursorOnInstrumentAndStillBrowses) {
    show(goneId, ScreenId::pluginProgram);
    EXPECT_FALSE(plugin().listed());
    EXPECT_TRUE(plugin().namesPlugin());
    turn(1);  // not editing: the cursor would move to PRESET
    EXPECT_EQ(plugin().row, PluginProgramScreenA::kInstrument);
    soft(1);  // EDIT is blank
    EXPECT_EQ(top(), &plugin());
    // Like EDIT, the long push has no instrument to open, so the plug-in screen stays on top.
    app->onPushLong();
    frame();
    EXPECT_EQ(top(), &plugin());
    // The push starts editing, and the turn then opens the browser, so another instrument can
    // still be picked for this program.
    push();
    turn(1);
    EXPECT_NE(dynamic_cast<FxBrowseScreenA*>(top()), nullptr);
}

TEST_F(ProgramScreens, TheCursorReturnsToInstrumentWhenTheProgramChanges) {
    show(synthId, ScreenId::pluginProgram);
    turn(1);
    ASSERT_EQ(plugin().row, PluginProgramScreenA::kPreset);
    turn(1);  // no third row
    EXPECT_EQ(plugin().row, PluginProgramScreenA::kPreset);
    // The new program uses the same plug-in as the first, so it is the change of program, not of
    // plug-in, that has to reset the row.
    Program& other = [&]() -> Program& {
        App::Lock edit(app->locks());
        Program& p = app->project().addProgram("Synth 2", ProgramType::Plugin);
        p.instrument = fxp::make("test.synth", false);
        return p;
    }();
    std::uint32_t const otherId = other.id;
    show(otherId, ScreenId::pluginProgram);
    EXPECT_EQ(plugin().row, PluginProgramScreenA::kInstrument);
    EXPECT_EQ(plugin().nav.title, "Synth 2");
}

TEST_F(ProgramScreens, EditAndLongPushOpenTheWindowAndBackLeavesTheMode) {
    show(synthId, ScreenId::pluginProgram);
    soft(1);
    ASSERT_NE(window(), nullptr);
    {
        App::Lock edit(app->locks());
        // Takes the window off so that the long push below reaches the program screen and not the
        // window.
        app->clearStack();
    }
    app->onPushLong();
    frame();
    ASSERT_NE(window(), nullptr);
    soft(0);  // the window's own BACK
    ASSERT_EQ(top(), &plugin());
    soft(0);
    EXPECT_EQ(base(), ScreenId::main);
    // App::openInstrumentEdit on a drum program: an effect window with no slot.
    show(project->programs.front().id, ScreenId::main);
    ASSERT_EQ(project->programs.front().type, ProgramType::Drum);
    app->openInstrumentEdit();
    frame();
    ASSERT_NE(window(), nullptr);
    EXPECT_EQ(window()->nav.slot(), nullptr);
}

TEST_F(ProgramScreens, MidiOutAndChannelOfTheTrackThatPlaysTheProgram) {
    show(midiId, ScreenId::midiProgram);
    Track& t = seq().tracks[0];
    ASSERT_EQ(t.midiPort, 0);  // stored 0: TRS
    push();
    turn(5);  // one step, whatever the turn's size
    // A stored 0 steps as if it were 1: one step up gives 2, and one step down, tried below, gives
    // -1. The ends are 3 and -1, where a further turn changes nothing.
    EXPECT_EQ(t.midiPort, 2);
    turn(1);
    turn(1);
    EXPECT_EQ(t.midiPort, 3);
    {
        App::Lock edit(app->locks());
        t.midiPort = 0;
    }
    turn(-1);
    EXPECT_EQ(t.midiPort, -1);
    turn(-1);
    EXPECT_EQ(t.midiPort, -1);
    // Ends the editing of the port, so the next turn moves the cursor instead of the value.
    push();
    turn(1);  // to CHANNEL
    EXPECT_EQ(midiScreen().nav.row, 1);
    {
        App::Lock edit(app->locks());
        t.midiCh = 16;
        t.midiAll = true;
    }
    push();
    turn(3);
    // The turn clears midiAll and 16 + 3 stays at 16. Here the size of the turn counts, unlike for
    // the port: -20 goes down to 1 in one go, where a single step would give 15.
    EXPECT_EQ(t.midiCh, 16);
    EXPECT_FALSE(t.midiAll);
    turn(-20);
    EXPECT_EQ(t.midiCh, 1);
    EXPECT_EQ(lastUndoName(), "Edit Track");
}

TEST_F(ProgramScreens, TheMidiScreenFindsTheTrackThatPlaysTheProgram) {
    show(midiId, ScreenId::midiProgram);
    Sequence& s = seq();
    // In first and second a 0 puts the MIDI program on that track and a 1 takes it off. The
    // current track is preferred, then another that plays the program; a current index out of
    // range finds none, even with both tracks playing it.
    struct Case { char const* what; std::uint32_t first, second; int current; int want; };
    Case const cases[] = {
        {"the current track", 0, 0, 0, 0},
        {"another track", 1, 0, 0, 1},
        {"no track", 1, 1, 0, -1},
        {"the current index out of range", 0, 0, 5, -1},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        {
            App::Lock edit(app->locks());
            s.tracks[0].program = c.first ? 0 : midiId;
            s.tracks[1].program = c.second ? 0 : midiId;
            app->ui.chosenProgramId = midiId;
            app->ui.currentTrack = c.current;
        }
        Track* t = midiProgramTrack(app->host(), app->host());
        // The pointer's distance from the first track is its index, with -1 standing for no track.
        EXPECT_EQ(t ? static_cast<int>(t - s.tracks.data()) : -1, c.want);
        if (!t) {
            EXPECT_EQ(midiRouteValue(midiScreen().nav.track(), 0), "-");
            // With no track to edit, a push, a turn and a push must do nothing, so the tracks are
            // copied first and compared whole afterwards.
            std::vector<Track> const before = s.tracks;
            push();
            turn(1);
            push();
            EXPECT_EQ(s.tracks, before);
        }
    }
}

}  // namespace
}  // namespace orvl::test
