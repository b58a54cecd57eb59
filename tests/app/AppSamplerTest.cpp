/*
 * Runs the app's engine with the sampler behind it on a thread that plays the audio thread's part,
 * or with no such thread at all, and checks what comes out. A sequence, an audition or a fed input
 * goes in; the frames played, the history, the peaks and the pass count are read back after the
 * thread is joined. Tests with an audio thread start the async engine and publish the project
 * before the first period. Without one, edits wait for flushToEngine().
 */
#include <gtest/gtest.h>

#include "Emulation.h"

#include <cmath>
#include <thread>
#include <vector>

#include "AppFixture.h"
#include "app/AppPeriodHost.h"
#include "engine/AudioLoop.h"
#include "engine/Pcm.h"

namespace orvl::test {
namespace {

// The playback device: keeps every frame written after the two priming periods.
class KeepingPcm final : public Pcm {
public:
    long readFrames(std::int16_t*, unsigned long) override { return -11; }
    // Takes each write whole, so the loop never has a remainder to retry. The frames are stereo,
    // hence 2 * count values.
    long writeFrames(std::int16_t const* frames, unsigned long count) override {
        if (++writes > 2)
            left.insert(left.end(), frames, frames + 2 * count);
        return static_cast<long>(count);
    }
    long avail() override { return 0; }
    int delay(long& frames) override {
        frames = 0;
        return 0;
    }
    long forward(unsigned long) override { return 0; }
    long rewind(unsigned long) override { return 0; }
    int recover(int) override { return 0; }
    int start() override { return 0; }

