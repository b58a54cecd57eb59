#include "DemucsModelFiles.h"

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "SplitMix.h"
#include "StemModelFiles.h"

namespace orvl::test {

namespace {

// Appends the object's bytes as they lie in memory, so the argument's type sets the width in the
// file. Callers cast sizes to 32 bits first; a bare size_t would take 8 bytes on a 64-bit machine.
template <class T>
void put(std::string& to, T v) {
    char b[sizeof v];
    std::memcpy(b, &v, sizeof v);  // little-endian on both machines
    to.append(b, sizeof v);
}

// at("encoder.", 2, ".conv.bias") gives "encoder.2.conv.bias".
std::string at(char const* prefix, int i, char const* suffix) { return prefix + std::to_string(i) + suffix; }

// Channels at each of the four outer levels, doubling every time. Encoders read it forwards and
// decoders backwards, as kLevel[3 - i].
constexpr int kLevel[4] = {48, 96, 192, 384};

// Lists the convolutions of the frequency branch and of the time branch, whose names start with t,
// for the given number of sources.
void addConvs(std::vector<DemucsTensor>& t, int sources) {
    using F = DemucsFill;
    for (int i = 0; i < 4; ++i) {
        int const c = kLevel[i];
        // Level 0 takes the network's input, 4 channels for frequency and 2 for time. Deeper
        // levels take the width of the level above: at i = 2, c is 192 and both inputs are 96.
        int const inF = i == 0 ? 4 : c / 2, inT = i == 0 ? 2 : c / 2;
        // The last number is the fan, the count of inputs that feed one output: channels times
        // kernel length, so 4 * 8 = 32 at level 0. fillValues derives the range of the weights
        // from it.
        t.push_back({at("encoder.", i, ".conv.weight"), {c, inF, 8}, F::Conv, inF * 8});
        t.push_back({at("encoder.", i, ".conv.bias"), {c}, F::Bias});
        t.push_back({at("encoder.", i, ".rewrite.weight"), {2 * c, c, 1}, F::Conv, c});
        t.push_back({at("encoder.", i, ".rewrite.bias"), {2 * c}, F::Bias});
        t.push_back({at("tencoder.", i, ".conv.weight"), {c, inT, 8}, F::Conv, inT * 8});
        t.push_back({at("tencoder.", i, ".conv.bias"), {c}, F::Bias});
        t.push_back({at("tencoder.", i, ".rewrite.weight"), {2 * c, c, 1}, F::Conv, c});
        t.push_back({at("tencoder.", i, ".rewrite.bias"), {2 * c}, F::Bias});
    }
    for (int i = 0; i < 4; ++i) {
        // Decoder 0 is the deepest, so the widths run 384, 192, 96, 48.
        int const d = kLevel[3 - i];
        // Inner decoders halve the width to match the next one. The last gives every source its
        // own 4 frequency or 2 time channels: 16 and 8 for four sources, 24 and 12 for six.
        int const outF = i < 3 ? d / 2 : 4 * sources, outT = i < 3 ? d / 2 : 2 * sources;
        // A transposed convolution of kernel 8 at stride 4: each output sums two taps of every input.
        t.push_back({at("decoder.", i, ".conv_tr.weight"), {d, outF, 8, 1}, F::Conv, 2 * d});
        t.push_back({at("decoder.", i, ".conv_tr.bias"), {outF}, F::Bias});
        // A 3 by 3 kernel over d channels, hence a fan of 9 * d; the time branch's kernel of 3
        // gives 3 * d.
        t.push_back({at("decoder.", i, ".rewrite.weight"), {2 * d, d, 3, 3}, F::Conv, 9 * d});
        t.push_back({at("decoder.", i, ".rewrite.bias"), {2 * d}, F::Bias});
        t.push_back({at("tdecoder.", i, ".conv_tr.weight"), {d, outT, 8}, F::Conv, 2 * d});
        t.push_back({at("tdecoder.", i, ".conv_tr.bias"), {outT}, F::Bias});
        t.push_back({at("tdecoder.", i, ".rewrite.weight"), {2 * d, d, 3}, F::Conv, 3 * d});
        t.push_back({at("tdecoder.", i, ".rewrite.bias"), {2 * d}, F::Bias});
    }
}

// Lists the two residual sub-blocks found at each level of all four encoder and decoder stacks.
void addResiduals(std::vector<DemucsTensor>& t) {
    using F = DemucsFill;
    for (char const* prefix : {"encoder.", "tencoder.", "decoder.", "tdecoder."}) {
        // Looks for the d of "decoder." at the first or second letter. "encoder." and "tencoder."
        // have e, n and t, e there, so they count as encoders.
        bool const decoder = prefix[0] == 'd' || prefix[1] == 'd';
        for (int i = 0; i < 4; ++i) {
            int const c = kLevel[decoder ? 3 - i : i];
            for (int j = 0; j < 2; ++j) {
                std::string const p = at(prefix, i, ".dconv.layers.") + std::to_string(j);
                // The sub-block squeezes c channels to c / 8 and widens them again to 2 * c: 48 to
                // 6 to 96 at level 0. The numbers in the names skip 2 and 5, positions for which
                // no tensor is listed.
                t.push_back({p + ".0.weight", {c / 8, c, 3}, F::Conv, 3 * c});
                t.push_back({p + ".0.bias", {c / 8}, F::Bias});
                t.push_back({p + ".1.weight", {c / 8}, F::NormWeight});
                t.push_back({p + ".1.bias", {c / 8}, F::NormBias});
                t.push_back({p + ".3.weight", {2 * c, c / 8, 1}, F::Conv, c / 8});
                t.push_back({p + ".3.bias", {2 * c}, F::Bias});
                t.push_back({p + ".4.weight", {2 * c}, F::NormWeight});
                t.push_back({p + ".4.bias", {2 * c}, F::NormBias});
                // One factor per channel.
                t.push_back({p + ".6.scale", {c}, F::Scale});
            }
        }
    }
}

void addTransformer(std::vector<DemucsTensor>& t, int sources) {
    using F = DemucsFill;
    // The transformer works at 512 channels for four sources and at 384 otherwise, with a
    // feed-forward width four times that: 2048 or 1536.
    int const d = sources == 4 ? 512 : 384, f = 4 * d;
    t.push_back({"crosstransformer.norm_in.weight", {d}, F::NormWeight});
    t.push_back({"crosstransformer.norm_in.bias", {d}, F::NormBias});
    t.push_back({"crosstransformer.norm_in_t.weight", {d}, F::NormWeight});
    t.push_back({"crosstransformer.norm_in_t.bias", {d}, F::NormBias});
    for (char const* branch : {"crosstransformer.layers.", "crosstransformer.layers_t."})
        for (int layer = 0; layer < 5; ++layer) {
            std::string const p = branch + std::to_string(layer);
            // Layers 0, 2 and 4 attend within their own branch, 1 and 3 to the other one; the name
            // has to follow.
            std::string const attn = layer % 2 == 0 ? ".self_attn" : ".cross_attn";
            // Query, key and value projections stacked in one matrix, which makes 3 * d rows. Each
            // output still sees d inputs, so the fan is d.
            t.push_back({p + attn + ".in_proj_weight", {3 * d, d}, F::Weight, d});
            t.push_back({p + attn + ".in_proj_bias", {3 * d}, F::Bias});
            t.push_back({p + attn + ".out_proj.weight", {d, d}, F::Weight, d});
            t.push_back({p + attn + ".out_proj.bias", {d}, F::Bias});
            t.push_back({p + ".linear1.weight", {f, d}, F::Weight, d});
            t.push_back({p + ".linear1.bias", {f}, F::Bias});
            t.push_back({p + ".linear2.weight", {d, f}, F::Weight, f});
            t.push_back({p + ".linear2.bias", {d}, F::Bias});
            t.push_back({p + ".norm1.weight", {d}, F::NormWeight});
            t.push_back({p + ".norm1.bias", {d}, F::NormBias});
            t.push_back({p + ".norm2.weight", {d}, F::NormWeight});
            t.push_back({p + ".norm2.bias", {d}, F::NormBias});
            // Cross-attention layers carry one more norm than self-attention layers.
            if (layer % 2 == 1) {
                t.push_back({p + ".norm3.weight", {d}, F::NormWeight});
                t.push_back({p + ".norm3.bias", {d}, F::NormBias});
            }
            t.push_back({p + ".norm_out.weight", {d}, F::NormWeight});
            t.push_back({p + ".norm_out.bias", {d}, F::NormBias});
            t.push_back({p + ".gamma_1.scale", {d}, F::Scale});
            t.push_back({p + ".gamma_2.scale", {d}, F::Scale});
        }
    // With four sources the deepest convolution level has 384 channels but the transformer 512, so
    // each branch needs a projection in and one out. With six sources both are 384 and no such
    // tensors are listed.
    if (sources == 4)
        for (char const* suffix : {"", "_t"}) {
            std::string const up = std::string("channel_upsampler") + suffix;
            std::string const down = std::string("channel_downsampler") + suffix;
            t.push_back({up + ".weight", {512, 384, 1}, F::Weight, 384});
            t.push_back({up + ".bias", {512}, F::Bias});
            t.push_back({down + ".weight", {384, 512, 1}, F::Weight, 512});
            t.push_back({down + ".bias", {384}, F::Bias});
        }
}

// Uniform values of the fill's range. Convolution weights have variance
// 2 / fan, which makes up for what GELU and the gated units take, so the
// U-Net's levels stay within a few times the input's scale; the transformer's
// matrices (whose inputs are normalised) 1 / fan; norms near 1; layer scales
// near 0.1.
void fillValues(SplitMix& random, DemucsTensor const& t, std::vector<float>& v) {
    // Each case sets the bounds of a uniform range, and the values are drawn after the switch.
    float lo = 0, hi = 0;
    switch (t.fill) {
        case DemucsFill::Conv: {
            // A uniform range of plus or minus L has variance L * L / 3, so 6 / fan under the root
            // gives 2 / fan. For a fan of 32 the limit is about 0.433 and the variance 0.0625. The
            // fan must not be zero, so Conv and Weight tensors have to be listed with one.
            float const limit = std::sqrt(6.0f / static_cast<float>(t.fan));
            lo = -limit;
            hi = limit;
            break;
        }
        case DemucsFill::Weight: {
            // Half the variance of the case above: a fan of 512 gives a limit of about 0.0765.
            float const limit = std::sqrt(3.0f / static_cast<float>(t.fan));
            lo = -limit;
            hi = limit;
            break;
        }
        case DemucsFill::Bias:
            lo = -0.05f, hi = 0.05f;
            break;
        case DemucsFill::NormWeight:
            lo = 0.9f, hi = 1.1f;
            break;
        case DemucsFill::NormBias:
            lo = -0.05f, hi = 0.05f;
            break;
        case DemucsFill::Scale:
            lo = 0.08f, hi = 0.12f;
            break;
        case DemucsFill::Embedding:
            lo = -0.2f, hi = 0.2f;
            break;
    }
    // The caller passes the same vector for each tensor. It is resized to this one and fully
    // overwritten, one draw per element in storage order.
    v.resize(static_cast<std::size_t>(t.count()));
    for (float& x : v)
        x = random.uniform(lo, hi);
}

// Must mirror what modelBytes writes, because modelPath compares it with the size on disk and
// would rewrite the file on every call if they disagreed.
long long fileSize(std::vector<DemucsTensor> const& tensors) {
    // The magic number's 4 bytes. Each tensor then adds two 4-byte counts, 4 bytes per dimension,
    // its name and 2 bytes per value: "encoder.0.conv.bias" with 48 values takes 8 + 4 + 19 + 96 =
    // 127.
    long long size = 4;
    for (auto const& t : tensors)
        size += 8 + 4 * static_cast<long long>(t.dims.size()) + static_cast<long long>(t.name.size()) + 2 * t.count();
    return size;
}

// The file of tensors in their order, each filled from one random stream.
std::string modelBytes(std::vector<DemucsTensor> const& tensors, std::uint32_t magic, std::uint64_t seed) {
    DemucsBytes file(magic);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(fileSize(tensors)));
    bytes = file.bytes();
    // Created once, outside the loop, so that the tensors draw from one continuing stream.
    SplitMix random(seed);
    std::vector<float> values;
    for (auto const& t : tensors) {
        fillValues(random, t, values);
        // Both counts come first, as a reader needs them to know how many dimensions and name
        // bytes follow.
        put(bytes, static_cast<std::int32_t>(t.dims.size()));
        put(bytes, static_cast<std::int32_t>(t.name.size()));
        for (std::int32_t d : t.dims)
            put(bytes, d);
        bytes += t.name;
        std::size_t const at = bytes.size();
        // Makes room for all the halves at once. The offset is kept rather than a pointer because
        // resizing may move the buffer.
        bytes.resize(at + 2 * values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::uint16_t const h = floatToHalf(values[i]);
            // Copied as bytes, since a name of odd length can leave the values at an unaligned
            // address.
            std::memcpy(&bytes[at + 2 * i], &h, 2);
        }
    }
    return bytes;
}

// Written once per build into the build folder, named after the pinned digest.
std::string modelPath(std::string const& stem, std::vector<DemucsTensor> const& tensors,
                      std::string (*make)()) {
    // Shared by all callers in the process, so two threads cannot write the same file at once or
    // read the size of one half written by the other.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::filesystem::path const dir = ORVL_TEST_MODEL_DIR;
    std::filesystem::create_directories(dir);
    std::string const path = (dir / (stem + ".bin")).string();
    struct stat st {};
    // Generates the bytes only if the file is absent or has the wrong size, as after an
    // interrupted write. Content of the right size is not inspected, which is why the name has to
    // change with the generator.
    if (stat(path.c_str(), &st) != 0 || st.st_size != fileSize(tensors))
        writeModelFile(path, make());
    return path;
}

// The v3 network's layers 0 to 3 of one encoder branch: convolution, rewrite and two residual sub-blocks.
void addV3Encoders(std::vector<DemucsTensor>& t, char const* prefix, int inputs) {
    using F = DemucsFill;
    for (int i = 0; i < 4; ++i) {
        // Here the residual sub-blocks squeeze to a quarter of the channels, 12 at level 0, where
        // addResiduals uses an eighth. inputs applies to level 0 alone.
        int const c = kLevel[i], in = i == 0 ? inputs : c / 2, h = c / 4;
        t.push_back({at(prefix, i, ".conv.weight"), {c, in, 8}, F::Conv, in * 8});
        t.push_back({at(prefix, i, ".conv.bias"), {c}, F::Bias});
        t.push_back({at(prefix, i, ".rewrite.weight"), {2 * c, c, 1}, F::Conv, c});
        t.push_back({at(prefix, i, ".rewrite.bias"), {2 * c}, F::Bias});
        for (int j = 0; j < 2; ++j) {
            std::string const p = at(prefix, i, ".dconv.layers.") + std::to_string(j);
            t.push_back({p + ".0.weight", {h, c, 3}, F::Conv, 3 * c});
            t.push_back({p + ".0.bias", {h}, F::Bias});
            t.push_back({p + ".1.weight", {h}, F::NormWeight});
            t.push_back({p + ".1.bias", {h}, F::NormBias});
            t.push_back({p + ".3.weight", {2 * c, h, 1}, F::Conv, h});
            t.push_back({p + ".3.bias", {2 * c}, F::Bias});
            t.push_back({p + ".4.weight", {2 * c}, F::NormWeight});
            t.push_back({p + ".4.bias", {2 * c}, F::NormBias});
            t.push_back({p + ".6.scale", {c}, F::Scale});
        }
    }
}

// Encoders 4 and 5 with their residual branches' LSTM and local attention.
void addV3DeepEncoders(std::vector<DemucsTensor>& t) {
    using F = DemucsFill;
    // Both weights are listed ahead of the loop because their shapes differ: a kernel of 8 with a
    // trailing 1 against a plain kernel of 4. This also puts them before the other tensors of
    // encoder 4 in the file.
    t.push_back({"encoder.4.conv.weight", {768, 384, 8, 1}, F::Conv, 384 * 8});
    t.push_back({"encoder.5.conv.weight", {1536, 768, 4}, F::Conv, 768 * 4});
    for (int l = 0; l < 2; ++l) {
        // Gives layer 4 with 768 channels and a hidden size of 192, then layer 5 with 1536 and
        // 384.
        int const i = 4 + l, c = l == 0 ? 768 : 1536, h = c / 4;
        t.push_back({at("encoder.", i, ".conv.bias"), {c}, F::Bias});
        t.push_back({at("encoder.", i, ".norm1.weight"), {c}, F::NormWeight});
        t.push_back({at("encoder.", i, ".norm1.bias"), {c}, F::NormBias});
        t.push_back({at("encoder.", i, ".rewrite.weight"), {2 * c, c, 1}, F::Conv, c});
        t.push_back({at("encoder.", i, ".rewrite.bias"), {2 * c}, F::Bias});
        t.push_back({at("encoder.", i, ".norm2.weight"), {2 * c}, F::NormWeight});
        t.push_back({at("encoder.", i, ".norm2.bias"), {2 * c}, F::NormBias});
        for (int j = 0; j < 2; ++j) {
            std::string const p = at("encoder.", i, ".dconv.layers.") + std::to_string(j);
            t.push_back({p + ".0.weight", {h, c, 3}, F::Conv, 3 * c});
            t.push_back({p + ".0.bias", {h}, F::Bias});
            t.push_back({p + ".1.weight", {h}, F::NormWeight});
            t.push_back({p + ".1.bias", {h}, F::NormBias});
            for (int k = 0; k < 2; ++k)
                for (char const* r : {"", "_reverse"}) {
                    // Builds the suffixes l0, l0_reverse, l1 and l1_reverse, PyTorch's names for
                    // two bidirectional layers.
                    std::string s = std::to_string(k);
                    s.insert(0, 1, 'l');
                    s += r;
                    // The second layer reads the joined outputs of both directions of the first,
                    // hence twice the hidden size: 192, then 384 in encoder 4.
                    int const in = k == 0 ? h : 2 * h;
                    // PyTorch stacks the weights of an LSTM's four gates in one matrix, which
                    // makes 4 * h rows; each row sees just in inputs.
                    t.push_back({p + ".3.lstm.weight_ih_" + s, {4 * h, in}, F::Weight, in});
                    t.push_back({p + ".3.lstm.weight_hh_" + s, {4 * h, h}, F::Weight, h});
                    t.push_back({p + ".3.lstm.bias_ih_" + s, {4 * h}, F::Bias});
                    t.push_back({p + ".3.lstm.bias_hh_" + s, {4 * h}, F::Bias});
                }
            // Brings the two directions back down to h channels, the width the attention tensors
            // expect.
            t.push_back({p + ".3.linear.weight", {h, 2 * h}, F::Weight, 2 * h});
            t.push_back({p + ".3.linear.bias", {h}, F::Bias});
            for (char const* a : {".4.content", ".4.query", ".4.key"}) {
                t.push_back({p + a + ".weight", {h, h, 1}, F::Weight, h});
                t.push_back({p + a + ".bias", {h}, F::Bias});
            }
            t.push_back({p + ".4.query_decay.weight", {16, h, 1}, F::Weight, h});
            t.push_back({p + ".4.query_decay.bias", {16}, F::Bias});
            t.push_back({p + ".4.proj.weight", {h, h, 1}, F::Weight, h});
            t.push_back({p + ".4.proj.bias", {h}, F::Bias});
            // The LSTM and the attention occupy places 3 and 4, so the closing layers sit two
            // places later than in addV3Encoders: .3 becomes .5, .4 becomes .6 and .6 becomes .8.
            t.push_back({p + ".5.weight", {2 * c, h, 1}, F::Conv, h});
            t.push_back({p + ".5.bias", {2 * c}, F::Bias});
            t.push_back({p + ".6.weight", {2 * c}, F::NormWeight});
            t.push_back({p + ".6.bias", {2 * c}, F::NormBias});
            t.push_back({p + ".8.scale", {c}, F::Scale});
        }
    }
}

// Lists the decoders from the deepest outwards. The first two of the frequency branch have norms
// and shapes of their own, and the rest follow the kLevel pattern.
void addV3Decoders(std::vector<DemucsTensor>& t) {
    using F = DemucsFill;
    t.push_back({"decoder.0.rewrite.weight", {3072, 1536, 3}, F::Conv, 3 * 1536});
    t.push_back({"decoder.0.conv_tr.weight", {1536, 768, 4}, F::Conv, 2 * 1536});
    t.push_back({"decoder.1.rewrite.weight", {1536, 768, 3, 3}, F::Conv, 9 * 768});
    // The fan counts one tap per input channel here, where the other transposed convolutions count
    // two.
    t.push_back({"decoder.1.conv_tr.weight", {768, 384, 8, 1}, F::Conv, 768});
    for (int i = 0; i < 2; ++i) {
        // The output channels of the decoder. Its input has 2 * o and the rewrite doubles that,
        // hence 4 * o: 3072 and 1536, the first dimensions of the rewrite weights above.
        int const o = i == 0 ? 768 : 384;
        t.push_back({at("decoder.", i, ".rewrite.bias"), {4 * o}, F::Bias});
        t.push_back({at("decoder.", i, ".norm1.weight"), {4 * o}, F::NormWeight});
        t.push_back({at("decoder.", i, ".norm1.bias"), {4 * o}, F::NormBias});
        t.push_back({at("decoder.", i, ".conv_tr.bias"), {o}, F::Bias});
        t.push_back({at("decoder.", i, ".norm2.weight"), {o}, F::NormWeight});
        t.push_back({at("decoder.", i, ".norm2.bias"), {o}, F::NormBias});
    }
    // The time branch's first decoder has no rewrite, just the transposed convolution and its
    // norm.
    t.push_back({"tdecoder.0.conv_tr.weight", {768, 384, 8}, F::Conv, 2 * 768});
    t.push_back({"tdecoder.0.conv_tr.bias", {384}, F::Bias});
    t.push_back({"tdecoder.0.norm2.weight", {384}, F::NormWeight});
    t.push_back({"tdecoder.0.norm2.bias", {384}, F::NormBias});
    // The same width belongs to decoder.2 and tdecoder.1, as the frequency branch has two deeper
    // decoders before this point and the time branch one.
    for (int d = 0; d < 4; ++d) {
        int const c = kLevel[3 - d];
        // The outermost layer ends at 16 and 8 channels, what addConvs gives for four sources.
        int const outF = d < 3 ? c / 2 : 16, outT = d < 3 ? c / 2 : 8;
        t.push_back({at("decoder.", d + 2, ".rewrite.weight"), {2 * c, c, 3, 3}, F::Conv, 9 * c});
        t.push_back({at("decoder.", d + 2, ".rewrite.bias"), {2 * c}, F::Bias});
        t.push_back({at("decoder.", d + 2, ".conv_tr.weight"), {c, outF, 8, 1}, F::Conv, 2 * c});
        t.push_back({at("decoder.", d + 2, ".conv_tr.bias"), {outF}, F::Bias});
        t.push_back({at("tdecoder.", d + 1, ".rewrite.weight"), {2 * c, c, 3}, F::Conv, 3 * c});
        t.push_back({at("tdecoder.", d + 1, ".rewrite.bias"), {2 * c}, F::Bias});
        t.push_back({at("tdecoder.", d + 1, ".conv_tr.weight"), {c, outT, 8}, F::Conv, 2 * c});
        t.push_back({at("tdecoder.", d + 1, ".conv_tr.bias"), {outT}, F::Bias});
    }
}

}  // namespace

