// The effect window's input: double presses, turns, soft keys, pads, steps
// and what it keeps over an undo. Its pictures are in FxSlotScreenDrawTest.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "Golden.h"
#include "ListedPlugin.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxPresets.h"
#include "plugins/FxCatalog.h"
#include "plugins/ScreenPages.h"
#include "screens/mixer/FxSlotScreen.h"

namespace orvl {
namespace {

// Three pages of three parameters (ids 1 to 9); an own page when asked. No
// file behind it: its page never opens.
FxPlugin paged(std::string id, bool ownPage, int pages = 3) {
    FxPlugin p;
    p.id = std::move(id);
    p.name = "Paged";
    p.hasScreen = ownPage;
    p.loaded = true;
    std::uint32_t next = 1;
    for (int i = 0; i < pages; ++i) {
        FxPage page;
        page.name = "Page " + std::to_string(i + 1);
        for (int k = 0; k < 3; ++k) {
            FxParam q;
            q.id = next++;
            q.name = "Param " + std::to_string(q.id);
            q.max = 10;
            q.def = 5;
            p.params.push_back(q);
            page.params.push_back(q.id);
        }
        p.pages.push_back(page);
    }
    return p;
}

struct Window {
    std::vector<FxSlot> slots;  // outlives the host, whose stacked window reads it to the end
    test::FakeScreenHost host;
    FxSlotScreenA* screen = nullptr;
    std::vector<int> padsHit;

