/*
 * Normalises, gates and scales rank-3 float tensors, working directly on Eigen's column-major
 * storage. A norm first gathers means and squared deviations in double precision, then applies
 * them in single precision in a last pass that may overwrite its own input. The public functions
 * mostly choose where the result goes (a new tensor, the caller's memory or an arena) and leave
 * the work to shared internal ones. Where a norm, a gated linear unit, a scale and an addition
 * follow each other, one function runs them together step by step, without a full-size
 * intermediate tensor. The norms and most of the gated units split their work over the shared
 * thread pool.
 */
#include "stems/DemucsNorms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "stems/kernels/Gelu.h"
#include "stems/kernels/MachineCode.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

// The norm's loops, built for the "avx2" machine code (std::fma an
// instruction, the loops in vector registers) beside the portable one
// (std::fma libm's call on x86). Both give the same values.

// acc[stride i] += col[i] for the n rows of one channel at one step.
[[gnu::always_inline]] inline void add_values_loop(double* acc, long stride, float const* col, int n) {
    // The caller offsets acc to its group and passes the group count as stride, so row i lands in
    // its own slot: with 4 groups and group 1, rows 0, 1 and 2 go to 1, 5 and 9. Summing in double
    // keeps the low bits that a long float sum would lose.
    for (int i = 0; i < n; ++i)
        acc[stride * i] += static_cast<double>(col[i]);
}

// acc[stride i] += (col[i] - mean[stride i])^2, fused.
[[gnu::always_inline]] inline void add_squares_loop(double* acc, double const* mean, long stride, float const* col,
                                                    int n) {
    for (int i = 0; i < n; ++i) {
        // The difference is taken in double against the unrounded mean, so the rounding of mean to
        // float does not enter the variance.
        double const d = static_cast<double>(col[i]) - mean[stride * i];
        acc[stride * i] = std::fma(d, d, acc[stride * i]);
    }
}

// dst[i] = w (src[i] - mean[stride i]) inv[stride i] + b, fused; dst may be src.
[[gnu::always_inline]] inline void normalise_values_loop(float* dst, float const* src, float const* mean,
                                                         float const* inv, long stride, float w, float b, int n) {
    // The product with inv is rounded first and only the multiplication by w and the addition of b
    // are fused. normalise_row_loop uses the same expression, and a change to one must be made to
    // the other to keep their values equal.
    for (int i = 0; i < n; ++i) {
        long const s = stride * i;
        dst[i] = std::fma(w, (src[i] - mean[s]) * inv[s], b);
    }
}

// The one-row forms: at each step the channels lie contiguous, a group's
// per_group of them one run. The same additions in the same order as the
// rows' loops above make for one row, without a call per value.

// acc[g] += x[c] for the channels c of each group g, channel by channel.
[[gnu::always_inline]] inline void add_row_values_loop(double* acc, float const* x, int groups, int per_group) {
    for (int g = 0; g < groups; ++g) {
        // Floating-point addition depends on order, so the channels must be added one after
        // another here; splitting this into partial sums would change the result against the rows'
        // form.
        double a = acc[g];
        for (int c = 0; c < per_group; ++c)
            a += static_cast<double>(x[per_group * g + c]);
        acc[g] = a;
    }
}

// acc[g] += (x[c] - mean[g])^2, fused, likewise.
[[gnu::always_inline]] inline void add_row_squares_loop(double* acc, double const* mean, float const* x, int groups,
                                                        int per_group) {
    for (int g = 0; g < groups; ++g) {
        double a = acc[g];
        double const m = mean[g];
        for (int c = 0; c < per_group; ++c) {
            double const d = static_cast<double>(x[per_group * g + c]) - m;
            a = std::fma(d, d, a);
        }
        acc[g] = a;
    }
}