// Converts to IEEE half precision, rounding to nearest with ties to even. Values too large become
// infinity, and the sign survives even when the value rounds to zero.
std::uint16_t floatToHalf(float f) {
    std::uint32_t x;
    std::memcpy(&x, &f, sizeof x);
    std::uint32_t const sign = (x >> 16) & 0x8000u;
    std::uint32_t const e = (x >> 23) & 0xFFu;
    std::uint32_t mantissa = x & 0x7FFFFFu;
    // Infinity stays infinity. A NaN stays a NaN through one fixed mantissa bit, and the rest of
    // its payload is dropped.
    if (e == 0xFFu)
        return static_cast<std::uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    // Moves the exponent from a bias of 127 to one of 15: 1.0 goes from 127 to 15 and ends as
    // 0x3C00.
    int const exponent = static_cast<int>(e) - 127 + 15;
    if (exponent >= 31)
        return static_cast<std::uint16_t>(sign | 0x7C00u);
    if (exponent <= 0) {
        // Below 2^-25, less than half the smallest half-precision subnormal, so the result is a
        // signed zero. Float subnormals leave here too, which is why the implicit bit can be added
        // next without a check.
        if (exponent < -10)
            return static_cast<std::uint16_t>(sign);
        mantissa |= 0x800000u;
        // Runs from 14 to 24. For 2^-24 the exponent is -9 and the shift 23, which leaves h = 1,
        // the smallest subnormal.
        int const shift = 14 - exponent;
        std::uint32_t h = mantissa >> shift;
        std::uint32_t const rest = mantissa & ((1u << shift) - 1);
        std::uint32_t const halfway = 1u << (shift - 1);
        // A tie goes to the even neighbour: 2^-25 leaves h = 0 with the rest exactly halfway and
        // stays 0. Rounding up from the largest subnormal carries into the smallest normal number,
        // which is correct as well.
        if (rest > halfway || (rest == halfway && (h & 1u)))
            ++h;
        return static_cast<std::uint16_t>(sign | h);
    }
    std::uint32_t h = sign | static_cast<std::uint32_t>(exponent) << 10 | mantissa >> 13;
    std::uint32_t const rest = mantissa & 0x1FFFu;
    // 0x1000 is half of the 13 dropped bits. 65520 lies halfway above 65504, whose pattern 0x7BFF
    // is odd, so it goes up to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (h & 1u)))
        ++h;  // a carry into the exponent is the right rounding, up to infinity
    return static_cast<std::uint16_t>(h);
}

