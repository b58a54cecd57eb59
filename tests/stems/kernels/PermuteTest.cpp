// permute3 against Eigen's shuffle, and how it cuts its copies; the plain
// copies, sums and blocks of whole activations against Eigen's own.
#include "stems/kernels/Permute.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <stdexcept>

#include <gtest/gtest.h>

#include "PoolProbe.h"
#include "TestData.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {
namespace {

using Jobs = std::vector<std::pair<int, int>>;

// The six ways to order three axes. Entry i names the input axis that becomes output axis i, so
// {2, 0, 1} turns a 5x7x40 tensor into 40x5x7.
std::array<std::array<int, 3>, 6> const kOrders = {
    {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}}};

// Shapes first, then the raw bytes, so no rounding tolerance is given and 0.0 differs from -0.0.
bool same(Eigen::Tensor<float, 3> const& a, Eigen::Tensor<float, 3> const& b) {
    for (int k = 0; k < 3; ++k)
        if (a.dimension(k) != b.dimension(k))
            return false;
    // An empty tensor may have a null data pointer, which memcmp must not be given even for zero
    // bytes.
    return a.size() == 0 || std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

TEST(Permute, EqualsEigensShuffleForEveryOrder) {
    struct Shape {
        long d0, d1, d2;
    };
    // A zero on each axis in turn, axes of size 1 in each place, and sizes at 16 and one above it
    // (17, 33), which leave a short rest after tiles of 16 rows.
    Shape const shapes[] = {
        {0, 3, 4}, {3, 0, 4}, {3, 4, 0}, {1, 1, 1},  {1, 5, 1},   {7, 1, 1},  {1, 1, 9},
        {4, 3, 5}, {5, 7, 40}, {17, 33, 2}, {1, 384, 50}, {48, 1, 100}, {16, 16, 3}, {33, 2, 17},
    };
    for (int wanted : {1, 3}) {
        // The count obtained may be 1 where 3 was wanted, so the trace below prints this one.
        int const threads = test::use_pool(wanted);
        test::Random r(3);
        for (auto const& s : shapes) {
            auto const x = test::random3(r, s.d0, s.d1, s.d2);
            for (auto const& order : kOrders) {
                SCOPED_TRACE(std::to_string(s.d0) + "x" + std::to_string(s.d1) + "x" + std::to_string(s.d2) +
                             " order " + std::to_string(order[0]) + std::to_string(order[1]) +
                             std::to_string(order[2]) + " threads " + std::to_string(threads));
                // shuffle() gives a lazy expression; naming the tensor type evaluates it here,
                // once.
                Eigen::Tensor<float, 3> const expected = x.shuffle(order);
                EXPECT_TRUE(same(permute3(x, order), expected));
            }
        }
    }
}

// The expected pieces assume four threads, so the test skips where the pool stays at one.
TEST(Permute, CutsEachLoopShapeIntoItsPieces) {
    ORVL_SKIP_UNDER_EMULATION();
    test::use_pool(4);
    struct Case {
        char const* name;
        long d0, d1, d2;
        std::array<int, 3> order;
        // In the table, pieces is the smaller of n and the four threads. The order-keeping n fits
        // size / 4096 + 1, at most 64: 48000 gives 11 + 1 = 12, and 4096 gives 2. The transposes
        // count 16-row blocks of the first axis times the planes left over: 5 rows make 1 block by
        // 7 planes, 40 rows make 3 blocks by 3 planes, so 9.
        Jobs jobs;  // (n, pieces) of its one job, if any
    };
    Case const cases[] = {
        {"a zero dimension runs nothing", 0, 5, 6, {2, 0, 1}, {}},
        {"order-keeping, 48000 elements in 12", 48, 1, 1000, {0, 1, 2}, {{12, 4}}},
        {"a size-1 axis moved keeps the order", 1, 384, 500, {1, 0, 2}, {{47, 4}}},
        {"order-keeping, 4095 elements inline", 4095, 1, 1, {0, 1, 2}, {{1, 1}}},
        {"order-keeping, 4096 elements in 2", 4096, 1, 1, {0, 1, 2}, {{2, 2}}},
        {"order-keeping, 10^6 elements in 64", 1000, 1000, 1, {0, 1, 2}, {{64, 4}}},
        {"row copy, one piece per output plane", 4, 3, 5, {0, 2, 1}, {{3, 3}}},
        {"transpose, one 16-row tile block per piece", 5, 7, 40, {2, 0, 1}, {{7, 4}}},
        {"transpose, tiles along the moved axis", 40, 7, 3, {1, 2, 0}, {{9, 4}}},
    };
    test::Random r(5);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto const x = test::random3(r, c.d0, c.d1, c.d2);
        Eigen::Tensor<float, 3> y;
        Jobs jobs;
        {
            // The probe's scope holds permute3 alone. The jobs are copied out before its
            // destructor takes the hook off the pool.
            test::PoolProbe probe;
            y = permute3(x, c.order);
            jobs = probe.jobs();
        }
        EXPECT_EQ(jobs, c.jobs);
        Eigen::Tensor<float, 3> const expected = x.shuffle(c.order);
        EXPECT_TRUE(same(y, expected));
    }
}

