// Every convolution instance with small weights against a naive
// double-precision convolution (the large ones: ConvInstancesNoEmuTest.cpp).
#include <gtest/gtest.h>

#include "ConvInstances.h"

namespace demucs::test {
namespace {

class ConvInstance : public testing::TestWithParam<Instance> {};

TEST_P(ConvInstance, MatchesTheNaiveConvolution) { sweep(GetParam(), 1); }

INSTANTIATE_TEST_SUITE_P(Light, ConvInstance, testing::ValuesIn(instances_where(true)), instance_name);

TEST(ConvInstances, TheTableHoldsEveryInstance) {
    int counts[4] = {};
    int v3 = 0;
    for (auto const& s : instances()) {
        ++counts[static_cast<int>(s.form)];
        v3 += s.v3;
    }
    EXPECT_EQ(counts[static_cast<int>(Form::conv2d)], 60);
    EXPECT_EQ(counts[static_cast<int>(Form::conv2d_tr)], 9);
    EXPECT_EQ(counts[static_cast<int>(Form::conv1d)] + counts[static_cast<int>(Form::conv1d_tr)], 61);
    EXPECT_EQ(v3, 29 + 2 + 29);
}

}  // namespace
}  // namespace demucs::test
