// The conv2d_blocked instances only the v3 model path uses.
#include "stems/kernels/Conv2dBlockedImpl.h"

// Frequency decoder 1's 3x3 rewrite.
DEMUCS_CONV2D_BLOCKED(768, 1536, 3, 3, 1, 1, 1, 1, 1, 1, false)
// Frequency encoder 4 (no padding) and time encoder 4.
DEMUCS_CONV2D_BLOCKED(384, 768, 8, 1, 4, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 768, 8, 1, 4, 1, 2, 0, 1, 1, false)
// Shared encoder 5.
DEMUCS_CONV2D_BLOCKED(768, 1536, 4, 1, 2, 1, 1, 0, 1, 1, false)
// Rewrites of frequency encoder 4 and shared encoder 5.
DEMUCS_CONV2D_BLOCKED(768, 1536, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(1536, 3072, 1, 1, 1, 1, 0, 0, 1, 1, false)
// Shared decoder 0's rewrite.
DEMUCS_CONV2D_BLOCKED(1536, 3072, 3, 1, 1, 1, 1, 0, 1, 1, false)
// Local attention's projections.
DEMUCS_CONV2D_BLOCKED(192, 192, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 16, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 384, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 16, 1, 1, 1, 1, 0, 0, 1, 1, false)
// Residual branches: channel reduction C -> C/4, then the same with dilation 2.
DEMUCS_CONV2D_BLOCKED(48, 12, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 24, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 48, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 96, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(768, 192, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(1536, 384, 3, 1, 1, 1, 1, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(48, 12, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 24, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 48, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 96, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(768, 192, 3, 1, 1, 1, 2, 0, 2, 1, false)
DEMUCS_CONV2D_BLOCKED(1536, 384, 3, 1, 1, 1, 2, 0, 2, 1, false)
// Residual branches: expansion C/4 -> 2C ahead of the GLU.
DEMUCS_CONV2D_BLOCKED(12, 96, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(24, 192, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(48, 384, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(96, 768, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(192, 1536, 1, 1, 1, 1, 0, 0, 1, 1, false)
DEMUCS_CONV2D_BLOCKED(384, 3072, 1, 1, 1, 1, 0, 0, 1, 1, false)
