/*
 * Copies, adds, slices and reorders the axes of three-dimensional float tensors whose first axis
 * is contiguous in memory. The work is cut into pieces for the thread pool, and each piece writes
 * its own range of the output, so the pieces need no locking among themselves. The forms of sum
 * and permutation that make or resize their result settle its shape first and then pass views to
 * the _into forms, which do the arithmetic and the moves.
 */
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

namespace demucs {

namespace {

// Tile edge of the transpose, in floats: 16 of them are 64 bytes.
constexpr long kTile = 16;

// Whether the permutation keeps the memory order: the input axes of the
// output axes longer than 1 rise.
bool keeps_order(std::array<long, 3> const& out_dims, std::array<int, 3> const& order) {
    // Axes of length 1 are skipped because they never move the address. Order {1, 0, 2} with
    // output dimensions {5, 1, 7} compares only 1 and 2 and keeps the order; with {5, 3, 7} the 0
    // after the 1 breaks it.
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

// Pieces of element-wise work: enough floats each that a piece outweighs its hand-off.
constexpr long kSpan = 1 << 16;

// fn(from, to) over [0, n) in pieces on the pool.
template <typename Fn>
void in_spans(long n, Fn const& fn) {
    // Rounded up, so 100000 floats make 2 pieces, and none make 0, which returns before the
    // division below.
    long const pieces = std::min<long>((n + kSpan - 1) / kSpan, 0x7fffffff);
    if (pieces < 1)
        return;
    ThreadPool::get().run_balanced(static_cast<int>(pieces), [&](int b, int e) {
        // Neighbouring pieces compute their common bound by the same formula, so the ranges leave
        // no gap and no overlap: 100000 floats in 2 pieces meet at 50000.
        long const from = static_cast<long>(static_cast<std::int64_t>(b) * n / pieces);
        long const to = static_cast<long>(static_cast<std::int64_t>(e) * n / pieces);
        fn(from, to);
    });
}

}  // namespace

void copy3(Eigen::Tensor<float, 3>& dst, Eigen::Tensor<float, 3> const& x) {
    prof::Scope scope(prof::Kind::shuffle);
    // A tensor already equals itself, and memcpy must not be given overlapping ranges.
    if (&dst == &x)
        return;
    detail::allocation_point();
    dst.resize(x.dimensions());
    float const* in = x.data();
    float* out = dst.data();
    in_spans(x.size(), [&](long from, long to) {
        std::memcpy(out + from, in + from, static_cast<std::size_t>(to - from) * sizeof(float));
    });
}

// z may be exactly x or y, since element i depends on element i alone, but it must not overlap
// them at a shift.
void sum3_into(CView3 const& x, CView3 const& y, View3 const& z) {
    prof::Scope scope(prof::Kind::shuffle);
    check_shape(x.dimensions() == y.dimensions() && x.dimensions() == z.dimensions(), "sum3: shapes differ");
    float const* a = x.data();
    float const* b = y.data();
    float* out = z.data();
    in_spans(x.size(), [&](long from, long to) {
        for (long i = from; i < to; ++i)
            out[i] = a[i] + b[i];
    });
}

Eigen::Tensor<float, 3> sum3(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 3> const& y) {
    // sum3_into checks again, but here a mismatch is found before z is allocated.
    check_shape(x.dimensions() == y.dimensions(), "sum3: shapes differ");
    detail::allocation_point();
    Eigen::Tensor<float, 3> z(x.dimensions());
    sum3_into(cview(x), cview(y), view(z));
    return z;
}

scratch3 sum3(tensor_arena& arena, CView3 const& x, CView3 const& y) {
    check_shape(x.dimensions() == y.dimensions(), "sum3: shapes differ");
    scratch3 z = arena.take(x.dimension(0), x.dimension(1), x.dimension(2));
    sum3_into(x, y, z);
    return z;
}

void slice3(Eigen::Tensor<float, 3>& dst, CView3 const& x, std::array<long, 3> const& offsets,
            std::array<long, 3> const& extents) {
    prof::Scope scope(prof::Kind::shuffle);
    std::array<long, 3> const d{x.dimension(0), x.dimension(1), x.dimension(2)};
    // The extent is compared with what remains after the offset, so no sum can overflow: in a
    // dimension of 10, offset 4 allows up to 6, and offset 10 only an empty block.
    for (int k = 0; k < 3; ++k)
        check_shape(offsets[k] >= 0 && extents[k] >= 0 && offsets[k] <= d[k] && extents[k] <= d[k] - offsets[k],
                    "slice3: block outside the tensor");
    // The resize below may release dst's storage, so x must not view it. Empty tensors pass, as
    // their data pointers may both be null.
    check_shape(dst.data() != x.data() || x.size() == 0, "slice3: the block's tensor is its destination");
    detail::allocation_point();
    dst.resize(extents[0], extents[1], extents[2]);
    if (dst.size() == 0)
        return;
    // Address of the block's first element: dimensions {4, 5, 6} and offsets {1, 2, 3} give 1 + 4
    // * (2 + 5 * 3) = 69.
    float const* in = x.data() + offsets[0] + d[0] * (offsets[1] + d[1] * offsets[2]);
    float* out = dst.data();
    long const e0 = extents[0], e1 = extents[1], e2 = extents[2];
    if (e0 == d[0] && e1 == d[1]) {
        // Whole planes: one contiguous run.
        in_spans(e0 * e1 * e2, [&](long from, long to) {
            std::memcpy(out + from, in + from, static_cast<std::size_t>(to - from) * sizeof(float));
        });
        return;
    }
    // One run of e0 floats per (i1, i2), or of e0 e1 per i2 when whole columns are kept.
    bool const planes = e0 == d[0];
    long const rows_per_plane = e1;
    ThreadPool::get().run_balanced(static_cast<int>(std::min<long>(e2, 0x7fffffff)), [&](int b, int e) {
        for (long i2 = b; i2 < e; ++i2) {
            // The offsets are already in the base pointer, so the source steps by whole input
            // planes and the target by the block's smaller ones: for {4, 5, 6} cut to {2, 3, 2},
            // 20 floats against 6.
            float const* src = in + d[0] * d[1] * i2;
            float* to = out + e0 * e1 * i2;
            if (planes) {
                std::memcpy(to, src, static_cast<std::size_t>(e0 * e1) * sizeof(float));
                continue;
            }
            for (long i1 = 0; i1 < rows_per_plane; ++i1)
                std::memcpy(to + e0 * i1, src + d[0] * i1, static_cast<std::size_t>(e0) * sizeof(float));
        }
    });
}

namespace {

// The permuted dimensions of x; throws std::bad_alloc when their count overflows.
std::array<long, 3> permuted_dims(std::array<long, 3> const& d, std::array<int, 3> const& order) {
    // The entries index the arrays of dimensions and strides, so a repeated or out-of-range axis
    // has to be caught first.
    check_shape(std::is_permutation(order.begin(), order.end(), std::array<int, 3>{0, 1, 2}.begin()),
                "permute3: not an order of three axes");
    std::array<long, 3> o{};
    // Output axis k is input axis order[k]: {2, 3, 4} under {2, 0, 1} becomes {4, 2, 3}.
    for (int k = 0; k < 3; ++k)
        o[k] = d[order[k]];
    long total = 0;
    if (__builtin_mul_overflow(o[0], o[1], &total) || __builtin_mul_overflow(total, o[2], &total) ||
        total > (std::int64_t{1} << 62) - 1)
        throw std::bad_alloc();
    return o;
}

std::array<long, 3> dims_of(CView3 const& x) { return {x.dimension(0), x.dimension(1), x.dimension(2)}; }

}  // namespace

// x and y must not overlap: the pieces write y while others still read x.
void permute3_into(CView3 const& x, std::array<int, 3> const& order, View3 const& y) {
    prof::Scope scope(prof::Kind::shuffle);
    std::array<long, 3> const d = dims_of(x);
    std::array<long, 3> const o = permuted_dims(d, order);
    check_shape(y.dimension(0) == o[0] && y.dimension(1) == o[1] && y.dimension(2) == o[2],
                "permute3: destination shape");
    std::array<long, 3> const s{1, d[0], d[0] * d[1]};
    // Input strides listed by output axis. For dimensions {2, 3, 4} and order {2, 0, 1}, s is {1,
    // 2, 6} and t is {6, 1, 2}, so y(i, j, k) is in[6 i + j + 2 k].
    std::array<long, 3> t{};
    for (int k = 0; k < 3; ++k)
        t[k] = s[order[k]];
    long const total = o[0] * o[1] * o[2];
    if (total == 0)
        return;
    float const* in = x.data();
    float* out = y.data();
    auto& pool = ThreadPool::get();
    constexpr long kMaxPieces = 0x7fffffff;

    if (keeps_order(o, order)) {
        // From 1 to 64 pieces: 10000 floats make 3.
        int const n = static_cast<int>(std::min<long>(total / 4096 + 1, 64));
        pool.run_balanced(n, [&](int b, int e) {
            long const from = static_cast<long>(static_cast<std::int64_t>(b) * total / n);
            long const to = static_cast<long>(static_cast<std::int64_t>(e) * total / n);
            if (to > from)
                std::memcpy(out + from, in + from, static_cast<std::size_t>(to - from) * sizeof(float));
        });
    } else if (order[0] == 0) {
        // The contiguous axis stays first: move whole rows of o0 floats.
        assert(o[2] <= kMaxPieces);
        // Each piece fills whole output planes.
        pool.run_balanced(static_cast<int>(o[2]), [&](int b, int e) {
            for (long i2 = b; i2 < e; ++i2)
                for (long i1 = 0; i1 < o[1]; ++i1)
                    std::memcpy(out + i1 * o[0] + i2 * o[0] * o[1], in + i1 * t[1] + i2 * t[2],
                                static_cast<std::size_t>(o[0]) * sizeof(float));
        });
    } else {
        // The input's contiguous axis becomes output axis a: transpose in 16 x 16 tiles,
        // reading along the input's contiguous axis and writing along the output's.
        int const a = order[1] == 0 ? 1 : 2;
        // Axis c is the remaining one of 1 and 2. As order[a] is 0, t[a] is 1, which is why src
        // below advances by plain r.
        int const c = 3 - a;
        long const oa = o[a], oc = o[c];
        long const out_stride[3] = {1, o[0], o[0] * o[1]};
        long const sa = out_stride[a], sc = out_stride[c], tc = t[c], t0 = t[0];
        long const blocks = (oa + kTile - 1) / kTile;
        assert(oc * blocks <= kMaxPieces);
        pool.run_balanced(static_cast<int>(oc * blocks), [&](int b, int e) {
            // Each q names one index u on axis c and one strip of up to 16 rows on axis a. With oa
            // = 40 there are 3 strips, so q = 8 is u = 2 and rows 32 to 39.
            for (long q = b; q < e; ++q) {
                long const u = q / blocks;
                long const r0 = kTile * (q % blocks);
                long const r1 = std::min(r0 + kTile, oa);
                for (long j = 0; j < o[0]; j += kTile) {
                    long const x1 = std::min(j + kTile, o[0]);
                    for (long r = r0; r < r1; ++r) {
                        float* dst = out + r * sa + u * sc;
                        float const* src = in + r + u * tc;
                        // Writes are consecutive while reads jump t0 floats; the next r shifts
                        // every read by one float, so a tile's rows go back to the same stretches
                        // of input.
                        for (long xi = j; xi < x1; ++xi)
                            dst[xi] = src[xi * t0];
                    }
                }
            }
        });
    }
}

Eigen::Tensor<float, 3> permute3(Eigen::Tensor<float, 3> const& x, std::array<int, 3> const& order) {
    std::array<long, 3> const o = permuted_dims({x.dimension(0), x.dimension(1), x.dimension(2)}, order);
    if (o[0] * o[1] * o[2] == 0)
        return Eigen::Tensor<float, 3>(o[0], o[1], o[2]);
    detail::allocation_point();
    Eigen::Tensor<float, 3> y(o[0], o[1], o[2]);
    permute3_into(cview(x), order, view(y));
    return y;
}

void permute3_into(CView3 const& x, std::array<int, 3> const& order, Eigen::Tensor<float, 3>& out) {
    std::array<long, 3> const o = permuted_dims(dims_of(x), order);
    check_shape(out.data() != x.data() || x.size() == 0, "permute3: the result is the input");
    // Eigen reallocates on resize only when the element count changes.
    if (out.size() != o[0] * o[1] * o[2])
        detail::allocation_point();
    out.resize(o[0], o[1], o[2]);
    // The view is taken after the resize, which may have moved the data.
    permute3_into(x, order, view(out));
}

scratch3 permute3(tensor_arena& arena, CView3 const& x, std::array<int, 3> const& order) {
    // The order and the element count are checked before the arena is asked for space.
    scratch3 y = arena.take(permuted_dims(dims_of(x), order));
    permute3_into(x, order, y);
    return y;
}

}  // namespace demucs
