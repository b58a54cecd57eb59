/*
 * Runs the transformer between the encoders and decoders of the two Demucs branches, frequency and
 * time. Both inputs are turned into token sequences with position embeddings added, then pass five
 * layers that alternate between attention within a branch and attention to the other branch. One
 * layer routine serves both kinds and updates its query tensor in place. Large intermediates come
 * from an arena and are released as soon as they are used, so their memory can serve the next
 * step. The work inside a layer is split over the thread pool by columns or by attention blocks,
 * with no two pieces writing the same values.
 */
#include "stems/DemucsTransformer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "stems/DemucsNorms.h"
#include "stems/kernels/Gelu.h"
#include "stems/kernels/Gemm.h"
#include "stems/kernels/MatrixProduct.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/Profiler.h"
#include "stems/kernels/Softmax.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

using Matrix = Eigen::MatrixXf;
using ConstMap = Eigen::Map<Matrix const>;
using Map = Eigen::Map<Matrix>;

// Queries per piece of attention work. It also bounds a piece's score matrix to 256 columns,
// however long the sequence is.
constexpr int kQueryBlock = 256;

// The closing normalisation: one group over every position and channel, a
// weight and bias per channel.
void group_norm_tokens(Eigen::Tensor<float, 3>& q, Eigen::Tensor<float, 1> const& weight,
                       Eigen::Tensor<float, 1> const& bias, float eps) {
    // The indexing l + length * c takes the first dimension of q to be 1. Three passes run over
    // the data: the mean, the squared deviations from it, and the normalisation itself.
    prof::Scope scope(prof::Kind::norm);
    long const length = q.dimension(1), channels = q.dimension(2);
    double const n = static_cast<double>(length) * static_cast<double>(channels);
    float* data = q.data();
    ThreadPool& pool = ThreadPool::get();
    // Per-channel sums on the pool, added up in channel order.
    std::vector<double> sums(static_cast<std::size_t>(channels));
    // One slot per channel, added up afterwards in a fixed order, makes the result independent of
    // how the pool divides the channels.
    pool.run_balanced(static_cast<int>(channels), [&](int c0, int c1) {
        for (long c = c0; c < c1; ++c) {
            double sum = 0.0;
            for (long l = 0; l < length; ++l)
                sum += static_cast<double>(data[l + length * c]);
            sums[static_cast<std::size_t>(c)] = sum;
        }
    });
    double total = 0.0;
    for (double sum : sums)
        total += sum;
    double const mean = total / n;
    pool.run_balanced(static_cast<int>(channels), [&](int c0, int c1) {
        for (long c = c0; c < c1; ++c) {
            // Summing squares about the known mean, in double, avoids the cancellation that
            // subtracting two large sums would bring.
            double sum = 0.0;
            for (long l = 0; l < length; ++l) {
                double const d = static_cast<double>(data[l + length * c]) - mean;
                sum = std::fma(d, d, sum);
            }
            sums[static_cast<std::size_t>(c)] = sum;
        }
    });
    double ssd = 0.0;
    for (double sum : sums)
        ssd += sum;
    float const mean_f = static_cast<float>(mean);
    // The divisor n - 1 is that of the sample variance and needs at least two values. Adding eps
    // under the root keeps constant input finite.
    float const var = static_cast<float>(ssd / (n - 1.0));
    float const inv = 1.0f / std::sqrt(var + eps);
    pool.run_balanced(static_cast<int>(channels), [&](int c0, int c1) {
        for (long c = c0; c < c1; ++c) {
            // Folds the inverse deviation and the channel's weight into one factor, so each value
            // costs one subtraction and one fused multiply-add.
            float const a = inv * weight(c);
            float const b = bias(c);
            float* col = data + length * c;
            for (long l = 0; l < length; ++l)
                col[l] = std::fma(a, col[l] - mean_f, b);
        }
    });
}

// x += (y + bias) * scale, column j of y taking bias(j) and scale(j): the
// residual branch's closing step, on the pool.
void add_scaled_columns(Map x, Eigen::Ref<Matrix const> const& y, Eigen::VectorXf const& bias,
                        Eigen::VectorXf const& scale) {
    ThreadPool::get().run_balanced(static_cast<int>(y.cols()), [&](int j0, int j1) {
        for (long j = j0; j < j1; ++j)
            x.col(j).array() += (y.col(j).array() + bias(j)) * scale(j);
    });
}

}  // namespace

