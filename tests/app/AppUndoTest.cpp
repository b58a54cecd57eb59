/*
 * Drives the App's undo from edit to history: undoBegin opens a step, later edits either join it
 * or start another, and committing moves it into undoHistory. The key given to undoBegin and the
 * pause on the fixture's clock decide whether edits join, except during recording, when one step
 * takes them in. Undo and redo then swap the project's state, and the tests check the track's
 * name, the notice, the history sizes and the engine's current sequence.
 */
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace orvl::test {
namespace {

class AppUndo : public AppTest {
protected:
    // One edit the way a handler makes it.
    void edit(std::uint64_t key, std::string const& name, float level) {
        // The lock is held across the whole edit, and undoBegin comes before the writes so that
        // undo returns to the values from before them.
        App::Lock hold(app->locks());
        app->undoBegin("Edit", key, false);
        seq().tracks[0].name = name;
        seq().tracks[0].level = level;
    }
    std::uint64_t knobKey() { return app->undoKey(App::UndoInput::kKnob, 0); }
};

// The App's clock times the pause between edits.
TEST_F(AppUndo, EditsMergeWithinAPauseOf1499Milliseconds) {
    struct Case {
        std::uint64_t pauseMs;
        std::size_t steps;
    };
    for (Case c : {Case{1499, 1}, Case{1500, 2}}) {
        // A fresh App for each case, so steps from the 1499 ms case can't count towards the 1500
        // ms one.
        make(smallProject());
        edit(knobKey(), "a", 0.5f);
        clock.advanceMillis(c.pauseMs);
        edit(knobKey(), "b", 0.4f);
        // The last step is still open here; without the commit it would be missing from the count.
        app->undoCommit();
        EXPECT_EQ(app->undoHistory().size(), c.steps) << c.pauseMs;
    }
}

TEST_F(AppUndo, KeysOfOtherInputsNeverMerge) {
    std::uint64_t const a = app->undoKey(App::UndoInput::kPush, 0);
    std::uint64_t const b = app->undoKey(App::UndoInput::kPush, 0);
    EXPECT_NE(a, b);
    // Two pushes with the same arguments get different keys, both carrying this bit, whereas a
    // button's key repeats for the same index.
    EXPECT_NE(a & UndoHistory::kNeverMerges, 0u);
    EXPECT_EQ(app->undoKey(App::UndoInput::kButton, 1), app->undoKey(App::UndoInput::kButton, 1));
    EXPECT_NE(app->undoKey(App::UndoInput::kEncoder, 1), app->undoKey(App::UndoInput::kEncoder, 0));
}

TEST_F(AppUndo, UndoAndRedoStepThroughTheHistory) {
    edit(app->undoKey(App::UndoInput::kPush, 0), "one", 0.5f);
    edit(app->undoKey(App::UndoInput::kPush, 0), "two", 0.25f);
    app->undo();  // commits the open step first: "two" is taken back
    EXPECT_EQ(seq().tracks[0].name, "one");
    ASSERT_TRUE(app->notice().has_value());
    EXPECT_EQ(app->notice()->title, "Undo");
    EXPECT_EQ(app->notice()->text, "Edit");
    EXPECT_EQ(app->notice()->deadlineMs, clock.nowMillis() + 1200);
    app->undo();
    EXPECT_EQ(seq().tracks[0].name, "Drums");
    app->undo();  // nothing left
    EXPECT_EQ(app->redoHistory().size(), 2u);
    app->redo();
    EXPECT_EQ(seq().tracks[0].name, "one");
    EXPECT_EQ(app->notice()->title, "Redo");
    // Two edits plus undo, undo and redo make 5; the undo that found nothing adds none.
    EXPECT_EQ(app->editCount(), 2u + 3u);
    // A new edit empties the redo list; a redo then finds nothing.
    edit(app->undoKey(App::UndoInput::kPush, 0), "three", 0.1f);
    app->redo();
    EXPECT_TRUE(app->redoHistory().empty());
    EXPECT_EQ(seq().tracks[0].name, "three");
}

TEST_F(AppUndo, TheRecordingStepStaysOpenWhileRecording) {
    app->play.onSeqRecordButton();
    app->play.transportPlay();
    ASSERT_EQ(app->transport().state, 2);
    ASSERT_TRUE(app->openStep().has_value());
    EXPECT_TRUE(app->openStep()->force);
    // The knob's key differs from the recording's, yet no second step opens and the name stays
    // "Record Events".
    edit(knobKey(), "during", 0.5f);  // joins the recording step
    EXPECT_EQ(app->openStep()->name, "Record Events");
    app->eng([](Engine& engine) {
        engine.recorder().noteOn(1, 100, 0, -1, -1000.0f, -1.0f);
        engine.recorder().noteOff(1, 240);
    });
    app->undo();  // refused while recording
    EXPECT_TRUE(app->undoHistory().empty());
    app->play.transportStop();
    app->undo();
    // One undo takes back both the recorded note and the "during" edit, since they share a step.
    EXPECT_TRUE(seq().tracks[0].events.empty());
    EXPECT_EQ(seq().tracks[0].name, "Drums");
    ASSERT_EQ(app->redoHistory().size(), 1u);
    EXPECT_EQ(app->redoHistory()[0].name, "Record Events");
}

TEST_F(AppUndo, UndoRepointsTheEngineWhenItSharesTheProject) {
    {
        App::Lock hold(app->locks());
        app->undoBegin("Add", app->undoKey(App::UndoInput::kPush, 0), false);
        Sequence& s = project->addSequence("New");
        s.tracks.emplace_back().id = project->newId();
    }
    app->play.armTrack(project->sequences.back().id, 0);
    ASSERT_EQ(app->sequencer().current, &project->sequences.back());
    app->undoCommit();
    app->play.armTrack(seqId(), 0);
    app->undo();  // the armed sequence was the first one: still there
    EXPECT_EQ(project->sequences.size(), 1u);
    // Compared by address: after the undo the engine must point at the sequence inside the project
    // as it now stands, not merely at an equal one.
    EXPECT_EQ(app->sequencer().current, &project->sequences.front());
}

}  // namespace
}  // namespace orvl::test
