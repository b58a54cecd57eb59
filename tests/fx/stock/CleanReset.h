#pragma once
// A reset at the activation's rate (the wrapper's, on the audio thread):
// after the effect heard noise it allocates nothing, and (unless the effect
// keeps some state across a reset on purpose) the effect then sounds as a
// fresh instance prepared with the same values, with nothing of what it
// heard before.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "AllocGuard.h"
#include "OwnEffectKit.h"

namespace orvl::fx::test {

inline void expectCleanReset(EffectDef const& def, float rate,
                             std::vector<std::pair<std::size_t, float>> const& values = {}, bool soundsFresh = true) {
    SCOPED_TRACE(def.id);
    SCOPED_TRACE(rate);
    Fx used(def, rate), fresh(def, rate);
    for (auto const& [index, value] : values) {
        used.set(index, value);
        fresh.set(index, value);
    }
    std::vector<float> l = noise(20000, 1), r = noise(20000, 2);
    used.process(l, r);
    std::size_t allocations = 0;
    {
        orvl::test::AllocGuard guard;
        used.dsp->reset();
        used.apply();
        allocations = guard.count();
    }
    EXPECT_EQ(allocations, 0u);
    if (!soundsFresh)
        return;
    fresh.dsp->prepare(rate);  // prepared with the values, as the used one is
    fresh.apply();
    std::vector<float> a = noise(6000, 3), b = noise(6000, 4), a2 = a, b2 = b;
    used.process(a, b);
    fresh.process(a2, b2);
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
}

}  // namespace orvl::fx::test
