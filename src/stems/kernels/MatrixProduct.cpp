#include "stems/kernels/MatrixProduct.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include <Eigen/Core>

#include "stems/kernels/MachineCode.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define DEMUCS_PRODUCT_AVX2 1
#elif defined(__aarch64__)
#include <arm_neon.h>
#define DEMUCS_PRODUCT_NEON 1
#endif

// All parallelism of the kernels is the pool's: Eigen runs single-threaded.
#ifdef EIGEN_HAS_OPENMP
#error "the separation kernels expect Eigen without OpenMP"
#endif

namespace demucs::detail {

namespace {

// Eigen's own product: the portable one.
void eigen_product(float const* a, long a_rs, long a_cs, float const* b, long b_rs, long b_cs, float* c, long ldc,
                   long m, long k, long n) {
    using Strides = Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>;
    using In = Eigen::Map<Eigen::MatrixXf const, 0, Strides>;
    using Out = Eigen::Map<Eigen::MatrixXf, 0, Eigen::OuterStride<>>;
    Out(c, m, n, Eigen::OuterStride<>(ldc)).noalias() =
        In(a, m, k, Strides(a_cs, a_rs)) * In(b, k, n, Strides(b_cs, b_rs));
}

// A tile of c is MR rows by NR columns: 12 (AVX2) or 24 (NEON) accumulators
// with room left for the operands. The operands are packed once per block so
// that the tile's inner loop reads both from contiguous memory:
// a's block is KC x MC in panels of MR rows, b's KC x NC in panels of NR
// columns, each panel k-major. MC x KC floats stay in the second-level cache,
// one b panel in the first.
constexpr long MR = 16;
constexpr long NR = 6;
constexpr long KC = product_step_block;
constexpr long MC = 144;
constexpr long NC = 2040;

// tile (MR x NR, column stride ldt) = or += the panels' product over kc steps.
using TileKernel = void (*)(long kc, float const* ap, float const* bp, float* tile, long ldt, bool accumulate);

#if defined(DEMUCS_PRODUCT_AVX2)

DEMUCS_AVX2 void tile_avx2(long kc, float const* ap, float const* bp, float* t, long ldt, bool accumulate) {
    __m256 c00 = _mm256_setzero_ps(), c01 = _mm256_setzero_ps();
    __m256 c10 = _mm256_setzero_ps(), c11 = _mm256_setzero_ps();
    __m256 c20 = _mm256_setzero_ps(), c21 = _mm256_setzero_ps();
    __m256 c30 = _mm256_setzero_ps(), c31 = _mm256_setzero_ps();
    __m256 c40 = _mm256_setzero_ps(), c41 = _mm256_setzero_ps();
    __m256 c50 = _mm256_setzero_ps(), c51 = _mm256_setzero_ps();
    for (long p = 0; p < kc; ++p) {
        __m256 const a0 = _mm256_load_ps(ap);
        __m256 const a1 = _mm256_load_ps(ap + 8);
        __m256 b = _mm256_broadcast_ss(bp);
        c00 = _mm256_fmadd_ps(a0, b, c00);
        c01 = _mm256_fmadd_ps(a1, b, c01);
        b = _mm256_broadcast_ss(bp + 1);
        c10 = _mm256_fmadd_ps(a0, b, c10);
        c11 = _mm256_fmadd_ps(a1, b, c11);
        b = _mm256_broadcast_ss(bp + 2);
        c20 = _mm256_fmadd_ps(a0, b, c20);
        c21 = _mm256_fmadd_ps(a1, b, c21);
        b = _mm256_broadcast_ss(bp + 3);
        c30 = _mm256_fmadd_ps(a0, b, c30);
        c31 = _mm256_fmadd_ps(a1, b, c31);
        b = _mm256_broadcast_ss(bp + 4);
        c40 = _mm256_fmadd_ps(a0, b, c40);
        c41 = _mm256_fmadd_ps(a1, b, c41);
        b = _mm256_broadcast_ss(bp + 5);
        c50 = _mm256_fmadd_ps(a0, b, c50);
        c51 = _mm256_fmadd_ps(a1, b, c51);
        ap += MR;
        bp += NR;
    }
    __m256 const acc[NR][2] = {{c00, c01}, {c10, c11}, {c20, c21}, {c30, c31}, {c40, c41}, {c50, c51}};
    for (long j = 0; j < NR; ++j) {
        float* col = t + ldt * j;
        __m256 lo = acc[j][0], hi = acc[j][1];
        if (accumulate) {
            lo = _mm256_add_ps(lo, _mm256_loadu_ps(col));
            hi = _mm256_add_ps(hi, _mm256_loadu_ps(col + 8));
        }
        _mm256_storeu_ps(col, lo);
        _mm256_storeu_ps(col + 8, hi);
    }
}

// AVX-512: up to two panels of a (32 rows) by two of b (12 columns) in one
// pass, 24 accumulators of 16 lanes. The packing is the 16 x 6 tile's and each
// element is the same chain of fused multiply-adds over the same steps, so the
// results are the narrow tile's bit for bit; the wider pass only reads each
// operand value for more of them.
template <int PA, int PB>
DEMUCS_AVX512 void tiles_avx512(long kc, float const* ap, float const* bp, float* t, long ldt, bool accumulate) {
    constexpr int Q = PB * static_cast<int>(NR);
    long const a_panel = MR * kc, b_panel = NR * kc;
    __m512 c[PA][Q];
#pragma GCC unroll 24
    for (int q = 0; q < Q; ++q)
#pragma GCC unroll 2
        for (int r = 0; r < PA; ++r)
            c[r][q] = _mm512_setzero_ps();
    for (long p = 0; p < kc; ++p) {
        __m512 a[PA];
#pragma GCC unroll 2
        for (int r = 0; r < PA; ++r)
            a[r] = _mm512_load_ps(ap + a_panel * r + MR * p);
#pragma GCC unroll 12
        for (int q = 0; q < Q; ++q) {
            __m512 const b = _mm512_set1_ps(bp[b_panel * (q / NR) + NR * p + q % NR]);
#pragma GCC unroll 2
            for (int r = 0; r < PA; ++r)
                c[r][q] = _mm512_fmadd_ps(a[r], b, c[r][q]);
        }
    }
#pragma GCC unroll 12
    for (int q = 0; q < Q; ++q) {
        float* col = t + ldt * q;
#pragma GCC unroll 2
        for (int r = 0; r < PA; ++r) {
            __m512 v = c[r][q];
            if (accumulate)
                v = _mm512_add_ps(v, _mm512_loadu_ps(col + MR * r));
            _mm512_storeu_ps(col + MR * r, v);
        }
    }
}

DEMUCS_AVX512 void tile_avx512(long kc, float const* ap, float const* bp, float* t, long ldt, bool accumulate) {
    tiles_avx512<1, 1>(kc, ap, bp, t, ldt, accumulate);
}

#elif defined(DEMUCS_PRODUCT_NEON)

void tile_neon(long kc, float const* ap, float const* bp, float* t, long ldt, bool accumulate) {
    float32x4_t c[NR][4];
    for (long j = 0; j < NR; ++j)
        for (int r = 0; r < 4; ++r)
            c[j][r] = vdupq_n_f32(0.f);
    for (long p = 0; p < kc; ++p) {
        float32x4_t const a0 = vld1q_f32(ap), a1 = vld1q_f32(ap + 4);
        float32x4_t const a2 = vld1q_f32(ap + 8), a3 = vld1q_f32(ap + 12);
        float32x4_t const b03 = vld1q_f32(bp);
        float32x2_t const b45 = vld1_f32(bp + 4);
#define DEMUCS_NEON_COLUMN(J, B, L, LANE)           \
    c[J][0] = L(c[J][0], a0, B, LANE);              \
    c[J][1] = L(c[J][1], a1, B, LANE);              \
    c[J][2] = L(c[J][2], a2, B, LANE);              \
    c[J][3] = L(c[J][3], a3, B, LANE);
        DEMUCS_NEON_COLUMN(0, b03, vfmaq_laneq_f32, 0)
        DEMUCS_NEON_COLUMN(1, b03, vfmaq_laneq_f32, 1)
        DEMUCS_NEON_COLUMN(2, b03, vfmaq_laneq_f32, 2)
        DEMUCS_NEON_COLUMN(3, b03, vfmaq_laneq_f32, 3)
        DEMUCS_NEON_COLUMN(4, b45, vfmaq_lane_f32, 0)
        DEMUCS_NEON_COLUMN(5, b45, vfmaq_lane_f32, 1)
#undef DEMUCS_NEON_COLUMN
        ap += MR;
        bp += NR;
    }
    for (long j = 0; j < NR; ++j) {
        float* col = t + ldt * j;
        for (int r = 0; r < 4; ++r) {
            float32x4_t v = c[j][r];
            if (accumulate)
                v = vaddq_f32(v, vld1q_f32(col + 4 * r));
            vst1q_f32(col + 4 * r, v);
        }
    }
}

#endif

// An operand: element (i, j) at data[i rs + j cs].
struct Operand {
    float const* data;
    long rs, cs;
};

// Rows [i0, i0 + mc) and steps [p0, p0 + kc) of a into panels of MR rows, the
// rows past m as zeros.
void pack_a(Operand a, long m, long i0, long mc, long p0, long kc, float* dst) {
    for (long i = 0; i < mc; i += MR) {
        long const rows = std::min(MR, m - (i0 + i));
        float const* base = a.data + a.rs * (i0 + i) + a.cs * p0;
        if (a.cs == 1) {
            // Rows of a lie contiguous: read each along the steps, write it across the panel.
            for (long r = 0; r < rows; ++r) {
                float const* src = base + a.rs * r;
                for (long p = 0; p < kc; ++p)
                    dst[MR * p + r] = src[p];
            }
            for (long p = 0; p < kc; ++p)
                std::fill(dst + MR * p + rows, dst + MR * (p + 1), 0.f);
            dst += MR * kc;
            continue;
        }
        for (long p = 0; p < kc; ++p) {
            float const* src = base + a.cs * p;
            if (a.rs == 1) {
                std::memcpy(dst, src, sizeof(float) * static_cast<std::size_t>(rows));
            } else {
                for (long r = 0; r < rows; ++r)
                    dst[r] = src[a.rs * r];
            }
            std::fill(dst + rows, dst + MR, 0.f);
            dst += MR;
        }
    }
}

// One whole panel of b whose columns lie contiguous (a transposed row-major
// operand): NR streams read along the steps, interleaved. Kept out of line so
// that the streams stay in registers.
__attribute__((noinline)) void pack_b_columns(float const* base, long cs, long kc, float* dst) {
    static_assert(NR == 6);
    float const* s0 = base;
    float const* s1 = base + cs;
    float const* s2 = base + 2 * cs;
    float const* s3 = base + 3 * cs;
    float const* s4 = base + 4 * cs;
    float const* s5 = base + 5 * cs;
    for (long p = 0; p < kc; ++p, dst += NR) {
        dst[0] = s0[p];
        dst[1] = s1[p];
        dst[2] = s2[p];
        dst[3] = s3[p];
        dst[4] = s4[p];
        dst[5] = s5[p];
    }
}

// Columns [j0, j0 + nc) and steps [p0, p0 + kc) of b into panels of NR
// columns, the columns past n as zeros.
void pack_b(Operand b, long n, long j0, long nc, long p0, long kc, float* dst) {
    for (long j = 0; j < nc; j += NR) {
        long const cols = std::min(NR, n - (j0 + j));
        float const* base = b.data + b.rs * p0 + b.cs * (j0 + j);
        if (b.cs == 1 && cols == NR) {
            // Rows of b: each step's NR values are contiguous.
            for (long p = 0; p < kc; ++p) {
                std::memcpy(dst, base + b.rs * p, sizeof(float) * NR);
                dst += NR;
            }
            continue;
        }
        if (b.rs == 1 && cols == NR) {
            pack_b_columns(base, b.cs, kc, dst);
            dst += NR * kc;
            continue;
        }
        for (long p = 0; p < kc; ++p) {
            float const* src = base + b.rs * p;
            for (long q = 0; q < NR; ++q)
                dst[q] = q < cols ? src[b.cs * q] : 0.f;
            dst += NR;
        }
    }
}

template <class T>
T* aligned64(T* p) {
    auto const u = reinterpret_cast<std::uintptr_t>(p);
    return reinterpret_cast<T*>((u + 63) & ~static_cast<std::uintptr_t>(63));
}

// Rows past m padded to whole panels.
long padded_rows(long m) { return (m + MR - 1) / MR * MR; }

// The panels of a's block at steps p0 and rows i0 (a multiple of MR) of an
// operand packed whole: the step blocks one after another, each its row
// blocks in order, as pack_a lays each out.
long packed_offset(long m, long k, long p0, long i0) { return p0 * padded_rows(m) + i0 * std::min(KC, k - p0); }

// The panels of b's block at columns j0 (a multiple of NC) and steps p0 of an
// operand packed whole: the column blocks one after another, each its step
// blocks in order, as pack_b lays each out.
long packed_rhs_offset(long k, long n, long j0, long p0) {
    long const nc = std::min(NC, n - j0);
    return j0 * k + p0 * ((nc + NR - 1) / NR * NR);
}

// One thread's packing space, kept for the thread's life: the blocks are the
// same size for every product.
struct PackSpace {
    float* a = nullptr;
    float* b = nullptr;
    std::unique_ptr<float[]> storage;
};

PackSpace& pack_space() {
    thread_local PackSpace space;
    if (!space.storage) {
        // Room for both blocks and a 64-byte alignment of each.
        long const floats = MC * KC + KC * NC + 32;
        space.storage.reset(new float[static_cast<std::size_t>(floats)]);
        space.a = aligned64(space.storage.get());
        space.b = aligned64(space.a + MC * KC);
    }
    return space;
}

// The tiles of one packed block: mc rows of a's panels at ap by nc columns of
// b's at bp, into c at the block's first row and column.
using BlockKernel = void (*)(long kc, long mc, long nc, float const* ap, float const* bp, float* c, long ldc,
                             bool accumulate);

// A partial tile: through a whole one, then its part.
template <TileKernel Tile>
void edge_tile(long kc, float const* ap, float const* bp, float* ct, long ldc, long rows, long cols,
               bool accumulate) {
    alignas(64) float edge[MR * NR] = {};
    for (long q = 0; q < cols && accumulate; ++q)
        std::memcpy(edge + MR * q, ct + ldc * q, sizeof(float) * static_cast<std::size_t>(rows));
    Tile(kc, ap, bp, edge, MR, accumulate);
    for (long q = 0; q < cols; ++q)
        std::memcpy(ct + ldc * q, edge + MR * q, sizeof(float) * static_cast<std::size_t>(rows));
}

template <TileKernel Tile>
void block_tiles(long kc, long mc, long nc, float const* ap, float const* bp, float* c, long ldc, bool accumulate) {
    for (long j = 0; j < nc; j += NR) {
        long const cols = std::min(NR, nc - j);
        for (long i = 0; i < mc; i += MR) {
            long const rows = std::min(MR, mc - i);
            float* ct = c + i + ldc * j;
            if (rows == MR && cols == NR)
                Tile(kc, ap + kc * i, bp + kc * j, ct, ldc, accumulate);
            else
                edge_tile<Tile>(kc, ap + kc * i, bp + kc * j, ct, ldc, rows, cols, accumulate);
        }
    }
}

#if defined(DEMUCS_PRODUCT_AVX2)

// Whole panels two by two, the rest one by one.
DEMUCS_AVX512 void block_avx512(long kc, long mc, long nc, float const* ap, float const* bp, float* c, long ldc,
                                bool accumulate) {
    long const full_rows = mc / MR * MR, full_cols = nc / NR * NR;
    for (long j = 0; j < full_cols; j += 2 * NR) {
        bool const two_b = j + 2 * NR <= full_cols;
        float const* b = bp + kc * j;
        for (long i = 0; i < full_rows; i += 2 * MR) {
            bool const two_a = i + 2 * MR <= full_rows;
            float const* a = ap + kc * i;
            float* ct = c + i + ldc * j;
            if (two_a && two_b)
                tiles_avx512<2, 2>(kc, a, b, ct, ldc, accumulate);
            else if (two_a)
                tiles_avx512<2, 1>(kc, a, b, ct, ldc, accumulate);
            else if (two_b)
                tiles_avx512<1, 2>(kc, a, b, ct, ldc, accumulate);
            else
                tiles_avx512<1, 1>(kc, a, b, ct, ldc, accumulate);
        }
        for (long jj = j; jj < j + (two_b ? 2 : 1) * NR && full_rows < mc; jj += NR)
            edge_tile<tile_avx512>(kc, ap + kc * full_rows, bp + kc * jj, c + full_rows + ldc * jj, ldc,
                                   mc - full_rows, NR, accumulate);
    }
    for (long i = 0; i < mc && full_cols < nc; i += MR)
        edge_tile<tile_avx512>(kc, ap + kc * i, bp + kc * full_cols, c + i + ldc * full_cols, ldc,
                               std::min(MR, mc - i), nc - full_cols, accumulate);
}

#endif

// prepacked_a, when given, holds all of a as pack_lhs lays it out;
// prepacked_b all of b as pack_rhs_panels does.
void packed_product(BlockKernel block, Operand a, Operand b, float* c, long ldc, long m, long k, long n,
                    float const* prepacked_a = nullptr, float const* prepacked_b = nullptr) {
    PackSpace& space = pack_space();
    for (long j0 = 0; j0 < n; j0 += NC) {
        long const nc = std::min(NC, n - j0);
        for (long p0 = 0; p0 < k; p0 += KC) {
            long const kc = std::min(KC, k - p0);
            float const* bpack = space.b;
            if (prepacked_b)
                bpack = prepacked_b + packed_rhs_offset(k, n, j0, p0);
            else
                pack_b(b, n, j0, nc, p0, kc, space.b);
            for (long i0 = 0; i0 < m; i0 += MC) {
                long const mc = std::min(MC, m - i0);
                float const* apack = space.a;
                if (prepacked_a)
                    apack = prepacked_a + packed_offset(m, k, p0, i0);
                else
                    pack_a(a, m, i0, mc, p0, kc, space.a);
                block(kc, mc, nc, apack, bpack, c + i0 + ldc * j0, ldc, p0 > 0);
            }
        }
    }
}

// The block kernels by machine code; the portable product is Eigen's, without one.
constexpr variant<BlockKernel> kBlockKernels[] = {
    {machine_code::portable, nullptr},
#if defined(DEMUCS_PRODUCT_AVX2)
    {machine_code::avx2, &block_tiles<tile_avx2>},
    {machine_code::avx512, &block_avx512},
#elif defined(DEMUCS_PRODUCT_NEON)
    {machine_code::neon, &block_tiles<tile_neon>},
#endif
};

BlockKernel chosen_kernel() { return pick(kBlockKernels); }

}  // namespace

void product_strided(float const* a, long a_rs, long a_cs, float const* b, long b_rs, long b_cs, float* c, long ldc,
                     long m, long k, long n) {
    if (m <= 0 || n <= 0)
        return;
    if (k <= 0) {
        for (long j = 0; j < n; ++j)
            std::fill(c + ldc * j, c + ldc * j + m, 0.f);
        return;
    }
    if (BlockKernel const block = chosen_kernel()) {
        packed_product(block, {a, a_rs, a_cs}, {b, b_rs, b_cs}, c, ldc, m, k, n);
        return;
    }
    eigen_product(a, a_rs, a_cs, b, b_rs, b_cs, c, ldc, m, k, n);
}

void pack_lhs(float const* a, long a_rs, long a_cs, long m, long k, PackedLhs& out) {
    out.source = a;
    out.rs = a_rs;
    out.cs = a_cs;
    out.m = m;
    out.k = k;
    if (m > 0 && k > 0 && chosen_kernel()) {
        // Grown only: a space reused for smaller operands is not written again first.
        auto const floats = static_cast<std::size_t>(padded_rows(m) * k + 16);
        if (out.storage.size() < floats)
            out.storage.resize(floats);
        float* const panels = aligned64(out.storage.data());
        for (long p0 = 0; p0 < k; p0 += KC)
            for (long i0 = 0; i0 < m; i0 += MC)
                pack_a({a, a_rs, a_cs}, m, i0, std::min(MC, m - i0), p0, std::min(KC, k - p0),
                       panels + packed_offset(m, k, p0, i0));
        return;
    }
    out.storage.clear();
}

void product_packed_lhs(PackedLhs const& a, float const* b, long b_rs, long b_cs, float* c, long ldc, long n) {
    if (!a.storage.empty() && n > 0) {
        float const* const panels = aligned64(a.storage.data());
        packed_product(chosen_kernel(), {a.source, a.rs, a.cs}, {b, b_rs, b_cs}, c, ldc, a.m, a.k, n, panels);
        return;
    }
    product_strided(a.source, a.rs, a.cs, b, b_rs, b_cs, c, ldc, a.m, a.k, n);
}

long prepare_rhs(float const* b, long b_rs, long b_cs, long k, long n, PackedRhs& out) {
    out.source = b;
    out.rs = b_rs;
    out.cs = b_cs;
    out.k = k;
    out.n = n;
    if (k > 0 && n > 0 && chosen_kernel()) {
        long const panels = (n + NR - 1) / NR;
        // Grown only, as pack_lhs's.
        auto const floats = static_cast<std::size_t>(panels * NR * k + 16);
        if (out.storage.size() < floats)
            out.storage.resize(floats);
        return panels;
    }
    out.storage.clear();
    return 0;
}

void pack_rhs_panels(PackedRhs& out, long first, long last) {
    float* const panels = aligned64(out.storage.data());
    Operand const b{out.source, out.rs, out.cs};
    // A range of panels may cross from one column block into the next.
    for (long q = first; q < last;) {
        long const j = q * NR;
        long const j0 = j / NC * NC;
        long const block_end = std::min(j0 + NC, out.n);
        long const end = std::min(last * NR, (block_end + NR - 1) / NR * NR);
        for (long p0 = 0; p0 < out.k; p0 += KC)
            pack_b(b, out.n, j, end - j, p0, std::min(KC, out.k - p0),
                   panels + packed_rhs_offset(out.k, out.n, j0, p0) + (j - j0) * std::min(KC, out.k - p0));
        q = end / NR;
    }
}

void product_packed_rhs(float const* a, long a_rs, long a_cs, PackedRhs const& b, float* c, long ldc, long m) {
    if (m <= 0 || b.n <= 0)
        return;
    if (!b.storage.empty()) {
        float const* const panels = aligned64(b.storage.data());
        packed_product(chosen_kernel(), {a, a_rs, a_cs}, {b.source, b.rs, b.cs}, c, ldc, m, b.k, b.n, nullptr,
                       panels);
        return;
    }
    product_strided(a, a_rs, a_cs, b.source, b.rs, b.cs, c, ldc, m, b.k, b.n);
}

long product_tile_rows() {
#if defined(DEMUCS_PRODUCT_AVX2) || defined(DEMUCS_PRODUCT_NEON)
    return MR;
#else
    return 1;
#endif
}

bool product_runs_tiles() { return chosen_kernel() != nullptr; }

void product(float const* a, long lda, float const* b, long ldb, float* c, long ldc, long m, long k, long n) {
    product_strided(a, 1, lda, b, 1, ldb, c, ldc, m, k, n);
}

}  // namespace demucs::detail
