// What all nineteen Classic effects owe beyond the shared conformance run:
// silence in gives exact silence out, and a set that changes no step keeps
// every filter and state as it was.

#include <gtest/gtest.h>

#include <vector>

#include "StockKit.h"
#include "fx/Entries.h"

namespace orvl::fx::test {
namespace {

// Two tests walk one list of effect definitions, so an entry added here is covered by both. The
// silence test renders zeros through runPlugin with the parameter lists that all() builds. The
// state test drives two Fx instances of the same effect by hand, because it has to apply values to
// one of them between two blocks. Both compare whole buffers exactly, without a tolerance.
std::vector<EffectDef const*> classics() {
    return {
        orvl_effect_stock_autopan(),       orvl_effect_stock_autopan_sync(),     orvl_effect_stock_chorus2(),
        orvl_effect_stock_chorus4(),       orvl_effect_stock_decimator_classic(), orvl_effect_stock_dist_amp(),
        orvl_effect_stock_dist_custom(),   orvl_effect_stock_dist_fuzz(),        orvl_effect_stock_dist_grimey(),
        orvl_effect_stock_dist_overdrive(), orvl_effect_stock_flanger2(),        orvl_effect_stock_flanger_classic(),
        orvl_effect_stock_flanger_sync(),  orvl_effect_stock_phaser1(),          orvl_effect_stock_phaser2(),
        orvl_effect_stock_phaser_sync(),   orvl_effect_stock_resampler(),        orvl_effect_stock_tremolo(),
        orvl_effect_stock_tremolo_sync(),
    };
}

Values all(EffectDef const& def, float v) {
    Values out;
    for (std::size_t i = 0; i < def.params.size(); ++i)
        out.emplace_back(static_cast<std::uint32_t>(i), v);
    return out;
}

TEST(ClassicStock, SilenceStaysSilent) {
    std::vector<float> const zero(3000, 0.0f);
    for (EffectDef const* def : classics()) {
        // The empty list passes no overrides; the others put every parameter at its lower end, at
        // its upper end and at 0.37.
        for (Values const& values : {Values{}, all(*def, 0.0f), all(*def, 1.0f), all(*def, 0.37f)}) {
            for (double rate : {44100.0, 48000.0}) {
                Rendered const y = runPlugin(*def, values, zero, zero, rate);
                EXPECT_EQ(y.l, zero) << def->id << " at " << rate;
                EXPECT_EQ(y.r, zero) << def->id << " at " << rate;
            }
        }
    }
}

TEST(ClassicStock, ASetOfTheSameStepsKeepsTheState) {
    std::vector<float> const l = noise(1500, 51, 1.5f), r = noise(1500, 52, 1.5f);
    for (EffectDef const* def : classics()) {
        SCOPED_TRACE(def->id);
        // Both instances process the same first 700 frames, so a difference afterwards can only
        // come from the extra apply calls.
        Fx plain(*def), again(*def);
        std::vector<float> al(l.begin(), l.begin() + 700), ar(r.begin(), r.begin() + 700);
        std::vector<float> bl = al, br = ar;
        plain.process(al, ar);
        again.process(bl, br);
        // The same values, then values that stay within their steps.
        again.apply();
        // Values below 0.5 move up and the others down, so 0 becomes 0.0001, 1 becomes 0.9999 and
        // none leaves the range 0 to 1.
        for (std::size_t i = 0; i < again.values.size(); ++i)
            again.values[i] += again.values[i] < 0.5f ? 1e-4f : -1e-4f;
        again.apply();
        std::vector<float> cl(l.begin() + 700, l.end()), cr(r.begin() + 700, r.end());
        std::vector<float> dl = cl, dr = cr;
        plain.process(cl, cr);
        again.process(dl, dr);
        EXPECT_EQ(cl, dl);
        EXPECT_EQ(cr, dr);
    }
}

}  // namespace
}  // namespace orvl::fx::test
