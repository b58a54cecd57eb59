// The record and keep screens through the App's input calls: opening and
// leaving, arming and starting takes from the soft key and the pads, the
// sequence's countdown and loop start, STOP, and keeping or discarding a take.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <vector>

#include "AppFixture.h"
#include "screens/sample/KeepSampleScreen.h"
#include "screens/sample/SampleRecordScreen.h"
#include "platform/SystemProbes.h"
#include "settings/Storage.h"

namespace orvl::test {
namespace {

// Records a generated signal through the App's record screen and checks the recorder's state, the
// take and what keeping it does to the project. The signal is numbered by frame, so a test can
// tell exactly which input frames ended up in a take. Input goes in through the engine, a drain
// moves the recorder on, and a rendered frame is what collects a stopped take and brings up the
// keep screen, so feeding, stopping and rendering must follow in that order. Tests with several
// cases rebuild the App and project for each, so no take or setting carries over.
float genL(std::uint64_t f) { return static_cast<float>(f % 1000000) / 1048576.0f; }

// The helpers share `fed`, the number of the next input frame, and read the App's present recorder
// and screens at each call, since fresh() replaces the App.
class AppRecordScreens : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        fresh(smallProject());
    }
    void fresh(Project p) {
        app.reset();  // its screens go while the project they refer to is still there
        make(std::move(p));
        // At 1000 frames a second one frame lasts a millisecond, so feeding 400 frames stands for
        // 400 ms of input.
        app->engine().engineRate = 1000;
        // Puts the settings at known values: no threshold, so an armed take waits for a pad, and
        // monitor 0.
        app->prefs.sampleRecord = storage::SampleRecord{};
        app->prefs.sampleRecord.threshold = false;
        app->prefs.sampleRecord.monitor = 0;
        app->play.armTrack(seqId(), 0);
        // The new App's first input frame is number 0 again, which keeps the expected sample
        // values easy to work out.
        fed = 0;
    }
    // Opens the record screen; the frame after it starts the capture.
    void open() {
        // On the record screen this same key acts as the soft key, so calling this again there
        // arms instead of opening.
        app->sampling.onRecordButton();
        frame();
    }
    // The picture is thrown away; the call is made for the work the App does on each frame, such
    // as switching the capture and collecting takes.
    void frame() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    }
    void feed(std::uint64_t n) {
        // One block is reused for all the input, so 700 frames go in as 256, 256 and 188.
        std::vector<float> l(256), r(256);
        while (n > 0) {
            int const k = static_cast<int>(std::min<std::uint64_t>(n, 256));
            for (int i = 0; i < k; ++i) {
                l[static_cast<std::size_t>(i)] = genL(fed + static_cast<std::uint64_t>(i));
                // The right channel is the left negated, so swapped or doubled channels show up in
                // the samples.
                r[static_cast<std::size_t>(i)] = -genL(fed + static_cast<std::uint64_t>(i));
            }
            app->engine().feedInput(0, l.data(), r.data(), k);
            // Counts on over calls, so the signal has no break between two feeds.
            fed += static_cast<std::uint64_t>(k);
            n -= static_cast<std::uint64_t>(k);
        }
    }
    void hit(int pad) { app->padKeys.padDown(pad, 100, false, clock.nowMicros()); }
    ScreenId top() const {
        IScreen const* s = app->stack.top();
        // An empty stack gives a value that equals no real screen, so a comparison fails cleanly
        // instead of reading through null.
        return s ? s->id() : ScreenId(-1);
    }
    std::string overlayText() const {
        // Only the first line of the message; a test that needs the whole text joins the fields
        // itself.
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }
    SampleRecorder& rec() { return app->sampling.recorder(); }
    KeepSampleScreenA* keep() { return dynamic_cast<KeepSampleScreenA*>(app->stack.top()); }
    Program& kit() { return app->project().programs.front(); }
    // A take of `frames` frames on `pad` with split marks at `splits`, stopped and collected into the keep screen.
    void recordTake(int pad, std::uint64_t frames, std::vector<std::uint64_t> const& splits = {}) {
        open();
        // Starts the recorder directly, so the take does not depend on thresholds, countdowns or a
        // pad hit.
        rec().start(pad);
        app->sampling.setPad(pad);
        feed(frames);
        // Brings the fed frames into the take before the marks are added and the take is stopped.
        rec().drain();
        // The start has already made the mark at frame 0, so the size gives the added marks pads
        // 1, 2 and so on. Splits of {100, 200} make three marks.
        for (std::uint64_t s : splits)
            rec().marks.push_back({s, static_cast<int>(rec().marks.size()), 0});
        app->play.transportStop();  // keeps the take
        frame();               // the tick collects it
        ASSERT_EQ(top(), ScreenId::keepSample);
    }

    std::uint64_t fed = 0;
};

