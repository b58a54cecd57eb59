// The Spleeter layer kernels against direct loops in double precision, their
// split over the pool, and one stem network against a reference pass written
// out here in the network's order.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "StemModelFiles.h"
#include "TensorFixtures.h"
#include "stems/SpleeterNet.h"
#include "stems/kernels/MachineCodes.h"
#include "stems/kernels/PoolProbe.h"

namespace orvl {
namespace {

using spleeter::Conv;
using spleeter::Tensor;
using test::layerOf;
using test::tensorOf;
using test::Values;

// Double-precision tensors for the references.
struct Ref {
    int h = 0, w = 0, c = 0;
    std::vector<double> v;
    Ref() = default;
    Ref(int h_, int w_, int c_) : h(h_), w(w_), c(c_), v(static_cast<std::size_t>(h_) * w_ * c_, 0.0) {}
    explicit Ref(Tensor const& t) : Ref(t.height, t.width, t.channels) { v.assign(t.values.begin(), t.values.end()); }
    double& at(int y, int x, int k) { return v[(static_cast<std::size_t>(y) * w + x) * c + k]; }
    double at(int y, int x, int k) const { return v[(static_cast<std::size_t>(y) * w + x) * c + k]; }
};

// Kernel [ky][kx][i][o]; padding given.
Ref directConv(Ref const& in, Conv const& l, int s, int r, int outH, int outW, int top, int left) {
    Ref out(outH, outW, l.cout);
    for (int oy = 0; oy < outH; ++oy)
        for (int ox = 0; ox < outW; ++ox)
            for (int o = 0; o < l.cout; ++o) {
                double sum = l.bias[static_cast<std::size_t>(o)];
                for (int ky = 0; ky < l.kh; ++ky)
                    for (int kx = 0; kx < l.kw; ++kx) {
                        int const iy = oy * s + ky * r - top, ix = ox * s + kx * r - left;
                        if (iy < 0 || iy >= in.h || ix < 0 || ix >= in.w)
                            continue;
                        for (int i = 0; i < l.cin; ++i)
                            sum += in.at(iy, ix, i) *
                                   l.kernel[static_cast<std::size_t>(((ky * l.kw + kx) * l.cin + i) * l.cout + o)];
                    }
                out.at(oy, ox, o) = sum;
            }
    return out;
}

// Kernel stored [i][ky][kx][o]; each input pixel (iy, ix) spreads to output (2 iy + ky - top, 2 ix + kx - left).
Ref directTransposed(Ref const& in, Conv const& l, int top, int left) {
    Ref out(2 * in.h, 2 * in.w, l.cout);
    for (int iy = 0; iy < in.h; ++iy)
        for (int ix = 0; ix < in.w; ++ix)
            for (int ky = 0; ky < l.kh; ++ky)
                for (int kx = 0; kx < l.kw; ++kx) {
                    int const oy = 2 * iy + ky - top, ox = 2 * ix + kx - left;
                    if (oy < 0 || oy >= out.h || ox < 0 || ox >= out.w)
                        continue;
                    for (int i = 0; i < l.cin; ++i)
                        for (int o = 0; o < l.cout; ++o)
                            out.at(oy, ox, o) +=
                                in.at(iy, ix, i) *
                                l.kernel[static_cast<std::size_t>(((i * l.kh + ky) * l.kw + kx) * l.cout + o)];
                }
    for (std::size_t p = 0; p < out.v.size(); ++p)
        out.v[p] += l.bias[p % static_cast<std::size_t>(l.cout)];
    return out;
}

// Every value within rel of the reference, relative to the reference's largest magnitude.
void expectNear(Tensor const& got, Ref const& want, double rel, char const* what) {
    ASSERT_EQ(got.height, want.h) << what;
    ASSERT_EQ(got.width, want.w) << what;
    ASSERT_EQ(got.channels, want.c) << what;
    double peak = 0.0;
    for (double x : want.v)
        peak = std::max(peak, std::abs(x));
    double worst = 0.0;
    for (std::size_t i = 0; i < want.v.size(); ++i)
        worst = std::max(worst, std::abs(got.values[i] - want.v[i]) / std::max(std::abs(want.v[i]), peak * 5e-2));
    EXPECT_LE(worst, rel) << what;
}

TEST(SpleeterKernels, ConvolutionsPadToTheInputOverTheStride) {
    struct Case {
        char const* what;
        int h, w, cin, kh, kw, cout, stride, dilation;
        int outH, outW, top, left;  // expected
    } const cases[] = {
        {"5 x 5 at stride 2 on 5 x 5: two rows each side", 5, 5, 2, 5, 5, 3, 2, 1, 3, 3, 2, 2},
        {"4 x 4 at dilation 2: three rows above and below", 7, 9, 3, 4, 4, 2, 1, 2, 7, 9, 3, 3},
        {"odd sizes: the extra row at the bottom", 7, 6, 2, 5, 5, 4, 2, 1, 4, 3, 2, 1},
        {"an input smaller than the kernel", 2, 3, 1, 5, 5, 2, 2, 1, 1, 2, 1, 2},
        {"1 x 1 kernel", 4, 3, 5, 1, 1, 3, 1, 1, 4, 3, 0, 0},
        {"a wide kernel", 6, 8, 2, 1, 5, 2, 2, 1, 3, 4, 0, 1},
        {"three blocks, the last short", 40, 30, 3, 3, 3, 5, 1, 1, 40, 30, 1, 1},
        {"stride 2 over several blocks", 64, 40, 2, 5, 5, 4, 2, 1, 32, 20, 1, 1},
        {"one block, its channels in pieces", 8, 16, 6, 3, 3, 100, 2, 1, 4, 8, 0, 0},
    };
    Values v(11);
    for (Case const& c : cases) {
        Tensor const in = tensorOf(c.h, c.w, c.cin, v);
        Conv const layer = layerOf(c.kh, c.kw, c.cin, c.cout, v);
        Tensor out;
        spleeter::conv2d(in, layer, c.stride, c.dilation, out);
        expectNear(out, directConv(Ref(in), layer, c.stride, c.dilation, c.outH, c.outW, c.top, c.left), 1e-5, c.what);
    }
}

TEST(SpleeterKernels, TransposedConvolutionsDoubleTheSize) {
    struct Case {
        char const* what;
        int h, w, cin, k, cout;
        int top;  // expected, rows and columns alike
    } const cases[] = {
        {"5 x 5: one row before", 3, 4, 2, 5, 3, 1},
        {"odd sizes", 5, 7, 3, 5, 2, 1},
        {"4 x 4: one row before", 4, 3, 2, 4, 2, 1},
        {"3 x 3: none before", 3, 3, 2, 3, 2, 0},
        {"2 x 2: none", 3, 5, 1, 2, 4, 0},
        {"1 x 1: every other output holds the bias alone", 2, 3, 2, 1, 3, 0},
        {"two blocks of input pixels", 24, 30, 3, 5, 2, 1},
        {"one pixel in", 1, 1, 4, 5, 3, 1},
        {"one block, its columns in pieces", 4, 6, 5, 5, 20, 1},
    };
    Values v(12);
    for (Case const& c : cases) {
        Tensor const in = tensorOf(c.h, c.w, c.cin, v);
        Conv const layer = layerOf(c.k, c.k, c.cin, c.cout, v);
        Tensor out;
        spleeter::convTranspose2d(in, layer, out);
        expectNear(out, directTransposed(Ref(in), layer, c.top, c.top), 1e-5, c.what);
    }
}

// A layer of few output channels skips the products but gives their bits:
// each channel of a wider layer, which the products compute, is the chain of
// its own weights alone. So under every machine code whose products run tile
// kernels (the portable one's are Eigen's, and the layer runs them too).
TEST(SpleeterKernels, AFewChannelLayerGivesTheBitsOfTheProducts) {
    struct Case {
        char const* what;
        int h, w, cin, kh, kw, stride, dilation;
    } const cases[] = {
        {"the mask layer's shape: 4 x 4 at dilation 2, one channel in", 24, 40, 1, 4, 4, 1, 2},
        {"5 x 5 at stride 2, padding all round", 9, 13, 2, 5, 5, 2, 1},
        {"an input smaller than the kernel", 2, 3, 3, 5, 5, 2, 1},
        {"the most steps one chain holds: 256", 6, 7, 16, 4, 4, 1, 1},
    };
    Values v(12);
    for (Case const& c : cases) {
        Tensor const in = tensorOf(c.h, c.w, c.cin, v);
        Conv const wide = layerOf(c.kh, c.kw, c.cin, 17, v);  // more channels than a tile's 16
        Conv narrow = wide;
        narrow.cout = 2;
        narrow.bias.resize(2);
        narrow.kernel.clear();
        for (std::size_t p = 0; p < wide.kernel.size(); p += 17)
            narrow.kernel.insert(narrow.kernel.end(), wide.kernel.begin() + static_cast<long>(p),
                                 wide.kernel.begin() + static_cast<long>(p) + 2);
        demucs::test::for_each_machine_code([&](std::string const&) {
            if (!demucs::detail::product_runs_tiles())
                return;
            Tensor all, few;
            demucs::test::use_pool(1);
            spleeter::conv2d(in, wide, c.stride, c.dilation, all);
            demucs::test::use_pool(3);
            spleeter::conv2d(in, narrow, c.stride, c.dilation, few);
            ASSERT_EQ(few.values.size() * 17, all.values.size() * 2) << c.what;
            for (std::size_t i = 0; i < few.values.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(few.values[i]),
                          std::bit_cast<std::uint32_t>(all.values[i / 2 * 17 + i % 2]))
                    << c.what << ", value " << i;
        });
    }
}

// The activations' loops are built for each machine code: every one gives
// the portable bits, over ELU's whole range (its clamp at -87 included) and
// channel counts that leave a tail for every vector width.
TEST(SpleeterKernels, TheActivationsGiveThePortableBitsUnderEveryMachineCode) {
    struct Case {
        int h, w, c;
        float lo, hi;
    } const cases[] = {
        {3, 5, 1, -2.0f, 2.0f}, {4, 9, 7, -100.0f, 3.0f}, {2, 33, 16, -1e-3f, 1e-3f}, {64, 9, 37, -8.0f, 8.0f}};
    Values v(17);
    for (Case const& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + " x " + std::to_string(c.w) + " x " + std::to_string(c.c));
        Tensor const raw = tensorOf(c.h, c.w, c.c, v, c.lo, c.hi);
        spleeter::Norm const norm{v.many(static_cast<std::size_t>(c.c), 0.5f, 2.0f),
                                  v.many(static_cast<std::size_t>(c.c), -1.0f, 1.0f)};
        std::vector<float> encoded, decoded;
        demucs::test::for_each_machine_code([&](std::string const& code) {
            Tensor x, t = raw;
            spleeter::encoderActivation(raw, norm, x);
            spleeter::decoderActivation(t, norm);
            if (code == "portable") {
                encoded = x.values;
                decoded = t.values;
                return;
            }
            ASSERT_EQ(x.values.size(), encoded.size());
            for (std::size_t i = 0; i < encoded.size(); ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(x.values[i]), std::bit_cast<std::uint32_t>(encoded[i])) << i;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(t.values[i]), std::bit_cast<std::uint32_t>(decoded[i])) << i;
            }
        });
    }
}

