// The conv2d_blocked instances of the v4 network.
#include "stems/kernels/Conv2dBlockedImpl.h"

// Encoders' main convolution, kernel 8, stride 4, padding 2, with GELU (both branches).
DEMUCS_CONV2D_BLOCKED(4, 48, 8, 1, 4, 1, 2, 0, 1, 1, true)
DEMUCS_CONV2D_BLOCKED(2, 48, 8, 1, 4, 1, 2, 0, 1, 1, true)
DEMUCS_CONV2D_BLOCKED(48, 96, 8, 1, 4, 1, 2, 0, 1, 1, true)
DEMUCS_CONV2D_BLOCKED(96, 192, 8, 1, 4, 1, 2, 0, 1, 1, true)
DEMUCS_CONV2D_BLOCKED(192, 384, 8, 1, 4, 1, 2, 0, 1, 1, true)
// Encoders' 1x1 rewrite ahead of the GLU.
DEMUCS_CONV2D_BLOCKED(48, 96, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 192, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 384, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 768, 1, 1, 1, 1, 0, 0, 1, 1, false)
// Frequency decoders' 3x3 rewrite.
DEMUCS_CONV2D_BLOCKED(48, 96, 3, 3, 1, 1, 1, 1, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 192, 3, 3, 1, 1, 1, 1, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 384, 3, 3, 1, 1, 1, 1, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 768, 3, 3, 1, 1, 1, 1, 1, 1, false)
// Time decoders' kernel-3 rewrite.
DEMUCS_CONV2D_BLOCKED(48, 96, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 192, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 384, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 768, 3, 1, 1, 1, 1, 0, 1, 1, false)
// Residual branch: channel reduction C -> C/8, then the same with dilation 2.
DEMUCS_CONV2D_BLOCKED(48, 6, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 12, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 24, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 48, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(48, 6, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 12, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 24, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 48, 3, 1, 1, 1, 2, 0, 2, 1, false)
// Residual branch: expansion C/8 -> 2C ahead of the GLU.
DEMUCS_CONV2D_BLOCKED(6, 96, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(12, 192, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(24, 384, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(48, 768, 1, 1, 1, 1, 0, 0, 1, 1, false)
// Channel projections around the cross-transformer; dilation 0 with one tap acts as 1.
DEMUCS_CONV2D_BLOCKED(384, 512, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(512, 384, 1, 1, 1, 1, 0, 0, 0, 1, false)
