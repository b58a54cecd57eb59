#pragma once
// The definition of conv2d_blocked, for the library's instance files only.
// Only the gather depends on the shape at compile time; the rest of a call
// is one driver shared by every instance, which keeps the build of the
// instances short.

#include <algorithm>
#include <cstring>

#include "stems/kernels/Conv2dBlocked.h"

namespace demucs::detail {

// Fills the column block for the n output positions from p0 on: column j, row
// i + I (kw + KW kh), holds channel i of the input under tap (kh, kw) of
// position p0 + j, or 0 in the padding.
using ConvGather = void (*)(float const* x, int h, int w, int h_out, int p0, int n, float* columns);

template <int I, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW>
void conv_gather(float const* x, int h, int w, int h_out, int p0, int n, float* columns) {
    constexpr long K = static_cast<long>(I) * KH * KW;
    int oh = p0 % h_out;
    int ow = p0 / h_out;
    for (int j = 0; j < n; ++j) {
        float* column = columns + K * j;
        for (int kh = 0; kh < KH; ++kh) {
            int const ih = oh * SH - PH + kh * DH;
            for (int kw = 0; kw < KW; ++kw) {
                int const iw = ow * SW - PW + kw * DW;
                float* dst = column + I * (kw + KW * kh);
                if (ih >= 0 && ih < h && iw >= 0 && iw < w)
                    std::memcpy(dst, x + I * (ih + static_cast<long>(h) * iw), sizeof(float) * I);
                else
                    std::fill(dst, dst + I, 0.f);
            }
        }
        if (++oh == h_out) {
            oh = 0;
            ++ow;
        }
    }
}

struct ConvShape {
    int in, out, kh, kw, sh, sw, ph, pw;
    bool gelu;
    ConvGather gather;
};

// The result's shape for x; y must have it.
std::array<long, 3> conv2d_blocked_dims(ConvShape const& shape, CView3 const& x);
void conv2d_blocked_run(ConvShape const& shape, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b,
                        View3 const& y);
// The result as a new tensor.
Eigen::Tensor<float, 3> conv2d_blocked_result(ConvShape const& shape, CView3 const& x, CView4 const& w,
                                              Eigen::Tensor<float, 1> const& b);

}  // namespace demucs::detail

namespace demucs {

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
detail::ConvShape const& conv_shape_of() {
    static_assert(I > 0 && O > 0 && KH > 0 && KW > 0 && SH > 0 && SW > 0 && PH >= 0 && PW >= 0);
    static constexpr detail::ConvShape shape{I,  O,  KH, KW, SH, SW, PH, PW, GELU,
                                             &detail::conv_gather<I, KH, KW, SH, SW, PH, PW, DH, DW>};
    return shape;
}

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
Eigen::Tensor<float, 3> conv2d_blocked(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 4> const& w,
                                       Eigen::Tensor<float, 1> const& b) {
    return detail::conv2d_blocked_result(conv_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(), x, w, b);
}

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
scratch3 conv2d_blocked(tensor_arena& arena, CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b) {
    detail::ConvShape const& shape = conv_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>();
    scratch3 y = arena.take(detail::conv2d_blocked_dims(shape, x));
    detail::conv2d_blocked_run(shape, x, w, b, y);
    return y;
}

template <int I, int O, int KH, int KW, int SH, int SW, int PH, int PW, int DH, int DW, bool GELU>
void conv2d_blocked_into(CView3 const& x, CView4 const& w, Eigen::Tensor<float, 1> const& b, View3 const& y) {
    detail::conv2d_blocked_run(conv_shape_of<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(), x, w, b, y);
}

}  // namespace demucs

// One explicit instance of conv2d_blocked.
#define DEMUCS_CONV2D_BLOCKED(I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU)                                  \
    template Eigen::Tensor<float, 3> demucs::conv2d_blocked<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(       \
        Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&, Eigen::Tensor<float, 1> const&);     \
    template demucs::scratch3 demucs::conv2d_blocked<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(              \
        demucs::tensor_arena&, demucs::CView3 const&, demucs::CView4 const&,                                 \
        Eigen::Tensor<float, 1> const&);                                                                     \
    template void demucs::conv2d_blocked_into<I, O, KH, KW, SH, SW, PH, PW, DH, DW, GELU>(                     \
        demucs::CView3 const&, demucs::CView4 const&, Eigen::Tensor<float, 1> const&,                        \
        demucs::View3 const&);