TEST_F(AppRecordScreens, TheKeyOpensTheScreenAndIdleStopGoesToMain) {
    // A mute mode is set first to show that opening the record screen ends it.
    app->ui.padUi.muteMode = 2;
    app->sampling.onRecordButton();
    EXPECT_EQ(top(), ScreenId::sampleRecord);
    EXPECT_EQ(app->ui.padUi.muteMode, 0);
    EXPECT_EQ(rec().rate, 1000u);
    // 4 * 1000 / 312 is 12.8, which whole-number division cuts to 12.
    EXPECT_EQ(rec().framesPerColumn, 12u);  // four seconds over 312 columns
    // The key alone only opens the screen; this frame switches the capture on, just as the frame
    // after STOP switches it off.
    frame();
    EXPECT_TRUE(app->sampleRecArmed.load());
    app->play.transportStop();
    EXPECT_EQ(top(), ScreenId::main);
    frame();
    EXPECT_FALSE(app->sampleRecArmed.load());

    // With SHIFT the key recalls what the input heard (nothing yet here).
    app->setShift(true);
    app->sampling.onRecordButton();
    app->setShift(false);
    EXPECT_EQ(top(), ScreenId::main);
    EXPECT_EQ(overlayText(), "There is no audio to recall.");
}

TEST_F(AppRecordScreens, TheScreensSettingsReachTheRecorderAndTheFile) {
    open();
    app->onSoftKey(0);
    EXPECT_EQ(app->prefs.sampleRecord.monitor, 1);
    for (int i = 0; i < 9; ++i)
        app->onSoftKey(1);
    EXPECT_EQ(rec().channelMode, 1);  // MIC records its one channel
    app->stack.top()->knob({1, 0, 80, false});
    EXPECT_EQ(rec().thresholdDb, -36);
    // Read back from the file without a save call, so a changed setting must have been written
    // when it changed.
    EXPECT_EQ(storage::readSampleRecord(storage::sampleRecordPath()), app->prefs.sampleRecord);
}

TEST_F(AppRecordScreens, APadStartsATakeAndItsReleaseStopsItOnlyAfterALongHold) {
    struct Case {
        char const* what;
        std::uint32_t heldMs;
        bool split;
        int state;
    } const cases[] = {
        {"released within 350 ms", 200, false, SampleRecorder::kRecording},
        {"released at 350 ms", 350, false, SampleRecorder::kRecording},
        {"held longer", 400, false, SampleRecorder::kStopped},
        {"held longer, but split", 400, true, SampleRecorder::kRecording},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(smallProject());
        app->prefs.sampleRecord.monitor = 2;  // heard: RECORD starts at once
        open();
        // Bank 1 and pad 2 give 1 * 16 + 2 = 18, the number the recorder, the screen and the first
        // mark must agree on.
        app->ui.padBank = 1;
        hit(2);  // B03
        EXPECT_EQ(rec().state, SampleRecorder::kRecording);
        EXPECT_EQ(rec().pad, 18);
        EXPECT_EQ(app->sampling.pad(), 18);
        EXPECT_EQ(rec().marks, (std::vector<SampleRecorder::Mark>{{0, 18, 0}}));
        // Clock and input move by the same amount, as the hold is timed by the clock while the
        // take grows by frames.
        clock.advanceMillis(c.heldMs);
        feed(c.heldMs);
        if (c.split) {
            // Pressed and released while the first pad is still down, so the release that follows
            // belongs to a hold that has been split.
            hit(5);  // a split while B03 is held
            EXPECT_EQ(rec().marks.size(), 2u);
            app->padKeys.padUp(5, false);
        }
        app->padKeys.padUp(2, false);
        EXPECT_EQ(rec().state, c.state);
    }
}

