#include "stems/kernels/Conv1d.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/ConvSizes.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

using Conv2dInto = void (*)(CView3 const&, CView4 const&, Eigen::Tensor<float, 1> const&, View3 const&);

// Where a result goes: a new tensor, or a buffer of an arena.
struct new_tensors {
    Eigen::Tensor<float, 3> operator()(std::array<long, 3> const& d) const {
        detail::allocation_point();
        return Eigen::Tensor<float, 3>(d[0], d[1], d[2]);
    }
};
struct arena_buffers {
    tensor_arena& arena;
    scratch3 operator()(std::array<long, 3> const& d) const { return arena.take(d); }
};
View3 out_view(Eigen::Tensor<float, 3>& t) { return view(t); }
View3 out_view(scratch3& t) { return t.view(); }
CView3 in_view(Eigen::Tensor<float, 3> const& t) { return cview(t); }
CView3 in_view(scratch3 const& t) { return t.cview(); }

// The weight (O, I, K) read as (O, I, K, 1): the same values in the same order.
CView4 with_unit_width(Eigen::Tensor<float, 3> const& w) {
    check_shape(w.dimension(0) <= INT_MAX && w.dimension(1) <= INT_MAX && w.dimension(2) <= INT_MAX,
                "conv1d: weight size");
    return CView4(w.data(), w.dimension(0), w.dimension(1), w.dimension(2), 1);
}

// (A, C, L) as (C, L, A), the 2-D kernel's result (O', L', A) back as (A, O', L');
// height is L' for L.
template <typename Make>
auto along_height(CView3 const& x, Eigen::Tensor<float, 3> const& w, Eigen::Tensor<float, 1> const& b,
                  Conv2dInto conv, long out_channels, long height, Make const& make) {
    CView4 const w4 = with_unit_width(w);
    if (x.dimension(0) == 1) {
        // One row: (1, C, L) lies as (C, L, 1) and (O', L', 1) as (1, O', L'), so
        // both permutations would only copy.
        auto out = make({1, out_channels, height});
        conv(CView3(x.data(), x.dimension(1), x.dimension(2), 1), w4, b,
             View3(out_view(out).data(), out_channels, height, 1));
        return out;
    }
    auto xp = make({x.dimension(1), x.dimension(2), x.dimension(0)});
    permute3_into(x, {1, 2, 0}, out_view(xp));
    auto y = make({out_channels, height, x.dimension(0)});
    conv(in_view(xp), w4, b, out_view(y));
    xp = decltype(xp)();
    auto out = make({x.dimension(0), out_channels, height});
    permute3_into(in_view(y), {2, 0, 1}, out_view(out));
    return out;
}

// A one-tap convolution needs no gather and no permutation: at each step t
// the rows' channels form a (A x I) matrix of x as it lies, and the result's
// (A x O) block at t is that matrix times the weight's transpose. The sums
// are the 2-D kernel's (the same product over the same channel order), so
// the result is too; only the two copies of the permutations are gone.
template <typename Make>
auto pointwise(CView3 const& x, Eigen::Tensor<float, 3> const& w, Eigen::Tensor<float, 1> const& b, bool fuse_gelu,
               Make const& make) {
    prof::Scope scope(prof::Kind::conv);
    long const rows = x.dimension(0), in = x.dimension(1), steps = x.dimension(2), out = w.dimension(0);
    check_shape(w.dimension(1) == in && w.dimension(2) == 1, "conv1d: weight shape");
    check_shape(b.dimension(0) >= out, "conv1d: bias size");
    check_shape(steps <= INT_MAX, "conv1d: input size");
    auto y = make({rows, out, steps});
    if (rows * out * steps == 0)
        return y;
    float const* xs = x.data();
    float const* ws = w.data();
    float* ys = out_view(y).data();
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
        // Every piece multiplies all of the weights: packed once, read by all.
        thread_local detail::PackedLhs kept;  // grown only, from layer to layer
        detail::PackedLhs& weights = kept;    // the caller's, wherever a piece runs
        detail::allocation_point();
        detail::pack_lhs(ws, 1, out, out, in, weights);
        pool.run_balanced(pieces, [&](int p0, int p1) {
            for (int p = p0; p < p1; ++p) {
                long const t0 = p * piece, n = std::min(piece, steps - t0);
                detail::product_packed_lhs(weights, xs + in * t0, 1, in, ys + out * t0, out, n);
                epilogue(ys + out * t0, n);
            }
        });
        return y;
    }
    pool.run_balanced(static_cast<int>(steps), [&](int t0, int t1) {
        for (long t = t0; t < t1; ++t) {
            float* yt = ys + rows * out * t;
            detail::product_strided(xs + rows * in * t, 1, rows, ws, out, 1, yt, rows, rows, in, out);
            epilogue(yt, 1);
        }
    });
    return y;
}