TEST(SpleeterKernels, LoneBlocksCutTheirColumns) {
    struct Case {
        char const* what;
        int blocks, columns, pieces;
    } const cases[] = {
        {"a lone block of 512 channels", 1, 512, 8}, {"three blocks", 3, 512, 3}, {"enough blocks", 8, 512, 1},
        {"too few columns to cut", 1, 40, 1},       {"pieces of 32 at least", 2, 100, 3},
    };
    for (Case const& c : cases)
        EXPECT_EQ(spleeter::productPieces(c.blocks, c.columns), c.pieces) << c.what;
}

TEST(SpleeterKernels, WorkIsSharedInContiguousParts) {
    struct Case {
        int count, parts;
        std::vector<int> starts;  // parts + 1 values
    } const cases[] = {
        {256, 3, {0, 85, 170, 256}},
        {10, 4, {0, 2, 5, 7, 10}},
        {3, 3, {0, 1, 2, 3}},
        {1024, 1, {0, 1024}},
        {5, 2, {0, 2, 5}},
    };
    for (Case const& c : cases)
        for (int i = 0; i <= c.parts; ++i)
            EXPECT_EQ(spleeter::shareStart(i, c.count, c.parts), c.starts[static_cast<std::size_t>(i)])
                << c.count << " over " << c.parts << ", part " << i;
}

