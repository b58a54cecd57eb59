// Program mode's tempo detection: "# BEATS" turned to Detect on a loop of
// clicks at 120 BPM starts one detection thread; the screen animates until
// the tempo lands on the sample and the pads that play it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "PanelKeys.h"
#include "screens/program/Install.h"
#include "WaitUntil.h"
#include "screens/program/ProgramModeScreen.h"

namespace orvl::test {
namespace {

// Decaying noise bursts on every beat, from the first frame.
SampleAudio clickLoop(double bpm, std::size_t frames, std::uint32_t rate) {
    SampleAudio a;
    a.rate = rate;
    a.channels = 1;
    a.data.assign(frames, 0.0f);
    std::uint32_t seed = 12345;
    double const beat = 60.0 / bpm * rate;
    auto const burst = static_cast<std::size_t>(0.01 * rate);
    for (double at = 0.0; at < static_cast<double>(frames); at += beat) {
        auto const start = static_cast<std::size_t>(std::lround(at));
        for (std::size_t i = 0; i < burst && start + i < frames; ++i) {
            seed = seed * 1664525u + 1013904223u;
            float const noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            a.data[start + i] = 0.8f * noise * static_cast<float>(std::exp(-static_cast<double>(i) / (0.002 * rate)));
        }
    }
    return a;
}

class ProgramModeDetectThreadsTest : public PanelKeys {};

TEST_F(ProgramModeDetectThreadsTest, DetectLandsTheTempoOnTheSampleAndItsPads) {
    // Four bars at 120 BPM, the App's start-up sample.
    app.reset();  // the fixture's App goes before its project
    project = std::make_unique<Project>(smallProject());
    app = std::make_unique<App>(*project, clock, clickLoop(120.0, 352800, 44100), "Clicks");
    app->prefs.takeoverModes = {2, 2, 2};
    std::uint32_t const id = app->ui.startSampleId;
    ASSERT_NE(id, 0u);
    Program& kit = *project->findProgram(seq().tracks[0].program);
    for (int p : {0, 9})
        kit.pads[static_cast<std::size_t>(p)].layers.emplace_back().sample = id;
    project->findSample(id)->bpm = 100;  // "# BEATS" reads 13, not Detect
    frame();

    openProgramMode(app->host(), PTab::Warp);
    frame();
    ProgramModeScreenA& screen = *app->programScreen();
    ASSERT_EQ(screen.nav.text(Prm::Beats), "13");
    knob(1, 0);  // "# BEATS" to Detect
    ASSERT_TRUE(screen.animating());
    knob(1, 5);  // three beats, then Detect again while one runs: that request is dropped
    knob(1, 0);
    EXPECT_TRUE(waitUntil([&] { return !screen.animating(); }, [&] { frame(); }));

    Sample const& s = *project->findSample(id);
    EXPECT_NEAR(s.bpm, 120.0, 0.1);
    EXPECT_EQ(s.detectedBpm, s.bpm);
    EXPECT_EQ(kit.pads[0].sampleBpm, s.bpm);
    EXPECT_EQ(kit.pads[9].sampleBpm, s.bpm);
    EXPECT_EQ(screen.nav.text(Prm::Beats), "Detect");
}

TEST_F(ProgramModeDetectThreadsTest, SilenceFindsNoTempo) {
    SampleAudio silent;
    silent.rate = 44100;
    silent.data.assign(44100 * 4, 0.0f);
    app.reset();
    project = std::make_unique<Project>(smallProject());
    app = std::make_unique<App>(*project, clock, silent, "Quiet");
    app->prefs.takeoverModes = {2, 2, 2};
    std::uint32_t const id = app->ui.startSampleId;
    Program& kit = *project->findProgram(seq().tracks[0].program);
    kit.pads[0].layers.emplace_back().sample = id;
    project->findSample(id)->bpm = 90;
    openProgramMode(app->host(), PTab::Warp);
    frame();
    ProgramModeScreenA& screen = *app->programScreen();
    knob(1, 0);
    EXPECT_TRUE(waitUntil([&] { return !screen.animating(); }, [&] { frame(); }));
    ASSERT_TRUE(app->notice());
    EXPECT_EQ(app->notice()->title, "Could not detect sample tempo");
    EXPECT_EQ(project->findSample(id)->bpm, 90);
}

}  // namespace
}  // namespace orvl::test
