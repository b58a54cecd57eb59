#include "stems/SpleeterNet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ThreadPolicy.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/ShapeCheck.h"

namespace orvl::spleeter {

namespace {

// rows x (columns first..end) of out = a (rows x inner) x those columns of b
// (inner x width), all row-major: read column-major, the same memory is the
// transposed product, out^T = b^T a^T, which the kernels' product forms.
void product(float const* a, int rows, int inner, float const* b, int width, int first, int end, float* out) {
    demucscpp::detail::product(b + first, width, a, inner, out + first, width, end - first, inner, rows);
}

// Runs work(begin, end) over count items: on the calling thread when fewer
// than two parts would run, else on min(count, threads) new background
// threads while the caller waits. Every started thread is joined before an
// exception (from a part, or from starting a thread) leaves.
template <class Work>
void spread(int count, int threads, Work const& work) {
    int const parts = std::min(count, threads);
    if (parts < 2) {
        work(0, count);
        return;
    }
    std::exception_ptr failure;
    std::mutex failureLock;
    std::vector<std::thread> started;
    started.reserve(static_cast<std::size_t>(parts));
    auto joinAll = [&] {
        for (std::thread& t : started)
            t.join();
    };
    try {
        for (int i = 0; i < parts; ++i)
            started.emplace_back([&, i] {
                try {
                    prio::background();
                    work(shareStart(i, count, parts), shareStart(i + 1, count, parts));
                } catch (...) {
                    std::lock_guard<std::mutex> lock(failureLock);
                    if (!failure)
                        failure = std::current_exception();
                }
            });
    } catch (...) {
        joinAll();
        throw;
    }
    joinAll();
    if (failure)
        std::rethrow_exception(failure);
}

int blocksOf(int pixels) { return (pixels + kBlockPixels - 1) / kBlockPixels; }

// Adds bias[o] to columns first..end of count rows of width bias.size().
void addBias(float* rows, int count, std::vector<float> const& bias, int first, int end) {
    int const c = static_cast<int>(bias.size());
    for (int r = 0; r < count; ++r, rows += c)
        for (int o = first; o < end; ++o)
            rows[o] += bias[static_cast<std::size_t>(o)];
}

}  // namespace

int productPieces(int blocks, int columns) {
    if (blocks <= 0)
        return 1;
    return std::clamp((kProductItems + blocks - 1) / blocks, 1, std::max(1, columns / kPieceColumns));
}

void conv2d(Tensor const& in, Conv const& layer, int stride, int dilation, Tensor& out, int threads) {
    demucscpp::check_shape(in.channels == layer.cin && stride >= 1 && dilation >= 1, "spleeter conv2d: shape");
    int const s = stride, r = dilation;
    int const kh = layer.kh, kw = layer.kw, cin = layer.cin, cout = layer.cout;
    out.reset((in.height + s - 1) / s, (in.width + s - 1) / s, cout);
    int const top = std::max((out.height - 1) * s + (kh - 1) * r + 1 - in.height, 0) / 2;
    int const left = std::max((out.width - 1) * s + (kw - 1) * r + 1 - in.width, 0) / 2;
    int const k = kh * kw * cin;
    int const pixels = out.height * out.width;
    int const blocks = blocksOf(pixels);
    int const pieces = productPieces(blocks, cout);
    float const* from = in.values.data();
    // The patch rows of one block: the kernel's taps of each output pixel, zero outside the input.
    auto fillPatch = [&](float* patch, int p0, int rows) {
        std::fill(patch, patch + static_cast<std::ptrdiff_t>(rows) * k, 0.0f);
        for (int row = 0; row < rows; ++row) {
            int const oy = (p0 + row) / out.width, ox = (p0 + row) % out.width;
            float* to = patch + static_cast<std::size_t>(row) * k;
            for (int ky = 0; ky < kh; ++ky) {
                int const iy = oy * s + ky * r - top;
                if (iy < 0 || iy >= in.height)
                    continue;
                for (int kx = 0; kx < kw; ++kx) {
                    int const ix = ox * s + kx * r - left;
                    if (ix < 0 || ix >= in.width)
                        continue;
                    std::memcpy(to + (ky * kw + kx) * cin, from + (static_cast<std::size_t>(iy) * in.width + ix) * cin,
                                sizeof(float) * static_cast<std::size_t>(cin));
                }
            }
        }
    };
    spread(blocks * pieces, threads, [&](int first, int end) {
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
            product(patch.data(), rows, k, layer.kernel.data(), cout, c0, c1, result);
            addBias(result, rows, layer.bias, c0, c1);
        }
    });
}