// The network written out directly: encoder convolution, normalisation, ELU;
// decoder transposed convolution, ELU, normalisation, then the skip's channels
// before the decoder's; the final layer at dilation 2; the sigmoid mask.
Ref referenceUNet(spleeter::Net const& net, Tensor const& input) {
    auto padFor = [](int in, int out, int k, int s, int r) { return std::max((out - 1) * s + (k - 1) * r + 1 - in, 0) / 2; };
    auto conv = [&](Ref const& x, Conv const& l, int s, int r) {
        int const oh = (x.h + s - 1) / s, ow = (x.w + s - 1) / s;
        return directConv(x, l, s, r, oh, ow, padFor(x.h, oh, l.kh, s, r), padFor(x.w, ow, l.kw, s, r));
    };
    auto norm = [](Ref& x, spleeter::Norm const& n) {
        for (std::size_t i = 0; i < x.v.size(); ++i) {
            std::size_t const c = i % static_cast<std::size_t>(x.c);
            x.v[i] = n.scale[c] * x.v[i] + n.shift[c];
        }
    };
    auto elu = [](Ref& x) {
        for (double& d : x.v)
            d = d < 0 ? std::expm1(d) : d;
    };
    Ref const in(input);
    std::vector<Ref> skips;
    Ref x = in;
    for (int k = 0; k < 6; ++k) {
        skips.push_back(conv(x, net.encoder[k], 2, 1));
        x = skips.back();
        norm(x, net.norms[k]);
        elu(x);
    }
    Ref d = skips[5];
    Ref t;
    for (int k = 0; k < 6; ++k) {
        Conv const& l = net.decoder[k];
        t = directTransposed(d, l, std::max(l.kh - 2, 0) / 2, std::max(l.kw - 2, 0) / 2);
        elu(t);
        norm(t, net.norms[6 + k]);
        if (k < 5) {
            Ref const& skip = skips[4 - k];
            d = Ref(skip.h, skip.w, skip.c + t.c);
            for (int y = 0; y < skip.h; ++y)
                for (int xx = 0; xx < skip.w; ++xx) {
                    for (int c = 0; c < skip.c; ++c)
                        d.at(y, xx, c) = skip.at(y, xx, c);
                    for (int c = 0; c < t.c; ++c)
                        d.at(y, xx, skip.c + c) = t.at(y, xx, c);
                }
        }
    }
    Ref const m = conv(t, net.final, 1, 2);
    Ref out = in;
    for (std::size_t i = 0; i < out.v.size(); ++i)
        out.v[i] = in.v[i] / (1.0 + std::exp(-m.v[i]));
    return out;
}

