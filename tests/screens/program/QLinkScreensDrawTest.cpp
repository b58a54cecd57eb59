// The Q-Link page, slot screen and target list against their PNG goldens.
// Remake them with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/program/orvl_test_screens_program --gtest_filter='QLink*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ListedPlugin.h"
#include "plugins/FxSlots.h"
#include "screens/program/QLinkScreens.h"

namespace orvl {
namespace {

// The parameters get the ids 40, 41 and 42 and a maximum of 1. The plugin id must equal the one
// SetUp gives the pad's effect, since that string ties the two together.
FxPlugin drive() {
    FxPlugin p;
    p.id = "test.qlink.draw";
    p.name = "Drive Box";
    p.loaded = true;
    char const* names[] = {"Drive", "Tone", "Output Level Trim"};
    for (std::uint32_t i = 0; i < 3; ++i) {
        FxParam q;
        q.id = 40 + i;
        q.name = names[i];
        q.max = 1;
        p.params.push_back(q);
    }
    return p;
}

class QLinkScreensGolden : public ::testing::Test {
protected:
    // Pad 0 of a drum program gets the test plugin in its first effect slot, and the host is
    // pointed at the one track that plays this program. Program, track and pad must agree, because
    // the host holds only ids and indexes.
    void SetUp() override {
        Project& p = host.projectValue;
        Program& kit = p.addProgram("Kit", ProgramType::Drum);
        kit.pads[0].fx[0] = fxp::make("test.qlink.draw", false);
        Sequence& s = p.addSequence("Seq");
        Track& t = s.tracks.emplace_back();
        t.id = p.newId();
        t.program = kit.id;
        host.sequenceId = s.id;
        host.track = 0;
        host.pad = 0;
    }
    juce::Image paint(IScreen& screen, bool shift = false, bool editing = false) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        screen.draw(g, 320, 240, shift, editing);
        return img;
    }
    // The page gets a pointer to the fixture's own bank, which outlives the page because each page
    // is local to a test body.
    QLinkPageLinks links() {
        QLinkPageLinks l;
        l.bank = &bank;
        return l;
    }
    // Declared before the host, so the plugin is listed before the host is built and stays listed
    // until the host is gone.
    test::ListedPlugin listed{drive()};
    test::FakeScreenHost host;
    std::int32_t bank = 0;
};

TEST_F(QLinkScreensGolden, ThePageOnBanksOnAndOffWithAndWithoutShift) {
    QLinkScreenA page(host, links(), 1);
    host.projectValue.qlinks[7].t = code(QLinkTarget::TrackSend);  // a summary on two lines
    host.projectValue.qlinks[7].idx = 2;
    EXPECT_TRUE(test::matchesGolden(paint(page), "qlink-page-bank1"));
    EXPECT_TRUE(test::matchesGolden(paint(page, true), "qlink-page-bank1-shift"));
    // Banks count from 0, so 5 is the bank that the golden's name calls 6.
    page.setBank(5);
    page.sel = 4;
    EXPECT_FALSE(page.bankOn());
    EXPECT_TRUE(test::matchesGolden(paint(page), "qlink-page-bank6-off"));
    EXPECT_TRUE(test::matchesGolden(paint(page, true), "qlink-page-bank6-off-shift"));
}

TEST_F(QLinkScreensGolden, TheSlotScreenAndTheTargetList) {
    QLinkSlot& q = host.projectValue.qlinks[13];
    q.t = code(QLinkTarget::PadEffect);
    q.pad = 0;
    q.set = 1;
    q.lo = 0.25f;
    QLinkSlotScreenA slot(host, 13);
    slot.row = 2;  // FX
    EXPECT_TRUE(test::matchesGolden(paint(slot, false, true), "qlink-slot-fx-editing"));
    q.t = code(QLinkTarget::PadTune);
    q.on = true;
    q.pad = -1;
    slot.row = 9;  // past the shorter list: drawn on its last row
    EXPECT_TRUE(test::matchesGolden(paint(slot), "qlink-slot-tune-note-on"));
    // Drawing itself writes the clamped row back, so row 9 has become 4, the last of five rows.
    EXPECT_EQ(slot.row, 4);

    QLinkPickScreenA pick(host, host, 13);
    // The pick opens on the targets, stage 1, with the slot's present target chosen; stage 0 holds
    // the categories.
    EXPECT_EQ(pick.stage, 1);
    EXPECT_EQ(pick.index, 2);
    EXPECT_TRUE(test::matchesGolden(paint(pick), "qlink-pick-targets"));
    pick.stage = 0;
    EXPECT_TRUE(test::matchesGolden(paint(pick), "qlink-pick-categories"));
}

}  // namespace
}  // namespace orvl
