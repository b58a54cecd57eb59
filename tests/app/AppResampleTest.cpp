// The start of the resample wizard through the App: SHIFT + pad 11 and the
// Song screen's entry, the guards against a second wizard, the plan a mixdown
// is made from, and the stem map's row count.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PanelKeys.h"
#include "screens/sample/ResampleOpen.h"
#include "engine/Render.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "screens/sequence/SongScreen.h"
#include "sequencer/TimeBase.h"
#include "ui/Overlay.h"

namespace orvl::test {
namespace {

// Answers with whatever id it is given and ignores both encoders, so a case can put a ScreenId on
// top of the stack without building the real screen.
struct StubScreen final : IScreen {
    explicit StubScreen(ScreenId which) : which(which) {}
    ScreenId id() const override { return which; }
    void encoder(int) override {}
    void shiftEncoder(int) override {}
    ScreenId which;
};

class AppResample : public PanelKeys {
protected:
    // hit() counts pads from zero, so pad 11 is hit(10). Shift goes down before the hit and is let
    // go after it, so later hits in the same test are plain ones.
    void shiftPad11() {
        shift(true);
        hit(10);
        shift(false);
    }
    // Null when the top screen is of another type, so tests use it both to reach the start page
    // and to tell that it is on top.
    ResampleStartScreenA* start() { return dynamic_cast<ResampleStartScreenA*>(top()); }
};

TEST_F(AppResample, ShiftPad11OpensTheStartPageUnlessAWizardStepIsOnTop) {
    app->ui.currentSequenceId = seqId();
    // The action fails the test if it ever runs: opening the wizard has to drop the overlay, not
    // answer it.
    app->stack.openOverlay(makeConfirm("ASK", "Sure?", "OK"), [](OverlayModel const&, App&) { FAIL(); });
    openResample(app->host(), -1, {});  // the overlay goes with its action
    EXPECT_FALSE(app->stack.overlay.has_value());
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(start()->song(), -1);
    app->stack.pop();

    struct Case {
        ScreenId onTop;
        // Counts the stub itself: 1 means the press pushed nothing, 2 means a start page lies on
        // the stub.
        std::size_t stackAfter;
    } const cases[] = {
        {ScreenId::resample, 1},    // a step of the wizard: nothing more
        {ScreenId::render, 1},      // a render: nothing more
        {ScreenId::folderPick, 2},  // the folder step: a second wizard on top
        {ScreenId::convert, 2},
    };
    for (Case const& c : cases) {
        // Each case starts with nothing pushed, since a screen left from the case before would
        // throw the count off.
        while (app->stack.pushed())
            app->stack.pop();
        app->stack.push(std::make_unique<StubScreen>(c.onTop));
        shiftPad11();
        EXPECT_EQ(app->stack.stacked().size(), c.stackAfter) << c.onTop;
        if (c.stackAfter == 2) {
            EXPECT_NE(start(), nullptr) << c.onTop;
        }
    }
}

TEST_F(AppResample, WithoutASequenceTheresNothingToPlay) {
    // An id that no sequence has, so the shortcut finds nothing current and answers with a message
    // in place of a start page.
    app->ui.currentSequenceId = seqId() + 1000;
    shiftPad11();
    EXPECT_FALSE(app->stack.pushed());
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "MIXDOWN");
    ASSERT_FALSE(app->stack.overlay->model.fields.empty());
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "There is no sequence to play.");
    app->stack.closeOverlay();
    // A song needs no current sequence; any index is taken, one past the end too.
    app->host().open(kOpenMixdown, "Late", {.value = static_cast<int>(project->songs.size())});
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(start()->song(), static_cast<int>(project->songs.size()));
    EXPECT_EQ(start()->name(), "Late");
}

TEST_F(AppResample, MixdownGoesToThePlacementStepWithAFrozenPlan) {
    app->ui.currentSequenceId = seqId();
    seq().name = "Beat";
    shiftPad11();
    ASSERT_NE(start(), nullptr);
    soft(1);
    auto* place = dynamic_cast<ResamplePlaceScreenA*>(top());
    ASSERT_NE(place, nullptr);
    // The start page stays on the stack under the placement step, which is what lets the wizard
    // step back to it.
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    EXPECT_EQ(place->choice(), 0);
    EXPECT_EQ(place->plan().name, "Beat");
    seq().name = "Renamed";  // edits after the plan was made do not reach it
    EXPECT_EQ(place->plan().project.findSequence(seqId())->name, "Beat");
    turn(1);  // Pad: the current track plays the drum program
    soft(2);
    auto* pads = dynamic_cast<ResamplePadScreenA*>(top());
    ASSERT_NE(pads, nullptr);
    // hit() is zero-based and pads() lists the same numbers, so the fourth pad comes back as 3.
    hit(3);  // a tap reaches the step and sounds as usual
    EXPECT_EQ(pads->pads(), (std::vector<std::int32_t>{3}));
    // From the pad step, three presses of the first soft key end with the start page on top again.
    soft(0);
    soft(0);
    soft(0);
    EXPECT_NE(start(), nullptr);
}

TEST_F(AppResample, TheSongScreensEntryOpensTheStartPageOfItsSong) {
    app->ui.currentSequenceId = seqId();
    ASSERT_TRUE(app->host().open(kOpenMixdown, "Verse", {.value = 2}));
    // A current sequence is set as well, yet song() is 2 and not -1: the value passed with the
    // entry decides what is rendered.
    ASSERT_NE(start(), nullptr);
    EXPECT_EQ(start()->song(), 2);
    EXPECT_EQ(start()->name(), "Verse");
}