// One layer in three steps, each changing q_in in place: attention over normalised inputs, added
// back scaled by gamma_1; a two-layer feed-forward part on the normalised result, added back
// scaled by gamma_2; and a closing group normalisation. The tensors are (1, tokens, channels), and
// the channel count must be a multiple of num_heads. In self-attention the norm2 arguments are not
// read.
void common_encoder_layer(Eigen::Tensor<float, 3>& q_in, CView3 const& k_in,
                          Eigen::Tensor<float, 1> const& norm1_weight, Eigen::Tensor<float, 1> const& norm1_bias,
                          Eigen::Tensor<float, 1> const& norm2_weight, Eigen::Tensor<float, 1> const& norm2_bias,
                          Eigen::MatrixXf const& in_proj_weight, Eigen::VectorXf const& in_proj_bias,
                          Eigen::MatrixXf const& out_proj_weight, Eigen::VectorXf const& out_proj_bias,
                          Eigen::VectorXf const& gamma_1, Eigen::Tensor<float, 1> const& norm3_weight,
                          Eigen::Tensor<float, 1> const& norm3_bias, Eigen::MatrixXf const& linear1_weight,
                          Eigen::VectorXf const& linear1_bias, Eigen::MatrixXf const& linear2_weight,
                          Eigen::VectorXf const& linear2_bias, Eigen::VectorXf const& gamma_2,
                          Eigen::Tensor<float, 1> const& norm_out_weight, Eigen::Tensor<float, 1> const& norm_out_bias,
                          int num_heads, float eps, bool self_attention, tensor_arena& arena) {
    // Sizes first: in self-attention k_in is q_in itself, which changes below.
    long const lq = q_in.dimension(1), c = q_in.dimension(2), lk = k_in.dimension(1);
    ThreadPool& pool = ThreadPool::get();

    // Every intermediate in a buffer of the arena, given back once used.
    scratch3 qn = layer_norm(arena, cview(q_in), norm1_weight, norm1_bias, eps);
    scratch3 kn_own;
    if (!self_attention)
        kn_own = layer_norm(arena, cview(k_in), norm2_weight, norm2_bias, eps);
    ConstMap const xq(qn.data(), lq, c);
    // In self-attention keys and values come from the same normalised buffer as the queries. k_in
    // isn't read after the normalisation above, so changing q_in later can't disturb the keys.
    ConstMap const xk(self_attention ? qn.data() : kn_own.data(), lk, c);

    // in_proj_weight stacks three blocks of c rows each, for queries, keys and values in that
    // order, and in_proj_bias is laid out alike.
    scratch3 q_buffer = arena.take(lq, c, 1), k_buffer = arena.take(lk, c, 1), v_buffer = arena.take(lk, c, 1);
    Map q(q_buffer.data(), lq, c), k(k_buffer.data(), lk, c), v(v_buffer.data(), lk, c);
    // x w^T with the weights' rows read in place.
    parallel_gemm_transposed(xq, in_proj_weight.middleRows(0, c), q);
    parallel_gemm_transposed(xk, in_proj_weight.middleRows(c, c), k);
    parallel_gemm_transposed(xk, in_proj_weight.middleRows(2 * c, c), v);
    // Not earlier: in self-attention the key and value products above still read qn through xk.
    qn.release();
    kn_own.release();
    pool.run_balanced(static_cast<int>(c), [&](int j0, int j1) {
        for (long j = j0; j < j1; ++j) {
            q.col(j).array() += in_proj_bias(j);
            k.col(j).array() += in_proj_bias(c + j);
            v.col(j).array() += in_proj_bias(2 * c + j);
        }
    });

    // Head h owns the d adjacent columns from h * d. With c = 512 and 8 heads, d is 64 and the
    // score scale is 1 / sqrt(64) = 0.125.
    long const d = c / num_heads;
    scratch3 a_buffer = arena.take(lq, c, 1);
    Map a(a_buffer.data(), lq, c);
    {
        prof::Scope scope(prof::Kind::attention);
        // Pieces of (head, block of queries), so that the pool's threads share the heads evenly.
        long const blocks = (lq + kQueryBlock - 1) / kQueryBlock;
        float const scale = 1.0f / std::sqrt(static_cast<float>(d));
        // With lq = 600 a head has 3 blocks, of 256, 256 and 88 queries. Item 10 is then head 10 /
        // 3 = 3, block 10 % 3 = 1, starting at query 256.
        pool.run_balanced(static_cast<int>(num_heads * blocks), [&](int i0, int i1) {
            // One score matrix per piece, kept across its items and resized just when a shorter
            // last block follows or precedes a full one.
            Matrix s;
            for (int item = i0; item < i1; ++item) {
                long const h = item / blocks;
                long const r0 = (item % blocks) * kQueryBlock;
                long const nb = std::min<long>(kQueryBlock, lq - r0);
                if (s.cols() != nb)
                    s.resize(lk, nb);
                // s = k_h q_h^T over the block's queries, then a_h = s^T v_h: both on the
                // kernels' product, the transposes as swapped strides.
                detail::product_strided(k.data() + lk * h * d, 1, lk, q.data() + r0 + lq * h * d, lq, 1, s.data(), lk,
                                        lk, d, nb);
                for (long i = 0; i < nb; ++i)
                    softmax_inplace(s.col(i).data(), lk, scale);
                // Writes rows r0 to r0 + nb - 1 of head h's columns in a, a region no other item
                // touches, so the pieces need no lock.
                detail::product_strided(s.data(), lk, 1, v.data() + lk * h * d, 1, lk, a.data() + r0 + lq * h * d,
                                        lq, nb, lk, d);
            }
        });
    }

    q_buffer.release();
    k_buffer.release();
    v_buffer.release();

    {
        scratch3 o_buffer = arena.take(lq, out_proj_weight.rows(), 1);
        Map o(o_buffer.data(), lq, out_proj_weight.rows());
        parallel_gemm_transposed(a, out_proj_weight, o);
        // The projected result is in o by now, so a's buffer can go back before the residual step.
        a_buffer.release();
        add_scaled_columns(Map(q_in.data(), lq, c), o, out_proj_bias, gamma_1);
    }

    // Normalises q_in with the attention result already added, so the feed-forward part must come
    // after that residual step.
    scratch3 x3 = layer_norm(arena, cview(q_in), norm3_weight, norm3_bias, eps);
    long const f = linear1_weight.rows();
    scratch3 hidden_buffer = arena.take(lq, f, 1);
    Map hidden(hidden_buffer.data(), lq, f);
    parallel_gemm_transposed(ConstMap(x3.data(), lq, c), linear1_weight, hidden);
    x3.release();
    // Bias and activation share one pass, so each column is loaded into the cache once.
    pool.run_balanced(static_cast<int>(f), [&](int i0, int i1) {
        for (long i = i0; i < i1; ++i) {
            hidden.col(i).array() += linear1_bias(i);
            gelu_inplace(hidden.col(i).data(), lq);
        }
    });
    {
        scratch3 f2_buffer = arena.take(lq, linear2_weight.rows(), 1);
        Map f2(f2_buffer.data(), lq, linear2_weight.rows());
        parallel_gemm_transposed(hidden, linear2_weight, f2);
        hidden_buffer.release();
        add_scaled_columns(Map(q_in.data(), lq, c), f2, linear2_bias, gamma_2);
    }

    group_norm_tokens(q_in, norm_out_weight, norm_out_bias, eps);
}