template <int I, int O, int K, int S, int P, int D, bool GELU, typename Make>
auto forward(CView3 const& x, Eigen::Tensor<float, 3> const& w, Eigen::Tensor<float, 1> const& b, Make const& make) {
    if constexpr (K == 1 && S == 1 && P == 0) {
        return pointwise(x, w, b, GELU, make);
    } else {
        check_shape(x.dimension(2) <= INT_MAX, "conv1d: input size");
        long const height = detail::conv_out_size(static_cast<int>(x.dimension(2)), P, K, S);
        return along_height(x, w, b, &conv2d_blocked_into<I, O, K, 1, S, 1, P, 0, D, 1, GELU>, O, height, make);
    }
}

template <int I, int O, int K, int S, int P, int D, bool GELU, typename Make>
auto transposed(CView3 const& x, Eigen::Tensor<float, 3> const& w, Eigen::Tensor<float, 1> const& b,
                Make const& make) {
    check_shape(x.dimension(2) <= INT_MAX, "conv1d_tr: input size");
    long const height = detail::conv_tr_out_size(static_cast<int>(x.dimension(2)), K, S);
    return along_height(x, w, b, &conv2d_tr_col2im_into<I, O, K, 1, S, 1, P, 0, D, 1, GELU>, O, height, make);
}

}  // namespace

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                               Eigen::Tensor<float, 1> const& b) {
    return forward<I, O, K, S, P, D, false>(cview(x), w, b, new_tensors{});
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                          Eigen::Tensor<float, 1> const& b) {
    return forward<I, O, K, S, P, D, true>(cview(x), w, b, new_tensors{});
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                  Eigen::Tensor<float, 1> const& b) {
    return transposed<I, O, K, S, P, D, false>(cview(x), w, b, new_tensors{});
}

template <int I, int O, int K, int S, int P, int D>
Eigen::Tensor<float, 3> conv1d_tr_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& w,
                                             Eigen::Tensor<float, 1> const& b) {
    return transposed<I, O, K, S, P, D, true>(cview(x), w, b, new_tensors{});
}

template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                Eigen::Tensor<float, 1> const& b) {
    return forward<I, O, K, S, P, D, false>(x, w, b, arena_buffers{arena});
}

template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_fused_gelu(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                           Eigen::Tensor<float, 1> const& b) {
    return forward<I, O, K, S, P, D, true>(x, w, b, arena_buffers{arena});
}

template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_tr(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                   Eigen::Tensor<float, 1> const& b) {
    return transposed<I, O, K, S, P, D, false>(x, w, b, arena_buffers{arena});
}

template <int I, int O, int K, int S, int P, int D>
scratch3 conv1d_tr_fused_gelu(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 3> const& w,
                              Eigen::Tensor<float, 1> const& b) {
    return transposed<I, O, K, S, P, D, true>(x, w, b, arena_buffers{arena});
}

#define DEMUCS_CONV1D(NAME, I, O, K, S, P, D)                                                           \
    template Eigen::Tensor<float, 3> NAME<I, O, K, S, P, D>(Eigen::Tensor<float, 3> const&,             \
                                                            Eigen::Tensor<float, 3> const&,             \
                                                            Eigen::Tensor<float, 1> const&);            \
    template scratch3 NAME<I, O, K, S, P, D>(tensor_arena&, CView3 const&, Eigen::Tensor<float, 3> const&, \
                                             Eigen::Tensor<float, 1> const&);