// dst[c] = w[c] (src[c] - mean[g]) inv[g] + b[c], fused, over the steps of a row; dst may be src.
[[gnu::always_inline]] inline void normalise_row_loop(float* dst, float const* src, float const* mean,
                                                      float const* inv, float const* w, float const* b, int groups,
                                                      int per_group, int steps) {
    int const channels = groups * per_group;
    for (int t = 0; t < steps; ++t)
        for (int g = 0; g < groups; ++g) {
            float const m = mean[g], v = inv[g];
            // The start of group g's run within step t. With 4 groups of 12 channels, t = 2 and g
            // = 3 give 48 * 2 + 12 * 3 = 132.
            long const at = static_cast<long>(channels) * t + static_cast<long>(per_group) * g;
            for (int c = 0; c < per_group; ++c) {
                long const j = at + c;
                // Weight and bias belong to a channel and are the same at each step, so this index
                // leaves t out.
                int const ch = per_group * g + c;
                dst[j] = std::fma(w[ch], (src[j] - m) * v, b[ch]);
            }
        }
}

// The loops of the chosen machine code, picked once per norm.
template <auto Body>
auto picked() -> decltype(Body) {
    return detail::pick_loop<Body, detail::machine_code::avx2>();
}
// Constructing this struct makes the choice for all its loops. The norms do so once, before
// handing work to the pool, and the workers then share the pointers read-only.
struct norm_loops {
    decltype(&add_values_loop) add_values = picked<&add_values_loop>();
    decltype(&add_squares_loop) add_squares = picked<&add_squares_loop>();
    decltype(&normalise_values_loop) normalise_values = picked<&normalise_values_loop>();
    decltype(&add_row_values_loop) add_row_values = picked<&add_row_values_loop>();
    decltype(&add_row_squares_loop) add_row_squares = picked<&add_row_squares_loop>();
    decltype(&normalise_row_loop) normalise_row = picked<&normalise_row_loop>();
};

// A group norm's statistics in single precision, per row r and group g at
// g + groups r, as the normalising pass reads them.
struct GroupStats {
    std::vector<float> mean, inv;
};

