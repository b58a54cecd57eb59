// ADD PROGRAM and the program menus through the App's own input calls: the
// Main screen's ADD PGM, program actions and DELETE PGM, Program mode's
// SHIFT + soft key 1 (PROGRAM) and SHIFT + soft key 0 (PAD ACTIONS), each
// ending in the checked project change, notice or message.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Emulation.h"
#include "PanelKeys.h"
#include "WaitUntil.h"
#include "screens/ActionsScreen.h"
#include "screens/DiskJob.h"
#include "screens/RenameScreen.h"
#include "screens/program/AddProgram.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/sequence/MainScreen.h"

namespace orvl::test {
namespace {

// Plays front panel input into a whole App and checks what the program menus do with it: programs
// added, duplicated, deleted or switched, and pads copied, cleared or flattened. Each test starts
// on the Main screen with four programs: the kit, two more drum programs and a keygroup program. A
// soft key opens a menu, the test sets its rows by turning or straight in the model, and soft key
// 2 carries it out. Results show in the project, the notice, the message overlay and
// ui.chosenProgramId, which is 0 while the screens follow the track's own program.
class ProgramMenusKeysTest : public PanelKeys {
protected:
    void SetUp() override {
        Project p = smallProject();
        p.addProgram("Program 01", ProgramType::Drum);
        p.addProgram("Program 02", ProgramType::Drum);
        Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
        keys.keygroups.push_back(Keygroup{});
        make(std::move(p));
        {
            App::Lock edit(app->locks());
            app->goTo(ScreenId::main);
        }
        frame();
    }
    Program& kit() { return project->programs.front(); }
    // Goes by position, as kit() does. Once the kit is deleted, kit() means Program 01 and index 3
    // is past the end, so neither fits after a deletion.
    Program& keys() { return project->programs[3]; }
    // The Main screen's PROGRAM field.
    void onProgramRow() {
        // The soft keys on the Main screen go with the focused field, so the program menus need
        // the focus here first.
        app->mainScreen()->nav.focus = 3;
        frame();
    }
    void intoProgramMode(ScreenId screen = ScreenId::programEdit) {
        // Counts detents from the Main screen as SetUp leaves it, so it works only from there. The
        // ASSERT below ends this helper alone; the calling test runs on.
        turn(3);
        push();
        push();
        ASSERT_EQ(base(), screen);
    }
    void fresh() {
        // The old App is destroyed before SetUp builds the next, so the two never exist side by
        // side.
        app.reset();
        SetUp();
    }
    std::string message() const {
        // No overlay gives an empty string, so a comparison fails with a readable text and nothing
        // is dereferenced.
        if (!app->stack.overlay)
            return "";
        OverlayModel const& m = app->stack.overlay->model;
        return m.title + " / " + (m.fields.empty() ? "" : m.fields[0].text);
    }
    std::string notice() const { return app->notice() ? app->notice()->title + " / " + app->notice()->text : ""; }
    OverlayField& overlayRow(std::string const& key) {
        for (OverlayField& f : app->stack.overlay->model.fields)
            if (f.key == key)
                return f;
        // A reference has to be returned even when the key is missing, so the failure is recorded
        // and the first row stands in. An overlay with at least one row must be open.
        ADD_FAILURE() << "no row " << key;
        return app->stack.overlay->model.fields.front();
    }
    // Null whenever another screen is on top, which the tests also use to show that no menu
    // opened.
    ActionsScreenA* actions() const { return dynamic_cast<ActionsScreenA*>(app->stack.top()); }
    std::vector<std::string> programNames() const {
        std::vector<std::string> names;
        for (Program const& p : project->programs)
            names.push_back(p.name);
        return names;
    }
};

TEST_F(ProgramMenusKeysTest, AddPgmAddsTheNextNumberedProgramOfTheTypeTurnedToForTheTrack) {
    onProgramRow();
    soft(2);  // ADD PGM
    auto* add = dynamic_cast<AddProgramScreenA*>(top());
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->id(), ScreenId::addProgram);
    // The number goes on from the names Program 01 and Program 02, not from the count of four
    // programs, which would give 05.
    EXPECT_EQ(add->nav.trimmedName(), "Program 03");
    EXPECT_TRUE(add->nav.assign);
    push();  // on NAME: the name entry
    auto* entry = dynamic_cast<RenameScreenA*>(top());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->title, "Program Name");
    {
        App::Lock edit(app->locks());
        // Takes the name entry away without entering anything, so the proposed name has to survive
        // until DO IT.
        app->stack.pop();
    }
    ASSERT_EQ(top(), static_cast<IScreen*>(add));
    turn(1);  // the focus onto TYPE
    // The first push starts editing TYPE, the turn then changes its value and the second push ends
    // the editing.
    push();
    turn(1);  // Keygroup
    push();
    EXPECT_EQ(add->nav.type, 1);
    soft(2);  // DO IT
    // The pointer is only compared from here on, since the screen it named has left the stack.
    EXPECT_NE(top(), static_cast<IScreen*>(add)) << "the screen popped itself";
    ASSERT_EQ(project->programs.size(), 5u);
    Program const& made = project->programs.back();
    EXPECT_EQ(made.name, "Program 03");
    EXPECT_EQ(made.type, ProgramType::Keygroup);
    ASSERT_EQ(made.keygroups.size(), 1u);
    // Adding 0 promotes the value to int, so a failure prints a number and not a character. A new
    // keygroup program starts with one keygroup over the full range, 0 to 127.
    EXPECT_EQ(made.keygroups[0].lo + 0, 0);
    EXPECT_EQ(made.keygroups[0].hi + 0, 127);
    EXPECT_EQ(seq().tracks[0].program, made.id) << "the current track plays it";

