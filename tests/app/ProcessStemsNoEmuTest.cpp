// One separation end to end through the real Spleeter separator on the tiny
// generated weights file: the App finds the file, loads it once, and the four
// stems become samples whose sum is the sample again. Too slow for emulation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ProcessFixture.h"
#include "ScopedEnv.h"
#include "StemModelFiles.h"
#include "stems/StemSeparator.h"

namespace orvl::test {
namespace {

using ProcessStemsRun = ProcessKeys;

TEST_F(ProcessStemsRun, TheSpleeterSeparatorSplitsTheSampleIntoFourStems) {
    ScopedEnv env;
    env.set("ORVL_STEM_MODEL", tinySpleeterModelPath());
    {
        App::Lock edit(app->locks());
        app->pool().set(sampleId, sine(20000, 2));
        sample().ch = 2;
        sample().frames = 20000;
    }
    SampleAudio const source = *app->pool().get(sampleId);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ProcessScreenA* s = open();
        ASSERT_NE(s, nullptr);
        choose("Separate Stems");
        soft(2);
        ASSERT_TRUE(finish());
        EXPECT_EQ(overlayText(), "");
        EXPECT_EQ(screen(), nullptr);
    }
    ASSERT_NE(app->stems.kept(), nullptr);
    EXPECT_EQ(app->stems.kept()->model(), StemModel::Spleeter);
    EXPECT_TRUE(app->stems.kept()->loaded());

    auto const& samples = app->project().samples;
    ASSERT_EQ(samples.size(), 9u);
    char const* const names[4] = {"Drum-Loop Drums", "Drum-Loop Bass", "Drum-Loop Vocals", "Drum-Loop Other"};
    std::vector<float> sum(source.data.size(), 0.f);
    for (std::size_t i = 0; i < 4; ++i) {
        Sample const& stem = samples[1 + i];
        EXPECT_EQ(stem.name, names[i]);
        SampleAudio const* audio = app->pool().get(stem.id);
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(audio->channels, 2);
        EXPECT_EQ(audio->rate, 44100u);
        ASSERT_EQ(audio->data.size(), source.data.size());
        for (std::size_t k = 0; k < sum.size(); ++k)
            sum[k] += audio->data[k];
    }
    // The masks add up to one past the first window.
    double worst = 0;
    for (std::size_t k = 3072 * 2; k < sum.size(); ++k)
        worst = std::max(worst, double(std::abs(sum[k] - source.data[k])));
    EXPECT_LT(worst, 1e-4);
    EXPECT_EQ(samples[5].name, "Drum-Loop Drums 2") << "the second run's stems are made unique";
}

}  // namespace
}  // namespace orvl::test