// Two passes over x, the second needing the finished mean; summing squared deviations avoids the
// cancellation of a mean of squares minus a squared mean. The channel count must be a multiple of
// groups: 50 channels in 4 groups would make per_group 12 and put channel 49 in group 4, beyond
// the last.
GroupStats group_stats(CView3 const& x, int groups, float eps) {
    norm_loops const loops;
    int const n_rows = static_cast<int>(x.dimension(0));
    int const channels = static_cast<int>(x.dimension(1));
    int const steps = static_cast<int>(x.dimension(2));
    int const g_count = groups;
    int const per_group = channels / g_count;
    long const stats = static_cast<long>(g_count) * n_rows;
    // Values per row and group: 48 channels in one group over 100 steps make 4800. It must be at
    // least 2, since the variance divides by m - 1.
    double const m = static_cast<double>(per_group) * static_cast<double>(steps);
    long const column = n_rows;                            // one channel at one time step
    long const step = static_cast<long>(n_rows) * channels;  // one time step
    float const* in = x.data();

    ThreadPool& pool = ThreadPool::get();
    // A fixed number of statistic pieces, each with its own sums: the result
    // depends on that number (the time length and the pool's size), never on
    // which thread ran which piece.
    int const pieces = std::max(1, std::min(steps, pool.workers()));
    // Neighbouring pieces share a bound, so they cover the steps without gap or overlap: 10 steps
    // in 4 pieces start at 0, 2, 5 and 7. The product is formed in long before the division.
    auto piece_begin = [&](int p) {
        return static_cast<int>(static_cast<long>(p) * steps / pieces);
    };
    std::vector<std::vector<double>> part(static_cast<std::size_t>(pieces),
                                          std::vector<double>(static_cast<std::size_t>(stats), 0.0));

    // One pass over every value, add(acc of the value's group, its channel's rows, the group).
    auto pass = [&](auto&& add) {
        pool.run(pieces, [&](int p0, int p1) {
            // A worker may get several pieces, but sums go to the piece's own vector, so no two
            // threads write the same accumulator and no lock is needed.
            for (int p = p0; p < p1; ++p) {
                double* acc = part[static_cast<std::size_t>(p)].data();
                for (int t = piece_begin(p), t1 = piece_begin(p + 1); t < t1; ++t)
                    for (int c = 0; c < channels; ++c) {
                        long const g = c / per_group;
                        add(acc + g, in + step * t + column * c, g);
                    }
            }
        });
    };
    // Adds the pieces in index order, which keeps the rounding reproducible, and clears them for
    // the next pass. Without the clearing, the squared deviations would start from the sums of the
    // values.
    auto gather = [&]() {
        std::vector<double> total(static_cast<std::size_t>(stats), 0.0);
        for (auto& v : part) {
            for (long s = 0; s < stats; ++s)
                total[static_cast<std::size_t>(s)] += v[static_cast<std::size_t>(s)];
            std::fill(v.begin(), v.end(), 0.0);
        }
        return total;
    };

    // One row: a step's channels at a time.
    auto row_pass = [&](auto&& add) {
        pool.run(pieces, [&](int p0, int p1) {
            for (int p = p0; p < p1; ++p) {
                double* acc = part[static_cast<std::size_t>(p)].data();
                for (int t = piece_begin(p), t1 = piece_begin(p + 1); t < t1; ++t)
                    add(acc, in + step * t);
            }
        });
    };
    bool const one_row = n_rows == 1;

    if (one_row)
        row_pass([&](double* acc, float const* x) { loops.add_row_values(acc, x, g_count, per_group); });
    else
        pass([&](double* acc, float const* col, long) { loops.add_values(acc, g_count, col, n_rows); });
    // The division by m has to be complete before the second pass starts, because that pass reads
    // mean from all its threads.
    std::vector<double> mean = gather();
    for (double& v : mean)
        v /= m;
    if (one_row)
        row_pass([&](double* acc, float const* x) { loops.add_row_squares(acc, mean.data(), x, g_count, per_group); });
    else
        pass([&](double* acc, float const* col, long g) {
            loops.add_squares(acc, mean.data() + g, g_count, col, n_rows);
        });
    std::vector<double> const ssd = gather();

    GroupStats st;
    st.mean.resize(static_cast<std::size_t>(stats));
    st.inv.resize(static_cast<std::size_t>(stats));
    for (long s = 0; s < stats; ++s) {
        st.mean[static_cast<std::size_t>(s)] = static_cast<float>(mean[static_cast<std::size_t>(s)]);
        // The unbiased variance, rounded to float before eps is added. A constant input has
        // variance 0, and eps keeps its inverse finite: with eps = 1e-5 it is about 316, and the
        // differences it multiplies are near 0.
        float const var = static_cast<float>(ssd[static_cast<std::size_t>(s)] / (m - 1.0));
        st.inv[static_cast<std::size_t>(s)] = 1.0f / std::sqrt(var + eps);
    }
    return st;
}

// Steps of one row normalised in a run: enough values that a run outweighs its hand-off.
int steps_per_run(int channels) {
    // Aims at 16384 values a run: 48 channels give 341 steps. The inner max avoids a division by
    // zero, the outer one keeps a run at one step or more for very wide inputs.
    return std::max(1, (1 << 14) / std::max(channels, 1));
}

