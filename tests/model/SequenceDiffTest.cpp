/*
 * Checks undo_detail::diffSequence by editing a copy of a five-track project, diffing the two, and
 * looking inside the resulting setter to see how little it stores. Most tests run diffFirst,
 * examine the runs and track setters it recorded, and finish with expectRoundTrips, which replays
 * the setter in both directions. The last argument of a setter picks the direction: true brings
 * back the before state, false the after state. Changes show up as runs of list elements, as
 * setters for matched tracks, or as a "rest" holding what lies outside the lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "DeepCompare.h"
#include "Fixtures.h"
#include "model/SequenceDiff.h"

using namespace orvl;
using undo_detail::SequenceSetter;
using undo_detail::TrackSetter;

namespace {

// One sequence of five tracks of 100 notes each, with sequence automation.
Project fiveTracks() {
    // The fixed seed starts the generator in the same state on each run, so a failure can be
    // repeated.
    std::mt19937 rng(11);
    Project p;
    Sequence& seq = p.addSequence("Verse");
    for (int i = 0; i < 5; ++i)
        seq.tracks.push_back(test::randomTrack(rng, p.newId(), 0, 100));
    // Four events, made with 0, 960, 1920 and 2880; SequenceAutomationIsOneRun counts on there
    // being exactly four.
    for (std::uint32_t t = 0; t < 4; ++t)
        seq.seqAuto.push_back(test::randomAutoEvent(rng, t * 960));
    return p;
}

// The setter pointer refers into an element of setters. Moving a Diffed keeps it valid because the
// vector hands over its buffer, but a copied Diffed would still point into the original's
// elements.
struct Diffed {
    std::vector<UndoPatch::Setter> setters;
    SequenceSetter const* setter = nullptr;

    // Gives null when there is no sequence setter, when i is out of range, or when the stored
    // callable is of another type, so a test can assert on the result before reading through it.
    TrackSetter const* track(std::size_t i) const {
        return setter && i < setter->trackSetters.size() ? setter->trackSetters[i].target<TrackSetter>() : nullptr;
    }
};

Diffed diffFirst(Project const& before, Project& after) {
    Diffed d;
    // The diff works on a copy of its own, which leaves the before project intact for the round
    // trip that follows.
    Sequence snapshot = before.sequences[0];
    Sequence const live = after.sequences[0];
    undo_detail::diffSequence(snapshot, after.sequences[0], d.setters, 0, 0);
    EXPECT_TRUE(test::sameSequence(after.sequences[0], live)) << "the live sequence was changed";
    // A failed check cannot stop here, since gtest's ASSERT macros need a function returning void.
    // The next line therefore still has to cope with an empty list.
    EXPECT_EQ(d.setters.size(), 1u);
    d.setter = d.setters.empty() ? nullptr : d.setters[0].target<SequenceSetter>();
    return d;
}

// Needs at least one setter in d. It starts from the after state, so undo comes first, and it
// repeats three times because a setter that used up its stored values would pass the first round
// and fail a later one.
void expectRoundTrips(Diffed const& d, Project const& before, Project const& after) {
    Project p = after;
    for (int round = 0; round < 3; ++round) {
        d.setters[0](p, true);
        EXPECT_TRUE(test::sameProject(p, before)) << "undo, round " << round;
        d.setters[0](p, false);
        EXPECT_TRUE(test::sameProject(p, after)) << "redo, round " << round;
    }
}

}  // namespace

TEST(SequenceDiff, OneNoteVelocityStoresOneNote) {
    Project const before = fiveTracks();
    Project after = before;
    NoteEvent& note = after.sequences[0].tracks[1].events[39];
    // The result lies in 1 to 127 and differs from the old value for every input: 100 becomes 101,
    // and 127 wraps to 1. Without a real change there would be no setter to inspect.
    note.v = static_cast<std::uint8_t>(note.v % 127 + 1);
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_TRUE(d.setter->restEqual);
    EXPECT_TRUE(d.setter->trackRuns.empty());
    EXPECT_TRUE(d.setter->automationRuns.empty());
    ASSERT_EQ(d.setter->trackSetters.size(), 1u);
    TrackSetter const* t = d.track(0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->beforeIndex, 1u);
    EXPECT_TRUE(t->restEqual);
    EXPECT_TRUE(t->automationRuns.empty());
    ASSERT_EQ(t->noteRuns.size(), 1u);
    EXPECT_EQ(t->noteRuns[0].beforeIndex, 39u);
    EXPECT_EQ(t->noteRuns[0].before, std::vector<NoteEvent>{before.sequences[0].tracks[1].events[39]});
    EXPECT_EQ(t->noteRuns[0].after, std::vector<NoteEvent>{note});
    expectRoundTrips(d, before, after);
}

TEST(SequenceDiff, EventListRunShapes) {
    struct Case {
        char const* what;
        bool startEmpty;
        void (*edit)(SharedList<NoteEvent>&);
        // Position of the run, then the number of notes it holds on the before and after sides.
        std::size_t at, before, after;
    };
    // A run is what remains between the common front and the common back. With note 10 doubled,
    // notes 0 to 10 match from the front and the old notes 11 to 99 from the back, leaving one
    // inserted note at 11; matching the back first would have put it at 0. Changing both end notes
    // leaves nothing to match, so the run spans all 100.
    static Case const kCases[] = {
        {"record two notes into an empty track", true,
         [](SharedList<NoteEvent>& e) { e.assign(2, NoteEvent{}), e[1].t = 480; }, 0, 0, 2},
        {"delete every note", false, [](SharedList<NoteEvent>& e) { e.clear(); }, 0, 100, 0},
        {"insert a copy of note 10 after it", false, [](SharedList<NoteEvent>& e) { e.insert(e.begin() + 11, e[10]); }, 11, 0,
         1},
        {"change the first and the last note", false,
         [](SharedList<NoteEvent>& e) { e.front().d += 10, e.back().d += 10; }, 0, 100, 100},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.what);
        Project before = fiveTracks();
        if (c.startEmpty)
            before.sequences[0].tracks[2].events.clear();
        Project after = before;
        c.edit(after.sequences[0].tracks[2].events);
        Diffed const d = diffFirst(before, after);
        TrackSetter const* t = d.track(0);
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->noteRuns.size(), 1u);
        EXPECT_EQ(t->noteRuns[0].beforeIndex, c.at);
        // With a single run, the notes ahead of it are the same on both sides, so the two
        // positions agree.
        EXPECT_EQ(t->noteRuns[0].afterIndex, c.at);
        EXPECT_EQ(t->noteRuns[0].before.size(), c.before);
        EXPECT_EQ(t->noteRuns[0].after.size(), c.after);
        expectRoundTrips(d, before, after);
    }
}

// The tempo belongs to the sequence's rest and the mute flag to the track's rest, so one setter
// has to restore values on two levels.
TEST(SequenceDiff, TempoAndTrackMuteUndoTogether) {
    Project const before = fiveTracks();
    Project after = before;
    after.sequences[0].bpm = 133.0;
    after.sequences[0].tracks[3].mute = !after.sequences[0].tracks[3].mute;
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_FALSE(d.setter->restEqual);
    ASSERT_TRUE(d.setter->restBefore.has_value());
    // The kept rest comes without its tracks, which have their own setters and runs. Storing them
    // here would make a tempo edit as costly as keeping the whole sequence.
    EXPECT_TRUE(d.setter->restBefore->tracks.empty());
    ASSERT_EQ(d.setter->trackSetters.size(), 1u);
    TrackSetter const* t = d.track(0);
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->restEqual);
    EXPECT_TRUE(t->noteRuns.empty());
    ASSERT_TRUE(t->restBefore.has_value());
    EXPECT_TRUE(t->restBefore->events.empty());
    expectRoundTrips(d, before, after);
}

// Tracks 0 and 1 match from the front and the old 3 and 4 from the back, although the latter moved
// down by one. That leaves only the old track 2, with nothing on the after side.
TEST(SequenceDiff, DeletedTrackIsOneRunAndComesBackInPlace) {
    Project const before = fiveTracks();
    Project after = before;
    after.sequences[0].tracks.erase(after.sequences[0].tracks.begin() + 2);
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_TRUE(d.setter->trackSetters.empty());
    ASSERT_EQ(d.setter->trackRuns.size(), 1u);
    EXPECT_EQ(d.setter->trackRuns[0].beforeIndex, 2u);
    EXPECT_EQ(d.setter->trackRuns[0].before, std::vector<Track>{before.sequences[0].tracks[2]});
    EXPECT_TRUE(d.setter->trackRuns[0].after.empty());
    expectRoundTrips(d, before, after);
}

TEST(SequenceDiff, ChangedTracksAroundARemovalAreMatchedFromBothEnds) {
    Project const before = fiveTracks();
    Project after = before;
    auto& tracks = after.sequences[0].tracks;
    // From here on the indices are those after the removal: positions 1, 2 and 3 hold the old
    // tracks 2, 3 and 4.
    tracks.erase(tracks.begin() + 1);
    tracks[0].name = "front";
    tracks[3].automation.clear();
    tracks[3].automation.push_back(AutoEvent{});
    tracks[2].events.pop_back();
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    ASSERT_EQ(d.setter->trackSetters.size(), 3u);
    // Front matches ascending, then back matches from the end, each with its
    // two positions: the track setters run before the removal is put back.
    EXPECT_EQ(d.track(0)->beforeIndex, 0u);
    // The old track 4 sits at 3 once track 1 is gone. The old track 2 was matched too, but it is
    // unchanged and gets no setter, hence three setters and not four.
    EXPECT_EQ(d.track(1)->beforeIndex, 4u);
    EXPECT_EQ(d.track(1)->afterIndex, 3u);
    EXPECT_EQ(d.track(1)->automationRuns.size(), 1u);
    EXPECT_EQ(d.track(2)->beforeIndex, 3u);
    EXPECT_EQ(d.track(2)->afterIndex, 2u);
    ASSERT_EQ(d.setter->trackRuns.size(), 1u);
    EXPECT_EQ(d.setter->trackRuns[0].beforeIndex, 1u);
    EXPECT_EQ(d.setter->trackRuns[0].before.size(), 1u);
    expectRoundTrips(d, before, after);
}

// The new order is 4, 0, 1, 2, 3, so neither the first pair (0 against 4) nor the last (4 against
// 3) matches, and the run covers the entire list on both sides.
TEST(SequenceDiff, ReorderedTracksAreOneRun) {
    Project const before = fiveTracks();
    Project after = before;
    auto& tracks = after.sequences[0].tracks;
    std::rotate(tracks.begin(), tracks.begin() + 4, tracks.end());  // the last track to the front
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_TRUE(d.setter->trackSetters.empty());
    ASSERT_EQ(d.setter->trackRuns.size(), 1u);
    EXPECT_EQ(d.setter->trackRuns[0].before.size(), 5u);
    EXPECT_EQ(d.setter->trackRuns[0].after.size(), 5u);
    expectRoundTrips(d, before, after);
}

// Replays the setter on a project that has moved on since the diff, where expectRoundTrips would
// start from the exact after state.
TEST(SequenceDiff, RestChangeLeavesTracksAndSequenceAutomationAlone) {
    Project const before = fiveTracks();
    Project after = before;
    after.sequences[0].setTempoChange(1920, 150.0);
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_FALSE(d.setter->restEqual);
    EXPECT_TRUE(d.setter->trackSetters.empty());
    EXPECT_TRUE(d.setter->trackRuns.empty());

    // Tracks and "seqAuto" edited since are kept through undo and redo.
    Project p = after;
    p.sequences[0].tracks[0].name = "later";
    p.sequences[0].seqAuto.pop_back();
    // Only the tempo list is swapped in this copy below, so an undo that also wrote back tracks or
    // automation would show up as a difference.
    Sequence expected = p.sequences[0];
    d.setters[0](p, true);
    expected.tempo = before.sequences[0].tempo;
    EXPECT_TRUE(test::sameSequence(p.sequences[0], expected));
    d.setters[0](p, false);
    expected.tempo = after.sequences[0].tempo;
    EXPECT_TRUE(test::sameSequence(p.sequences[0], expected));
}

// Events 0 and 1 match from the front, and the appended default event stops a match from the back.
// The run therefore starts at 2 with old events 2 and 3 against new events 2, 3 and 4.
TEST(SequenceDiff, SequenceAutomationIsOneRun) {
    Project const before = fiveTracks();
    Project after = before;
    after.sequences[0].seqAuto[2].v = 0.75f;
    after.sequences[0].seqAuto.push_back(AutoEvent{});
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.setter, nullptr);
    EXPECT_TRUE(d.setter->restEqual);
    ASSERT_EQ(d.setter->automationRuns.size(), 1u);
    EXPECT_EQ(d.setter->automationRuns[0].beforeIndex, 2u);
    EXPECT_EQ(d.setter->automationRuns[0].before.size(), 2u);
    EXPECT_EQ(d.setter->automationRuns[0].after.size(), 3u);
    expectRoundTrips(d, before, after);
}

// A setter addresses its target by position, so it has to check that position against the current
// list before writing.
TEST(SequenceDiff, PositionsPastTheListsDoNothing) {
    Project const before = fiveTracks();
    Project after = before;
    after.sequences[0].name = "renamed";
    after.sequences[0].tracks[4].name = "renamed";
    Diffed const d = diffFirst(before, after);
    ASSERT_NE(d.track(0), nullptr);

    Project p = after;
    p.sequences[0].tracks.pop_back();  // the track setter's position is gone
    Sequence seq = p.sequences[0];
    Sequence const trackless = seq;
    // The track setter works on a sequence directly, without the project. It was recorded for
    // track 4, and the list now ends at index 3.
    d.setter->trackSetters[0](seq, true);
    EXPECT_TRUE(test::sameSequence(seq, trackless));

    p.sequences.clear();
    Project const empty = p;
    d.setters[0](p, true);
    d.setters[0](p, false);
    EXPECT_TRUE(test::sameProject(p, empty));
}