// Returns (d, h, w). The first half of the channels encodes the column x and the second half the
// row y, as sine and cosine pairs of falling frequency. For d = 8, channels 0 to 3 depend on x and
// 4 to 7 on y.
Eigen::Tensor<float, 3> sin_embedding_2d(int d, int h, int w) {
    // Each k below fills four channels, so d must be a multiple of 4; any other value ends the
    // process.
    if (d % 4 != 0) {
        std::fputs("Cannot use sin/cos positional encoding with odd dimension\n", stderr);
        std::exit(1);
    }
    int const half = d / 2;
    // 9.2103405 is ln 10000, so div is 10000^(-2k / half). With d = 8, k = 0 gives 1 and k = 1
    // gives 0.01.
    float const c = -9.2103405f / static_cast<float>(half);
    Eigen::Tensor<float, 3> e(d, h, w);
    for (int k = 0; k < d / 4; ++k) {
        float const div = std::exp(static_cast<float>(2 * k) * c);
        for (int x = 0; x < w; ++x)
            for (int y = 0; y < h; ++y) {
                e(2 * k, y, x) = std::sin(static_cast<float>(x) * div);
                e(2 * k + 1, y, x) = std::cos(static_cast<float>(x) * div);
                e(half + 2 * k, y, x) = std::sin(static_cast<float>(y) * div);
                e(half + 2 * k + 1, y, x) = std::cos(static_cast<float>(y) * div);
            }
    }
    return e;
}

