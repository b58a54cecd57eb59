// The effect and instrument browsers' pictures. Remake with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/mixer/orvl_test_screens_mixer --gtest_filter='*Golden*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ListedPlugin.h"
#include "TempRoots.h"
#include "plugins/FxCatalog.h"
#include "plugins/FxSlots.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxPresets.h"

namespace orvl {
namespace {

// The image is cleared first, so a golden never depends on what the memory held before.
juce::Image paint(IScreen& screen) {
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    screen.draw(g, 320, 240, false, false);
    return img;
}

// The slots callback captures this and hands out a pointer into the vector, so the fixture must
// stay where it was built and slots must keep its size while a browser is open.
struct DrawFixture {
    std::vector<FxSlot> slots = std::vector<FxSlot>(1);
    FxSlotNav slotNav;
    test::FakeScreenHost host;
    DrawFixture() {
        slotNav.slots = [this] { return std::vector<FxSlot*>{&slots[0]}; };
        host.nowMs = 2500;  // the preview bars at a fixed moment
    }
};

TEST(FxBrowseDraw, TheEffectBrowserMatchesItsGoldens) {
    DrawFixture f;
    FxBrowseScreenA root(f.slotNav, 0, false, f.host);
    EXPECT_TRUE(test::matchesGolden(paint(root), "fx-browse-root"));

    // The constructor picks its starting folder from the slot: an empty slot opens at the root, a
    // filled one in its effect's category. The slot is therefore filled before the second browser
    // is built.
    f.slots[0] = fxp::make("orvelin.stock.delay", false);
    FxBrowseScreenA category(f.slotNav, 0, false, f.host);
    ASSERT_FALSE(category.nav.folder.empty());
    category.encoder(1);
    category.softKey(1, false);
    ASSERT_TRUE(category.previewing);
    EXPECT_TRUE(test::matchesGolden(paint(category), "fx-browse-preview"));
    category.committed = true;  // nothing to put back at the end
}

// The slot model and the browser's constructor are each told that this is an instrument.
TEST(FxBrowseDraw, TheInstrumentBrowserMatchesItsGolden) {
    DrawFixture f;
    f.slotNav.instrument = true;
    FxBrowseScreenA root(f.slotNav, 0, true, f.host);
    EXPECT_TRUE(test::matchesGolden(paint(root), "fx-browse-instruments"));
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

// The folders come from the location paths: "/presets/Lead/Lead One.fxp" lands in Lead. That gives
// one preset in Bass and three in Lead, and the slot's preset name makes the screen open on Lead,
// with the current preset between two others.
TEST(FxPresetsDraw, APresetFolderWithTheCurrentPresetMatchesItsGolden) {
    test::TempRoots roots;
    FxPlugin p;
    p.id = "test.factory";
    p.name = "Factory";
    for (char const* name : {"Bass Deep", "Lead Bright", "Lead One", "Lead Soft"}) {
        FxPlugin::OwnPreset own;
        own.name = name;
        own.location = std::string("/presets/") + (name[0] == 'B' ? "Bass" : "Lead") + "/" + name + ".fxp";
        p.presets.push_back(own);
    }
    test::ListedPlugin listed(std::move(p));
    DrawFixture f;
    f.slots[0].id = "test.factory";
    f.slots[0].preset = "Lead One";
    FxPresetsScreenA screen(f.slotNav, listed.plugin(), 0, f.host);
    ASSERT_EQ(screen.nav.folder, "Lead");
    EXPECT_TRUE(test::matchesGolden(paint(screen), "fx-presets-folder"));
}

}  // namespace
}  // namespace orvl