    shift(true);
    step(-1);  // one undo step takes the whole addition back
    shift(false);
    EXPECT_EQ(project->programs.size(), 4u);
    EXPECT_EQ(seq().tracks[0].program, kit().id);

    soft(2);
    ASSERT_NE(dynamic_cast<AddProgramScreenA*>(top()), nullptr);
    soft(0);  // CANCEL
    EXPECT_EQ(top()->id(), ScreenId::main);
    EXPECT_EQ(project->programs.size(), 4u);
}

TEST_F(ProgramMenusKeysTest, ProgramActionsDuplicateTheTracksProgram) {
    onProgramRow();
    shiftSoft(0);
    ASSERT_NE(actions(), nullptr);
    EXPECT_EQ(actions()->model.title, "PROGRAM ACTIONS");
    EXPECT_EQ(actions()->model.fields.at(0).options, std::vector<std::string>{"Duplicate"});
    soft(2);
    EXPECT_EQ(actions(), nullptr);
    ASSERT_EQ(project->programs.size(), 5u);
    EXPECT_EQ(notice(), "Program duplicated / " + project->programs.back().name);
    EXPECT_NE(project->programs.back().id, kit().id);
    // The copy has equal pads under an id of its own, so tracks can tell the two programs apart.
    EXPECT_TRUE(project->programs.back().pads == kit().pads);
    EXPECT_EQ(seq().tracks[0].program, kit().id) << "no track changes";

    app->play.armTrack(seqId(), 1);  // Bass plays no program
    onProgramRow();
    shiftSoft(0);
    EXPECT_EQ(actions(), nullptr);
}

