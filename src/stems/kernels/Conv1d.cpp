#include "stems/kernels/Conv1d.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucscpp {

namespace {

using Conv2d = Eigen::Tensor<float, 3> (*)(Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&,
                                           Eigen::Tensor<float, 1> const&);

Eigen::Tensor<float, 3> along_height(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                     Eigen::Tensor<float, 1> const& b, Conv2d conv) {
    check_shape(w.dimension(0) <= INT_MAX && w.dimension(1) <= INT_MAX && w.dimension(2) <= INT_MAX,
                "conv1d: weight size");
    // The weight with a trailing kernel width of 1: the same values in the same order.
    detail::allocation_point();
    Eigen::Tensor<float, 4> w4(w.dimension(0), w.dimension(1), w.dimension(2), 1);
    if (w.size() > 0)
        std::memcpy(w4.data(), w.data(), sizeof(float) * static_cast<std::size_t>(w.size()));
    Eigen::Tensor<float, 3> const y = conv(permute3(x, {1, 2, 0}), w4, b);
    return permute3(y, {2, 0, 1});
}

// A one-tap convolution needs no gather and no permutation: at each step t
// the rows' channels form a (A x I) matrix of x as it lies, and the result's
// (A x O) block at t is that matrix times the weight's transpose. The sums
// are the 2-D kernel's (the same product over the same channel order), so
// the result is too; only the two copies of the permutations are gone.
Eigen::Tensor<float, 3> pointwise(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                  Eigen::Tensor<float, 1> const& b, bool fuse_gelu) {
    prof::Scope scope(prof::Kind::conv);
    long const rows = x.dimension(0), in = x.dimension(1), steps = x.dimension(2), out = w.dimension(0);
    check_shape(w.dimension(1) == in && w.dimension(2) == 1, "conv1d: weight shape");
    check_shape(b.dimension(0) >= out, "conv1d: bias size");
    check_shape(steps <= INT_MAX, "conv1d: input size");
    detail::allocation_point();
    Eigen::Tensor<float, 3> y(rows, out, steps);
    if (y.size() == 0)
        return y;
    float const* xs = x.data();
    float const* ws = w.data();
    float* ys = y.data();
    auto epilogue = [&](float* block, long count) {
        // count positions of out channels each, channel fastest within a position's run of rows.
        for (long j = 0; j < count; ++j)
            for (long o = 0; o < out; ++o)
                for (long n = 0; n < rows; ++n)
                    block[n + rows * (o + out * j)] += b(o);
        if (fuse_gelu)
            gelu_inplace(block, rows * out * count);
    };
    ThreadPool& pool = ThreadPool::get();
    if (rows == 1) {
        // One row: the whole sequence is one product, its columns cut into pieces.
        long const piece = 256;
        int const pieces = static_cast<int>((steps + piece - 1) / piece);
        pool.run(pieces, [&](int p0, int p1) {
            for (int p = p0; p < p1; ++p) {
                long const t0 = p * piece, n = std::min(piece, steps - t0);
                detail::product(ws, out, xs + in * t0, in, ys + out * t0, out, out, in, n);
                epilogue(ys + out * t0, n);
            }
        });
        return y;
    }
    pool.run(static_cast<int>(steps), [&](int t0, int t1) {
        for (long t = t0; t < t1; ++t) {
            float* yt = ys + rows * out * t;
            detail::product_strided(xs + rows * in * t, 1, rows, ws, out, 1, yt, rows, rows, in, out);
            epilogue(yt, 1);
        }
    });
    return y;
}

}  // namespace

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                               Eigen::Tensor<float, 1> const& b) {
    if constexpr (K == 1 && S == 1 && P == 0)
        return pointwise(x, w, b, false);
    else
        return along_height(x, w, b, &conv2d_blocked<I, O, K, 1, S, 1, P, 0, D, 1, false>);
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                          Eigen::Tensor<float, 1> const& b) {
    if constexpr (K == 1 && S == 1 && P == 0)
        return pointwise(x, w, b, true);
    else
        return along_height(x, w, b, &conv2d_blocked<I, O, K, 1, S, 1, P, 0, D, 1, true>);
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                  Eigen::Tensor<float, 1> const& b) {
    return along_height(x, w, b, &conv2d_tr_col2im<I, O, K, 1, S, 1, P, 0, D, 1, false>);
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                             Eigen::Tensor<float, 1> const& b) {
    return along_height(x, w, b, &conv2d_tr_col2im<I, O, K, 1, S, 1, P, 0, D, 1, true>);
}

