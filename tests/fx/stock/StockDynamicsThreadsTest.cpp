// Each dynamics page draws while its processor runs, resets (prepare on the
// audio thread, as the wrapper's reset does) and plays along a song
// position: everything a page reads of the processor is a relaxed atomic
// (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Conformance.h"
#include "OwnEffectKit.h"
#include "Overlap.h"

namespace orvl::fx::test {
namespace {

std::vector<std::string> dynamicsEntries() {
    return {"orvl_effect_stock_compressor", "orvl_effect_stock_bus_comp",     "orvl_effect_stock_comp_opto",
            "orvl_effect_stock_comp_vca",   "orvl_effect_stock_comp_vintage", "orvl_effect_stock_limiter",
            "orvl_effect_stock_maximizer",  "orvl_effect_stock_noise_gate",   "orvl_effect_stock_channel_strip",
            "orvl_effect_stock_transient",  "orvl_effect_stock_transient_shaper", "orvl_effect_stock_pumper"};
}

class StockDynamicsThreads : public ::testing::TestWithParam<std::string> {};

TEST_P(StockDynamicsThreads, ThePageDrawsWhileTheAudioRuns) {
    EffectDef const* def = entryDef(GetParam());
    ASSERT_NE(def, nullptr);
    std::unique_ptr<Dsp> dsp = def->make();
    dsp->prepare(48000.0f);
    std::vector<float> values;
    for (ParamDef const& p : def->params)
        values.push_back(p.def);
    Ctx ctx;
    ctx.sr = 48000.0f;
    dsp->set(values.data(), ctx);

    int const sections = def->pages.empty() ? 1 : static_cast<int>(def->pages.size());
    int draws = 0;
    drawWhileProcessing(
        [&](int block) {
            std::vector<float> l = noise(64, 1u + static_cast<std::uint32_t>(block)), r = l;
            if (block % 50 == 49)
                dsp->prepare(48000.0f);  // a reset
            ctx.playing = (block / 100) % 2 == 0;
            ctx.beat = block * 64 * ctx.bpm / 60.0 / ctx.sr;
            dsp->set(values.data(), ctx);
            dsp->process(l.data(), r.data(), 64, ctx);
        },
        [&] {
            PageCanvas canvas(*def);
            canvas.view.section = draws++ % sections;
            dsp->draw(canvas.view);
            EXPECT_FALSE(canvas.draws.empty());
        });
}

INSTANTIATE_TEST_SUITE_P(Every, StockDynamicsThreads, ::testing::ValuesIn(dynamicsEntries()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
}  // namespace orvl::fx::test
