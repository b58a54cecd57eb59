// Filter pages draw while the audio runs: what a page reads of its processor
// (the live sweep frequency, the gate's display step) is a relaxed atomic,
// and ThreadSanitizer holds the test to it.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Overlap.h"
#include "StockKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

TEST(FilterPagesThreads, ThePageDrawsWhileTheAudioRuns) {
    for (EffectDef const* def : {&orvl_effect_stock_auto_wah(), &orvl_effect_stock_hp_sync(),
                                 orvl_effect_stock_lp_sweep(), &orvl_effect_stock_filter_gate()}) {
        SCOPED_TRACE(def->id);
        Fx fx(*def);
        fx.ctx = ctxAt(120, true, 0.0);
        fx.apply();
        std::vector<float> l(64), r(64);
        std::uint32_t seed = 1;
        Ctx c = fx.ctx;
        std::size_t drawn = 0;
        drawWhileProcessing(
            [&](int) {
                for (std::size_t i = 0; i < l.size(); ++i) {
                    seed = seed * 1664525u + 1013904223u;
                    l[i] = r[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                }
                fx.dsp->process(l.data(), r.data(), 64, c);
                c.beat = c.beatAt(64);
            },
            [&] {
                PageCanvas canvas(*def);
                fx.dsp->draw(canvas.view);
                drawn += canvas.draws.size();
            });
        EXPECT_GT(drawn, 0u);
    }
}

}  // namespace
}  // namespace orvl::fx::test
