// The cross-transformer's matrix product: when it is split over the pool, and
// that every split gives the product.
#include "stems/kernels/Gemm.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "MachineCodes.h"
#include "PoolProbe.h"
#include "TestData.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {
namespace {

using Jobs = std::vector<std::pair<int, int>>;

// Empty when c is a b within rounding of single precision; else the first fault.
std::string check_product(Eigen::MatrixXf const& a, Eigen::MatrixXf const& b, Eigen::MatrixXf const& c) {
    char text[96];
    // The shape comes first because the loops below take their bounds from c and would read
    // outside a or b if c were larger.
    if (c.rows() != a.rows() || c.cols() != b.cols()) {
        std::snprintf(text, sizeof text, "shape %ld x %ld", long(c.rows()), long(c.cols()));
        return text;
    }
    for (long i = 0; i < c.rows(); ++i)
        for (long j = 0; j < c.cols(); ++j) {
            // The sum is taken in double, and scale adds up the magnitudes of the same terms.
            // Rounding grows with those magnitudes and not with the result: the terms 1000 and
            // -999 give v = 1 but scale = 1999, so c may be off by about 0.02.
            double v = 0, scale = 0;
            for (long k = 0; k < a.cols(); ++k) {
                v += double(a(i, k)) * b(k, j);
                scale += std::fabs(double(a(i, k)) * b(k, j));
            }
            // Written as a negated <= so that a NaN in c counts as a fault, which a plain > would
            // let through. With an inner size of 0 both v and scale stay 0, and only an exact zero
            // passes.
            if (!(std::fabs(c(i, j) - v) <= 1e-5 * scale)) {
                std::snprintf(text, sizeof text, "(%ld, %ld) is %.9g, not %.9g", i, j, c(i, j), v);
                return text;
            }
        }
    return "";
}

// Each expected job is a pair of pieces and threads: first the panels of b, 6 columns each, then
// the bands of a, 16 rows each, both counts rounded up. 130 rows and 40 columns give ceil(40 / 6)
// = 7 panels and ceil(130 / 16) = 9 bands; 9 columns give 2 panels, which is why only 2 of the 8
// threads pack.
TEST(Gemm, PacksTheRightOperandOnceAndSplitsTheRowsOnlyWithThreadsAndAtLeast64Rows) {
    ORVL_SKIP_UNDER_EMULATION();
    struct Case {
        char const* name;
        int threads;
        long m, k, n;
        Jobs jobs;
    };
    Case const cases[] = {
        {"63 rows on 8 threads: one product on the caller", 8, 63, 20, 9, {}},
        {"64 rows on 8 threads: b's 2 panels packed on 2, then 4 bands of a tile's 16 rows", 8, 64, 20, 9,
         {{2, 2}, {4, 4}}},
        {"one thread never splits", 1, 500, 30, 17, {}},
        {"4 threads, 130 rows: 7 panels, 9 bands", 4, 130, 12, 40, {{7, 4}, {9, 4}}},
        {"an inner size of 0 gives zeros: nothing to pack", 4, 100, 0, 7, {{7, 4}}},
        {"no rows: nothing computed", 4, 0, 5, 7, {}},
        {"no columns: nothing computed", 4, 70, 5, 0, {}},
    };
    test::Random r(21);
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadPool::get().configure(c.threads, {});
        Eigen::MatrixXf const a = test::random_matrix(r, c.m, c.k);
        Eigen::MatrixXf const b = test::random_matrix(r, c.k, c.n);
        Eigen::MatrixXf out = Eigen::MatrixXf::Constant(3, 3, 7.f);  // its old shape and contents go
        Jobs jobs;
        {
            // The probe lives only around the product, and its list is taken before the block
            // ends, so nothing from the checks or the next case gets into it.
            test::PoolProbe probe;
            parallel_gemm(a, b, out);
            jobs = probe.jobs();
        }
        EXPECT_EQ(jobs, c.jobs);
        // With no rows or no columns this still asks for a result of 0 x 7 or 70 x 0, so the old 3
        // x 3 shape must go even when no job runs.
        EXPECT_EQ(check_product(a, b, out), "");
        // A tolerance of 0 accepts exact zeros only, so none of the 7s that out held may be left.
        if (c.k == 0) {
            EXPECT_TRUE(out.isZero(0.f));
        }
    }
}

