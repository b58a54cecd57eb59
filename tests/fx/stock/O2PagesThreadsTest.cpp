// The O2 pages that show audio-side values (LFO phases, voice delays, grain
// phase, sample rate, the half speed's tempo, bar, position and playing
// flag) drawn over and over while another thread processes and resets:
// every value a page reads of the processor is a relaxed atomic
// (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "OwnEffectKit.h"
#include "Overlap.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

class O2PagesThreads : public ::testing::TestWithParam<EffectDef const* (*)()> {};

TEST_P(O2PagesThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const& def = *GetParam()();
    std::unique_ptr<Dsp> dsp = def.make();
    dsp->prepare(48000);
    std::vector<float> values;
    for (ParamDef const& p : def.params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000;
    ctx.playing = true;
    dsp->set(values.data(), ctx);

    int const sections = def.pages.empty() ? 1 : static_cast<int>(def.pages.size());
    int draws = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l = noise(64, 1u + static_cast<std::uint32_t>(block)), r = l;
            if (block % 50 == 49)
                dsp->prepare(48000);  // a reset
            ctx.beat = block * 64 * 2.0 / 48000.0;
            dsp->set(values.data(), ctx);
            dsp->process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(def);
            canvas.view.section = draws++ % sections;
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
        });
}

INSTANTIATE_TEST_SUITE_P(Every, O2PagesThreads,
                         ::testing::Values(&orvl_effect_stock_ensemble, &orvl_effect_stock_multi_chorus,
                                           &orvl_effect_stock_flanger, &orvl_effect_stock_phaser,
                                           &orvl_effect_stock_freq_shift, &orvl_effect_stock_freq_shifter_classic,
                                           &orvl_effect_stock_pitch_shifter, &orvl_effect_stock_talk_box,
                                           &orvl_effect_stock_half_speed),
                         [](::testing::TestParamInfo<EffectDef const* (*)()> const& info) {
                             // The effect's id, stable from build to build, in the letters a test name takes.
                             std::string name = info.param()->id;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

}  // namespace
}  // namespace orvl::fx::test