TEST_F(AppRecordScreens, TheSoftKeyArmsStartsAndStops) {
    app->prefs.sampleRecord.threshold = true;
    app->prefs.sampleRecord.thresholdDb = -20;
    open();
    app->sampling.setPad(3);
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    app->sampling.onRecordButton();  // the key works as the soft key here
    EXPECT_EQ(rec().state, SampleRecorder::kIdle);  // waiting for signal: a disarm
    // Arms again, because the key press above took the armed state away.
    app->onSoftKey(2);
    // Frames 0 to 99 peak at 99 / 1048576, about -80 dB, so a threshold of -20 dB is not reached.
    feed(100);  // quiet: below -20 dB
    frame();
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    // Another pad while waiting only becomes the take's pad.
    hit(6);
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    EXPECT_EQ(rec().pad, 6);
    EXPECT_EQ(app->sampling.pad(), 6);

    // Without a threshold an armed take waits for a pad, which starts it.
    app->prefs.sampleRecord.threshold = false;
    // The preference was changed directly, and the recorder works from its own settings, so they
    // have to be applied to it.
    applyRecordSettings(app->sampling.recorder(), app->prefs.sampleRecord);
    hit(9);
    EXPECT_EQ(rec().state, SampleRecorder::kRecording);
    EXPECT_EQ(rec().marks, (std::vector<SampleRecorder::Mark>{{0, 9, 0}}));
    // The take holds these 50 frames alone; the 100 quiet ones fed while it was armed are not part
    // of it.
    feed(50);
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kStopped);
    frame();
    ASSERT_EQ(top(), ScreenId::keepSample);
    EXPECT_EQ(keep()->take.frames(), 50u);
}

TEST_F(AppRecordScreens, StopKeepsTheFedFramesAsATake) {
    recordTake(4, 700);
    KeepSampleScreenA* k = keep();
    EXPECT_EQ(k->take.channels, 2);
    ASSERT_EQ(k->take.frames(), 700u);
    // The first two frames and the last one: enough to catch a shifted start, a lost end or a
    // wrong channel order.
    for (std::uint64_t f : {0u, 1u, 699u}) {
        // The samples alternate left and right, so frame f is at f * 2 and f * 2 + 1. Exact
        // comparison works because the values are whole numbers below 2^20 divided by 2^20, which
        // a float holds exactly.
        EXPECT_EQ(k->take.data[f * 2], genL(fed - 700 + f));
        EXPECT_EQ(k->take.data[f * 2 + 1], -genL(fed - 700 + f));
    }
    // Collecting the take empties the recorder and leaves it ready for the next one.
    EXPECT_EQ(rec().state, SampleRecorder::kIdle);
    EXPECT_EQ(rec().takeFrames(), 0u);
    // STOP with the keep screen up changes nothing; the capture goes on.
    app->play.transportStop();
    EXPECT_EQ(top(), ScreenId::keepSample);
    frame();
    EXPECT_TRUE(app->sampleRecArmed.load());
}

