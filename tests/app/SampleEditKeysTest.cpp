// The sample editor through the front panel's calls: CHOP, SHIFT + pad 13 on
// a layer, the trim pads, ERASE on slices, chopping by ear while the last
// slice plays, the loop window, and detection.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <future>

#include "PanelKeys.h"
#include "screens/sample/SampleEditOpen.h"
#include "screens/program/Install.h"
#include "DeepCompare.h"
#include "WaitUntil.h"
#include "screens/sample/SliceCompute.h"
#include "screens/sample/SampleListScreen.h"
#include "screens/sample/SampleScreen.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 44100;
constexpr int kPeriod = 256;

class SampleEditKeys : public PanelKeys {
protected:
    void SetUp() override {
        PanelKeys::SetUp();
        SampleAudio a;
        a.rate = kRate;
        a.channels = 1;
        a.data.resize(44100);
        for (std::size_t f = 0; f < a.data.size(); ++f)
            a.data[f] = static_cast<float>(f) / 44100.0f;  // a ramp: each frame tells where it came from
        App::Lock edit(app->locks());
        sampleId = registerSample(app->project(), app->pool(), std::move(a), "Ramp");
    }
    SampleScreenA& screen() { return *app->padKeys.sampleScreen(); }
    SampleEditNav& nav() { return screen().nav; }
    Sample& sample() { return *app->project().findSample(sampleId); }
    Program& kit() { return app->project().programs.front(); }
    void periods(int count) {
        std::vector<float> l(kPeriod), r(kPeriod);
        for (int i = 0; i < count; ++i) {
            app->engine().advance(kPeriod, kRate);
            app->engine().renderPeriod(l.data(), r.data(), kPeriod, nullptr);
        }
    }
    void chop() {
        app->padKeys.onChopButton();
        frame();
    }
    // A second sample, set to be chopped in four equal slices.
    std::uint32_t addChoppedTom() {
        App::Lock edit(app->locks());
        SampleAudio a;
        a.rate = kRate;
        a.channels = 1;
        a.data.assign(8000, 0.25f);
        std::uint32_t const tom = registerSample(app->project(), app->pool(), std::move(a), "Tom");
        Sample& s = *app->project().findSample(tom);
        s.chop = 1;
        s.chopN = 4;
        return tom;
    }
    // The layer of pad 1 plays the sample with the given slice number; SHIFT + pad 13 opens it.
    void openLayer(int sliceN) {
        {
            App::Lock edit(app->locks());
            Layer l;
            l.sample = sampleId;
            l.sliceN = static_cast<std::int16_t>(sliceN);
            kit().pads[0].layers = {l};
            app->ui.padUi.selectedPad = 0;
        }
        shift(true);
        hit(12);
        shift(false);
    }

    std::uint32_t sampleId = 0;
};

TEST_F(SampleEditKeys, ChopSwitchesModesAndIsUndoneAsOneStep) {
    openSampleEdit(app->host(), sampleId, 0, true);
    ASSERT_EQ(base(), ScreenId::sampleEdit);
    sample().chop = 1;
    sample().chopN = 8;
    chop();
    EXPECT_EQ(nav().mode, 1u);
    EXPECT_EQ(nav().knobColumn, 2u);
    EXPECT_EQ(sample().slices.size(), 8u);
    EXPECT_EQ(lastUndoName(), "");  // still open
    chop();
    EXPECT_EQ(nav().mode, 0u);
    app->undoCommit();
    ASSERT_FALSE(app->undoHistory().empty());
    EXPECT_EQ(lastUndoName(), "Edit Sample");
    app->undo();
    EXPECT_TRUE(sample().slices.empty());
    // From another screen CHOP opens the editor's sample in chop mode.
    app->padKeys.onSeq();
    frame();
    ASSERT_EQ(base(), ScreenId::main);
    chop();
    EXPECT_EQ(base(), ScreenId::sampleEdit);
    EXPECT_EQ(nav().mode, 1u);
}

