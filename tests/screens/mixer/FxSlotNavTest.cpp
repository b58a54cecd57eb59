#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ListedPlugin.h"
#include "screens/mixer/FxSlotNav.h"

namespace orvl {
namespace {

// A plug-in of three pages holding 10, 8 and 3 parameters (ids 100 up), with a sidechain input.
FxPlugin threePages(std::string id = "test.nav") {
    FxPlugin p;
    p.id = std::move(id);
    p.name = "Nav";
    p.sidechainChannels = 2;
    std::uint32_t next = 100;
    for (int count : {10, 8, 3}) {
        FxPage page;
        page.name = "Page";
        for (int i = 0; i < count; ++i) {
            FxParam q;
            q.id = next++;
            q.min = 0;
            q.max = 10;
            q.def = 5;
            p.params.push_back(q);
            page.params.push_back(q.id);
        }
        p.pages.push_back(page);
    }
    return p;
}

// A plug-in of one page: a three-way choice (id 1) and a fine linear range (id 2), 7 parameters in all.
FxPlugin sevenParams() {
    FxPlugin p;
    p.id = "test.seven";
    p.name = "Seven";
    FxPage page;
    for (std::uint32_t i = 1; i <= 7; ++i) {
        FxParam q;
        q.id = i;
        q.min = 0;
        q.max = i == 1 ? 2 : 1000;
        q.stepped = i == 1;
        q.def = i == 1 ? 1 : 0;
        p.params.push_back(q);
        page.params.push_back(i);
    }
    p.pages.push_back(page);
    return p;
}

FxSlot slotOf(std::string const& id) {
    FxSlot s;
    s.id = id;
    s.name = id;
    return s;
}

struct Fixture {
    std::vector<FxSlot> slots;
    FxSlotNav nav;
    explicit Fixture(std::vector<FxSlot> s) : slots(std::move(s)) {
        nav.slots = [this] {
            std::vector<FxSlot*> out;
            for (FxSlot& x : slots)
                out.push_back(&x);
            return out;
        };
    }
};

TEST(FxSlotNav, WithoutASlotNothingActs) {
    test::ListedPlugin listed(threePages());
    Fixture f({});
    FxSlotNav& nav = f.nav;
    EXPECT_EQ(nav.slot(), nullptr);
    EXPECT_EQ(nav.plugin(), nullptr);
    EXPECT_EQ(nav.rows(), 1);
    EXPECT_FALSE(nav.viewing());
    EXPECT_FALSE(nav.effectMixed());
    nav.knob(0, 64, false);
    nav.row = 1;
    nav.edit(1);
    nav.toggleBypass();
    int lo = 0, hi = 0;
    EXPECT_FALSE(nav.knobRange(0, false, lo, hi));
    EXPECT_TRUE(nav.snapshot().empty());

    // A slot whose effect is not listed: only the bypass acts.
    Fixture gone({slotOf("not.listed")});
    gone.nav.knob(0, 127, false);
    gone.nav.toggleBypass();
    EXPECT_TRUE(gone.slots[0].values.empty());
    EXPECT_TRUE(gone.slots[0].bypass);
}

TEST(FxSlotNav, RowsFollowTheSidechainThePagesAndTheParametersPastEight) {
    test::ListedPlugin listed(threePages());
    Fixture f({slotOf("test.nav")});
    FxSlotNav& nav = f.nav;
    EXPECT_EQ(nav.rows(), 5);  // effect, sidechain, page, page parameters 8 and 9
    EXPECT_EQ(nav.rowKind(1), FxSlotNav::RowKind::sidechain);
    EXPECT_EQ(nav.rowKind(2), FxSlotNav::RowKind::page);
    EXPECT_EQ(nav.paramOfRow(3), 8);
    nav.row = 3;
    nav.edit(2);  // page parameter 8 (id 108) moves by 2/200 of its travel
    EXPECT_NEAR(f.slots[0].values.at(0).second, 5.1, 1e-12);
    EXPECT_EQ(f.slots[0].values.at(0).first, 108u);

    nav.row = 2;
    nav.edit(5);
    EXPECT_EQ(nav.page(), 2);
    EXPECT_EQ(nav.rows(), 3);
    nav.row = 9;
    EXPECT_EQ(nav.currentRow(), 2);

    FxSlotNav asInstrument = nav;
    asInstrument.instrument = true;
    asInstrument.pageIndex = 0;
    EXPECT_EQ(asInstrument.rows(), 4);  // no sidechain row for an instrument
    EXPECT_EQ(asInstrument.rowKind(1), FxSlotNav::RowKind::page);
}

// The SETTINGS list holds only what the knobs and the slider cannot reach:
// an effect of one page of at most eight, without a sidechain, lists only itself.
TEST(FxSlotNav, TheListHoldsTheEffectAndWhatTheKnobsDoNotReach) {
    struct Case {
        char const* what;
        std::vector<int> pages;  // parameters on each page
        bool sidechain, instrument;
        int rows;
    } const cases[] = {
        {"one page of eight", {8}, false, false, 1},
        {"one page of three", {3}, false, false, 1},
        {"a ninth parameter", {9}, false, false, 2},
        {"a sidechain input", {8}, true, false, 2},
        {"a sidechain input in an instrument slot", {8}, true, true, 1},
        {"two pages", {4, 4}, false, false, 2},
    };
    for (Case const& c : cases) {
        FxPlugin p;
        p.id = "test.rows";
        p.sidechainChannels = c.sidechain ? 2 : 0;
        std::uint32_t next = 1;
        for (int count : c.pages) {
            FxPage& page = p.pages.emplace_back();
            for (int i = 0; i < count; ++i) {
                FxParam q;
                q.id = next++;
                p.params.push_back(q);
                page.params.push_back(q.id);
            }
        }
        test::ListedPlugin listed(std::move(p));
        Fixture f({slotOf("test.rows")});
        f.nav.instrument = c.instrument;
        EXPECT_EQ(f.nav.rows(), c.rows) << c.what;
        EXPECT_EQ(f.nav.rowKind(0), FxSlotNav::RowKind::effect) << c.what;
    }
}

TEST(FxSlotNav, TheSidechainBusMovesOneStepWhateverTheTurn) {
    test::ListedPlugin listed(threePages());
    struct Case {
        int bus;
        int turn;
        int expected;
    } const cases[] = {{3, 5, 4}, {4, 1, 4}, {0, -1, 0}, {2, -7, 1}, {2, 0, 2}};
    for (Case const& c : cases) {
        Fixture f({slotOf("test.nav"), slotOf("test.nav"), FxSlot{}});
        f.slots[0].scBus = c.bus;
        f.nav.row = 1;
        f.nav.edit(c.turn);
        EXPECT_EQ(f.slots[0].scBus, c.expected) << c.bus << " " << c.turn;
        EXPECT_EQ(f.slots[1].scBus, c.turn == 0 ? 0 : c.expected);
        EXPECT_EQ(f.slots[2].scBus, 0);  // an empty slot gets no bus
    }
}

TEST(FxSlotNav, SlotsEditedTogetherShowWhatTheyDisagreeOn) {
    test::ListedPlugin listed(threePages());
    test::ListedPlugin other(threePages("test.other"));
    FxPlugin const& p = listed.plugin();

    Fixture f({slotOf("test.nav"), slotOf("test.other")});
    f.slots[1].set(100, 9);
    EXPECT_TRUE(f.nav.effectMixed());
    for (FxParam const& q : p.params)
        EXPECT_TRUE(f.nav.paramMixed(q)) << q.id;
    f.nav.knob(1, 127, false);  // page parameter 1, id 101, to the top
    EXPECT_EQ(f.slots[1].id, "test.nav");
    EXPECT_EQ(f.slots[1], f.slots[0]);
    EXPECT_EQ(p.value(f.slots[1], 101), 10);
    EXPECT_EQ(p.value(f.slots[1], 100), 5);  // the full copy drops the other effect's values
    EXPECT_FALSE(f.nav.effectMixed());

    Fixture g({slotOf("test.nav"), slotOf("test.nav")});
    g.slots[1].set(104, 2);
    for (FxParam const& q : p.params)
        EXPECT_EQ(g.nav.paramMixed(q), q.id == 104) << q.id;
    g.nav.knob(3, 0, true);  // the slider with SHIFT: page parameter 7, id 107
    EXPECT_EQ(p.value(g.slots[1], 107), 0);
    EXPECT_EQ(p.value(g.slots[1], 104), 2);  // the same effect keeps its other values

    // The bypass follows the shown slot, and an empty shown slot stops it.
    g.nav.toggleBypass();
    EXPECT_TRUE(g.slots[0].bypass && g.slots[1].bypass);
    Fixture h({FxSlot{}, slotOf("test.nav")});
    h.nav.toggleBypass();
    EXPECT_FALSE(h.slots[1].bypass);
}

TEST(FxSlotNav, KnobsMapOntoTheCurrentPage) {
    test::ListedPlugin listed(sevenParams());
    struct Case {
        int knob;
        bool shift;
        int position;
        std::uint32_t id;  // 0: nothing moves
        double value;
    } const cases[] = {
        {0, false, 127, 1, 2},    {0, false, 32, 1, 1},   {2, false, 127, 3, 1000}, {0, true, 127, 4, 1000},
        {2, true, 127, 6, 1000},  {3, false, 127, 7, 1000}, {3, true, 127, 0, 0},   {4, false, 127, 0, 0},
        {-1, false, 127, 0, 0},
    };
    for (Case const& c : cases) {
        Fixture f({slotOf("test.seven")});
        f.nav.knob(c.knob, c.position, c.shift);
        if (c.id == 0) {
            EXPECT_TRUE(f.slots[0].values.empty()) << c.knob << c.shift;
        } else {
            ASSERT_EQ(f.slots[0].values.size(), 1u) << c.knob << c.shift;
            EXPECT_EQ(f.slots[0].values[0], std::make_pair(c.id, c.value));
        }
    }
}

TEST(FxSlotNav, KnobRangeIsTheRunOfPositionsThatReadTheSame) {
    test::ListedPlugin listed(sevenParams());
    Fixture f({slotOf("test.seven")});
    FxPlugin const& p = listed.plugin();
    int lo = -9, hi = -9;
    // The middle of a three-way choice: positions whose value rounds to 1.
    ASSERT_TRUE(f.nav.knobRange(0, false, lo, hi));
    for (int k = 0; k <= 127; ++k)
        EXPECT_EQ(k >= lo && k <= hi, p.text(1, std::round(2.0 * k / 127), f.slots[0]) == p.text(1, 1, f.slots[0]))
            << k;
    EXPECT_LT(lo, 64);
    EXPECT_GT(hi, 64);

    // A value between two positions whose text no position shows.
    f.slots[0].set(2, 1.234567);
    ASSERT_TRUE(f.nav.knobRange(1, false, lo, hi));
    double const at = 127 * 1.234567 / 1000;
    EXPECT_EQ(lo, static_cast<int>(std::floor(at)));
    EXPECT_EQ(hi, static_cast<int>(std::ceil(at)));
    EXPECT_FALSE(f.nav.knobRange(3, true, lo, hi));  // no eighth parameter
}

TEST(FxSlotNav, RestorePutsBackWhatTheSnapshotTook) {
    test::ListedPlugin listed(threePages());
    Fixture f({slotOf("test.nav"), slotOf("test.nav"), slotOf("test.nav")});
    f.nav.pageIndex = 1;
    f.nav.newEffect = true;
    std::vector<FxSlot> saved = f.nav.snapshot();
    ASSERT_EQ(saved.size(), 3u);
    saved.pop_back();  // fewer saved slots than edited ones
    for (FxSlot& s : f.slots) {
        s.id = "test.other";
        s.set(1, 1);
    }
    f.nav.pageIndex = 0;
    f.nav.newEffect = false;
    f.nav.restore(saved);
    EXPECT_EQ(f.slots[0], slotOf("test.nav"));
    EXPECT_EQ(f.slots[1], slotOf("test.nav"));
    EXPECT_EQ(f.slots[2].id, "test.other");
    EXPECT_EQ(f.nav.pageIndex, 1);
    EXPECT_TRUE(f.nav.newEffect);
}

TEST(FxSlotNav, ViewOrderFallsBackToThePagesWithoutUnknownIds) {
    FxPlugin p = threePages();
    p.pages[1].params.push_back(100);  // a repeat
    p.pages[2].params.push_back(999);  // an id the plug-in does not know
    test::ListedPlugin listed(std::move(p));
    Fixture f({slotOf("test.nav")});
    std::vector<std::uint32_t> const order = f.nav.viewOrder();
    ASSERT_EQ(order.size(), 22u);
    EXPECT_EQ(order.front(), 100u);
    EXPECT_EQ(order[18], 118u);
    EXPECT_EQ(order.back(), 999u);
}

}  // namespace
}  // namespace orvl
