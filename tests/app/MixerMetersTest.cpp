// The meters the mixer and the compressor page read: what the audio side
// writes into the engine status, the App's strip lookup and its running
// instance of an effect slot.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "clap/ClapAbi.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/mixer/MixerScreen.h"

namespace orvl::test {
namespace {

using Strip = MixerNav::Strip;

// The rate is also the length of the test sample in frames, so it lasts one second. Four periods
// are 1024 frames, about 23 ms, and the sound is still playing when the meters are read.
constexpr unsigned kRate = 44100;
constexpr int kPeriod = 256;
constexpr std::uint32_t kSample = 900;

class MixerMeters : public AppTest {
protected:
    // The order matters: the project is finished before make takes it over, the sample can enter
    // the pool only once the App exists, and publish comes last so that the engine receives the
    // armed track and the sound together.
    void SetUp() override {
        Project p = smallProject();
        Program& kit = p.programs.front();
        kit.pads[0].layers.emplace_back().sample = kSample;
        Track& third = p.sequences.front().tracks.emplace_back();
        third.id = p.newId();
        third.program = kit.id;
        p.channels[2].pan = -1.0f;  // the third track hard left
        p.mainComp.bypass = 0.0f;
        make(std::move(p));
        SampleAudio audio;
        audio.rate = kRate;
        audio.channels = 1;
        audio.data.assign(kRate, 0.5f);
        app->pool().set(kSample, std::move(audio));
        app->play.armTrack(seqId(), 2);
        app->publish();
    }
    // Hits pad 0 at full velocity. The hit sounds on the armed track, the third, and is only
    // queued here: nothing is heard until periods() runs the engine.
    void tone() { ASSERT_TRUE(app->engine().pushPadHit({0, 127, true, clock.nowMicros()})); }
    void periods(int count) {
        for (int i = 0; i < count; ++i) {
            app->engine().advance(kPeriod, kRate);
            app->engine().renderPeriod(left.data(), right.data(), kPeriod, nullptr);
        }
    }
    std::vector<float> left = std::vector<float>(kPeriod), right = std::vector<float>(kPeriod);
};

// The levels are followed through the strips: the third track and the main output move on the left
// only, while the first track and the return stay at zero. Pad levels belong to one metered
// program, so asking with another program's id gives zero.
TEST_F(MixerMeters, AToneOnTrackThreeMovesItsChannelAndTheMainOutput) {
    tone();
    periods(4);
    EngineStatus const& st = app->status();
    std::uint32_t const kit = project->programs.front().id;
    StripLevels const ch = app->stripLevels({Strip::Track, 2}, kit);
    EXPECT_GT(ch.left, 0.1f);
    EXPECT_GE(ch.leftPeak, ch.left);
    EXPECT_EQ(ch.right, 0.0f) << "panned hard left";
    EXPECT_EQ(app->stripLevels({Strip::Track, 0}, kit).leftPeak, 0.0f);
    StripLevels const main = app->stripLevels({Strip::Main, 0}, kit);
    EXPECT_GT(main.left, 0.1f);
    EXPECT_EQ(main.right, 0.0f);
    EXPECT_EQ(app->stripLevels({Strip::Return, 0}, kit).left, 0.0f);
    StripLevels const pad = app->stripLevels({Strip::Pad, 0}, kit);
    EXPECT_GT(pad.left, 0.0f) << "the pad's voices";
    EXPECT_EQ(app->stripLevels({Strip::Pad, 0}, kit + 1).left, 0.0f) << "not the metered program";
    // The compressor's meters, in dB, reach the status too.
    EXPECT_GT(st.meters[0], -96.0f);
    EXPECT_LE(st.meters[4], 0.0f);
}

// Only writeStatus runs under the guard, so allocations made while rendering are not counted. The
// count is copied out and checked after the audio flag is cleared, which keeps the test
// framework's own work out of the measurement.
TEST_F(MixerMeters, TheAudioSideWritesTheStatusWithoutAllocating) {
    app->startAsyncEngine();
    app->publish();
    tone();
    tAudioThread = true;
    periods(4);
    std::size_t made = 0;
    {
        AllocGuard guard;
        app->engine().writeStatus();
        made = guard.count();
    }
    tAudioThread = false;
    EXPECT_EQ(made, 0u);
    EngineStatus const& st = app->status();
    EXPECT_GT(st.stripMeters[2][0], 0.1f) << "the new meters cross with the record";
    EXPECT_GT(st.mainMeters[0], 0.1f);
    EXPECT_EQ(st.programMeters[0].programId, project->programs.front().id);
}

// The lookup needs both the slot's place in the project and a matching effect id. Two slots with
// the same id give different instances, a changed id gives null until it is published, and a slot
// object outside the project gives null whatever its id says.
TEST_F(MixerMeters, TheRunningInstanceOfASlotIsTheEnginesAtTheSamePlace) {
    project->channels[0].fx[0].id = "orvelin.compressor";
    project->mainFx[1].id = "orvelin.compressor";
    app->publish();
    periods(1);
    clap_plugin const* chan = app->runningInstance(project->channels[0].fx[0]);
    clap_plugin const* main = app->runningInstance(project->mainFx[1]);
    ASSERT_NE(chan, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_NE(chan, main);
    EXPECT_EQ(app->host().runningInstance(project->mainFx[1]), main);
    EXPECT_EQ(app->runningInstance(project->mainFx[0]), nullptr) << "an empty slot";
    project->mainFx[1].id = "orvelin.delay";  // not yet published: the engine runs another effect there
    EXPECT_EQ(app->runningInstance(project->mainFx[1]), nullptr);
    FxSlot elsewhere;
    elsewhere.id = "orvelin.compressor";
    EXPECT_EQ(app->runningInstance(elsewhere), nullptr) << "a slot outside the project";
}

// A knob turn changes the project's slot first. The running instance follows only after a publish
// and a rendered period, so its value is read three times: before the turn, after it and after the
// publish.
TEST_F(MixerMeters, AKnobInTheEffectWindowReachesTheRunningInstanceAfterThePublish) {
    project->channels[0].fx[0].id = "orvelin.compressor";
    app->publish();
    periods(1);
    clap_plugin const* running = app->runningInstance(project->channels[0].fx[0]);
    ASSERT_NE(running, nullptr);
    auto const* params = static_cast<clap_plugin_params_t const*>(running->get_extension(running, CLAP_EXT_PARAMS));
    ASSERT_NE(params, nullptr);

    app->openMixer(MixPage::tracks, false);
    auto* mixer = dynamic_cast<MixerScreenA*>(app->stack.baseOf(ScreenId::mixer));
    ASSERT_NE(mixer, nullptr);
    mixer->nav.column[2] = 0;
    mixer->nav.row = {MixerNav::Row::Fx, 0};
    app->onPushLong();
    auto* window = dynamic_cast<FxSlotScreenA*>(app->stack.top());
    ASSERT_NE(window, nullptr);
    FxParam const* first = window->nav.pageParam(0);
    ASSERT_NE(first, nullptr);
    double before = 0;
    ASSERT_TRUE(params->get_value(running, first->id, &before));
    window->knob({0, 60, 127, false});
    double const set = window->nav.value(*first);
    // If the turn left the value where it was, the comparisons below would pass without proving
    // anything.
    ASSERT_NE(set, before);
    double now = 0;
    ASSERT_TRUE(params->get_value(running, first->id, &now));
    EXPECT_EQ(now, before) << "not before the publish";
    app->publish();
    periods(1);
    ASSERT_TRUE(params->get_value(running, first->id, &now));
    EXPECT_DOUBLE_EQ(now, set);
}

TEST_F(MixerMeters, ThePagesViewIsDrawnByTheRunningInstanceElseTheIdleOne) {
    app->startAsyncEngine();
    project->channels[0].fx[0].id = "orvelin.compressor";
    app->publish();
    app->flushToEngine();
    tAudioThread = true;
    periods(1);
    tAudioThread = false;
    project->channels[1].fx[0].id = "orvelin.compressor";  // not published: the engine runs nothing there
    // Opens the effect window on the slot that find returns and draws one frame, after which
    // openPage tells which instance the view used. The request keeps its own copy of find, so the
    // finder does not depend on this call's arguments. Null means that no window opened or that it
    // shows no view.
    auto viewOf = [&](std::function<FxSlot*()> find) -> FxSlotScreenA* {
        FxSlotOpen req;
        req.nav.slots = [find] { return std::vector<FxSlot*>{find()}; };
        app->host().open(kOpenFxSlot, req);
        auto* window = dynamic_cast<FxSlotScreenA*>(app->stack.top());
        if (!window || !window->nav.viewing())
            return nullptr;
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        app->renderFrame(g, 320, 240);
        return window;
    };
    FxSlotScreenA* live = viewOf([&] { return &project->channels[0].fx[0]; });
    ASSERT_NE(live, nullptr);
    clap_plugin const* running = app->runningInstance(project->channels[0].fx[0]);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(live->openPage, running);
    // The first window goes before the second opens, so live must not be used from here on.
    app->clearStack();

    FxSlotScreenA* still = viewOf([&] { return &project->channels[1].fx[0]; });
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(app->runningInstance(project->channels[1].fx[0]), nullptr);
    EXPECT_EQ(still->openPage, still->nav.plugin()->inst()) << "the idle instance";
}

}  // namespace
}  // namespace orvl::test