TEST_F(AppResample, ASequencePlanPlaysItOnceInACopyOfTheProject) {
    struct Case {
        bool songs;  // the project has its songs, or none at all
    } const cases[] = {{true}, {false}};
    for (Case const& c : cases) {
        Project p = smallProject();
        p.sequences.front().name = "Beat";
        p.sequences.front().bars = 2;
        // The song's only step points at this second sequence, so a plan that kept the old step in
        // place of the current sequence would fail the check on steps[0].seq.
        std::uint32_t const other = p.addSequence("Other").id;
        if (c.songs)
            p.songs[0].steps = {{other, 3}};
        else
            p.songs.clear();
        make(std::move(p));
        app->ui.currentSequenceId = seqId();
        // A copy taken before the call, to compare the live songs with afterwards.
        std::vector<Song> const before = project->songs;

        // Song -1 asks for the current sequence. The plan then takes that sequence's own name and
        // the one passed in is not used.
        ResamplePlan const plan = newResamplePlan(app->host(), app->host(), -1, "ignored");
        EXPECT_EQ(plan.name, "Beat");
        EXPECT_EQ(plan.song, 0);
        ASSERT_FALSE(plan.project.songs.empty());
        Song const& song = plan.project.songs[0];
        ASSERT_EQ(song.steps.size(), 1u);
        EXPECT_EQ(song.steps[0].seq, seqId());
        EXPECT_EQ(song.steps[0].rep, 1);
        EXPECT_EQ(song.name, "(unnamed)");
        EXPECT_FALSE(song.loop);
        EXPECT_GT(plan.seconds, 0.0);
        double tempo = -1.0;
        EXPECT_EQ(plan.seconds, songSeconds(plan.project, 0, &tempo));
        EXPECT_EQ(plan.tempo, tempo);
        // The plan writes its one-step song over song 0 of the copy, so the number of songs stays
        // as it was; only a project without songs gains one.
        EXPECT_EQ(plan.project.songs.size(), c.songs ? before.size() : 1u);
        EXPECT_TRUE(project->songs == before) << "the live project is not touched";
        EXPECT_EQ(plan.stemNames, (std::vector<std::string>{""}));
        EXPECT_EQ(plan.stemTracks.size(), 1u);
        EXPECT_EQ(plan.isStem, (std::vector<std::uint8_t>{0}));
        EXPECT_EQ(plan.stemReturns.size(), 1u);
        EXPECT_TRUE(plan.paths.empty());
    }
}

TEST_F(AppResample, ASongPlanKeepsTheSongAndItsName) {
    project->songs[1].steps = {{seqId(), 2}};
    app->ui.currentSequenceId = seqId() + 1000;  // no current sequence needed
    ResamplePlan const plan = newResamplePlan(app->host(), app->host(), 1, "Verse");
    EXPECT_EQ(plan.song, 1);
    EXPECT_EQ(plan.name, "Verse");
    EXPECT_EQ(plan.seconds, songSeconds(*project, 1, nullptr));
    EXPECT_GT(plan.seconds, 0.0);
    // A plan for a song carries it over unchanged, unlike a sequence plan, which replaces song 0
    // with a single step.
    EXPECT_TRUE(plan.project.songs[1] == project->songs[1]);

    // The index is one past the last song. The plan is still made, with a length of zero.
    ResamplePlan const late =
        newResamplePlan(app->host(), app->host(), static_cast<int>(project->songs.size()), "Late");
    EXPECT_EQ(late.seconds, 0.0);  // the render step reports the failure

    // The current id still matches no sequence, so -1 finds nothing: the name is empty, not "Seq",
    // and the length is zero.
    ResamplePlan const none = newResamplePlan(app->host(), app->host(), -1, "Seq");
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.song, 0);
    EXPECT_EQ(none.seconds, 0.0);
}

TEST_F(AppResample, TrackCountIsTheLargestOfTheSongsSequencesUpTo124) {
    std::uint32_t const wide = project->addSequence("Wide").id;
    std::uint32_t const huge = project->addSequence("Huge").id;
    project->findSequence(wide)->tracks.resize(5);
    project->findSequence(huge)->tracks.resize(130);
    // Track counts of 2 and 5 give 5 rows: the widest sequence counts, not the sum, and the repeat
    // of 2 adds nothing.
    project->songs[0].steps = {{seqId(), 1}, {wide, 2}};
    // 130 tracks are cut to the limit of 124.
    project->songs[1].steps = {{huge, 1}};
    // The end marker comes first, so the wide sequence behind it is not looked at and the count is
    // 0.
    project->songs[2].steps = {{0, SongStep::kEnd}, {huge, 1}};
    struct Case {
        std::uint32_t current;
        int song;
        std::size_t rows;
    } const cases[] = {
        {seqId(), -1, 2}, {huge, -1, 124}, {seqId() + 1000, -1, 0}, {seqId(), 0, 5}, {seqId(), 1, 124},
        {seqId(), 2, 0},  // the first step ends the song
    };
    // With song -1 the current sequence alone sets the count, and an unknown id gives 0. With a
    // song index the current sequence has no say: the same id gives 5, 124 and 0 for songs 0, 1
    // and 2.
    for (Case const& c : cases) {
        app->ui.currentSequenceId = c.current;
        EXPECT_EQ(mixdownTrackCount(app->host(), app->host(), c.song), c.rows) << c.song << " " << c.current;
    }
}

}  // namespace
}  // namespace orvl::test
