// The Demucs v4 layers that are no convolutions, the residual branch and the
// frequency layers' shapes, on small shapes against loops written out here
// in double precision.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "stems/DemucsDConv.h"
#include "stems/DemucsLayers.h"
#include "stems/DemucsNorms.h"
#include "stems/kernels/MachineCodes.h"
#include "stems/kernels/PoolProbe.h"
#include "stems/kernels/TestData.h"

namespace demucs {
namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using Tensor1 = Eigen::Tensor<float, 1>;

// The exact error-function form in double precision, the yardstick for the kernels' GELU. At x = 1
// it gives 0.5 (1 + 0.6827) = 0.8413; a kernel's own approximation has to come within the
// tolerance of the test that compares it.
double gelu(double x) { return 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0))); }
double sigmoid(double x) { return 1.0 / (1.0 + std::exp(-x)); }

// Largest difference over the reference's largest magnitude.
double relative(Tensor3 const& ours, Tensor3 const& theirs) {
    EXPECT_EQ(ours.dimensions(), theirs.dimensions());
    double worst = 0, peak = 0;
    for (long i = 0; i < theirs.size(); ++i) {
        worst = std::max(worst, std::abs(static_cast<double>(ours.data()[i]) - theirs.data()[i]));
        peak = std::max(peak, std::abs(static_cast<double>(theirs.data()[i])));
    }
    // An all-zero reference has no magnitude to divide by, so the plain difference is returned
    // instead of a NaN, and a tolerance check still means something.
    return peak > 0 ? worst / peak : worst;
}

// Reference for the group norm: each row is cut into runs of per = c / groups neighbouring
// channels, and each run is normalised by the mean and variance of its own per * t values. With 16
// channels in 4 groups, group 1 covers channels 4 to 7. The groups have to divide the channels, or
// the last channels of y are left unwritten.
Tensor3 groupNormLoop(Tensor3 const& x, Tensor1 const& w, Tensor1 const& b, int groups, bool withGelu) {
    long const n = x.dimension(0), c = x.dimension(1), t = x.dimension(2), per = c / groups;
    Tensor3 y(x.dimensions());
    for (long r = 0; r < n; ++r)
        for (long g = 0; g < groups; ++g) {
            double sum = 0, ssd = 0;
            for (long ch = g * per; ch < (g + 1) * per; ++ch)
                for (long s = 0; s < t; ++s)
                    sum += x(r, ch, s);
            double const mean = sum / static_cast<double>(per * t);
            for (long ch = g * per; ch < (g + 1) * per; ++ch)
                for (long s = 0; s < t; ++s)
                    ssd += (x(r, ch, s) - mean) * (x(r, ch, s) - mean);
            // The divisor is the count less one, and the epsilon is added to the variance inside
            // the root. It is fixed at 1e-5 here, so callers have to hand the kernel the same
            // value. A group needs at least two values, or this is 0 / 0.
            double const inv = 1.0 / std::sqrt(ssd / static_cast<double>(per * t - 1) + 1e-5);
            for (long ch = g * per; ch < (g + 1) * per; ++ch)
                for (long s = 0; s < t; ++s) {
                    // Weight and bias go by channel, not by group: the channels of one group share
                    // the mean and the spread but are scaled and shifted each on its own.
                    double const v = (x(r, ch, s) - mean) * inv * w(ch) + b(ch);
                    // GELU comes after the scale and shift, as in the fused kernel, and the value
                    // is rounded to float only here, so the reference carries a single rounding.
                    y(r, ch, s) = static_cast<float>(withGelu ? gelu(v) : v);
                }
        }
    return y;
}

// Runs both entry points, plain and fused with GELU, over one and several rows, one and several
// groups, and several pool sizes. The result has to stay within 2e-6 of the reference's peak
// however the work is divided.
TEST(DemucsNorms, GroupNormAgainstItsLoop) {
    struct Case {
        long n, c, t;
        int groups;
        bool gelu;
        int threads;
    } const cases[] = {
        {1, 48, 40, 1, false, 1}, {1, 48, 40, 1, true, 3},  {5, 6, 7, 1, true, 4},
        {3, 16, 9, 4, false, 2},  {2, 8, 3, 2, false, 8}, {512 / 64, 6, 336 / 16, 1, true, 3},
        {1, 16, 9, 4, false, 2},  {1, 96, 1500, 4, false, 3},
    };
    test::Random r(3);
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << k.n << "x" << k.c << "x" << k.t << " groups " << k.groups);
        test::use_pool(k.threads);
        Tensor3 const x = test::random3(r, k.n, k.c, k.t);
        Tensor1 w = test::random1(r, k.c), b = test::random1(r, k.c);
        // The fused form takes no group count and works as one group, so the reference is given 1
        // group whenever GELU is on. A case with GELU and more groups would not test those groups.
        Tensor3 const y = k.gelu ? group_norm_fused_gelu(x, w, b, 1e-5f) : group_norm(x, w, b, k.groups, 1e-5f);
        EXPECT_LE(relative(y, groupNormLoop(x, w, b, k.gelu ? 1 : k.groups, k.gelu)), 2e-6);
    }
}