TEST_F(SampleEditKeys, ASamplePickedInChopModeIsChoppedAtOnce) {
    std::uint32_t const tom = addChoppedTom();
    app->padKeys.onSeq();
    app->padKeys.onSeqUp();
    chop();  // from the Main screen: the editor's sample, Ramp, in chop mode
    ASSERT_EQ(base(), ScreenId::sampleEdit);
    ASSERT_EQ(nav().mode, 1u);
    soft(0);  // SAMPLE: the list
    ASSERT_NE(dynamic_cast<SampleListScreenA*>(top()), nullptr);
    turn(1);
    push();  // picks Tom
    ASSERT_EQ(top(), &screen());
    ASSERT_EQ(nav().sampleId, tom);
    EXPECT_EQ(app->project().findSample(tom)->slices, (std::vector<std::uint64_t>{0, 2000, 4000, 6000}));
    hit(2);
    EXPECT_EQ(nav().slice, 2) << "the pads play the slices";
}

// The sample deleted from the list while chop mode shows it: the editor
// falls back to the next sample, chopped as a picked one is.
TEST_F(SampleEditKeys, ASampleThatTakesTheDeletedOnesPlaceInChopModeIsChoppedAtOnce) {
    std::uint32_t const tom = addChoppedTom();
    app->startAsyncEngine();  // the pads play the engine's copy of the project
    app->publish();
    app->padKeys.onSeq();
    app->padKeys.onSeqUp();
    chop();
    ASSERT_EQ(nav().mode, 1u);
    ASSERT_EQ(nav().sampleId, sampleId);
    soft(0);  // SAMPLE: the list, on Ramp
    auto* list = dynamic_cast<SampleListScreenA*>(top());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->focus, 0);
    shiftSoft(2);  // DELETE
    app->overlaySoftKey(2);  // DO IT
    frame();
    ASSERT_EQ(app->project().findSample(sampleId), nullptr);
    soft(0);  // CANCEL: back to the editor
    ASSERT_EQ(top(), &screen());
    EXPECT_EQ(nav().sampleId, tom);
    EXPECT_EQ(nav().mode, 1u);
    EXPECT_EQ(app->project().findSample(tom)->slices, (std::vector<std::uint64_t>{0, 2000, 4000, 6000}));
    EXPECT_FALSE(nav().slicesStale);
    clock.advanceMillis(25);
    frame();  // the next hand-off
    Sample const* handed = app->engineProject()->findSample(tom);
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->slices.size(), 4u);
    hit(2);
    EXPECT_EQ(nav().slice, 2) << "the pads play the slices without CHOP pressed twice";
}

TEST_F(SampleEditKeys, APadLayerOpensOnItsSliceOrInTrimMode) {
    {
        App::Lock edit(app->locks());
        sample().chop = 1;
        sample().chopN = 8;
        computeSlices(sample(), *app->pool().get(sampleId), 120.0);
    }
    struct Case {
        int sliceN;
        std::uint32_t mode;
        int slice;
    } const cases[] = {{5, 1, 5}, {9, 0, -1}, {-1, 0, -1}, {0, 1, 0}};  // -1: trim mode shows no slice
    for (Case const& c : cases) {
        openLayer(c.sliceN);
        EXPECT_EQ(base(), ScreenId::sampleEdit) << c.sliceN;
        EXPECT_EQ(nav().mode, c.mode) << c.sliceN;
        if (c.slice >= 0) {
            EXPECT_EQ(nav().slice, c.slice) << c.sliceN;
        }
        EXPECT_EQ(nav().sampleId, sampleId);
    }
}

TEST_F(SampleEditKeys, TrimPads) {
    openSampleEdit(app->host(), sampleId, 0, true);
    // Pad 9 (index 8) with the start at 0 and pad 12 (index 11) with the end at the last frame play nothing.
    hit(8);
    periods(2);
    EXPECT_EQ(app->status().auditionSampleId, 0u);
    hit(11);
    periods(2);
    EXPECT_EQ(app->status().auditionSampleId, 0u);
    // Pad 3 (index 2): the region reversed under the scratch id.
    nav().setStart(1000);
    nav().setEnd(2000);
    app->padKeys.padDown(2, 100, false, 0);
    frame();
    SampleAudio const* rev = app->pool().get(kReversePreviewId);
    ASSERT_NE(rev, nullptr);
    ASSERT_EQ(rev->frames(), 1000u);
    EXPECT_FLOAT_EQ(rev->data.front(), 1999.0f / 44100.0f);
    EXPECT_FLOAT_EQ(rev->data.back(), 1000.0f / 44100.0f);
    EXPECT_EQ(nav().focus(), SEField::End);
    periods(1);
    EXPECT_EQ(app->status().auditionSampleId, kReversePreviewId);
    app->padKeys.padUp(2, false);
    frame();
    // The editor's scratch audio is no sample of the project: undo leaves it alone.
    EXPECT_EQ(app->project().findSample(kReversePreviewId), nullptr);
}

