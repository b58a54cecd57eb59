#pragma once
// Test-only comparison of two whole projects. The model compares floats as
// numbers (so -0 equals 0 and a NaN equals nothing); this one compares them
// bit for bit and names the first member that differs, e.g.
// "programs[2].pads[5].layers[0].gain: 1 vs 0.5".

#include <gtest/gtest.h>

#include "model/AudioPool.h"
#include "model/Project.h"

namespace orvl::test {

::testing::AssertionResult sameProject(Project const& a, Project const& b);
::testing::AssertionResult sameSequence(Sequence const& a, Sequence const& b);
::testing::AssertionResult sameProgram(Program const& a, Program const& b);
// Same audio objects under the same ids, the reserved temporary ids left out.
::testing::AssertionResult samePoolEntries(AudioPool const& a, AudioPool const& b);

}  // namespace orvl::test