DemucsBytes::DemucsBytes(std::uint32_t magic) { put(bytes_, magic); }

// Writes one complete tensor with counts taken from its arguments. The number of values is not
// checked against the dimensions.
DemucsBytes& DemucsBytes::tensor(std::string const& name, std::vector<std::int32_t> const& dims,
                                 std::vector<float> const& values) {
    header(static_cast<std::int32_t>(dims.size()), static_cast<std::int32_t>(name.size()), dims, name);
    return halves(values);
}

// The counts n and m are written as given, apart from the actual dimensions and name, so a caller
// can compose a header whose counts disagree with what follows.
DemucsBytes& DemucsBytes::header(std::int32_t n, std::int32_t m, std::vector<std::int32_t> const& dims,
                                 std::string const& name) {
    put(bytes_, n);
    put(bytes_, m);
    for (std::int32_t d : dims)
        put(bytes_, d);
    bytes_ += name;
    return *this;
}

DemucsBytes& DemucsBytes::halves(std::vector<float> const& values) {
    for (float v : values)
        put(bytes_, floatToHalf(v));
    return *this;
}

// Appends bytes unconverted and without a header.
DemucsBytes& DemucsBytes::raw(std::string const& bytes) {
    bytes_ += bytes;
    return *this;
}

// The product of the dimensions: {48, 4, 8} gives 1536, and an empty list gives 1.
long long DemucsTensor::count() const {
    long long n = 1;
    for (std::int32_t d : dims)
        n *= d;
    return n;
}

