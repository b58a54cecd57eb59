// The resample render screen and its thread through the App: the placement
// steps' Sample Pool and pad choices rendered end to end into the project,
// CANCEL from the panel, too little memory, and the guard against a second render.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "PanelKeys.h"
#include "screens/sample/ResampleOpen.h"
#include "platform/SystemProbes.h"
#include "screens/ScreenRegistry.h"
#include "screens/sample/ResamplePlaceScreen.h"
#include "screens/sample/ResampleRenderScreen.h"
#include "sequencer/QLinkText.h"

namespace orvl::test {
namespace {

class AppResampleRender : public PanelKeys {
protected:
    // The hook is one global shared by the whole test program, so a test's fake reading has to be
    // taken out again or later tests would see it.
    void TearDown() override { mem::freeHook() = savedFree_; }

    // The current sequence's plan with a stem per name, each of the first track.
    ResamplePlan plan(std::vector<std::string> const& stems, int repeats = 1) {
        // The plan is made from the current sequence, so the sequence and its name must be set
        // before newResamplePlan reads them; "Beat" then becomes the mixdown's name.
        app->ui.currentSequenceId = seqId();
        seq().name = "Beat";
        ResamplePlan p = newResamplePlan(app->host(), app->host(), -1, {});
        if (repeats > 1) {
            p.project.songs[0].steps[0].rep = static_cast<std::uint16_t>(repeats);
            // The length estimate has to grow with the repeats: 15 repeats make it 15 times as
            // long.
            p.seconds *= repeats;
        }
        // These four lists run in parallel and entry 0 is the mixdown, so each stem adds one
        // element to every list. With {"Drums"}, entry 1 is the stem.
        for (std::string const& s : stems) {
            p.stemNames.push_back(s);
            p.stemTracks.push_back({0});
            p.isStem.push_back(1);
            p.stemReturns.push_back({});
        }
        return p;
    }
    // The placement step of the plan, turned to a choice and continued.
    void place(ResamplePlan p, int choice) {
        app->stack.push(std::make_unique<ResamplePlaceScreenA>(app->host(), std::move(p)));
        // The choice starts at 0, Disk; one turn reaches the pads and two the sample pool.
        turn(choice);
        press(2);
    }
    // A soft key without the frames that would already hand a quick render's end on.
    void press(int key) {
        app->onSoftKey(key);
        app->onSoftKeyUp(key);
    }
    ResampleRenderScreenA* render() const { return dynamic_cast<ResampleRenderScreenA*>(top()); }
    // Until the thread is done, then the frame that hands its results on.
    void finish() {
        ResampleRenderScreenA* screen = render();
        ASSERT_NE(screen, nullptr);
        // No frame runs while waiting, so the render screen stays on top and the pointer stays
        // valid. The results are handed on in the one frame after the loop.
        while (!screen->finished())
            std::this_thread::yield();
        frame();
    }
    std::vector<std::string> sampleNames() const {
        std::vector<std::string> names;
        for (Sample const& s : project->samples)
            names.push_back(s.name);
        return names;
    }

private:
    std::function<unsigned long()> savedFree_ = mem::freeHook();
};

TEST_F(AppResampleRender, SamplePoolResultsAreRegisteredUnderFreeNames) {
    struct Case {
        std::vector<std::string> stems;
        bool beatTaken;
        std::vector<std::string> added;
        std::string notice;
    } const cases[] = {
        {{}, false, {"Beat"}, "Beat"},
        {{"Drums"}, false, {"Beat", "Beat Drums"}, "Mixdown and 1 stems in the sample pool"},
        {{}, true, {"Beat 2"}, "Beat 2"},
    };
    for (Case const& c : cases) {
        // A new project for each case, so a "Beat" added by one case does not turn the next one's
        // into "Beat 2".
        make(smallProject());
        if (c.beatTaken) {
            SampleAudio a;
            a.channels = 1;
            a.data.assign(100, 0.1f);
            registerSample(*project, app->pool(), std::move(a), "Beat");
        }
        std::size_t const before = project->samples.size();
        place(plan(c.stems), 2);
        ASSERT_NE(render(), nullptr);
        // One entry for the mixdown and one for each stem, the same count as the samples added.
        EXPECT_EQ(render()->entries(), c.added.size());
        finish();
        EXPECT_FALSE(app->stack.pushed());
        EXPECT_EQ(base(), ScreenId::main);
        std::vector<std::string> const names = sampleNames();
        ASSERT_EQ(names.size(), before + c.added.size());
        for (std::size_t i = 0; i < c.added.size(); ++i) {
            EXPECT_EQ(names[before + i], c.added[i]);
            SampleAudio const* audio = app->pool().get(project->samples[before + i].id);
            ASSERT_NE(audio, nullptr);
            // The mixdown is the first sample added, and each stem must be as long as it is.
            EXPECT_EQ(audio->data.size(), app->pool().get(project->samples[before].id)->data.size());
            EXPECT_GT(audio->data.size(), 0u);
        }
        ASSERT_TRUE(app->notice().has_value());
        EXPECT_EQ(app->notice()->title, "Mixed down");
        EXPECT_EQ(app->notice()->text, c.notice);
        EXPECT_FALSE(app->stack.overlay.has_value());
    }
}

TEST_F(AppResampleRender, PadResultsLandOnTheirPadsOfTheDrumProgram) {
    place(plan({"Drums"}), 1);
    auto* pads = dynamic_cast<ResamplePadScreenA*>(top());
    ASSERT_NE(pads, nullptr);
    // Copied now, because the pad screen has left the stack by the time the kit is looked up.
    std::uint32_t const program = pads->program();
    hit(4);
    // The refused tap assigns nothing, so the stem is still waiting for its pad and takes the next
    // one hit, pad index 5.
    hit(4);  // already the mixdown's
    ASSERT_TRUE(app->notice().has_value());
    EXPECT_EQ(app->notice()->title, "Pad taken");
    hit(5);
    press(2);  // DO IT
    finish();
    EXPECT_FALSE(app->stack.pushed());
    Program const* kit = project->findProgram(program);
    ASSERT_NE(kit, nullptr);
    std::vector<std::string> const want{"Beat", "Beat Drums"};
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The order of the hits decides: "Beat" on index 4, "Beat Drums" on index 5.
        Pad const& pad = kit->pads[4 + i];
        ASSERT_EQ(pad.layers.size(), 1u) << i;
        Sample const* s = project->findSample(pad.layers[0].sample);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->name, want[i]);
    }
    EXPECT_EQ(app->notice()->text, "Mixdown and 1 stems on pads");
}

