/*
 * Checks how changes inside one program are stored and replayed. A ProgramSetter keeps the changed
 * pads by index and, only when something besides the pads differs, the rest of the program as a
 * separate value. Most tests diff a single program directly and call the resulting setter on a
 * project, often one edited further since, to show what it leaves alone. One test goes through a
 * full patch, where the setter sits inside a ListSetter and its program has changed position.
 */
#include <gtest/gtest.h>

#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/ProgramDiff.h"
#include "model/ProjectDiff.h"

using namespace orvl;
using undo_detail::ProgramSetter;

namespace {

// Three programs with random pads and keygroups.
Project threePrograms() {
    std::mt19937 rng(7);
    test::RandomProjectSize size;
    size.programs = 3;
    size.sequences = 0;
    Project p = test::randomProject(rng, size);
    // Program 1 is forced to be a keygroup program with at least one keygroup, so a test can edit
    // keygroups[0] whatever the generator produced.
    p.programs[1].type = ProgramType::Keygroup;
    if (p.programs[1].keygroups.empty())
        p.programs[1].keygroups.resize(2);
    return p;
}

// The setter pointer refers to the object held inside setters[0], so it lasts only as long as that
// element does. Returning a Diffed by move keeps the vector's storage and the pointer with it; a
// copy would still point into the original.
struct Diffed {
    std::vector<UndoPatch::Setter> setters;
    ProgramSetter const* setter = nullptr;
};

// Diffs program `index` of `before` against the same program of `after`.
Diffed diffAt(Project const& before, Project& after, std::size_t index) {
    Diffed d;
    // Diffing works on this copy, so the before project remains a clean reference for the checks
    // that follow.
    Program snapshot = before.programs[index];
    Program const live = after.programs[index];
    // The index is passed twice because the program has the same position before and after.
    undo_detail::diffProgram(snapshot, after.programs[index], d.setters, index, index);
    EXPECT_TRUE(test::sameProgram(after.programs[index], live)) << "the live program was changed";
    EXPECT_EQ(d.setters.size(), 1u);
    // EXPECT_EQ does not stop the function, so an empty vector must be handled before element 0 is
    // read. Callers then assert that the pointer is not null.
    d.setter = d.setters.empty() ? nullptr : d.setters[0].target<ProgramSetter>();
    return d;
}

// Keeps the stored order, so comparing the result with {0, 127} checks the order of the pads as
// well as which ones are present.
std::vector<int> padIndices(ProgramSetter const& s) {
    std::vector<int> out;
    for (auto const& change : s.padChanges)
        out.push_back(change.first);
    return out;
}

}  // namespace

TEST(ProgramDiff, OnePadStoresThatPadOnly) {
    Project const before = threePrograms();
    Project after = before;
    // A random pad may have no layers, so the resize makes sure layer 0 exists before its gain is
    // set.
    after.programs[0].pads[5].layers.resize(1);
    after.programs[0].pads[5].layers[0].gain = 0.25f;
    Diffed const d = diffAt(before, after, 0);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_EQ(padIndices(*d.setter), std::vector<int>{5});
    EXPECT_TRUE(d.setter->restEqual);
    EXPECT_FALSE(d.setter->restBefore.has_value());

    // Undo puts pad 5 back and touches nothing else, even what changed since.
    Project p = after;
    p.programs[0].name = "renamed later";
    p.programs[0].pads[6].level = 0.5f;
    d.setters[0](p, true);
    Program expected = before.programs[0];
    expected.name = "renamed later";
    expected.pads[6].level = 0.5f;
    EXPECT_TRUE(test::sameProgram(p.programs[0], expected));
    d.setters[0](p, false);
    // Redo changes pad 5 alone, so the expected program still has the later name and the later
    // level of pad 6.
    expected.pads[5] = after.programs[0].pads[5];
    EXPECT_TRUE(test::sameProgram(p.programs[0], expected));
}

