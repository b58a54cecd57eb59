/*
 * Turns a model file into the four networks' weights. The whole file is first read into a table of
 * named tensors, with sizes checked against the file's length before memory is taken for them. The
 * layers are then looked up by numbered name, transposed kernels are reordered and normalisations
 * folded, and each network's channel counts are checked before the next is read. The loaded flag
 * is set last, after a scan for values that are not finite. A failure can leave some networks
 * already overwritten, so the flag alone tells whether the weights may be used.
 */
#include "stems/SpleeterWeights.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "files/InFile.h"

namespace orvl::spleeter {

static_assert(std::endian::native == std::endian::little, "the file's numbers are read as they lie in memory");

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'L', 'N', 'N', '0', '1'};
constexpr std::uint32_t kMaxRank = 8;
constexpr std::uint32_t kMaxDim = 65536;

char const* const kDamaged = "Stem model file is damaged";
char const* const kMissing = "Stem model is missing layers";

// Reads with a sticky failure, like a stream's fail bit.
class Reader {
public:
    explicit Reader(std::string const& path) : file_(path) {}
    bool open() const { return static_cast<bool>(file_); }
    bool failed() const { return failed_; }
    // A negative size counts as 0, which leaves no room for any tensor, so the first record is
    // refused as damaged.
    std::int64_t size() { return std::max<std::int64_t>(file_.size(), 0); }
    std::int64_t position() const { return failed_ ? -1 : file_.pos(); }

    // After one failure later calls return false without touching the file, so a caller may do
    // several reads and test once.
    bool read(void* to, std::size_t n) {
        if (failed_ || !file_.read(to, n))
            failed_ = true;
        return !failed_;
    }
    template <class T>
    bool read(T& v) {
        return read(&v, sizeof v);
    }

private:
    InFile file_;
    bool failed_ = false;
};

// Returns false so that a caller can report, clear the flag and leave in one statement.
bool fail(Weights& w, std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
    w.loaded = false;
    return false;
}

// Reads the records into the table; the text of the failure, or null.
char const* readTable(Reader& f, std::int64_t size, TensorTable& table) {
    // After the count, each record holds a 16-bit name length, the name, an 8-bit rank, that many
    // 32-bit dimensions and the float values. A count larger than the file can hold ends at the
    // first read that fails.
    std::uint32_t count = 0;
    f.read(count);
    for (std::uint32_t t = 0; t < count; ++t) {
        if (f.failed())
            return kDamaged;
        std::uint16_t length = 0;
        f.read(length);
        std::string name(length, '\0');
        f.read(name.data(), length);
        std::uint8_t rank = 0;
        // Also catches a failed read of the length or the name, since the failure sticks.
        if (!f.read(rank) || rank > kMaxRank)
            return kDamaged;
        FileTensor tensor;
        std::uint64_t values = 1;
        // Dimensions 5, 5, 2 and 16 multiply to 800 values, or 3200 bytes; rank 0 leaves the
        // product at 1, a single value.
        for (std::uint8_t d = 0; d < rank; ++d) {
            std::uint32_t dim = 0;
            if (!f.read(dim) || dim == 0 || dim > kMaxDim)
                return kDamaged;
            values *= dim;  // no overflow: at most size / 4 times 65536 before the check
            if (values > static_cast<std::uint64_t>(size) / 4)
                return kDamaged;
            tensor.dims.push_back(dim);
        }
        // The values must fit in what is left of the file before the resize, so a damaged header
        // cannot ask for more memory than the file's own size.
        std::int64_t const at = f.position();
        if (at < 0 || static_cast<std::int64_t>(4 * values) > size - at)
            return kDamaged;
        tensor.values.resize(values);
        f.read(tensor.values.data(), 4 * values);
        table.insert_or_assign(std::move(name), std::move(tensor));
    }
    // The loop tests for failure only at its top, so this catches one in the last record's values.
    return f.failed() ? kDamaged : nullptr;
}