// Normalises the same row once alone and once as row 0 of two, then compares the results value by
// value. The largest case, 12 channels by 70000 steps, puts 840000 values into one group, where a
// different order of summing would show in the last bits.
TEST(DemucsNorms, ARowAloneGetsTheBitsItGetsAmongOthers) {
    // One row takes a loop of its own; the rows' loop gives each row the same sums.
    struct Case {
        long c, t;
        int groups;
        bool gelu;
        int threads;
    } const cases[] = {{48, 40, 1, true, 1}, {16, 9, 4, false, 2}, {96, 1500, 4, false, 3}, {12, 70000, 1, true, 3}};
    test::Random r(4);
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << k.c << "x" << k.t << " groups " << k.groups);
        test::use_pool(k.threads);
        Tensor3 const one = test::random3(r, 1, k.c, k.t);
        Tensor3 two(2, k.c, k.t);
        for (long ch = 0; ch < k.c; ++ch)
            for (long s = 0; s < k.t; ++s) {
                two(0, ch, s) = one(0, ch, s);
                // The neighbour is the row mirrored about 1.5: it has the same spread but another
                // mean, so a sum that mixed the two rows would move row 0.
                two(1, ch, s) = 3.0f - one(0, ch, s);
            }
        Tensor1 const w = test::random1(r, k.c), b = test::random1(r, k.c);
        Tensor3 const alone = group_norm_core(one, w, b, k.groups, k.gelu, 1e-5f);
        Tensor3 const among = group_norm_core(two, w, b, k.groups, k.gelu, 1e-5f);
        // Differences are counted and checked once, so a broken kernel gives one failure line and
        // not one for each of up to 840000 values. A NaN is unequal even to itself and is counted
        // too.
        long unequal = 0;
        for (long ch = 0; ch < k.c; ++ch)
            for (long s = 0; s < k.t; ++s)
                unequal += alone(0, ch, s) != among(0, ch, s);
        EXPECT_EQ(unequal, 0);
    }
}

TEST(DemucsNorms, GroupNormDividesByTheCountLessOne) {
    // One group over (1, 2, 2) holding 1, 2, 3, 4: mean 2.5, variance 5/3.
    test::use_pool(1);
    Tensor3 x(1, 2, 2);
    // The braces nest as row, channel, step: channel 0 holds 1 and 3, channel 1 holds 2 and 4. So
    // y(0, 0, 0) comes from the 1 and y(0, 1, 1) from the 4, at 1.5 below and above the mean.
    x.setValues({{{1.0f, 3.0f}, {2.0f, 4.0f}}});
    Tensor1 w(2), b(2);
    w.setConstant(1.0f);
    b.setZero();
    Tensor3 const y = group_norm(x, w, b, 1, 1e-5f);
    // The squared distances 2.25 + 0.25 + 0.25 + 2.25 add up to 5. Over 3 they give a factor of
    // about 0.775; over 4 it would be 0.894, far outside the tolerance of the checks below.
    float const inv = 1.0f / std::sqrt(5.0f / 3.0f + 1e-5f);
    EXPECT_FLOAT_EQ(y(0, 0, 0), -1.5f * inv);
    EXPECT_FLOAT_EQ(y(0, 1, 1), 1.5f * inv);
    // The variance helper is handed the mean and returns the variance without the epsilon, which
    // the norm adds afterwards.
    EXPECT_FLOAT_EQ(calculate_variance(x, 2.5f), 5.0f / 3.0f);
}