TEST_F(SampleEditKeys, EraseDeletesSlicesButTheFirst) {
    openSampleEdit(app->host(), sampleId, 1, true);
    Sample& s = sample();
    s.slices = {0, 10000, 20000, 30000};
    s.chopEnd = 40000;
    app->padKeys.onErase();
    hit(0);  // slice 0 cannot go
    EXPECT_EQ(s.slices.size(), 4u);
    hit(3);  // the last slice: the one before plays on to the end cap
    app->padKeys.onEraseUp();
    frame();
    EXPECT_EQ(s.slices, (std::vector<std::uint64_t>{0, 10000, 20000}));
    EXPECT_EQ(s.slice(2, 44100, s.sliceLink).second, 40000u);
    EXPECT_EQ(s.chop, 3);
}

TEST_F(SampleEditKeys, ChoppingByEarFillsBankAThenMovesToB) {
    openSampleEdit(app->host(), sampleId, 1, true);  // a fresh manual chop: one slice
    ASSERT_EQ(sample().slices.size(), 1u);
    ASSERT_EQ(sample().chop, 3);
    app->engine().audioPass.outputDelayFrames = 0;
    hit(0);  // the last slice plays
    for (int cut = 1; cut <= 15; ++cut) {
        periods(4);  // a thousand frames further
        EXPECT_EQ(app->ui.padBank, 0) << cut;
        hit(cut);
        EXPECT_EQ(sample().slices.size(), static_cast<std::size_t>(cut + 1)) << cut;
    }
    EXPECT_EQ(app->ui.padBank, 1);
    // Each cut landed where the sound was when its pad was hit.
    EXPECT_GT(sample().slices[1], 0u);
    for (std::size_t i = 1; i < sample().slices.size(); ++i)
        EXPECT_GT(sample().slices[i], sample().slices[i - 1]);
}

TEST_F(SampleEditKeys, LoopWindowOfTheSampleAndOfASlice) {
    openSampleEdit(app->host(), sampleId, 0, true);
    Sample& s = sample();
    s.loopAt = 1000;
    s.end = 1500;
    app->padKeys.onLoopButton();
    frame();
    ASSERT_TRUE(app->stack.overlay.has_value());
    OverlayModel& m = app->stack.overlay->model;
    EXPECT_EQ(m.title, "Loop \xC2\xB7 Ramp");
    auto field = [&m](char const* key) -> OverlayField& {
        for (OverlayField& f : m.fields)
            if (f.key == key)
                return f;
        throw std::runtime_error(key);
    };
    EXPECT_EQ(field("len").max, 499);
    EXPECT_EQ(field("len").step, 4);
    EXPECT_EQ(field("tail").options[1], "4 ms");
    EXPECT_EQ(field("tail").options[50], "1253 ms");
    EXPECT_EQ(field("tail").options[100], "5000 ms");
    EXPECT_EQ(field("tstart").options[field("tstart").index], "253 ms");
    // DO IT with X-Fade on and a length of 200.
    field("xf").index = 1;
    field("len").value = 200;
    app->onSoftKey(2);
    frame();
    EXPECT_FALSE(app->stack.overlay.has_value());
    EXPECT_EQ(s.shape.xf, 200);
    // A loop at frame 1 has no room for a crossfade.
    s.loopAt = 1;
    app->padKeys.onLoopButton();
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(field("xf").index, 0);
    field("xf").index = 1;
    app->onSoftKey(2);
    EXPECT_EQ(s.shape.xf, 0);
    // LOOP again closes the window.
    app->padKeys.onLoopButton();
    ASSERT_TRUE(app->stack.overlay.has_value());
    app->padKeys.onLoopButton();
    EXPECT_FALSE(app->stack.overlay.has_value());
    app->padKeys.onLoopUp();

    // Chop mode: the third slice, whose loop record is made on the way.
    chop();
    ASSERT_EQ(nav().mode, 1u);
    s.slices = {0, 100, 200, 300};
    s.sliceLoops.clear();
    nav().selectSlice(2);
    app->padKeys.onLoopButton();
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "Loop \xC2\xB7 Ramp Slice 3");
    EXPECT_EQ(s.sliceLoops.size(), 4u);
    app->stack.closeOverlay();
    // Without slices nothing opens.
    s.slices.clear();
    app->padKeys.onLoopButton();
    EXPECT_FALSE(app->stack.overlay.has_value());
}

