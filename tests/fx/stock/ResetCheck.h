#pragma once
// A reset of a stock effect at its own rate, as the wrapper does it on the
// audio thread (prepare, then set with the values it has), after 20000
// frames of noise: it must allocate nothing, and, where prepare clears all
// the sound depends on, the effect must then sound bit for bit as a fresh
// instance with the same values.

#include <gtest/gtest.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "AllocGuard.h"
#include "OwnEffectKit.h"

namespace orvl::fx::test {

inline void checkReset(EffectDef const& def, float rate, std::vector<std::pair<std::size_t, float>> const& values = {},
                       bool soundsFresh = true) {
    SCOPED_TRACE(::testing::Message() << def.id << " at " << rate);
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
        used.dsp->prepare(rate);
        used.apply();
        allocations = guard.count();
    }
    EXPECT_EQ(allocations, 0u);
    if (!soundsFresh)
        return;
    std::vector<float> a = noise(6000, 3), b = noise(6000, 4), a2 = a, b2 = b;
    used.process(a, b);
    fresh.process(a2, b2);
    EXPECT_EQ(a, a2);
    EXPECT_EQ(b, b2);
}

}  // namespace orvl::fx::test
