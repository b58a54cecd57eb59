// What the convolutions promise beyond matching the naive convolution:
// output sizes, which taps reach which rows, how the positions are cut into
// blocks, and the channel projections around the cross-transformer.
#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ConvCheck.h"
#include "PoolProbe.h"
#include "TestData.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {
namespace {

using Dims = std::array<long, 3>;
using Jobs = std::vector<std::pair<int, int>>;

// As a std::array the three sizes compare in one EXPECT_EQ, which prints both sides on a mismatch.
Dims dims(Eigen::Tensor<float, 3> const& t) { return {t.dimension(0), t.dimension(1), t.dimension(2)}; }

Eigen::Tensor<float, 3> filled3(long a, long b, long c, float v) {
    Eigen::Tensor<float, 3> t(a, b, c);
    t.setConstant(v);
    return t;
}
Eigen::Tensor<float, 1> filled1(long a, float v) {
    Eigen::Tensor<float, 1> t(a);
    t.setConstant(v);
    return t;
}

// Only shapes are compared here. A forward length L gives ceil((L + 2P - K) / S) + 1 rows: 2048
// with kernel 8, stride 4 and padding 2 gives 2044 / 4 = 511, plus 1, so 512.
TEST(Conv, OutputSizesRoundUpAndLeaveTheDilationOut) {
    test::use_pool(2);
    test::Random r(1);
    auto encoder = [&](long len) {
        return conv1d_fused_gelu<4, 48, 8, 4, 2, 1>(test::random3(r, 1, 4, len), test::random3(r, 48, 4, 8),
                                                     test::random1(r, 48));
    };
    // With this kernel, stride and padding the numerator is len - 4. A length of 1 gives ceil(-3 /
    // 4) = 0 and so one row, 4 gives 0 and one row, 5 gives ceil(1 / 4) = 1 and two rows.
    auto narrow = [&](long len) {
        return conv1d_fused_gelu<2, 48, 8, 4, 2, 1>(test::random3(r, 1, 2, len), test::random3(r, 48, 2, 8),
                                                    test::random1(r, 48));
    };
    struct Case {
        char const* name;
        // Held as a function so that the convolution runs inside the loop, under the trace that
        // names its case.
        std::function<Eigen::Tensor<float, 3> ()> op;
        Dims expected;
    };
    // The dilated case shows the dilation left out: 10 + 4 - 3 + 1 = 12, where counting the
    // kernel's spread of 5 would give 10. A transposed length is (L - 1) * 4 + 8, so 5 gives 24
    // and 7 gives 32. The empty sequence comes to 0 + 2 - 3 + 1 = 0 rows.
    Case const cases[] = {
        {"frequency encoder 0: 2048 bins", [&] { return encoder(2048); }, {1, 48, 512}},
        {"then 512", [&] { return encoder(512); }, {1, 48, 128}},
        {"then 128", [&] { return encoder(128); }, {1, 48, 32}},
        {"then 32", [&] { return encoder(32); }, {1, 48, 8}},
        {"a numerator of -3 still gives one row", [&] { return narrow(1); }, {1, 48, 1}},
        {"a numerator of 0 gives one row", [&] { return narrow(4); }, {1, 48, 1}},
        {"a numerator of 1 rounds up to two rows", [&] { return narrow(5); }, {1, 48, 2}},
        {"kernel 3, padding 1 keeps the length",
         [&] { return conv1d<48, 6, 3, 1, 1, 1>(test::random3(r, 1, 48, 10), test::random3(r, 6, 48, 3),
                                               test::random1(r, 6)); },
         {1, 6, 10}},
        {"kernel 3, dilation 2, padding 2 returns two more",
         [&] { return conv1d<48, 6, 3, 1, 2, 2>(test::random3(r, 1, 48, 10), test::random3(r, 6, 48, 3),
                                               test::random1(r, 6)); },
         {1, 6, 12}},
        {"a frequency operand (N, 4, 2048) keeps its frames",
         [&] { return conv1d_fused_gelu<4, 48, 8, 4, 2, 1>(test::random3(r, 3, 4, 2048), test::random3(r, 48, 4, 8),
                                                          test::random1(r, 48)); },
         {3, 48, 512}},
        {"transposed: (48, F, N) gives (16, 4F + 4, N)",
         [&] { return conv2d_tr_col2im<48, 16, 8, 1, 4, 1, 0, 0, 1, 1, false>(
                   test::random3(r, 48, 5, 3), test::random4(r, 48, 16, 8, 1), test::random1(r, 16)); },
         {16, 24, 3}},
        {"transposed 1-D: (1, 48, L) gives (1, 8, 4L + 4)",
         [&] { return conv1d_tr<48, 8, 8, 4, 0, 1>(test::random3(r, 1, 48, 7), test::random3(r, 48, 8, 8),
                                                  test::random1(r, 8)); },
         {1, 8, 32}},
        {"an empty sequence gives an empty result",
         [&] { return conv1d<48, 6, 3, 1, 1, 1>(test::random3(r, 1, 48, 0), test::random3(r, 6, 48, 3),
                                               test::random1(r, 6)); },
         {1, 6, 0}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dims(c.op()), c.expected);
    }
}

TEST(Conv, BorderRowsReceiveFewerTaps) {
    test::use_pool(2);
    // With every input and weight 1 and no bias, an output row counts the taps that reach it.
    struct Case {
        char const* name;
        std::function<Eigen::Tensor<float, 3> ()> op;
        std::vector<float> rows;  // channel 0, along the convolved axis
    };
    // Each tap sums 48 channels of ones, so it adds 48 to its row: 96 is two taps and 144 three.
    // With dilation 2 and padding 2, row t reads inputs t - 2, t and t + 2; of the six inputs, row
    // 0 reaches 0 and 2, row 2 reaches 0, 2 and 4, and row 7 only 5.
    Case const cases[] = {
        {"kernel 3, padding 1: the first and the last row miss one tap",
         [] { return conv1d<48, 6, 3, 1, 1, 1>(filled3(1, 48, 6, 1), filled3(6, 48, 3, 1), filled1(6, 0)); },
         {96, 144, 144, 144, 144, 96}},
        {"dilation 2, padding 2: two rows at each end miss one tap, the two extra rows two",
         [] { return conv1d<48, 6, 3, 1, 2, 2>(filled3(1, 48, 6, 1), filled3(6, 48, 3, 1), filled1(6, 0)); },
         {96, 96, 144, 144, 96, 96, 48, 48}},
        {"kernel 8, stride 4, padding 2: the last row's taps past the input read zeros",
         [] {
             // 13 inputs give ceil(9 / 4) + 1 = 4 rows, whose taps start at -2, 2, 6 and 10.
             // Inside the input lie 6, 8, 7 (input 13 is past the end) and 3 of them.
             return conv1d_fused_gelu<2, 48, 8, 4, 2, 1>(filled3(1, 2, 13, 1), filled3(48, 2, 8, 0.25f),
                                                         filled1(48, 0));
         },
         // 0.25 times 2 channels times 6, 8, 7 and 3 taps, through GELU.
         {}},
        {"transposed, kernel 8, stride 4: four rows at each end take one input row, the others two",
         [] {
             // Input row h adds to output rows 4h to 4h + 7, so four inputs fill 3 * 4 + 8 = 20
             // rows. Rows 0 to 3 get only input 0 and rows 16 to 19 only input 3.
             return conv1d_tr<48, 8, 8, 4, 0, 1>(filled3(1, 48, 4, 1), filled3(48, 8, 8, 1), filled1(8, 0));
         },
         {48, 48, 48, 48, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 96, 48, 48, 48, 48}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const y = c.op();
        std::vector<float> rows;
        // Channel 0 stands for the rest, since all channels have the same weights and bias.
        for (long t = 0; t < y.dimension(2); ++t)
            rows.push_back(y(0, 0, t));
        std::vector<float> expected = c.rows;
        // An empty list marks the GELU case, whose values are worked out here because they are no
        // round numbers.
        if (expected.empty())
            for (float taps : {6.f, 8.f, 7.f, 3.f}) {
                // Two channels at weight 0.25 make 0.5 a tap, so 6 taps give 3 before GELU.
                float v = 0.5f * taps;
                // The expected value goes through the kernels' own GELU, one number at a time, so
                // that the exact comparison below can hold; a GELU whose result depended on a
                // value's place in its block would fail here.
                gelu_inplace(&v, 1);
                expected.push_back(v);
            }
        // Exact equality is fair, as the sums before GELU are small multiples of 0.5, which a
        // float holds without rounding.
        EXPECT_EQ(rows, expected);
    }
}

// Taps 1 to 7 are zero, which leaves each input row a single output row to reach and shows a
// shifted or misplaced row at once.
TEST(Conv, ATransposedWeightWithOnlyTapZeroPutsRowHAtRowFourH) {
    test::use_pool(4);
    test::Random r(4);
    auto const x = test::random3(r, 48, 6, 2);
    Eigen::Tensor<float, 4> w(48, 8, 8, 1);
    // Eigen leaves a new tensor's values unset, so the other taps have to be cleared before tap 0
    // is filled.
    w.setZero();
    for (long i = 0; i < 48; ++i)
        for (long o = 0; o < 8; ++o)
            w(i, o, 0, 0) = r.next();
    auto const b = test::random1(r, 8);
    auto const y = conv2d_tr_col2im<48, 8, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, w, b);
    ASSERT_EQ(dims(y), (Dims{8, 28, 2}));
    for (long col = 0; col < 2; ++col)
        for (long t = 0; t < 28; ++t)
            for (long o = 0; o < 8; ++o) {
                // Six input rows give 5 * 4 + 8 = 28 output rows, and only rows 0, 4, up to 20
                // receive a product. Row 24 is a multiple of 4 too, but would need input row 6,
                // hence the second condition.
                if (t % 4 != 0 || t / 4 >= 6) {
                    EXPECT_EQ(y(o, t, col), b(o)) << o << " " << t;  // the bias alone, untouched
                    continue;
                }
                // The tolerance follows the sum of the terms' magnitudes and not the result, which
                // may be near zero when terms cancel although each was rounded at its own size.
                double expected = b(o), scale = std::fabs(b(o));
                for (long i = 0; i < 48; ++i) {
                    expected += double(w(i, o, 0, 0)) * x(i, t / 4, col);
                    scale += std::fabs(double(w(i, o, 0, 0)) * x(i, t / 4, col));
                }
                EXPECT_NEAR(y(o, t, col), expected, 1e-5 * scale) << o << " " << t;
            }
}

TEST(Conv, BlockPlansAimAtTwoBlocksPerThreadWithinTheirBoundsAndShareCappedBlocksEvenly) {
    struct Case {
        int positions, threads;
        int size, count, last;
    };
    // The sizes follow from positions / (2 * threads), rounded up and held between 256 and 4096.
    // When the cap applies, the count is raised to a multiple of the threads and the size taken
    // again: 100000 on 4 threads would be 12500, capped to 4096 for 25 blocks, raised to 28 of
    // 3572, the last holding 100000 - 27 * 3572 = 3556.
    Case const cases[] = {
        {0, 4, 256, 0, 0},          {200, 4, 256, 1, 200},        {256, 4, 256, 1, 256},
        {1000, 4, 256, 4, 232},     {100000, 4, 3572, 28, 3556},  {1000, 1, 500, 2, 500},
        {20000, 1, 4096, 5, 3616},  {5000, 2, 1250, 4, 1250},     {100000, 12, 2778, 36, 2770},
        {257, 1, 256, 2, 1},        {2688, 4, 336, 8, 336},       {43008, 3, 3584, 12, 3584},
        {24576, 3, 4096, 6, 4096},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.positions) + " positions on " + std::to_string(c.threads) + " threads");
        auto const plan = conv_block_plan(c.positions, c.threads);
        EXPECT_EQ(plan.size, c.size);
        EXPECT_EQ(plan.count, c.count);
        // An empty plan has no last block; the formula would give 0 + 256 for it.
        if (c.count > 0) {
            EXPECT_EQ(c.positions - (plan.count - 1) * plan.size, c.last);
        }
    }
}

