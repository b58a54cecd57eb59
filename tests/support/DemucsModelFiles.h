#pragma once
// Demucs weights files for tests and benchmarks. No trained weights exist
// on these machines: a seeded, deterministic generator writes complete files
// of the networks' shapes (v4: 533 records for 4 sources, about 80 MB; 525 for
// 6; v3: 395 records, about 160 MB) whose values keep every stage of the
// network finite and busy (weights by their fan-in, norms near 1, layer
// scales near 0.1), and a record writer crafts damaged ones. The format is written out from its description, not
// through the program's loader.

#include <cstdint>
#include <string>
#include <vector>

namespace orvl::test {

inline constexpr std::uint32_t kDemucs4sMagic = 0x646D6334u;
inline constexpr std::uint32_t kDemucs6sMagic = 0x646D6336u;
inline constexpr std::uint32_t kDemucsV3Magic = 0x646D6333u;

// IEEE half precision, rounded to nearest even.
std::uint16_t floatToHalf(float f);

// A weights file: the magic, then records appended in order.
class DemucsBytes {
public:
    explicit DemucsBytes(std::uint32_t magic = kDemucs4sMagic);
    // A whole record: dims outermost first, values row-major (last dimension fastest).
    DemucsBytes& tensor(std::string const& name, std::vector<std::int32_t> const& dims,
                        std::vector<float> const& values);
    // A record's header as given (any dimension count and name length) and the name's bytes.
    DemucsBytes& header(std::int32_t n, std::int32_t m, std::vector<std::int32_t> const& dims,
                        std::string const& name);
    // Values as half precision, without a header.
    DemucsBytes& halves(std::vector<float> const& values);
    DemucsBytes& raw(std::string const& bytes);
    std::string const& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// How the generator fills a tensor.
enum class DemucsFill { Conv, Weight, Bias, NormWeight, NormBias, Scale, Embedding };

struct DemucsTensor {
    std::string name;
    std::vector<std::int32_t> dims;
    DemucsFill fill;
    int fan = 1;  // the inputs each output of a weight sums
    long long count() const;
};

// Every tensor of a complete file of 4 or 6 sources, in the file's order.
std::vector<DemucsTensor> demucsTensors(int sources);

// The complete file; the same seed gives the same bytes.
std::string demucsModelBytes(int sources, std::uint64_t seed = 1);

// SHA-256 of demucsModelBytes(4): a change of the generator shows.
inline constexpr char kDemucs4sSha256[] = "6801fdfefa18332e3eae3ea1adff35d7f19e837cc34636751cca0095b780fe07";

// The complete file of seed 1 in the build folder (test-models/), written
// once per build by whichever process needs it first.
std::string demucsModelPath(int sources);

// Every tensor of a complete Demucs v3 file (395), in the file's order; the
// complete file of the seed and its SHA-256; its path in the build folder.
std::vector<DemucsTensor> demucsV3Tensors();
std::string demucsV3ModelBytes(std::uint64_t seed = 1);
inline constexpr char kDemucsV3Sha256[] = "4573d7909d9a304034e2010242a04913045dbb47b084eb1e7be37ae8a8d9ac64";
std::string demucsV3ModelPath();

}  // namespace orvl::test