// The pointer leads into the table and is good only while the table lives unchanged.
FileTensor const* find(TensorTable const& table, std::string const& name) {
    auto it = table.find(name);
    return it == table.end() ? nullptr : &it->second;
}

bool loadTransposed(TensorTable const& table, int index, Conv& conv) {
    std::string const name = layerName("conv2d_transpose", index);
    FileTensor const* kernel = find(table, name + "/kernel");
    FileTensor const* bias = find(table, name + "/bias");
    if (!kernel || !bias || kernel->dims.size() != 4)
        return false;
    int const kh = static_cast<int>(kernel->dims[0]);
    int const kw = static_cast<int>(kernel->dims[1]);
    int const cout = static_cast<int>(kernel->dims[2]);
    int const cin = static_cast<int>(kernel->dims[3]);
    if (bias->values.size() != static_cast<std::size_t>(cout))
        return false;
    conv.kh = kh;
    conv.kw = kw;
    conv.cin = cin;
    conv.cout = cout;
    // File [y][x][o][i] to [i][y][x][o]: one row of the cin x (kh*kw*cout) matrix per input channel.
    std::size_t const row = static_cast<std::size_t>(kh) * kw * cout;
    conv.kernel.assign(row * cin, 0.0f);
    float const* from = kernel->values.data();
    // The source is read straight through; readTable made its length the product of the
    // dimensions. With a 5 x 5 kernel, 2 outputs and 4 inputs, row is 50, and the value at y 1, x
    // 0, o 1, i 3 moves from 11 * 4 + 3 = 47 to 3 * 50 + 11 = 161.
    for (std::size_t yxo = 0; yxo < row; ++yxo)
        for (int i = 0; i < cin; ++i)
            conv.kernel[static_cast<std::size_t>(i) * row + yxo] = *from++;
    conv.bias = bias->values;
    return true;
}

bool loadNorm(TensorTable const& table, int index, Norm& norm) {
    std::string const name = layerName("batch_normalization", index);
    FileTensor const* gamma = find(table, name + "/gamma");
    FileTensor const* beta = find(table, name + "/beta");
    FileTensor const* mean = find(table, name + "/moving_mean");
    FileTensor const* variance = find(table, name + "/moving_variance");
    if (!gamma || !beta || !mean || !variance)
        return false;
    std::size_t const c = gamma->values.size();
    if (beta->values.size() != c || mean->values.size() != c || variance->values.size() != c)
        return false;
    norm.scale.resize(c);
    norm.shift.resize(c);
    // Folds gamma * (v - mean) / sqrt(variance + 0.001) + beta into scale * v + shift. With gamma
    // 2, variance 0.249, mean 3 and beta 1, scale is 2 / 0.5 = 4 and shift 1 - 12 = -11, so v = 3
    // gives beta again.
    for (std::size_t i = 0; i < c; ++i) {
        norm.scale[i] = gamma->values[i] / std::sqrt(variance->values[i] + 0.001f);
        norm.shift[i] = std::fma(-norm.scale[i], mean->values[i], beta->values[i]);
    }
    return true;
}

std::size_t channels(Norm const& n) { return n.scale.size(); }