TEST_F(AppRecordScreens, SeqCountsDownToTheSequencesEnd) {
    // Matches the rate the engine is advanced at below, so that the wait and the fed frames count
    // in the same unit.
    app->engine().engineRate = 44100;
    app->prefs.sampleRecord.length = 1;
    // Without a loop the sequence has an end to count down to.
    seq().loop = false;
    app->publish();
    open();
    app->play.transportPlay();
    app->engine().advance(256, 44100);
    // Worked out before arming with no engine advance in between, so the recorder sees the same
    // position and must reach the same number.
    std::uint64_t const wait = sampleSeqWait(app->host(), app->host(), app->sampling.recorder().rate);
    ASSERT_GT(wait, 0u);
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    // One more than the wait: frames 0 to wait - 1 pass while armed, and the next frame takes the
    // count to zero and is itself recorded.
    EXPECT_EQ(rec().countdown, wait + 1);
    EXPECT_EQ(rec().maxFrames,
              sampleTakeLimit(app->host(), app->host(), app->host(), app->sampling.recorder().rate, 1));
    feed(wait);
    rec().drain();
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    // All ten frames land in the take, and the first of them is input frame number `wait`.
    feed(10);
    rec().drain();
    EXPECT_EQ(rec().state, SampleRecorder::kRecording);
    EXPECT_EQ(rec().takeFrames(), 10u);
    EXPECT_EQ(rec().takeSample(0, 0), genL(wait));
    app->play.transportStop();  // also the recorder's STOP: the take is kept
    frame();
    EXPECT_EQ(top(), ScreenId::keepSample);

    // Stopped, "Seq" arms like "Free".
    fresh(smallProject());
    // The length setting is the same as above but the transport is not running, so no countdown is
    // set.
    app->prefs.sampleRecord.length = 1;
    open();
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kArmed);
    EXPECT_EQ(rec().countdown, 0u);
}

TEST_F(AppRecordScreens, LoopStartsWithTheSequenceAndLandsAsALiveLoop) {
    // Covers both ends of a loop take: cut short by STOP, or run to the sequence's full length.
    for (bool stopEarly : {false, true}) {
        SCOPED_TRACE(stopEarly);
        fresh(smallProject());
        app->engine().engineRate = 44100;
        app->prefs.sampleRecord.length = 2;
        // One bar of four beats at 120 is 4 * 0.5 = 2 seconds, and 2 * 44100 = 88,200 frames, the
        // limit checked below.
        seq().bars = 1;  // two seconds at 120
        seq().loopEnd = 1;
        app->publish();
        open();
        app->sampling.setPad(5);
        app->onSoftKey(2);
        ASSERT_EQ(rec().state, SampleRecorder::kArmed);
        EXPECT_TRUE(rec().syncArmed);
        EXPECT_TRUE(rec().waitingForStart.load());
        EXPECT_EQ(rec().maxFrames, 88200u);
        app->play.transportPlay();
        // The start comes from the engine, so the transport has to run a block before the recorder
        // counts as started.
        app->engine().advance(256, 44100);
        ASSERT_TRUE(rec().started.load());
        // The long case feeds 1,000 frames past the limit, to show that the take stops by itself
        // at 88,200.
        std::uint64_t const frames = stopEarly ? 20000 : 88200 + 1000;
        // Fed in pieces with a drain after each: 89,200 frames make eight pieces of 10,000 and one
        // of 9,200.
        for (std::uint64_t done = 0; done < frames; done += 10000) {
            feed(std::min<std::uint64_t>(10000, frames - done));
            rec().drain();
        }
        if (stopEarly) {
            EXPECT_EQ(rec().state, SampleRecorder::kRecording);
            // STOP during a loop take also asks to leave the screen, but only once the take is on
            // its pad; the next frame does both.
            app->play.transportStop();  // the take lands, then the screen goes
        } else {
            EXPECT_EQ(rec().state, SampleRecorder::kStopped);
            EXPECT_EQ(rec().takeFrames(), 88200u);
        }
        frame();
        ASSERT_EQ(kit().pads[5].layers.size(), 1u);
        Sample const* s = app->project().findSample(kit().pads[5].layers[0].sample);
        ASSERT_NE(s, nullptr);
        // Named after its pad: index 5 in bank A is A06.
        EXPECT_EQ(s->name, "A06");
        EXPECT_EQ(top(), stopEarly ? ScreenId::main : ScreenId::sampleRecord);
        EXPECT_FALSE(app->sampling.leaveAfterLanding());
        ASSERT_TRUE(app->notice());
        EXPECT_EQ(app->notice()->title, "Sample kept");
        // In the case that ran to its full length the transport is still playing here.
        app->play.transportStop();
    }
}

