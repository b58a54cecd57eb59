#include "stems/SpleeterNet.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>

#include "stems/kernels/MachineCode.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

// The channel loops' stores never overlap their reads: GCC may vectorise them
// without a run-time check (clang vectorises them as they are).
#if defined(__GNUC__) && !defined(__clang__)
#define ORVL_IVDEP _Pragma("GCC ivdep")
#else
#define ORVL_IVDEP
#endif

namespace orvl::spleeter {

namespace {

// Columns first..end of b (inner x width, row-major) for many products
// a x b: read column-major, the same memory is b^T, the product's left operand.
using PackedColumns = demucs::detail::PackedLhs;
void packColumns(float const* b, int inner, int width, int first, int end, PackedColumns& out) {
    demucs::detail::pack_lhs(b + first, 1, width, end - first, inner, out);
}

// rows x (columns first..end) of out = a (rows x inner) x those columns of b,
// all row-major: the transposed product, out^T = b^T a^T, which the kernels'
// product forms.
void product(float const* a, int rows, int inner, PackedColumns const& b, int width, int first, float* out) {
    demucs::detail::product_packed_lhs(b, a, 1, inner, out + first, width, rows);
}

// The weights of each piece of columns, packed once for all of a layer's
// blocks, into the space a previous layer's packing left.
void packPieces(float const* b, int inner, int width, int pieces, PackedWeights& packed) {
    if (packed.size() < static_cast<std::size_t>(pieces))
        packed.resize(static_cast<std::size_t>(pieces));
    for (int piece = 0; piece < pieces; ++piece)
        packColumns(b, inner, width, shareStart(piece, width, pieces), shareStart(piece + 1, width, pieces),
                    packed[static_cast<std::size_t>(piece)]);
}

// Runs work(begin, end) over count items in contiguous parts on the
// separation kernels' pool: as many parts as it has threads, the caller's
// among them, or one on the caller.
template <class Work>
void spread(int count, Work const& work) {
    demucs::ThreadPool::get().run(count, work);
}

int blocksOf(int pixels) { return (pixels + kBlockPixels - 1) / kBlockPixels; }

// Adds bias[o] to columns first..end of count rows of width bias.size().
void addBias(float* rows, int count, std::vector<float> const& bias, int first, int end) {
    int const c = static_cast<int>(bias.size());
    for (int r = 0; r < count; ++r, rows += c)
        for (int o = first; o < end; ++o)
            rows[o] += bias[static_cast<std::size_t>(o)];
}

// Layers with this few output channels (the mask's two) go without the
// products, whose panels of 16 channels would mostly compute padding.
constexpr int kDirectChannels = 4;

// The loops of the layers and passes below, each built for the "avx2" machine
// code beside the portable one, with the same values.
template <auto Body>
auto picked() -> decltype(Body) {
    return demucs::detail::pick_loop<Body, demucs::detail::machine_code::avx2>();
}

// acc[i] += w x[i stride], as one fused multiply-add each; x null: the zeros of taps outside the input.
[[gnu::always_inline]] inline void addTapLoop(float* acc, float const* x, long stride, float w, int count) {
    if (x == nullptr)
        for (int i = 0; i < count; ++i)
            acc[i] = std::fma(w, 0.0f, acc[i]);
    else if (stride == 1)
        for (int i = 0; i < count; ++i)
            acc[i] = std::fma(w, x[i], acc[i]);
    else
        for (int i = 0; i < count; ++i)
            acc[i] = std::fma(w, x[static_cast<long>(i) * stride], acc[i]);
}

// The convolution of a layer with few output channels, each value the chain a
// tile kernel forms for it (from zero, one fused multiply-add per tap and
// channel in the products' step order, taps outside the input as zeros), so
// the same bits; then the bias. Rows of the output spread over the threads.
void directConv(Tensor const& in, Conv const& layer, int s, int r, int top, int left, Tensor& out) {
    int const kh = layer.kh, kw = layer.kw, cin = layer.cin, cout = layer.cout, w = out.width;
    float const* kernel = layer.kernel.data();
    auto const addTap = picked<&addTapLoop>();
    spread(out.height, [&](int firstRow, int endRow) {
        std::vector<float> acc(static_cast<std::size_t>(cout) * w);  // channel o's row at o * w
        for (int oy = firstRow; oy < endRow; ++oy) {
            std::fill(acc.begin(), acc.end(), 0.0f);
            for (int ky = 0; ky < kh; ++ky) {
                int const iy = oy * s + ky * r - top;
                bool const inside = iy >= 0 && iy < in.height;
                float const* line = inside ? in.values.data() + static_cast<std::size_t>(iy) * in.width * cin : nullptr;
                for (int kx = 0; kx < kw; ++kx) {
                    // The outputs whose tap ix = ox s + kx r - left lies in the input: [lo, hi).
                    int const shift = kx * r - left;
                    int lo = 0, hi = 0;
                    if (inside) {
                        lo = shift >= 0 ? 0 : std::min(w, (-shift + s - 1) / s);
                        hi = in.width - 1 - shift < 0 ? 0 : std::min(w, (in.width - 1 - shift) / s + 1);
                        hi = std::max(hi, lo);
                    }
                    for (int c = 0; c < cin; ++c) {
                        float const* first =
                            hi > lo ? line + (static_cast<std::ptrdiff_t>(lo) * s + shift) * cin + c : nullptr;
                        for (int o = 0; o < cout; ++o) {
                            float const wt = kernel[static_cast<std::size_t>((ky * kw + kx) * cin + c) * cout + o];
                            float* a = acc.data() + static_cast<std::size_t>(o) * w;
                            addTap(a, nullptr, 0, wt, lo);
                            addTap(a + lo, first, static_cast<long>(s) * cin, wt, hi - lo);
                            addTap(a + hi, nullptr, 0, wt, w - hi);
                        }
                    }
                }
            }
            float* row = out.values.data() + static_cast<std::size_t>(oy) * w * cout;
            for (int ox = 0; ox < w; ++ox)
                for (int o = 0; o < cout; ++o)
                    row[static_cast<std::size_t>(ox) * cout + o] =
                        acc[static_cast<std::size_t>(o) * w + ox] + layer.bias[static_cast<std::size_t>(o)];
        }
    });
}

}  // namespace

int productPieces(int blocks, int columns) {
    if (blocks <= 0)
        return 1;
    return std::clamp((kProductItems + blocks - 1) / blocks, 1, std::max(1, columns / kPieceColumns));
}

void conv2d(Tensor const& in, Conv const& layer, int stride, int dilation, Tensor& out) {
    PackedWeights packed;
    conv2d(in, layer, stride, dilation, out, packed);
}

void conv2d(Tensor const& in, Conv const& layer, int stride, int dilation, Tensor& out, PackedWeights& weights) {
    demucs::check_shape(in.channels == layer.cin && stride >= 1 && dilation >= 1, "spleeter conv2d: shape");
    int const s = stride, r = dilation;
    int const kh = layer.kh, kw = layer.kw, cin = layer.cin, cout = layer.cout;
    out.reset((in.height + s - 1) / s, (in.width + s - 1) / s, cout);
    int const top = std::max((out.height - 1) * s + (kh - 1) * r + 1 - in.height, 0) / 2;
    int const left = std::max((out.width - 1) * s + (kw - 1) * r + 1 - in.width, 0) / 2;
    int const k = kh * kw * cin;
    // Only where the products run tile kernels, whose chains the direct form repeats.
    if (cout <= kDirectChannels && k <= demucs::detail::product_step_block && demucs::detail::product_runs_tiles()) {
        directConv(in, layer, s, r, top, left, out);
        return;
    }
    int const pixels = out.height * out.width;
    int const blocks = blocksOf(pixels);
    int const pieces = productPieces(blocks, cout);
    float const* from = in.values.data();
    // The patch rows of one block: the kernel's taps of each output pixel, zero outside the input.
    auto fillPatch = [&](float* patch, int p0, int rows) {
        for (int row = 0; row < rows; ++row) {
            int const oy = (p0 + row) / out.width, ox = (p0 + row) % out.width;
            float* to = patch + static_cast<std::size_t>(row) * k;
            for (int ky = 0; ky < kh; ++ky, to += kw * cin) {
                int const iy = oy * s + ky * r - top;
                if (iy < 0 || iy >= in.height) {
                    std::fill(to, to + kw * cin, 0.0f);
                    continue;
                }
                float const* line = from + static_cast<std::size_t>(iy) * in.width * cin;
                int const ix0 = ox * s - left;
                if (r == 1 && ix0 >= 0 && ix0 + kw <= in.width) {
                    // Undilated taps all inside: one run of the input row.
                    std::memcpy(to, line + static_cast<std::size_t>(ix0) * cin,
                                sizeof(float) * static_cast<std::size_t>(kw) * cin);
                    continue;
                }
                for (int kx = 0; kx < kw; ++kx) {
                    int const ix = ox * s + kx * r - left;
                    float* tap = to + kx * cin;
                    if (ix < 0 || ix >= in.width)
                        std::fill(tap, tap + cin, 0.0f);
                    else if (cin <= 4)  // the first layer's two channels: no call per tap
                        for (int c = 0; c < cin; ++c)
                            tap[c] = line[static_cast<std::size_t>(ix) * cin + c];
                    else
                        std::memcpy(tap, line + static_cast<std::size_t>(ix) * cin,
                                    sizeof(float) * static_cast<std::size_t>(cin));
                }
            }
        }
    };
    packPieces(layer.kernel.data(), k, cout, pieces, weights);
    spread(blocks * pieces, [&](int first, int end) {
        std::vector<float> patch(static_cast<std::size_t>(kBlockPixels) * k);
        int filled = -1;  // the block the patch matrix holds
        for (int item = first; item < end; ++item) {
            int const b = item / pieces, piece = item % pieces;
            int const p0 = b * kBlockPixels;
            int const rows = std::min(kBlockPixels, pixels - p0);
            if (filled != b) {
                fillPatch(patch.data(), p0, rows);
                filled = b;
            }
            float* result = out.values.data() + static_cast<std::size_t>(p0) * cout;
            int const c0 = shareStart(piece, cout, pieces), c1 = shareStart(piece + 1, cout, pieces);
            product(patch.data(), rows, k, weights[static_cast<std::size_t>(piece)], cout, c0, result);
            addBias(result, rows, layer.bias, c0, c1);
        }
    });
}

void convTranspose2d(Tensor const& in, Conv const& layer, Tensor& out) {
    std::vector<float> columns;
    PackedWeights packed;
    convTranspose2d(in, layer, out, columns, packed);
}

namespace {

std::size_t transposedColumns(Tensor const& in, Conv const& layer) {
    return static_cast<std::size_t>(in.height) * in.width * layer.kh * layer.kw * layer.cout;
}

}  // namespace

void convTranspose2d(Tensor const& in, Conv const& layer, Tensor& out, std::vector<float>& scratch,
                     PackedWeights& weights) {
    demucs::check_shape(in.channels == layer.cin, "spleeter conv2d_tr: input channels");
    int const kh = layer.kh, kw = layer.kw, cin = layer.cin, cout = layer.cout;
    int const h = in.height, w = in.width;
    out.reset(2 * h, 2 * w, cout);
    int const top = std::max(kh - 2, 0) / 2;
    int const left = std::max(kw - 2, 0) / 2;
    int const d = kh * kw * cout;
    int const pixels = h * w;
    // Every column value is written by the products before the scatter reads it.
    if (scratch.size() < transposedColumns(in, layer))
        scratch.resize(transposedColumns(in, layer));
    float* const columns = scratch.data();
    int const blocks = blocksOf(pixels);
    int const pieces = productPieces(blocks, d);
    packPieces(layer.kernel.data(), cin, d, pieces, weights);
    spread(blocks * pieces, [&](int first, int end) {
        for (int item = first; item < end; ++item) {
            int const b = item / pieces, piece = item % pieces;
            int const p0 = b * kBlockPixels;
            product(in.values.data() + static_cast<std::size_t>(p0) * cin, std::min(kBlockPixels, pixels - p0), cin,
                    weights[static_cast<std::size_t>(piece)], d, shareStart(piece, d, pieces),
                    columns + static_cast<std::size_t>(p0) * d);
        }
    });
    // Each output value sums its taps in kernel row, then kernel column order.
    spread(out.height, [&](int firstRow, int endRow) {
        for (int oy = firstRow; oy < endRow; ++oy) {
            float* row = out.values.data() + static_cast<std::size_t>(oy) * out.width * cout;
            for (int ox = 0; ox < out.width; ++ox) {
                float* o = row + static_cast<std::size_t>(ox) * cout;
                // Only taps of the output's parity land here: (oy + top - ky) and (ox + left - kx) even.
                for (int ky = (oy + top) & 1; ky < kh; ky += 2) {
                    int const iy = (oy + top - ky) / 2;
                    if (iy < 0)
                        break;
                    if (iy >= h)
                        continue;
                    for (int kx = (ox + left) & 1; kx < kw; kx += 2) {
                        int const ix = (ox + left - kx) / 2;
                        if (ix < 0)
                            break;
                        if (ix >= w)
                            continue;
                        float const* col =
                            columns + (static_cast<std::size_t>(iy) * w + ix) * d + (ky * kw + kx) * cout;
                        for (int c = 0; c < cout; ++c)
                            o[c] += col[c];
                    }
                }
            }
            addBias(row, out.width, layer.bias, 0, cout);
        }
    });
}

namespace {

// Pixels per piece of the element-wise passes, which the threads share like
// the kernels' blocks (small tensors stay on the calling thread).
constexpr int kPassPixels = 8 * kBlockPixels;

template <class Work>
void perPixel(Tensor const& t, Work const& work) {
    int const pixels = t.height * t.width;
    spread((pixels + kPassPixels - 1) / kPassPixels, [&](int first, int end) {
        work(first * kPassPixels, std::min(end * kPassPixels, pixels));
    });
}

}  // namespace

// e^v - 1 for v at most 0: 2^k (e^r - 1) + (2^k - 1) with k the nearest
// integer to v / ln 2 and |r| <= ln 2 / 2, e^r - 1 by its Taylor series to
// degree 9 (a few ulp; for k = 0 the series alone, so small values keep their
// relative accuracy). Below -87 the result is that of -87, which rounds to -1.
// Plain multiplies and adds in a fixed order, no library call: the loops below
// vectorise, and every path of either machine gives the same values.
[[gnu::always_inline]] inline float expm1NonPositive(float v) {
    float x = v < 0.0f ? v : 0.0f;
    x = x > -87.0f ? x : -87.0f;
    // Rounds to the nearest integer: the sum's last place is the unit, and its
    // low bits hold k as an integer.
    float const shifted = x * 1.44269504f + 12582912.0f;
    float const k = shifted - 12582912.0f;
    float r = x - k * 0.693359375f;
    r = r - k * -2.12194440e-4f;
    float p = 2.75573192e-6f;
    p = p * r + 2.48015873e-5f;
    p = p * r + 1.98412698e-4f;
    p = p * r + 1.38888889e-3f;
    p = p * r + 8.33333333e-3f;
    p = p * r + 4.16666667e-2f;
    p = p * r + 1.66666667e-1f;
    p = p * r + 0.5f;
    float const em1 = r + (r * r) * p;
    std::int32_t const exponent = std::bit_cast<std::int32_t>(shifted) - std::bit_cast<std::int32_t>(12582912.0f) + 127;
    float const scale = std::bit_cast<float>(exponent << 23);
    return scale * em1 + (scale - 1.0f);
}

// Both sides computed, one chosen: no branch in the loops.
[[gnu::always_inline]] inline float elu(float v) {
    float const e = expm1NonPositive(v);
    return v < 0.0f ? e : v;
}

// The passes over whole pixels, channel by channel.
[[gnu::always_inline]] inline void normEluLoop(float const* raw, float* x, long pixels, int c, float const* scale,
                                               float const* shift) {
    for (long p = 0; p < pixels; ++p, raw += c, x += c)
    ORVL_IVDEP
        for (int j = 0; j < c; ++j)
            x[j] = elu(std::fma(scale[j], raw[j], shift[j]));
}

[[gnu::always_inline]] inline void eluNormLoop(float* t, long pixels, int c, float const* scale, float const* shift) {
    for (long p = 0; p < pixels; ++p, t += c)
    ORVL_IVDEP
        for (int j = 0; j < c; ++j)
            t[j] = std::fma(scale[j], elu(t[j]), shift[j]);
}

void encoderActivation(Tensor const& raw, Norm const& n, Tensor& x) {
    demucs::check_shape(n.scale.size() == static_cast<std::size_t>(raw.channels) &&
                               n.shift.size() == n.scale.size(),
                           "spleeter norm: channels");
    x.reset(raw.height, raw.width, raw.channels);
    int const c = raw.channels;
    auto const normElu = picked<&normEluLoop>();
    perPixel(raw, [&](int first, int end) {
        std::size_t const at = static_cast<std::size_t>(first) * c;
        normElu(raw.values.data() + at, x.values.data() + at, end - first, c, n.scale.data(), n.shift.data());
    });
}

void decoderActivation(Tensor& t, Norm const& n) {
    demucs::check_shape(n.scale.size() == static_cast<std::size_t>(t.channels) && n.shift.size() == n.scale.size(),
                           "spleeter norm: channels");
    int const c = t.channels;
    auto const eluNorm = picked<&eluNormLoop>();
    perPixel(t, [&](int first, int end) {
        eluNorm(t.values.data() + static_cast<std::size_t>(first) * c, end - first, c, n.scale.data(), n.shift.data());
    });
}

namespace {

// The next decoder input: the skip's channels first, then t's, pixel by pixel.
void concat(Tensor const& skip, Tensor const& t, Tensor& out) {
    demucs::check_shape(skip.height == t.height && skip.width == t.width, "spleeter concat: sizes");
    out.reset(skip.height, skip.width, skip.channels + t.channels);
    std::size_t const a = static_cast<std::size_t>(skip.channels), b = static_cast<std::size_t>(t.channels);
    perPixel(skip, [&](int first, int end) {
        for (std::size_t p = static_cast<std::size_t>(first); p < static_cast<std::size_t>(end); ++p) {
            float* to = std::copy_n(skip.values.data() + p * a, a, out.values.data() + p * (a + b));
            std::copy_n(t.values.data() + p * b, b, to);
        }
    });
}

}  // namespace

void runUNet(Net const& net, Tensor const& in, Tensor& out) {
    UNetScratch scratch;
    runUNet(net, in, out, scratch);
}

void runUNet(Net const& net, Tensor const& in, Tensor& out, UNetScratch& scratch) {
    demucs::check_shape(in.channels == 2 && in.height % 64 == 0 && in.width % 64 == 0, "spleeter u-net: input shape");
    // Raw encoder outputs, kept for the skip connections.
    std::array<Tensor, kLayers>& skips = scratch.skips;
    Tensor& x = scratch.x;
    for (int k = 0; k < kLayers; ++k) {
        conv2d(k == 0 ? in : x, net.encoder[k], 2, 1, skips[k], scratch.weights);
        if (k + 1 < kLayers)
            encoderActivation(skips[k], net.norms[k], x);
    }
    // One buffer of the transposed convolutions' columns for the whole decoder,
    // at the largest layer's size: a fresh one per layer would fault its pages
    // in again each time.
    std::size_t most = 0;
    for (int k = 0, h = skips[kLayers - 1].height, w = skips[kLayers - 1].width; k < kLayers; ++k, h *= 2, w *= 2) {
        Conv const& c = net.decoder[k];
        most = std::max(most, static_cast<std::size_t>(h) * w * c.kh * c.kw * c.cout);
    }
    std::vector<float>& columns = scratch.columns;
    if (columns.size() < most)
        columns.resize(most);
    Tensor& d = scratch.decoded;
    Tensor& t = scratch.transposed;
    for (int k = 0; k < kLayers; ++k) {
        convTranspose2d(k == 0 ? skips[kLayers - 1] : d, net.decoder[k], t, columns, scratch.weights);
        decoderActivation(t, net.norms[kLayers + k]);
        if (k + 1 < kLayers)
            concat(skips[kLayers - 2 - k], t, d);
    }
    Tensor& m = scratch.mask;
    conv2d(t, net.final, 1, 2, m, scratch.weights);
    demucs::check_shape(m.height == in.height && m.width == in.width && m.channels == in.channels,
                           "spleeter u-net: mask shape");
    out.reset(in.height, in.width, in.channels);
    perPixel(in, [&](int first, int end) {
        for (std::size_t i = static_cast<std::size_t>(first) * 2; i < static_cast<std::size_t>(end) * 2; ++i)
            out.values[i] = in.values[i] / (1.0f + std::exp(-m.values[i]));
    });
}

}  // namespace orvl::spleeter