TEST(Gemm, AStridedBlockGivesWhatItsCopyGives) {
    test::use_pool(4);
    test::Random r(22);
    Eigen::MatrixXf const big_a = test::random_matrix(r, 120, 50);
    Eigen::MatrixXf const big_b = test::random_matrix(r, 40, 90);
    // auto keeps a view into big_a rather than a copy; its first element lies at 7 + 3 * 120 = 367
    // in big_a's storage.
    auto const a = big_a.block(7, 3, 100, 33);  // column stride 120
    auto const b = big_b.block(2, 10, 33, 45);  // column stride 40
    Eigen::MatrixXf const a_copy = a, b_copy = b;
    Eigen::MatrixXf from_blocks, from_copies;
    parallel_gemm(a, b, from_blocks);
    parallel_gemm(a_copy, b_copy, from_copies);
    EXPECT_EQ(check_product(a_copy, b_copy, from_blocks), "");
    EXPECT_TRUE(from_blocks.isApprox(from_copies, 1e-6f));
}

// Each row of w holds the weights of one output column: w is n x k, and the result is a times the
// transpose of w, m x n.
TEST(Gemm, AWeightReadTransposedInPlaceGivesTheBitsOfItsCopiedTranspose) {
    struct Case {
        char const* name;
        long m, k, n;
    };
    // Past one block of rows (144), steps (256) and a partial tile of columns (6).
    Case const cases[] = {
        {"one partial tile", 5, 3, 4},
        {"the transformer's projection at small size", 200, 64, 64},
        {"steps past a block, columns past a tile", 70, 300, 13},
        {"rows past a block on the caller alone", 150, 17, 6},
    };
    test::Random r(24);
    for (int wanted : {1, 4}) {
        int const threads = test::use_pool(wanted);
        for (auto const& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " threads " + std::to_string(threads));
            Eigen::MatrixXf const a = test::random_matrix(r, c.m, c.k);
            // The weights as rows of a taller matrix, as the attention's three projections lie.
            Eigen::MatrixXf const stacked = test::random_matrix(r, 3 * c.n, c.k);
            // The middle third of stacked, so w has a column stride of 3 n and other weights above
            // and below it. Reading with a stride of n, or from the wrong row, would pick up
            // those.
            auto const w = stacked.middleRows(c.n, c.n);
            Eigen::MatrixXf const copied = w.transpose();
            Eigen::MatrixXf in_place, from_copy;
            parallel_gemm_transposed(a, w, in_place);
            parallel_gemm(a, copied, from_copy);
            EXPECT_EQ(check_product(a, copied, in_place), "");
            // A wrong shape has to stop the test here, because Eigen's elementwise comparison
            // below requires equal sizes.
            ASSERT_EQ(in_place.rows(), from_copy.rows());
            ASSERT_EQ(in_place.cols(), from_copy.cols());
            EXPECT_TRUE((in_place.array() == from_copy.array()).all());
        }
    }
    Eigen::MatrixXf out;
    // The size the operands share is the column count of both, and 3 against 4 must be refused.
    EXPECT_THROW(parallel_gemm_transposed(Eigen::MatrixXf(4, 3), Eigen::MatrixXf(5, 4), out), std::invalid_argument);
}

