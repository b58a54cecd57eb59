// The O2 drive effects' pages as the screen draws them, through the screen
// extension onto the screen's own canvas (theme 0, bundled fonts): the Amp
// Sim on a cabinet, the Diode Clip's band, the Distortion's two curves, the
// Soft Clipper with the ceiling mark, the Tube Drive, and both Lo-Fi screens.

#include <gtest/gtest.h>

#include "StockGoldens.h"
#include "fx/Entries.h"

namespace orvl::test {
namespace {

using DrivePageGolden = StockGoldens;

TEST_F(DrivePageGolden, OnePerLayout) {
    expectGoldenPages({
        {"drive-amp-sim", orvl_effect_stock_amp_sim(), {{9, 0.3}, {0, 0.7}, {4, 0.6}}, 0, 9, false},
        {"drive-diode-clip", orvl_effect_stock_diode_clip(), {{2, 0.1}, {3, 0.3}, {7, 0.8}}, 0, 2, false},
        {"drive-distortion", orvl_effect_stock_distortion(), {{0, 0.5}, {2, 0.4}, {4, 0.6}, {7, 1.0}}, 0, 4, true},
        {"drive-soft-clipper", orvl_effect_stock_soft_clipper(), {{0, 0.7}, {9, 1.0}, {5, 1.0}}, 0, 0, false},
        {"drive-tube-drive", orvl_effect_stock_tube_drive(), {{0, 0.4}, {1, 0.8}}, 0, 1, false},
        {"drive-lofi", orvl_effect_stock_lofi(), {{0, 0.2}, {4, 0.55}, {2, 0.4}}, 0, 0, false},
        {"drive-lofi-lfo-env", orvl_effect_stock_lofi(), {{10, 0.5}, {11, 0.8}, {14, 0.2}}, 2, 10, false},
    });
}

}  // namespace
}  // namespace orvl::test
