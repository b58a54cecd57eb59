#include <gtest/gtest.h>

#include <chrono>

#include "EntryLoopRig.h"

namespace orvl::test {
namespace {

// With no panel, keyboard or power key a pass still waits its 20 ms rather
// than spinning. Only the lower bound is a test: how much later a busy
// machine wakes the loop says nothing about the loop.
TEST_F(EntryLoop, WithNothingToWaitForAPassTakesTwentyMilliseconds) {
    auto const t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i)
        mainLoop->pass();
    double const ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 195.0);
}

}  // namespace
}  // namespace orvl::test
