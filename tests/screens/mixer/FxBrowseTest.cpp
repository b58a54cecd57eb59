/*
 * Drives the effect and instrument browser through its encoder and soft keys and checks what
 * reaches the slots behind it. BrowseFixture lists test effects, lends two slots to the browser
 * through slotNav and opens it on the fake host's stack. The tests move the focus, preview with
 * key 1, confirm with key 2 or a push, and go back or cancel with key 0. A preview writes into the
 * slots at once, so leaving without a choice has to put the opening slots back. Comparing against
 * a copy of the slots taken before opening shows whether that happened.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../FakeScreenHost.h"
#include "ListedPlugin.h"
#include "plugins/FxSlots.h"
#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxCategory.h"

namespace orvl {
namespace {

// One parameter with id 1 is enough to tell the states apart: 30 is a fresh effect, 100 the
// maximum a return slot asks for, and other values are edits made by a test.
FxPlugin listedEffect(std::string id, std::string name, std::string word = "utility") {
    FxPlugin p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.category = std::move(word);
    FxParam mix;
    mix.id = 1;
    mix.name = "Mix";
    mix.min = 0;
    mix.max = 100;
    mix.def = 30;
    p.params.push_back(mix);
    FxPage page;
    page.params = {1};
    p.pages.push_back(page);
    return p;
}

// Two listed effects and a host whose stack holds the browser over a slot model of two slots.
struct BrowseFixture {
    test::ListedPlugin a{listedEffect("test.a", "Aaa Test A")};
    test::ListedPlugin b{listedEffect("test.b", "Aaa Test B")};
    test::ListedPlugin c{listedEffect("test.c", "Aaa Test C")};
    std::vector<FxSlot> slots = std::vector<FxSlot>(2);
    FxSlotNav slotNav;
    test::FakeScreenHost host;  // goes first: a browser left on its stack still restores into the slots

    BrowseFixture() {
        slotNav.slots = [this] { return std::vector<FxSlot*>{&slots[0], &slots[1]}; };
        addFxPickers(host.screens());
    }
    // The screen lives on the host's stack, so a pointer from an earlier open() must not be used
    // after that screen has closed; tests take the new one instead.
    FxBrowseScreenA* open(bool instrument = false) {
        host.screens().open(instrument ? kOpenFxBrowseInstrument : kOpenFxBrowse, host, &slotNav);
        return screen();
    }
    // Null when the stack is empty or another kind of screen is on top.
    FxBrowseScreenA* screen() const { return dynamic_cast<FxBrowseScreenA*>(host.topScreen()); }
    // Turns the encoder onto the entry with this path in the open list.
    void focusOn(std::string const& path) {
        FxBrowseScreenA* s = screen();
        std::vector<SampleEntry> const& list = s->nav.entries();
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].path == path) {
                // The encoder takes a relative turn: with the focus on 2 and the entry at 5 it is
                // turned by 3. The target is inside the list, so the turn cannot spill into a
                // neighbouring category.
                s->encoder(static_cast<int>(i) - s->nav.focus);
                return;
            }
        // FAIL only leaves this function; the calling test runs on with the focus unmoved.
        FAIL() << path << " not listed";
    }
    void enter(std::string const& category) {
        // Goes to the root without the BACK key. The old focus index does not matter, since
        // focusOn() turns by the difference to it.
        screen()->nav.folder.clear();
        focusOn(category);
        screen()->push();
        ASSERT_EQ(screen()->nav.folder, category);
    }
};

// None is an entry with an empty id, which equals the id of an empty slot, so the browser opens on
// it as the current choice.
TEST(FxBrowse, AnEmptySlotOpensOnNoneAndConfirmingItKeepsTheSlotEmpty) {
    BrowseFixture f;
    FxBrowseScreenA* s = f.open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->id(), ScreenId::fxBrowse);
    EXPECT_TRUE(s->nav.folder.empty());
    EXPECT_EQ(s->nav.row().name, "None");
    EXPECT_EQ(s->currentId, "");
    s->softKey(2, false);
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_EQ(f.slots, std::vector<FxSlot>(2));
}

TEST(FxBrowse, APreviewThenDoItOnAnotherGivesItFreshFromItsDefaults) {
    BrowseFixture f;
    // Both slots hold the same effect but only the first has an edited value, so a restore that
    // merely made the effect anew would give 30 instead of 77 and be noticed.
    f.slots[0] = f.slots[1] = fxp::make("test.a", false);
    f.slots[0].set(1, 77);
    std::vector<FxSlot> const opening = f.slots;
    FxBrowseScreenA* s = f.open();
    EXPECT_EQ(s->nav.folder, fxCategoryOf("test.a", "utility", false));
    EXPECT_EQ(s->nav.row().path, "test.a");

    // The current effect confirmed without a preview changes nothing.
    s->push();
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_EQ(f.slots, opening);

    s = f.open();
    f.focusOn("test.b");
    s->softKey(1, false);
    EXPECT_TRUE(s->previewing);
    // The preview replaces every slot the model hands out, not just the first.
    EXPECT_EQ(f.slots[0], fxp::make("test.b", false));
    EXPECT_EQ(f.slots[1], fxp::make("test.b", false));
    EXPECT_TRUE(f.slotNav.newEffect);
    f.slots[0].set(1, 5);  // edited while previewed
    f.focusOn("test.c");
    s->softKey(2, false);
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_EQ(f.slots[0], fxp::make("test.c", false));  // fresh, not from B's values
    EXPECT_EQ(f.slots[1], fxp::make("test.c", false));

    // Back on the opening effect after a preview: the slots as they were opened, values and all.
    f.slots = opening;
    s = f.open();
    f.focusOn("test.b");
    s->softKey(1, false);
    // Choosing the effect that was there at the start means keeping it: parameter 1 of the first
    // slot returns to 77 rather than to the default 30.
    f.focusOn("test.a");
    s->push();
    EXPECT_EQ(f.slots, opening);
}

TEST(FxBrowse, WhatLeavesWithoutAChoicePutsTheOpeningSlotsBack) {
    struct Case {
        char const* what;
        int leave;  // 0 BACK then CANCEL, 1 another screen takes over, 2 the same after another project came in
        bool restored;
    } const cases[] = {{"back and cancel", 0, true}, {"replaced", 1, true}, {"another project", 2, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        BrowseFixture f;
        f.slots[0] = fxp::make("test.b", false);
        f.slots[0].set(1, 12);
        // The preview resets the page to 0, so starting from 3 shows whether the page is restored
        // along with the slots.
        f.slotNav.pageIndex = 3;
        std::vector<FxSlot> const opening = f.slots;
        FxBrowseScreenA* s = f.open();
        f.focusOn("test.a");
        s->softKey(1, false);
        ASSERT_EQ(f.slots[0].id, "test.a");
        EXPECT_EQ(f.slotNav.pageIndex, 0);
        if (c.leave == 0) {
            s->softKey(0, false);  // BACK to the root, on the category left
            EXPECT_TRUE(s->nav.folder.empty());
            EXPECT_EQ(s->nav.row().name, fxCategoryOf("test.a", "utility", false));
            s->softKey(0, false);  // CANCEL
        } else {
            // A changed generation says the slots now belong to another project. Writing the old
            // ones back would overwrite that project's effects, so the previewed test.a and page 0
            // stay.
            if (c.leave == 2)
                ++f.host.generation;
            f.host.popScreen();
        }
        EXPECT_EQ(f.host.topScreen(), nullptr);
        EXPECT_EQ(f.slots == opening, c.restored);
        EXPECT_EQ(f.slotNav.pageIndex, c.restored ? 3 : 0);
    }
}

TEST(FxBrowse, NoneAsAPreviewEmptiesTheSlotsAndFoldersPlaceNothing) {
    BrowseFixture f;
    f.slots[0] = f.slots[1] = fxp::make("test.a", false);
    FxBrowseScreenA* s = f.open();
    s->softKey(0, false);  // BACK to the root
    f.focusOn("");
    EXPECT_EQ(s->nav.row().name, "None");
    s->softKey(1, false);
    EXPECT_EQ(f.slots, std::vector<FxSlot>(2));
    s->encoder(1);  // the first category folder
    ASSERT_TRUE(s->nav.row().isDir);
    // A folder has no effect to place, so put() reports false and leaves the slots as they were.
    EXPECT_FALSE(s->put());
    EXPECT_EQ(f.slots, std::vector<FxSlot>(2));
    s->push();  // opens the folder
    EXPECT_FALSE(s->nav.folder.empty());
    EXPECT_EQ(f.host.topScreen(), s);
}

TEST(FxBrowse, TurningPastACategoryOpensTheNextAndTheEndsStop) {
    BrowseFixture f;
    FxBrowseScreenA* s = f.open();
    std::vector<std::string> categories;
    for (SampleEntry const& e : s->nav.entries())
        if (e.isDir)
            categories.push_back(e.name);
    // With three categories the second has a neighbour on both sides, so leaving it either way
    // cannot run into an end.
    ASSERT_GE(categories.size(), 3u);
    f.enter(categories[1]);
    // A turn of 50 crosses into one category only; the steps left over are dropped.
    s->encoder(-50);  // before the first entry: the previous category on its last entry
    EXPECT_EQ(s->nav.folder, categories[0]);
    EXPECT_EQ(s->nav.focus, static_cast<int>(s->nav.entries().size()) - 1);
    // The focused row must lie within the kRows visible ones, from top to top + kRows - 1, also
    // after the jump to another list.
    EXPECT_LE(s->nav.top, s->nav.focus);
    EXPECT_GE(s->nav.top + FxBrowseNav::kRows - 1, s->nav.focus);
    s->encoder(1);  // past the end: the next one on its first entry
    EXPECT_EQ(s->nav.folder, categories[1]);
    EXPECT_EQ(s->nav.focus, 0);
    s->nav.folder = categories[0];
    s->nav.focus = 0;
    s->encoder(-1);  // the first category stops
    EXPECT_EQ(s->nav.folder, categories[0]);
    EXPECT_EQ(s->nav.focus, 0);
    s->nav.folder = categories.back();
    s->nav.focus = static_cast<int>(s->nav.entries().size()) - 1;
    s->encoder(3);  // the last one too
    EXPECT_EQ(s->nav.folder, categories.back());
    EXPECT_EQ(s->nav.focus, static_cast<int>(s->nav.entries().size()) - 1);
    s->nav.folder.clear();
    s->nav.focus = 0;
    s->shiftEncoder(-1);  // the root stops at its first entry
    EXPECT_EQ(s->nav.focus, 0);
}

TEST(FxBrowse, AReturnSlotGetsItsMixAtTheMaximum) {
    for (bool fullWet : {false, true}) {
        BrowseFixture f;
        f.slotNav.fullWet = fullWet;
        FxBrowseScreenA* s = f.open();
        f.enter(fxCategoryOf("test.a", "utility", false));
        f.focusOn("test.a");
        s->softKey(2, false);
        // The effect's own default of 30 stays unless the slot model asks for full wet.
        EXPECT_EQ(f.a.plugin().value(f.slots[0], 1), fullWet ? 100 : 30);
    }
}

TEST(FxBrowse, TheInstrumentBrowserHasNoPreviewButPlacesOnDoIt) {
    BrowseFixture f;
    FxPlugin synth = listedEffect("test.synth", "Aaa Synth", "synthesizer");
    synth.instrument = true;
    test::ListedPlugin listed(std::move(synth), test::ListedPlugin::List::Instruments);
    f.slotNav.instrument = true;
    FxBrowseScreenA* s = f.open(true);
    EXPECT_EQ(s->id(), ScreenId::fxBrowseInstrument);
    f.enter("Synthesizer");
    f.focusOn("test.synth");
    // Key 1 neither starts a preview nor touches the slot, so the instrument arrives only with key
    // 2.
    s->softKey(1, false);
    EXPECT_FALSE(s->previewing);
    EXPECT_EQ(f.slots[0].id, "");
    s->softKey(2, false);
    EXPECT_EQ(f.host.topScreen(), nullptr);
    EXPECT_EQ(f.slots[0], fxp::make("test.synth", false));
}

}  // namespace
}  // namespace orvl