TEST(Conv, BlocksRunAsPiecesOnThePool) {
    ORVL_SKIP_UNDER_EMULATION();
    struct Case {
        char const* name;
        int threads;
        long positions;
        // Each pair holds the number of blocks and the number of pieces they are shared among, so
        // {28, 4} is 28 blocks in 4 pieces.
        Jobs jobs;
    };
    Case const cases[] = {
        {"no positions, no job", 4, 0, {}},
        {"up to 256 positions in one block on the caller", 4, 200, {{1, 1}}},
        {"1000 positions on 4 threads: one block each", 4, 1000, {{4, 4}}},
        {"an unconfigured pool: two blocks in order on the caller", 1, 1000, {{2, 1}}},
        {"100000 positions: 28 blocks, 7 a piece", 4, 100000, {{28, 4}}},
    };
    test::Random r(8);
    // A 1x1 kernel at stride 1 gives as many output positions as inputs, so a case's positions are
    // the very number that gets cut into blocks.
    auto const w = test::random4(r, 96, 6, 1, 1);
    auto const b = test::random1(r, 96);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool::get().configure(c.threads, {});
        auto const x = test::random3(r, 6, c.positions, 1);
        Eigen::Tensor<float, 3> y;
        Jobs jobs;
        {
            // The probe lives only around the convolution and is read before it goes, so the list
            // holds the jobs of this one call.
            test::PoolProbe probe;
            y = conv2d_blocked<6, 96, 1, 1, 1, 1, 0, 0, 1, 1, false>(x, w, b);
            jobs = probe.jobs();
        }
        EXPECT_EQ(jobs, c.jobs);
        EXPECT_EQ(dims(y), (Dims{96, c.positions, 1}));
    }
}

