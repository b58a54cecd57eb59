/*
 * Tests the parts of UndoPatch on small inputs made by hand. diffList and diffValues reduce two
 * lists to runs of replaced items, with diffList also reporting matched items whose contents
 * differ; applyRuns plays the runs in either direction. UndoPatch::apply is then given patches
 * filled in directly with setters, audio swaps or sample runs. Most tests go back and forth
 * several times over the same data, because a patch must survive being played.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "DeepCompare.h"
#include "model/UndoPatch.h"

using namespace orvl;

namespace {

// A list item: letters are ids, a prime marks other contents under the same id.
struct Item {
    char id = 0;
    int version = 0;
    bool operator==(Item const&) const = default;
};

// Builds a list from its short form: "AB'C" gives A, B with version 1, and C. A prime raises the
// version of the item before it, so the text must not begin with one.
template <class List>
List items(std::string const& text) {
    List list;
    for (char c : text) {
        if (c == '\'')
            ++list.back().version;
        else
            list.push_back({c, 0});
    }
    return list;
}

template <class List>
std::string text(List const& list) {
    std::string s;
    for (Item const& i : list) {
        s += i.id;
        s.append(static_cast<std::size_t>(i.version), '\'');
    }
    return s;
}

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// With hasRun false, at, runBefore and runAfter are not looked at. Each pair in changed holds an
// index in before and then one in after; the two differ when a run in front shifted the item.
struct ListCase {
    char const* before;
    char const* after;
    bool hasRun;
    std::uint64_t at;
    char const* runBefore;
    char const* runAfter;
    Pairs changed;
};

// The expected results follow two passes that match by id, one from the front and one from the
// back; what is left between them is the run. For "ABC" to "A'XYC'" the front pass takes A, the
// back pass takes C, and B is replaced by XY at 1.
ListCase const kListCases[] = {
    {"ABC", "ABC", false, 0, "", "", {}},
    {"", "", false, 0, "", "", {}},
    {"ABC", "ABCD", true, 3, "", "D", {}},
    {"ABC", "BC", true, 0, "A", "", {}},
    {"ABCD", "DABC", true, 0, "ABCD", "DABC", {}},  // a move is one run, not tracked as a move
    {"AB", "BA", true, 0, "AB", "BA", {}},
    {"ABC", "AB'C", false, 0, "", "", {{1, 1}}},
    {"AB", "AXB'", true, 1, "", "X", {{1, 2}}},
    {"ABC", "A'XYC'", true, 1, "B", "XY", {{0, 0}, {2, 3}}},
    {"", "AB", true, 0, "", "AB", {}},
    {"AB", "", true, 0, "AB", "", {}},
    {"ABA", "A", true, 1, "BA", "", {}},         // the front pass ends the list: no back pass
    {"XAB", "AB", true, 0, "X", "", {}},         // the back pass stops at the front position
    {"AB", "ACAB", true, 1, "", "CA", {}},       // ... and does not match A twice
    {"AB'CD'E", "ABCDE", false, 0, "", "", {{1, 1}, {3, 3}}},
    {"ABCDE'", "AXCD'E", true, 1, "B", "X", {{4, 4}, {3, 3}}},  // back matches come last to first
};

template <class List>
void checkListCases() {
    for (ListCase const& c : kListCases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        List before = items<List>(c.before);
        List const after = items<List>(c.after);
        std::vector<UndoPatch::Run<Item>> runs;
        Pairs changed;
        UndoPatch::diffList(
            before, after, [](Item const& a, Item const& b) { return a.id == b.id; },
            [&](std::size_t i, std::size_t j) { changed.emplace_back(i, j); }, runs);
        EXPECT_EQ(changed, c.changed);
        // The run is read below, so a wrong count has to end the function here; the remaining
        // cases of the table are then not run.
        ASSERT_EQ(runs.size(), c.hasRun ? 1u : 0u);
        if (c.hasRun) {
            EXPECT_EQ(runs[0].beforeIndex, c.at);
            // Both indices are the same because the items in front of the only run matched one to
            // one.
            EXPECT_EQ(runs[0].afterIndex, c.at);
            EXPECT_EQ(text(runs[0].before), c.runBefore);
            EXPECT_EQ(text(runs[0].after), c.runAfter);
        }

        // The runs alone restore the order of ids both ways; changed items
        // keep their places and are the element setters' business.
        auto ids = [](List const& l) {
            std::string s;
            for (Item const& i : l)
                s += i.id;
            return s;
        };
        // Built again from the text, since before was passed to diffList as a list it may modify.
        List const original = items<List>(c.before);
        List list = after;
        // Repeated rounds show that applying the runs does not use them up.
        for (int round = 0; round < 3; ++round) {
            UndoPatch::applyRuns(list, runs, true);
            EXPECT_EQ(ids(list), ids(original));
            if (c.changed.empty()) {
                EXPECT_EQ(text(list), c.before);
            }
            UndoPatch::applyRuns(list, runs, false);
            // Redo gives the full text even when items changed: the list began as after, and
            // undoing the runs did not touch the matched items.
            EXPECT_EQ(text(list), c.after);
        }
    }
}

}  // namespace

TEST(UndoPatchDiffList, ShapesOnVector) { checkListCases<std::vector<Item>>(); }
TEST(UndoPatchDiffList, ShapesOnDeque) { checkListCases<std::deque<Item>>(); }

TEST(UndoPatchDiffList, TestsIdentityBeforeEquality) {
    int equalities = 0;
    // All copies point to the same counter, so comparisons are added up across both lists.
    struct Counted {
        char id;
        int* count;
        bool operator==(Counted const& o) const {
            ++*count;
            return id == o.id;
        }
    };
    std::vector<Counted> before, after;
    for (char c : std::string("ABCDEFGH"))
        before.push_back({c, &equalities});
    after = before;
    // The front pass matches A to D and the back pass H to E, four full comparisons each. X fails
    // the id test, so its contents are never compared.
    after.insert(after.begin() + 4, Counted{'X', &equalities});
    std::vector<UndoPatch::Run<Counted>> runs;
    UndoPatch::diffList(
        before, after, [](Counted const& a, Counted const& b) { return a.id == b.id; }, [](std::size_t, std::size_t) {},
        runs);
    // Only the eight matched items are compared in full, each once.
    EXPECT_EQ(equalities, 8);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].after.size(), 1u);
}

TEST(UndoPatchDiffList, ValuesMatchOnlyTheirEquals) {
    std::vector<int> before{1, 2, 3, 4, 5};
    std::vector<int> const after{1, 2, 9, 4, 5};
    auto runs = UndoPatch::diffValues(before, after);
    ASSERT_EQ(runs.size(), 1u);
    // Plain values have no identity apart from equality, so 3 becoming 9 is a replacement in a run
    // and not a changed item.
    EXPECT_EQ(runs[0], (UndoPatch::Run<int>{2, 2, {3}, {9}}));
    std::vector<int> same{1, 2, 3};
    EXPECT_TRUE(UndoPatch::diffValues(same, std::vector<int>{1, 2, 3}).empty());
}

TEST(UndoPatchApplyRuns, SkipsARunThatNoLongerFitsAndAppliesTheRest) {
    std::vector<UndoPatch::Run<int>> const runs = {
        {1, 1, {}, {7}},     // fits
        {10, 10, {5}, {6}},  // past the end
    };
    std::vector<int> list{1, 2, 3};
    UndoPatch::applyRuns(list, runs, false);
    EXPECT_EQ(list, (std::vector<int>{1, 7, 2, 3}));
    UndoPatch::applyRuns(list, runs, true);
    EXPECT_EQ(list, (std::vector<int>{1, 2, 3}));

    // A run that erases more than the list holds from its position.
    std::vector<int> shortList{1};
    // The run wants to erase two items where there is one. It is skipped as a whole: 1 stays and 3
    // is not inserted.
    UndoPatch::applyRuns(shortList, std::vector<UndoPatch::Run<int>>{{0, 0, {1, 2}, {3}}}, false);
    EXPECT_EQ(shortList, (std::vector<int>{1}));
}

TEST(UndoPatchApply, RunsSettersInOrderRedoAndReversedUndo) {
    std::string calls;
    UndoPatch patch;
    for (char c : std::string("abc"))
        patch.setters.push_back([&calls, c](Project&, bool undo) {
            calls += c;
            calls += undo ? '-' : '+';
        });
    Project project;
    AudioPool pool;
    patch.apply(project, pool, false);
    patch.apply(project, pool, true);
    EXPECT_EQ(calls, "a+b+c+c-b-a-");
}

TEST(UndoPatchApply, AudioSwapsShareTheAudioBothWays) {
    auto oldAudio = std::make_shared<SampleAudio const>();
    auto newAudio = std::make_shared<SampleAudio const>();
    UndoPatch patch;
    // Each swap holds an id, the audio before and the audio after. A null pointer means the pool
    // has no entry for that id on that side.
    patch.audioSwaps = {{1, nullptr, newAudio}, {2, oldAudio, nullptr}, {3, oldAudio, newAudio}};

    Project project;
    AudioPool pool;  // the state after the edit
    pool.put(1, newAudio);
    pool.put(3, newAudio);
    for (int round = 0; round < 2; ++round) {
        patch.apply(project, pool, true);
        // These comparisons are between pointers, so the pool must hand back the very object the
        // patch holds; an equal copy would fail.
        EXPECT_EQ(pool.share(1), nullptr);
        EXPECT_EQ(pool.share(2), oldAudio);
        EXPECT_EQ(pool.share(3), oldAudio);
        // Two entries remain, ids 2 and 3, which shows that a swap to null removes the entry
        // instead of storing an empty one.
        EXPECT_EQ(pool.size(), 2u);
        patch.apply(project, pool, false);
        EXPECT_EQ(pool.share(1), newAudio);
        EXPECT_EQ(pool.share(2), nullptr);
        EXPECT_EQ(pool.share(3), newAudio);
        EXPECT_EQ(pool.size(), 2u);
    }
    // The patch still holds its shares: nothing was moved out of it.
    EXPECT_EQ(patch.audioSwaps[2].before, oldAudio);
    EXPECT_EQ(patch.audioSwaps[2].after, newAudio);
}

TEST(UndoPatchApply, SampleRunsAndCopiesLeaveThePatchUsable) {
    Sample a, b, x;
    a.id = 1;
    b.id = 2;
    x.id = 3;
    Sample b2 = b;
    b2.name = "changed";
    UndoPatch patch;
    // The list goes from a, b to a, x, b2. The second run has 1 as its index before and 2 after,
    // because the x inserted by the first run pushes b along by one place.
    patch.sampleRuns = {{1, 1, {}, {x}}, {1, 2, {b}, {b2}}};
    UndoPatch const copy = patch;

    Project project;
    project.samples = {a, x, b2};
    AudioPool pool;
    for (int round = 0; round < 3; ++round) {
        copy.apply(project, pool, true);
        ASSERT_EQ(project.samples.size(), 2u);
        EXPECT_EQ(project.samples[1], b);
        copy.apply(project, pool, false);
        ASSERT_EQ(project.samples.size(), 3u);
        EXPECT_EQ(project.samples[1], x);
        EXPECT_EQ(project.samples[2], b2);
    }
    EXPECT_EQ(copy.sampleRuns, patch.sampleRuns);
}