// The norm of x into out, which may be x's own data: every value is read
// for the statistics before the last pass writes it.
void group_norm_into(CView3 const& x, Eigen::Tensor<float, 1> const& weight,
                     Eigen::Tensor<float, 1> const& bias, int groups, bool fuse_gelu, float eps, float* out) {
    prof::Scope scope(prof::Kind::norm);
    norm_loops const loops;
    // This must finish before anything is written to out: when out is x's own data, a later
    // statistic would otherwise see normalised values.
    GroupStats const st = group_stats(x, groups, eps);
    int const n_rows = static_cast<int>(x.dimension(0));
    int const channels = static_cast<int>(x.dimension(1));
    int const steps = static_cast<int>(x.dimension(2));
    int const g_count = groups;
    int const per_group = channels / g_count;
    long const column = n_rows;
    long const step = static_cast<long>(n_rows) * channels;
    float const* in = x.data();
    float const* mean_f = st.mean.data();
    float const* inv = st.inv.data();
    ThreadPool& pool = ThreadPool::get();

    if (n_rows == 1) {
        // Reads channels values from each, so weight and bias must be at least that long.
        std::vector<float> const w(weight.data(), weight.data() + channels), b(bias.data(), bias.data() + channels);
        int const per_run = steps_per_run(channels);
        // Rounded up so the last run takes the remainder: 1000 steps at 341 a run make 3 runs, of
        // 341, 341 and 318 steps.
        int const runs = (steps + per_run - 1) / per_run;
        pool.run_balanced(runs, [&](int r0, int r1) {
            int const t0 = r0 * per_run, t1 = std::min(steps, r1 * per_run);
            if (t1 <= t0)
                return;
            loops.normalise_row(out + step * t0, in + step * t0, mean_f, inv, w.data(), b.data(), g_count, per_group,
                                t1 - t0);
            // GELU works on each value alone, so it can follow directly on the run just written,
            // while that is still in the cache, instead of in a separate pass over the tensor.
            if (fuse_gelu)
                gelu_inplace(out + step * t0, step * (t1 - t0));
        });
        return;
    }
    // With the statistics fixed, steps are independent and write disjoint memory, so any split
    // among threads gives the same values.
    pool.run_balanced(steps, [&](int t0, int t1) {
        for (int t = t0; t < t1; ++t)
            for (int c = 0; c < channels; ++c) {
                float const* src = in + step * t + column * c;
                float* dst = out + step * t + column * c;
                long const g = c / per_group;
                // Offset g and stride g_count walk the rows of one group, the same g + groups * r
                // layout that group_stats filled.
                loops.normalise_values(dst, src, mean_f + g, inv + g, g_count, weight(c), bias(c), n_rows);
                if (fuse_gelu)
                    gelu_inplace(dst, n_rows);
            }
    });
}

}  // namespace

Eigen::Tensor<float, 3> group_norm_core(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                        Eigen::Tensor<float, 1> const& bias, int groups, bool fuse_gelu, float eps) {
    Eigen::Tensor<float, 3> y(x.dimensions());
    // y starts uninitialised, which is fine because the norm writes each element and never reads
    // out first.
    group_norm_into(x, weight, bias, groups, fuse_gelu, eps, y.data());
    return y;
}

void group_norm_inplace(Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 1> const& weight,
                        Eigen::Tensor<float, 1> const& bias, int groups, bool fuse_gelu, float eps) {
    // Input view and output pointer name the same storage; this relies on each value being written
    // only at the position it was read from.
    group_norm_into(cview(x), weight, bias, groups, fuse_gelu, eps, x.data());
}

void group_norm_inplace(View3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                        int groups, bool fuse_gelu, float eps) {
    group_norm_into(CView3(x.data(), x.dimensions()), weight, bias, groups, fuse_gelu, eps, x.data());
}

Eigen::Tensor<float, 3> group_norm(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                   Eigen::Tensor<float, 1> const& bias, int groups, float eps) {
    return group_norm_core(x, weight, bias, groups, false, eps);
}

Eigen::Tensor<float, 3> group_norm_fused_gelu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                              Eigen::Tensor<float, 1> const& bias, float eps) {
    // A single group, so each row is normalised over all its channels and steps together.
    return group_norm_core(x, weight, bias, 1, true, eps);
}

