#include "stems/kernels/Conv2dTransposed.h"

#include <algorithm>
#include <climits>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/ConvSizes.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace detail {

namespace {

// The most floats of a piece's product buffer.
constexpr long kPartFloats = 1L << 16;

// A thread's packed weights, kept (grown only) from layer to layer.
PackedLhs& packed_weights() {
    thread_local PackedLhs weights;
    return weights;
}

// Adds the product's columns of channels [begin, end) into the output rows
// [t0, t1): the product holds input columns [c0, c1), column c0 first; row
// (o - begin) KH + kh of input column h + H w lands on output row h SH + kh. Columns in rising
// order, so every output value takes its terms in the same order however
// the columns are cut.
using TrScatter = void (*)(float const* y, long ldy, int begin, int end, int h, long c0, long c1, int t0, int t1,
                           int h_out, long out_ch, float* out);

template <int KH, int SH>
void tr_scatter(float const* y, long ldy, int begin, int end, int h, long c0, long c1, int t0, int t1, int h_out,
                long out_ch, float* out) {
    int ih = static_cast<int>(c0 % h);
    long iw = c0 / h;
    for (long col = c0; col < c1; ++col) {
        float const* column = y + ldy * (col - c0);
        for (int kh = 0; kh < KH; ++kh) {
            int const t = ih * SH + kh;
            if (t < t0 || t >= t1)
                continue;
            float* dst = out + out_ch * (t + static_cast<long>(h_out) * iw);
            for (int o = begin; o < end; ++o)
                dst[o] += column[(o - begin) * KH + kh];
        }
        if (++ih == h) {
            ih = 0;
            ++iw;
        }
    }
}

struct TrShape {
    int in, out, kh, sh;
    bool gelu;
    TrScatter scatter;
};

std::array<long, 3> conv2d_tr_dims(TrShape const& s, CView3 const& x) {
    check_shape(x.dimension(1) <= INT_MAX && x.dimension(2) <= INT_MAX, "conv2d_tr: input size");
    return {s.out, conv_tr_out_size(static_cast<int>(x.dimension(1)), s.kh, s.sh),
            conv_tr_out_size(static_cast<int>(x.dimension(2)), 1, 1)};
}

void conv2d_tr_run(TrShape const& s, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b,
                   View3 const& y) {
    prof::Scope scope(prof::Kind::conv_tr);
    // The loaded weights fix every shape; a mismatch here is a programming error.
    check_shape(x.dimension(0) == s.in, "conv2d_tr: input channels");
    check_shape(w.dimension(0) == s.in && w.dimension(1) == s.out && w.dimension(2) == s.kh && w.dimension(3) == 1,
                "conv2d_tr: weight shape");
    check_shape(b.dimension(0) >= s.out, "conv2d_tr: bias size");
    check_shape(x.dimension(1) <= INT_MAX && x.dimension(2) <= INT_MAX, "conv2d_tr: input size");

    int const h = static_cast<int>(x.dimension(1));
    int const wd = static_cast<int>(x.dimension(2));
    int const h_out = conv_tr_out_size(h, s.kh, s.sh);
    int const w_out = conv_tr_out_size(wd, 1, 1);
    long const O = s.out;
    long const I = s.in;
    long const rows = O * s.kh;

    // Packed weights, O KH x I: row o KH + kh holds tap kh of output channel o.
    allocation_point();
    Eigen::MatrixXf packed(rows, I);
    for (long i = 0; i < I; ++i)
        for (long o = 0; o < O; ++o)
            for (long kh = 0; kh < s.kh; ++kh)
                packed.data()[o * s.kh + kh + rows * i] = w.data()[i + I * (o + O * kh)];

    check_shape(y.dimension(0) == O && y.dimension(1) == h_out && y.dimension(2) == w_out,
                "conv2d_tr: result shape");
    long const columns = static_cast<long>(h) * wd;
    long const positions = static_cast<long>(h_out) * w_out;
    float const* in = x.data();
    float const* bias = b.data();
    float* out = y.data();

    // Layers of more than one frame cut the frames: a frame's outputs come
    // from its own input column alone, so the pieces write disjoint lines
    // (channels are the output's fastest index), take their frames as they
    // become free and read one packing of the weights. A 1-D layer (one frame) of fewer
    // channels than a cache line per piece cuts its rows: each piece owns the
    // output rows from its first input row's on and takes every input row
    // that reaches them, recomputing the few taps that overlap the piece
    // before. Other layers cut the channels.
    ThreadPool& pool = ThreadPool::get();
    bool const frames = wd > 1;
    bool const rows_1d = !s.gelu && wd == 1 && h > 1 && O < 16L * pool.workers();
    if (pool.workers() > 1 && (frames || rows_1d)) {
        // Every piece multiplies all of the weights: packed once, read by all.
        PackedLhs& weights = packed_weights();
        allocation_point();
        pack_lhs(packed.data(), 1, rows, rows, I, weights);
        // Input columns [first, last) into output rows [t0, t1) of positions [p0, p1), the piece's own.
        auto piece = [&](long first, long last, int t0, int t1, long p0, long p1) {
            std::fill(out + O * p0, out + O * p1, 0.0f);
            long const run = std::min(last - first, std::max(kPartFloats / std::max(rows, 1L), 64L));
            allocation_point();
            Eigen::MatrixXf part(rows, run);
            for (long c0 = first; c0 < last; c0 += run) {
                long const cn = std::min(run, last - c0);
                product_packed_lhs(weights, in + I * c0, 1, I, part.data(), rows, cn);
                s.scatter(part.data(), rows, 0, static_cast<int>(O), h, c0, c0 + cn, t0, t1, h_out, O, out);
            }
            for (long p = p0; p < p1; ++p)
                for (long o = 0; o < O; ++o)
                    out[O * p + o] += bias[o];
            if (s.gelu)
                gelu_inplace(out + O * p0, O * (p1 - p0));
        };
        if (frames) {
            pool.run_balanced(wd, [&](int f0, int f1) {
                long const frame = h_out;
                piece(static_cast<long>(h) * f0, static_cast<long>(h) * f1, 0, h_out, frame * f0, frame * f1);
            });
        } else {
            int const back = (s.kh - 1) / s.sh;  // earlier input rows that reach a piece's first output row
            pool.run(h, [&](int h0, int h1) {
                int const t0 = h0 * s.sh, t1 = h1 == h ? h_out : h1 * s.sh;
                piece(std::max(h0 - back, 0), h1, t0, t1, t0, t1);
            });
        }
        return;
    }

    std::fill(y.data(), y.data() + y.size(), 0.0f);
    pool.run(s.out, [&](int begin, int end) {
        long const n = end - begin;
        // The product a run of input columns at a time: a small buffer that
        // stays in the cache instead of one the size of the whole output.
        long const part_rows = n * s.kh;
        long const run = std::min(columns, std::max(kPartFloats / std::max(part_rows, 1L), 64L));
        allocation_point();
        Eigen::MatrixXf part(part_rows, run);
        // The piece's rows of the weights, packed once for all its runs.
        PackedLhs& weights = packed_weights();
        allocation_point();
        pack_lhs(packed.data() + begin * s.kh, 1, rows, part_rows, I, weights);
        for (long c0 = 0; c0 < columns; c0 += run) {
            long const cn = std::min(run, columns - c0);
            product_packed_lhs(weights, in + I * c0, 1, I, part.data(), part_rows, cn);
            s.scatter(part.data(), part_rows, begin, end, h, c0, c0 + cn, 0, h_out, h_out, O, out);
        }
        // Bias and GELU in one sweep over the piece's run of channels at each
        // position, while its lines are in the cache.
        for (long p = 0; p < positions; ++p) {
            float* v = out + O * p;
            for (int o = begin; o < end; ++o)
                v[o] += bias[o];
            if (s.gelu)
                gelu_inplace(v + begin, n);
        }
    });
}

}  // namespace

}  // namespace detail

