// The O2 shifter's oscillator over ten minutes of blocks: one complex turn
// a frame and one renormalisation a block keep its length at 1. Too slow
// under emulation.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "OwnEffectKit.h"
#include "fx/Entries.h"
#include "fx/stock/O2FreqShift.h"

namespace orvl::fx::test {
namespace {

TEST(O2FreqShiftNoEmu, TheRotorKeepsItsLengthForTenMinutes) {
    for (float freq : {0.25f, 0.8f, 1.0f}) {
        Fx fx(*orvl_effect_stock_freq_shift());
        fx.set(1, freq);
        std::vector<float> l(4096, 0.0f), r(4096, 0.0f);
        long const blocks = static_cast<long>(std::ceil(600.0 * 44100.0 / 4096.0));
        float worst = 0.0f;
        for (long b = 0; b < blocks; ++b) {
            fx.process(l, r);
            worst = std::max(worst, std::fabs(fx.as<StockFreqShift>().rotorLength() - 1.0f));
        }
        EXPECT_LT(worst, 1e-4f) << freq;
    }
}

}  // namespace
}  // namespace orvl::fx::test