void convTranspose2d(Tensor const& in, Conv const& layer, Tensor& out, int threads) {
    demucscpp::check_shape(in.channels == layer.cin, "spleeter conv2d_tr: input channels");
    int const kh = layer.kh, kw = layer.kw, cin = layer.cin, cout = layer.cout;
    int const h = in.height, w = in.width;
    out.reset(2 * h, 2 * w, cout);
    int const top = std::max(kh - 2, 0) / 2;
    int const left = std::max(kw - 2, 0) / 2;
    int const d = kh * kw * cout;
    int const pixels = h * w;
    // Every column value is written by the products before the scatter reads it.
    std::unique_ptr<float[]> const columns(new float[static_cast<std::size_t>(pixels) * d]);
    int const blocks = blocksOf(pixels);
    int const pieces = productPieces(blocks, d);
    spread(blocks * pieces, threads, [&](int first, int end) {
        for (int item = first; item < end; ++item) {
            int const b = item / pieces, piece = item % pieces;
            int const p0 = b * kBlockPixels;
            product(in.values.data() + static_cast<std::size_t>(p0) * cin, std::min(kBlockPixels, pixels - p0), cin,
                    layer.kernel.data(), d, shareStart(piece, d, pieces), shareStart(piece + 1, d, pieces),
                    columns.get() + static_cast<std::size_t>(p0) * d);
        }
    });
    // Each output value sums its taps in kernel row, then kernel column order.
    spread(out.height, threads, [&](int firstRow, int endRow) {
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
                            columns.get() + (static_cast<std::size_t>(iy) * w + ix) * d + (ky * kw + kx) * cout;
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
void perPixel(Tensor const& t, int threads, Work const& work) {
    int const pixels = t.height * t.width;
    spread((pixels + kPassPixels - 1) / kPassPixels, threads, [&](int first, int end) {
        work(first * kPassPixels, std::min(end * kPassPixels, pixels));
    });
}

float elu(float v) { return v < 0.0f ? std::expm1(v) : v; }

float normalized(Norm const& n, int c, float v) {
    return std::fma(n.scale[static_cast<std::size_t>(c)], v, n.shift[static_cast<std::size_t>(c)]);
}

// The next encoder input: ELU of the normalised raw output (kept for the skip).
void encoderActivation(Tensor const& raw, Norm const& n, Tensor& x, int threads) {
    demucscpp::check_shape(n.scale.size() == static_cast<std::size_t>(raw.channels), "spleeter norm: channels");
    x.reset(raw.height, raw.width, raw.channels);
    int const c = raw.channels;
    perPixel(raw, threads, [&](int first, int end) {
        for (std::size_t i = static_cast<std::size_t>(first) * c; i < static_cast<std::size_t>(end) * c; i += c)
            for (int j = 0; j < c; ++j)
                x.values[i + j] = elu(normalized(n, j, raw.values[i + j]));
    });
}

// A decoder output: normalisation of its ELU, in place.
void decoderActivation(Tensor& t, Norm const& n, int threads) {
    demucscpp::check_shape(n.scale.size() == static_cast<std::size_t>(t.channels), "spleeter norm: channels");
    int const c = t.channels;
    perPixel(t, threads, [&](int first, int end) {
        for (std::size_t i = static_cast<std::size_t>(first) * c; i < static_cast<std::size_t>(end) * c; i += c)
            for (int j = 0; j < c; ++j)
                t.values[i + j] = normalized(n, j, elu(t.values[i + j]));
    });
}

// The next decoder input: the skip's channels first, then t's, pixel by pixel.
void concat(Tensor const& skip, Tensor const& t, Tensor& out, int threads) {
    demucscpp::check_shape(skip.height == t.height && skip.width == t.width, "spleeter concat: sizes");
    out.reset(skip.height, skip.width, skip.channels + t.channels);
    std::size_t const a = static_cast<std::size_t>(skip.channels), b = static_cast<std::size_t>(t.channels);
    perPixel(skip, threads, [&](int first, int end) {
        for (std::size_t p = static_cast<std::size_t>(first); p < static_cast<std::size_t>(end); ++p) {
            float* to = std::copy_n(skip.values.data() + p * a, a, out.values.data() + p * (a + b));
            std::copy_n(t.values.data() + p * b, b, to);
        }
    });
}

}  // namespace

void runUNet(Net const& net, Tensor const& in, Tensor& out, int threads) {
    demucscpp::check_shape(in.channels == 2 && in.height % 64 == 0 && in.width % 64 == 0, "spleeter u-net: input shape");
    // Raw encoder outputs, kept for the skip connections.
    std::array<Tensor, kLayers> skips;
    Tensor x;
    for (int k = 0; k < kLayers; ++k) {
        conv2d(k == 0 ? in : x, net.encoder[k], 2, 1, skips[k], threads);
        if (k + 1 < kLayers)
            encoderActivation(skips[k], net.norms[k], x, threads);
    }
    x = Tensor();
    Tensor d;
    Tensor t;
    for (int k = 0; k < kLayers; ++k) {
        convTranspose2d(k == 0 ? skips[kLayers - 1] : d, net.decoder[k], t, threads);
        decoderActivation(t, net.norms[kLayers + k], threads);
        if (k + 1 < kLayers)
            concat(skips[kLayers - 2 - k], t, d, threads);
        skips[kLayers - 1 - k] = Tensor();  // its last use was the layer before
    }
    Tensor m;
    conv2d(t, net.final, 1, 2, m, threads);
    demucscpp::check_shape(m.height == in.height && m.width == in.width && m.channels == in.channels,
                           "spleeter u-net: mask shape");
    out.reset(in.height, in.width, in.channels);
    perPixel(in, threads, [&](int first, int end) {
        for (std::size_t i = static_cast<std::size_t>(first) * 2; i < static_cast<std::size_t>(end) * 2; ++i)
            out.values[i] = in.values[i] / (1.0f + std::exp(-m.values[i]));
    });
}

}  // namespace orvl::spleeter