TEST_F(AppRecordScreens, LoopWantsADrumProgramOnTheTrack) {
    Project p = smallProject();
    // A loop take needs drum pads to land on, so another program type must be refused before the
    // recorder arms.
    p.programs.front().type = ProgramType::Keygroup;
    fresh(std::move(p));
    app->prefs.sampleRecord.length = 2;
    open();
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kIdle);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "SAMPLE RECORD");
    EXPECT_EQ(overlayText(), "The track has no drum program.");
    // The key answers the message's OK.
    app->sampling.onRecordButton();
    EXPECT_FALSE(app->stack.overlay);
}

TEST_F(AppRecordScreens, LowMemoryRefusesATakeOrStopsOneThatIsKept) {
    // The hook belongs to the whole process. Clearing it in a destructor works even when a failed
    // ASSERT leaves the test early, so later tests see the real memory again.
    struct Restore {
        ~Restore() { mem::freeHook() = nullptr; }
    } restore;
    open();
    // A second at this rate is 1000 frames, so 80,000 bytes are needed beyond the reserve; this
    // offers one byte less.
    mem::freeHook() = [] { return 79999ul + mem::kReserve; };  // 80 bytes for each frame of a second are needed
    app->onSoftKey(2);
    EXPECT_EQ(rec().state, SampleRecorder::kIdle);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "LOW MEMORY");
    EXPECT_EQ(overlayText(), mem::kRecordMsg);
    // The message has to go before the next key press, which would otherwise answer it instead of
    // arming.
    app->stack.closeOverlay();

    // Exactly the amount needed is enough, so the limit is checked from both sides.
    mem::freeHook() = [] { return 80000ul + mem::kReserve; };
    app->onSoftKey(2);  // armed, waiting for a pad
    app->onSoftKey(2);  // starts now
    ASSERT_EQ(rec().state, SampleRecorder::kRecording);
    // A stereo float frame takes 8 bytes. Ten seconds need 80,000 bytes, which still fit; eleven
    // need 88,000, so the take ends at 11,000 frames although 12,000 were fed.
    feed(12000);
    frame();  // the take stops at 11 s, the first whole second it outgrows what is free (88,000 bytes)
    ASSERT_EQ(top(), ScreenId::keepSample);
    EXPECT_EQ(keep()->take.frames(), 11000u);
    ASSERT_TRUE(app->stack.overlay);
    EXPECT_EQ(app->stack.overlay->model.title, "LOW MEMORY");
    std::string text;
    // The message is spread over several fields, so they are joined with line breaks before
    // comparing.
    for (auto const& f : app->stack.overlay->model.fields)
        text += (text.empty() ? "" : "\n") + f.text;
    EXPECT_EQ(text, mem::kRecordStop);
}

// --- the keep screen --------------------------------------------------------------------------------------------

