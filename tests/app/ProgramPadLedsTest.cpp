// The pads' lights while a program screen edits pads: the focused pad lit,
// mute targets red, simultaneous pads green, a selection orange and, on
// COLORS, the program's own colours whatever the source setting says.

#include <gtest/gtest.h>

#include "PanelKeys.h"
#include "screens/program/Install.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl::test {
namespace {

class ProgramPadLeds : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        openProgramMode(app->host(), PTab::Global);
        frame();
        ASSERT_EQ(base(), ScreenId::programEdit);
        ASSERT_NE(screen(), nullptr);
    }
    ProgramModeScreenA* screen() { return app->programScreen(); }
    ProgramModeNav& nav() { return screen()->nav; }
    Program& kit() { return *app->project().findProgram(nav().programId); }
    std::array<PadColor, 16> leds() {
        App::Lock edit(app->locks());
        std::array<PadColor, 16> out{};
        EXPECT_TRUE(app->programPadLeds(out));
        return out;
    }
    PadColor rest(int pad) { return app->padColorLight(&kit(), pad, false); }
    PadColor lit(int pad) { return app->padColorLight(&kit(), pad, true); }
};

TEST_F(ProgramPadLeds, FocusMuteTargetsAndSimultaneousPads) {
    constexpr PadColor kRed{255, 0, 0}, kGreen{0, 255, 0};
    {
        App::Lock edit(app->locks());
        nav().focus = 0;
        kit().pads[0].cuts = {2, 3, -1, -1};
        kit().pads[0].plays = {5, -1, -1, -1};
    }
    ASSERT_NE(lit(0), rest(0));
    struct Case { char const* what; int row; std::array<int, 16> kind; };  // 0 rest, 1 lit, 2 red, 3 green
    Case const cases[] = {
        {"LAYER PLAY", 0, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SIMULT PLAY", 1, {1, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"MUTE TARGET", 2, {1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.what);
        nav().row = c.row;
        std::array<PadColor, 16> const got = leds();
        for (int i = 0; i < 16; ++i) {
            int const k = c.kind[static_cast<std::size_t>(i)];
            PadColor const want = k == 1 ? lit(i) : k == 2 ? kRed : k == 3 ? kGreen : rest(i);
            EXPECT_EQ(got[static_cast<std::size_t>(i)], want) << "pad " << i;
        }
    }
    // A pad effect window that takes pads shows the focus, but no mute targets.
    app->openPadFx(0);
    frame();
    ASSERT_NE(dynamic_cast<FxSlotScreenA*>(top()), nullptr);
    std::array<PadColor, 16> const window = leds();
    EXPECT_EQ(window[0], lit(0));
    EXPECT_EQ(window[2], rest(2));
}

TEST_F(ProgramPadLeds, ASelectionShowsOrangeOnTheShownBank) {
    {
        App::Lock edit(app->locks());
        nav().allPads = true;
        nav().selection.reset();
        nav().selection.set(1);
        nav().selection.set(17);
        app->padBank = 1;
    }
    std::array<PadColor, 16> const got = leds();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], (i == 1 ? PadColor{255, 140, 0} : PadColor{})) << i;
}

TEST_F(ProgramPadLeds, ColorsPreviewsTheProgramsOwnColours) {
    {
        App::Lock edit(app->locks());
        app->prefs.padColors.source = 0;  // Theme: the other tabs light the theme's colour
        Program& p = kit();
        p.padColorsOn = true;
        p.universal = true;
        p.color = 0x00FF40;
        p.hit = 2;     // Fixed
        p.unused = 2;  // Normal: full colour at rest
        nav().setTab(PTab::Colors);
    }
    std::array<PadColor, 16> const got = leds();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(got[static_cast<std::size_t>(i)], (PadColor{0, 255, 64})) << i;
    EXPECT_NE(rest(3), (PadColor{0, 255, 64}));  // the same pad off COLORS
}

TEST_F(ProgramPadLeds, OtherScreensLeaveThePadsToTheirOwnLights) {
    {
        App::Lock edit(app->locks());
        app->goTo(ScreenId::main);
    }
    App::Lock edit(app->locks());
    std::array<PadColor, 16> out{};
    out[0] = {1, 2, 3};
    EXPECT_FALSE(app->programPadLeds(out));
    EXPECT_EQ(out[0], (PadColor{1, 2, 3}));
}

}  // namespace
}  // namespace orvl::test
