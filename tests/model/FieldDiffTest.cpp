/*
 * Checks how edits to a project's own members become setters in an undo patch. The tests copy a
 * fixture project, edit the copy, build a patch from the pair and then look inside the type-erased
 * setters with target to see what was stored. Members kept whole go through MemberAccess, while
 * table entries go through ElementAccess and carry an index. Applying the patch backward and
 * forward on a scratch copy then shows that the stored values rebuild both sides.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/FieldDiff.h"

using namespace orvl;
using undo_detail::ElementAccess;
using undo_detail::FieldSetter;
using undo_detail::MemberAccess;

namespace {

// The fixed seed repeats the same random sequence on each run. Song 2 gets a known name and two
// stems are written out, so tests can index stems[0] and stems[1] whatever the random project
// holds.
Project start() {
    std::mt19937 rng(5);
    test::RandomProjectSize size;
    size.samples = 1;
    size.programs = 1;
    size.sequences = 1;
    Project p = test::randomProject(rng, size);
    p.songs[2].name = "Chorus";
    p.stems = {{"Drums", {0, 1}, {}}, {"Bass", {2}, {1}}};
    return p;
}

// Hands make a copy, so the caller's before project stays intact for later comparison. Both pools
// are empty, so no audio swap can arise from these tests.
UndoPatch diff(Project const& before, Project& after) {
    Project snapshot = before;
    return UndoPatch::make(snapshot, after, AudioPool(), AudioPool());
}

// Starts from the after state because undo (true) comes first and redo (false) follows. The second
// round fails if the first one used up or altered the values stored in the patch.
void expectRoundTrips(UndoPatch const& patch, Project const& before, Project const& after) {
    Project p = after;
    AudioPool pool;
    for (int round = 0; round < 2; ++round) {
        patch.apply(p, pool, true);
        EXPECT_TRUE(test::sameProject(p, before)) << "undo, round " << round;
        patch.apply(p, pool, false);
        EXPECT_TRUE(test::sameProject(p, after)) << "redo, round " << round;
    }
}

// The target call gives null unless the setter holds exactly this FieldSetter type. A setter of
// another kind therefore yields all ones, which cannot be mistaken for a real position as 0 could.
template <class A>
std::uint64_t elementIndex(UndoPatch::Setter const& s) {
    auto const* f = s.target<FieldSetter<typename A::value_type, ElementAccess<A>>>();
    return f ? f->access.index : ~std::uint64_t(0);
}

}  // namespace

// Every member of the project outside its three lists is undone, each by one setter.
TEST(FieldDiff, EveryMemberIsOneSetter) {
    struct Case {
        char const* member;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*edit)(Project&);
    };
    // An edit that left its member equal would produce no setter and fail the count, so several of
    // them choose a value against the current one. A timeSig denominator of 4 becomes 8 and
    // anything else becomes 4; a tcShift of 5 becomes 6 and anything else becomes 5.
    static Case const kCases[] = {
        {"name", [](Project& p) { p.name += "!"; }},
        {"bpm", [](Project& p) { p.bpm += 1.0; }},
        {"bpmIsMaster", [](Project& p) { p.bpmIsMaster = !p.bpmIsMaster; }},
        {"timeSig", [](Project& p) { p.timeSig = {3, static_cast<std::uint8_t>(p.timeSig.den == 4 ? 8 : 4)}; }},
        {"swing", [](Project& p) { p.swing += 0.25f; }},
        {"tcSwing", [](Project& p) { p.tcSwing += 0.25f; }},
        {"tcStrength", [](Project& p) { p.tcStrength += 0.25f; }},
        {"tcShift", [](Project& p) { p.tcShift = p.tcShift == 5 ? 6 : 5; }},
        {"flexTarget", [](Project& p) { p.flexTarget = 1 - p.flexTarget; }},
        {"padPerform", [](Project& p) { p.padPerform.progressionName += "x"; }},
        {"qlinksSetUp", [](Project& p) { p.qlinksSetUp = !p.qlinksSetUp; }},
        {"qlinkBanksOn", [](Project& p) { p.qlinkBanksOn ^= 4; }},
        {"stems", [](Project& p) { p.stems[1].name = "Keys"; }},
        {"xpjSource", [](Project& p) { p.xpjSource = "<project/>"; }},
        {"mainFx", [](Project& p) { p.mainFx[2].id = "orvelin.delay"; }},
        {"mainLevel", [](Project& p) { p.mainLevel += 0.5f; }},
        {"mainPan", [](Project& p) { p.mainPan = p.mainPan == 0.5f ? 0.25f : 0.5f; }},
        {"mainComp", [](Project& p) { p.mainComp.release += 0.125f; }},
        {"qlinks", [](Project& p) { p.qlinks[17].hi = 0.5f; }},
        {"songs", [](Project& p) { p.songs[2].steps.push_back({1, 2}); }},
        {"returns", [](Project& p) { p.returns[1].mute = !p.returns[1].mute; }},
        {"channels", [](Project& p) { p.channels[5].level = 0.375f; }},
        {"buses", [](Project& p) { p.buses[7].name = "Drums"; }},
        {"usbOuts", [](Project& p) { p.usbOuts[3].fx[1].bypass = true; }},
        {"lastId", [](Project& p) { p.newId(); }},
    };
    Project const before = start();
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.member);
        Project after = before;
        c.edit(after);
        // The after project goes to make by mutable reference, so this copy, taken beforehand,
        // reveals whether building the patch altered it.
        Project const live = after;
        UndoPatch const patch = diff(before, after);
        EXPECT_TRUE(test::sameProject(after, live));
        EXPECT_EQ(patch.setters.size(), 1u);
        // A member edit must not spill over into the sample list or the audio pool parts of the
        // patch.
        EXPECT_TRUE(patch.sampleRuns.empty());
        EXPECT_TRUE(patch.audioSwaps.empty());
        expectRoundTrips(patch, before, after);
    }
}

// Calls the setter directly on a project that has moved on since the patch was built. Channel 5
// must return to its old value while channel 6 keeps the later pan, which would be lost if the
// whole channel table had been stored.
TEST(FieldDiff, OneMixerChannelStoresThatChannelOnly) {
    Project const before = start();
    Project after = before;
    after.channels[5].level = 0.125f;
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 1u);
    EXPECT_EQ(elementIndex<decltype(Project::channels)>(patch.setters[0]), 5u);

    Project p = after;
    p.channels[6].pan = 0.5f;  // changed since: not the patch's business
    patch.setters[0](p, true);
    EXPECT_EQ(p.channels[5], before.channels[5]);
    EXPECT_EQ(p.channels[6].pan, 0.5f);
}

// Slot 70 is edited before slot 3, yet the setter for 3 comes first, so the order follows the
// table and not the edits. Slot 3 has two changed fields but still takes one setter, giving two in
// all.
TEST(FieldDiff, TableSettersComeInIndexOrder) {
    Project const before = start();
    Project after = before;
    after.qlinks[70].t = 13;
    after.qlinks[3].t = 15;
    after.qlinks[3].lo = 0.5f;
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 2u);
    EXPECT_EQ(elementIndex<QLinkSlots>(patch.setters[0]), 3u);
    EXPECT_EQ(elementIndex<QLinkSlots>(patch.setters[1]), 70u);
    expectRoundTrips(patch, before, after);
}

// With an equal song count each changed song is stored by its index. Once the count differs,
// positions no longer pair up reliably and the whole vector is stored on both sides.
TEST(FieldDiff, SongsPerSongOrWholeListWhenTheCountChanges) {
    Project const before = start();
    {
        Project after = before;
        after.songs[2].name = "Bridge";
        UndoPatch const patch = diff(before, after);
        ASSERT_EQ(patch.setters.size(), 1u);
        EXPECT_EQ(elementIndex<std::vector<Song>>(patch.setters[0]), 2u);
        expectRoundTrips(patch, before, after);

        // On a list too short for its position the setter writes nothing.
        Project shorter = after;
        // Two songs leave only positions 0 and 1, so the setter's index 2 lies just past the end.
        shorter.songs.resize(2);
        Project const expected = shorter;
        patch.setters[0](shorter, true);
        EXPECT_TRUE(test::sameProject(shorter, expected));
    }
    {
        Project after = before;
        after.songs.push_back(Song{});
        // Renaming song 0 along with the append adds no second setter, because the stored list
        // already contains the rename.
        after.songs[0].name = "Intro";
        UndoPatch const patch = diff(before, after);
        ASSERT_EQ(patch.setters.size(), 1u);
        auto const* whole = patch.setters[0].target<FieldSetter<std::vector<Song>, MemberAccess<std::vector<Song>>>>();
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(whole->before.size(), std::size_t(kSongCount));
        EXPECT_EQ(whole->after.size(), std::size_t(kSongCount) + 1);
        expectRoundTrips(patch, before, after);
    }
}

// Unlike the mixer channels, stems and mainFx are not split into elements: changing one entry
// stores the complete vector or array. The casts also rely on order, with stems in setter 0 and
// mainFx in setter 1.
TEST(FieldDiff, GroupsAreStoredWhole) {
    Project const before = start();
    Project after = before;
    after.stems[0].name = "Beat";
    after.mainFx[3].name = "Comp";
    UndoPatch const patch = diff(before, after);
    ASSERT_EQ(patch.setters.size(), 2u);
    auto const* stems = patch.setters[0].target<FieldSetter<std::vector<Stem>, MemberAccess<std::vector<Stem>>>>();
    ASSERT_NE(stems, nullptr);
    EXPECT_EQ(stems->before, before.stems);
    EXPECT_EQ(stems->after, after.stems);
    using Slots = std::array<FxSlot, 4>;
    auto const* fx = patch.setters[1].target<FieldSetter<Slots, MemberAccess<Slots>>>();
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->before, before.mainFx);
    EXPECT_EQ(fx->after, after.mainFx);
}

// The diff uses floating-point equality and not bit patterns. Changing 0 to -0 alters the sign bit
// but compares equal, so the patch stays empty.
TEST(FieldDiff, NumbersCompareAsNumbers) {
    Project before = start();
    before.mainPan = 0.0f;
    Project after = before;
    after.mainPan = -0.0f;
    EXPECT_TRUE(diff(before, after).empty());

    // A NaN equals nothing, itself included: it is stored at every commit.
    before.swing = std::numeric_limits<float>::quiet_NaN();
    // Both sides now hold the same NaN and nothing is edited, yet each pass must still produce one
    // setter for swing.
    after = before;
    for (int commit = 0; commit < 2; ++commit) {
        UndoPatch const patch = diff(before, after);
        ASSERT_EQ(patch.setters.size(), 1u);
        Project p = after;
        // An ordinary number is put in first, so finding NaN afterwards proves that the setter
        // wrote it.
        p.swing = 0.5f;
        patch.setters[0](p, true);
        EXPECT_TRUE(std::isnan(p.swing));
    }
}