namespace {

// x's dimensions with dimension dim halved; an odd size ends the program.
std::array<long, 3> glu_dims(CView3 const& x, int dim) {
    long const size = x.dimension(dim);
    if (size % 2 != 0) {
        std::fputs("Dimension size must be evenly divisible by 2\n", stderr);
        std::fflush(stderr);
        std::exit(1);
    }
    std::array<long, 3> dims{x.dimension(0), x.dimension(1), x.dimension(2)};
    dims[static_cast<std::size_t>(dim)] = size / 2;
    return dims;
}

void glu_into(CView3 const& x, int dim, View3 const& y) {
    std::array<long, 3> const dims = glu_dims(x, dim);
    check_shape(y.dimension(0) == dims[0] && y.dimension(1) == dims[1] && y.dimension(2) == dims[2],
                "glu: result shape");
    // The tensor is treated as outer blocks of 2 * inner values, the signal half followed by the
    // gate half. For x of (2, 96, 10) and dim 1, inner is 48 * 2 = 96 and outer is 10, so each
    // block reads 192 values and writes 96.
    long inner = dims[static_cast<std::size_t>(dim)];
    for (int d = 0; d < dim; ++d)
        inner *= x.dimension(d);
    long outer = 1;
    for (int d = dim + 1; d < 3; ++d)
        outer *= x.dimension(d);
    float const* in = x.data();
    float* out = y.data();
    // Blocks are the unit of work, so with dim 2 there is one block and the whole job runs as a
    // single piece.
    ThreadPool::get().run_balanced(static_cast<int>(outer), [&](int o0, int o1) {
        for (long o = o0; o < o1; ++o) {
            float const* a = in + o * 2 * inner;
            float const* b = a + inner;
            float* dst = out + o * inner;
            for (long j = 0; j < inner; ++j)
                dst[j] = a[j] / (std::exp(-b[j]) + 1.0f);
        }
    });
}

}  // namespace

Eigen::Tensor<float, 3> glu(Eigen::Tensor<float, 3> const& x, int dim) {
    std::array<long, 3> const dims = glu_dims(cview(x), dim);
    Eigen::Tensor<float, 3> y(dims[0], dims[1], dims[2]);
    glu_into(cview(x), dim, view(y));
    return y;
}

void glu(CView3 const& x, int dim, Eigen::Tensor<float, 3>& out) {
    std::array<long, 3> const dims = glu_dims(x, dim);
    // Must come before the resize, which may free out's storage and with it the input. Empty
    // tensors are let through, as their data pointers can be equal without sharing anything.
    check_shape(out.data() != x.data() || x.size() == 0, "glu: the result is the input");
    out.resize(dims[0], dims[1], dims[2]);
    glu_into(x, dim, view(out));
}

scratch3 glu(tensor_arena& arena, CView3 const& x, int dim) {
    scratch3 y = arena.take(glu_dims(x, dim));
    glu_into(x, dim, y);
    return y;
}

namespace {

// Normalises each (row, position) pair over the last dimension, the channels. In this layout a
// channel is one contiguous run of all positions, so the loops go channel by channel over many
// positions at once instead of striding through one position's channels.
void layer_norm_into(CView3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                     float eps, float* out) {
    prof::Scope scope(prof::Kind::norm);
    norm_loops const loops;
    int const b_count = static_cast<int>(x.dimension(0));
    int const length = static_cast<int>(x.dimension(1));
    int const channels = static_cast<int>(x.dimension(2));
    long const positions = static_cast<long>(b_count) * length;
    float const* in = x.data();

    std::vector<double> mean(static_cast<std::size_t>(positions), 0.0);
    std::vector<double> ssd(static_cast<std::size_t>(positions), 0.0);
    std::vector<float> mean_f(static_cast<std::size_t>(positions));
    std::vector<float> inv(static_cast<std::size_t>(positions));
    // Every position's statistics are its own: blocks of positions run on the
    // pool, each channel's run of a block at a time.
    constexpr long kBlock = 256;
    // Rounded up to cover the tail: 600 positions make 3 blocks, of 256, 256 and 88.
    ThreadPool::get().run(static_cast<int>((positions + kBlock - 1) / kBlock), [&](int b0, int b1) {
        for (int blk = b0; blk < b1; ++blk) {
            long const p0 = blk * kBlock;
            int const n = static_cast<int>(std::min(kBlock, positions - p0));
            double* mb = mean.data() + p0;
            double* sb = ssd.data() + p0;
            for (int c = 0; c < channels; ++c)
                loops.add_values(mb, 1, in + positions * c + p0, n);
            for (int i = 0; i < n; ++i)
                mb[i] /= channels;
            for (int c = 0; c < channels; ++c)
                loops.add_squares(sb, mb, 1, in + positions * c + p0, n);
            for (int i = 0; i < n; ++i) {
                mean_f[static_cast<std::size_t>(p0 + i)] = static_cast<float>(mb[i]);
                // Again the unbiased form, which needs at least two channels.
                float const var = static_cast<float>(sb[i] / (channels - 1));
                inv[static_cast<std::size_t>(p0 + i)] = 1.0f / std::sqrt(var + eps);
            }
            // Within a block the writing comes last, and other blocks touch other positions, so no
            // statistic can read a value already normalised.
            for (int c = 0; c < channels; ++c)
                loops.normalise_values(out + positions * c + p0, in + positions * c + p0, mean_f.data() + p0,
                                       inv.data() + p0, 1, weight(c), bias(c), n);
        }
    });
}

}  // namespace