    explicit Window(std::string id, bool instrument = false, bool withPads = false, int count = 1) {
        addFxPickers(host.registry);
        addFxPresets(host.registry);
        addFxSlotScreen(host.registry);
        slots.resize(static_cast<std::size_t>(count));
        for (FxSlot& s : slots)
            s.id = id;
        FxSlotOpen req;
        req.nav.slots = [this] {
            std::vector<FxSlot*> out;
            for (FxSlot& s : slots)
                out.push_back(&s);
            return out;
        };
        req.nav.instrument = instrument;
        req.nav.title = "Drums \xC2\xB7 FX 1";
        if (withPads)
            req.padFn = [this](int n) { padsHit.push_back(n); };
        host.editingFlag = true;
        EXPECT_TRUE(host.open(kOpenFxSlot, req));
        screen = dynamic_cast<FxSlotScreenA*>(host.topScreen());
    }
    ScreenId top() const { return host.topScreen() ? host.topScreen()->id() : ScreenId{}; }
    // An ENCODER press as the App gives it: the flag flips, then push.
    void pressAt(std::uint32_t ms) {
        host.nowMs = ms;
        host.editingFlag = !host.editingFlag;
        host.topScreen()->push();
    }
};

TEST(FxSlotScreen, OpensThroughTheRegistryWithEditingCleared) {
    test::ListedPlugin listed(paged("test.win", false));
    Window w("test.win");
    ASSERT_NE(w.screen, nullptr);
    EXPECT_FALSE(w.host.editingFlag);
    EXPECT_EQ(w.screen->nav.title, "Drums \xC2\xB7 FX 1");
    w.host.open(ScreenId::fxSlot, {});  // nothing to show: nothing opens
    EXPECT_EQ(w.host.stack.size(), 1u);
}

TEST(FxSlotScreen, ADoublePressOnTheEffectRowOpensTheBrowser) {
    test::ListedPlugin listed(paged("test.win", false));
    struct Case {
        std::vector<std::uint32_t> presses;
        bool instrument;
        bool opens;
    } const cases[] = {
        {{1000, 1400}, false, true},
        {{1000, 1401}, false, false},
        {{1000, 1401, 1801}, false, true},  // the third within 400 ms of the second
        {{1000, 1401, 1802}, false, false},
        {{0xFFFFFF00u, 0xFFFFFF00u + 300}, false, true},
        {{1000, 1100}, true, false},  // an instrument slot takes a turn, not a double press
    };
    for (Case const& c : cases) {
        Window w("test.win", c.instrument);
        for (std::uint32_t ms : c.presses)
            if (w.top() == ScreenId::fxSlot)
                w.pressAt(ms);
        EXPECT_EQ(w.top() == ScreenId::fxBrowse, c.opens) << c.presses.size() << " presses, last " << c.presses.back();
        if (c.opens) {
            EXPECT_FALSE(w.host.editingFlag);
        }
        if (w.top() == ScreenId::fxBrowse)
            dynamic_cast<FxBrowseScreenA*>(w.host.topScreen())->committed = true;
    }
}

TEST(FxSlotScreen, ATurnOnTheEffectRowOpensTheBrowserOfItsKind) {
    test::ListedPlugin listed(paged("test.win", false));
    for (bool instrument : {false, true}) {
        Window w("test.win", instrument);
        w.host.editingFlag = true;
        w.screen->encoder(1);
        EXPECT_EQ(w.top(), instrument ? ScreenId::fxBrowseInstrument : ScreenId::fxBrowse) << instrument;
        EXPECT_FALSE(w.host.editingFlag);
        if (auto* b = dynamic_cast<FxBrowseScreenA*>(w.host.topScreen()))
            b->committed = true;
    }
    // On a parameter row a turn edits.
    Window w("test.win");
    w.slots[0].id = "test.win";
    EXPECT_EQ(w.screen->nav.rows(), 2);  // the effect row and the page row
    w.screen->shiftEncoder(5);
    EXPECT_EQ(w.screen->nav.row, 1);
    w.screen->encoder(1);
    EXPECT_EQ(w.screen->nav.pageIndex, 1);
    EXPECT_EQ(w.top(), ScreenId::fxSlot);
}

TEST(FxSlotScreen, SoftKeys) {
    test::ListedPlugin plain(paged("test.plain", false));
    test::ListedPlugin own(paged("test.own", true));
    {
        Window w("test.plain");
        w.screen->softKey(1, false);  // no page of its own: nothing
        EXPECT_FALSE(w.slots[0].settings);
        w.screen->softKey(2, false);
        EXPECT_TRUE(w.slots[0].bypass);
        w.screen->softKey(0, true);
        w.screen->softKey(2, true);
        EXPECT_TRUE(w.slots[0].bypass);  // SHIFT: F1 and F3 do nothing
        EXPECT_EQ(w.top(), ScreenId::fxSlot);
        w.screen->softKey(1, true);
        EXPECT_EQ(w.top(), ScreenId::fxPresets);
        w.host.popScreen();
        w.host.topScreen()->softKey(0, false);
        EXPECT_TRUE(w.host.stack.empty());
    }
    {
        Window w("test.plain", true);
        w.screen->softKey(2, false);
        EXPECT_FALSE(w.slots[0].bypass);  // no bypass for an instrument
    }
    {
        Window w("", false);
        w.screen->softKey(1, true);  // an empty slot has no presets
        EXPECT_EQ(w.top(), ScreenId::fxSlot);
        w.slots[0].id = "missing.plugin";
        w.screen->softKey(1, true);
        EXPECT_EQ(w.top(), ScreenId::fxSlot);
        w.screen->softKey(2, false);
        EXPECT_TRUE(w.slots[0].bypass);  // still switches bypass
    }
    {
        // F2 flips between VIEW and SETTINGS on every slot with the same effect.
        Window w("test.own", false, false, 3);
        w.slots[2].id = "test.plain";
        EXPECT_TRUE(w.screen->nav.viewing());
        w.screen->softKey(1, false);
        EXPECT_FALSE(w.screen->nav.viewing());
        EXPECT_TRUE(w.slots[0].settings);
        EXPECT_TRUE(w.slots[1].settings);
        EXPECT_FALSE(w.slots[2].settings);
        // A new effect forces SETTINGS; F2 goes to VIEW although the slot's flag says SETTINGS.
        w.screen->nav.newEffect = true;
        w.screen->softKey(1, false);
        EXPECT_TRUE(w.screen->nav.viewing());
        EXPECT_FALSE(w.slots[0].settings);
    }
}

TEST(FxSlotScreen, PadsReachThePadFunctionWithTheBank) {
    test::ListedPlugin listed(paged("test.win", false));
    Window w("test.win", false, true);
    w.host.bank = 1;
    w.screen->pad(3);
    w.host.bank = 7;
    w.screen->pad(15);
    EXPECT_EQ(w.padsHit, (std::vector<int>{19, 127}));
    Window none("test.win");
    none.screen->pad(3);  // no pad function: nothing
}

TEST(FxSlotScreen, StepsPagesAndUndo) {
    test::ListedPlugin own(paged("test.own", true));
    Window w("test.own");
    ASSERT_TRUE(w.screen->nav.viewing());
    EXPECT_FALSE(w.screen->keepsOnUndo());  // VIEW closes on undo
    EXPECT_EQ(w.screen->stepLights(), 2);
    EXPECT_TRUE(w.screen->step(1));
    EXPECT_EQ(w.screen->nav.page(), 1);
    EXPECT_EQ(w.screen->nav.viewCursor, 4);
    EXPECT_EQ(w.screen->stepLights(), 3);
    w.screen->step(1);
    w.screen->nav.viewCursor = 8;
    w.screen->step(1);  // at the last page: page and cursor stay
    EXPECT_EQ(w.screen->nav.page(), 2);
    EXPECT_EQ(w.screen->nav.viewCursor, 8);
    EXPECT_EQ(w.screen->stepLights(), 1);
    // The cursor moves through the view order and the knobs follow it to its page.
    w.screen->shiftEncoder(-5);
    EXPECT_EQ(w.screen->nav.viewCursor, 3);
    EXPECT_EQ(w.screen->nav.page(), 0);
    w.screen->encoder(2);
    ASSERT_EQ(w.slots[0].values.size(), 1u);  // two detents of 1/200 of the travel
    EXPECT_EQ(w.slots[0].values[0].first, 3u);
    EXPECT_NEAR(w.slots[0].values[0].second, 5.1, 1e-9);

    w.screen->softKey(1, false);  // SETTINGS
    EXPECT_TRUE(w.screen->keepsOnUndo());
    EXPECT_EQ(w.screen->stepLights(), 0);
    w.host.editingFlag = false;
    EXPECT_FALSE(w.screen->step(1));  // no use of its own: STEP turns the encoder one detent
    w.host.onEncoder(1);
    EXPECT_EQ(w.screen->nav.row, 1);

    Window empty("test.own");
    empty.slots.clear();
    EXPECT_FALSE(empty.screen->keepsOnUndo());
}

TEST(FxSlotScreen, AViewWithoutAnOrderMovesAndEditsNothing) {
    FxPlugin p = paged("test.bare", true, 0);
    test::ListedPlugin listed(std::move(p));
    Window w("test.bare");
    ASSERT_TRUE(w.screen->nav.viewing());
    w.screen->shiftEncoder(2);
    w.screen->encoder(3);
    EXPECT_EQ(w.screen->nav.viewCursor, -1);
    EXPECT_TRUE(w.slots[0].values.empty());
    w.screen->step(1);
    EXPECT_EQ(w.screen->nav.pageIndex, 0);
}

TEST(FxSlotScreen, AnUnopenedPageDrawsSettingsWithViewKeysGolden) {
    test::ListedPlugin own(paged("test.own", true));
    Window w("test.own");
    ASSERT_TRUE(w.screen->nav.viewing());
    juce::Image img(juce::Image::RGB, 320, 240, true);
    {
        juce::Graphics g(img);
        w.screen->draw(g, 320, 240, false, false);
    }
    EXPECT_EQ(w.screen->openPage, nullptr);
    EXPECT_TRUE(test::matchesGolden(img, "fx-slot-unopened-view"));
}

}  // namespace
}  // namespace orvl

