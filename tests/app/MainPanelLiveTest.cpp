// The Main screen's live panel through a headless App whose audio pass the
// test runs: pad meters of the armed program, the output meters and the pad
// sample's play position, each moving with the sound and falling back.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "AllocGuard.h"
#include "AppFixture.h"
#include "Golden.h"
#include "screens/sequence/MainScreen.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

namespace orvl::test {
namespace {

constexpr unsigned kRate = 44100;
constexpr int kPeriod = 256;
constexpr std::uint32_t kFirstSample = 900;
constexpr int kSampledPads = 10;          // pads 0..9 play samples 900..909
constexpr std::size_t kSampleFrames = 11025;  // a quarter of a second

class MainPanelLive : public AppTest {
protected:
    void SetUp() override {
        Project p = smallProject();
        Program& kit = p.programs.front();
        for (int i = 0; i < kSampledPads; ++i)
            kit.pads[static_cast<std::size_t>(i)].layers.emplace_back().sample = kFirstSample + static_cast<std::uint32_t>(i);
        Program& other = p.addProgram("Other", ProgramType::Drum);
        other.pads[0].layers.emplace_back().sample = kFirstSample;
        p.sequences.front().tracks[1].program = other.id;
        make(std::move(p));
        ASSERT_NE(app->mainScreen(), nullptr);
        for (int i = 0; i < kSampledPads; ++i) {
            SampleAudio audio;
            audio.rate = kRate;
            audio.channels = 1;
            audio.data.assign(kSampleFrames, 0.5f);
            app->pool().set(kFirstSample + static_cast<std::uint32_t>(i), std::move(audio));
        }
        app->publish();
    }
    MainScreenA& screen() { return *app->mainScreen(); }
    void hit(int pad) { ASSERT_TRUE(app->engine().pushPadHit({static_cast<std::uint8_t>(pad), 127, true, clock.nowMicros()})); }
    void periods(int count) {
        for (int i = 0; i < count; ++i) {
            app->engine().advance(kPeriod, kRate);
            app->engine().renderPeriod(left.data(), right.data(), kPeriod, nullptr);
        }
    }
    // A frame as the App paints it: the live test lands in wasLive.
    void paint() {
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        screen().draw(g, 320, 240, false, false);
    }
    static int soundingPads(MainView const& v) {
        return static_cast<int>(std::count_if(v.padPeak.begin(), v.padPeak.end(), [](float p) { return p > 0; }));
    }

