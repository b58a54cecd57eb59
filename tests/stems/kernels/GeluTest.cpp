// GELU with the rational erf: its digits, its saturation, special values,
// alignment, and its error against a double-precision erf.
#include "stems/kernels/Gelu.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unsupported/Eigen/SpecialFunctions>

#include "TestData.h"

namespace demucs {
namespace {

float gelu(float x) {
    gelu_inplace(&x, 1);
    return x;
}

std::string digits(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.8g", v);
    return text;
}

TEST(Gelu, GivesTheKnownValues) {
    struct Case {
        float x;
        char const* expected;
    };
    Case const cases[] = {
        {0.f, "0"}, {1.f, "0.84134471"}, {-1.f, "-0.15865529"}, {2.f, "1.9544997"}, {-3.f, "-0.0040495098"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(digits(gelu(c.x)), c.expected) << c.x;
}

TEST(Gelu, SaturatesToXAboveAndToNegativeZeroBelow) {
    // x * 0.70710677 reaches 4 at about 5.6568542.
    float const edge = 4.f / 0.70710677f;
    for (float x : {std::nextafter(edge, 100.f), 6.f, 10.f, 1e6f, 3e38f}) {
        ASSERT_GE(x * 0.70710677f, 4.f);
        EXPECT_EQ(gelu(x), x) << x;
        float const y = gelu(-x);
        EXPECT_EQ(y, 0.f) << -x;
        EXPECT_TRUE(std::signbit(y)) << -x;
    }
}

TEST(Gelu, PassesNanAndInfinities) {
    float const inf = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(std::isnan(gelu(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_EQ(gelu(inf), inf);
    EXPECT_TRUE(std::isnan(gelu(-inf)));  // 0 times -inf
    float none = 5.f;
    gelu_inplace(&none, 0);
    gelu_inplace(&none, -3);
    EXPECT_EQ(none, 5.f);
}

TEST(Gelu, AnUnalignedOddLengthBufferEqualsTheAlignedOne) {
    test::Random r(11);
    constexpr long kCount = 1027;
    alignas(64) static float aligned[kCount + 8];
    alignas(64) static float shifted[kCount + 8];
    for (long i = 0; i < kCount; ++i)
        aligned[i] = 6.f * r.next();
    for (long offset : {1, 2, 3, 5}) {
        std::memcpy(shifted + offset, aligned, sizeof(float) * kCount);
        float reference[kCount];
        std::memcpy(reference, aligned, sizeof reference);
        gelu_inplace(reference, kCount);
        gelu_inplace(shifted + offset, kCount);
        EXPECT_EQ(std::memcmp(shifted + offset, reference, sizeof reference), 0) << offset;
    }
}

// Ulps between a float and the exact value, measured in the spacing at the exact value.
double ulps(float got, double exact) {
    float const f = static_cast<float>(exact);
    double const spacing = std::nextafter(std::fabs(f), std::numeric_limits<float>::infinity()) - std::fabs(f);
    return std::fabs(got - exact) / spacing;
}

TEST(Gelu, StaysCloseToTheDoublePrecisionErfOverMinusEightToEight) {
    double worst_abs = 0, worst_abs_at = 0, worst_ulps = 0, worst_ulps_at = 0;
    for (int i = -8 * 1024; i <= 8 * 1024; ++i) {
        float const x = static_cast<float>(i) / 1024.f;
        float const got = gelu(x);
        // The same expression over Eigen's own erf, evaluated one element at a time (no packets).
        Eigen::Array<float, 1, 1> v;
        v(0) = x * 0.70710677f;
        float const eigen = (v.erf()(0) + 1.f) * (x * 0.5f);
        ASSERT_EQ(got, eigen) << x;
        double const exact = 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0)));
        double const err = std::fabs(got - exact);
        if (err > worst_abs) {
            worst_abs = err;
            worst_abs_at = x;
        }
        // Below 0, 1 + erf cancels and the relative error of a small result says little.
        if (x > 0.f && ulps(got, exact) > worst_ulps) {
            worst_ulps = ulps(got, exact);
            worst_ulps_at = x;
        }
    }
    std::printf("gelu over [-8, 8] step 1/1024: largest error %.3g at %g; above 0 at most %.1f ulp (at %g)\n",
                worst_abs, worst_abs_at, worst_ulps, worst_ulps_at);
    EXPECT_LE(worst_abs, 2e-6);
    EXPECT_LE(worst_ulps, 8.0);
}

}  // namespace
}  // namespace demucs