TEST(Gemm, SplitAndUnsplitAgreeWithinRounding) {
    test::Random r(23);
    Eigen::MatrixXf const a = test::random_matrix(r, 256, 100);
    Eigen::MatrixXf const b = test::random_matrix(r, 100, 50);
    Eigen::MatrixXf unsplit, split;
    // One thread takes the unsplit path; split over 4, the 256 rows make 16 bands and the 50
    // columns 9 panels.
    test::use_pool(1);
    parallel_gemm(a, b, unsplit);
    test::use_pool(4);
    parallel_gemm(a, b, split);
    EXPECT_TRUE(split.isApprox(unsplit, 1e-6f));
    // Agreement alone would miss a fault common to both paths, so the split result is held against
    // the sum as well.
    EXPECT_EQ(check_product(a, b, split), "");
}

TEST(Gemm, ProductsAcrossEveryBlockEdgeMatchTheSum) {
    // Sizes on both sides of the product's tiles (16 x 6) and blocks (144 rows,
    // 256 steps, 2040 columns), with operands and result inside larger matrices.
    struct Case {
        long m, k, n;
    };
    // Several sizes sit just past an edge: 17, 257 and 7 pass a tile's rows, a block of steps and
    // a tile's columns by one, 145 and 2041 do the same for blocks of rows and columns, and 513 is
    // two blocks of steps and one more.
    Case const cases[] = {{1, 1, 1},     {16, 256, 6},  {17, 257, 7},  {15, 5, 5},
                          {145, 513, 13}, {33, 3, 2041}, {160, 300, 12}, {7, 700, 1}};
    test::Random r(24);
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.k) + " x " + std::to_string(c.n));
        Eigen::MatrixXf const big_a = test::random_matrix(r, c.m + 3, c.k + 1);
        Eigen::MatrixXf const big_b = test::random_matrix(r, c.k + 2, c.n);
        Eigen::MatrixXf big_c = Eigen::MatrixXf::Constant(c.m + 5, c.n + 1, 9.f);
        // Each pointer is followed by its column stride, the row count of the outer matrix; for 17
        // x 257 x 7 these are 20, 259 and 22. The 9s already in big_c also show that the product
        // overwrites its target: if it added to it, each element would come out 9 too large.
        detail::product(big_a.data() + 1, big_a.rows(), big_b.data() + 2, big_b.rows(), big_c.data() + 2,
                        big_c.rows(), c.m, c.k, c.n);
        Eigen::MatrixXf const a = big_a.block(1, 0, c.m, c.k), b = big_b.block(2, 0, c.k, c.n);
        EXPECT_EQ(check_product(a, b, big_c.block(2, 0, c.m, c.n)), "");
        // Nothing outside the result is written.
        Eigen::MatrixXf outside = big_c;
        // With the result's own area set back to 9, the whole matrix must be 9 again, and a stray
        // write in the 2 rows above, the 3 below or the extra column shows.
        outside.block(2, 0, c.m, c.n).setConstant(9.f);
        EXPECT_TRUE((outside.array() == 9.f).all());
    }
}

TEST(Gemm, ALeftOperandPackedOnceGivesTheBitsOfThePlainProductForEveryRightOne) {
    // Block edges of rows and steps, the left operand stored and transposed,
    // each packing reused for two right operands.
    struct Case {
        long m, k, n;
        bool transposed;
    };
    Case const cases[] = {{1, 1, 1, false},     {16, 256, 6, true},  {17, 257, 7, false}, {145, 513, 13, true},
                          {300, 600, 520, false}, {25, 32, 512, true}, {2, 16, 3, false},   {0, 4, 5, false},
                          {4, 0, 5, true}};
    test::Random r(26);
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.k) + " x " + std::to_string(c.n) +
                     (c.transposed ? " transposed" : ""));
        Eigen::MatrixXf const a = test::random_matrix(r, c.m, c.k), at = a.transpose();
        // rs is the step from row to row and cs the step from column to column. Stored as is, a(i,
        // j) lies at i + j * m; in the transpose it lies at i * k + j, so with k = 256, a(2, 3) is
        // at 515.
        long const rs = c.transposed ? c.k : 1, cs = c.transposed ? 1 : c.m;
        float const* source = c.transposed ? at.data() : a.data();
        detail::PackedLhs packed;
        detail::pack_lhs(source, rs, cs, c.m, c.k, packed);
        // The second round brings a new b but no new pack_lhs, so it fails if the first product
        // changed the packing.
        for (int use = 0; use < 2; ++use) {
            Eigen::MatrixXf const b = test::random_matrix(r, c.k, c.n);
            Eigen::MatrixXf plain = Eigen::MatrixXf::Constant(c.m, c.n, 7.f), reused = plain;
            detail::product_strided(source, rs, cs, b.data(), 1, c.k, plain.data(), c.m, c.m, c.k, c.n);
            detail::product_packed_lhs(packed, b.data(), 1, c.k, reused.data(), c.m, c.n);
            // An empty matrix has no storage, and memcmp must not be given a null pointer even for
            // 0 bytes.
            EXPECT_TRUE(plain.size() == 0 ||
                        std::memcmp(plain.data(), reused.data(), sizeof(float) * plain.size()) == 0)
                << "use " << use;
        }
    }
}