TEST_F(AppRecordScreens, KeptTakesAreNumberedPastTakenNames) {
    std::vector<std::string> names;
    // Taken names count whatever their case, so this one makes the numbering skip 002.
    registerSample(app->project(), app->pool(), SampleAudio{}, "SAMPLE 002");
    for (int i = 0; i < 3; ++i) {
        // From the second pass on the record screen is already up, so the key in open() arms there
        // and the recorder's start then begins the take.
        recordTake(0, 100);
        app->onSoftKey(2);
        EXPECT_EQ(top(), ScreenId::sampleRecord);
        names.push_back(app->project().samples.back().name);
        ASSERT_TRUE(app->notice());
        EXPECT_EQ(app->notice()->title, "Sample kept");
        EXPECT_EQ(app->notice()->text, names.back());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Sample 001", "Sample 003", "Sample 004"}));

    // A name taken in another case gets " 2".
    recordTake(0, 100);
    // Calls the name field's own finish handler, so the new name arrives without going through a
    // keyboard screen.
    keep()->nameField().onDone("sample 001");
    app->onSoftKey(2);
    EXPECT_EQ(app->project().samples.back().name, "sample 001 2");

    // An empty name keeps nothing.
    std::size_t const count = app->project().samples.size();
    recordTake(0, 100);
    keep()->eraseName(true);
    app->onSoftKey(2);
    EXPECT_EQ(top(), ScreenId::keepSample);
    // The take stays on its screen and no sample is added, so nothing is lost by pressing keep
    // without a name.
    EXPECT_EQ(app->project().samples.size(), count);
}

TEST_F(AppRecordScreens, AnUnsplitTakeGoesOnItsPad) {
    struct Case {
        char const* what;
        bool assign;
        bool layered;
    } const cases[] = {{"assigned", true, true}, {"not assigned", false, false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(smallProject());
        // Two layers are there beforehand, which tells the outcomes apart: assigning leaves one
        // new layer, not assigning leaves both old ones.
        kit().pads[18].layers = {Layer{}, Layer{}};
        recordTake(18, 300);  // B03
        KeepSampleScreenA* k = keep();
        EXPECT_TRUE(k->nav.assign);
        EXPECT_EQ(k->nav.programIndex, 0);
        EXPECT_EQ(k->rows(), 3);
        // SHIFT with the encoder changes the row and the encoder alone its value. Assign is on at
        // first, so +1 keeps it on and -1 turns it off.
        k->shiftEncoder(1);
        k->encoder(c.assign ? 1 : -1);
        app->onSoftKey(2);
        Sample const& s = app->project().samples.back();
        EXPECT_EQ(s.frames, 300u);
        EXPECT_TRUE(s.slices.empty());
        if (c.layered) {
            ASSERT_EQ(kit().pads[18].layers.size(), 1u);
            EXPECT_EQ(kit().pads[18].layers[0].sample, s.id);
            // The pad plays the sample as a whole, so the layer has -1 in place of a slice number.
            EXPECT_EQ(kit().pads[18].layers[0].sliceN, -1);
        } else {
            EXPECT_EQ(kit().pads[18].layers.size(), 2u);
        }
        // Keeping a take must also take its preview out of the pool.
        EXPECT_EQ(app->pool().get(KeepSampleScreenA::kPreviewId), nullptr);
    }
}

TEST_F(AppRecordScreens, ASplitTakeBecomesADrumProgramOnTheCurrentTrack) {
    struct Case {
        char const* what;
        int mode;
        std::size_t marks;
    } const cases[] = {
        {"Non-Destructive", 1, 4},
        {"Pad Parameters", 2, 4},
        {"more than 128 marks", 1, 130},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(smallProject());
        // Four marks give 450 frames: slices at 0, 100, 200 and 300, with the last one 150 long
        // instead of 100.
        std::uint64_t const frames = 100 * c.marks + 50;
        std::vector<std::uint64_t> splits;
        // Begins at 1 because the start of the take makes the mark at frame 0.
        for (std::size_t i = 1; i < c.marks; ++i)
            splits.push_back(100 * i);
        recordTake(0, frames, splits);
        KeepSampleScreenA* k = keep();
        EXPECT_EQ(k->rows(), 2);
        k->shiftEncoder(1);
        // Mode 1 is the setting at first, so it needs no turn.
        k->encoder(c.mode == 2 ? 1 : 0);
        EXPECT_EQ(k->nav.newProgramMode, c.mode);
        std::size_t const programs = app->project().programs.size();
        app->onSoftKey(2);
        ASSERT_EQ(app->project().programs.size(), programs + 1);
        Program const& made = app->project().programs.back();
        Sample const& s = app->project().samples.back();
        EXPECT_EQ(made.type, ProgramType::Drum);
        EXPECT_EQ(made.name, s.name);
        // 130 marks give 128 slices, one for each pad.
        std::size_t const parts = std::min<std::size_t>(c.marks, 128);
        ASSERT_EQ(s.slices.size(), parts);
        EXPECT_EQ(s.chop, 3);
        EXPECT_EQ(app->pool().get(s.id)->fileSliceStarts.size(), parts);
        for (std::size_t i = 0; i < 128; ++i) {
            Pad const& pad = made.pads[i];
            // With four slices, pads 4 to 127 must stay empty.
            if (i >= parts) {
                EXPECT_TRUE(pad.layers.empty()) << i;
                continue;
            }
            EXPECT_EQ(s.slices[i], 100 * i);
            ASSERT_EQ(pad.layers.size(), 1u) << i;
            Layer const& l = pad.layers[0];
            EXPECT_EQ(l.sample, s.id);
            EXPECT_EQ(pad.polyphony, 1);
            if (c.mode == 1) {
                EXPECT_EQ(l.sliceN, static_cast<int>(i));
            } else {
                // Here the layer holds its own bounds instead of a slice number, and -2 marks
                // that.
                EXPECT_EQ(l.sliceN, -2);
                EXPECT_EQ(l.sliceStart, 100 * i);
                EXPECT_EQ(l.sliceLoopStart, 100 * i);
                // A part ends where the next begins, and the last runs to the end of the take: 300
                // to 450.
                EXPECT_EQ(l.sliceEnd, i + 1 < c.marks ? 100 * (i + 1) : frames);
            }
        }
        // Compares addresses, so the track must play this very program and not one that looks the
        // same.
        EXPECT_EQ(app->play.armedProgram(), &made);
    }
}

TEST_F(AppRecordScreens, PreviewPlaysTheTakeUntilPressedAgainOrReleasedAfterAHold) {
    struct Case {
        char const* what;
        bool again;
        std::uint32_t heldMs;
        bool playing;
    } const cases[] = {
        {"pressed again", true, 0, false},
        {"a short press", false, 200, true},
        {"held 500 ms", false, 500, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(smallProject());
        recordTake(0, 44100);
        app->onSoftKey(1);
        ASSERT_NE(app->pool().get(KeepSampleScreenA::kPreviewId), nullptr);
        // A block has to be processed before the status can show which sample is being auditioned.
        app->engine().advance(256, 44100);
        ASSERT_EQ(app->status().auditionSampleId, KeepSampleScreenA::kPreviewId);
        // Time passes between press and release, so this is the length of the hold. A release
        // after 200 ms lets the preview go on, one after 500 ms ends it.
        clock.advanceMillis(c.heldMs);
        app->onSoftKeyUp(1);
        if (c.again) {
            // The first release came after no time and left the preview playing, so it is this
            // second press that stops it.
            app->onSoftKey(1);
            app->onSoftKeyUp(1);
        }
        // Twenty blocks are 5,120 frames, well short of the 44,100 in the take, so a preview that
        // is gone was stopped and did not just run out.
        for (int i = 0; i < 20; ++i)
            app->engine().advance(256, 44100);
        EXPECT_EQ(app->status().auditionSampleId == KeepSampleScreenA::kPreviewId, c.playing);
    }
}

TEST_F(AppRecordScreens, DiscardLeavesTheProjectAsItWas) {
    recordTake(3, 500, {200});
    // Leaves a preview in the pool and playing, so that discarding has something to clean up.
    app->onSoftKey(1);  // preview first
    // Counted with the take made but not yet kept: recording alone adds nothing to the project,
    // and discarding must not either.
    std::size_t const samples = app->project().samples.size(), programs = app->project().programs.size();
    std::uint32_t const program = app->play.armedProgram()->id;
    app->onSoftKey(0);
    EXPECT_EQ(top(), ScreenId::sampleRecord);
    EXPECT_EQ(app->project().samples.size(), samples);
    EXPECT_EQ(app->project().programs.size(), programs);
    EXPECT_EQ(app->play.armedProgram()->id, program);
    for (Pad const& pad : kit().pads)
        EXPECT_TRUE(pad.layers.empty());
    EXPECT_EQ(app->pool().get(KeepSampleScreenA::kPreviewId), nullptr);
    // Lets the engine act on the stop before the status is read.
    app->engine().advance(256, 44100);
    EXPECT_NE(app->status().auditionSampleId, KeepSampleScreenA::kPreviewId);
}

TEST_F(AppRecordScreens, SaveSampleOpensThePick) {
    app->setShift(true);
    app->files.openSampleSelect();
    app->setShift(false);
    EXPECT_EQ(top(), ScreenId::saveSamplePick);
    // Closes the first pick, so that the second way in has to open it by itself.
    app->stack.pop();
    app->sampling.openSavePick();
    EXPECT_EQ(top(), ScreenId::saveSamplePick);
}

}  // namespace
}  // namespace orvl::test
