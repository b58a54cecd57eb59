#include "stems/DemucsDConv.h"

#include <utility>

#include "stems/DemucsNorms.h"
#include "stems/kernels/Conv1d.h"

namespace demucscpp {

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
    group_norm_inplace(y, first.norm2_weight, first.norm2_bias, 1, false, kEps);
    add_scaled_glu(y, first.scale, res);

    // Sub-block 1: dilation 2; the kernel's size rule gives T + 2 steps, of which crop_length are kept.
    y = conv1d<C, H, 3, 1, 2, 2>(res, second.conv1_weight, second.conv1_bias);
    y = first_steps(y, crop_length);
    group_norm_inplace(y, second.norm1_weight, second.norm1_bias, 1, true, kEps);
    y = conv1d<H, 2 * C, 1, 1, 0, 1>(y, second.conv2_weight, second.conv2_bias);
    group_norm_inplace(y, second.norm2_weight, second.norm2_bias, 1, false, kEps);
    if (res.dimension(2) == y.dimension(2)) {
        add_scaled_glu(y, second.scale, res);
        y = std::move(res);
        return;
    }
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

dconv_block block_of(demucs_model const& m, int b, int s, int l, int j) {
    return {m.dconv_conv1_weight[b][s][l][j], m.dconv_conv1_bias[b][s][l][j], m.dconv_norm1_weight[b][s][l][j],
            m.dconv_norm1_bias[b][s][l][j],   m.dconv_conv2_weight[b][s][l][j], m.dconv_conv2_bias[b][s][l][j],
            m.dconv_norm2_weight[b][s][l][j], m.dconv_norm2_bias[b][s][l][j], m.dconv_scale[b][s][l][j]};
}

}  // namespace

void apply_dconv_blocks(Eigen::Tensor<float, 3>& y, dconv_block const& first, dconv_block const& second, int hidden,
                        int crop_length) {
    long const c = y.dimension(1);
    bool const wide = hidden * 4 == c;  // the v3 network's C / 4
    switch (c) {
        case 48:
            return wide ? dconv<48, 12>(y, first, second, crop_length) : dconv<48, 6>(y, first, second, crop_length);
        case 96:
            return wide ? dconv<96, 24>(y, first, second, crop_length) : dconv<96, 12>(y, first, second, crop_length);
        case 192:
            return wide ? dconv<192, 48>(y, first, second, crop_length)
                        : dconv<192, 24>(y, first, second, crop_length);
        default:
            return wide ? dconv<384, 96>(y, first, second, crop_length)
                        : dconv<384, 48>(y, first, second, crop_length);
    }
}

void apply_dconv(demucs_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length) {
    int const l = layer_index >= 0 && layer_index <= 2 ? layer_index : 3;
    apply_dconv_blocks(y, block_of(model, branch_index, encdec_index, l, 0),
                       block_of(model, branch_index, encdec_index, l, 1), (48 << l) / 8, crop_length);
}

}  // namespace demucscpp