TEST_F(SampleEditKeys, DetectionResultsReachTheSampleUnlessItWentAway) {
    // Each run waits for the test's word, so a result cannot arrive before the test looks.
    std::promise<void> go[2];
    std::shared_future<void> gates[2] = {go[0].get_future().share(), go[1].get_future().share()};
    std::atomic<int> runs{0};
    // The App's calls, but each detection waits for its gate.
    struct GatedDetect final : SampleEditCalls {
        GatedDetect(SampleEditCalls& app, std::shared_future<void> (&gates)[2], std::atomic<int>& runs)
            : app(app), gates(gates), runs(runs) {}
        void audition(std::uint32_t id, std::uint64_t start, std::uint64_t end, std::int64_t loop,
                      float level) override {
            app.audition(id, start, end, loop, level);
        }
        void auditionRegion(std::uint32_t id, PlayRegion const& region, bool hold, float level) override {
            app.auditionRegion(id, region, hold, level);
        }
        void stopAudition() override { app.stopAudition(); }
        void killAudition() override { app.killAudition(); }
        void nextPadBank() override { app.nextPadBank(); }
        bool eraseHeld() override { return app.eraseHeld(); }
        double outputDelay() override { return app.outputDelay(); }
        unsigned engineRate() override { return app.engineRate(); }
        storage::SampleEdit& settings() override { return app.settings(); }
        void writeSettings() override { app.writeSettings(); }
        void backToProgram() override { app.backToProgram(); }
        void detect(SampleAudio const&, std::uint64_t, std::uint64_t, int& key, double& bpm) override {
            gates[runs.fetch_add(1)].wait();
            key = -2;  // silence: no key, no tempo
            bpm = 0;
        }
        SampleEditCalls& app;
        std::shared_future<void> (&gates)[2];
        std::atomic<int>& runs;
    } gated(*screen().calls(), gates, runs);
    struct Restore {
        SampleScreenA& screen;
        SampleEditCalls* was;
        ~Restore() {
            screen.detectJob.join();
            screen.setCalls(was);
        }
    } restore{screen(), screen().calls()};
    screen().setCalls(&gated);
    openSampleEdit(app->host(), sampleId, 0, true);
    shiftSoft(2);  // DETECT
    ASSERT_TRUE(screen().detectPending());
    shiftSoft(2);  // a second DETECT while one runs does nothing
    go[0].set_value();
    ASSERT_TRUE(waitUntil([this] { return !screen().detectPending(); }, [this] { frame(); }));
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(sample().key, -2);
    EXPECT_EQ(sample().bpm, -1.0);

    // A sample deleted before its result arrives: nothing changes.
    shiftSoft(2);
    ASSERT_TRUE(screen().detectPending());
    Project before;
    {
        App::Lock edit(app->locks());
        erase_if(app->project().samples, [this](Sample const& s) { return s.id == sampleId; });
        before = app->project();
    }
    go[1].set_value();
    ASSERT_TRUE(waitUntil([this] { return !screen().detectPending(); }, [this] { frame(); }));
    EXPECT_TRUE(sameProject(app->project(), before));
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST_F(SampleEditKeys, DetectOnSilenceFindsNeitherKeyNorTempo) {
    std::uint32_t silent = 0;
    {
        App::Lock edit(app->locks());
        SampleAudio a;
        a.rate = kRate;
        a.channels = 2;
        a.data.assign(2 * 3 * kRate, 0.0f);
        silent = registerSample(app->project(), app->pool(), std::move(a), "Silence");
    }
    openSampleEdit(app->host(), silent, 0, true);
    shiftSoft(2);
    ASSERT_TRUE(waitUntil([this] { return !screen().detectPending(); }, [this] { frame(); }));
    Sample const& s = *app->project().findSample(silent);
    EXPECT_EQ(s.key, -2);
    EXPECT_EQ(s.bpm, -1.0);
    EXPECT_EQ(lastUndoName(), "Edit Sample");
}

}  // namespace
}  // namespace orvl::test