TEST(Conv, TransposedLayersCutFramesRowsOrChannelsAndGiveTheBitsOfOneThread) {
    ORVL_SKIP_UNDER_EMULATION();
    // On threads the frames are cut, each piece writing whole positions; with
    // one frame, fewer channels than a cache line per piece and no GELU the
    // input rows; otherwise the channels.
    struct Case {
        char const* name;
        int threads;
        std::function<Eigen::Tensor<float, 3>(Eigen::Tensor<float, 3> const&)> op;
        long in, height, frames;
        // The first number counts the units cut and so tells which axis was chosen: 37 or 3 for
        // frames, 67 or 9 for input rows, 8, 16 or 48 for channels. The second is the pieces,
        // which do not outnumber the units: 3 frames on 4 threads run as 3.
        Jobs jobs;
    };
    test::Random r(31);
    auto const w16 = test::random4(r, 48, 16, 8, 1), w8 = test::random4(r, 48, 8, 8, 1);
    auto const w48 = test::random4(r, 96, 48, 8, 1);
    auto const b16 = test::random1(r, 16), b8 = test::random1(r, 8), b48 = test::random1(r, 48);
    // The operations capture weights and bias by reference, so the run on one thread and the cut
    // run differ in nothing but the pool.
    auto last16 = [&](Eigen::Tensor<float, 3> const& x) {
        return conv2d_tr_col2im<48, 16, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, w16, b16);
    };
    auto last8 = [&](Eigen::Tensor<float, 3> const& x) {
        return conv2d_tr_col2im<48, 8, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, w8, b8);
    };
    auto gelu48 = [&](Eigen::Tensor<float, 3> const& x) {
        return conv2d_tr_col2im<96, 48, 8, 1, 4, 1, 0, 0, 1, 1, true>(x, w48, b48);
    };
    // Cutting input rows is the delicate choice: with kernel 8 and stride 4, neighbouring input
    // rows add into four shared output rows, so pieces meet at their borders and the order of the
    // additions could change the bits.
    Case const cases[] = {
        {"16 channels on 3 threads: 37 frames cut", 3, last16, 48, 67, 37, {{37, 3}}},
        {"16 channels on 2 threads: frames", 2, last16, 48, 67, 37, {{37, 2}}},
        {"8 channels, frames fewer than threads", 4, last8, 48, 67, 3, {{3, 3}}},
        {"8 channels, one frame: its input rows cut", 3, last8, 48, 67, 1, {{67, 3}}},
        {"one frame, pieces of a few rows each", 4, last8, 48, 9, 1, {{9, 4}}},
        {"one frame of one row: the channels", 3, last8, 48, 1, 1, {{8, 3}}},
        {"16 channels on 1 thread: on the caller", 1, last16, 48, 67, 37, {{16, 1}}},
        {"48 channels with GELU: frames, each piece's GELU its own", 3, gelu48, 96, 67, 37, {{37, 3}}},
        {"48 channels with GELU, one frame: the channels", 3, gelu48, 96, 67, 1, {{48, 3}}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const x = test::random3(r, c.in, c.height, c.frames);
        // The result on one thread is the yardstick; the pool is then configured anew for the
        // case's threads.
        ThreadPool::get().configure(1, {});
        Eigen::Tensor<float, 3> const one = c.op(x);
        ThreadPool::get().configure(c.threads, {});
        Eigen::Tensor<float, 3> cut;
        Jobs jobs;
        {
            test::PoolProbe probe;
            cut = c.op(x);
            jobs = probe.jobs();
        }
        EXPECT_EQ(jobs, c.jobs);
        // Has to stop the test on a mismatch, because memcmp reads as many bytes from cut as one
        // holds.
        ASSERT_EQ(dims(cut), dims(one));
        // Bits are compared and not values: == would take 0.0 and -0.0 for equal.
        EXPECT_EQ(std::memcmp(cut.data(), one.data(), sizeof(float) * static_cast<std::size_t>(one.size())), 0);
    }
}