TEST(DemucsNorms, EachRowIsNormalisedOnItsOwn) {
    test::use_pool(2);
    test::Random r(5);
    Tensor3 x = test::random3(r, 4, 6, 5);
    // Row 2 far away in level and scale: the other rows' results do not move.
    Tensor3 moved = x;
    // Row 2 gets another mean and 30 times the spread. If rows shared any sum, rows 0, 1 and 3
    // would change, and those are compared for exact equality.
    for (long c = 0; c < 6; ++c)
        for (long t = 0; t < 5; ++t)
            moved(2, c, t) = 100.0f + 30.0f * x(2, c, t);
    Tensor1 w = test::random1(r, 6), b = test::random1(r, 6);
    Tensor3 const a = group_norm(x, w, b, 1, 1e-5f), c = group_norm(moved, w, b, 1, 1e-5f);
    for (long row : {0L, 1L, 3L})
        for (long ch = 0; ch < 6; ++ch)
            for (long t = 0; t < 5; ++t)
                EXPECT_EQ(a(row, ch, t), c(row, ch, t));
    // This row is only near its old result: its variance is 900 times larger, so the unchanged
    // epsilon weighs 900 times less, and the new values round differently.
    EXPECT_NEAR(a(2, 3, 1), c(2, 3, 1), 1e-4f) << "and a row's own shift and scale drop out";
}

// The gated unit multiplies the first half of a dimension by the sigmoid of the second half. It is
// tried along each of the three dimensions, since the layout in memory makes each a different walk
// through the data.
TEST(DemucsNorms, GluHalvesItsDimension) {
    test::use_pool(3);
    test::Random r(7);
    Tensor3 const x = test::random3(r, 4, 6, 8);
    for (int dim : {0, 1, 2}) {
        Tensor3 const y = glu(x, dim);
        Eigen::array<long, 3> half{4, 6, 8};
        half[static_cast<std::size_t>(dim)] /= 2;
        ASSERT_EQ(y.dimensions(), half) << dim;
        double worst = 0;
        for (long i = 0; i < half[0]; ++i)
            for (long j = 0; j < half[1]; ++j)
                for (long k = 0; k < half[2]; ++k) {
                    Eigen::array<long, 3> second{i, j, k};
                    // The gate of an element lies half a dimension further on. Along dimension 1
                    // of size 6, element (1, 2, 3) is gated by (1, 5, 3), and the other two
                    // indices stay.
                    second[static_cast<std::size_t>(dim)] += half[static_cast<std::size_t>(dim)];
                    double const expected = x(i, j, k) * sigmoid(x(second));
                    worst = std::max(worst, std::abs(y(i, j, k) - expected));
                }
        EXPECT_LE(worst, 1e-6) << dim;
    }
}

TEST(DemucsNorms, TheNormAndGluInOnePassGiveTheBitsOfTheTwoApart) {
    // One row takes its own loop, in runs of steps; more rows a step at a time.
    struct Case {
        long rows, channels, steps;
        int threads;
    } const cases[] = {{1, 96, 1000, 1}, {1, 96, 1000, 3}, {1, 12, 3000, 4}, {5, 24, 37, 1}, {5, 24, 37, 3},
                       {3, 8, 2, 4}};
    test::Random r(12);
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << "x" << k.channels << "x" << k.steps << " on " << k.threads);
        test::use_pool(k.threads);
        Tensor3 const x = test::random3(r, k.rows, k.channels, k.steps);
        Tensor1 const w = test::random1(r, k.channels), b = test::random1(r, k.channels);
        // The scale and the tensor added to have half the channels, since the GLU folds the upper
        // half into the lower.
        Tensor1 const scale = test::random1(r, k.channels / 2);
        Tensor3 const res = test::random3(r, k.rows, k.channels / 2, k.steps);

        // The long way round: normalise a copy in place without GELU, then add the scaled GLU of
        // it to a copy of res. Both ways start from equal copies of res because both add to what
        // is already there.
        Tensor3 normed = x, apart = res;
        group_norm_inplace(normed, w, b, 1, false, 1e-5f);
        add_scaled_glu(normed, scale, apart);
        Tensor3 input = x, together = res;
        group_norm_glu_add(cview(input), w, b, 1e-5f, scale, view(together));

        // Besides the equal results, this checks that the fused call leaves its input alone. The
        // two-step way overwrites its tensor, so a caller who relies on the fused form keeping x
        // needs this to hold.
        long unequal = 0, touched = 0;
        for (long i = 0; i < res.size(); ++i)
            unequal += apart.data()[i] != together.data()[i];
        for (long i = 0; i < x.size(); ++i)
            touched += input.data()[i] != x.data()[i];
        EXPECT_EQ(unequal, 0);
        EXPECT_EQ(touched, 0);
    }
    // Five channels cannot be split into value and gate. The fused form throws here, while the
    // plain glu ends the process, as its death test shows.
    Tensor3 const odd = test::random3(r, 1, 5, 3);
    Tensor1 const w = test::random1(r, 5), b = test::random1(r, 5), scale = test::random1(r, 2);
    Tensor3 out = test::random3(r, 1, 2, 3);
    EXPECT_THROW(group_norm_glu_add(cview(odd), w, b, 1e-5f, scale, view(out)), std::invalid_argument);
}