namespace detail {

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
TrShape const& tr_shape_of() {
    static_assert(KW == 1 && SW == 1 && PH == 0 && PW == 0 && DH == 1 && DW == 1,
                  "only what the decoders use: no padding, no dilation, one tap and stride 1 along W");
    static_assert(I > 0 && O > 0 && KH > 0 && SH > 0);
    static constexpr detail::TrShape shape{I, O, KH, SH, GELU, &detail::tr_scatter<KH, SH>};
    return shape;
}

}  // namespace detail

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
Eigen::Tensor<float, 3> conv2d_tr_col2im(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 4> const& w,
                                         Eigen::Tensor<float, 1> const& b) {
    detail::TrShape const& shape = detail::tr_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>();
    std::array<long, 3> const d = detail::conv2d_tr_dims(shape, x);
    detail::allocation_point();
    Eigen::Tensor<float, 3> y(d[0], d[1], d[2]);
    detail::conv2d_tr_run(shape, x, w, b, view(y));
    return y;
}

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
scratch3 conv2d_tr_col2im(tensor_arena& arena, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b) {
    detail::TrShape const& shape = detail::tr_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>();
    scratch3 y = arena.take(detail::conv2d_tr_dims(shape, x));
    detail::conv2d_tr_run(shape, x, w, b, y);
    return y;
}

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
void conv2d_tr_col2im_into(CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b, View3 const& y) {
    detail::conv2d_tr_run(detail::tr_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(), x, w, b, y);
}

#define DEMUCS_CONV2D_TR(I, O, KH, SH, GELU)                                                                       \
    template Eigen::Tensor<float, 3> conv2d_tr_col2im<I, O, KH, 1, SH, 1, 0, 0, 1, 1, GELU>(                       \
        Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&, Eigen::Tensor<float, 1> const&);          \
    template scratch3 conv2d_tr_col2im<I, O, KH, 1, SH, 1, 0, 0, 1, 1, GELU>(tensor_arena&, CView3 const&,         \
                                                                             CView4 const&,                        \
                                                                             Eigen::Tensor<float, 1> const&);      \
    template void conv2d_tr_col2im_into<I, O, KH, 1, SH, 1, 0, 0, 1, 1, GELU>(CView3 const&, CView4 const&,        \
                                                                              Eigen::Tensor<float, 1> const&,      \
                                                                              View3 const&);

// Decoder layers 0 to 2 of both branches, with GELU.
DEMUCS_CONV2D_TR(384, 192, 8, 4, true)
DEMUCS_CONV2D_TR(192, 96, 8, 4, true)
DEMUCS_CONV2D_TR(96, 48, 8, 4, true)
// Last frequency decoder, four and six sources; last time decoder, four and six sources.
DEMUCS_CONV2D_TR(48, 16, 8, 4, false)
DEMUCS_CONV2D_TR(48, 24, 8, 4, false)
DEMUCS_CONV2D_TR(48, 8, 8, 4, false)
DEMUCS_CONV2D_TR(48, 12, 8, 4, false)
// The v3 path only: frequency decoder 1 and time decoder 0, shared decoder 0.
DEMUCS_CONV2D_TR(768, 384, 8, 4, false)
DEMUCS_CONV2D_TR(1536, 768, 4, 2, false)

}  // namespace demucs