// Encoders' main convolution, both branches.
DEMUCS_CONV1D(conv1d_fused_gelu, 2, 48, 8, 4, 2, 1)
DEMUCS_CONV1D(conv1d_fused_gelu, 4, 48, 8, 4, 2, 1)
DEMUCS_CONV1D(conv1d_fused_gelu, 48, 96, 8, 4, 2, 1)
DEMUCS_CONV1D(conv1d_fused_gelu, 96, 192, 8, 4, 2, 1)
DEMUCS_CONV1D(conv1d_fused_gelu, 192, 384, 8, 4, 2, 1)
// Encoders' 1x1 rewrite ahead of the GLU.
DEMUCS_CONV1D(conv1d, 48, 96, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 96, 192, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 192, 384, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 384, 768, 1, 1, 0, 1)
// Time decoders' kernel-3 rewrite.
DEMUCS_CONV1D(conv1d, 384, 768, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 192, 384, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 96, 192, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 48, 96, 3, 1, 1, 1)
// Time decoders' transposed convolution: layers 0 to 2 with GELU, layer 3 for four and six sources.
DEMUCS_CONV1D(conv1d_tr_fused_gelu, 384, 192, 8, 4, 0, 1)
DEMUCS_CONV1D(conv1d_tr_fused_gelu, 192, 96, 8, 4, 0, 1)
DEMUCS_CONV1D(conv1d_tr_fused_gelu, 96, 48, 8, 4, 0, 1)
DEMUCS_CONV1D(conv1d_tr, 48, 8, 8, 4, 0, 1)
DEMUCS_CONV1D(conv1d_tr, 48, 12, 8, 4, 0, 1)
// Residual branch: C -> C/8, the same dilated, and C/8 -> 2C.
DEMUCS_CONV1D(conv1d, 48, 6, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 96, 12, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 192, 24, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 384, 48, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 48, 6, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 96, 12, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 192, 24, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 384, 48, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 6, 96, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 12, 192, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 24, 384, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 48, 768, 1, 1, 0, 1)
// Channel projections around the cross-transformer.
DEMUCS_CONV1D(conv1d, 384, 512, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 512, 384, 1, 1, 0, 0)

// The v3 path only: time encoder 4, the rewrite of frequency encoder 4, shared encoder 5.
DEMUCS_CONV1D(conv1d, 384, 768, 8, 4, 2, 1)
DEMUCS_CONV1D(conv1d, 768, 1536, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 768, 1536, 4, 2, 1, 1)
DEMUCS_CONV1D(conv1d, 1536, 3072, 1, 1, 0, 1)
// Shared decoder 0 and time decoder 0.
DEMUCS_CONV1D(conv1d, 1536, 3072, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d_tr, 1536, 768, 4, 2, 0, 1)
DEMUCS_CONV1D(conv1d_tr, 768, 384, 8, 4, 0, 1)
// Local attention's projections.
DEMUCS_CONV1D(conv1d, 192, 192, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 384, 384, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 192, 16, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 384, 16, 1, 1, 0, 1)
// Residual branches: C -> C/4, the same dilated, and C/4 -> 2C.
DEMUCS_CONV1D(conv1d, 48, 12, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 48, 12, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 12, 96, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 96, 24, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 96, 24, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 24, 192, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 192, 48, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 192, 48, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 48, 384, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 384, 96, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 384, 96, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 96, 768, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 768, 192, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 768, 192, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 192, 1536, 1, 1, 0, 1)
DEMUCS_CONV1D(conv1d, 1536, 384, 3, 1, 1, 1)
DEMUCS_CONV1D(conv1d, 1536, 384, 3, 1, 2, 2)
DEMUCS_CONV1D(conv1d, 384, 3072, 1, 1, 0, 1)

}  // namespace demucs
