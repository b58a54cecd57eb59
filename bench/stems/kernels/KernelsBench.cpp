// Costs of the separation kernels: a job's round trip on the pool, the
// permutations against a plain copy, the 3x3 384 -> 768 convolution against a
// bare product of its size, the transformer's product on 1 and 4 threads, and
// every v4 convolution instance once at the shape a 343980-sample segment
// gives it. The argument "threads" is the pool's thread count.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include <Eigen/Core>
#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/kernels/Conv2dBlocked.h"
#include "stems/kernels/Conv2dTransposed.h"
#include "stems/kernels/Gemm.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/ThreadPool.h"

namespace {

using demucs::ThreadPool;

template <typename T>
void fill(T& t, std::uint64_t seed) {
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    float* p = t.data();
    for (long i = 0, n = static_cast<long>(t.size()); i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        p[i] = static_cast<float>(static_cast<std::int64_t>(s >> 40) - (1 << 23)) / float(1 << 23);
    }
}

void use_threads(benchmark::State& state) {
    ThreadPool::get().configure(static_cast<int>(state.range(0)), {});
    state.counters["threads"] = static_cast<double>(state.range(0));
}

// A job whose pieces do nothing: publishing, waking the workers and waiting for them.
void BM_EmptyJob(benchmark::State& state) {
    use_threads(state);
    int const n = static_cast<int>(state.range(0));
    std::function<void (int, int)> const nothing = [](int, int) {};
    for (auto _ : state)
        ThreadPool::get().run(n, nothing);
}
BENCHMARK(BM_EmptyJob)->Arg(2)->Arg(4)->Arg(8)->UseRealTime();

// The first frequency layer's activation, (48, 512, 336): 33 MB.
Eigen::Tensor<float, 3> const& activation() {
    static Eigen::Tensor<float, 3> const x = [] {
        Eigen::Tensor<float, 3> t(48, 512, 336);
        fill(t, 1);
        return t;
    }();
    return x;
}

// The baseline: a new tensor of the same size filled by one memcpy, as permute3 must allocate its result.
void BM_CopyIntoNewTensor(benchmark::State& state) {
    auto const& x = activation();
    for (auto _ : state) {
        Eigen::Tensor<float, 3> y(x.dimensions());
        std::memcpy(y.data(), x.data(), sizeof(float) * x.size());
        benchmark::DoNotOptimize(y.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(x.size() * sizeof(float)));
}
BENCHMARK(BM_CopyIntoNewTensor)->UseRealTime();

void permute(benchmark::State& state, std::array<int, 3> order) {
    use_threads(state);
    auto const& x = activation();
    for (auto _ : state) {
        auto y = demucs::permute3(x, order);
        benchmark::DoNotOptimize(y.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(x.size() * sizeof(float)));
}
void BM_PermuteKeepingOrder(benchmark::State& state) { permute(state, {0, 1, 2}); }
void BM_PermuteRowCopy(benchmark::State& state) { permute(state, {0, 2, 1}); }
void BM_PermuteTranspose(benchmark::State& state) { permute(state, {2, 0, 1}); }
BENCHMARK(BM_PermuteKeepingOrder)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_PermuteRowCopy)->Arg(1)->Arg(4)->UseRealTime();
BENCHMARK(BM_PermuteTranspose)->Arg(1)->Arg(4)->UseRealTime();

// The last frequency decoder's rewrite: 3x3, 384 -> 768 on (384, 8, 336).
void BM_Conv3x3_384to768(benchmark::State& state) {
    use_threads(state);
    Eigen::Tensor<float, 3> x(384, 8, 336);
    Eigen::Tensor<float, 4> w(768, 384, 3, 3);
    Eigen::Tensor<float, 1> b(768);
    fill(x, 2);
    fill(w, 3);
    fill(b, 4);
    for (auto _ : state) {
        auto y = demucs::conv2d_blocked<384, 768, 3, 3, 1, 1, 1, 1, 1, 1, false>(x, w, b);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_Conv3x3_384to768)->Arg(1)->Arg(3)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// The transposed 8 x 1, stride 4 kernel of the last decoders of four sources:
// few channels, a large output.
template <int I, int O>
void convTr(benchmark::State& state, long rows, long cols, int seed) {
    use_threads(state);
    Eigen::Tensor<float, 3> x(I, rows, cols);
    Eigen::Tensor<float, 4> w(I, O, 8, 1);
    Eigen::Tensor<float, 1> b(O);
    fill(x, seed);
    fill(w, seed + 1);
    fill(b, seed + 2);
    for (auto _ : state) {
        auto y = demucs::conv2d_tr_col2im<I, O, 8, 1, 4, 1, 0, 0, 1, 1, false>(x, w, b);
        benchmark::DoNotOptimize(y.data());
    }
}

// The frequency decoder's: 48 -> 16 on (48, 512, 336).
void BM_ConvTr_48to16(benchmark::State& state) { convTr<48, 16>(state, 512, 336, 9); }
BENCHMARK(BM_ConvTr_48to16)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The time decoder's, along one axis: 48 -> 8 on (48, 85995, 1).
void BM_ConvTr1d_48to8(benchmark::State& state) { convTr<48, 8>(state, 85995, 1, 12); }
BENCHMARK(BM_ConvTr1d_48to8)->Arg(1)->Arg(3)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same arithmetic as one bare Eigen product on one thread: (768 x 3456) by (3456 x 2688).
void BM_BareProduct_768x3456x2688(benchmark::State& state) {
    Eigen::MatrixXf a(768, 3456), b(3456, 2688), c(768, 2688);
    fill(a, 5);
    fill(b, 6);
    for (auto _ : state) {
        c.noalias() = a * b;
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_BareProduct_768x3456x2688)->UseRealTime()->Unit(benchmark::kMillisecond);

// A cross-transformer projection: (2688 x 512) by (512 x 1536).
void BM_Gemm_2688x512x1536(benchmark::State& state) {
    use_threads(state);
    Eigen::MatrixXf a(2688, 512), b(512, 1536), c;
    fill(a, 7);
    fill(b, 8);
    for (auto _ : state) {
        demucs::parallel_gemm(a, b, c);
        benchmark::DoNotOptimize(c.data());
    }
}
BENCHMARK(BM_Gemm_2688x512x1536)->Arg(1)->Arg(3)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);

// One v4 instance at its largest shape in a segment: the 2-D operand (I, H, W)
// its layer hands it (through the 1-D wrappers, H is the convolved axis).
using Conv2dFn = Eigen::Tensor<float, 3> (*)(Eigen::Tensor<float, 3> const&, Eigen::Tensor<float, 4> const&,
                                             Eigen::Tensor<float, 1> const&);
struct V4Instance {
    char const* name;
    Conv2dFn fn;
    long o, kh, kw;
    long i, h, w;
};

#define ORVL_B_V4(NAME, I, O, KH, KW, SH, PH, PW, DH, G, H, W) \
    V4Instance { NAME, &demucs::conv2d_blocked<I, O, KH, KW, SH, 1, PH, PW, DH, 1, G>, O, KH, KW, I, H, W }

V4Instance const kV4[] = {
    ORVL_B_V4("encoder_4_48_freq", 4, 48, 8, 1, 4, 2, 0, 1, true, 2048, 336),
    ORVL_B_V4("encoder_2_48_time", 2, 48, 8, 1, 4, 2, 0, 1, true, 343980, 1),
    ORVL_B_V4("encoder_48_96_freq", 48, 96, 8, 1, 4, 2, 0, 1, true, 512, 336),
    ORVL_B_V4("encoder_96_192_freq", 96, 192, 8, 1, 4, 2, 0, 1, true, 128, 336),
    ORVL_B_V4("encoder_192_384_freq", 192, 384, 8, 1, 4, 2, 0, 1, true, 32, 336),
    ORVL_B_V4("rewrite_48_96_freq", 48, 96, 1, 1, 1, 0, 0, 1, false, 512, 336),
    ORVL_B_V4("rewrite_96_192_freq", 96, 192, 1, 1, 1, 0, 0, 1, false, 128, 336),
    ORVL_B_V4("rewrite_192_384_freq", 192, 384, 1, 1, 1, 0, 0, 1, false, 32, 336),
    ORVL_B_V4("rewrite_384_768_freq", 384, 768, 1, 1, 1, 0, 0, 1, false, 8, 336),
    ORVL_B_V4("decoder3x3_48_96", 48, 96, 3, 3, 1, 1, 1, 1, false, 512, 336),
    ORVL_B_V4("decoder3x3_96_192", 96, 192, 3, 3, 1, 1, 1, 1, false, 128, 336),
    ORVL_B_V4("decoder3x3_192_384", 192, 384, 3, 3, 1, 1, 1, 1, false, 32, 336),
    ORVL_B_V4("decoder3x3_384_768", 384, 768, 3, 3, 1, 1, 1, 1, false, 8, 336),
    ORVL_B_V4("tdecoder_48_96", 48, 96, 3, 1, 1, 1, 0, 1, false, 85995, 1),
    ORVL_B_V4("tdecoder_96_192", 96, 192, 3, 1, 1, 1, 0, 1, false, 21499, 1),
    ORVL_B_V4("tdecoder_192_384", 192, 384, 3, 1, 1, 1, 0, 1, false, 5375, 1),
    ORVL_B_V4("tdecoder_384_768", 384, 768, 3, 1, 1, 1, 0, 1, false, 1344, 1),
    ORVL_B_V4("dconv_48_6_freq", 48, 6, 3, 1, 1, 1, 0, 1, false, 336, 512),
    ORVL_B_V4("dconv_96_12_freq", 96, 12, 3, 1, 1, 1, 0, 1, false, 336, 128),
    ORVL_B_V4("dconv_192_24_freq", 192, 24, 3, 1, 1, 1, 0, 1, false, 336, 32),
    ORVL_B_V4("dconv_384_48_freq", 384, 48, 3, 1, 1, 1, 0, 1, false, 336, 8),
    ORVL_B_V4("dconv_dil_48_6_freq", 48, 6, 3, 1, 1, 2, 0, 2, false, 336, 512),
    ORVL_B_V4("dconv_dil_96_12_freq", 96, 12, 3, 1, 1, 2, 0, 2, false, 336, 128),
    ORVL_B_V4("dconv_dil_192_24_freq", 192, 24, 3, 1, 1, 2, 0, 2, false, 336, 32),
    ORVL_B_V4("dconv_dil_384_48_freq", 384, 48, 3, 1, 1, 2, 0, 2, false, 336, 8),
    ORVL_B_V4("dconv_6_96_freq", 6, 96, 1, 1, 1, 0, 0, 1, false, 336, 512),
    ORVL_B_V4("dconv_12_192_freq", 12, 192, 1, 1, 1, 0, 0, 1, false, 336, 128),
    ORVL_B_V4("dconv_24_384_freq", 24, 384, 1, 1, 1, 0, 0, 1, false, 336, 32),
    ORVL_B_V4("dconv_48_768_freq", 48, 768, 1, 1, 1, 0, 0, 1, false, 336, 8),
    ORVL_B_V4("project_384_512", 384, 512, 1, 1, 1, 0, 0, 1, false, 2688, 1),
    ORVL_B_V4("project_512_384", 512, 384, 1, 1, 1, 0, 0, 0, false, 2688, 1),
};

void BM_V4Instance(benchmark::State& state, V4Instance const& s) {
    use_threads(state);
    Eigen::Tensor<float, 3> x(s.i, s.h, s.w);
    Eigen::Tensor<float, 4> w(s.o, s.i, s.kh, s.kw);
    Eigen::Tensor<float, 1> b(s.o);
    fill(x, 9);
    fill(w, 10);
    fill(b, 11);
    for (auto _ : state) {
        auto y = s.fn(x, w, b);
        benchmark::DoNotOptimize(y.data());
    }
}

[[maybe_unused]] bool const kRegistered = [] {
    for (auto const& s : kV4)
        benchmark::RegisterBenchmark((std::string("BM_V4Instance/") + s.name).c_str(), BM_V4Instance, s)
            ->Arg(4)
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