    std::vector<float> left = std::vector<float>(kPeriod), right = std::vector<float>(kPeriod);
};

TEST_F(MainPanelLive, APadHitMetersItsPadAndTheOutputThenBothFallBack) {
    MainView v = screen().liveView(320);
    EXPECT_EQ(soundingPads(v), 0);
    EXPECT_EQ(v.outPeak[0], 0.0f);
    EXPECT_FALSE(screen().panelLive());

    hit(3);
    periods(2);
    v = screen().liveView(320);
    EXPECT_EQ(soundingPads(v), 1);
    EXPECT_GT(v.padLevel[3], 0.0f);
    EXPECT_GE(v.padPeak[3], v.padLevel[3]);
    // The pad is all the output: the same peak on its meter and on both output meters.
    EXPECT_NEAR(v.padPeak[3], v.outPeak[0], 1e-6);
    EXPECT_NEAR(v.outPeak[0], v.outPeak[1], 1e-6);
    EXPECT_GT(v.outLevel[0], 0.0f);
    EXPECT_TRUE(screen().panelLive());
    paint();
    EXPECT_TRUE(screen().animating());

    // Bank B holds none of the sounding pad.
    screen().nav.padBank = 1;
    EXPECT_EQ(soundingPads(screen().liveView(320)), 0);
    screen().nav.padBank = 0;

    // Without the output's peak, page 0 stays live through its pad and page 1 does not.
    app->engine().audioPass.outPeakL.store(0.0f);
    app->engine().audioPass.outPeakR.store(0.0f);
    EXPECT_TRUE(screen().panelLive());
    screen().nav.panelPage = 1;
    EXPECT_FALSE(screen().panelLive());
    screen().nav.panelPage = 0;

    // The sample ends after a quarter second; two and a half seconds later every meter is down.
    periods(static_cast<int>(2.75 * kRate / kPeriod));
    v = screen().liveView(320);
    EXPECT_EQ(soundingPads(v), 0);
    EXPECT_EQ(v.padLevel[3], 0.0f);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(v.outLevel[static_cast<std::size_t>(c)], 0.0f);
        EXPECT_EQ(v.outPeak[static_cast<std::size_t>(c)], 0.0f);
    }
    for (int page : {0, 1}) {
        screen().nav.panelPage = page;
        EXPECT_FALSE(screen().panelLive()) << "page " << page;
    }
    paint();
    paint();
    EXPECT_FALSE(screen().animating());
}

TEST_F(MainPanelLive, AnotherProgramsMetersNeverShow) {
    hit(0);
    periods(2);
    ASSERT_EQ(soundingPads(screen().liveView(320)), 1);

    // Arming the other program's track: its pads show nothing, before the engine
    // follows and after, while the first program's pad still sounds.
    app->play.armTrack(seqId(), 1);
    screen().nav.trackIndex = 1;
    EXPECT_EQ(soundingPads(screen().liveView(320)), 0);
    app->engine().audioPass.outPeakL.store(0.0f);
    app->engine().audioPass.outPeakR.store(0.0f);
    EXPECT_FALSE(screen().panelLive());
    periods(1);
    EXPECT_EQ(app->status().padProgramId, project->programs[1].id);
    EXPECT_EQ(soundingPads(screen().liveView(320)), 0);
    EXPECT_GT(app->status().outPeak[0], 0.0f);
}

TEST_F(MainPanelLive, PageFourFollowsThePicturedSampleInsideItsRegion) {
    screen().nav.panelPage = 4;
    screen().nav.currentPad = 0;
    MainView v = screen().liveView(320);
    ASSERT_EQ(v.padWave.size(), 312u);
    EXPECT_EQ(v.playPos, -1.0);

    hit(1);  // another sample: not pictured
    periods(2);
    EXPECT_EQ(screen().liveView(320).playPos, -1.0);

    hit(0);
    double last = 0;
    for (int i = 0; i < 20; ++i) {
        periods(1);
        double const at = screen().liveView(320).playPos;
        EXPECT_GT(at, last) << "period " << i;
        EXPECT_LT(at, 1.0);
        last = at;
    }
    EXPECT_NEAR(last, 20.0 * kPeriod / kSampleFrames, 2.0 * kPeriod / kSampleFrames);
    app->engine().audioPass.outPeakL.store(0.0f);
    app->engine().audioPass.outPeakR.store(0.0f);
    EXPECT_TRUE(screen().panelLive());

    periods(static_cast<int>(kSampleFrames / kPeriod));
    EXPECT_EQ(screen().liveView(320).playPos, -1.0);
    EXPECT_EQ(screen().padPlayPos(), -1.0);
}

TEST_F(MainPanelLive, PlayheadsKeepOneVoicePerSampleStartedLast) {
    hit(0);
    periods(4);
    hit(0);  // the same sample again, a thousand frames behind the first voice
    periods(1);
    EngineStatus const st = app->status();
    auto const used = std::count_if(st.playheads.begin(), st.playheads.end(), [](auto const& p) { return p.sampleId; });
    ASSERT_EQ(used, 1);
    EXPECT_EQ(st.playheads[0].sampleId, kFirstSample);
    EXPECT_LE(st.playheads[0].position, kPeriod);
    EXPECT_EQ(st.playheads[0].start, app->sampler().voiceSerial);

    // Nine samples for eight slots: the one started longest ago gives way.
    for (int pad = 1; pad < 9; ++pad) {
        hit(pad);
        periods(1);
    }
    std::set<std::uint32_t> ids;
    for (EngineStatus::Playhead const& p : app->status().playheads)
        ids.insert(p.sampleId);
    std::set<std::uint32_t> newest;
    for (int pad = 1; pad < 9; ++pad)
        newest.insert(kFirstSample + static_cast<std::uint32_t>(pad));
    EXPECT_EQ(ids, newest);
}

TEST_F(MainPanelLive, TheStatusNamesTheAuditionedSampleUntilItStops) {
    EXPECT_EQ(app->status().auditionSampleId, 0u);
    app->padKeys.audition(kFirstSample + 2, 0, 0, -1, 1.0f);
    periods(1);
    EXPECT_EQ(app->status().auditionSampleId, kFirstSample + 2);
    hit(0);  // a pad's voice is no audition
    periods(1);
    EXPECT_EQ(app->status().auditionSampleId, kFirstSample + 2);
    app->stopAudition();
    periods(1);
    EXPECT_EQ(app->status().auditionSampleId, 0u);  // fading out counts as stopped
}

TEST_F(MainPanelLive, TheStatusOfAFullPanelAllocatesNothing) {
    for (int pad = 0; pad < kSampledPads; ++pad)
        hit(pad);
    periods(2);
    EngineStatus st;
    {
        AllocGuard guard;
        st = app->engine().makeStatus();
        EXPECT_EQ(guard.count(), 0u);
    }
    EXPECT_EQ(std::count_if(st.padPeak.begin(), st.padPeak.end(), [](float p) { return p > 0; }), kSampledPads);
    EXPECT_NE(st.playheads.back().sampleId, 0u);
}

// The status names the armed program's notes while their sound lasts, with
// the loudest velocity, and carries the sampler's counts and loads.
TEST_F(MainPanelLive, TheStatusNamesTheNotesThatSoundUntilTheyEnd) {
    auto sounds = [](EngineStatus const& st, int note) { return (st.soundingNotes[note >> 6] >> (note & 63)) & 1u; };
    ASSERT_TRUE(app->engine().pushPadHit({3, 90, true, clock.nowMicros()}));
    ASSERT_TRUE(app->engine().pushPadHit({7, 40, true, clock.nowMicros()}));
    periods(2);
    EngineStatus st = app->engine().makeStatus();
    EXPECT_EQ(st.armedProgramId, project->programs.front().id);
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ(sounds(st, note), note == 3 || note == 7 ? 1u : 0u) << note;
    EXPECT_EQ(st.noteVelocity[3], 90);
    EXPECT_EQ(st.noteVelocity[7], 40);
    EXPECT_EQ(st.noteVelocity[4], 0);
    EXPECT_EQ(st.samplerCounts[0], 2u) << "voice starts";
    EXPECT_EQ(st.programLoads[0].programId, project->programs.front().id);
    EXPECT_EQ(st.programLoads[1].programId, project->programs.back().id);
    EXPECT_EQ(st.programLoads[2].programId, 0u);

    periods(static_cast<int>(kSampleFrames / kPeriod) + 2);  // both samples have played out
    st = app->engine().makeStatus();
    EXPECT_EQ(st.soundingNotes[0] | st.soundingNotes[1], 0u);
    EXPECT_EQ(st.noteVelocity[3], 0);
}

// Remade with the command in Golden.h.
TEST_F(MainPanelLive, LivePagesGolden) {
    hit(0);
    periods(100);  // pad 0 ended: only its held peak shows
    hit(3);
    periods(10);
    screen().nav.currentPad = 3;
    auto picture = [&](int page) {
        screen().nav.panelPage = page;
        juce::Image image(juce::Image::RGB, 320, 240, true);
        juce::Graphics g(image);
        screen().draw(g, 320, 240, false, false);
        return image;
    };
    EXPECT_TRUE(matchesGolden(picture(0), "main-live-pads"));
    EXPECT_TRUE(matchesGolden(picture(1), "main-live-outputs"));
    EXPECT_TRUE(matchesGolden(picture(4), "main-live-pad-sample"));
}

}  // namespace
}  // namespace orvl::test