namespace orvl::test {
namespace {

TEST_F(SampleEditKeys, KnobsSweepTheViewAndHoldTheirWindow) {
    openSampleEdit(app->host(), sampleId, 0, true);
    auto turn = [this](int knob, int value, bool shift = false) {
        App::Lock edit(app->locks());
        screen().knob({knob, 1, value, shift});
    };
    // Zoom 0: knob 1 sweeps the whole sample.
    turn(0, 127);
    EXPECT_EQ(sample().start, 44099u);  // the last frame that keeps the end after it
    turn(0, 0);
    EXPECT_EQ(sample().start, 0u);
    // Zoomed in, the window is centred on the point and stays while the knob moves.
    nav().setStart(20000);
    step(59);  // STEP + zooms in and lets go of the knob's window
    ASSERT_EQ(nav().zoom, 59);
    turn(0, 64);
    std::uint64_t const first = nav().grabStart, last = nav().grabEnd;
    EXPECT_EQ(last - first, 200u);
    EXPECT_EQ(first, 20000u - 100u);
    turn(0, 127);
    EXPECT_EQ(nav().grabStart, first);
    EXPECT_EQ(sample().start, last);
    // SHIFT + knob 2 does nothing in trim mode; knob 2 without SHIFT in chop mode only with UNLOCK.
    std::uint64_t const end = sample().end;
    turn(1, 10, true);
    EXPECT_EQ(sample().end, end);
    chop();
    sample().slices = {0, 10000, 20000};
    nav().selectSlice(1);
    turn(1, 0);
    EXPECT_TRUE(sample().sliceEnds.empty());
    sample().sliceLink = Sample::SliceLink::Unlock;
    turn(1, 0);
    ASSERT_EQ(sample().sliceEnds.size(), 3u);
    EXPECT_EQ(nav().knobColumn, 1u);
    // Knob 3 picks the slice; SHIFT + knob 3 sets the threshold.
    turn(2, 127);
    EXPECT_EQ(nav().slice, 2);
    turn(2, 0, true);
    EXPECT_EQ(sample().chopDb, -60.0f);
}

}  // namespace
}  // namespace orvl::test

#include "screens/program/ProgramModeScreen.h"

namespace orvl::test {
namespace {

TEST_F(SampleEditKeys, SampleGoesToProgramModeThenToThePadsLayer) {
    {
        App::Lock edit(app->locks());
        Layer l;
        l.sample = sampleId;
        kit().pads[0].layers = {l};
        app->ui.padUi.selectedPad = 0;
    }
    app->padKeys.onSeq();
    app->padKeys.onSeqUp();
    ASSERT_EQ(base(), ScreenId::main);
    app->padKeys.onSampleButton();
    frame();
    EXPECT_EQ(base(), ScreenId::programEdit);
    app->padKeys.onSampleButton();
    frame();
    EXPECT_EQ(base(), ScreenId::sampleEdit);
    EXPECT_EQ(nav().sampleId, sampleId);
    EXPECT_EQ(nav().mode, 0u);
    // CHOP in Program mode: the pad's sample in chop mode.
    app->padKeys.onSampleButton();  // Program mode again (from the editor SAMPLE goes back)
    frame();
    ASSERT_EQ(base(), ScreenId::programEdit);
    chop();
    EXPECT_EQ(base(), ScreenId::sampleEdit);
    EXPECT_EQ(nav().mode, 1u);
}

TEST_F(SampleEditKeys, ShiftLoopReversesTheLayerRowOfEveryTargetPad) {
    {
        App::Lock edit(app->locks());
        Layer l;
        l.sample = sampleId;
        for (int p = 0; p < 4; ++p)
            kit().pads[static_cast<std::size_t>(p)].layers = {l};
        kit().pads[2].layers[0].rev = true;  // pad 1's setting wins: all four turn on
        app->ui.padUi.selectedPad = 0;
    }
    openProgramMode(app->host());
    frame();
    ProgramModeScreenA& program = *app->programScreen();
    program.nav.focus = 0;
    program.nav.allPads = true;
    for (int p = 0; p < 4; ++p)
        program.nav.selection.set(static_cast<std::size_t>(p));
    shift(true);
    app->padKeys.onLoopButton();
    shift(false);
    for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(kit().pads[static_cast<std::size_t>(p)].layers[0].rev) << p;
    EXPECT_FALSE(kit().pads[4].layers.size() > 0 && kit().pads[4].layers[0].rev);
    // LOOP on the SAMPLES tab opens the loop window of the layer's sample.
    app->padKeys.onLoopButton();
    ASSERT_TRUE(app->stack.overlay.has_value());
    EXPECT_EQ(app->stack.overlay->model.title, "Loop \xC2\xB7 Ramp");
}

}  // namespace
}  // namespace orvl::test