// Runs three kernels under each machine code and holds the results against those of the portable
// one. The channel counts are even because the fused norm and GLU runs in each case; that one
// works as a single group whatever the case's group count.
TEST(DemucsNorms, EveryMachineCodeGivesThePortableBits) {
    // The norms' loops are built for each machine code: the rows' and the
    // one-row forms, with GELU, a layer norm and the norm fused with the GLU.
    struct Case {
        long rows, channels, steps;
        int groups;
        bool gelu;
    } const cases[] = {{5, 6, 7, 1, true}, {3, 16, 9, 4, false}, {1, 48, 40, 1, true}, {1, 96, 301, 4, false},
                       {37, 12, 3, 1, false}};
    test::Random r(13);
    test::use_pool(3);
    for (Case const& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << "x" << k.channels << "x" << k.steps << " groups " << k.groups);
        Tensor3 const x = test::random3(r, k.rows, k.channels, k.steps);
        Tensor1 const w = test::random1(r, k.channels), b = test::random1(r, k.channels);
        // The layer norm works along the last dimension, so its weight and bias have one entry per
        // step and not per channel.
        Tensor1 const wl = test::random1(r, k.steps), bl = test::random1(r, k.steps);
        Tensor1 const scale = test::random1(r, k.channels / 2);
        Tensor3 const res = test::random3(r, k.rows, k.channels / 2, k.steps);
        std::vector<Tensor3> portable;
        test::for_each_machine_code([&](std::string const& code) {
            // A fresh copy for each machine code, since the call adds into it; reusing one tensor
            // would pile up the results of the earlier codes.
            Tensor3 fused = res;
            group_norm_glu_add(cview(x), w, b, 1e-5f, scale, view(fused));
            std::vector<Tensor3> const got = {group_norm_core(x, w, b, k.groups, k.gelu, 1e-5f),
                                              layer_norm(x, wl, bl, 1e-5f), fused};
            // The portable results are the reference for the codes that follow, so this name has
            // to be handed in first. Otherwise the loop below would index an empty vector.
            if (code == "portable") {
                portable = got;
                return;
            }
            // The comparison is byte by byte, so a zero of the other sign counts as a difference,
            // which == on floats would let pass.
            for (std::size_t n = 0; n < got.size(); ++n)
                EXPECT_EQ(std::memcmp(got[n].data(), portable[n].data(), sizeof(float) * got[n].size()), 0) << n;
        });
    }
}

// The check ends the process with code 1, so it has to run as a death test in a child process.
// Only the shape matters; the values of x are never set.
TEST(DemucsNormsDeathTest, GluRefusesAnOddDimension) {
    Tensor3 const x(2, 7, 3);
    EXPECT_EXIT(glu(x, 1), ::testing::ExitedWithCode(1), "Dimension size must be evenly divisible by 2");
}

TEST(DemucsNorms, LayerNormAndScaleAgainstTheirLoops) {
    test::Random r(9);
    Tensor3 const x = test::random3(r, 2, 5, 12);
    Tensor1 const w = test::random1(r, 12), b = test::random1(r, 12);
    Tensor3 const y = layer_norm(x, w, b, 1e-5f);
    Tensor3 expected(x.dimensions());
    for (long i = 0; i < 2; ++i)
        for (long l = 0; l < 5; ++l) {
            // Mean and spread are taken anew for each (i, l) over its 12 values, so one position
            // does not affect another.
            double sum = 0, ssd = 0;
            for (long c = 0; c < 12; ++c)
                sum += x(i, l, c);
            double const mean = sum / 12;
            for (long c = 0; c < 12; ++c)
                ssd += (x(i, l, c) - mean) * (x(i, l, c) - mean);
            for (long c = 0; c < 12; ++c)  // C - 1, not C
                expected(i, l, c) = static_cast<float>((x(i, l, c) - mean) / std::sqrt(ssd / 11 + 1e-5) * w(c) + b(c));
        }
    EXPECT_LE(relative(y, expected), 1e-6);

    // The same 120 values seen as 12 channels of 5 steps, because the layer scale has one factor
    // per channel in dimension 1. It is a single float product, so the check can ask for equality.
    Tensor3 const channels = x.reshape(Eigen::array<long, 3>{2, 12, 5});
    Tensor3 const s = layer_scale(channels, w);
    for (long c = 0; c < 12; ++c)
        EXPECT_EQ(s(1, c, 4), channels(1, c, 4) * w(c));
}