TEST(Gemm, ARightOperandPackedOnceInRangesOfPanelsGivesTheBitsOfThePlainProductForEveryBandOfRows) {
    // Ranges of panels packed apart, one of them across a block of columns
    // (2040, a panel of 6 each), steps past a block (256), the right operand
    // stored and transposed; one packing space reused from a larger operand
    // to smaller ones; rows in bands of a tile and the rest.
    struct Case {
        long m, k, n;
        bool transposed;
    };
    Case const cases[] = {{37, 300, 2053, true}, {20, 513, 13, false}, {1, 1, 1, true},
                          {70, 64, 64, false},   {5, 0, 7, false},     {33, 20, 2053, false}};
    test::Random r(28);
    detail::PackedRhs packed;
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.k) + " x " + std::to_string(c.n) +
                     (c.transposed ? " transposed" : ""));
        Eigen::MatrixXf const a = test::random_matrix(r, c.m, c.k);
        Eigen::MatrixXf const b = test::random_matrix(r, c.k, c.n), bt = b.transpose();
        long const rs = c.transposed ? c.n : 1, cs = c.transposed ? 1 : c.k;
        float const* source = c.transposed ? bt.data() : b.data();
        // prepare_rhs has to come first: it is given the source, the strides and the sizes, none
        // of which is passed again when the panels are packed or multiplied.
        long const panels = detail::prepare_rhs(source, rs, cs, c.k, c.n, packed);
        // 2053 columns make 343 panels, cut at 0, 114, 341 and 343; the middle range runs across
        // panel 340, where the second block of columns begins. One column gives the cuts 0, 0, 1
        // and 1, so two ranges are empty. The ranges are packed last to first, so none may lean on
        // an earlier one being done.
        long const cuts[] = {0, panels / 3, std::min(panels, 341L), panels};
        for (int piece = 2; piece >= 0; --piece)
            detail::pack_rhs_panels(packed, std::min(cuts[piece], cuts[piece + 1]), cuts[piece + 1]);
        Eigen::MatrixXf plain = Eigen::MatrixXf::Constant(c.m, c.n, 7.f), banded = plain;
        detail::product_strided(a.data(), 1, c.m, source, rs, cs, plain.data(), c.m, c.m, c.k, c.n);
        // The first band is at most one tile of rows and the second takes the rest. For a single
        // row the rest is 0 rows, and that call must write nothing. Both keep the whole matrix's
        // column stride.
        long const band = std::min(c.m, detail::product_tile_rows());
        detail::product_packed_rhs(a.data(), 1, c.m, packed, banded.data(), c.m, band);
        detail::product_packed_rhs(a.data() + band, 1, c.m, packed, banded.data() + band, c.m, c.m - band);
        EXPECT_EQ(check_product(a, b, plain), "");
        EXPECT_EQ(std::memcmp(plain.data(), banded.data(), sizeof(float) * plain.size()), 0);
    }
}