class SpleeterNetwork : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(spleeter::loadWeights(test::tinySpleeterModelPath(), weights_, nullptr)); }
    spleeter::Weights weights_;
};

TEST_F(SpleeterNetwork, EachStemMatchesTheReferencePass) {
    Values v(14);
    Tensor const in = tensorOf(64, 128, 2, v, 0.0f, 4.0f);  // magnitudes
    for (int s = 0; s < 4; ++s) {
        Tensor out;
        spleeter::runUNet(weights_.nets[static_cast<std::size_t>(s)], in, out);
        expectNear(out, referenceUNet(weights_.nets[static_cast<std::size_t>(s)], in), 1e-5,
                   ("stem " + std::to_string(s)).c_str());
    }
}

TEST_F(SpleeterNetwork, AScratchKeptFromEarlierRunsGivesTheBitsOfAFreshOne) {
    // Runs of other stems and sizes first, as a separation's chunks and stems
    // share one scratch: nothing of theirs may reach the next run.
    struct Run {
        int stem, height, width;
        std::uint32_t seed;
    };
    Run const runs[] = {{0, 128, 64, 21}, {2, 64, 128, 22}, {1, 64, 64, 23}, {3, 128, 128, 24}, {1, 64, 64, 25}};
    spleeter::UNetScratch scratch;
    for (auto const& r : runs) {
        SCOPED_TRACE("stem " + std::to_string(r.stem) + " " + std::to_string(r.height) + "x" + std::to_string(r.width));
        Values v(r.seed);
        Tensor const in = tensorOf(r.height, r.width, 2, v, 0.0f, 4.0f);
        Tensor kept, fresh;
        spleeter::runUNet(weights_.nets[static_cast<std::size_t>(r.stem)], in, kept, scratch);
        spleeter::runUNet(weights_.nets[static_cast<std::size_t>(r.stem)], in, fresh);
        EXPECT_EQ(kept.values, fresh.values);
    }
}

TEST_F(SpleeterNetwork, ZerosGiveZeros) {
    Tensor zeros;
    zeros.reset(64, 64, 2);
    Tensor out;
    spleeter::runUNet(weights_.nets[3], zeros, out);
    EXPECT_EQ(out.values, zeros.values) << "the mask multiplies the input";
}

}  // namespace
}  // namespace orvl
