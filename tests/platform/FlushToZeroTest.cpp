/*
 * Checks that a scope object makes denormal results flush to zero, that scopes nest, and that the
 * earlier mode returns when the outermost one ends.
 */
#include "platform/FlushToZero.h"

#include <gtest/gtest.h>

#include <cfloat>

namespace {

// Kept out of the optimiser's reach so the product is computed at run time.
float volatile gTiny = FLT_MIN;
float volatile gHalf = 0.5f;

TEST(FlushToZero, FlushesInsideAndRestoresAfter) {
    ASSERT_FALSE(orvl::ScopedFlushToZero::active());
    // FLT_MIN is the smallest normal float, so half of it can only be held as a denormal.
    EXPECT_NE(gTiny * gHalf, 0.0f) << "denormals are kept by default";
    {
        orvl::ScopedFlushToZero ftz;
        EXPECT_TRUE(orvl::ScopedFlushToZero::active());
        EXPECT_EQ(gTiny * gHalf, 0.0f);
        {
            orvl::ScopedFlushToZero nested;
            EXPECT_EQ(gTiny * gHalf, 0.0f);
        }
        EXPECT_TRUE(orvl::ScopedFlushToZero::active()) << "an inner scope leaves the outer one in force";
    }
    EXPECT_FALSE(orvl::ScopedFlushToZero::active());
    EXPECT_NE(gTiny * gHalf, 0.0f);
}

}  // namespace