TEST(Gemm, EveryMachineCodesProductIsTheProductAndEveryTileKernelGivesTheSameBits) {
    // The widest kernel takes panels two by two: sizes with odd and even
    // counts of whole row panels (16) and column panels (6), partial ones,
    // blocks of rows (144), steps (256) and columns (2040), and each layout
    // of the operands, the left one packed once too. The portable product is
    // Eigen's, with bits of its own.
    struct Case {
        long m, k, n;
        bool ta, tb;
    };
    Case const cases[] = {{16, 1, 6, false, false},   {32, 7, 12, true, false},   {48, 256, 18, false, true},
                          {47, 257, 13, true, true},  {145, 300, 25, false, false}, {160, 513, 40, false, true},
                          {33, 20, 2053, true, false},  {300, 33, 7, false, false}};
    test::Random r(27);
    for (auto const& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.k) + " x " + std::to_string(c.n) +
                     (c.ta ? " a transposed" : "") + (c.tb ? " b transposed" : ""));
        Eigen::MatrixXf const a = test::random_matrix(r, c.m, c.k), b = test::random_matrix(r, c.k, c.n);
        Eigen::MatrixXf const at = a.transpose(), bt = b.transpose();
        float const* as = c.ta ? at.data() : a.data();
        float const* bs = c.tb ? bt.data() : b.data();
        long const a_rs = c.ta ? c.k : 1, a_cs = c.ta ? 1 : c.m, b_rs = c.tb ? c.n : 1, b_cs = c.tb ? 1 : c.k;
        // Kept outside the callback so that the first machine code with tile kernels sets the
        // reference for the later ones; it starts empty again for each case.
        Eigen::MatrixXf first_tiles;
        test::for_each_machine_code([&](std::string const&) {
            Eigen::MatrixXf plain = Eigen::MatrixXf::Constant(c.m, c.n, 7.f), packed_once = plain;
            detail::product_strided(as, a_rs, a_cs, bs, b_rs, b_cs, plain.data(), c.m, c.m, c.k, c.n);
            detail::PackedLhs packed;
            detail::pack_lhs(as, a_rs, a_cs, c.m, c.k, packed);
            detail::product_packed_lhs(packed, bs, b_rs, b_cs, packed_once.data(), c.m, c.n);
            EXPECT_EQ(check_product(a, b, plain), "");
            EXPECT_EQ(std::memcmp(plain.data(), packed_once.data(), sizeof(float) * plain.size()), 0);
            // The return leaves only the callback for this machine code, after its product has
            // been checked against the sum and against the packed operand.
            if (!detail::product_runs_tiles())
                return;
            // Size 0 can stand for "none yet" because no case has an m or n of 0.
            if (first_tiles.size() == 0)
                first_tiles = plain;
            else
                EXPECT_EQ(std::memcmp(plain.data(), first_tiles.data(), sizeof(float) * plain.size()), 0);
        });
    }
}

TEST(Gemm, TransposedOperandsGiveTheProductOfTheirTransposes) {
    // Every pairing of stored and transposed operands, on sizes past one tile and one block of steps.
    test::Random r(25);
    long const m = 37, k = 270, n = 20;
    Eigen::MatrixXf const a = test::random_matrix(r, m, k), b = test::random_matrix(r, k, n);
    Eigen::MatrixXf const at = a.transpose(), bt = b.transpose();
    for (int pairing = 0; pairing < 4; ++pairing) {
        SCOPED_TRACE(pairing);
        // Bit 0 of pairing transposes a and bit 1 transposes b, so 2 means a as stored and b
        // transposed.
        bool const ta = pairing & 1, tb = pairing & 2;
        // c is left uninitialised, so the product has to set each element rather than add to it.
        Eigen::MatrixXf c(m, n);
        detail::product_strided(ta ? at.data() : a.data(), ta ? k : 1, ta ? 1 : m, tb ? bt.data() : b.data(),
                                tb ? n : 1, tb ? 1 : k, c.data(), m, m, k, n);
        EXPECT_EQ(check_product(a, b, c), "");
    }
}

}  // namespace
}  // namespace demucs