Eigen::Tensor<float, 3> layer_norm(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& weight,
                                   Eigen::Tensor<float, 1> const& bias, float eps) {
    Eigen::Tensor<float, 3> y(x.dimensions());
    layer_norm_into(cview(x), weight, bias, eps, y.data());
    return y;
}

scratch3 layer_norm(tensor_arena& arena, CView3 const& x, Eigen::Tensor<float, 1> const& weight,
                    Eigen::Tensor<float, 1> const& bias, float eps) {
    scratch3 y = arena.take(x.dimension(0), x.dimension(1), x.dimension(2));
    layer_norm_into(x, weight, bias, eps, y.data());
    return y;
}

Eigen::Tensor<float, 3> layer_scale(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& scale) {
    Eigen::Tensor<float, 3> y(x.dimensions());
    long const rows = x.dimension(0), channels = x.dimension(1), steps = x.dimension(2);
    float const* in = x.data();
    float* out = y.data();
    for (long t = 0; t < steps; ++t)
        for (long c = 0; c < channels; ++c) {
            float const s = scale(c);
            // Start of channel c's rows at step t: with 2 rows and 48 channels, c = 3 and t = 1
            // give 2 * (3 + 48) = 102.
            long const at = rows * (c + channels * t);
            for (long n = 0; n < rows; ++n)
                out[at + n] = in[at + n] * s;
        }
    return y;
}

void add_scaled_glu(Eigen::Tensor<float, 3> const& x, Eigen::Tensor<float, 1> const& scale,
                    Eigen::Tensor<float, 3>& res) {
    add_scaled_glu(cview(x), scale, view(res));
}

namespace {

// One step of res += layer_scale(glu(x, 1), scale): a and b the step's two
// halves of x, dst the step of res, half channels of rows each.
void add_scaled_glu_step(float const* a, float const* b, float const* scale, long rows, long half, float* dst) {
    // Channel c of the first half is gated by channel c of the second, then scaled and added in
    // one expression, so no temporary is needed. dst is read as well as written and must already
    // hold the residual.
    for (long c = 0; c < half; ++c) {
        float const s = scale[c];
        for (long n = 0; n < rows; ++n) {
            long const j = rows * c + n;
            dst[j] = (a[j] / (std::exp(-b[j]) + 1.0f)) * s + dst[j];
        }
    }
}

void check_glu_shapes(CView3 const& x, View3 const& res, char const* what) {
    long const rows = x.dimension(0), half = x.dimension(1) / 2, steps = x.dimension(2);
    // The halving rounds down, so this first test catches odd sizes: 97 channels give half = 48
    // and 96 differs from 97. The callers check before any pool work, so the exception leaves res
    // unchanged.
    if (x.dimension(1) != 2 * half || res.dimension(0) != rows || res.dimension(1) != half ||
        res.dimension(2) != steps)
        throw std::invalid_argument(std::string(what) + ": shapes");
}

}  // namespace

void add_scaled_glu(CView3 const& x, Eigen::Tensor<float, 1> const& scale, View3 const& res) {
    check_glu_shapes(x, res, "add_scaled_glu");
    long const rows = x.dimension(0), half = x.dimension(1) / 2, steps = x.dimension(2);
    long const inner = rows * half;
    float const* in = x.data();
    float* out = res.data();
    ThreadPool::get().run_balanced(static_cast<int>(steps), [&](int t0, int t1) {
        for (long t = t0; t < t1; ++t) {
            // A step of x is twice as long as one of res: with 2 rows and 96 channels in x, step t
            // starts at 192t here and at 96t in res. scale is read through its raw pointer and
            // must hold half values.
            float const* a = in + t * 2 * inner;
            add_scaled_glu_step(a, a + inner, scale.data(), rows, half, out + t * inner);
        }
    });
}

