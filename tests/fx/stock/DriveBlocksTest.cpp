// The O2 drive effects on empty and negative frame counts: the buffers stay
// as they were, and the next block sounds as if the empty one had not come
// (the Soft Clipper's meters stay finite). And their audio path allocates
// nothing while every value moves, cabinets crossfade, the Lo-Fi's synced
// LFO follows a playing song and the Soft Clipper runs all its switches. A
// reset at the same rate (the wrapper's, on the audio thread) allocates
// nothing and leaves each sounding as a fresh instance.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "AllocGuard.h"
#include "CleanReset.h"
#include "StockKit.h"
#include "fx/Entries.h"
#include "fx/stock/SoftClipper.h"

namespace orvl::fx::test {
namespace {

TEST(DriveBlocks, EmptyAndNegativeCountsTouchNothing) {
    EffectDef const* const defs[] = {orvl_effect_stock_amp_sim(),      orvl_effect_stock_diode_clip(),
                                     orvl_effect_stock_distortion(),   orvl_effect_stock_soft_clipper(),
                                     orvl_effect_stock_tube_drive(),   orvl_effect_stock_lofi()};
    std::vector<float> const in = noise(512, 31, 0.8f);
    for (EffectDef const* def : defs)
        for (int n : {0, -1, -300}) {
            SCOPED_TRACE(testing::Message() << def->id << " " << n);
            Fx plain(*def), poked(*def);
            std::vector<float> l = in, r = in;
            poked.dsp->process(l.data(), r.data(), n, poked.ctx);
            ASSERT_EQ(l, in);
            ASSERT_EQ(r, in);
            std::vector<float> a = in, ar = in, b = in, br = in;
            plain.process(a, ar);
            poked.process(b, br);
            ASSERT_EQ(a, b);
            ASSERT_EQ(ar, br);
            if (def == orvl_effect_stock_soft_clipper()) {
                auto& m = poked.as<StockSoftClipper>().meters;
                for (float v : {m.inLeft.read(), m.outLeft.read(), m.gr.read()})
                    EXPECT_TRUE(std::isfinite(v)) << v;
            }
        }
}

TEST(DriveBlocks, TheAudioPathAllocatesNothingWhileEverythingMoves) {
    EffectDef const* const defs[] = {orvl_effect_stock_amp_sim(),      orvl_effect_stock_diode_clip(),
                                     orvl_effect_stock_distortion(),   orvl_effect_stock_soft_clipper(),
                                     orvl_effect_stock_tube_drive(),   orvl_effect_stock_lofi()};
    for (EffectDef const* def : defs) {
        SCOPED_TRACE(def->id);
        Fx fx(*def, 48000.0f);
        fx.ctx.playing = true;
        std::vector<float> l = noise(64, 3, 0.9f), r = noise(64, 4, 0.9f);
        std::size_t allocations = 0;
        for (int block = 0; block < 200; ++block) {
            // Every value to one end or the other, a different mix each block.
            for (std::size_t i = 0; i < fx.values.size(); ++i)
                fx.values[i] = ((static_cast<std::size_t>(block) >> (i % 4)) + i) % 2 ? 1.0f : 0.2f;
            fx.ctx.beat = block * 64 * fx.ctx.bpm / 60.0 / 48000.0;
            orvl::test::AllocGuard guard;
            fx.apply();
            fx.process(l, r);
            allocations += guard.count();
        }
        EXPECT_EQ(allocations, 0u);
        for (float v : l)
            ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(DriveBlocks, AResetSoundsAsAFreshInstance) {
    // Values that keep state: the Amp Sim's drive and cabinet, the Lo-Fi
    // holding samples with its filters on, the Soft Clipper releasing under
    // its ceiling, the Distortion's antiderivatives over a bias.
    struct Case {
        EffectDef const* def;
        std::vector<std::pair<std::size_t, float>> values;
    } const cases[] = {
        {orvl_effect_stock_amp_sim(), {{0, 0.7f}, {9, 0.4f}}},
        {orvl_effect_stock_diode_clip(), {{1, 0.0f}}},
        {orvl_effect_stock_distortion(), {{0, 1.0f}, {4, 0.5f}}},
        {orvl_effect_stock_soft_clipper(), {{7, 1.0f}, {8, 1.0f}, {9, 1.0f}, {4, 1.0f}}},
        {orvl_effect_stock_tube_drive(), {{0, 0.8f}}},
        {orvl_effect_stock_lofi(), {{4, 0.3f}, {5, 1.0f}, {0, 0.4f}}},
    };
    for (float rate : {44100.0f, 96000.0f})
        for (Case const& c : cases)
            expectCleanReset(*c.def, rate, c.values);
}
}  // namespace
}  // namespace orvl::fx::test
