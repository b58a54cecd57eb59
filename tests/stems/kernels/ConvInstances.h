#pragma once
// The instance sweep shared by the quick test program and the one that runs
// natively only: every instance against the naive convolution.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvCheck.h"

namespace demucs::test {

// Instances whose weights stay small enough for the emulated AArch64 run.
inline bool light(Instance const& s) { return s.weights() <= 600'000; }

inline std::vector<Instance> instances_where(bool want_light) {
    std::vector<Instance> v;
    for (auto const& s : instances())
        if (light(s) == want_light)
            v.push_back(s);
    return v;
}

inline std::string instance_name(testing::TestParamInfo<Instance> const& info) { return info.param.name(); }

// The small shapes at every pool size, and for a forward convolution with
// small weights a result of about 600 positions, so that its blocks are shared
// between threads (the cutting is the same for every instance; the emulation
// has one thread and leaves it out).
inline void sweep(Instance const& s, std::uint64_t seed) {
    for (auto const& shape : operand_shapes(s)) {
        SCOPED_TRACE("height " + std::to_string(shape.h) + " width " + std::to_string(shape.w));
        check_instance(s, shape, 1'000'000, seed++);
    }
    if (!is_tr(s) && light(s) && !orvl::test::underEmulation()) {
        SCOPED_TRACE("about 600 positions");
        check_instance(s, {300L * s.sh, 2}, 64, seed);
    }
}

}  // namespace demucs::test
