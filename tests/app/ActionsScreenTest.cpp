/*
 * Tests the action menus at two levels. The ActionRows tests build option rows and models directly
 * and check clamping, which rows are visible and how the track row follows the sequence row. The
 * ActionsTest tests push a real screen onto the fixture app's stack and drive it with encoder,
 * soft keys and pads, while a callback records what ran and what was on the stack at that moment.
 * A screen taken off the stack is gone, so no test may use its reference after that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AppFixture.h"
#include "screens/ActionsScreen.h"

namespace orvl::test {
namespace {

using namespace actions_detail;

// An index outside the options moves to the nearest valid one: 7 of three options gives 2, and -2
// gives 0. An empty list gives 0 as well, although there is no option to select.
TEST(ActionRows, Builders) {
    EXPECT_EQ(listField("a", "A", {"x", "y", "z"}, 7, {}).index, 2);
    EXPECT_EQ(listField("a", "A", {}, 3, {}).index, 0);
    EXPECT_EQ(listField("a", "A", {"x", "y"}, -2, {}).index, 0);
    EXPECT_FALSE(listField("a", "A", {"x"}, 0, {}).shownWhen);

    struct Case {
        int value, min, max;
        // The second case has its limits reversed (10 and 3): the maximum is raised to the
        // minimum, so 10 is the only value left and 5 becomes 10.
        int wantMin, wantMax, wantValue;
    } const ints[] = {{0, 1, 999, 1, 999, 1}, {5, 10, 3, 10, 10, 10}, {2000, 1, 999, 1, 999, 999}, {50, 0, 100, 0, 100, 50}};
    for (auto const& c : ints) {
        OverlayField const f = intField("n", "N", c.value, c.min, c.max, {});
        EXPECT_EQ(f.min, c.wantMin) << c.value;
        EXPECT_EQ(f.max, c.wantMax) << c.value;
        EXPECT_EQ(f.value, c.wantValue) << c.value;
    }
}

// The last argument of intField lists the action indices for which the row is shown. The action
// row itself is visible throughout, hence a count of 1 or 2.
TEST(ActionRows, RowsShownForTheirActions) {
    OverlayModel m;
    m.fields = {listField("act", "Action", {"a", "b", "c", "d"}, 0, {}), intField("n", "N", 1, 0, 9, {2, 3})};
    std::pair<int, bool> const cases[] = {{0, false}, {1, false}, {2, true}, {3, true}};
    for (auto const& [act, shown] : cases) {
        m.fields[0].index = act;
        EXPECT_EQ(m.visibleIndices().size(), shown ? 2u : 1u) << act;
    }
    // Without an "act" row the action counts as -1: a row for actions 2 and 3 stays hidden, while
    // one listing -1 appears.
    OverlayModel noAct;
    noAct.fields = {intField("n", "N", 1, 0, 9, {2, 3})};
    EXPECT_TRUE(noAct.visibleIndices().empty());
    noAct.fields = {intField("n", "N", 1, 0, 9, {-1})};
    EXPECT_EQ(noAct.visibleIndices().size(), 1u);
}

// Needs at least one sequence, because the seven "Drums" tracks go into the first. The second gets
// tracksOfSecond tracks, which are ignored when there is no second.
Project songs(int sequences, int tracksOfSecond) {
    Project p;
    for (int i = 0; i < sequences; ++i) p.addSequence(i == 0 ? "A" : "B");
    if (sequences > 1)
        for (int t = 0; t < tracksOfSecond; ++t) p.sequences[1].tracks.emplace_back().name = "T";
    for (int t = 0; t < 7; ++t) p.sequences[0].tracks.emplace_back().name = "Drums";
    return p;
}

TEST(ActionRows, SequenceAndTrackOptions) {
    Project const p = songs(2, 0);
    EXPECT_EQ(sequenceOptions(p, true), (std::vector<std::string>{"1 A", "2 B", "(new)"}));
    EXPECT_EQ(sequenceOptions(p, false).size(), 2u);
    // At 128 sequences "(new)" is not offered even when asked for, so the count stays 128 instead
    // of 129.
    Project full;
    for (int i = 0; i < 128; ++i) full.addSequence("S");
    EXPECT_EQ(sequenceOptions(full, true).size(), 128u);
    EXPECT_EQ(trackOptions(p.sequences[0], true).front(), "1 Drums");
    EXPECT_EQ(trackOptions(p.sequences[0], true).back(), "(new)");
}

// Sequence A offers eight track options (seven tracks and "(new)") and B four. Moving to B with
// index 5 selected therefore ends on 3, the last option. Sequence index 2 is "(new)", which has no
// tracks to list, so the row stays as it was.
TEST(ActionRows, TrackRowFollowsTheSequenceRow) {
    Project const p = songs(2, 3);
    struct Case {
        char const* name;
        int toSeq;
        int trackIndex;  // -1: on "(new)"
        int wantIndex;   // -1: on "(new)"
        bool unchanged;
    } const cases[] = {
        {"fewer tracks: the last option", 1, 5, 3, false},
        {"on (new) stays on (new)", 1, -1, -1, false},
        {"the sequence row on (new) changes nothing", 2, 5, 5, true},
        {"same sequence: nothing to do", 0, 5, 5, true},
    };
    for (auto const& c : cases) {
        OverlayModel m;
        m.fields = {listField("toSeq", "To Seq", sequenceOptions(p, true), c.toSeq, {}),
                    listField("toTrk", "To Track", trackOptions(p.sequences[0], true), 0, {})};
        // The position of "(new)" depends on the number of tracks, so -1 is resolved against the
        // old options here and against the new ones after the call: 7 before, 3 after.
        int const last = static_cast<int>(m.fields[1].options.size()) - 1;
        m.fields[1].index = c.trackIndex < 0 ? last : c.trackIndex;
        std::vector<std::string> const before = m.fields[1].options;
        followToSeq(m, p);
        OverlayField const& trk = m.fields[1];
        if (c.unchanged) {
            EXPECT_EQ(trk.options, before) << c.name;
        } else {
            EXPECT_EQ(trk.options, trackOptions(p.sequences[1], true)) << c.name;
        }
        int const want = c.wantIndex < 0 ? static_cast<int>(trk.options.size()) - 1 : c.wantIndex;
        EXPECT_EQ(trk.index, want) << c.name;
    }
}

class ActionsTest : public AppTest {
protected:
    // The reference is taken before the screen is moved onto the stack, which owns it from then
    // on.
    ActionsScreenA& open(bool live = false) {
        OverlayModel m;
        m.title = "SEQUENCE ACTIONS";
        m.fields = {listField("act", "Action", {"Copy", "Clear"}, 0, {}), intField("n", "Bars", 4, 1, 16, {0})};
        auto s = std::make_unique<ActionsScreenA>(app->host(), std::move(m), [this](OverlayModel const& seen) {
            ++runs;
            lastAct = seen.listIndex("act");
            topWhenRun = app->host().topScreen();
        });
        s->live = live;
        ActionsScreenA& ref = *s;
        app->stack.push(std::move(s));
        return ref;
    }
    // The start values differ from what the tests expect: topWhenRun must not begin as null, or a
    // callback that never ran would look like one that found an empty stack.
    int runs = 0, lastAct = -2;
    IScreen* topWhenRun = reinterpret_cast<IScreen*>(1);
};

// The stack must already be empty when the callback runs, so the callback can't depend on the
// screen and gets the model as an argument. The action it sees is 1, the one chosen with the
// encoder, and editing has ended.
TEST_F(ActionsTest, DoItRunsWithACopyAfterThePop) {
    ActionsScreenA& s = open();
    EXPECT_EQ(s.undoName(), "Copy");
    s.encoder(1);
    app->ui.editing = true;
    s.softKey(2, false);  // the screen is freed before the callback
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(lastAct, 1);
    EXPECT_EQ(topWhenRun, nullptr);
    EXPECT_FALSE(app->ui.editing);
}

TEST_F(ActionsTest, CancelNeverRuns) {
    ActionsScreenA& s = open();
    app->ui.editing = true;
    s.softKey(0, false);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(app->stack.top(), nullptr);
    EXPECT_FALSE(app->ui.editing);
}

// In a live menu each encoder step runs the action and onChange once. Soft key 2 then has nothing
// left to do and leaves the screen open, and soft key 0 closes it without another run.
TEST_F(ActionsTest, LiveMenusApplyEveryChange) {
    ActionsScreenA& s = open(true);
    int changes = 0;
    s.onChange = [&](OverlayModel&) { ++changes; };
    s.encoder(1);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(changes, 1);
    s.softKey(2, false);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(app->stack.top(), &s);
    s.softKey(0, false);
    EXPECT_EQ(app->stack.top(), nullptr);
    EXPECT_EQ(runs, 1);
}

// With bank 1 selected, pad 0 on the surface is pad 16 of the groups, so the test prepares entries
// 16 to 18. The screen takes over the pads only when padsActive is set and returns true for the
// current action.
TEST_F(ActionsTest, PadGroupsAndLights) {
    ActionsScreenA& s = open();
    auto groups = std::make_shared<PadGroups>();
    groups->usable[16] = groups->usable[17] = groups->usable[18] = true;
    groups->locked[18] = true;
    s.padGroups = groups;
    std::array<PadColor, 16> leds{};
    EXPECT_FALSE(s.ownsPads());  // no padsActive yet
    EXPECT_FALSE(s.padLeds(leds, 1));
    s.padsActive = [](OverlayModel const& m) { return m.listIndex("act") == 0; };
    ASSERT_TRUE(s.ownsPads());

    app->ui.padBank = 1;
    std::vector<int> seen;
    // Nine presses go through the whole cycle: from no group (-1) through 0 to 7 and back to -1.
    for (int i = 0; i < 9; ++i) {
        s.pad(0);
        seen.push_back(groups->group[16]);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, -1}));
    s.pad(2);  // locked
    EXPECT_EQ(groups->group[18], -1);
    s.pad(3);  // not usable
    EXPECT_EQ(groups->group[19], -1);
    // In single mode a press only switches between group 3 and none. The third press leaves pad 17
    // in group 3, so that its light can be checked below.
    groups->single = true;
    s.pad(1);
    EXPECT_EQ(groups->group[17], 3);
    s.pad(1);
    EXPECT_EQ(groups->group[17], -1);
    s.pad(1);

    ASSERT_TRUE(s.padLeds(leds, 1));
    // The four lights cover the four states: usable without a group is grey, group 3 is green,
    // locked is white and not usable is dark.
    EXPECT_EQ(leds[0], (PadColor{48, 48, 48}));
    EXPECT_EQ(leds[1], (PadColor{0, 255, 0}));
    EXPECT_EQ(leds[2], (PadColor{255, 255, 255}));
    EXPECT_EQ(leds[3], PadColor{});
    ASSERT_TRUE(s.padLeds(leds, 7));
    // Bank 8 would begin at pad 128, one past the last, so this press must do nothing.
    app->ui.padBank = 8;  // beyond the 128 pads
    s.pad(0);
    EXPECT_EQ(PadGroups::colour(9), PadGroups::colour(1));

    s.model.fields[0].index = 1;
    EXPECT_FALSE(s.ownsPads());
    EXPECT_FALSE(s.padLeds(leds, 1));
}

}  // namespace
}  // namespace orvl::test
