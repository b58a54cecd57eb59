/*
 * Checks how sound gets from an input or the main output into a take and into the input history,
 * and what is made of it there. Tests feed numbered frames through the engine, so a sample's value
 * tells which frame it was. The ring is filled on the engine's side while sampleRecArmed is set,
 * and drain() moves it into the take on the UI's side, where marks, limits and monitoring are
 * checked. The history fills without that flag, and recall turns it into a sample on a pad. The
 * settings must be applied before feeding, and the frame counter goes back to zero whenever a new
 * App is made.
 */
#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "screens/sample/SampleRecordScreen.h"
#include "ProbeScreen.h"
#include "screens/PadParams.h"

namespace orvl::test {
namespace {

// Frame f: left f / 2^20, right -f / 2^20.
float genL(std::uint64_t f) { return static_cast<float>(f % 1000000) / 1048576.0f; }

class AppSampleRecord : public AppTest {
protected:
    // Feeds n generated frames of a source in periods of 256.
    void feed(RecSource source, std::uint64_t n, bool mono = false) {
        // Both buffers are reused for each period, so only the first k values count when the last
        // period is short: 500 frames go in as 256 and 244.
        std::vector<float> l(256), r(256);
        while (n > 0) {
            int const k = static_cast<int>(std::min<std::uint64_t>(n, 256));
            for (int i = 0; i < k; ++i) {
                l[static_cast<std::size_t>(i)] = genL(fed + static_cast<std::uint64_t>(i));
                r[static_cast<std::size_t>(i)] = -genL(fed + static_cast<std::uint64_t>(i));
            }
            // A null right channel is how a mono block is handed to the engine.
            app->engine().feedInput(source, l.data(), mono ? nullptr : r.data(), k);
            fed += static_cast<std::uint64_t>(k);
            n -= static_cast<std::uint64_t>(k);
        }
    }
    // Stores the choice, applies it to the recorder and sends the parameters. Writing the
    // preference alone would do neither of the last two.
    void setInput(int input) {
        app->prefs.sampleRecord.input = input;
        applyRecordSettings(app->sampling.recorder(), app->prefs.sampleRecord);
        app->sendParams();
    }
    // Empty when no overlay is up, so a test can compare the title without checking for an overlay
    // first.
    std::string overlayTitle() const { return app->stack.overlay ? app->stack.overlay->model.title : ""; }
    std::string overlayText() const {
        return app->stack.overlay && !app->stack.overlay->model.fields.empty() ? app->stack.overlay->model.fields[0].text : "";
    }
    // Looked up anew on each call, because make() replaces the App and a reference kept from
    // before would dangle.
    Program& kit() { return app->project().programs.front(); }