void group_norm_glu_add(CView3 const& x, Eigen::Tensor<float, 1> const& weight, Eigen::Tensor<float, 1> const& bias,
                        float eps, Eigen::Tensor<float, 1> const& scale, View3 const& res) {
    check_glu_shapes(x, res, "group_norm_glu_add");
    prof::Scope scope(prof::Kind::norm);
    norm_loops const loops;
    // One group over all channels. The statistics need a full pass over x first, so only the
    // normalising can be merged with the gating below.
    GroupStats const st = group_stats(x, 1, eps);
    int const rows = static_cast<int>(x.dimension(0));
    int const channels = static_cast<int>(x.dimension(1));
    int const steps = static_cast<int>(x.dimension(2));
    long const half = channels / 2;
    long const step = static_cast<long>(rows) * channels;
    long const inner = rows * half;
    float const* in = x.data();
    float* out = res.data();
    ThreadPool& pool = ThreadPool::get();

    // A step's normalised values go to a small buffer of the thread's and
    // straight on into the GLU, never back to memory.
    auto buffer = [](long floats) {
        // Kept between calls, so it holds whatever the last use left and has to be written before
        // it is read. Growing can move the storage, so a worker takes the pointer once per range,
        // at its final size.
        thread_local std::vector<float> kept;  // grown only
        if (static_cast<long>(kept.size()) < floats)
            kept.resize(static_cast<std::size_t>(floats));
        return kept.data();
    };
    if (rows == 1) {
        std::vector<float> const w(weight.data(), weight.data() + channels), b(bias.data(), bias.data() + channels);
        int const per_run = steps_per_run(channels);
        int const runs = (steps + per_run - 1) / per_run;
        pool.run_balanced(runs, [&](int r0, int r1) {
            // Room for one full run: with 96 channels a run is 170 steps, 16320 floats. A shorter
            // last run leaves the end unused.
            float* normalised = buffer(step * per_run);
            for (int r = r0; r < r1; ++r) {
                // Runs are taken singly, unlike in group_norm_into, because the buffer holds just
                // one and the next run overwrites it.
                int const t0 = r * per_run, t1 = std::min(steps, t0 + per_run);
                loops.normalise_row(normalised, in + step * t0, st.mean.data(), st.inv.data(), w.data(), b.data(), 1,
                                    channels, t1 - t0);
                for (int t = t0; t < t1; ++t) {
                    // The buffer is indexed from the run's start, res by the absolute step.
                    float const* a = normalised + step * (t - t0);
                    add_scaled_glu_step(a, a + inner, scale.data(), 1, half, out + inner * t);
                }
            }
        });
        return;
    }
    pool.run_balanced(steps, [&](int t0, int t1) {
        // One step is enough here, laid out as in x, so its gate half starts at inner = rows *
        // half.
        float* normalised = buffer(step);
        for (int t = t0; t < t1; ++t) {
            for (int c = 0; c < channels; ++c)
                loops.normalise_values(normalised + static_cast<long>(rows) * c,
                                       in + step * t + static_cast<long>(rows) * c, st.mean.data(), st.inv.data(), 1,
                                       weight(c), bias(c), rows);
            add_scaled_glu_step(normalised, normalised + inner, scale.data(), rows, half, out + inner * t);
        }
    });
}

// The squared deviations are taken from the mean passed in, so the result is the unbiased variance
// only if that is x's own mean. Unlike the norms' statistics it sums in single precision, and it
// needs at least two elements.
float calculate_variance(Eigen::Tensor<float, 3> const& x, float mean) {
    Eigen::Tensor<float, 0> const q = (x - x.constant(mean)).square().sum();
    return q() / static_cast<float>(x.size() - 1);
}

}  // namespace demucs
