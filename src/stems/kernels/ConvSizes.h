#pragma once
// Output sizes of the convolution kernels.

#include <algorithm>

namespace demucs::detail {

// ceil((in + 2 pad - taps) / stride) + 1, never below 0; an input shorter than
// the kernel still gives one position. The dilation is left out on purpose.
inline int conv_out_size(int in, int pad, int taps, int stride) {
    int const num = in + 2 * pad - taps;
    int const steps = num >= 0 ? (num + stride - 1) / stride : -(-num / stride);
    return std::max(steps + 1, 0);
}

// (in - 1) stride + taps, never below 0: the transposed convolution's uncropped size.
inline int conv_tr_out_size(int in, int taps, int stride) { return std::max((in - 1) * stride + taps, 0); }

}  // namespace demucs::detail