TEST_F(AppResampleRender, CancelFromThePanelLeavesTheProjectAndShowsThePlacementStep) {
    // Fifteen repeats make the render long enough to be caught halfway.
    place(plan({"Drums", "Bass"}, 15), 2);
    ResampleRenderScreenA* screen = render();
    ASSERT_NE(screen, nullptr);
    std::size_t const before = project->samples.size();
    // Entry 1 under way means the mixdown is already rendered, so the cancel has a finished result
    // to throw away as well as a partial one. Testing finished() too ends the loop if the render
    // gets through first, and the ASSERT then reports it.
    while (!screen->finished() && !(screen->current() == 1 && screen->progress() > 0.0f))
        std::this_thread::yield();
    ASSERT_FALSE(screen->finished());
    app->onSoftKey(0);  // CANCEL, without the frame that would already hand the end on
    // The key only sets the request; the thread may still be running, which is why finish() waits
    // for it.
    EXPECT_TRUE(screen->cancelled());
    app->onSoftKeyUp(0);
    finish();
    EXPECT_NE(dynamic_cast<ResamplePlaceScreenA*>(top()), nullptr);
    EXPECT_EQ(project->samples.size(), before);
    EXPECT_FALSE(app->stack.overlay.has_value());
    EXPECT_FALSE(app->ui.screenUi.powerOffCancel);
}

TEST_F(AppResampleRender, TooLittleMemoryRendersNothingAndSaysSo) {
    // A reading too low for even a plain mixdown. It must be set before place(), which starts the
    // render.
    mem::freeHook() = [] { return 1000UL; };
    place(plan({}), 2);
    // The render screen still opens when memory is short, and the refusal comes through the same
    // frame as a normal end.
    finish();
    EXPECT_NE(dynamic_cast<ResamplePlaceScreenA*>(top()), nullptr);
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "LOW MEMORY");
    ASSERT_FALSE(app->stack.overlay->model.fields.empty());
    EXPECT_EQ(app->stack.overlay->model.fields[0].text, "Not enough memory to perform audio recording.");
    EXPECT_TRUE(project->samples.empty());
}

TEST_F(AppResampleRender, NoSecondRenderOrWizardOpensOverARender) {
    // Long enough to be still running while the other ways in are tried.
    place(plan({}, 15), 2);
    ResampleRenderScreenA* screen = render();
    ASSERT_NE(screen, nullptr);
    std::size_t const depth = app->stack.stacked().size();
    app->host().open(kOpenRender, ResampleRenderAsk{plan({}), {}});
    openResample(app->host(), -1, {});
    shift(true);
    hit(10);  // SHIFT + pad 11
    shift(false);
    EXPECT_EQ(app->stack.stacked().size(), depth);
    // Compares the pointer, so a second render screen that had replaced the first would be noticed
    // even at the same depth.
    EXPECT_EQ(top(), screen);
    app->host().open(ScreenId::render);  // no render asked
    EXPECT_EQ(top(), screen);
    press(0);
    finish();
    // Only the render screen is gone; the placement step below it is still there.
    EXPECT_EQ(app->stack.stacked().size(), depth - 1);
}

}  // namespace
}  // namespace orvl::test
