/*
 * Drives UndoHistory with edits to one track and checks which edits share a step, what undo and
 * redo bring back, and how the lists and the edit count move. An edit first asks joins whether it
 * belongs to the open step; if not, that step is committed and a new one is opened before the
 * track is touched. Time is a plain counter that the tests advance, so pauses need no waiting.
 * Tests commit before they look at the steps, since an edit leaves its step open.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/UndoHistory.h"

namespace orvl {
namespace {

// A project of one track and a manual millisecond count; edits made the way a handler makes them.
class UndoHistoryTest : public ::testing::Test {
protected:
    // Also called in the middle of a test, to start the next case from nothing. "Drums" and 1.0
    // are the values an edit must set again to cancel itself out.
    void SetUp() override {
        project = Project{};
        Sequence& s = project.addSequence("Seq");
        s.tracks.emplace_back().id = project.newId();
        s.tracks[0].name = "Drums";
        s.tracks[0].level = 1.0f;
        history = UndoHistory{};
        nowMs = 0;
    }
    Track& track() { return project.sequences.front().tracks[0]; }
    // The order matters: open is handed the project as it stands, so it must run before the track
    // changes, or undo would have no earlier state to return to. The older step is committed at
    // the same point, while the project still shows only that step's result.
    void edit(std::uint64_t key, std::string const& name, float level) {
        if (!history.joins(key, false, nowMs, false)) {
            history.commit(project, pool);
            history.open("Edit", key, false, nowMs, project, pool);
        }
        track().name = name;
        track().level = level;
    }
    void commit() { history.commit(project, pool); }
    std::uint64_t knobKey() const { return UndoHistory::inputKey(0, 0, 1, false); }

    Project project;
    AudioPool pool;
    UndoHistory history;
    std::uint32_t nowMs = 0;
};

TEST_F(UndoHistoryTest, EditsMergeWithinAPauseOf1499Milliseconds) {
    struct Case {
        std::uint32_t pauseMs;
        std::size_t steps;
    };
    // The second edit comes at 1499 or 1500 on the counter. At 1499 it joins the open step and one
    // step results; at 1500 joins refuses, so edit commits and opens a second one.
    for (Case c : {Case{1499, 1}, Case{1500, 2}}) {
        SetUp();
        edit(knobKey(), "a", 0.5f);
        nowMs += c.pauseMs;
        edit(knobKey(), "b", 0.4f);
        commit();
        EXPECT_EQ(history.steps().size(), c.steps) << c.pauseMs;
    }
}

TEST_F(UndoHistoryTest, KeysOfInputsDifferByKindIndexScreenAndOverlay) {
    std::uint64_t const a = history.uniqueKey();
    EXPECT_NE(a, history.uniqueKey());
    EXPECT_NE(a & UndoHistory::kNeverMerges, 0u);
    EXPECT_NE(history.gestureKey() & UndoHistory::kKeepsMerging, 0u);
    std::uint64_t const k = UndoHistory::inputKey(3, 1, 2, false);
    EXPECT_EQ(k, UndoHistory::inputKey(3, 1, 2, false));
    // Each of the four keys differs from k in exactly one argument, so an argument left out of the
    // key would show up here.
    for (std::uint64_t other : {UndoHistory::inputKey(4, 1, 2, false), UndoHistory::inputKey(3, 0, 2, false),
                                UndoHistory::inputKey(3, 1, 3, false), UndoHistory::inputKey(3, 1, 2, true)})
        EXPECT_NE(k, other);
}

TEST_F(UndoHistoryTest, AGestureFoldsIntoTheNewestStepAcrossACommit) {
    std::uint64_t const q = knobKey() | UndoHistory::kKeepsMerging;
    edit(q, "a", 0.5f);
    commit();
    nowMs += 60000;
    edit(q, "b", 0.4f);
    commit();
    ASSERT_EQ(history.steps().size(), 1u);
    // Two commits went into one step, so the edit count runs ahead of the number of steps.
    EXPECT_EQ(history.editCount(), 2u);
    // Back to where the gesture began: the step cancels out.
    edit(q, "Drums", 1.0f);
    commit();
    EXPECT_TRUE(history.steps().empty());
    EXPECT_EQ(history.lastKey(), 0u);
    EXPECT_EQ(history.editCount(), 3u);
    // lastKey 0 matches no key: the next gesture starts a step of its own.
    edit(q, "c", 0.3f);
    commit();
    EXPECT_EQ(history.steps().size(), 1u);
}

TEST_F(UndoHistoryTest, TheHistoryKeepsAHundredSteps) {
    // Every key is unique, so each edit closes the step before it and 101 steps are made. The one
    // dropped led from "Drums" to "0", which is why a hundred undos end at "0".
    for (int i = 0; i < 101; ++i)
        edit(history.uniqueKey(), std::to_string(i), 0.5f);
    commit();
    EXPECT_EQ(history.steps().size(), UndoHistory::kMaxSteps);
    EXPECT_EQ(history.editCount(), 101u);
    for (int i = 0; i < 100; ++i)
        EXPECT_TRUE(history.undo(project, pool).has_value());
    EXPECT_FALSE(history.undo(project, pool).has_value());
    EXPECT_EQ(track().name, "0");  // the first step fell off
}

TEST_F(UndoHistoryTest, UndoAndRedoStepThroughTheHistory) {
    edit(history.uniqueKey(), "one", 0.5f);
    edit(history.uniqueKey(), "two", 0.25f);
    commit();
    EXPECT_EQ(history.undo(project, pool), "Edit");
    EXPECT_EQ(track().name, "one");
    history.undo(project, pool);
    EXPECT_EQ(track().name, "Drums");
    EXPECT_FALSE(history.undo(project, pool).has_value());
    EXPECT_EQ(history.undone().size(), 2u);
    EXPECT_EQ(history.redo(project, pool), "Edit");
    EXPECT_EQ(track().name, "one");
    // Two commits, then two undos and one redo that found a step. The undo that returned nothing
    // is not counted.
    EXPECT_EQ(history.editCount(), 2u + 3u);
    // A new edit empties the redo list.
    edit(history.uniqueKey(), "three", 0.1f);
    commit();
    EXPECT_TRUE(history.undone().empty());
    EXPECT_FALSE(history.redo(project, pool).has_value());
    EXPECT_EQ(track().name, "three");
}

TEST_F(UndoHistoryTest, AnEditThatChangesNothingKeepsRedo) {
    edit(history.uniqueKey(), "one", 0.5f);
    commit();
    history.undo(project, pool);
    edit(history.uniqueKey(), "Drums", 1.0f);
    commit();
    EXPECT_EQ(history.undone().size(), 1u);
    // One commit and one undo. The second commit finds the track as it was when its step opened,
    // so it adds nothing to the count.
    EXPECT_EQ(history.editCount(), 2u);
}

TEST_F(UndoHistoryTest, AForcedStepTakesEveryEditWhileRecording) {
    history.open("Record Events", history.uniqueKey(), true, nowMs, project, pool);
    EXPECT_TRUE(history.joins(knobKey(), false, nowMs + 5000, true));
    EXPECT_FALSE(history.joins(knobKey(), false, nowMs, false)) << "stopped: the step closes";
    // An ordinary step: its own key joins, a forced edit never does.
    history.open("Edit", knobKey(), false, nowMs, project, pool);
    EXPECT_TRUE(history.joins(knobKey(), false, nowMs + 1000, false));
    // A successful joins moves the time the pause is measured from: 2400 is 1400 after the last
    // accepted edit, but would be too late counted from the opening.
    EXPECT_TRUE(history.joins(knobKey(), false, nowMs + 2400, false)) << "the pause counts from the last edit";
    // Same key and no pause since the last accepted edit, so the forced flag alone causes the
    // refusal.
    EXPECT_FALSE(history.joins(knobKey(), true, nowMs + 2400, false));
    EXPECT_FALSE(history.joins(history.uniqueKey(), false, nowMs + 2400, false));
}

TEST_F(UndoHistoryTest, TheOpenStepLeavesTheReservedAudioOutAndClearEndsEverything) {
    auto const audio = std::make_shared<SampleAudio const>();
    std::uint32_t const id = project.newId();
    pool.put(id, audio);
    pool.put(kFirstReservedAudioId, audio);
    edit(history.uniqueKey(), "one", 0.5f);
    ASSERT_TRUE(history.openStep());
    EXPECT_TRUE(history.openStep()->audio.map().contains(id));
    EXPECT_FALSE(history.openStep()->audio.map().contains(kFirstReservedAudioId));
    commit();
    edit(history.uniqueKey(), "two", 0.5f);
    history.clear();
    EXPECT_TRUE(history.steps().empty());
    EXPECT_FALSE(history.openStep());
    EXPECT_EQ(history.lastKey(), 0u);
    // Only "one" was committed. The step of "two" was still open when clear dropped it, so it was
    // not counted, and clear does not reset the count.
    EXPECT_EQ(history.editCount(), 1u) << "another project's count starts where its loader says";
}

}  // namespace
}  // namespace orvl
