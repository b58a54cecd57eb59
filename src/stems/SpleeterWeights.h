#pragma once
// The Spleeter model's weights: four U-Net stem networks read from a
// ".orvlnn" file, a flat list of named float tensors. The loader picks the
// layers out by name, folds every batch normalisation into a scale and a
// shift per channel and checks that the layers chain.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvl::spleeter {

// A convolution layer. Encoder and final convolutions keep the kernel as a
// (kh*kw*cin) x cout row-major matrix ([kh][kw][cin][cout], the file's order);
// transposed convolutions as a cin x (kh*kw*cout) one ([cin][kh][kw][cout]).
struct Conv {
    std::int32_t kh = 0;
    std::int32_t kw = 0;
    std::int32_t cin = 0;
    std::int32_t cout = 0;
    std::vector<float> kernel;
    std::vector<float> bias;  // one per output channel
};

// A folded batch normalisation: scale x v + shift per channel.
struct Norm {
    std::vector<float> scale;
    std::vector<float> shift;
};

inline constexpr int kLayers = 6;  // encoder and decoder layers per network

struct Net {
    std::array<Conv, kLayers> encoder;
    std::array<Conv, kLayers> decoder;  // transposed convolutions
    std::array<Norm, 2 * kLayers> norms;  // 0..5 after the encoders (5 unused), 6..11 after the decoders
    Conv final;
};

struct Weights {
    std::array<Net, 4> nets;  // in stem order
    bool loaded = false;
};

// One record of the file: its dimensions (last fastest) and values.
struct FileTensor {
    std::vector<std::uint32_t> dims;
    std::vector<float> values;
};
// The file's records by name; a later record of a name replaces the earlier.
using TensorTable = std::map<std::string, FileTensor>;

// "base" for n = 0, else "base_n".
std::string layerName(char const* base, int n);

// The conv2d layer of that index from "<name>/kernel" and "<name>/bias": a
// kernel of rank 4 and a bias of exactly dims[3] values. False (conv left
// as it was) when either is missing or they do not fit.
bool loadConv(TensorTable const& table, int index, Conv& conv);

// Reads the file at path into w (every layer of all four networks) and sets
// w.loaded. On failure w.loaded is false and *error (when given) holds one of
// "Stem model not found: <path>", "Not a stem model file", "Stem model file
// is damaged" or "Stem model is missing layers". Throws only when memory runs
// out.
bool loadWeights(std::string const& path, Weights& w, std::string* error);

}  // namespace orvl::spleeter
