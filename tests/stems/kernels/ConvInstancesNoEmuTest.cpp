// Every convolution instance with large weights against a naive
// double-precision convolution; too slow for the emulated AArch64 run.
#include <gtest/gtest.h>

#include "ConvInstances.h"

namespace demucs::test {
namespace {

class ConvInstance : public testing::TestWithParam<Instance> {};

TEST_P(ConvInstance, MatchesTheNaiveConvolution) { sweep(GetParam(), 2); }

INSTANTIATE_TEST_SUITE_P(Heavy, ConvInstance, testing::ValuesIn(instances_where(false)), instance_name);

}  // namespace
}  // namespace demucs::test
