// Every pattern of the O2 Filter Gate at 120 BPM, a bar each: the gate opens
// in the pattern's "x" steps and in no other. Too slow under emulation.

#include <gtest/gtest.h>

#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2FilterGate.h"

namespace orvl::fx::test {
namespace {

using G = StockFilterGate;

TEST(O2FilterGatePatterns, EachOpensOnlyItsSteps) {
    for (int p = 0; p < 32; ++p) {
        SCOPED_TRACE(G::kPatterns[p]);
        Fx fx(orvl_effect_stock_filter_gate());
        fx.set(G::kPattern, static_cast<float>(p) / 31.0f);
        G const& gate = fx.as<G>();
        bool rose[16]{};
        float before = 0.0f;
        std::vector<float> l(32, 0.5f), r(32, 0.5f);
        double const beatsPerFrame = 120.0 / 60.0 / 44100.0;
        for (std::size_t at = 0; at < 88200; at += 32) {
            for (std::size_t i = 0; i < 32; ++i) {
                Ctx const c = ctxAt(120, true, static_cast<double>(at + i) * beatsPerFrame);
                fx.dsp->process(l.data() + i, r.data() + i, 1, c);
                if (gate.gate() > before)
                    rose[gate.step()] = true;
                before = gate.gate();
            }
        }
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(rose[k], G::kPatterns[p][k] == 'x') << "step " << k + 1;
    }
}

}  // namespace
}  // namespace orvl::fx::test
