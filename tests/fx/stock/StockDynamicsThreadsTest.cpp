// Each dynamics page draws while its processor runs, resets (prepare on the
// audio thread, as the wrapper's reset does) and plays along a song
// position: everything a page reads of the processor is a relaxed atomic
// (ThreadSanitizer holds the test to it).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Conformance.h"
#include "OwnEffectKit.h"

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

    std::atomic<bool> started{false}, done{false};
    std::atomic<int> drawsWhileRunning{0};
    std::thread audio([&] {
        std::vector<float> l(64), r(64);
        std::uint32_t seed = 1;
        for (int block = 0; block < 200 || drawsWhileRunning.load() < 20; ++block) {
            for (std::size_t i = 0; i < l.size(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                l[i] = r[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
            }
            if (block % 50 == 49)
                dsp->prepare(48000.0f);  // a reset
            ctx.playing = (block / 100) % 2 == 0;
            ctx.beat = block * 64 * ctx.bpm / 60.0 / ctx.sr;
            dsp->set(values.data(), ctx);
            dsp->process(l.data(), r.data(), 64, ctx);
            started = true;
        }
        done = true;
    });
    int const sections = def->pages.empty() ? 1 : static_cast<int>(def->pages.size());
    int draws = 0;
    while (!done.load()) {
        bool const running = started.load();
        PageCanvas canvas(*def);
        canvas.view.section = draws++ % sections;
        dsp->draw(canvas.view);
        EXPECT_FALSE(canvas.draws.empty());
        if (running)
            drawsWhileRunning.fetch_add(1);
    }
    audio.join();
}

INSTANTIATE_TEST_SUITE_P(Every, StockDynamicsThreads, ::testing::ValuesIn(dynamicsEntries()),
                         [](::testing::TestParamInfo<std::string> const& info) { return info.param; });

}  // namespace
}  // namespace orvl::fx::test
