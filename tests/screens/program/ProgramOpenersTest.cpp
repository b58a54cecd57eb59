/*
 * Opens screens of the program family through a fake host's registry and checks where each request
 * ends up. FamilyRig builds a project with one program of three kinds, installs the family with
 * RecordedCalls standing behind it, and shows the Main screen. The tests then call open() with a
 * ScreenId and OpenArgs, whose value, purpose or flag selects the behaviour, and look at the top
 * screen, the stack, the overlay and the recorded strings. RecordedCalls only writes requests
 * down, so choosing or assigning a program never changes the project here.
 */
#include "screens/program/Install.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "screens/program/AddProgram.h"
#include "screens/program/ProgramModeScreen.h"
#include "screens/ScreenRegistry.h"

namespace orvl {
namespace {

// What the family asks of its host, written down.
struct RecordedCalls final : ProgramCalls {
    std::vector<std::string> asked;
    storage::PadColorSettings colours;

    void editLayerSample() override { asked.push_back("edit layer sample"); }
    void showNote(std::string const& text, std::uint32_t) override { asked.push_back("note " + text); }
    storage::PadColorSettings& padColors() override { return colours; }
    bool savePadColors() override { return true; }
    void chooseProgram(std::uint32_t id) override { asked.push_back("choose " + std::to_string(id)); }
    void assignToCurrentTrack(std::uint32_t id) override { asked.push_back("assign " + std::to_string(id)); }
    // Keeps the program id and the number of pads only, so flattening two pads of program 7 reads
    // "flatten 7 2".
    void flattenPads(std::uint32_t id, std::vector<int> const& pads, double, bool) override {
        asked.push_back("flatten " + std::to_string(id) + " " + std::to_string(pads.size()));
    }
    // Hands out a reference, so a bank written by a screen stays in this object for the next
    // reader.
    std::int32_t& qlinkBank() override { return bank; }
    std::int32_t bank = 0;
};

// A base screen that is only its kind.
struct KindScreen final : IScreen {
    explicit KindScreen(ScreenId kind) : kind(kind) {}
    ScreenId id() const override { return kind; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    ScreenId kind;
};

// The program family installed on a fake host: drum, plug-in and MIDI
// programs, the armed track playing the drum program, a base screen for
// each program kind and the Main screen shown.
struct FamilyRig {
    test::FakeScreenHost host;
    RecordedCalls calls;
    std::uint32_t drum = 0, plugin = 0, midi = 0;

    // Programs, sequence and track come first because play() writes to the first track of the
    // first sequence. The installers and base screens follow, and goTo(main) is last since it
    // needs the Main base screen in place.
    FamilyRig() {
        Project& p = host.projectValue;
        drum = p.addProgram("Drums", ProgramType::Drum).id;
        plugin = p.addProgram("Synth", ProgramType::Plugin).id;
        midi = p.addProgram("Outboard", ProgramType::Midi).id;
        Sequence& seq = p.addSequence("Seq");
        seq.tracks.emplace_back().id = p.newId();
        host.sequenceId = seq.id;
        play(drum);
        installProgramScreens(host.registry, calls);
        host.bases[ScreenId::programEdit] = makeProgramModeScreen(host, calls);
        for (ScreenId kind : {ScreenId::main, ScreenId::pluginProgram, ScreenId::midiProgram})
            host.bases[kind] = std::make_unique<KindScreen>(kind);
        host.goTo(ScreenId::main);
    }
    void play(std::uint32_t id) { host.projectValue.sequences.front().tracks[0].program = id; }
    // With no top screen this gives -1, an id that none of the expected kinds equals, so a
    // comparison fails instead of dereferencing null.
    ScreenId shown() const { return host.topScreen() ? host.topScreen()->id() : ScreenId(-1); }
};

TEST(ProgramFamily, ProgramModeShowsTheScreenOfTheProgramsKindOverNothingElse) {
    struct Case {
        char const* name;
        ProgramType type;
        ScreenId shown;
    };
    // Each kind starts from the same cluttered state, so the checks on the stack, overlay and edit
    // flag hold for every kind and not just for the drum screen.
    for (Case const c : {Case{"drum", ProgramType::Drum, ScreenId::programEdit},
                         Case{"plug-in", ProgramType::Plugin, ScreenId::pluginProgram},
                         Case{"midi", ProgramType::Midi, ScreenId::midiProgram}}) {
        FamilyRig rig;
        // The rig holds one program of each type, so exactly one id matches and is put on the
        // armed track.
        for (Program const& p : rig.host.projectValue.programs)
            if (p.type == c.type)
                rig.play(p.id);
        // A pushed screen, an open overlay and a set edit flag are what opening program mode has
        // to clear; without them the expectations below would pass trivially.
        rig.host.pushScreen(std::make_unique<KindScreen>(ScreenId::tempo));
        rig.host.openOverlay(OverlayModel{}, {});
        rig.host.editingFlag = true;
        EXPECT_TRUE(rig.host.open(ScreenId::programEdit, {.value = -1})) << c.name;
        EXPECT_EQ(rig.shown(), c.shown) << c.name;
        EXPECT_TRUE(rig.host.stack.empty()) << c.name;
        EXPECT_FALSE(rig.host.overlay) << c.name;
        EXPECT_FALSE(rig.host.editingFlag) << c.name;
    }
}

TEST(ProgramFamily, ProgramModeOpensAtTheTabAskedOnTheSelectedPad) {
    FamilyRig rig;
    // The pad is selected on the host before the opening, and the screen's focus has to take it
    // over: pad 5 gives focus 5.
    rig.host.pad = 5;
    rig.host.open(ScreenId::programEdit, {.value = static_cast<int>(PTab::Amp)});
    ProgramModeScreenA* screen = programScreen(rig.host);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rig.shown(), ScreenId::programEdit);
    EXPECT_EQ(screen->nav.tab, PTab::Amp);
    EXPECT_EQ(screen->nav.focus, 5);

