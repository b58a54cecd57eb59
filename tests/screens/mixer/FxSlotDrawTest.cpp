// The effect window's SETTINGS list, bands and slot rows. Remake the goldens with
//   ORVL_REMAKE_GOLDENS=1 build/opt/tests/screens/mixer/orvl_test_screens_mixer --gtest_filter='FxSlotDraw*'

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

#include "Golden.h"
#include "ListedPlugin.h"
#include "screens/mixer/FxSlotDraw.h"
#include "ui/Theme.h"

namespace orvl {
namespace {

// Pages of the given sizes (ids from 100), an own page and a sidechain input when asked.
FxPlugin pagedPlugin(std::string id, std::vector<int> sizes, bool sidechain, bool screen) {
    FxPlugin p;
    p.id = std::move(id);
    p.name = "Paged";
    p.sidechainChannels = sidechain ? 2 : 0;
    p.hasScreen = screen;
    p.loaded = true;  // nothing to open: the default texts serve
    std::uint32_t next = 100;
    int pageNo = 1;
    for (int count : sizes) {
        FxPage page;
        page.name = "Page " + std::to_string(pageNo++);
        for (int i = 0; i < count; ++i) {
            FxParam q;
            q.id = next++;
            q.name = "Param " + std::to_string(q.id - 99);
            q.min = 0;
            q.max = 10;
            q.def = 2;
            p.params.push_back(q);
            page.params.push_back(q.id);
        }
        p.pages.push_back(page);
    }
    return p;
}

struct Window {
    std::vector<FxSlot> slots;
    FxSlotNav nav;
    explicit Window(std::vector<FxSlot> s) : slots(std::move(s)) {
        nav.title = "Drums \xC2\xB7 FX 1";
        nav.slots = [this] {
            std::vector<FxSlot*> out;
            for (FxSlot& x : slots)
                out.push_back(&x);
            return out;
        };
    }
    juce::Image paint(bool editing = false, bool shift = false, juce::String caption = {}) {
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        drawFxSlot(g, nav, 320, 240, editing, caption, shift);
        return img;
    }
};

FxSlot slotOf(std::string id, std::string name = {}) {
    FxSlot s;
    s.id = std::move(id);
    s.name = std::move(name);
    return s;
}

TEST(FxSlotDraw, SettingsListsMatchTheirGoldens) {
    // Sidechain, page and three parameter rows past the eight on knobs and slider: six rows.
    test::ListedPlugin big(pagedPlugin("test.draw.big", {11, 4}, true, true));
    Window w({slotOf("test.draw.big"), slotOf("test.draw.big")});
    w.slots[1].scBus = 2;  // the second pad's side-chain differs
    w.slots[1].set(108, 7.0);
    w.nav.newEffect = true;
    EXPECT_TRUE(test::matchesGolden(w.paint(), "fx-slot-settings-top"));
    w.nav.row = 5;  // the fifth row below the effect row: the list scrolls by one
    EXPECT_TRUE(test::matchesGolden(w.paint(true, false, "2 PADS"), "fx-slot-settings-scrolled"));
    EXPECT_TRUE(test::matchesGolden(w.paint(false, true), "fx-slot-settings-shift"));
}

TEST(FxSlotDraw, TheSliderBandMovesTheListRight) {
    test::ListedPlugin seven(pagedPlugin("test.draw.seven", {7}, false, false));
    Window w({slotOf("test.draw.seven")});
    juce::Image const plain = w.paint();
    // The list's line under the effect row starts at x 80, beside the slider band.
    Theme const& t = theme();
    EXPECT_EQ(plain.getPixelAt(80, 80), t.line.withAlpha(1.0f));
    EXPECT_EQ(plain.getPixelAt(200, 80), t.line.withAlpha(1.0f));
    EXPECT_TRUE(test::matchesGolden(plain, "fx-slot-slider"));
    // SHIFT on a page of exactly seven: an empty slider band.
    EXPECT_TRUE(test::matchesGolden(w.paint(false, true), "fx-slot-slider-shift-empty"));
}

TEST(FxSlotDraw, ReasonLinesAndMixedEffects) {
    test::ListedPlugin listed(pagedPlugin("test.draw.one", {3}, false, false));
    struct Case {
        std::vector<FxSlot> slots;
        bool instrument;
        char const* golden;
    } const cases[] = {
        {{slotOf("stock", "MPC Reverb")}, false, "fx-slot-stock"},
        {{slotOf("missing.thing", "Gone Verb")}, false, "fx-slot-missing"},
        {{slotOf("missing.synth", "Gone Synth")}, true, "fx-slot-missing-instrument"},
        {{slotOf("test.draw.one"), slotOf("stock", "Other")}, false, "fx-slot-mixed"},
        {{FxSlot{}}, false, "fx-slot-empty"},
    };
    for (Case const& c : cases) {
        Window w(c.slots);
        w.nav.instrument = c.instrument;
        EXPECT_TRUE(test::matchesGolden(w.paint(), c.golden)) << c.golden;
    }
}

TEST(FxSlotDraw, SlotRowsMatchTheirGolden) {
    test::ListedPlugin listed(pagedPlugin("test.draw.row", {3}, false, false));
    juce::Image img(juce::Image::RGB, 320, 240, true);
    juce::Graphics g(img);
    g.fillAll(theme().base);
    FxSlot bypassed = slotOf("test.draw.row");
    bypassed.bypass = true;
    FxSlot longName = slotOf("missing.long", "A Very Long Effect Name Indeed");
    fxdraw::slotRow(g, "FX 1", FxSlot{}, FieldState::normal, false, 30, 30, 320);
    fxdraw::slotRow(g, "FX 2", bypassed, FieldState::focused, false, 60, 30, 320);
    fxdraw::slotRow(g, "FX 3", slotOf("missing.short", "Gone"), FieldState::editing, false, 90, 30, 320);
    fxdraw::slotRow(g, "FX 4", longName, FieldState::normal, false, 120, 30, 320);  // drops its detail
    fxdraw::slotRow(g, "FX 1", slotOf("test.draw.row"), FieldState::normal, true, 150, 30, 320);
    EXPECT_TRUE(test::matchesGolden(img, "fx-slot-rows"));
}

}  // namespace
}  // namespace orvl
