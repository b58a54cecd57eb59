// The kernels on four pool threads: every buffer allocation that fails, in the
// call or inside a piece on any thread, reaches the caller as std::bad_alloc
// once all pieces have ended, leaks nothing (the sanitizer runs check) and
// leaves the next call whole; the pieces share no data they write.
#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include "TestData.h"
#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Gemm.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {
namespace {

bool same(Eigen::Tensor<float, 3> const& a, Eigen::Tensor<float, 3> const& b) {
    for (int k = 0; k < 3; ++k)
        if (a.dimension(k) != b.dimension(k))
            return false;
    return std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0;
}

struct Case {
    char const* name;
    std::function<Eigen::Tensor<float, 3> ()> op;
    int fewest_points;  // allocations the call makes at the least
};

TEST(KernelFaults, AFailedAllocationAnywhereReachesTheCallerAndTheNextCallIsWhole) {
    test::Random r(31);
    auto const x2 = test::random3(r, 48, 1000, 1);
    auto const w2 = test::random4(r, 6, 48, 3, 1);
    auto const b6 = test::random1(r, 6);
    auto const xt = test::random3(r, 96, 40, 3);
    auto const xt1 = test::random3(r, 96, 40, 1);
    auto const wt = test::random4(r, 96, 48, 8, 1);
    auto const b48 = test::random1(r, 48);
    auto const x1 = test::random3(r, 2, 48, 900);
    auto const w1 = test::random3(r, 96, 48, 8);
    auto const b96 = test::random1(r, 96);
    auto const xp = test::random3(r, 30, 40, 50);
    Eigen::MatrixXf const a = test::random_matrix(r, 300, 40);
    Eigen::MatrixXf const m = test::random_matrix(r, 40, 30);

    Case const cases[] = {
        // The weights, the bias, the result, then one column block per piece.
        {"blocked convolution", [&] { return conv2d_blocked<48, 6, 3, 1, 1, 1, 1, 0, 1, 1, false>(x2, w2, b6); }, 7},
        // Frames: the weights, the result and their packing, then a product buffer per piece.
        {"transposed convolution with GELU",
         [&] { return conv2d_tr_col2im<96, 48, 8, 1, 4, 1, 0, 0, 1, 1, true>(xt, wt, b48); }, 6},
        // One frame, the channels cut: the weights and the result, then a
        // product buffer and packed weights per piece.
        {"transposed convolution with GELU on one frame",
         [&] { return conv2d_tr_col2im<96, 48, 8, 1, 4, 1, 0, 0, 1, 1, true>(xt1, wt, b48); }, 10},
        // Two permutations, the convolution and its result (two rows: one row needs no permutation).
        {"1-D convolution", [&] { return conv1d_fused_gelu<48, 96, 8, 4, 2, 1>(x1, w1, b96); }, 6},
        {"order-keeping permutation", [&] { return permute3(xp, {0, 1, 2}); }, 1},
        {"row copy", [&] { return permute3(xp, {0, 2, 1}); }, 1},
        {"transpose", [&] { return permute3(xp, {2, 0, 1}); }, 1},
        {"matrix product",
         [&] {
             Eigen::MatrixXf c;
             parallel_gemm(a, m, c);
             Eigen::TensorMap<Eigen::Tensor<float, 3>> view(c.data(), c.rows(), c.cols(), 1);
             return Eigen::Tensor<float, 3>(view);
         },
         1},
    };
    auto& pool = ThreadPool::get();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        pool.configure(4, {});
        auto const expected = c.op();
        int failures = 0;
        for (long nth = 0; nth < 64; ++nth) {
            fail_kernel_allocation(nth);
            try {
                auto const got = c.op();
                fail_kernel_allocation(-1);
                // Past the last allocation nothing fails and the result is whole.
                EXPECT_TRUE(same(got, expected)) << "failing allocation " << nth;
                break;
            } catch (std::bad_alloc const&) {
                ++failures;
            }
            fail_kernel_allocation(-1);
            EXPECT_FALSE(ThreadPool::in_piece());
        }
        EXPECT_GE(failures, c.fewest_points);
        EXPECT_TRUE(same(c.op(), expected));
    }
}

}  // namespace
}  // namespace demucs