    screen->nav.setTab(PTab::Mix);
    rig.host.open(ScreenId::programEdit, {.value = -1});  // no tab: the screen keeps its own
    EXPECT_EQ(screen->nav.tab, PTab::Mix);
}

TEST(ProgramFamily, TheProgramWindowChoosesAnotherProgramAndLeavesTheShownOneChosenAsItIs) {
    FamilyRig rig;
    // ASSERT_TRUE returns from this lambda only, so after a failed pick the test itself still runs
    // on to its expectations.
    auto pick = [&rig](int index) {
        rig.host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::pick});
        ASSERT_TRUE(rig.host.overlay);
        bool found = false;
        for (OverlayField& f : rig.host.overlay->fields)
            if (f.key == "prog") {
                // The index counts programs in the order the rig added them: 0 is the drum
                // program, 1 the plug-in program, 2 the MIDI program.
                f.index = index;
                found = true;
            }
        ASSERT_TRUE(found);
        rig.host.overlayDoIt();
    };
    pick(0);  // the program shown: its values are applied, nothing is chosen
    EXPECT_TRUE(rig.calls.asked.empty());
    EXPECT_EQ(rig.shown(), ScreenId::main);
    pick(1);  // the plug-in program, then program mode
    EXPECT_EQ(rig.calls.asked, std::vector<std::string>{"choose " + std::to_string(rig.plugin)});
    EXPECT_EQ(rig.shown(), ScreenId::programEdit) << "the host still shows the armed track's drum program";
}

TEST(ProgramFamily, TheProgramWindowOpensNothingWithoutPrograms) {
    FamilyRig rig;
    // The armed track still holds the drum program's id, which now matches no program.
    rig.host.projectValue.programs.clear();
    rig.host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::pick});
    EXPECT_FALSE(rig.host.overlay);
}

// Runs both values of the switch: each adds a program and closes the screen, but only a set switch
// may lead to an assign call.
TEST(ProgramFamily, AddProgramIsPushedWithTheAssignSwitchAndGivesItsProgramThroughTheCalls) {
    for (bool assign : {false, true}) {
        FamilyRig rig;
        rig.host.open(ScreenId::addProgram, {.flag = assign});
        auto* add = dynamic_cast<AddProgramScreenA*>(rig.host.topScreen());
        ASSERT_NE(add, nullptr) << assign;
        EXPECT_EQ(add->nav.assign, assign);
        add->softKey(2, false);  // DO IT on the name it starts with
        // Three programs from the rig plus the new one make four, and the new one is expected at
        // the end of the list.
        ASSERT_EQ(rig.host.projectValue.programs.size(), 4u) << assign;
        std::uint32_t const added = rig.host.projectValue.programs.back().id;
        EXPECT_EQ(rig.calls.asked, assign ? std::vector<std::string>{"assign " + std::to_string(added)}
                                          : std::vector<std::string>{})
            << assign;
        // The screen was pushed on the stack by the opening, so an empty stack shows that it
        // closed itself after adding.
        EXPECT_TRUE(rig.host.stack.empty()) << assign;
    }
}

TEST(ProgramFamily, TheDeleteQuestionDeletesTheArmedProgramThroughTheHost) {
    FamilyRig rig;
    rig.host.open(ScreenId::programEdit, {.purpose = OpenArgs::Purpose::remove});
    ASSERT_TRUE(rig.host.overlay);
    rig.host.overlayDoIt();
    // The fake host logs the request with id and name, which shows that the question was about the
    // program on the armed track.
    EXPECT_EQ(rig.host.log.back(), "delete program " + std::to_string(rig.drum) + " Drums");
}

}  // namespace
}  // namespace orvl