    int writes = 0;
    std::vector<std::int16_t> left;  // interleaved
};

class AppSampler : public AppTest {};

TEST_F(AppSampler, AOneNoteSequencePlaysItsSampleAtItsFrame) {
    ORVL_SKIP_UNDER_EMULATION();
    constexpr std::uint32_t kSample = 900;
    constexpr unsigned kRate = 44100;
    // The note falls at frame 22,050, which is 73.5 periods in, so it has to start in the middle
    // of a period and not at its edge.
    constexpr unsigned kPeriod = 300;  // two blocks a period: 256 and 44
    Project p = smallProject(false);
    Program& kit = p.programs.front();
    kit.pads[0].layers.emplace_back().sample = kSample;
    NoteEvent n;
    n.t = 960;  // one beat in: half a second at 120 BPM
    n.n = 0;
    n.v = 127;
    n.d = 480;
    p.sequences.front().tracks.front().events.push_back(n);
    make(std::move(p));
    SampleAudio audio;
    audio.rate = kRate;
    audio.channels = 1;
    audio.data.assign(kRate, 0.5f);
    // The audio goes into the pool under the id the layer already names, before play begins.
    app->pool().set(kSample, std::move(audio));
    app->startAsyncEngine();
    app->publish();
    app->play.transportPlay();

    KeepingPcm out;
    AppPeriodHost host(app->engine(), app->locks());
    AudioLoop loop;
    loop.host = &host;
    loop.out = &out;
    loop.periodFrames = kPeriod;
    loop.rate = kRate;
    AudioLoad load;
    loop.load = &load;
    std::thread audioThread([&] {
        tAudioThread = true;
        loop.begin();
        for (int i = 0; i < 100; ++i)  // about 0.68 s
            loop.pass();
        loop.end();
    });
    audioThread.join();

    // Starts at the end of the data, so an output that is silent throughout fails the checks
    // below.
    std::size_t first = out.left.size();
    for (std::size_t i = 0; i < out.left.size(); i += 2)
        if (out.left[i] != 0) {
            first = i / 2;
            break;
        }
    // 960 ticks are one beat, half a second at 120 BPM: 22,050 frames.
    EXPECT_EQ(first, kRate / 2);
    ASSERT_LT(first + 10, out.left.size() / 2);
    // Ten frames into the note the sample is at full level: 0.5 * 32767 = 16383.5, cut to 16383.
    EXPECT_EQ(out.left[2 * (first + 10)], static_cast<std::int16_t>(0.5f * 32767.0f));
    EXPECT_EQ(app->sampler().voiceStarts.load(), 1u);
}

TEST_F(AppSampler, RecordingTheEngineOutputFillsTheInputHistory) {
    ORVL_SKIP_UNDER_EMULATION();
    constexpr std::uint32_t kSample = 77;
    // Set before the engine starts and the project is published, so the first period already
    // records the output.
    app->prefs.sampleRecord.input = 6;  // the main output
    SampleAudio audio;
    audio.rate = 44100;
    audio.channels = 2;
    for (int f = 0; f < 1000; ++f) {
        audio.data.push_back(0.25f);
        audio.data.push_back(-0.5f);
    }
    app->pool().set(kSample, std::move(audio));
    app->startAsyncEngine();
    app->publish();
    PlayRegion region;
    app->auditionRegion(kSample, region, false, 1.0f);
    std::vector<float> l(300), r(300);
    std::thread audioThread([&] {
        tAudioThread = true;
        app->engine().advance(300, 44100);
        app->engine().renderPeriod(l.data(), r.data(), 300, nullptr);
    });
    audioThread.join();
    ASSERT_EQ(app->inputTaps().inputHistoryWritten(), 300u);
    EXPECT_FLOAT_EQ(app->inputTaps().inputHistory()[0], 0.25f);
    EXPECT_FLOAT_EQ(app->inputTaps().inputHistory()[1], -0.5f);
    EXPECT_FLOAT_EQ(app->inputTaps().inputHistory()[2 * 299], 0.25f);  // past the first block of 256
}

TEST_F(AppSampler, InputThruIsAddedOnceAndPeaksFallSixtyDecibelsASecond) {
    ORVL_SKIP_UNDER_EMULATION();
    app->prefs.sampleRecord.input = 0;  // the codec input
    app->prefs.inputThru = true;
    app->startAsyncEngine();
    app->publish();
    // Shorter than the period of 256, so the seam shows: frame 99 carries the input and frame 100
    // is silent.
    std::vector<float> inL(100, 0.5f), inR(100, -0.25f);
    std::vector<float> l(256), r(256);
    std::uint64_t const periods = app->engine().audioPass.periodCount.load();
    std::thread audioThread([&] {
        tAudioThread = true;
        app->engine().advance(256, 44100);
        app->engine().feedInput(0, inL.data(), inR.data(), 100);
        app->engine().renderPeriod(l.data(), r.data(), 256, nullptr);
        EXPECT_FLOAT_EQ(l[99], 0.5f);
        EXPECT_FLOAT_EQ(r[99], -0.25f);
        EXPECT_EQ(l[100], 0.0f);
        // Frame 99 is the last loud one, which leaves 156 frames of fall. Sixty decibels a second
        // is a factor of 10^-3 per second, so 0.5 comes down to about 0.488.
        EXPECT_NEAR(app->engine().audioPass.outPeakL.load(), 0.5 * std::pow(10.0, -3.0 * 156 / 44100), 1e-5);  // one step is 8e-5
        app->engine().feedInput(0, inL.data(), inR.data(), 100);
        float none = 0.0f;
        app->engine().renderPeriod(&none, &none, 0, nullptr);  // an empty period drops what it cannot play
        app->engine().advance(256, 44100);
        app->engine().renderPeriod(l.data(), r.data(), 256, nullptr);
        // The input fed before the empty period must not turn up here, late by a period.
        EXPECT_EQ(l[0], 0.0f);
    });
    audioThread.join();
    // The empty period counts like the two full ones.
    EXPECT_EQ(app->engine().audioPass.periodCount.load(), periods + 3);
}

TEST_F(AppSampler, WithoutTheAudioThreadAnEditReachesTheEngineAtTheNextFlush) {
    {
        // The edit lock is released at the end of this block, before the flush.
        AppEditLock edit(app->locks());
        app->project().channels[0].fx[0].id = "orvelin.utility";
    }
    // The edit has changed the project only; the engine's rack still has no effect in the slot.
    EXPECT_EQ(app->sampler().chanBuses[0].rack.inst[0], nullptr);
    app->flushToEngine();
    ASSERT_NE(app->sampler().chanBuses[0].rack.inst[0], nullptr);
    // Kept to compare addresses: a second flush without an edit must leave the same instance in
    // place, not build a new one.
    ClapFx const* const made = app->sampler().chanBuses[0].rack.inst[0].get();
    app->flushToEngine();  // nothing edited since: nothing changes
    EXPECT_EQ(app->sampler().chanBuses[0].rack.inst[0].get(), made);
    {
        AppEditLock edit(app->locks());
        // An empty id takes the effect out of the slot, and the next flush drops its instance.
        app->project().channels[0].fx[0].id.clear();
    }
    app->flushToEngine();
    EXPECT_EQ(app->sampler().chanBuses[0].rack.inst[0], nullptr);
}

TEST_F(AppSampler, AnEmptyPeriodStillPublishesTheStatus) {
    app->startAsyncEngine();
    std::uint64_t const before = app->link().passCount();
    float l = 0.0f, r = 0.0f;
    // Zero frames are asked for, so no audio is made, but the pass still has to be counted.
    app->engine().renderPeriod(&l, &r, 0, nullptr);
    EXPECT_EQ(app->link().passCount(), before + 1);
}

}  // namespace
}  // namespace orvl::test
