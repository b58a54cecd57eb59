#include "stems/DemucsDConv.h"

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

template <int C>
void dconv(demucs_model const& m, Eigen::Tensor<float, 3>& y, int b, int s, int l, int crop_length) {
    constexpr int H = C / 8;
    Eigen::Tensor<float, 3> res = y;

    // Sub-block 0: dilation 1.
    y = conv1d<C, H, 3, 1, 1, 1>(y, m.dconv_conv1_weight[b][s][l][0], m.dconv_conv1_bias[b][s][l][0]);
    y = group_norm_fused_gelu(y, m.dconv_norm1_weight[b][s][l][0], m.dconv_norm1_bias[b][s][l][0], kEps);
    y = conv1d<H, 2 * C, 1, 1, 0, 1>(y, m.dconv_conv2_weight[b][s][l][0], m.dconv_conv2_bias[b][s][l][0]);
    y = group_norm(y, m.dconv_norm2_weight[b][s][l][0], m.dconv_norm2_bias[b][s][l][0], 1, kEps);
    y = glu(y, 1);
    y = layer_scale(y, m.dconv_scale[b][s][l][0]);
    y = y + res;

    res = y;
    // Sub-block 1: dilation 2; the kernel's size rule gives T + 2 steps, of which crop_length are kept.
    y = conv1d<C, H, 3, 1, 2, 2>(y, m.dconv_conv1_weight[b][s][l][1], m.dconv_conv1_bias[b][s][l][1]);
    y = first_steps(y, crop_length);
    y = group_norm_fused_gelu(y, m.dconv_norm1_weight[b][s][l][1], m.dconv_norm1_bias[b][s][l][1], kEps);
    y = conv1d<H, 2 * C, 1, 1, 0, 1>(y, m.dconv_conv2_weight[b][s][l][1], m.dconv_conv2_bias[b][s][l][1]);
    y = group_norm(y, m.dconv_norm2_weight[b][s][l][1], m.dconv_norm2_bias[b][s][l][1], 1, kEps);
    y = glu(y, 1);
    y = layer_scale(y, m.dconv_scale[b][s][l][1]);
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

}  // namespace

void apply_dconv(demucs_model const& model, Eigen::Tensor<float, 3>& y, int branch_index, int encdec_index,
                 int layer_index, int crop_length) {
    switch (layer_index) {
        case 0:
            return dconv<48>(model, y, branch_index, encdec_index, 0, crop_length);
        case 1:
            return dconv<96>(model, y, branch_index, encdec_index, 1, crop_length);
        case 2:
            return dconv<192>(model, y, branch_index, encdec_index, 2, crop_length);
        default:
            return dconv<384>(model, y, branch_index, encdec_index, 3, crop_length);
    }
}

}  // namespace demucscpp
