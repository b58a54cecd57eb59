// O2 modulation pages as the screen draws them (theme 0, bundled fonts):
// the phaser's response curves and fields, the talk box's formant curve and
// its LFO page, and the half speed's loop strip with its six fields.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using O2PageGolden = StockGoldens;

TEST_F(O2PageGolden, PhaserTalkBoxAndHalfSpeed) {
    expectGoldenPages({
        {"o2-phaser", orvl_effect_stock_phaser(), {{1, 0.8}, {2, 0.6}, {3, 0.75}}, 0, 5, false},
        {"o2-talk-box", orvl_effect_stock_talk_box(), {{0, 0.45}, {1, 0.6}}, 0, 0, true},
        {"o2-talk-box-lfo", orvl_effect_stock_talk_box(), {{4, 0.8}, {5, 0.8}, {2, 1.0}}, 1, 3, false},
        {"o2-half-speed", orvl_effect_stock_half_speed(), {{1, 9.0 / 14}, {2, 1.0}, {6, 0.3}}, 0, 9, false},
    });
}

}  // namespace
}  // namespace orvl::test