// Fixes the file order for this network. The embedding's second dimension, 48, equals the channel
// count of level 0.
std::vector<DemucsTensor> demucsTensors(int sources) {
    std::vector<DemucsTensor> t;
    addConvs(t, sources);
    addResiduals(t);
    t.push_back({"freq_emb.embedding.weight", {512, 48}, DemucsFill::Embedding});
    addTransformer(t, sources);
    return t;
}

// Equal arguments give equal bytes, which is what lets a digest be pinned. Any count other than 4
// gets the six-source magic.
std::string demucsModelBytes(int sources, std::uint64_t seed) {
    return modelBytes(demucsTensors(sources), sources == 4 ? kDemucs4sMagic : kDemucs6sMagic, seed);
}

std::string demucsModelPath(int sources) {
    // Named after the generator's pinned digest, so a new generator writes new files.
    std::string const stem = "demucs-" + std::to_string(sources) + "s-" + std::string(kDemucs4sSha256).substr(0, 12);
    // Each lambda converts to a plain function pointer and so cannot capture sources, which is why
    // the two cases are spelled out with their constants.
    if (sources == 4)
        return modelPath(stem, demucsTensors(4), [] { return demucsModelBytes(4, 1); });
    return modelPath(stem, demucsTensors(6), [] { return demucsModelBytes(6, 1); });
}

// The deep layers belong mostly to the frequency branch; the time branch adds one bare convolution
// at level 4, without norm or rewrite.
std::vector<DemucsTensor> demucsV3Tensors() {
    std::vector<DemucsTensor> t;
    addV3Encoders(t, "encoder.", 4);
    addV3DeepEncoders(t);
    addV3Encoders(t, "tencoder.", 2);
    t.push_back({"tencoder.4.conv.weight", {768, 384, 8}, DemucsFill::Conv, 384 * 8});
    t.push_back({"tencoder.4.conv.bias", {768}, DemucsFill::Bias});
    addV3Decoders(t);
    t.push_back({"freq_emb.embedding.weight", {512, 48}, DemucsFill::Embedding});
    return t;
}

std::string demucsV3ModelBytes(std::uint64_t seed) { return modelBytes(demucsV3Tensors(), kDemucsV3Magic, seed); }

// Uses the same cache as demucsModelPath, under a name that carries the first 12 characters of its
// own digest.
std::string demucsV3ModelPath() {
    return modelPath("demucs-v3-" + std::string(kDemucsV3Sha256).substr(0, 12), demucsV3Tensors(),
                     [] { return demucsV3ModelBytes(1); });
}

}  // namespace orvl::test
