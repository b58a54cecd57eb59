// The network's long shapes through their instances: the time encoders'
// segment lengths and the first time decoder, against the naive convolution
// at sampled positions. Too slow for the emulated AArch64 run.
#include <string>

#include <gtest/gtest.h>

#include "ConvCheck.h"

namespace demucs::test {
namespace {

Instance const& find(std::string const& name) {
    for (auto const& s : instances())
        if (s.name() == name)
            return s;
    ADD_FAILURE() << "no instance " << name;
    return instances().front();
}

TEST(ConvShapes, TheTimeEncodersTakeASegmentTo85995ThenRoundUp) {
    // Every encoder of the time branch has kernel 8, stride 4 and padding 2;
    // rounding down would give 21498, 5374 and 1343 after the first step.
    struct Case {
        long length, expected;
    };
    Case const cases[] = {{343980, 85995}, {85995, 21499}, {21499, 5375}, {5375, 1344}};
    auto const& s = find("conv1d_gelu_2_48_k8x1_s4_p2x0_d1");
    for (auto const& c : cases) {
        SCOPED_TRACE(c.length);
        ASSERT_EQ(expected_h(s, c.length), c.expected);
        check_instance(s, {c.length, 1}, 64, 40);
    }
}

TEST(ConvShapes, TheFirstTimeDecoderGives5380Positions) {
    auto const& s = find("conv1d_tr_gelu_384_192_k8x1_s4_p0x0_d1");
    ASSERT_EQ(expected_h(s, 1344), 5380);
    check_instance(s, {1344, 1}, 64, 41);
}

}  // namespace
}  // namespace demucs::test