bool finite(std::vector<float> const& v) {
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

bool finite(Conv const& c) { return finite(c.kernel) && finite(c.bias); }

// Every value the forward pass uses is a number: a NaN or infinity there (or a
// variance at or below -0.001) would make every stem of every sample noise.
bool finite(Net const& net) {
    for (int k = 0; k < kLayers; ++k)
        if (!finite(net.encoder[k]) || !finite(net.decoder[k]))
            return false;
    // The norm at index 5 is skipped because the forward pass does not use it; a bad value there
    // does no harm.
    for (int b = 0; b < 2 * kLayers; ++b)
        if (b != kLayers - 1 && (!finite(net.norms[b].scale) || !finite(net.norms[b].shift)))
            return false;
    return finite(net.final);
}

bool chains(Net const& net) {
    if (net.encoder[0].cin != 2 || net.final.cout != 2)
        return false;
    for (int k = 0; k + 1 < kLayers; ++k)
        if (net.encoder[k].cout != net.encoder[k + 1].cin)
            return false;
    if (net.encoder[kLayers - 1].cout != net.decoder[0].cin)
        return false;
    // Each decoder after the first takes the previous decoder's output joined with an encoder's,
    // in mirrored order: decoder 1 with encoder 4, decoder 5 with encoder 0.
    for (int k = 1; k < kLayers; ++k)
        if (net.decoder[k].cin != net.encoder[kLayers - 1 - k].cout + net.decoder[k - 1].cout)
            return false;
    if (net.decoder[kLayers - 1].cout != net.final.cin)
        return false;
    for (int b = 0; b + 1 < kLayers; ++b)
        if (channels(net.norms[b]) != static_cast<std::size_t>(net.encoder[b].cout))
            return false;
    for (int k = 0; k < kLayers; ++k)
        if (channels(net.norms[kLayers + k]) != static_cast<std::size_t>(net.decoder[k].cout))
            return false;
    return true;
}

}  // namespace

std::string layerName(char const* base, int n) {
    std::string name = base;
    if (n != 0) {
        name += '_';
        name += std::to_string(n);
    }
    return name;
}

bool loadConv(TensorTable const& table, int index, Conv& conv) {
    std::string const name = layerName("conv2d", index);
    FileTensor const* kernel = find(table, name + "/kernel");
    FileTensor const* bias = find(table, name + "/bias");
    // The rank test must come before dims[3] is read. Nothing in conv is written until all tests
    // pass.
    if (!kernel || !bias || kernel->dims.size() != 4 || bias->values.size() != kernel->dims[3])
        return false;
    conv.kh = static_cast<std::int32_t>(kernel->dims[0]);
    conv.kw = static_cast<std::int32_t>(kernel->dims[1]);
    conv.cin = static_cast<std::int32_t>(kernel->dims[2]);
    conv.cout = static_cast<std::int32_t>(kernel->dims[3]);
    conv.kernel = kernel->values;
    conv.bias = bias->values;
    return true;
}

bool loadWeights(std::string const& path, Weights& w, std::string* error) {
    TensorTable table;
    {
        // The block closes the file before the layers are built.
        Reader f(path);
        if (!f.open())
            return fail(w, error, "Stem model not found: " + path);
        std::int64_t const size = f.size();
        char magic[sizeof kMagic];
        // A file shorter than the magic fails the read and gets the same message as one with other
        // bytes.
        if (!f.read(magic, sizeof magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0)
            return fail(w, error, "Not a stem model file");
        if (char const* text = readTable(f, size, table))
            return fail(w, error, text);
    }
    // Layers are numbered through all four networks, with 7 convolutions, 6 transposed ones and 12
    // norms each. Stem 2 has encoders conv2d_14 to conv2d_19, final conv2d_20, decoders
    // conv2d_transpose_12 to 17 and norms batch_normalization_24 to 35.
    for (int s = 0; s < 4; ++s) {
        Net& net = w.nets[s];
        for (int k = 0; k < kLayers; ++k)
            if (!loadConv(table, 7 * s + k, net.encoder[k]) || !loadTransposed(table, 6 * s + k, net.decoder[k]))
                return fail(w, error, kMissing);
        if (!loadConv(table, 7 * s + 6, net.final))
            return fail(w, error, kMissing);
        for (int b = 0; b < 2 * kLayers; ++b)
            if (!loadNorm(table, 12 * s + b, net.norms[b]))
                return fail(w, error, kMissing);
        if (!chains(net))
            return fail(w, error, kMissing);
    }
    for (Net const& net : w.nets)
        if (!finite(net))
            return fail(w, error, kDamaged);
    w.loaded = true;
    return true;
}

}  // namespace orvl::spleeter
