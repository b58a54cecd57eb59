/*
 * Builds ORVLNN01 model files in memory and puts them on disk. spleeterModel walks a shape and
 * lets Maker add the tensors of four networks; OrvlnnBytes collects them as records, and bytes()
 * sets the header in front. The random values come from one seeded generator, so call order is
 * part of the result: an added or moved tensor changes the values drawn after it.
 */
#include "StemModelFiles.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "SplitMix.h"

namespace orvl::test {

namespace {

// The type of v sets the field's width in the file, hence the casts at the calls.
template <class T>
void put(std::string& to, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);  // little-endian on both machines
    to.append(b, sizeof v);
}

using Random = SplitMix;

std::string nameOf(char const* base, int n) { return n == 0 ? base : std::string(base) + "_" + std::to_string(n); }

struct Maker {
    OrvlnnBytes file;
    Random random;
    SpleeterFill fill;
    float scale;

    // Any fill but Random leaves zeros and draws nothing from the generator.
    std::vector<float> values(std::size_t n, float lo, float hi) {
        std::vector<float> v(n, 0.0f);
        if (fill == SpleeterFill::Random)
            for (float& x : v)
                x = random.uniform(lo, hi) * scale;
        return v;
    }

    // dims [k, k, a, b]: a = cin, b = cout for a convolution; a = cout, b = cin transposed.
    void conv(std::string const& name, int k, int a, int b, int cout) {
        // The Glorot uniform limit; a + b is the same sum for both layouts. For k = 5, a = 2, b =
        // 3 it is sqrt(6 / 125), about 0.219.
        float const limit = std::sqrt(6.0f / static_cast<float>(k * k * (a + b)));
        auto const u = [](int v) { return static_cast<std::uint32_t>(v); };
        file.tensor(name + "/kernel", {u(k), u(k), u(a), u(b)},
                    values(static_cast<std::size_t>(k) * k * a * b, -limit, limit));
        file.tensor(name + "/bias", {u(cout)}, values(static_cast<std::size_t>(cout), -0.05f, 0.05f));
    }

    void norm(int index, int channels) {
        std::string const name = nameOf("batch_normalization", index);
        auto const c = static_cast<std::size_t>(channels);
        std::uint32_t const dims = static_cast<std::uint32_t>(channels);
        file.tensor(name + "/gamma", {dims}, values(c, 0.8f, 1.2f));
        file.tensor(name + "/beta", {dims}, values(c, -0.1f, 0.1f));
        file.tensor(name + "/moving_mean", {dims}, values(c, -0.2f, 0.2f));
        file.tensor(name + "/moving_variance", {dims}, values(c, 0.5f, 1.5f));
    }
};

}  // namespace

// One record: 16-bit name length, name, 8-bit number of dims, 32-bit dims, then the floats. The
// values must match the product of dims, which is not checked here.
OrvlnnBytes& OrvlnnBytes::tensor(std::string const& name, std::vector<std::uint32_t> const& dims,
                                 std::vector<float> const& values) {
    put(records_, static_cast<std::uint16_t>(name.size()));
    records_ += name;
    put(records_, static_cast<std::uint8_t>(dims.size()));
    for (std::uint32_t d : dims)
        put(records_, d);
    records_.append(reinterpret_cast<char const*>(values.data()), values.size() * sizeof(float));
    ++count_;
    return *this;
}

// Leaves count_ alone, so the bytes do not count as a tensor.
OrvlnnBytes& OrvlnnBytes::raw(std::string const& bytes) {
    records_ += bytes;
    return *this;
}

// Writes the count it is given, not count_, so a test can make a header that disagrees with its
// records.
std::string OrvlnnBytes::bytes(std::uint32_t count) const {
    std::string out = "ORVLNN01";
    put(out, count);
    return out + records_;
}

SpleeterShape tinySpleeterShape() { return {{3, 4, 5, 6, 7, 8}, {7, 6, 5, 4, 3, 1}, 5, 4}; }

SpleeterShape fullSpleeterShape() { return {{16, 32, 64, 128, 256, 512}, {256, 128, 64, 32, 16, 1}, 5, 4}; }

OrvlnnBytes spleeterModel(SpleeterShape const& shape, std::uint64_t seed, SpleeterFill fill, float scale) {
    Maker m{{}, Random(seed), fill, scale};
    auto const& enc = shape.encoder;
    auto const& dec = shape.decoder;
    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < 6; ++k)
            m.conv(nameOf("conv2d", 7 * s + k), shape.kernel, k == 0 ? 2 : enc[k - 1], enc[k], enc[k]);
        // Seven convolutions per network: the second one has conv2d_7 to conv2d_13, this being the
        // last.
        m.conv(nameOf("conv2d", 7 * s + 6), shape.finalKernel, dec[5], 2, 2);
        for (int k = 0; k < 6; ++k) {
            // After the first, each step takes the previous output joined with the matching
            // encoder output: in the tiny shape k = 1 gives enc[4] + dec[0] = 7 + 7 = 14.
            int const cin = k == 0 ? enc[5] : enc[5 - k] + dec[k - 1];
            m.conv(nameOf("conv2d_transpose", 6 * s + k), shape.kernel, dec[k], cin, dec[k]);
        }
        for (int b = 0; b < 6; ++b)
            m.norm(12 * s + b, enc[b]);
        for (int b = 0; b < 6; ++b)
            m.norm(12 * s + 6 + b, dec[b]);
    }
    return m.file;
}

void writeModelFile(std::string const& path, std::string const& bytes) {
    // The process id keeps test processes running side by side off each other's temporary file.
    std::string const temp = path + ".tmp" + std::to_string(getpid());
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + temp);
    bool const ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs even after a short write, and the rename only after both
    // succeed, so path never holds a partial file.
    if (std::fclose(f) != 0 || !ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error("cannot write " + path);
    }
}

std::string tinySpleeterModelPath() {
    static std::once_flag once;
    static std::string path;
    // If writing throws, the flag stays unset and the next call tries again.
    std::call_once(once, [] {
        std::filesystem::path const dir = ORVL_TEST_MODEL_DIR;
        std::filesystem::create_directories(dir);
        std::string const p = (dir / "spleeter-tiny.orvlnn").string();
        writeModelFile(p, spleeterModel(tinySpleeterShape(), 1).bytes());
        path = p;
    });
    return path;
}

}  // namespace orvl::test
