// Step Edit's own keys over the fake host: push and turn by column, the view
// filter, the time-correct and swing soft keys.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "../FakeScreenHost.h"
#include "Notes.h"
#include "screens/ActionsScreen.h"
#include "screens/sequence/StepScreen.h"

namespace orvl::test {
namespace {

// The Main screen as far as Step Edit sees it.
struct FakeMain final : StepEditMain {
    // Plain fields, so a test can set the state the screen reads and see what its keys wrote back.
    int tc = 3;
    int swingPct = 50;
    std::uint32_t cursor = 0;
    int timeCorrect() const override { return tc; }
    void setTimeCorrect(int v) override { tc = v; }
    void cycleSwing(int) override { swingPct = swingPct == 75 ? 50 : swingPct + 4; }
    std::uint32_t cursorTick() const override { return cursor; }
    void setCursor(std::uint32_t t, std::uint32_t) override { cursor = t; }
    void stepNow(int) override {}
    void pickTrack(int) override {}
};

// A drum track and a second one on a sequence, the first armed.
class StepScreenKeys : public ::testing::Test {
protected:
    StepScreenKeys() {
        Program& kit = host.projectValue.addProgram("Kit", ProgramType::Drum);
        Sequence& s = host.projectValue.addSequence("Seq");
        s.tracks.emplace_back().program = kit.id;
        s.tracks.emplace_back();
        host.sequenceId = s.id;
        host.track = 0;
        StepEditNav::clip() = StepEditNav::Clip{};
        // The screen is a member, made before this body filled the host. The tick lets it take up
        // the sequence and track set here.
        screen.tick();
    }
    ~StepScreenKeys() override { StepEditNav::clip() = StepEditNav::Clip{}; }
    // Looked up by id on each call, so a test holds no pointer into the project.
    Sequence& seq() { return *host.projectValue.findSequence(host.sequenceId); }
    Track& track() { return seq().tracks[0]; }
    StepEditNav& nav() { return screen.nav; }

    // The screen is bound to the host, so the host must be made first and go last.
    FakeScreenHost host;
    StepScreenA screen{host};
};

TEST_F(StepScreenKeys, PushAndTurnStates) {
    track().events = {noteAt(0, 3)};
    // The tempo change shares tick 0 with the note. Notes sort first on ties, which makes the note
    // row 0 and the tempo row 1.
    seq().tempo = {TempoChange{0, 100.0, {}}};
    screen.tick();
    struct Case {
        int column;
        bool editingBefore;
        int row;  // 0 note, 1 tempo
        bool editingAfter;
        bool flag;
    } const cases[] = {
        {1, false, 0, true, true}, {2, false, 0, true, true},  {1, true, 0, false, false},
        {2, false, 1, false, false}, {0, true, 0, false, true},  // column 0 picks the note up
    };
    for (Case const& c : cases) {
        // The column 0 case leaves a note held, so the state is put back before each push.
        nav().held = false;
        nav().column = c.column;
        nav().editing = c.editingBefore;
        nav().selected = c.row;
        screen.push();
        EXPECT_EQ(nav().editing, c.editingAfter) << c.column << c.row;
        // The host's flag is raised for value editing and for a held note alike: the last case
        // ends editing yet leaves the flag up.
        EXPECT_EQ(host.editingFlag, c.flag) << c.column << c.row;
    }
    // Editing in column 1 turns through the value kinds; SHIFT moves columns only outside editing.
    nav().held = false;
    nav().selected = 0;
    nav().column = 1;
    nav().editing = true;
    screen.encoder(3);
    EXPECT_EQ(nav().valueKind, 1);
    nav().column = 2;
    screen.encoder(-5);
    EXPECT_EQ(std::as_const(track()).events[0].d, 190u);  // length 240 down five tens
    nav().editing = false;
    screen.setShift(true);
    screen.encoder(-1);
    EXPECT_EQ(nav().column, 1);
    screen.setShift(false);
    // Outside editing and without SHIFT, a turn asks for a locate and leaves the column alone.
    screen.encoder(1);
    EXPECT_TRUE(screen.locateRequest);
}

TEST_F(StepScreenKeys, ViewCyclesAndDropsTheHeldNote) {
    track().events = {noteAt(0, 1)};
    nav().reindex();
    screen.push();
    ASSERT_TRUE(nav().held);
    // Four presses go through the filters and back to 0; the first already lets go of the note.
    for (int want : {1, 2, 3, 0}) {
        screen.softKey(1, false);
        EXPECT_EQ(nav().viewFilter, want);
        EXPECT_FALSE(nav().held);
    }
}

TEST_F(StepScreenKeys, ShiftSoftKeysWalkTimeCorrectAndSwing) {
    FakeMain main;
    // main lives only in this test while the screen belongs to the fixture, so the pointer is
    // taken back at the end.
    screen.main = &main;
    // 8 is the last setting, so one press wraps to 0, off. The grid still steps by 240 then, but
    // tcTicks is 0.
    main.tc = 8;
    screen.softKey(0, true);
    EXPECT_EQ(main.tc, 0);
    EXPECT_EQ(nav().tcLabel, "OFF");
    EXPECT_EQ(nav().gridStep, 240u);
    EXPECT_EQ(nav().tcTicks, 0u);
    screen.softKey(0, true);
    EXPECT_EQ(nav().tcLabel, "1/8");
    EXPECT_EQ(nav().gridStep, 480u);
    screen.softKey(1, true);
    EXPECT_EQ(main.swingPct, 54);
    screen.softKey(2, true);
    // back() on an empty stack is undefined, so an empty stack becomes a null pointer that the
    // next check reports.
    auto* menu = host.stack.empty() ? nullptr : dynamic_cast<ActionsScreenA*>(host.stack.back().get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->model.title, "STEP EDIT OPTIONS");
    screen.main = nullptr;
}

}  // namespace
}  // namespace orvl::test
