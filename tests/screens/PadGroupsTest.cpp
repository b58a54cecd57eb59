// The pad pick state behind the action screens' pad pages: what one tap does
// to a pad's mark in either mode, on the bank the host shows, and the lights
// of the four kinds of pad.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "FakeScreenHost.h"
#include "screens/ActionsScreen.h"

namespace orvl {
namespace {

// Builds a fresh screen per case, with the test and the screen holding the same PadGroups through
// the shared pointer, so a test can set rows directly and then see what a tap did to them. The
// host is declared first because the screen is constructed from it.
struct PickRig {
    test::FakeScreenHost host;
    std::shared_ptr<PadGroups> groups = std::make_shared<PadGroups>();
    ActionsScreenA screen{host, OverlayModel{}, {}};

    PickRig() {
        screen.padGroups = groups;
        screen.padsActive = [](OverlayModel const&) { return true; };
    }
};

TEST(PadGroups, ATapSetsTheMarkOfAPickablePadThatIsNotTheSource) {
    struct Case {
        char const* what;
        bool toggle, pickable, source;
        int bank;
        std::int8_t before;
        std::int8_t after;
    } const cases[] = {
        {"toggle: no mark to 3", true, true, false, 2, -1, 3},
        {"toggle: 3 to none", true, true, false, 2, 3, -1},
        {"toggle: any other colour to none", true, true, false, 0, 5, -1},
        {"cycle: none to the first colour", false, true, false, 7, -1, 0},
        {"cycle: one colour on", false, true, false, 1, 6, 7},
        {"cycle: the last colour to none", false, true, false, 1, 7, -1},
        {"the source", true, true, true, 3, -1, -1},
        {"the source out of toggle mode", false, true, true, 3, 2, 2},
        {"a pad that cannot be picked", false, false, false, 4, -1, -1},
    };
    for (Case const& c : cases) {
        PickRig r;
        r.host.bank = c.bank;
        // Tables hold 16 rows per bank, so pad 9 on bank 2 is row 41.
        std::size_t const row = static_cast<std::size_t>(16 * c.bank + 9);
        r.groups->single = c.toggle;
        r.groups->usable[row] = c.pickable;
        r.groups->locked[row] = c.source;
        r.groups->group[row] = c.before;
        r.screen.pad(9);
        EXPECT_EQ(r.groups->group[row], c.after) << c.what;
        // A tap on the wrong bank would mark another row, so the other 127 must still hold -1, the
        // value of a fresh group.
        for (std::size_t i = 0; i < 128; ++i) {
            if (i != row) {
                EXPECT_EQ(r.groups->group[i], -1) << c.what << ": row " << i;
            }
        }
    }
}

TEST(PadGroups, LightsShowTheSourceTheMarksAndThePickablePads) {
    PickRig r;
    PadGroups& g = *r.groups;
    for (int n : {32, 33, 34})
        g.usable[static_cast<std::size_t>(n)] = true;
    g.locked[32] = true;
    g.group[33] = 13;  // the low three bits: colour 5
    std::array<PadColor, 16> leds{};
    // Bank 2 starts at row 32, so leds[0] to leds[3] show rows 32 to 35; row 35 was never made
    // usable and stays dark.
    ASSERT_TRUE(r.screen.padLeds(leds, 2));
    EXPECT_EQ(leds[0], (PadColor{255, 255, 255}));
    EXPECT_EQ(leds[1], (PadColor{0, 60, 255}));
    EXPECT_EQ(leds[2], (PadColor{48, 48, 48}));
    EXPECT_EQ(leds[3], PadColor{});
    // The array still holds bank 2's colours here, so the black first light proves that the call
    // overwrites old entries.
    ASSERT_TRUE(r.screen.padLeds(leds, 0));
    EXPECT_EQ(leds[0], PadColor{});
}

}  // namespace
}  // namespace orvl