TEST(Permute, RunsInlineFromInsideAPiece) {
    ORVL_SKIP_UNDER_EMULATION();
    test::use_pool(4);
    test::Random r(9);
    auto const x = test::random3(r, 20, 30, 40);
    Eigen::Tensor<float, 3> const expected = x.shuffle(std::array<int, 3>{2, 0, 1});
    Eigen::Tensor<float, 3> got;
    // Only the call with b equal to 1 writes got, so no two pieces share it, and it is read after
    // run() has returned.
    ThreadPool::get().run(2, [&](int b, int) {
        if (b == 1)
            got = permute3(x, {2, 0, 1});
    });
    EXPECT_TRUE(same(got, expected));
}

TEST(Permute, BlocksCopiesAndSumsEqualEigensInEveryLayout) {
    // Storage is column-major, so a block that spans its leading axes whole joins into longer
    // runs: 4x30x690 is one run of 82,800 floats from index 240, 16x48x90 is 90 runs of 768, and
    // 4x6x990 is 5,940 runs of 4.
    struct Case {
        char const* name;
        long d0, d1, d2;
        std::array<long, 3> offsets, extents;
    };
    // Shapes past 65,536 floats are cut into more than one piece.
    Case const cases[] = {
        {"whole planes, one run", 4, 30, 700, {0, 0, 2}, {4, 30, 690}},
        {"whole columns, a run per plane", 16, 52, 90, {0, 2, 0}, {16, 48, 90}},
        {"part of each column, a run per row", 9, 8, 1000, {3, 1, 5}, {4, 6, 990}},
        {"a single element", 3, 4, 5, {2, 3, 4}, {1, 1, 1}},
        {"an empty block", 3, 4, 5, {1, 1, 1}, {0, 2, 2}},
        {"the whole tensor", 1, 2, 40000, {0, 0, 0}, {1, 2, 40000}},
    };
    for (int wanted : {1, 3}) {
        int const threads = test::use_pool(wanted);
        test::Random r(11);
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " threads " + std::to_string(threads));
            auto const x = test::random3(r, c.d0, c.d1, c.d2);
            auto const y = test::random3(r, c.d0, c.d1, c.d2);
            Eigen::Tensor<float, 3> const block = x.slice(c.offsets, c.extents);
            // Already the block's size, so slice3 has no reason to allocate; the pointer taken
            // next is compared after the call to prove it.
            Eigen::Tensor<float, 3> got(c.extents[0], c.extents[1], c.extents[2]);
            float const* storage = got.data();
            slice3(got, x, c.offsets, c.extents);
            EXPECT_TRUE(same(got, block));
            // The destination of the block's size keeps its storage: a buffer filled again.
            EXPECT_EQ(got.data(), storage);

            // Each element is a single float addition, which has one rounded result, so the bits
            // must agree however the work is cut.
            Eigen::Tensor<float, 3> const sum = x + y;
            EXPECT_TRUE(same(sum3(x, y), sum));

            Eigen::Tensor<float, 3> copy(c.d0, c.d1, c.d2);
            storage = copy.data();
            copy3(copy, x);
            EXPECT_TRUE(same(copy, x));
            EXPECT_EQ(copy.data(), storage);
            // The opposite case to the copy above: a destination of another shape must take on the
            // source's.
            Eigen::Tensor<float, 3> resized(1, 1, 1);
            copy3(resized, x);
            EXPECT_TRUE(same(resized, x));
        }
    }
}

TEST(Permute, RefusesBlocksOutsideAndSumsOfDifferentShapes) {
    test::Random r(13);
    auto const x = test::random3(r, 4, 5, 6);
    auto const other = test::random3(r, 4, 6, 5);
    struct Case {
        char const* name;
        std::array<long, 3> offsets, extents;
    };
    // Each case breaks one axis and keeps the other two in range, so a check missing on that axis
    // shows. On the first axis 1 + 4 = 5 passes the size 4; on the last 6 + 1 = 7 passes 6. An
    // extent of zero is legal, as the empty block above shows, but a negative one is not.
    Case const cases[] = {
        {"past the end of the first axis", {1, 0, 0}, {4, 5, 6}},
        {"past the end of the last axis", {0, 0, 6}, {4, 5, 1}},
        {"a negative offset", {0, -1, 0}, {4, 2, 6}},
        {"a negative extent", {0, 0, 0}, {4, -1, 6}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        Eigen::Tensor<float, 3> dst;
        EXPECT_THROW(slice3(dst, x, c.offsets, c.extents), std::invalid_argument);
    }
    // Both tensors hold 120 elements, so comparing sizes alone would let this pair through; the
    // dimensions must be compared.
    EXPECT_THROW(sum3(x, other), std::invalid_argument);
    // The block is in range and has the destination's shape, so the refusal can only come from
    // source and destination being the same tensor.
    Eigen::Tensor<float, 3> self = x;
    EXPECT_THROW(slice3(self, self, {0, 0, 0}, {4, 5, 6}), std::invalid_argument);
}

}  // namespace
}  // namespace demucs