// Returns one row per time step, with cosines in the first half of the columns and sines in the
// second, unlike the interleaved pairs of the 2-D embedding. Periods run geometrically from 1 to
// 10000: 6 channels give 1, 100 and 10000. At least 4 channels are needed, since half - 1 is a
// divisor.
Eigen::MatrixXf sin_embedding_time(int length, int channels) {
    int const half = channels / 2;
    Eigen::MatrixXf e(length, channels);
    for (int k = 0; k < half; ++k) {
        float const r = static_cast<float>(k) / static_cast<float>(half - 1);
        float const period = std::pow(10000.0f, r);
        for (int j = 0; j < length; ++j) {
            float const phase = static_cast<float>(j) / period;
            e(j, k) = std::cos(phase);
            e(j, half + k) = std::sin(phase);
        }
    }
    return e;
}

void apply_crosstransformer(demucs_model const& model, Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 3>& xt,
                            std::function<void(float, std::string const&)> progress, float offset, float scale) {
    // This arena lives for one call; a caller that passes its own can reuse the buffers between
    // calls.
    tensor_arena arena;
    apply_crosstransformer(model, x, xt, std::move(progress), offset, scale, arena);
}

// Takes x as (channels, bins, frames) and xt as (1, channels, length). Both come back as (1,
// channels, tokens), so the caller has to restore the bins and frames of x itself.
void apply_crosstransformer(demucs_model const& model, Eigen::Tensor<float, 3>& x, Eigen::Tensor<float, 3>& xt,
                            std::function<void(float, std::string const&)> progress, float offset, float scale,
                            tensor_arena& arena) {
    constexpr float kEps = 1e-5f;
    constexpr int kHeads = 8;
    // Maps a step number out of 26 into the caller's progress range. The steps here go from 8 to
    // 18, the last being 9 + 2 * 4 + 1.
    auto at = [&](int n) { return (scale * static_cast<float>(n)) / 26.0f + offset; };
    crosstransformer_base const& t = *model.crosstransformer;
    int const c = static_cast<int>(x.dimension(0));
    int const f = static_cast<int>(x.dimension(1));
    int const frames = static_cast<int>(x.dimension(2));
    long const tokens = static_cast<long>(f) * frames;

    progress(at(8), "Applying crosstransformer");

    {
        // Flattening runs over the bins first: with 8 bins, token 19 is bin 3 of frame 2. The
        // embedding is flattened and permuted exactly as x is below, so each token gets the
        // embedding of its own position.
        Eigen::Tensor<float, 3> const e = permute3(sin_embedding_2d(c, f, frames).reshape(Eigen::array<long, 3>{1, c, tokens}),
                                                   {0, 2, 1});
        Eigen::Tensor<float, 3> const tok = permute3(x.reshape(Eigen::array<long, 3>{1, c, tokens}), {0, 2, 1});
        x = layer_norm(tok, t.norm_in_weight, t.norm_in_bias, kEps) + e;
    }
    progress(at(8), "Freq (crosstransformer): norm + pos_embed");

    {
        long const length = xt.dimension(2);
        Eigen::MatrixXf const e = sin_embedding_time(static_cast<int>(length), c);
        Eigen::Tensor<float, 3> const tok = permute3(xt, {0, 2, 1});
        xt = layer_norm(tok, t.norm_in_t_weight, t.norm_in_t_bias, kEps);
        // The first dimension is 1, so the tensor's storage can be viewed as a length x channels
        // matrix and the embedding added in place.
        Map(xt.data(), length, c) += e;
    }
    progress(at(8), "Time (crosstransformer): norm + pos_embed");

    // Layers 0, 2 and 4 attend within a branch, layers 1 and 3 across the branches.
    for (int layer = 0; layer < 5; ++layer) {
        std::string const n = std::to_string(layer);
        if (layer % 2 == 0) {
            for (int branch = 0; branch < 2; ++branch) {
                // The weights hold the three frequency layers first, then the three time layers:
                // layer 2 of the time branch is 3 + 1 = 4.
                int const s = branch * 3 + layer / 2;
                Eigen::Tensor<float, 3>& q = branch == 0 ? x : xt;
                // The norm1 tensors are passed again in the norm2 places just to fill the
                // parameters, which self-attention leaves unread.
                common_encoder_layer(q, q, t.sa_norm1_weight[s], t.sa_norm1_bias[s], t.sa_norm1_weight[s],
                                     t.sa_norm1_bias[s], t.sa_in_proj_weight[s], t.sa_in_proj_bias[s],
                                     t.sa_out_proj_weight[s], t.sa_out_proj_bias[s], t.sa_gamma_1_scale[s],
                                     t.sa_norm2_weight[s], t.sa_norm2_bias[s], t.sa_linear1_weight[s],
                                     t.sa_linear1_bias[s], t.sa_linear2_weight[s], t.sa_linear2_bias[s],
                                     t.sa_gamma_2_scale[s], t.sa_norm_out_weight[s], t.sa_norm_out_bias[s], kHeads,
                                     kEps, true, arena);
                progress(at(9 + 2 * layer + branch),
                         (branch == 0 ? "Freq (crosstransformer): layer " : "Time (crosstransformer): layer ") + n);
            }
        } else {
            // The time branch attends to the frequency tokens as they were before this layer.
            scratch3 before = arena.take(x.dimension(0), x.dimension(1), x.dimension(2));
            // The copy has to be made before the loop, whose first pass overwrites x.
            before.view() = cview(x);
            for (int branch = 0; branch < 2; ++branch) {
                // Two cross layers per branch, frequency first: layer 3 of the time branch is 2 +
                // 1 = 3.
                int const s = branch * 2 + (layer - 1) / 2;
                Eigen::Tensor<float, 3>& q = branch == 0 ? x : xt;
                // The frequency branch runs first and can read xt directly, as xt has not changed
                // yet in this layer. Both branches thus see each other's state from before it.
                CView3 const k = branch == 0 ? cview(xt) : before.cview();
                common_encoder_layer(q, k, t.ca_norm1_weight[s], t.ca_norm1_bias[s], t.ca_norm2_weight[s],
                                     t.ca_norm2_bias[s], t.ca_in_proj_weight[s], t.ca_in_proj_bias[s],
                                     t.ca_out_proj_weight[s], t.ca_out_proj_bias[s], t.ca_gamma_1_scale[s],
                                     t.ca_norm3_weight[s], t.ca_norm3_bias[s], t.ca_linear1_weight[s],
                                     t.ca_linear1_bias[s], t.ca_linear2_weight[s], t.ca_linear2_bias[s],
                                     t.ca_gamma_2_scale[s], t.ca_norm_out_weight[s], t.ca_norm_out_bias[s], kHeads,
                                     kEps, false, arena);
                progress(at(9 + 2 * layer + branch),
                         (branch == 0 ? "Freq (crosstransformer): layer " : "Time (crosstransformer): layer ") + n);
            }
        }
    }

    // Back to (1, channels, tokens), each tensor keeping its storage.
    for (Eigen::Tensor<float, 3>* t : {&xt, &x}) {
        // The permuted values must be in a separate buffer before the resize, which changes the
        // shape without rearranging the data. The element count stays the same, so Eigen does not
        // reallocate.
        scratch3 const tokens_first = permute3(arena, cview(*t), {0, 2, 1});
        t->resize(tokens_first.dimension(0), tokens_first.dimension(1), tokens_first.dimension(2));
        view(*t) = tokens_first.cview();
    }
}

}  // namespace demucs
