// The program menus' contents and actions on a fake host: the PROGRAM list
// and its drum-only rows, PAD ACTIONS' rows, pick state, hint, grid and DO IT
// for each action, and the DELETE PROGRAM texts; PAD ACTIONS' page with its
// grid against a PNG golden. Remake it with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='*PadActions*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <tuple>
#include <vector>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "screens/ActionsScreen.h"
#include "screens/program/ProgramMenus.h"

namespace orvl {
namespace {

// Small projects and a fake host are built in memory, handed to the overlay builders and action
// functions, and the returned rows, the changed project and the host's log are compared with
// expected values. Rows are looked up by key in the model, hidden or not, while a separate helper
// reports which ones are visible. The fixture for pad actions keeps one pick state that both the
// screen and the action read, so taps on the screen decide what the action does. Flattening goes
// to a callback that records its arguments. A failed lookup here gives null, and a found row
// points into the model it came from.
OverlayField const* row(OverlayModel const& m, std::string const& key) {
    for (OverlayField const& f : m.fields)
        if (f.key == key)
            return &f;
    return nullptr;
}

// Visibility is worked out at the time of the call, so a test can change a row's index and ask
// again without rebuilding the model.
std::vector<std::string> shownKeys(OverlayModel const& m) {
    std::vector<std::string> keys;
    for (int i : m.visibleIndices())
        keys.push_back(m.fields[static_cast<std::size_t>(i)].key);
    return keys;
}

// A missing key is recorded as a test failure that does not stop the test, and the first row is
// returned so that the reference stays valid. The model therefore needs at least one row. Hidden
// rows are found too, which lets a test set them before or after they show.
OverlayField& edit(OverlayModel& m, std::string const& key) {
    for (OverlayField& f : m.fields)
        if (f.key == key)
            return f;
    ADD_FAILURE() << "no row " << key;
    return m.fields.front();
}

TEST(ProgramPick, ListsEveryProgramAndMarksTheTracksOwn) {
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    Program& keys = p.addProgram("Keys", ProgramType::Keygroup);
    Track track;
    track.program = keys.id;
    ProgramPick pick;
    // The program being edited and the track's program differ on purpose: the row stands on Kit,
    // while the "(track)" mark goes to Keys.
    OverlayModel m = programPickModel(p, kit.id, &track, pick);
    EXPECT_EQ(m.title, "PROGRAM");
    ASSERT_NE(row(m, "prog"), nullptr);
    EXPECT_EQ(row(m, "prog")->label, "Edit");
    EXPECT_EQ(row(m, "prog")->options, (std::vector<std::string>{"01 Kit", "02 Keys (track)"}));
    EXPECT_EQ(row(m, "prog")->index, 0);
    // The ids run parallel to the options, so a row index leads straight to a program: index 1 is
    // "02 Keys" and keys.id.
    EXPECT_EQ(pick.ids, (std::vector<std::uint32_t>{kit.id, keys.id}));
    EXPECT_EQ(pick.currentIndex, 0);
    EXPECT_EQ(m.softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"}));

    m = programPickModel(p, keys.id, nullptr, pick);
    EXPECT_EQ(row(m, "prog")->options, (std::vector<std::string>{"01 Kit", "02 Keys"})) << "no armed track";
    EXPECT_EQ(row(m, "prog")->index, 1);
    EXPECT_EQ(shownKeys(m), std::vector<std::string>{"prog"}) << "a keygroup program has no Semi, Fine, Voices";

    // No program has id 999. The pick then says -1, while the row's index stays at 0, a valid
    // option. The drum rows stay hidden even though option 0 is a drum program.
    m = programPickModel(p, 999, nullptr, pick);
    EXPECT_EQ(pick.currentIndex, -1);
    EXPECT_EQ(row(m, "prog")->index, 0);
    EXPECT_EQ(shownKeys(m), std::vector<std::string>{"prog"});
}

TEST(ProgramPick, SemiFineAndVoicesShowOnlyOnTheShownDrumProgram) {
    // Each case gives the stored voice count, the row index it leads to and the text shown. The
    // counts 0 and 1 have words, the others show as numbers, and 40 is held at the last index, 32.
    struct Case {
        int stored;
        int index;
        char const* shown;
    } const cases[] = {{0, 0, "Poly"}, {1, 1, "Mono"}, {32, 32, "32"}, {40, 32, "32"}, {7, 7, "7"}};
    for (Case const& c : cases) {
        Project p;
        // Another drum program comes first, so Kit is at index 1 and moving the row to 0 leaves
        // it.
        p.addProgram("Other", ProgramType::Drum);
        Program& kit = p.addProgram("Kit", ProgramType::Drum);
        kit.tune = -5;
        kit.fine = 20;
        kit.voices = c.stored;
        ProgramPick pick;
        OverlayModel m = programPickModel(p, kit.id, nullptr, pick);
        EXPECT_EQ(shownKeys(m), (std::vector<std::string>{"prog", "tune", "fine", "voices"}));
        EXPECT_EQ(row(m, "tune")->label + " " + row(m, "tune")->displayValue(), "Semi -5");
        EXPECT_EQ(row(m, "tune")->min, -36);
        EXPECT_EQ(row(m, "tune")->max, 36);
        EXPECT_EQ(row(m, "fine")->label + " " + row(m, "fine")->displayValue(), "Fine 20");
        EXPECT_EQ(row(m, "fine")->min, -99);
        EXPECT_EQ(row(m, "fine")->max, 99);
        // The indices 0 to 32 make 33 options, so an index is also the voice count it stands for.
        ASSERT_EQ(row(m, "voices")->options.size(), 33u);
        EXPECT_EQ(row(m, "voices")->index, c.index) << c.stored;
        EXPECT_EQ(row(m, "voices")->label + " " + row(m, "voices")->displayValue(), std::string("Voices ") + c.shown);
        applyProgramValues(m, kit);
        EXPECT_EQ(kit.voices, c.index) << "a stored count above 32 is stored as 32";
        // Other is a drum program as well, yet the rows hide: the values in them were read from
        // Kit and do not belong to it.
        edit(m, "prog").index = 0;
        EXPECT_EQ(shownKeys(m), std::vector<std::string>{"prog"}) << "moved off the shown program";
    }
}

TEST(PadActions, RowsPickStateAndHint) {
    OverlayModel m = padActionsModel();
    EXPECT_EQ(m.title, "PAD ACTIONS");
    EXPECT_EQ(row(m, "act")->options, (std::vector<std::string>{"Copy Pad", "Clear Pad", "Flatten Pad"}));
    EXPECT_EQ(shownKeys(m), std::vector<std::string>{"act"});
    // Pads count from 0 with 16 to a bank, so 17 is one full bank and then index 1, which reads as
    // B02.
    EXPECT_EQ(padActionsHint(m, 17), "Tap the pads to copy B02 to.");
    edit(m, "act").index = 1;
    EXPECT_EQ(shownKeys(m), std::vector<std::string>{"act"});
    EXPECT_EQ(padActionsHint(m, 17), "Pad: B02");
    edit(m, "act").index = 2;
    EXPECT_EQ(shownKeys(m), (std::vector<std::string>{"act", "tail", "fx"}));
    OverlayField const& tail = *row(m, "tail");
    EXPECT_EQ(std::tie(tail.label, tail.value, tail.min, tail.max, tail.step, tail.suffix),
              std::make_tuple(std::string("Tail Length"), 0, 0, 10000, 100, std::string(" ms")));
    EXPECT_EQ(row(m, "fx")->label, "Include Effects");
    EXPECT_EQ(row(m, "fx")->options, (std::vector<std::string>{"Off", "On"}));

    // A fresh state has every pad usable and in no group (-1). The source pad alone is locked, so
    // it cannot be picked as its own target.
    std::shared_ptr<PadGroups> picks = padActionsPicks(5);
    for (int n = 0; n < 128; ++n) {
        EXPECT_TRUE(picks->usable[static_cast<std::size_t>(n)]);
        EXPECT_EQ(picks->group[static_cast<std::size_t>(n)], -1);
        EXPECT_EQ(picks->locked[static_cast<std::size_t>(n)], n == 5);
    }
    EXPECT_TRUE(picks->single);
}

// One sample plays on pads 0 and 5. Pad 0 is the source and also gets its own level and an effect,
// so a full copy can be told from a default pad; pad 5 shows whether an action touches its
// neighbours.
class PadActionRun : public ::testing::Test {
protected:
    void SetUp() override {
        Project& p = host.projectValue;
        Sample& s = p.samples.emplace_back();
        s.id = p.newId();
        s.name = "Kick";
        Program& kit = p.addProgram("Kit", ProgramType::Drum);
        kit.pads[0].layers.emplace_back().sample = s.id;
        kit.pads[0].level = 0.5f;
        kit.pads[0].fx[1].id = "orvelin.delay";
        kit.pads[5].layers.emplace_back().sample = s.id;
        id = kit.id;
        picks = padActionsPicks(0);
    }
    // Looks the program up again on each call and needs a program in the list, so it must not be
    // used after a test has cleared the programs.
    Program& kit() { return host.projectValue.programs.front(); }
    // Sets the rows as a user would on a new model, then runs the action with pad 0 as the source.
    // The tail goes in as milliseconds and reaches the callback as seconds.
    void run(int act, int tail = 0, int fx = 0) {
        OverlayModel m = padActionsModel();
        edit(m, "act").index = act;
        edit(m, "tail").value = tail;
        edit(m, "fx").index = fx;
        runPadAction(m, host, host, id, 0, *picks, [this](std::uint32_t program, std::vector<int> const& pads,
                                                     double seconds, bool effects) {
            flattened.emplace_back(program, pads, seconds, effects);
        });
    }
    test::FakeScreenHost host;
    std::uint32_t id = 0;
    std::shared_ptr<PadGroups> picks;
    std::vector<std::tuple<std::uint32_t, std::vector<int>, double, bool>> flattened;
};

TEST_F(PadActionRun, CopyPadGoesToThePickedPadsInOrder) {
    ActionsScreenA screen(host, padActionsModel(), {});
    // The screen shares this pick state with run(), so the pads tapped below become the copy
    // targets.
    screen.padGroups = picks;
    screen.padsActive = [](OverlayModel const& m) { return m.listIndex("act") == 0; };
    for (int tap : {3, 0, 1, 2, 7, 7})  // the source A01 ignores its tap; A08 goes back off
        screen.pad(tap);
    run(0);
    Pad const source = kit().pads[0];
    for (int n : {1, 2, 3})
        EXPECT_TRUE(kit().pads[static_cast<std::size_t>(n)] == source) << n;
    EXPECT_TRUE(kit().pads[7] == Pad{});
    EXPECT_EQ(kit().pads[1].fx[1].id, "orvelin.delay") << "the whole pad, its effects too";
    // Adjoining targets are written as one range, although pad 3 was tapped before 1 and 2. The
    // literal is split after the dash's UTF-8 bytes because the A of A04 is a hex digit and would
    // be read as part of the last escape.
    EXPECT_EQ(host.log.back(), "notice Pad copied / A01 to A02\xE2\x80\x93" "A04");
    EXPECT_TRUE(flattened.empty());

    host.log.clear();
    // A new state drops the earlier picks. With no target the action shows a message, not a
    // notice, and must leave the whole program equal to the copy taken here.
    picks = padActionsPicks(0);
    Program const before = kit();
    run(0);
    EXPECT_EQ(host.log, std::vector<std::string>{"message COPY PAD / No pads picked to copy to."});
    EXPECT_TRUE(kit() == before);
}

TEST_F(PadActionRun, ClearAndFlatten) {
    run(1);
    EXPECT_TRUE(kit().pads[0] == Pad{});
    EXPECT_FALSE(kit().pads[5].layers.empty());
    EXPECT_EQ(host.log.back(), "notice Pad cleared / A01");

    // Milliseconds become seconds, 1500 giving 1.5, and the Off and On rows become false and true.
    // The ends of the tail's range, 0 and 10000, are covered as well.
    struct Case {
        int tail, fx;
        double seconds;
        bool effects;
    } const cases[] = {{1500, 1, 1.5, true}, {0, 0, 0.0, false}, {10000, 0, 10.0, false}};
    for (Case const& c : cases) {
        // Emptied for each case, so the size check proves that one run makes exactly one request.
        flattened.clear();
        run(2, c.tail, c.fx);
        ASSERT_EQ(flattened.size(), 1u);
        EXPECT_EQ(flattened[0], std::make_tuple(id, std::vector<int>{0}, c.seconds, c.effects)) << c.tail;
    }

    // The program went away meanwhile: nothing is done.
    host.log.clear();
    flattened.clear();
    host.projectValue.programs.clear();
    run(1);
    run(2, 1500, 1);
    EXPECT_TRUE(host.log.empty());
    EXPECT_TRUE(flattened.empty());
}

TEST_F(PadActionRun, TheGridNamesTheBankAndShowsSoundsSourceAndMarks) {
    // Marks pad 3 directly, without a tap, to stand for a picked target.
    picks->group[3] = 3;
    // The last argument is the bank: 0 gives A01 to A16, and 7, the last of the eight banks in 128
    // pads, gives H01 to H16.
    std::array<GridCell, 16> cells = padActionsCells(host.projectValue, id, *picks, 0);
    EXPECT_EQ(cells[0].label, "A01");
    EXPECT_EQ(cells[15].label, "A16");
    EXPECT_TRUE(cells[0].filled && cells[5].filled) << "pads with a sample";
    EXPECT_FALSE(cells[1].filled);
    EXPECT_TRUE(cells[0].lit);
    EXPECT_EQ(cells[0].colour, juce::Colour(255, 255, 255));
    EXPECT_TRUE(cells[3].lit);
    EXPECT_EQ(cells[3].colour, juce::Colour(0, 255, 0));
    EXPECT_FALSE(cells[1].lit);
    EXPECT_EQ(cells[1].colour, juce::Colour(48, 48, 48));
    // A layer alone does not fill a cell; its sample must be found in the project.
    kit().pads[6].layers.emplace_back().sample = 4242;  // a sample the project does not have
    cells = padActionsCells(host.projectValue, id, *picks, 7);
    EXPECT_EQ(cells[0].label, "H01");
    EXPECT_EQ(cells[15].label, "H16");
    EXPECT_FALSE(padActionsCells(host.projectValue, id, *picks, 0)[6].filled);
}

TEST(DeleteProgram, TheQuestionCountsTheTracksOfEverySequence) {
    Project p;
    Program& kit = p.addProgram("Kit", ProgramType::Drum);
    std::uint32_t const id = kit.id;
    Sequence& a = p.addSequence("A");
    Sequence& b = p.addSequence("B");
    // The counts in A and B are added, so 2 and 1 ask about 3 tracks. One track changes both
    // sentences to the singular, while zero takes the plural.
    struct Case {
        int inA, inB;
        char const* text;
    } const cases[] = {
        {0, 0, "Delete Kit? 0 tracks use it. They will have no program."},
        {0, 1, "Delete Kit? 1 track uses it. It will have no program."},
        {2, 1, "Delete Kit? 3 tracks use it. They will have no program."},
    };
    for (Case const& c : cases) {
        a.tracks.clear();
        b.tracks.clear();
        for (int i = 0; i < c.inA; ++i)
            a.tracks.emplace_back().program = id;
        // A track without the program, which must not be counted; otherwise the first case would
        // say 1.
        a.tracks.emplace_back().program = 0;
        for (int i = 0; i < c.inB; ++i)
            b.tracks.emplace_back().program = id;
        OverlayModel const m = deleteProgramModel(p, *p.findProgram(id));
        EXPECT_EQ(m.title, "DELETE PROGRAM");
        ASSERT_EQ(m.fields.size(), 1u);
        EXPECT_EQ(m.fields[0].key, "l");
        EXPECT_EQ(m.fields[0].text, c.text);
        EXPECT_EQ(m.softKeys, (std::array<std::string, 3>{"CANCEL", "", "DO IT"}));
    }
}

TEST_F(PadActionRun, PadActionsGolden) {
    picks->group[1] = 3;
    picks->group[2] = 3;
    // Draws into a new cleared image each time, so nothing from the first picture remains in the
    // second.
    auto paint = [this](ActionsScreenA& screen) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        screen.draw(g, 320, 240, false, false);
        return img;
    };
    ActionsScreenA screen(host, padActionsModel(), {});
    screen.padGroups = picks;
    screen.padsActive = [](OverlayModel const& m) { return m.listIndex("act") == 0; };
    screen.hint = [](OverlayModel const& m) { return padActionsHint(m, 0); };
    screen.padCells = [this] { return padActionsCells(host.projectValue, id, *picks, 0); };
    EXPECT_TRUE(test::matchesGolden(paint(screen), "pad-actions-copy"));
    // The same screen is changed in place: leaving Copy Pad turns the pads off through padsActive,
    // and the tail and effects rows appear.
    edit(screen.model, "act").index = 2;
    edit(screen.model, "tail").value = 1500;
    EXPECT_TRUE(test::matchesGolden(paint(screen), "pad-actions-flatten"));
}

}  // namespace
}  // namespace orvl
