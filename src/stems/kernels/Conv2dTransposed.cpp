#include "stems/kernels/Conv2dTransposed.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/ConvSizes.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucscpp {

namespace detail {

namespace {

// Adds the product's columns of channels [begin, end) into the output; row
// (o - begin) KH + kh of column h + H w lands on output row h SH + kh.
using TrScatter = void (*)(float const* y, long ldy, int begin, int end, int h, int w, int h_out, long out_ch,
                           float* out);

template <int KH, int SH>
void tr_scatter(float const* y, long ldy, int begin, int end, int h, int w, int h_out, long out_ch, float* out) {
    for (int iw = 0; iw < w; ++iw)
        for (int ih = 0; ih < h; ++ih) {
            float const* column = y + ldy * (ih + static_cast<long>(h) * iw);
            for (int kh = 0; kh < KH; ++kh) {
                int const t = ih * SH + kh;
                if (t >= h_out)
                    continue;
                float* dst = out + out_ch * (t + static_cast<long>(h_out) * iw);
                for (int o = begin; o < end; ++o)
                    dst[o] += column[(o - begin) * KH + kh];
            }
        }
}

struct TrShape {
    int in, out, kh, sh;
    bool gelu;
    TrScatter scatter;
};

Eigen::Tensor<float, 3> conv2d_tr_run(TrShape const& s, Eigen::Tensor<float, 3> const& x,
                                      Eigen::Tensor<float, 4> const& w, Eigen::Tensor<float, 1> const& b) {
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

    allocation_point();
    Eigen::Tensor<float, 3> y(O, h_out, w_out);
    y.setZero();
    long const columns = static_cast<long>(h) * wd;
    long const positions = static_cast<long>(h_out) * w_out;
    float const* in = x.data();
    float const* bias = b.data();
    float* out = y.data();

    ThreadPool::get().run(s.out, [&](int begin, int end) {
        long const n = end - begin;
        allocation_point();
        Eigen::MatrixXf part(n * s.kh, columns);
        product(packed.data() + begin * s.kh, rows, in, I, part.data(), part.rows(), part.rows(), I, columns);
        s.scatter(part.data(), part.rows(), begin, end, h, wd, h_out, O, out);
        for (long p = 0; p < positions; ++p)
            for (int o = begin; o < end; ++o)
                out[O * p + o] += bias[o];
        if (s.gelu) {
            allocation_point();
            std::vector<float> channel(static_cast<std::size_t>(positions));
            for (int o = begin; o < end; ++o) {
                for (long p = 0; p < positions; ++p)
                    channel[p] = out[O * p + o];
                gelu_inplace(channel.data(), positions);
                for (long p = 0; p < positions; ++p)
                    out[O * p + o] = channel[p];
            }
        }
    });
    return y;
}

}  // namespace

}  // namespace detail

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
Eigen::Tensor<float, 3> conv2d_tr_col2im(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 4> const& w,
                                         Eigen::Tensor<float, 1> const& b) {
    static_assert(KW == 1 && SW == 1 && PH == 0 && PW == 0 && DH == 1 && DW == 1,
                  "only what the decoders use: no padding, no dilation, one tap and stride 1 along W");
    static_assert(I > 0 && O > 0 && KH > 0 && SH > 0);
    static constexpr detail::TrShape shape{I, O, KH, SH, GELU, &detail::tr_scatter<KH, SH>};
    return detail::conv2d_tr_run(shape, x, w, b);
}

#define DEMUCSCPP_CONV2D_TR(I, O, KH, SH, GELU)                                                   \
    template Eigen::Tensor<float, 3> conv2d_tr_col2im<I, O, KH, 1, SH, 1, 0, 0, 1, 1, GELU>(      \
        Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&, Eigen::Tensor<float, 1> const&);

// Decoder layers 0 to 2 of both branches, with GELU.
DEMUCSCPP_CONV2D_TR(384, 192, 8, 4, true)
DEMUCSCPP_CONV2D_TR(192, 96, 8, 4, true)
DEMUCSCPP_CONV2D_TR(96, 48, 8, 4, true)
// Last frequency decoder, four and six sources; last time decoder, four and six sources.
DEMUCSCPP_CONV2D_TR(48, 16, 8, 4, false)
DEMUCSCPP_CONV2D_TR(48, 24, 8, 4, false)
DEMUCSCPP_CONV2D_TR(48, 8, 8, 4, false)
DEMUCSCPP_CONV2D_TR(48, 12, 8, 4, false)
// The v3 path only: frequency decoder 1 and time decoder 0, shared decoder 0.
DEMUCSCPP_CONV2D_TR(768, 384, 8, 4, false)
DEMUCSCPP_CONV2D_TR(1536, 768, 4, 2, false)

}  // namespace demucscpp