// Combines both kinds of stored change in one setter. Pad 127 is edited before pad 0 but listed
// after it, and the new name makes restEqual false, so undo must restore the pads and the rest in
// one call.
TEST(ProgramDiff, NameAndTwoPadsUndoAndRedoTogether) {
    Project const before = threePrograms();
    Project after = before;
    std::mt19937 rng(3);
    after.programs[2].name = "Other Kit";
    after.programs[2].pads[127] = test::randomPad(rng, 0);
    after.programs[2].pads[0].mute = !after.programs[2].pads[0].mute;
    Diffed const d = diffAt(before, after, 2);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_EQ(padIndices(*d.setter), (std::vector<int>{0, 127}));
    EXPECT_FALSE(d.setter->restEqual);

    Project p = after;
    for (int round = 0; round < 2; ++round) {
        d.setters[0](p, true);
        EXPECT_TRUE(test::sameProject(p, before));
        d.setters[0](p, false);
        EXPECT_TRUE(test::sameProject(p, after));
    }
}

// A keygroup's range belongs to the rest of the program, so no pad change is recorded. Undo must
// put the old rest in place without its pads: if the default pads it carries were written too, the
// later level of pad 3 would be overwritten.
TEST(ProgramDiff, KeygroupRangeReplacesTheRestAndKeepsThePads) {
    Project const before = threePrograms();
    Project after = before;
    after.programs[1].keygroups[0].lo = 12;
    after.programs[1].keygroups[0].hi = 24;
    Diffed const d = diffAt(before, after, 1);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_TRUE(d.setter->padChanges.empty());
    EXPECT_FALSE(d.setter->restEqual);
    // The stored rest carries default pads, not copies of the program's.
    ASSERT_TRUE(d.setter->restBefore.has_value());
    EXPECT_EQ(d.setter->restBefore->pads, Program().pads);

    Project p = after;
    p.programs[1].pads[3].level = 0.125f;  // an edit the patch does not know of
    d.setters[0](p, true);
    EXPECT_EQ(p.programs[1].keygroups, before.programs[1].keygroups);
    EXPECT_EQ(p.programs[1].pads[3].level, 0.125f);
    d.setters[0](p, false);
    EXPECT_EQ(p.programs[1].keygroups, after.programs[1].keygroups);
}

// Inserting a program at the front turns positions 0, 1, 2 into 1, 2, 3. The renamed program is
// therefore at 1 before and 2 after, and its setter needs both numbers: undo and redo start from
// lists of different lengths. The insertion itself is a run at 0 with nothing before and one
// program after.
TEST(ProgramDiff, ProgramMatchedFromTheBackIsFoundByPositionBothWays) {
    Project const before = threePrograms();
    Project after = before;
    // Taking a new id also raises the project's id counter, which accounts for the first of the
    // two setters.
    Program added(after.newId(), "New", ProgramType::Drum);
    after.programs.push_front(added);
    after.programs[2].name = "Renamed";  // was at position 1

    Project snapshot = before;
    UndoPatch const patch = UndoPatch::make(snapshot, after, AudioPool(), AudioPool());
    ASSERT_EQ(patch.setters.size(), 2u);  // the id counter, then the program list
    auto const* list = patch.setters[1].target<undo_detail::ListSetter<Program>>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->elements.size(), 1u);
    auto const* s = list->elements[0].target<ProgramSetter>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->beforeIndex, 1u);
    EXPECT_EQ(s->afterIndex, 2u);
    ASSERT_EQ(list->runs.size(), 1u);
    EXPECT_EQ(list->runs[0].beforeIndex, 0u);
    EXPECT_TRUE(list->runs[0].before.empty());
    ASSERT_EQ(list->runs[0].after.size(), 1u);
    EXPECT_EQ(list->runs[0].after[0].id, added.id);

    Project p = after;
    AudioPool pool;
    for (int round = 0; round < 2; ++round) {
        patch.apply(p, pool, true);
        EXPECT_TRUE(test::sameProject(p, before));
        patch.apply(p, pool, false);
        EXPECT_TRUE(test::sameProject(p, after));
    }
}

// Removing the last of three programs leaves positions 0 and 1, so the setter for position 2 has
// no target in either direction. The patch holds both a name and a pad change, so each kind of
// write meets the missing position.
TEST(ProgramDiff, PositionPastTheListDoesNothing) {
    Project const before = threePrograms();
    Project after = before;
    after.programs[2].name = "Renamed";
    after.programs[2].pads[9].level = 0.5f;
    Diffed const d = diffAt(before, after, 2);
    Project p = after;
    p.programs.pop_back();
    Project const shorter = p;
    d.setters[0](p, true);
    d.setters[0](p, false);
    EXPECT_TRUE(test::sameProject(p, shorter));
}
