// The resample wizard's stem map through the App's panel calls: STEMS opens
// it over the start page, the pads pick groups without sounding or making
// undo steps, CONTINUE stores the stem list as one undo step and hands its
// plan to the placement step, and no second wizard starts over it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PanelKeys.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleStartScreen.h"
#include "screens/sequence/SongScreen.h"
#include "screens/sample/ResampleStemMapScreen.h"

namespace orvl::test {
namespace {

class AppResampleStemMap : public PanelKeys {
protected:
    // Three tracks, the first and third with notes, and the drum program's
    // pad 1 sending to return 2.
    void SetUp() override {
        PanelKeys::SetUp();
        Project p = smallProject();
        Sequence& s = p.sequences.front();
        Track& keys = s.tracks.emplace_back();
        keys.id = p.newId();
        keys.name = "Keys";
        s.tracks[0].events.push_back(NoteEvent{});
        s.tracks[2].events.push_back(NoteEvent{});
        p.programs.front().pads[0].sends[1] = 0.5f;
        app.reset();  // the App goes before the project it holds
        make(std::move(p));
        app->ui.currentSequenceId = seqId();
    }
    void shiftPad11() {
        shift(true);
        hit(10);
        shift(false);
    }
    ResampleStemMapScreenA* stemMap() { return dynamic_cast<ResampleStemMapScreenA*>(top()); }
};

TEST_F(AppResampleStemMap, StemsOpensTheMapAndContinueStoresTheGroupsAsOneUndoStep) {
    shiftPad11();
    ASSERT_NE(dynamic_cast<ResampleStartScreenA*>(top()), nullptr);
    soft(2);
    ASSERT_NE(stemMap(), nullptr);
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    EXPECT_EQ(stemMap()->trackRows(), 3u);
    EXPECT_TRUE(stemMap()->returnUsed(1));
    EXPECT_FALSE(stemMap()->returnUsed(0));

    shiftPad11();  // a step of the wizard is on top: no second one
    EXPECT_EQ(app->stack.stacked().size(), 2u);
    ASSERT_NE(stemMap(), nullptr);

    std::size_t const steps = app->undoHistory().size();
    hit(0);  // Drums
    hit(1);  // Bass has no notes
    hit(2);  // Keys joins Drums
    EXPECT_EQ(stemMap()->groups().group[0], 0);
    EXPECT_EQ(stemMap()->groups().group[1], -1);
    EXPECT_EQ(stemMap()->groups().group[2], 0);
    EXPECT_EQ(app->undoHistory().size(), steps) << "a tap is a pick, not an edit";

    soft(2);
    auto* place = dynamic_cast<ResamplePlaceScreenA*>(top());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(app->stack.stacked().size(), 3u);
    EXPECT_EQ(place->choice(), 0);
    std::vector<Stem> const want{{"Drums + Keys", {0, 2}, {}}, {"Return 2", {}, {1}}};
    EXPECT_EQ(app->project().stems, want);
    ResamplePlan const& plan = place->plan();
    EXPECT_EQ(plan.name, "Seq");
    EXPECT_EQ(plan.stemNames, (std::vector<std::string>{"", "Drums + Keys", "Return 2"}));
    EXPECT_EQ(plan.stemTracks, (std::vector<std::vector<std::int32_t>>{{}, {0, 2}, {}}));
    EXPECT_EQ(plan.stemReturns, (std::vector<std::vector<std::int32_t>>{{}, {}, {1}}));
    EXPECT_EQ(plan.isStem, (std::vector<std::uint8_t>{0, 1, 1}));
    EXPECT_EQ(plan.project.stems, want) << "the plan is made after the list is stored";
    EXPECT_GT(plan.seconds, 0.0);

    app->undoCommit();  // the press's step closes when the next input opens one
    ASSERT_EQ(app->undoHistory().size(), steps + 1);
    app->undo();
    EXPECT_TRUE(app->project().stems.empty());

    // The next visit starts from the stored list.
    shiftPad11();
    ASSERT_NE(dynamic_cast<ResampleStartScreenA*>(top()), nullptr);
    app->project().stems = want;
    soft(2);
    ASSERT_NE(stemMap(), nullptr);
    EXPECT_EQ(stemMap()->groups().group[0], 0);
    EXPECT_EQ(stemMap()->groups().group[2], 0);
    EXPECT_EQ(stemMap()->groups().group[4], -1) << "a stem of one member has no colour";
}

TEST_F(AppResampleStemMap, ASongsMapCountsTheTracksOfItsLongestSequence) {
    std::uint32_t const wide = project->addSequence("Wide").id;
    project->findSequence(wide)->tracks.resize(6);
    project->findSequence(wide)->tracks[5].events.push_back(NoteEvent{});
    project->songs[2].steps = {{seqId(), 1}, {wide, 1}};
    ASSERT_TRUE(app->host().open(kOpenMixdown, "Verse", {.value = 2}));
    soft(2);
    ASSERT_NE(stemMap(), nullptr);
    EXPECT_EQ(stemMap()->song(), 2);
    EXPECT_EQ(stemMap()->name(), "Verse");
    EXPECT_EQ(stemMap()->trackRows(), 6u);
    EXPECT_TRUE(stemMap()->groups().usable[5]);
    EXPECT_TRUE(stemMap()->groups().usable[6 + 1]);
    soft(2);
    auto* place = dynamic_cast<ResamplePlaceScreenA*>(top());
    ASSERT_NE(place, nullptr);
    EXPECT_EQ(place->plan().song, 2);
    EXPECT_EQ(place->plan().stemNames, (std::vector<std::string>{"", "Drums", "Keys", "Track 06", "Return 2"}));
}

}  // namespace
}  // namespace orvl::test