TEST_F(ProgramMenusKeysTest, DeletePgmAsksWithTheTracksCountAndDeletes) {
    onProgramRow();
    shiftSoft(2);  // DELETE PGM
    EXPECT_EQ(message(), "DELETE PROGRAM / Delete Kit? 1 track uses it. It will have no program.");
    // The first round is cancelled to show that asking alone deletes nothing; the second confirms
    // with soft key 2.
    soft(0);
    EXPECT_FALSE(app->stack.overlay);
    EXPECT_EQ(project->programs.size(), 4u);
    shiftSoft(2);
    soft(2);
    EXPECT_EQ(programNames(), (std::vector<std::string>{"Program 01", "Program 02", "Keys"}));
    // The track's reference is cleared to 0, the value for no program, and does not go on naming
    // the deleted id.
    EXPECT_EQ(seq().tracks[0].program, 0u);
    EXPECT_EQ(notice(), "Program deleted / Kit");

    app->stack.closeOverlay();
    shiftSoft(2);  // the armed track has no program now: nothing opens
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(ProgramMenusKeysTest, ProgramWindowSwitchesProgramsOrSetsTheShownDrumProgram) {
    intoProgramMode();
    app->programScreen()->nav.setTab(PTab::Mix);
    shiftSoft(1);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "PROGRAM");
    // The list follows the project's order, so a row's index is the program's index. "(track)"
    // marks the program the current track plays.
    EXPECT_EQ(overlayRow("prog").options,
              (std::vector<std::string>{"01 Kit (track)", "02 Program 01", "03 Program 02", "04 Keys"}));
    overlayRow("tune").value = 7;
    overlayRow("fine").value = -12;
    overlayRow("voices").index = 1;
    soft(2);
    EXPECT_EQ(kit().tune, 7);
    EXPECT_EQ(kit().fine, -12);
    EXPECT_EQ(kit().voices, 1);
    EXPECT_EQ(app->ui.chosenProgramId, 0u);

    shiftSoft(1);
    overlayRow("prog").index = 3;  // Keys: the three rows hide and are not applied
    // Set to a value that differs from the 7 applied above: if the hidden row were applied to the
    // kit, its tune would become -20.
    overlayRow("tune").value = -20;
    soft(2);
    EXPECT_EQ(kit().tune, 7);
    EXPECT_EQ(app->ui.chosenProgramId, keys().id);
    EXPECT_EQ(app->play.currentProgramId(), keys().id);
    EXPECT_EQ(base(), ScreenId::programEdit);
    EXPECT_EQ(app->programScreen()->nav.tab, PTab::Mix) << "the tab is kept";

    shiftSoft(1);
    EXPECT_EQ(overlayRow("prog").index, 3);
    EXPECT_EQ(app->stack.overlay->model.fields.size(), 1u) << "a keygroup program shows only the list";
    soft(2);  // the list unchanged: nothing
    EXPECT_EQ(app->ui.chosenProgramId, keys().id);

    shiftSoft(1);
    overlayRow("prog").index = 0;  // the track's own program: the screens follow the track again
    soft(2);
    EXPECT_EQ(app->ui.chosenProgramId, 0u);
    EXPECT_EQ(app->play.currentProgramId(), kit().id);
}

TEST_F(ProgramMenusKeysTest, ThePlugInAndMidiProgramScreensOpenTheProgramWindowToo) {
    struct Case {
        ProgramType type;
        ScreenId screen;
    } const cases[] = {{ProgramType::Plugin, ScreenId::pluginProgram}, {ProgramType::Midi, ScreenId::midiProgram}};
    for (Case const& c : cases) {
        fresh();
        std::uint32_t id = 0;
        {
            App::Lock edit(app->locks());
            // Only the id is kept from the returned program, and the track gets it next, so that
            // Program mode opens the screen of this type.
            id = project->addProgram("Other", c.type).id;
            seq().tracks[0].program = id;
        }
        intoProgramMode(c.screen);
        shiftSoft(1);
        ASSERT_TRUE(app->stack.overlay) << c.screen;
        EXPECT_EQ(app->stack.overlay->model.title, "PROGRAM");
        EXPECT_EQ(overlayRow("prog").options.back(), "05 Other (track)");
        overlayRow("prog").index = 0;
        soft(2);
        // Here the kit is not the track's program, so its id is stored as the choice. In the test
        // above the same row was the track's own and gave 0.
        EXPECT_EQ(app->ui.chosenProgramId, kit().id);
        EXPECT_EQ(base(), ScreenId::programEdit) << "the kit's screen";
    }
}

