#pragma once
// The one single-threaded dense product the kernels share: packed operands
// and the tile kernel of the chosen machine code (MachineCode.h: "avx512",
// "avx2", "neon"), Eigen's product for "portable". Every tile kernel gives
// the same bits; Eigen's its own.

#include <vector>

namespace demucs::detail {

// c = a b for column-major a (m x k, column stride lda), b (k x n, ldb) and
// c (m x n, ldc); c must not overlap a or b. An inner size of 0 gives zeros.
void product(float const* a, long lda, float const* b, long ldb, float* c, long ldc, long m, long k, long n);

// c = a b for operands of any strides: element (i, p) of a at a[i a_rs + p a_cs],
// (p, j) of b at b[p b_rs + j b_cs]; c as above. A transposed operand is its
// strides swapped.
void product_strided(float const* a, long a_rs, long a_cs, float const* b, long b_rs, long b_cs, float* c, long ldc,
                     long m, long k, long n);

// a (m x k, element (i, p) at a[i a_rs + p a_cs]) packed once for many
// products with the same left operand: a convolution's weights for each block
// of its pixels. The source must outlive the products (machines without our
// tile read it directly).
struct PackedLhs {
    float const* source = nullptr;
    long rs = 0, cs = 0, m = 0, k = 0;
    std::vector<float> storage;  // the panels, from the first 64-byte boundary; kept by the next packing
};
void pack_lhs(float const* a, long a_rs, long a_cs, long m, long k, PackedLhs& out);

// c = a b as product_strided does, with the same values, a packed before.
void product_packed_lhs(PackedLhs const& a, float const* b, long b_rs, long b_cs, float* c, long ldc, long n);

// b (k x n, element (p, j) at b[p b_rs + j b_cs]) packed once for many
// products with the same right operand: a layer's weights for each band of
// its rows. prepare_rhs sizes the space and gives the count of panels to
// pack; the pieces of a job may pack disjoint ranges of them at once. The
// source must outlive the products (machines without our tile read it
// directly, and then there are no panels to pack).
struct PackedRhs {
    float const* source = nullptr;
    long rs = 0, cs = 0, k = 0, n = 0;
    std::vector<float> storage;  // the panels, from the first 64-byte boundary; kept by the next packing
};
long prepare_rhs(float const* b, long b_rs, long b_cs, long k, long n, PackedRhs& out);
void pack_rhs_panels(PackedRhs& out, long first, long last);

// c = a b as product_strided does, with the same values, b packed before
// (every panel of it): m rows of a.
void product_packed_rhs(float const* a, long a_rs, long a_cs, PackedRhs const& b, float* c, long ldc, long m);

// The rows of a tile: bands of rows that are multiples of it share no tile.
long product_tile_rows();

// The steps a tile kernel sums in one chain of fused multiply-adds from zero:
// an inner size up to this gives each element of c as that one chain, in step
// order (a longer one adds the chains of its blocks).
inline constexpr long product_step_block = 256;

// Whether the products run a tile kernel, whose chains of fused multiply-adds
// a caller may repeat for the same bits (not Eigen's product).
bool product_runs_tiles();

}  // namespace demucs::detail
