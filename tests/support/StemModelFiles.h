#pragma once
// Stem model weight files made for tests and benchmarks: no trained weights
// exist on these machines, so a seeded, deterministic generator writes
// ".orvlnn" files of chosen layer shapes with values in realistic ranges, and
// a byte writer crafts damaged ones. Nothing here is read from the program's
// own loader: the format is written out from its description.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvl::test {

// The records of a ".orvlnn" file, appended in order.
class OrvlnnBytes {
public:
    OrvlnnBytes& tensor(std::string const& name, std::vector<std::uint32_t> const& dims,
                        std::vector<float> const& values);
    // Bytes appended as they are (a record cut short, a wrong rank).
    OrvlnnBytes& raw(std::string const& bytes);
    std::uint32_t count() const { return count_; }
    // Magic, record count (the records appended by tensor(), or the one given) and records.
    std::string bytes() const { return bytes(count_); }
    std::string bytes(std::uint32_t count) const;

private:
    std::string records_;
    std::uint32_t count_ = 0;
};

// Channel counts of one stem network: the six encoder layers' outputs and the
// six decoder layers' outputs (the decoder inputs and the final layer follow
// from them), and the kernel sizes.
struct SpleeterShape {
    std::array<int, 6> encoder;
    std::array<int, 6> decoder;
    int kernel = 5;       // encoder and decoder layers, square
    int finalKernel = 4;  // the final layer, square, run at dilation 2
};

// A few channels per layer: cheap enough for every test that separates.
SpleeterShape tinySpleeterShape();
// The shapes of the trained four-stem model: 16 to 512 channels.
SpleeterShape fullSpleeterShape();

enum class SpleeterFill {
    Random,  // kernels scaled by their fan, small biases, normalisations near identity
    Zeros,   // every value 0: every network gives the input times one half
};

// The 296 tensors of the four stem networks, every value times scale. The
// same seed gives the same bytes.
OrvlnnBytes spleeterModel(SpleeterShape const& shape, std::uint64_t seed, SpleeterFill fill = SpleeterFill::Random,
                          float scale = 1.0f);

// Writes bytes to path through a temporary file renamed over it, so that
// processes writing the same file at once never leave a partial one.
void writeModelFile(std::string const& path, std::string const& bytes);

// The tiny model in the build folder (test-models/), written on first use in
// each process.
std::string tinySpleeterModelPath();

}  // namespace orvl::test
