#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/Conv2dBlockedImpl.h"
#include "stems/kernels/ConvSizes.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

ConvBlockPlan conv_block_plan(int positions, int threads) {
    long const p = std::max(positions, 0), t = std::max(threads, 1);
    long size = std::min(std::max((p + 2 * t - 1) / (2 * t), 256L), 4096L);
    if (size == 4096 && (p + size - 1) / size % t != 0) {
        // Capped blocks in a count the threads share evenly, each a little
        // shorter: otherwise some thread takes a whole block more than another.
        long const count = ((p + size - 1) / size + t - 1) / t * t;
        size = (p + count - 1) / count;
    }
    ConvBlockPlan plan;
    plan.size = static_cast<int>(size);
    plan.count = static_cast<int>((p + size - 1) / size);
    return plan;
}

namespace detail {

std::array<long, 3> conv2d_blocked_dims(ConvShape const& s, CView3 const& x) {
    check_shape(x.dimension(1) <= INT_MAX && x.dimension(2) <= INT_MAX, "conv2d: input size");
    return {s.out, conv_out_size(static_cast<int>(x.dimension(1)), s.ph, s.kh, s.sh),
            conv_out_size(static_cast<int>(x.dimension(2)), s.pw, s.kw, s.sw)};
}

Eigen::Tensor<float, 3> conv2d_blocked_result(ConvShape const& s, CView3 const& x, CView4 const& w,
                                              Eigen::Tensor<float, 1> const& b) {
    std::array<long, 3> const d = conv2d_blocked_dims(s, x);
    allocation_point();
    Eigen::Tensor<float, 3> y(d[0], d[1], d[2]);
    conv2d_blocked_run(s, x, w, b, view(y));
    return y;
}

void conv2d_blocked_run(ConvShape const& s, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b,
                        View3 const& y) {
    prof::Scope scope(prof::Kind::conv);
    // The loaded weights fix every shape; a mismatch here is a programming error.
    check_shape(x.dimension(0) == s.in, "conv2d: input channels");
    check_shape(w.dimension(0) == s.out && w.dimension(1) == s.in && w.dimension(2) == s.kh && w.dimension(3) == s.kw,
                "conv2d: weight shape");
    check_shape(b.dimension(0) >= s.out, "conv2d: bias size");
    check_shape(x.dimension(1) <= INT_MAX && x.dimension(2) <= INT_MAX, "conv2d: input size");

    int const h = static_cast<int>(x.dimension(1));
    int const wd = static_cast<int>(x.dimension(2));
    int const h_out = conv_out_size(h, s.ph, s.kh, s.sh);
    int const w_out = conv_out_size(wd, s.pw, s.kw, s.sw);
    long const O = s.out;
    long const K = static_cast<long>(s.in) * s.kh * s.kw;

    // Packed weights, O x K: column i + I (kw + KW kh) holds tap (kh, kw) of input channel i.
    allocation_point();
    Eigen::MatrixXf packed(O, K);
    for (int kw = 0; kw < s.kw; ++kw)
        for (int kh = 0; kh < s.kh; ++kh)
            for (int i = 0; i < s.in; ++i)
                std::memcpy(packed.data() + O * (i + s.in * (kw + s.kw * kh)),
                            w.data() + O * (i + s.in * (kh + static_cast<long>(s.kh) * kw)), sizeof(float) * O);
    allocation_point();
    std::vector<float> const bias(b.data(), b.data() + O);

    long const positions = static_cast<long>(h_out) * w_out;
    check_shape(positions <= INT_MAX, "conv2d: output size");
    int const P = static_cast<int>(positions);
    check_shape(y.dimension(0) == O && y.dimension(1) == h_out && y.dimension(2) == w_out, "conv2d: result shape");
    auto& pool = ThreadPool::get();
    ConvBlockPlan const plan = conv_block_plan(P, pool.workers());
    float const* in = x.data();
    float* out_all = y.data();

    // Every block multiplies all of the weights: packed once, read by all pieces.
    thread_local PackedLhs kept;  // grown only, from layer to layer
    PackedLhs& weights = kept;    // the caller's, wherever a piece runs
    allocation_point();
    pack_lhs(packed.data(), 1, O, O, K, weights);

    // The threads take the blocks as they become free: a core the host slows
    // for a while then holds up no one. A piece's column block is kept from
    // block to block; only a shorter last block resizes it.
    allocation_point();
    std::vector<Eigen::MatrixXf> piece_columns(static_cast<std::size_t>(pool.pieces(plan.count)));
    pool.run_each(plan.count, [&](int blk, int piece) {
        Eigen::MatrixXf& columns = piece_columns[static_cast<std::size_t>(piece)];
        int const p0 = blk * plan.size;
        int const n = std::min(plan.size, P - p0);
        if (columns.rows() != K || columns.cols() != n) {
            allocation_point();
            columns.resize(K, n);
        }
        s.gather(in, h, wd, h_out, p0, n, columns.data());
        // Positions are the product's columns and channels its rows, in the output's own order.
        float* out = out_all + O * p0;
        product_packed_lhs(weights, columns.data(), 1, K, out, O, n);
        for (long j = 0; j < n; ++j)
            for (long o = 0; o < O; ++o)
                out[O * j + o] += bias[o];
        if (s.gelu)
            gelu_inplace(out, O * n);
    });
}

}  // namespace detail

}  // namespace demucs