// One sub-block of the residual branch as loops: (R, C, T) in and out.
Tensor3 dconvLoop(demucs_model const& m, Tensor3 const& x, int b, int s, int level, int crop) {
    Tensor3 y = x;
    // The branch squeezes the channels to an eighth and widens them again: 48 channels become 6,
    // then 96 for the GLU, then 48.
    long const rows = x.dimension(0), c = x.dimension(1), h = c / 8;
    for (int j = 0; j < 2; ++j) {
        int const dil = j + 1;
        long const t = y.dimension(2);
        auto const& w1 = m.dconv_conv1_weight[b][s][level][j];
        auto const& b1 = m.dconv_conv1_bias[b][s][level][j];
        // Only the second sub-block crops. The first keeps all t steps, so the second can still
        // read input beyond the crop through its dilated kernel.
        long const steps = j == 0 ? t : crop;
        Tensor3 z(rows, h, steps);
        for (long r = 0; r < rows; ++r)
            for (long o = 0; o < h; ++o)
                for (long q = 0; q < steps; ++q) {
                    double acc = b1(o);
                    for (long i = 0; i < c; ++i)
                        for (int k = 0; k < 3; ++k) {
                            // The padding equals the dilation, which keeps the length. With
                            // dilation 2, step 0 reads -2, 0 and 2, and the read at -2 counts as
                            // zero. One step past a 9-step input, q = 9 reads 7, 9 and 11, and
                            // only 7 counts.
                            long const at = q - dil + k * dil;
                            if (at >= 0 && at < t)
                                acc += static_cast<double>(w1(o, i, k)) * y(r, i, at);
                        }
                    z(r, o, q) = static_cast<float>(acc);
                }
        // The norm sees the steps already cropped, so the crop changes the mean and variance of
        // all values and could not be done after the branch instead.
        z = groupNormLoop(z, m.dconv_norm1_weight[b][s][level][j], m.dconv_norm1_bias[b][s][level][j], 1, true);
        Tensor3 e(rows, 2 * c, steps);
        auto const& w2 = m.dconv_conv2_weight[b][s][level][j];
        for (long r = 0; r < rows; ++r)
            for (long o = 0; o < 2 * c; ++o)
                for (long q = 0; q < steps; ++q) {
                    double acc = m.dconv_conv2_bias[b][s][level][j](o);
                    for (long i = 0; i < h; ++i)
                        acc += static_cast<double>(w2(o, i, 0)) * z(r, i, q);
                    e(r, o, q) = static_cast<float>(acc);
                }
        e = groupNormLoop(e, m.dconv_norm2_weight[b][s][level][j], m.dconv_norm2_bias[b][s][level][j], 1, false);
        Tensor3 out(rows, c, steps);
        for (long r = 0; r < rows; ++r)
            for (long o = 0; o < c; ++o)
                for (long q = 0; q < steps; ++q) {
                    double const v = e(r, o, q) * sigmoid(e(r, o + c, q)) * m.dconv_scale[b][s][level][j](o);
                    // The residual sum: y is still this sub-block's input, since the result is
                    // built in a tensor of its own. Steps beyond the input have nothing to add to,
                    // so they hold the branch's output alone.
                    out(r, o, q) = static_cast<float>(v + (q < t ? y(r, o, q) : 0.0));
                }
        y = out;
    }
    return y;
}

// Sets both sub-blocks of one level. The first index picks the frequency (0) or time (1) branch
// and the second the encoder (0) or decoder (1). The scale is one constant, so a caller can weigh
// the branch against its input or, with 0, switch it off.
void fillResidual(demucs_model& m, int b, int s, int level, test::Random& r, float scale) {
    for (int j = 0; j < 2; ++j) {
        r.fill(m.dconv_conv1_weight[b][s][level][j]);
        r.fill(m.dconv_conv1_bias[b][s][level][j]);
        r.fill(m.dconv_norm1_weight[b][s][level][j]);
        r.fill(m.dconv_norm1_bias[b][s][level][j]);
        r.fill(m.dconv_conv2_weight[b][s][level][j]);
        r.fill(m.dconv_conv2_bias[b][s][level][j]);
        r.fill(m.dconv_norm2_weight[b][s][level][j]);
        r.fill(m.dconv_norm2_bias[b][s][level][j]);
        m.dconv_scale[b][s][level][j].setConstant(scale);
    }
}