    // Number of the next frame to generate. It runs on over several feeds, so their audio joins
    // without a gap, and it must be zeroed with each new App if expectations count from genL(0).
    std::uint64_t fed = 0;
};

TEST_F(AppSampleRecord, TheRecordInputFeedsTheRingWhileCapturing) {
    struct Case {
        char const* what;
        int input;
        RecSource source;
        bool capturing;
        bool mono;
        std::uint32_t written;
        float right;  // of the first frame written
    } const cases[] = {
        {"rear, capturing", 0, 0, true, false, 500, -genL(0)},
        {"not capturing", 0, 0, false, false, 0, 0},
        {"another source", 3, 0, true, false, 0, 0},
        {"USB", 4, 1, true, false, 500, -genL(0)},
        {"the microphone feeds its one channel to both sides", 9, 3, true, false, 500, genL(0)},
        {"a mono block", 0, 0, true, true, 500, genL(0)},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        make(smallProject());
        fed = 0;
        setInput(c.input);
        // This flag is what lets frames into the ring: the recorder is started in every case, but
        // without the flag nothing is written.
        app->sampleRecArmed = c.capturing;
        app->sampling.recorder().start(0);
        feed(c.source, 500, c.mono);
        SampleRecorder& r = app->sampling.recorder();
        EXPECT_EQ(r.writeIndex(), c.written);
        // Inputs come in threes per source: 0 to 2 are source 0, 3 to 5 are source 1, and 9 is
        // source 3. Input 4 gives 4 / 3 = 1, the USB source. The history needs only the matching
        // source, so the case that is not capturing still expects 500 frames here and none in the
        // ring.
        EXPECT_EQ(app->inputTaps().inputHistoryWritten(), c.input / 3 == c.source || (c.input == 9 && c.source == 3) ? 500u : 0u);
        if (c.written) {
            // The stamp packs two values in one word: the write index in the upper 32 bits and the
            // low 32 bits of the clock's microseconds below. A reader so gets an index and a time
            // that belong together.
            EXPECT_EQ(r.stamp() >> 32, c.written);
            EXPECT_EQ(r.stamp() & 0xFFFFFFFFu, clock.nowMicros() & 0xFFFFFFFFu);
            // The ring holds both sides whatever the input; the channel mode matters at the drain.
            // It is set to 0 first because the check below reads side 1 of the take.
            r.channelMode = 0;
            r.drain();
            EXPECT_EQ(r.takeSample(0, 1), c.right);
        }
    }
}

TEST_F(AppSampleRecord, TheMainOutputIsRecordedAsItIsRendered) {
    setInput(6);
    app->sampleRecArmed = true;
    app->sampling.recorder().start(0);
    feed(0, 256);  // the rear input is not recorded now
    EXPECT_EQ(app->sampling.recorder().writeIndex(), 0u);
    std::vector<float> l(300), r(300);
    app->engine().renderPeriod(l.data(), r.data(), 300, nullptr);
    // The second period overwrites l and r, so frame 599 of the take has to equal r[299], the last
    // frame of this call.
    app->engine().renderPeriod(l.data(), r.data(), 300, nullptr);
    EXPECT_EQ(app->sampling.recorder().writeIndex(), 600u);
    EXPECT_EQ(app->inputTaps().inputHistoryWritten(), 600u);
    app->sampling.recorder().drain();
    EXPECT_EQ(app->sampling.recorder().takeFrames(), 600u);
    EXPECT_EQ(app->sampling.recorder().takeSample(599, 1), r[299]);
    // Without the flag a rendered period no longer reaches the ring, and the index stays at 600.
    app->sampleRecArmed = false;
    app->engine().renderPeriod(l.data(), r.data(), 300, nullptr);
    EXPECT_EQ(app->sampling.recorder().writeIndex(), 600u);
}

TEST_F(AppSampleRecord, FeedingATakeAllocatesNothing) {
    // Input 0 fills the ring from feedInput and input 6 from renderPeriod, so both ways in are
    // covered.
    for (int input : {0, 6}) {
        setInput(input);
        app->sampleRecArmed = true;
        app->sampling.recorder().start(0);
        std::vector<float> l(256, 0.5f), r(256, -0.5f);
        app->engine().audioPass.roundTripFrames = 100;
        app->play.armTrack(seqId(), 0);
        app->play.transportPlay();
        // Armed to wait for the sequence, with play already requested, so that the start of the
        // take falls inside the guarded loop too.
        app->sampling.recorder().arm(0, 0, true);
        // Made after the buffers and the arming, so that allocations of the setup are not counted.
        AllocGuard guard;
        for (int i = 0; i < 8; ++i) {
            app->engine().feedInput(0, l.data(), r.data(), 256);
            app->engine().advance(256, 44100);
            app->engine().renderPeriod(l.data(), r.data(), 256, nullptr);
        }
        EXPECT_EQ(guard.count(), 0u) << input;
        app->play.transportStop();
    }
}

TEST_F(AppSampleRecord, TheInputIsHeardThroughWhileTheMonitorSaysSo) {
    struct Case {
        int monitor;
        int state;
        bool capturing;
        bool heard;
    } const cases[] = {
        {2, SampleRecorder::kIdle, true, true},       {2, SampleRecorder::kIdle, false, false},
        {1, SampleRecorder::kIdle, true, false},      {1, SampleRecorder::kArmed, true, true},
        {1, SampleRecorder::kRecording, true, true},  {1, SampleRecorder::kStopped, true, false},
        {0, SampleRecorder::kRecording, true, false},
    };
    for (Case const& c : cases) {
        app->prefs.sampleRecord.monitor = c.monitor;
        // The state is set by hand, so no take has to be run to reach each one; makeParams() then
        // gives the result directly.
        app->sampling.recorder().state = c.state;
        app->sampleRecArmed = c.capturing;
        EXPECT_EQ(app->makeParams().monitoring, c.heard ? 1 : 0) << c.monitor << " " << c.state << " " << c.capturing;
    }
}

TEST_F(AppSampleRecord, ATakeArmedForTheSequenceStartsWhereTheStartIsCaptured) {
    for (int input : {0, 6}) {
        SCOPED_TRACE(input);
        make(smallProject());
        fed = 0;
        setInput(input);
        app->engine().audioPass.roundTripFrames = 300;
        app->sampleRecArmed = true;
        SampleRecorder& r = app->sampling.recorder();
        // Puts the write index at 1000 for input 0, so a start counted from zero would show. With
        // input 6 the rear input is not recorded and the index stays 0.
        feed(0, 1000);
        // Pad 4, bank 0, and true to wait for the sequence's start instead of beginning by itself.
        r.arm(4, 0, true);
        app->engine().advance(256, 44100);  // stopped: nothing starts
        EXPECT_FALSE(r.started.load());
        app->play.armTrack(seqId(), 0);
        app->play.transportPlay();
        app->engine().advance(256, 44100);
        ASSERT_GE(app->sequencer().startFrame, 0);
        ASSERT_TRUE(r.started.load());
        std::uint32_t const written = input == 0 ? 1000 : 0;
        // The start is the write index, plus the sequence's start within the period, plus the
        // round trip for an outside input, whose sound arrives that much later. With a start frame
        // of 0 that is 1000 + 0 + 300 = 1300. The main output is recorded inside the engine, so no
        // round trip is added and the result is 0.
        EXPECT_EQ(r.startIndex.load(), written + static_cast<std::uint32_t>(app->sequencer().startFrame) +
                                           (input == 0 ? 300u : 0u));
        if (input == 0) {
            // The take begins with the frame captured at the start and lands as a loop take.
            feed(0, 2000);
            r.drain();
            ASSERT_EQ(r.state, SampleRecorder::kRecording);
            // Ring index and generated frame number both began at zero, so the start index also
            // names the frame expected first.
            EXPECT_EQ(r.takeSample(0, 0), genL(r.startIndex.load()));
            // 3000 frames were fed in all; a start at 1300 leaves 1700 in the take.
            EXPECT_EQ(r.takeFrames(), 3000u - r.startIndex.load());
            // A mark holds its frame, pad and bank. The first is made by the start itself and
            // carries the pad and bank given to arm().
            EXPECT_EQ(r.marks, (std::vector<SampleRecorder::Mark>{{0, 4, 0}}));
            EXPECT_EQ(r.stop(), SampleRecorder::kStopped);
            app->files.landLoopTake(r.takeAudio(), r.pad);
            EXPECT_EQ(app->project().programs.front().pads[4].layers.size(), 1u);
        }
        app->play.transportStop();
    }
}

TEST_F(AppSampleRecord, PadHitsSplitTheTakeAndThePadBankFollowsTheMarks) {
    // At 1000 frames a second a millisecond is one frame, so times and mark positions can be
    // compared directly.
    app->engine().engineRate = 1000;
    app->sampling.recorder().setRate(1000);
    app->prefs.sampleRecord.monitor = 0;
    setInput(0);
    app->sampleRecArmed = true;
    SampleRecorder& r = app->sampling.recorder();
    r.start(0);
    // 100 ms periods; the audio device heard nothing yet (no latency).
    for (int i = 0; i < 40; ++i) {
        // The clock moves before the feed, so the period is stamped with the time at which its
        // last frame was in.
        clock.advanceMillis(100);
        feed(0, 100);
    }
    std::uint64_t const now = clock.nowMicros();  // take frame 4000
    struct Hit {
        std::int64_t ms;  // before now
        bool added;
        int bank;
    };
    std::vector<Hit> hits;
    // A hit h.ms before now lies at frame 4000 - h.ms: 3950 is frame 50, too close to the mark the
    // take starts with, and 3900 is frame 100, which is far enough.
    hits.push_back({3950, false, 0});  // 50 ms after the take's start
    hits.push_back({3900, true, 0});
    hits.push_back({3850, false, 0});  // 50 ms after the last
    // Frames 200 to 3300 in steps of 100. After hit m there are m + 1 marks, counting the one at
    // the start, so the bank turns to 1 at m = 15 (16 marks) and to 2 at m = 31 (32 marks).
    for (int m = 2; m <= 33; ++m)
        hits.push_back({4000 - 100 * m, true, (m + 1) / 16});  // a bank per 16 marks
    for (Hit const& h : hits) {
        // addMark() works from this stored time of the hit, not from the time of the call, so hits
        // long past still land on their own frames.
        app->ui.padUi.lastPadHitUs = now - static_cast<std::uint64_t>(h.ms) * 1000;
        EXPECT_EQ(app->sampling.addMark(), h.added) << h.ms;
        EXPECT_EQ(app->ui.padBank, h.bank) << h.ms;
    }
    // The start's mark and the 33 accepted hits at 100 to 3300; the two refused hits left nothing.
    ASSERT_EQ(r.marks.size(), 34u);
    EXPECT_EQ(r.marks[1].frame, 100u);
    EXPECT_EQ(r.marks[2].frame, 200u);
    EXPECT_EQ(r.marks[33].frame, 3300u);

    // Heard through the output, a hit follows what was played the output delay ago.
    app->engine().audioPass.outputDelayFrames = 30;
    app->prefs.sampleRecord.monitor = 2;
    // 500 ms before now is frame 3500, and the output delay of 30 moves the mark back to 3470. The
    // hits above ran with monitoring off and no delay.
    app->ui.padUi.lastPadHitUs = now - 500'000;
    EXPECT_TRUE(app->sampling.addMark());
    EXPECT_EQ(r.marks.back().frame, 3500u - 30u);
}

TEST_F(AppSampleRecord, TheFrameCapturesAndDrainsWhileARecordingScreenIsUp) {
    // One UI frame drawn into an image that is thrown away. What matters is its side work: it sets
    // or clears the capture flag and drains the ring.
    auto frame = [this] {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
    };
    setInput(0);
    SampleRecorder& r = app->sampling.recorder();
    frame();
    feed(0, 300);
    // No recording screen is up, so the frame leaves capture off and the 300 frames fed are not
    // written.
    EXPECT_FALSE(app->sampleRecArmed.load());
    EXPECT_EQ(r.writeIndex(), 0u);
    for (ScreenId id : {ScreenId::sampleRecord, ScreenId::keepSample}) {
        SCOPED_TRACE(id);
        app->stack.push(std::make_unique<ProbeScreen>(id));
        frame();
        EXPECT_TRUE(app->sampleRecArmed.load());
        r.start(7);
        EXPECT_TRUE(app->sampleRecording());
        feed(0, 300);
        // A second frame is needed after the feed: the first only turned capture on, while this
        // one drains the 300 frames into the take.
        frame();
        EXPECT_EQ(r.readIndex(), r.writeIndex());
        EXPECT_EQ(r.takeFrames(), 300u);
        app->stack.pop();
        feed(0, 100);  // what came before the frame saw the screen go
        // The frame that finds the screen gone turns capture off, empties the ring and drops the
        // take with its marks, so nothing of it is left for the next screen.
        frame();
        EXPECT_FALSE(app->sampleRecArmed.load());
        EXPECT_EQ(r.readIndex(), r.writeIndex());
        EXPECT_EQ(r.state, SampleRecorder::kIdle);
        EXPECT_EQ(r.takeFrames(), 0u);
        EXPECT_TRUE(r.marks.empty());
        EXPECT_FALSE(app->sampleRecording());
    }
}

TEST_F(AppSampleRecord, DroppedFramesAreReportedOnce) {
    setInput(0);
    app->sampleRecArmed = true;
    // Nothing drains during the feed, so the ring fills up and the 1000 frames beyond its size are
    // lost.
    feed(0, SampleRecorder::kRingFrames + 1000);
    testing::internal::CaptureStderr();
    app->applyEngineEvents();
    // Called again with no new loss: the message must not come a second time.
    app->applyEngineEvents();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[orvelin] sampling: 1000 frames dropped (the UI stalled)\n");
}

TEST_F(AppSampleRecord, LengthsAndTheSequenceWaitFollowTheSequenceAndTheTempo) {
    // 120 BPM, four bars of 4/4: eight seconds; a second is 1000 frames.
    app->sampling.recorder().setRate(1000);
    app->play.armTrack(seqId(), 0);
    struct Case {
        char const* what;
        bool loop;
        std::uint32_t loopEnd;
        std::uint64_t seq, loop2, waitStopped, waitPlaying;  // Seq and Loop limits; the waits
    } const cases[] = {
        {"loop over all four bars", true, 4, 8000, 8000, 0, 7500},
        {"loop over two bars", true, 2, 8000, 4000, 0, 3500},
        {"no loop", false, 2, 8000, 8000, 0, 7500},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        seq().loop = c.loop;
        // Two bars last 4 seconds, so the loop limit is 4000. With the loop off the end is ignored
        // and both limits are the full 8000.
        seq().loopEnd = c.loopEnd;
        app->publish();
        // Setting 0 is no limit, given as 0.
        EXPECT_EQ(sampleTakeLimit(app->host(), app->host(), app->host(), app->sampling.recorder().rate, 0), 0u);
        EXPECT_EQ(sampleTakeLimit(app->host(), app->host(), app->host(), app->sampling.recorder().rate, 1), c.seq);
        EXPECT_EQ(sampleTakeLimit(app->host(), app->host(), app->host(), app->sampling.recorder().rate, 2), c.loop2);
        EXPECT_EQ(sampleSeqWait(app->host(), app->host(), app->sampling.recorder().rate), c.waitStopped);
        app->play.transportPlay();
        // 500 frames at 1000 a second are half a second, one beat at 120 BPM. The waits are what
        // remains to the end: 8000 - 500 = 7500, or 4000 - 500 = 3500 for the short loop.
        app->engine().advance(500, 1000);  // 960 ticks in
        EXPECT_EQ(sampleSeqWait(app->host(), app->host(), app->sampling.recorder().rate), c.waitPlaying);
        app->play.transportStop();
        // Runs the engine on once after the stop, so the next case reads its wait with the
        // transport at rest.
        app->engine().advance(1, 1000);
    }
}

class AppRecall : public AppSampleRecord {
protected:
    void SetUp() override {
        AppSampleRecord::SetUp();
        fresh(0);
    }
    // A new App whose input history holds 25,000 frames (a second is 1000).
    void fresh(int input) {
        make(smallProject());
        // The rate must be set before the history is sized, since its length is 25 seconds at that
        // rate.
        app->engine().engineRate = 1000;
        app->engine().sizeInputHistory();
        app->play.armTrack(seqId(), 0);
        fed = 0;
        setInput(input);
    }
};

TEST_F(AppRecall, TheHistoryBecomesASampleOnTheFirstEmptyPad) {
    app->sampling.recall();
    EXPECT_EQ(overlayTitle(), "SAMPLE RECALL");
    EXPECT_EQ(overlayText(), "There is no audio to recall.");
    app->stack.closeOverlay();

    // Fills pads 0 to 3, which leaves pad 4 as the first empty one. The name counts from one,
    // hence A05 below.
    for (int pad = 0; pad < 4; ++pad)
        kit().pads[static_cast<std::size_t>(pad)].layers = {Layer{}};
    feed(0, 10'000);  // ten seconds
    app->sampling.recall();
    ASSERT_FALSE(app->stack.overlay);
    ASSERT_EQ(kit().pads[4].layers.size(), 1u);
    Sample const& s = app->project().samples.back();
    EXPECT_EQ(s.name, "A05");
    EXPECT_EQ(kit().pads[4].layers[0].sample, s.id);
    EXPECT_EQ(kit().pads[4].layers[0].sliceN, -1);
    SampleAudio const* a = app->pool().get(s.id);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->frames(), 10'000u);
    EXPECT_EQ(a->channels, 2);
    EXPECT_EQ(a->data[0], genL(0));
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Sample Recall");
    ASSERT_TRUE(app->openStep());
    EXPECT_EQ(app->openStep()->name, "Sample Recall");

    // 60,000 frames have now been fed but the history holds 25,000, so the sample runs from frame
    // 35,000 to 59,999.
    feed(0, 50'000);  // a minute: the last 25 seconds, ending with the newest frame
    app->sampling.recall();
    Sample const& second = app->project().samples.back();
    // The first recall filled pad 4, so this one lands on the next.
    EXPECT_EQ(second.name, "A06");
    a = app->pool().get(second.id);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frames(), 25'000u);
    EXPECT_EQ(a->data[0], genL(fed - 25'000));
    // The data is interleaved: frame 24,999, the last, has its left side at 2 * 24,999 and its
    // right side one further.
    EXPECT_EQ(a->data[2 * 24'999], genL(fed - 1));
    EXPECT_EQ(a->data[2 * 24'999 + 1], -genL(fed - 1));
}

TEST_F(AppRecall, AMonoInputRecallsItsChannel) {
    struct Case {
        int input;
        RecSource source;
        std::uint16_t channels;
        float first;
    } const cases[] = {{5, 1, 1, -genL(0)}, {4, 1, 1, genL(0)}, {3, 1, 2, genL(0)}, {9, 3, 1, genL(0)}};
    // Inputs 4 and 5 each give one side of the stereo source 1 and input 3 gives both; input 9 is
    // a single channel by nature.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.input);
        fresh(c.input);
        feed(c.source, 2000);
        app->sampling.recall();
        SampleAudio const* a = app->pool().get(app->project().samples.back().id);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->channels, c.channels);
        EXPECT_EQ(a->frames(), 2000u);
        EXPECT_EQ(a->data[0], c.first);
    }
}

TEST_F(AppRecall, RefusalsLeaveTheProjectAsItWas) {
    struct Case {
        char const* what;
        char const* text;  // empty: silently nothing
        std::function<void(App&, Program&)> setUp;
    } const cases[] = {
        {"keygroup", "The track has no drum program.", [](App&, Program& p) { p.type = ProgramType::Keygroup; }},
        {"full", "There are no empty pads.",
         [](App&, Program& p) {
             for (Pad& pad : p.pads)
                 pad.layers = {Layer{}};
         }},
        {"overlay up", "", [](App& a, Program&) { a.showMessage("X", "y"); }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        fresh(0);
        // Puts something in the history, so a refusal can't come from having no audio to recall.
        feed(0, 100);
        c.setUp(*app, kit());
        std::size_t const samples = app->project().samples.size();
        app->sampling.recall();
        EXPECT_EQ(app->project().samples.size(), samples);
        // An empty text marks the silent case: the overlay that was already up has to stay, with
        // its own title.
        if (*c.text)
            EXPECT_EQ(overlayText(), c.text);
        else
            EXPECT_EQ(overlayTitle(), "X");
        // No undo step may be left open by a recall that did nothing.
        EXPECT_FALSE(app->openStep());
    }
}

}  // namespace
}  // namespace orvl::test