TEST(Conv, ChannelProjectionsAroundTheTransformer) {
    test::use_pool(4);
    test::Random r(12);
    auto const up_w = test::random3(r, 512, 384, 1);
    auto const up_b = test::random1(r, 512);
    auto const down_w = test::random3(r, 384, 512, 1);
    auto const down_b = test::random1(r, 384);
    auto up = [&](Eigen::Tensor<float, 3> const& x) { return conv1d<384, 512, 1, 1, 0, 1>(x, up_w, up_b); };
    // The dilation of 0 does no harm with kernel 1, whose only tap sits at offset 0 whatever the
    // dilation.
    auto down = [&](Eigen::Tensor<float, 3> const& x) { return conv1d<512, 384, 1, 1, 0, 0>(x, down_w, down_b); };

    {
        SCOPED_TRACE("an empty sequence runs no piece");
        test::PoolProbe probe;
        EXPECT_EQ(dims(up(test::random3(r, 1, 384, 0))), (Dims{1, 512, 0}));
        EXPECT_EQ(dims(down(test::random3(r, 1, 512, 0))), (Dims{1, 384, 0}));
        // The size rule gives 0 - 1 + 1 = 0 positions, and no job may reach the pool for them.
        EXPECT_EQ(probe.jobs(), Jobs{});
    }
    {
        SCOPED_TRACE("each of two batch rows is projected on its own");
        auto const x = test::random3(r, 2, 384, 300);
        auto const both = up(x);
        for (long a = 0; a < 2; ++a) {
            // Copies one batch row into a batch of its own, to be projected without the other.
            Eigen::Tensor<float, 3> one(1, 384, 300);
            for (long c = 0; c < 384; ++c)
                for (long l = 0; l < 300; ++l)
                    one(0, c, l) = x(a, c, l);
            auto const alone = up(one);
            // Steps of 37 and 7 sample 14 outputs at 43 positions for each batch row. The
            // comparison has a tolerance because 600 positions may be cut into blocks otherwise
            // than 300, which can change the rounding.
            for (long o = 0; o < 512; o += 37)
                for (long l = 0; l < 300; l += 7)
                    EXPECT_NEAR(both(a, o, l), alone(0, o, l), 1e-4f) << a << " " << o << " " << l;
        }
    }
    {
        SCOPED_TRACE("zero weights give the bias at every position");
        Eigen::Tensor<float, 3> zero(384, 512, 1);
        zero.setZero();
        auto const y = conv1d<512, 384, 1, 1, 0, 0>(test::random3(r, 1, 512, 300), zero, down_b);
        ASSERT_EQ(dims(y), (Dims{1, 384, 300}));
        // ASSERT ends the test at the first wrong value, where EXPECT could print up to 384 * 300
        // = 115200 failures. Equality is exact, since adding zero products leaves the bias as it
        // was.
        for (long o = 0; o < 384; ++o)
            for (long l = 0; l < 300; ++l)
                ASSERT_EQ(y(0, o, l), down_b(o)) << o << " " << l;
    }
}

}  // namespace
}  // namespace demucs