TEST(DemucsDConv, TheResidualBranchAgainstItsLoop) {
    auto m = std::make_unique<demucs_model>();
    test::Random r(11);
    struct Case {
        char const* what;
        int branch, side;
        long rows, t;
        int crop;
    } const cases[] = {
        {"time encoder", 1, 0, 1, 40, 40},
        {"frequency decoder, rows of their own", 0, 1, 3, 17, 17},
        {"a crop one step beyond the input", 1, 1, 1, 9, 10},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::use_pool(3);
        // Each case reads another set of weights, so its own set is filled first. Level 0 goes
        // with the 48 channels of x; another level would need another width.
        fillResidual(*m, c.branch, c.side, 0, r, 0.1f);
        Tensor3 const x = test::random3(r, c.rows, 48, c.t);
        Tensor3 y = x;
        apply_dconv(*m, y, c.branch, c.side, 0, c.crop);
        ASSERT_EQ(y.dimensions(), (Eigen::array<long, 3>{c.rows, 48, c.crop}));
        // The reference starts from x because y has been replaced by the result. The tolerance is
        // wider than for a single norm, since the rounding of two convolutions, two norms and a
        // GLU adds up in each of the two sub-blocks.
        EXPECT_LE(relative(y, dconvLoop(*m, x, c.branch, c.side, 0, c.crop)), 1e-5);
    }
}

// With a scale of 0 each sub-block adds nothing to its input, so the values have to come back
// exactly, although the whole branch has run. Level 1 takes 96 channels, and the crop equals the
// input's 11 steps.
TEST(DemucsDConv, AZeroScaleLeavesItsInput) {
    test::use_pool(2);
    auto m = std::make_unique<demucs_model>();
    test::Random r(13);
    fillResidual(*m, 0, 0, 1, r, 0.0f);
    Tensor3 const x = test::random3(r, 5, 96, 11);
    Tensor3 y = x;
    apply_dconv(*m, y, 0, 0, 1, 11);
    ASSERT_EQ(y.dimensions(), x.dimensions());
    long differ = 0;
    for (long i = 0; i < x.size(); ++i)
        differ += y.data()[i] != x.data()[i];
    EXPECT_EQ(differ, 0);
}

TEST(DemucsLayers, TheFrequencyLayersShapes) {
    // The frequency branch of a segment, on two frames; time's lengths are the segment's own (NoEmu).
    test::use_pool(3);
    auto m = std::make_unique<demucs_model>();
    // Sets the width of the last frequency decoder: 4 sources by 4 channels make the 16 of the
    // table's last row.
    m->four_sources = true;
    // Each encoder layer divides the frequencies by 4, from 2048 down to 8, and each decoder layer
    // multiplies them by 4 again, while the 2 frames stay. A layer's output shape is the next
    // layer's input shape. The model's weights are all zero, so only the shapes say anything here.
    struct Case {
        bool decoder;
        int layer;
        std::array<long, 3> in, out;
    } const cases[] = {
        {false, 0, {4, 2048, 2}, {48, 512, 2}},   {false, 1, {48, 512, 2}, {96, 128, 2}},
        {false, 2, {96, 128, 2}, {192, 32, 2}},   {false, 3, {192, 32, 2}, {384, 8, 2}},
        {true, 0, {384, 8, 2}, {192, 32, 2}},     {true, 1, {192, 32, 2}, {96, 128, 2}},
        {true, 2, {96, 128, 2}, {48, 512, 2}},    {true, 3, {48, 512, 2}, {16, 2048, 2}},
    };
    for (Case const& c : cases) {
        Tensor3 in(c.in[0], c.in[1], c.in[2]);
        in.setConstant(0.5f);
        Tensor3 out;
        if (c.decoder)
            apply_freq_decoder(*m, c.layer, in, out, in);
        else
            apply_freq_encoder(*m, c.layer, in, out);
        EXPECT_EQ(out.dimensions(), (Eigen::array<long, 3>{c.out[0], c.out[1], c.out[2]}))
            << (c.decoder ? "decoder " : "encoder ") << c.layer;
    }
}

}  // namespace
}  // namespace demucs
