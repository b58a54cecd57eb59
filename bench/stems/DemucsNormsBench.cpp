// The residual branch's closing step at the first level's shapes: the group
// norm of the 2C-channel product and the scaled GLU added into the branch's
// input, as two passes over memory (the norm written back, then read by the
// GLU) against the one pass that feeds the GLU a step at a time. Arguments:
// 0 apart / 1 together, the pool's threads, and the rows (512: the frequency
// branch's (512, 96, 336); 1: the time branch's (1, 96, 85995)).

#include <benchmark/benchmark.h>

#include <cstdint>

#include <unsupported/Eigen/CXX11/Tensor>

#include "stems/DemucsNorms.h"
#include "stems/kernels/ThreadPool.h"

namespace {

void fill(float* p, long n, std::uint64_t seed) {
    std::uint64_t s = seed * 0x9E3779B97F4A7C15ull + 1;
    for (long i = 0; i < n; ++i) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        p[i] = static_cast<float>(static_cast<std::int64_t>(s >> 40) - (1 << 23)) / float(1 << 23);
    }
}

void BM_ResidualNormGlu(benchmark::State& state) {
    bool const together = state.range(0) != 0;
    demucs::ThreadPool::get().configure(static_cast<int>(state.range(1)), {});
    long const rows = state.range(2);
    long const steps = rows == 1 ? 85995 : 336;
    Eigen::Tensor<float, 3> g(rows, 96, steps), res(rows, 48, steps);
    Eigen::Tensor<float, 1> w(96), b(96), scale(48);
    fill(g.data(), g.size(), 1);
    fill(res.data(), res.size(), 2);
    fill(w.data(), w.size(), 3);
    fill(b.data(), b.size(), 4);
    fill(scale.data(), scale.size(), 5);
    for (auto _ : state) {
        if (together) {
            demucs::group_norm_glu_add(demucs::cview(g), w, b, 1e-5f, scale, demucs::view(res));
        } else {
            demucs::group_norm_inplace(g, w, b, 1, false, 1e-5f);
            demucs::add_scaled_glu(g, scale, res);
        }
        benchmark::DoNotOptimize(res.data());
    }
    demucs::ThreadPool::get().configure(1, {});
}
BENCHMARK(BM_ResidualNormGlu)
    ->ArgsProduct({{0, 1}, {1, 3}, {512, 1}})
    ->ArgNames({"together", "threads", "rows"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
