#include "stems/kernels/Permute.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <new>

#include "stems/kernels/AllocationFault.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucscpp {

namespace {

constexpr long kTile = 16;

// Whether the permutation keeps the memory order: the input axes of the
// output axes longer than 1 rise.
bool keeps_order(std::array<long, 3> const& out_dims, std::array<int, 3> const& order) {
    int last = -1;
    for (int k = 0; k < 3; ++k) {
        if (out_dims[k] <= 1)
            continue;
        if (order[k] <= last)
            return false;
        last = order[k];
    }
    return true;
}

}  // namespace

Eigen::Tensor<float, 3> permute3(Eigen::Tensor<float, 3> const& x, std::array<int, 3> const& order) {
    prof::Scope scope(prof::Kind::shuffle);
    check_shape(std::is_permutation(order.begin(), order.end(), std::array<int, 3>{0, 1, 2}.begin()),
                "permute3: not an order of three axes");

    std::array<long, 3> const d{x.dimension(0), x.dimension(1), x.dimension(2)};
    std::array<long, 3> const s{1, d[0], d[0] * d[1]};
    std::array<long, 3> o{}, t{};
    for (int k = 0; k < 3; ++k) {
        o[k] = d[order[k]];
        t[k] = s[order[k]];
    }
    long total = 0;
    if (__builtin_mul_overflow(o[0], o[1], &total) || __builtin_mul_overflow(total, o[2], &total) ||
        total > (std::int64_t{1} << 62) - 1)
        throw std::bad_alloc();

    if (total == 0)
        return Eigen::Tensor<float, 3>(o[0], o[1], o[2]);
    detail::allocation_point();
    Eigen::Tensor<float, 3> y(o[0], o[1], o[2]);
    float const* in = x.data();
    float* out = y.data();
    auto& pool = ThreadPool::get();
    constexpr long kMaxPieces = 0x7fffffff;

    if (keeps_order(o, order)) {
        int const n = static_cast<int>(std::min<long>(total / 4096 + 1, 64));
        pool.run(n, [&](int b, int e) {
            long const from = static_cast<long>(static_cast<std::int64_t>(b) * total / n);
            long const to = static_cast<long>(static_cast<std::int64_t>(e) * total / n);
            if (to > from)
                std::memcpy(out + from, in + from, static_cast<std::size_t>(to - from) * sizeof(float));
        });
    } else if (order[0] == 0) {
        // The contiguous axis stays first: move whole rows of o0 floats.
        assert(o[2] <= kMaxPieces);
        pool.run(static_cast<int>(o[2]), [&](int b, int e) {
            for (long i2 = b; i2 < e; ++i2)
                for (long i1 = 0; i1 < o[1]; ++i1)
                    std::memcpy(out + i1 * o[0] + i2 * o[0] * o[1], in + i1 * t[1] + i2 * t[2],
                                static_cast<std::size_t>(o[0]) * sizeof(float));
        });
    } else {
        // The input's contiguous axis becomes output axis a: transpose in 16 x 16 tiles,
        // reading along the input's contiguous axis and writing along the output's.
        int const a = order[1] == 0 ? 1 : 2;
        int const c = 3 - a;
        long const oa = o[a], oc = o[c];
        long const out_stride[3] = {1, o[0], o[0] * o[1]};
        long const sa = out_stride[a], sc = out_stride[c], tc = t[c], t0 = t[0];
        long const blocks = (oa + kTile - 1) / kTile;
        assert(oc * blocks <= kMaxPieces);
        pool.run(static_cast<int>(oc * blocks), [&](int b, int e) {
            for (long q = b; q < e; ++q) {
                long const u = q / blocks;
                long const r0 = kTile * (q % blocks);
                long const r1 = std::min(r0 + kTile, oa);
                for (long j = 0; j < o[0]; j += kTile) {
                    long const x1 = std::min(j + kTile, o[0]);
                    for (long r = r0; r < r1; ++r) {
                        float* dst = out + r * sa + u * sc;
                        float const* src = in + r + u * tc;
                        for (long xi = j; xi < x1; ++xi)
                            dst[xi] = src[xi * t0];
                    }
                }
            }
        });
    }
    return y;
}

}  // namespace demucscpp
