// The kernels' work on the separation kernels' pool: how each layer cuts it,
// and the same bits from every thread count.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "StemModelFiles.h"
#include "TensorFixtures.h"
#include "stems/SpleeterNet.h"
#include "stems/kernels/PoolProbe.h"

namespace orvl {
namespace {

using spleeter::Conv;
using spleeter::Tensor;
using test::layerOf;
using test::tensorOf;
using test::Values;
using Jobs = std::vector<std::pair<int, int>>;  // (n, pieces) of each pool job

TEST(SpleeterKernelsThreads, EachLayerCutsItsItemsIntoAsManyPiecesAsThePoolHasThreads) {
    struct Case {
        char const* what;
        int height, width, cin;   // the input
        int kh, kw, cout, dilation;  // the layer, at stride 1
        bool transposed;
        int threads;
        Jobs jobs;
    } const cases[] = {
        {"one thread: four blocks inline", 1, 2048, 2, 1, 3, 5, 1, false, 1, {{4, 1}}},
        {"one block inline", 1, 512, 2, 1, 3, 5, 1, false, 3, {{1, 1}}},
        {"three blocks on three threads", 1, 1500, 2, 1, 3, 5, 1, false, 3, {{3, 3}}},
        {"two blocks on three threads", 1, 1024, 2, 1, 3, 5, 1, false, 3, {{2, 2}}},
        {"five blocks on four threads", 1, 2500, 2, 1, 3, 5, 1, false, 4, {{5, 4}}},
        {"one block of 256 channels in 8 pieces on three threads", 1, 100, 4, 1, 3, 256, 1, false, 3, {{8, 3}}},
        {"a two-channel layer, without the products: its 7 rows", 7, 10, 1, 4, 4, 2, 2, false, 3, {{7, 3}}},
        {"transposed: the products' 2 blocks, then the scatter's 40 rows", 20, 40, 2, 5, 5, 2, 1, true, 3,
         {{2, 2}, {40, 3}}},
    };
    Values v(16);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        demucs::test::use_pool(c.threads);
        Tensor const in = tensorOf(c.height, c.width, c.cin, v);
        Conv const layer = layerOf(c.kh, c.kw, c.cin, c.cout, v);
        Tensor out;
        demucs::test::PoolProbe probe;
        if (c.transposed)
            spleeter::convTranspose2d(in, layer, out);
        else
            spleeter::conv2d(in, layer, 1, c.dilation, out);
        EXPECT_EQ(probe.jobs(), c.jobs);
    }
}

TEST(SpleeterKernelsThreads, ThreadCountsGiveTheSameBits) {
    Values v(13);
    Tensor const wide = tensorOf(48, 56, 3, v);  // 2688 output pixels at stride 1: 6 blocks
    Conv const conv = layerOf(5, 5, 3, 4, v);
    Tensor const small = tensorOf(30, 20, 4, v);  // 600 input pixels: 2 blocks; 60 output rows
    Conv const transposed = layerOf(5, 5, 4, 3, v);
    Tensor one, many;
    demucs::test::use_pool(1);
    spleeter::conv2d(wide, conv, 1, 1, one);
    for (int threads : {2, 3, 6, 8, 0, -1}) {
        demucs::test::use_pool(threads);
        spleeter::conv2d(wide, conv, 1, 1, many);
        EXPECT_EQ(many.values, one.values) << "convolution on " << threads << " threads";
    }
    auto onOneAndOn = [&](int threads, auto const& layer) {
        demucs::test::use_pool(1);
        layer(one);
        demucs::test::use_pool(threads);
        layer(many);
    };
    onOneAndOn(3, [&](Tensor& out) { spleeter::conv2d(wide, conv, 2, 1, out); });
    EXPECT_EQ(many.values, one.values) << "at stride 2 (2 blocks) on 3 threads";
    Tensor const deep = tensorOf(8, 16, 32, v);  // one block of output pixels, its 256 channels in pieces
    Conv const wideLayer = layerOf(3, 3, 32, 256, v);
    onOneAndOn(3, [&](Tensor& out) { spleeter::conv2d(deep, wideLayer, 2, 1, out); });
    EXPECT_EQ(many.values, one.values) << "channel pieces on 3 threads";
    Conv const deepTransposed = layerOf(5, 5, 32, 40, v);  // 1000 columns of one block
    onOneAndOn(4, [&](Tensor& out) { spleeter::convTranspose2d(deep, deepTransposed, out); });
    EXPECT_EQ(many.values, one.values) << "column pieces on 4 threads";
    for (int threads : {2, 3, 7}) {
        onOneAndOn(threads, [&](Tensor& out) { spleeter::convTranspose2d(small, transposed, out); });
        EXPECT_EQ(many.values, one.values) << "transposed on " << threads << " threads";
    }
}

TEST(SpleeterKernelsThreads, ANetworkOnThreeThreadsGivesTheSameBits) {
    spleeter::Weights weights;
    ASSERT_TRUE(spleeter::loadWeights(test::tinySpleeterModelPath(), weights, nullptr));
    Values v(15);
    Tensor const in = tensorOf(128, 64, 2, v, 0.0f, 4.0f);
    Tensor one, three;
    demucs::test::use_pool(1);
    spleeter::runUNet(weights.nets[1], in, one);
    demucs::test::use_pool(3);
    spleeter::runUNet(weights.nets[1], in, three);
    EXPECT_EQ(three.values, one.values);
}

}  // namespace
}  // namespace orvl