TEST_F(ProgramMenusKeysTest, ProgramWindowOpensNothingWithoutPrograms) {
    intoProgramMode();
    {
        App::Lock edit(app->locks());
        // The tracks let go of their programs before the list is emptied, so no track is left with
        // the id of a program that is gone.
        for (Sequence& s : project->sequences)
            for (Track& t : s.tracks)
                t.program = 0;
        project->programs.clear();
    }
    shiftSoft(1);
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(ProgramMenusKeysTest, PadActionsCopyClearAndRefuseOffADrumProgram) {
    Sample& s = project->samples.emplace_back();
    s.id = project->newId();
    s.name = "Kick";
    // The layer and the level make the pad differ from a default Pad; without that, the checks on
    // copying and clearing would pass even if nothing happened.
    kit().pads[0].layers.emplace_back().sample = s.id;
    kit().pads[0].level = 0.5f;
    intoProgramMode();
    app->programScreen()->nav.focus = 0;
    shiftSoft(0);
    ASSERT_NE(actions(), nullptr);
    EXPECT_EQ(actions()->model.title, "PAD ACTIONS");
    EXPECT_TRUE(actions()->ownsPads());
    std::array<PadColor, 16> leds{};
    for (int pad : {3, 0, 1, 2})  // the source's tap is ignored
        hit(pad);
    ASSERT_TRUE(actions()->padLeds(leds, 0));
    // White marks the source, green a chosen target and dim grey a pad that is neither.
    EXPECT_EQ(leds[0], (PadColor{255, 255, 255}));
    EXPECT_EQ(leds[1], (PadColor{0, 255, 0}));
    EXPECT_EQ(leds[4], (PadColor{48, 48, 48}));
    soft(2);
    // The bytes are an en dash in UTF-8. The literal is split because the A after them is a hex
    // digit and would be read as part of the last escape. The range is in pad order although the
    // fourth pad was hit first.
    EXPECT_EQ(notice(), "Pad copied / A01 to A02\xE2\x80\x93" "A04");
    for (int n : {1, 2, 3})
        EXPECT_TRUE(kit().pads[static_cast<std::size_t>(n)] == kit().pads[0]) << n;
    EXPECT_TRUE(kit().pads[4] == Pad{});

    shiftSoft(0);
    ASSERT_NE(actions(), nullptr);
    actions()->model.fields[0].index = 1;  // Clear Pad
    soft(2);
    EXPECT_EQ(notice(), "Pad cleared / A01");
    EXPECT_TRUE(kit().pads[0] == Pad{});
    // Clearing the source leaves its copies alone: they hold layers of their own.
    EXPECT_FALSE(kit().pads[1].layers.empty());

    shiftSoft(1);
    overlayRow("prog").index = 3;  // Keys
    soft(2);
    shiftSoft(0);
    EXPECT_EQ(actions(), nullptr);
    EXPECT_EQ(message(), "PAD ACTIONS / Pad Actions work on a drum program's pads.");
}

TEST_F(ProgramMenusKeysTest, FlattenPadRunsTheFlatteningOfTheFocusedPad) {
    ORVL_SKIP_UNDER_EMULATION();  // the job runs on a thread of its own, which qemu-user starves
    SampleAudio audio;
    audio.rate = 44100;
    audio.channels = 1;
    // 4410 frames at 44100 Hz are 0.1 s of audio, the length the last check starts from.
    audio.data.assign(4410, 0.5f);
    std::uint32_t kick = 0;
    {
        App::Lock edit(app->locks());
        kick = registerSample(app->project(), app->pool(), std::move(audio), "Kick");
        kit().pads[2].layers.emplace_back().sample = kick;
        kit().pads[2].trig = 2;  // Note On
    }
    intoProgramMode();
    app->programScreen()->nav.focus = 2;
    // Fills in the Flatten row, the tail and the effects choice, then presses DO IT. An ASSERT in
    // here leaves only the lambda.
    auto flatten = [&](int tailMs, int effects) {
        shiftSoft(0);
        ASSERT_NE(actions(), nullptr);
        OverlayModel& m = actions()->model;
        m.fields[0].index = 2;
        m.fields[1].value = tailMs;
        m.fields[2].index = effects;
        EXPECT_FALSE(actions()->ownsPads()) << "pads pick only for Copy Pad";
        soft(2);
    };
    flatten(1500, 1);
    EXPECT_EQ(message(), "FLATTEN PAD / Unable to flatten pad with Sample Play set to Note On or Toggle.");
    // The refusal started no job. Its message is closed and Sample Play changed before the same
    // settings are tried again.
    app->stack.closeOverlay();
    kit().pads[2].trig = 0;
    flatten(1500, 1);
    // Looks at the stack afresh on each call, because the job screen leaves it when done and a
    // stored pointer would then dangle.
    auto job = [&] { return dynamic_cast<DiskJobScreenA*>(app->stack.top()); };
    // The job screen is ticked by hand between checks, so that it can take the worker's result and
    // close.
    ASSERT_TRUE(waitUntil([&] { return job() == nullptr; }, [&] {
        if (DiskJobScreenA* j = job())
            j->tick();
    }));
    EXPECT_EQ(notice(), "Pad flattened / A03");
    ASSERT_EQ(kit().pads[2].layers.size(), 1u);
    Sample const* flat = project->findSample(kit().pads[2].layers[0].sample);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->name, "Kick Flat");
    // 1.5 s at 44100 Hz are 66150 frames, so at least 70560 with the 4410 of the sample itself.
    EXPECT_GE(flat->frames, 4410u + 66150u) << "the 1.5 s tail is rendered";
}

}  // namespace
}  // namespace orvl::test