#define DEMUCSCPP_CONV1D(NAME, I, O, K, S, P, D)                                                        \
    template Eigen::Tensor<float, 3> NAME<I, O, K, S, P, D>(Eigen::Tensor<float, 3> const&,             \
                                                            Eigen::Tensor<float, 3> const&,             \
                                                            Eigen::Tensor<float, 1> const&);

// Encoders' main convolution, both branches.
DEMUCSCPP_CONV1D(conv1d_fused_gelu, 2, 48, 8, 4, 2, 1)
DEMUCSCPP_CONV1D(conv1d_fused_gelu, 4, 48, 8, 4, 2, 1)
DEMUCSCPP_CONV1D(conv1d_fused_gelu, 48, 96, 8, 4, 2, 1)
DEMUCSCPP_CONV1D(conv1d_fused_gelu, 96, 192, 8, 4, 2, 1)
DEMUCSCPP_CONV1D(conv1d_fused_gelu, 192, 384, 8, 4, 2, 1)
// Encoders' 1x1 rewrite ahead of the GLU.
DEMUCSCPP_CONV1D(conv1d, 48, 96, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 96, 192, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 384, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 768, 1, 1, 0, 1)
// Time decoders' kernel-3 rewrite.
DEMUCSCPP_CONV1D(conv1d, 384, 768, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 384, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 96, 192, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 48, 96, 3, 1, 1, 1)
// Time decoders' transposed convolution: layers 0 to 2 with GELU, layer 3 for four and six sources.
DEMUCSCPP_CONV1D(conv1d_tr_fused_gelu, 384, 192, 8, 4, 0, 1)
DEMUCSCPP_CONV1D(conv1d_tr_fused_gelu, 192, 96, 8, 4, 0, 1)
DEMUCSCPP_CONV1D(conv1d_tr_fused_gelu, 96, 48, 8, 4, 0, 1)
DEMUCSCPP_CONV1D(conv1d_tr, 48, 8, 8, 4, 0, 1)
DEMUCSCPP_CONV1D(conv1d_tr, 48, 12, 8, 4, 0, 1)
// Residual branch: C -> C/8, the same dilated, and C/8 -> 2C.
DEMUCSCPP_CONV1D(conv1d, 48, 6, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 96, 12, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 24, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 48, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 48, 6, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 96, 12, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 192, 24, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 384, 48, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 6, 96, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 12, 192, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 24, 384, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 48, 768, 1, 1, 0, 1)
// Channel projections around the cross-transformer.
DEMUCSCPP_CONV1D(conv1d, 384, 512, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 512, 384, 1, 1, 0, 0)

// The v3 path only: time encoder 4, the rewrite of frequency encoder 4, shared encoder 5.
DEMUCSCPP_CONV1D(conv1d, 384, 768, 8, 4, 2, 1)
DEMUCSCPP_CONV1D(conv1d, 768, 1536, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 768, 1536, 4, 2, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 1536, 3072, 1, 1, 0, 1)
// Shared decoder 0 and time decoder 0.
DEMUCSCPP_CONV1D(conv1d, 1536, 3072, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d_tr, 1536, 768, 4, 2, 0, 1)
DEMUCSCPP_CONV1D(conv1d_tr, 768, 384, 8, 4, 0, 1)
// Local attention's projections.
DEMUCSCPP_CONV1D(conv1d, 192, 192, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 384, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 16, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 16, 1, 1, 0, 1)
// Residual branches: C -> C/4, the same dilated, and C/4 -> 2C.
DEMUCSCPP_CONV1D(conv1d, 48, 12, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 48, 12, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 12, 96, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 96, 24, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 96, 24, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 24, 192, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 48, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 192, 48, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 48, 384, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 96, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 384, 96, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 96, 768, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 768, 192, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 768, 192, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 192, 1536, 1, 1, 0, 1)
DEMUCSCPP_CONV1D(conv1d, 1536, 384, 3, 1, 1, 1)
DEMUCSCPP_CONV1D(conv1d, 1536, 384, 3, 1, 2, 2)
DEMUCSCPP_CONV1D(conv1d, 384, 3072, 1, 1, 0, 1)

}  // namespace demucscpp
