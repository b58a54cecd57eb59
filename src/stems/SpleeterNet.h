#pragma once
// One Spleeter stem network's forward pass on a chunk of the magnitude
// spectrogram, and the two layer kernels it is made of. The kernels compute
// their convolutions as matrix products in blocks (a layer of a few output
// channels directly, by rows) cut over the separation kernels' pool, whose
// thread count the separator sets; every count gives the same bits. Offline
// code: it allocates.

#include <array>
#include <cstdint>
#include <vector>

#include "stems/SpleeterWeights.h"
#include "stems/kernels/MatrixProduct.h"

namespace orvl::spleeter {

// Height x width x channels, the value at (y, x, c) at (y * width + x) * channels + c.
struct Tensor {
    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t channels = 0;
    std::vector<float> values;

    void reset(int h, int w, int c) {
        height = h;
        width = w;
        channels = c;
        values.assign(static_cast<std::size_t>(h) * w * c, 0.0f);
    }
    float& at(int y, int x, int c) { return values[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
    float at(int y, int x, int c) const { return values[(static_cast<std::size_t>(y) * width + x) * channels + c]; }
};

// Output pixels (convolution) or input pixels (transposed convolution) per
// block of the matrix products.
inline constexpr int kBlockPixels = 512;

// A layer with few blocks also splits its product's columns (output channels,
// or kernel taps times channels), so that the threads have items to share:
// pieces per block, from the layer's shape alone, so every thread count
// computes the very same products. The items are blocks times pieces.
inline constexpr int kProductItems = 8;
inline constexpr int kPieceColumns = 32;  // at least, per piece
int productPieces(int blocks, int columns);

// Where part i of count items split into parts begins (part i ends where
// part i + 1 begins).
inline int shareStart(int i, int count, int parts) {
    return static_cast<int>(static_cast<long long>(i) * count / parts);
}

// Convolution at a stride and dilation; the input padded so that the output is
// the input's size divided by the stride, rounded up (the odd extra row or
// column of padding at the bottom or right).
void conv2d(Tensor const& in, Conv const& layer, int stride, int dilation, Tensor& out);
// The same packing the layer's weights into a caller's space, kept for the next layer.
using PackedWeights = std::vector<demucs::detail::PackedLhs>;
void conv2d(Tensor const& in, Conv const& layer, int stride, int dilation, Tensor& out, PackedWeights& weights);

// Transposed convolution at stride 2: the output exactly twice the input's size.
void convTranspose2d(Tensor const& in, Conv const& layer, Tensor& out);
// The same on a caller's buffer of the products' columns, grown when too small,
// and a caller's space for the packed weights.
void convTranspose2d(Tensor const& in, Conv const& layer, Tensor& out, std::vector<float>& scratch,
                     PackedWeights& weights);

// The activations between the layers: the next encoder input x, the ELU of
// the normalised raw output (kept for the skip); and a decoder's output,
// replaced by the normalisation of its ELU.
void encoderActivation(Tensor const& raw, Norm const& n, Tensor& x);
void decoderActivation(Tensor& t, Norm const& n);

// The stem's masked magnitudes: the input times the sigmoid of the network's
// last layer. The input has 2 channels and a height and width that are
// multiples of 64 (the separator always passes 512 x 1024).
void runUNet(Net const& net, Tensor const& in, Tensor& out);

// The activations and column buffer of one run, kept for the next: the runs of
// a separation fill the same pages instead of faulting fresh ones in each time.
struct UNetScratch {
    std::array<Tensor, kLayers> skips;
    Tensor x, decoded, transposed, mask;
    std::vector<float> columns;
    PackedWeights weights;
};
// The same on a caller's scratch, from whatever run it held before.
void runUNet(Net const& net, Tensor const& in, Tensor& out, UNetScratch& scratch);

}  // namespace orvl::spleeter
