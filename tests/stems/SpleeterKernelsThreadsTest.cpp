// The kernels' work on threads of their own: who asks for background
// priority, and the same bits from every thread count.

#include <gtest/gtest.h>

#include "StemModelFiles.h"
#include "TensorFixtures.h"
#include "WorkerPriority.h"
#include "stems/SpleeterNet.h"

namespace orvl {
namespace {

using spleeter::Conv;
using spleeter::Tensor;
using test::layerOf;
using test::tensorOf;
using test::Values;

TEST(SpleeterKernelsThreads, WorkersRunAtBackgroundPriority) {
    struct Case {
        char const* what;
        int pixels, threads;  // output pixels of a 1 x n convolution
        int workers;          // expected: min(blocks, threads), none below 2
    } const cases[] = {
        {"one thread", 2048, 1, 0},
        {"one block", 512, 3, 0},
        {"three blocks on three threads", 1500, 3, 3},
        {"two blocks on three threads", 1024, 3, 2},
        {"five blocks on four threads", 2500, 4, 4},
    };
    Values v(16);
    for (Case const& c : cases) {
        test::GrantedPriority priority;
        Tensor const in = tensorOf(1, c.pixels, 2, v);
        Tensor out;
        spleeter::conv2d(in, layerOf(1, 3, 2, 5, v), 1, 1, out, c.threads);
        EXPECT_EQ(priority.requests(), c.workers) << c.what;
    }
    {
        test::GrantedPriority priority;
        Tensor const in = tensorOf(1, 100, 4, v);
        Tensor out;
        spleeter::conv2d(in, layerOf(1, 3, 4, 256, v), 1, 1, out, 3);
        EXPECT_EQ(priority.requests(), 3) << "one block of 256 channels in 8 pieces on three threads";
    }
    {
        test::GrantedPriority priority;
        Tensor const in = tensorOf(7, 10, 1, v);
        Tensor out;
        spleeter::conv2d(in, layerOf(4, 4, 1, 2, v), 1, 2, out, 3);
        EXPECT_EQ(priority.requests(), 3) << "a two-channel layer, without the products: its 7 rows on three threads";
    }
    test::GrantedPriority priority;
    Tensor const in = tensorOf(20, 40, 2, v);  // 800 input pixels: 2 blocks of 50 columns, then 40 output rows
    Tensor out;
    spleeter::convTranspose2d(in, layerOf(5, 5, 2, 2, v), out, 3);
    EXPECT_EQ(priority.requests(), 2 + 3) << "the products, then the scatter";
}

TEST(SpleeterKernelsThreads, ThreadCountsGiveTheSameBits) {
    test::GrantedPriority priority;
    Values v(13);
    Tensor const wide = tensorOf(48, 56, 3, v);  // 2688 output pixels at stride 1: 6 blocks
    Conv const conv = layerOf(5, 5, 3, 4, v);
    Tensor const small = tensorOf(30, 20, 4, v);  // 600 input pixels: 2 blocks; 60 output rows
    Conv const transposed = layerOf(5, 5, 4, 3, v);
    Tensor one, many;
    spleeter::conv2d(wide, conv, 1, 1, one, 1);
    for (int threads : {2, 3, 6, 8, 0, -1}) {
        spleeter::conv2d(wide, conv, 1, 1, many, threads);
        EXPECT_EQ(many.values, one.values) << "convolution on " << threads << " threads";
    }
    spleeter::conv2d(wide, conv, 2, 1, one, 1);
    spleeter::conv2d(wide, conv, 2, 1, many, 3);
    EXPECT_EQ(many.values, one.values) << "at stride 2 (2 blocks) on 3 threads";
    Tensor const deep = tensorOf(8, 16, 32, v);  // one block of output pixels, its 256 channels in pieces
    Conv const wideLayer = layerOf(3, 3, 32, 256, v);
    spleeter::conv2d(deep, wideLayer, 2, 1, one, 1);
    spleeter::conv2d(deep, wideLayer, 2, 1, many, 3);
    EXPECT_EQ(many.values, one.values) << "channel pieces on 3 threads";
    Conv const deepTransposed = layerOf(5, 5, 32, 40, v);  // 1000 columns of one block
    spleeter::convTranspose2d(deep, deepTransposed, one, 1);
    spleeter::convTranspose2d(deep, deepTransposed, many, 4);
    EXPECT_EQ(many.values, one.values) << "column pieces on 4 threads";
    spleeter::convTranspose2d(small, transposed, one, 1);
    for (int threads : {2, 3, 7}) {
        spleeter::convTranspose2d(small, transposed, many, threads);
        EXPECT_EQ(many.values, one.values) << "transposed on " << threads << " threads";
    }
}

TEST(SpleeterKernelsThreads, ANetworkOnThreeThreadsGivesTheSameBits) {
    test::GrantedPriority priority;
    spleeter::Weights weights;
    ASSERT_TRUE(spleeter::loadWeights(test::tinySpleeterModelPath(), weights, nullptr));
    Values v(15);
    Tensor const in = tensorOf(128, 64, 2, v, 0.0f, 4.0f);
    Tensor one, three;
    spleeter::runUNet(weights.nets[1], in, one, 1);
    spleeter::runUNet(weights.nets[1], in, three, 3);
    EXPECT_EQ(three.values, one.values);
}

}  // namespace
}  // namespace orvl
