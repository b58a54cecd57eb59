#include "stems/DemucsDConv.h"

#include <type_traits>
#include <utility>

#include "stems/DemucsNorms.h"
#include "stems/kernels/Conv1d.h"

namespace demucs {

namespace {

constexpr float kEps = 1e-5f;

// The first len time steps of y, every row and channel.
Eigen::Tensor<float, 3> first_steps(Eigen::Tensor<float, 3> const& y, long len) {
    Eigen::array<long, 3> const offsets{0, 0, 0};
    Eigen::array<long, 3> const extents{y.dimension(0), y.dimension(1), len};
    return y.slice(offsets, extents);
}

template <int C, int H>
void dconv(Eigen::Tensor<float, 3>& y, dconv_block const& first, dconv_block const& second, int crop_length) {
    // The residual is the input itself; each sub-block's branch is added into it in place.
    Eigen::Tensor<float, 3> res = std::move(y);

    // Sub-block 0: dilation 1.
    y = conv1d<C, H, 3, 1, 1, 1>(res, first.conv1_weight, first.conv1_bias);
    group_norm_inplace(y, first.norm1_weight, first.norm1_bias, 1, true, kEps);
    y = conv1d<H, 2 * C, 1, 1, 0, 1>(y, first.conv2_weight, first.conv2_bias);
    group_norm_glu_add(cview(y), first.norm2_weight, first.norm2_bias, kEps, first.scale, view(res));

    // Sub-block 1: dilation 2; the kernel's size rule gives T + 2 steps, of which crop_length are kept.
    y = conv1d<C, H, 3, 1, 2, 2>(res, second.conv1_weight, second.conv1_bias);
    y = first_steps(y, crop_length);
    group_norm_inplace(y, second.norm1_weight, second.norm1_bias, 1, true, kEps);
    y = conv1d<H, 2 * C, 1, 1, 0, 1>(y, second.conv2_weight, second.conv2_bias);
    if (res.dimension(2) == y.dimension(2)) {
        group_norm_glu_add(cview(y), second.norm2_weight, second.norm2_bias, kEps, second.scale, view(res));
        y = std::move(res);
        return;
    }
    group_norm_inplace(y, second.norm2_weight, second.norm2_bias, 1, false, kEps);
    y = glu(y, 1);
    y = layer_scale(y, second.scale);
    if (res.dimension(2) < y.dimension(2)) {
        // A crop beyond the input: the residual is zero there.
        Eigen::Tensor<float, 3> longer(res.dimension(0), res.dimension(1), y.dimension(2));
        longer.setZero();
        Eigen::array<long, 3> const offsets{0, 0, 0};
        longer.slice(offsets, res.dimensions()) = res;
        res = std::move(longer);
    }
    // Time is the slowest dimension: a longer residual adds its first steps.
    if (res.dimension(2) == y.dimension(2))
        y = y + res;
    else
        y = y + first_steps(res, y.dimension(2));
}

// The same two sub-blocks where every caller of the v4 network has them:
// the crop is the whole length, so the residual is y itself and each
// sub-block's branch is added into it in place, every intermediate in a
// buffer of the arena. The same operations in the same order as above.
template <int C, int H>
void dconv_in_place(tensor_arena& arena, View3 const& y, dconv_block const& first, dconv_block const& second) {
    CView3 const res(y.data(), y.dimensions());
    long const steps = y.dimension(2);
    {
        scratch3 h = conv1d<C, H, 3, 1, 1, 1>(arena, res, first.conv1_weight, first.conv1_bias);
        group_norm_inplace(h.view(), first.norm1_weight, first.norm1_bias, 1, true, kEps);
        scratch3 g = conv1d<H, 2 * C, 1, 1, 0, 1>(arena, h, first.conv2_weight, first.conv2_bias);
        h.release();
        group_norm_glu_add(g.cview(), first.norm2_weight, first.norm2_bias, kEps, first.scale, y);
    }
    // The kernel's size rule gives T + 2 steps; time is the slowest axis, so
    // the first T are the buffer's first values.
    scratch3 h = conv1d<C, H, 3, 1, 2, 2>(arena, res, second.conv1_weight, second.conv1_bias);
    h.reshape(h.dimension(0), h.dimension(1), steps);
    group_norm_inplace(h.view(), second.norm1_weight, second.norm1_bias, 1, true, kEps);
    scratch3 g = conv1d<H, 2 * C, 1, 1, 0, 1>(arena, h, second.conv2_weight, second.conv2_bias);
    h.release();
    group_norm_glu_add(g.cview(), second.norm2_weight, second.norm2_bias, kEps, second.scale, y);
}

dconv_block block_of(demucs_model const& m, int b, int s, int l, int j) {
    return {m.dconv_conv1_weight[b][s][l][j], m.dconv_conv1_bias[b][s][l][j], m.dconv_norm1_weight[b][s][l][j],
            m.dconv_norm1_bias[b][s][l][j],   m.dconv_conv2_weight[b][s][l][j], m.dconv_conv2_bias[b][s][l][j],
            m.dconv_norm2_weight[b][s][l][j], m.dconv_norm2_bias[b][s][l][j], m.dconv_scale[b][s][l][j]};
}

// Calls run(C, H) with the channel and hidden widths as compile-time values:
// C 48, 96, 192 or 384 (any other count as 384), H C / 4 (v3) or else C / 8.
template <typename Run>
void with_widths(long channels, int hidden, Run&& run) {
    using std::integral_constant;
    bool const wide = hidden * 4 == channels;  // the v3 network's C / 4
    switch (channels) {
        case 48:
            return wide ? run(integral_constant<int, 48>{}, integral_constant<int, 12>{})
                        : run(integral_constant<int, 48>{}, integral_constant<int, 6>{});
        case 96:
            return wide ? run(integral_constant<int, 96>{}, integral_constant<int, 24>{})
                        : run(integral_constant<int, 96>{}, integral_constant<int, 12>{});
        case 192:
            return wide ? run(integral_constant<int, 192>{}, integral_constant<int, 48>{})
                        : run(integral_constant<int, 192>{}, integral_constant<int, 24>{});
        default:
            return wide ? run(integral_constant<int, 384>{}, integral_constant<int, 96>{})
                        : run(integral_constant<int, 384>{}, integral_constant<int, 48>{});
    }
}

}  // namespace

void apply_dconv_blocks(Eigen::Tensor<float, 3>& y, dconv_block const& first, dconv_block const& second, int hidden,
                        int crop_length) {
    with_widths(y.dimension(1), hidden, [&](auto c, auto h) { dconv<c, h>(y, first, second, crop_length); });
}

void apply_dconv_blocks(tensor_arena& arena, View3 const& y, dconv_block const& first, dconv_block const& second,
                        int hidden) {
    with_widths(y.dimension(1), hidden, [&](auto c, auto h) { dconv_in_place<c, h>(arena, y, first, second); });
}

void apply_dconv(demucs_model const& model, tensor_arena& arena, scratch3& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length) {
    if (crop_length != y.dimension(2)) {
        // A crop other than the whole length changes the shape: the general path.
        Eigen::Tensor<float, 3> t(y.dimension(0), y.dimension(1), y.dimension(2));
        view(t) = y.cview();
        apply_dconv(model, t, branch_index, encdec_index, layer_index, crop_length);
        y = arena.take(t.dimension(0), t.dimension(1), t.dimension(2));
        y.view() = view(t);
        return;
    }
    int const l = layer_index >= 0 && layer_index <= 2 ? layer_index : 3;
    apply_dconv_blocks(arena, y, block_of(model, branch_index, encdec_index, l, 0),
                       block_of(model, branch_index, encdec_index, l, 1), static_cast<int>(y.dimension(1) / 8));
}

void apply_dconv(demucs_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length) {
    int const l = layer_index >= 0 && layer_index <= 2 ? layer_index : 3;
    apply_dconv_blocks(y, block_of(model, branch_index, encdec_index, l, 0),
                       block_of(model, branch_index, encdec_index, l, 1), (48 << l) / 8, crop_length);
}

}  // namespace demucs
