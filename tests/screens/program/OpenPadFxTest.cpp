// The effect window opened on a pad effect slot of the program edit model.

#include <gtest/gtest.h>

#include "../FakeScreenHost.h"
#include "model/Project.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/program/PluginProgramScreen.h"
#include "screens/program/ProgramModeNav.h"

namespace orvl {
namespace {

// Sets up a drum and a keygroup program with the nav on drum pad 18, whose second effect slot is
// filled. The nav lives in the fixture and stays linked to the window, so tests can see pad hits
// on the window change it.
class OpenPadFx : public ::testing::Test {
protected:
    void SetUp() override {
        // openPadFx is given just the host and the nav, so the window's screen is registered with
        // the host beforehand.
        addFxSlotScreen(host.registry);
        Program& d = host.projectValue.addProgram("Drums", ProgramType::Drum);
        // The ids are kept because the nav and the later lookups name programs by id.
        drum = d.id;
        d.pads[18].fx[1].id = "stock";
        d.pads[18].fx[1].name = "MPC Delay";
        Program& k = host.projectValue.addProgram("Keys", ProgramType::Keygroup);
        keys = k.id;
        Keygroup low, high;
        low.lo = 0;
        low.hi = 47;
        high.lo = 48;
        high.hi = 127;
        k.keygroups.push_back(low);
        k.keygroups.push_back(high);
        nav.project = &host.projectValue;
        nav.programId = drum;
        nav.focus = 18;  // B03
    }
    // Null when the top screen is another kind or there is none, which is how the tests see that
    // nothing opened.
    FxSlotScreenA* window() { return dynamic_cast<FxSlotScreenA*>(host.topScreen()); }

    test::FakeScreenHost host;
    ProgramModeNav nav;
    std::uint32_t drum = 0, keys = 0;
};

TEST_F(OpenPadFx, TitleBadgeAndSlotsFollowTheModel) {
    struct Case { char const* what; bool allPads; bool programSide; char const* title; char const* badge; std::size_t slots; };
    Case const cases[] = {
        {"one pad", false, false, "B03 \xC2\xB7 FX 2", "", 1},
        {"four pads", true, false, "B03 \xC2\xB7 FX 2", "ALL \xC2\xB7 4 pads", 4},
        {"the program's effects", true, true, "Drums \xC2\xB7 FX 2", "", 1},
    };
    // The selection is the same in each case but counts only with allPads on and programSide off.
    // The program side wins over allPads: one slot and no badge.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        nav.allPads = c.allPads;
        nav.programSide = c.programSide;
        nav.selection.reset();
        for (int p : {4, 18, 19, 20})
            nav.selection.set(static_cast<std::size_t>(p));
        // Editing is switched on first, so the check below shows that opening the window ends it.
        host.setEditing(true);
        openPadFx(host, nav, 1);
        ASSERT_NE(window(), nullptr);
        EXPECT_FALSE(host.editing());
        EXPECT_EQ(window()->nav.title, c.title);
        EXPECT_FALSE(window()->nav.instrument);
        EXPECT_EQ(window()->captionFn().toStdString(), c.badge);
        EXPECT_EQ(window()->nav.slots().size(), c.slots);
        if (!c.programSide)
            EXPECT_EQ(window()->nav.slot(), &host.projectValue.findProgram(drum)->pads[18].fx[1]);
        else
            EXPECT_EQ(window()->nav.slot(), &host.projectValue.findProgram(drum)->fx[1]);
        host.popScreen();
    }
}

TEST_F(OpenPadFx, APadHitOnTheWindowMovesTheFocusOrPicksThePad) {
    openPadFx(host, nav, 1);
    ASSERT_NE(window(), nullptr);
    // With allPads off a hit moves the focus, and the window's slot goes with it to the same
    // effect number on the new pad.
    window()->pad(4);  // A05
    EXPECT_EQ(nav.focus, 4);
    EXPECT_EQ(window()->nav.slot(), &host.projectValue.findProgram(drum)->pads[4].fx[1]);
    window()->pad(200);  // no pad
    EXPECT_EQ(nav.focus, 4);

    nav.allPads = true;
    nav.selection.reset();
    nav.selection.set(4);
    // With allPads on a hit toggles the pad in the selection: 5 is added, and 4, which was
    // selected, is taken out.
    window()->pad(5);
    window()->pad(4);
    EXPECT_EQ(nav.focus, 4);
    EXPECT_TRUE(nav.selection.test(5));
    EXPECT_FALSE(nav.selection.test(4));
}

TEST_F(OpenPadFx, OnAKeygroupProgramAHitPicksTheKeygroupOfItsNote) {
    nav.programId = keys;
    // On a keygroup program the focus is a keygroup index. The fixture's 18 would be past the two
    // that exist.
    nav.focus = 0;
    openPadFx(host, nav, 0);
    ASSERT_NE(window(), nullptr);
    // Pads play upwards from note 36, so pad 20 is 56. That is at or above 48, where the upper
    // range starts.
    window()->pad(20);  // note 56: the upper keygroup
    EXPECT_EQ(nav.focus, 1);
    window()->pad(0);  // note 36
    EXPECT_EQ(nav.focus, 0);
}

TEST_F(OpenPadFx, NothingOpensWithoutTheProgramOrForASlotPastFour) {
    // Slots count from 0, so 4 would be a fifth. The program is still valid here, which leaves the
    // slot number as the reason for the refusal.
    openPadFx(host, nav, 4);
    EXPECT_EQ(window(), nullptr);
    nav.programId = 777;
    openPadFx(host, nav, 0);
    EXPECT_EQ(window(), nullptr);
}

}  // namespace
}  // namespace orvl
