// A Classic equaliser heard end to end: a pad's impulse through an insert of
// Classic PEQ 4-Band with GAIN1 at its top, rendered by the pad flatten,
// comes out 18 dB up at the band's 220 Hz and untouched far from it.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "StockPad.h"
#include "fx/Entries.h"

namespace orvl {
namespace {

double levelAt(std::vector<float> const& h, double hz, double rate) {
    std::complex<double> sum = 0.0;
    for (std::size_t n = 0; n < h.size(); ++n)
        sum += static_cast<double>(h[n]) * std::polar(1.0, -2.0 * 3.141592653589793 * hz * static_cast<double>(n) / rate);
    return 20.0 * std::log10(std::abs(sum));
}

TEST(FilterStockPad, APeqBandLiftsThePadsHit) {
    test::StockPadRender const dry = test::flattenStockPad("", {}, 44100, 0.3);
    ASSERT_TRUE(dry.ok);
    test::StockPadRender const wet = test::flattenStockPad(orvl_effect_stock_peq4()->id, {{8, 1.0}}, 44100, 0.3);
    ASSERT_TRUE(wet.ok);
    ASSERT_EQ(wet.l.size(), dry.l.size());
    struct Case {
        double hz, db;
    } const cases[] = {{220, 18.0}, {15000, 0.0}};
    for (Case const& c : cases) {
        EXPECT_NEAR(levelAt(wet.l, c.hz, 44100) - levelAt(dry.l, c.hz, 44100), c.db, c.db > 0 ? 0.05 : 0.3) << c.hz;
        EXPECT_NEAR(levelAt(wet.r, c.hz, 44100) - levelAt(dry.r, c.hz, 44100), c.db, c.db > 0 ? 0.05 : 0.3) << c.hz;
    }
}

}  // namespace
}  // namespace orvl