namespace orvl {
namespace {

// A built-in effect with a page of its own and parameters on its first page.
FxPlugin const* builtinWithPage() {
    for (auto const& p : FxCatalog::get().effects)
        if (p->builtin && p->hasScreen && !p->pageOff && !p->pages.empty() && !p->pages[0].params.empty())
            return p.get();
    return nullptr;
}

TEST(FxSlotScreen, ViewOpensTheIdleInstancesPageAndClosesItAtTheEnd) {
    FxPlugin const* pl = builtinWithPage();
    ASSERT_NE(pl, nullptr);
    clap_plugin const* idle = nullptr;
    {
        Window w(pl->id);
        ASSERT_TRUE(w.screen->nav.viewing());
        juce::Image img(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(img);
        w.screen->draw(g, 320, 240, false, false);
        idle = pl->inst();
        ASSERT_NE(idle, nullptr);
        EXPECT_EQ(w.screen->openPage, idle);
        EXPECT_TRUE(screen::isOpen(idle));
        // SETTINGS leaves the page open; the window's end closes it.
        w.screen->softKey(1, false);
        w.screen->draw(g, 320, 240, false, false);
        EXPECT_TRUE(screen::isOpen(idle));
    }
    EXPECT_FALSE(screen::isOpen(idle));
}

}  // namespace
}  // namespace orvl
