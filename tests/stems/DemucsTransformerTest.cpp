// The cross-transformer on small shapes: one layer against a loop written out
// here in double precision (attention over every key at once, not in query
// blocks), the embeddings' values, and the driver's reports and cancel.

#include <gtest/gtest.h>

#include <cmath>

#include "stems/DemucsTransformer.h"
#include "stems/kernels/PoolProbe.h"
#include "stems/kernels/TestData.h"

namespace demucs {
namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using Tensor1 = Eigen::Tensor<float, 1>;
using Matrix = Eigen::MatrixXd;

// One layer's parameters, with matrices stored as outputs by inputs. The rows of in_w and in_b
// stack the query, key and value projections in that order. n1 normalises the queries, n2 the
// other sequence, n3 the feed-forward input and no the finished tokens; g1 and g2 scale what the
// two residual paths add.
struct LayerWeights {
    Tensor1 n1w, n1b, n2w, n2b, n3w, n3b, now, nob;
    Eigen::MatrixXf in_w, out_w, l1w, l2w;
    Eigen::VectorXf in_b, out_b, l1b, l2b, g1, g2;
};

// The generator is shared with the caller, so the order of these draws fixes the weights, and a
// draw added here also changes the inputs that a test takes afterwards. gamma fills both layer
// scales; 0 switches both residual paths off.
LayerWeights randomLayer(test::Random& r, int c, int f, float gamma) {
    LayerWeights w;
    // Scales are placed around 1 so that the norms keep their channels at a similar size.
    auto norm = [&](Tensor1& weight, Tensor1& bias) {
        weight = test::random1(r, c);
        bias = test::random1(r, c);
        for (long i = 0; i < c; ++i)
            weight(i) = 1.0f + 0.2f * weight(i);
    };
    norm(w.n1w, w.n1b);
    norm(w.n2w, w.n2b);
    norm(w.n3w, w.n3b);
    norm(w.now, w.nob);
    w.in_w = test::random_matrix(r, 3 * c, c);
    w.out_w = test::random_matrix(r, c, c) * 0.5f;
    w.l1w = test::random_matrix(r, f, c) * 0.5f;
    w.l2w = test::random_matrix(r, c, f) * 0.5f;
    w.in_b = test::random_matrix(r, 3 * c, 1) * 0.1f;
    w.out_b = test::random_matrix(r, c, 1) * 0.1f;
    w.l1b = test::random_matrix(r, f, 1) * 0.1f;
    w.l2b = test::random_matrix(r, c, 1) * 0.1f;
    w.g1 = Eigen::VectorXf::Constant(c, gamma);
    w.g2 = Eigen::VectorXf::Constant(c, gamma);
    return w;
}

// Runs the real layer, which leaves its result in q. For self-attention the callers pass the same
// tensor as q and k, so the keys are a view of the tensor being updated. The constants 8 and 1e-5f
// must agree with the head count and epsilon written into layerLoop.
void runLayer(Tensor3& q, Tensor3 const& k, LayerWeights const& w, bool self) {
    tensor_arena arena;
    common_encoder_layer(q, cview(k), w.n1w, w.n1b, w.n2w, w.n2b, w.in_w, w.in_b, w.out_w, w.out_b, w.g1, w.n3w,
                         w.n3b, w.l1w, w.l1b, w.l2w, w.l2b, w.g2, w.now, w.nob, 8, 1e-5f, self, arena);
}

// (1, L, C) as an L x C matrix.
Matrix tokens(Tensor3 const& t) {
    Matrix m(t.dimension(1), t.dimension(2));
    for (long l = 0; l < m.rows(); ++l)
        for (long c = 0; c < m.cols(); ++c)
            m(l, c) = t(0, l, c);
    return m;
}

// Normalises each token over its own channels, then applies scale and bias.
Matrix layerNorm(Matrix const& x, Tensor1 const& w, Tensor1 const& b) {
    Matrix y(x.rows(), x.cols());
    for (long l = 0; l < x.rows(); ++l) {
        double const mean = x.row(l).mean();
        // The variance divides by C - 1, not C, so at least two channels are needed. With 16
        // channels, dividing by 16 would shift the deviation by about 3 percent, far beyond the
        // test's tolerance.
        double const var = (x.row(l).array() - mean).square().sum() / static_cast<double>(x.cols() - 1);
        for (long c = 0; c < x.cols(); ++c)
            y(l, c) = (x(l, c) - mean) / std::sqrt(var + 1e-5) * w(c) + b(c);
    }
    return y;
}

// The reference for common_encoder_layer. q is taken by value and serves as the working copy, so
// the caller's tokens stay as they were. c must be a multiple of the 8 heads; the tests use 16,
// which gives heads of 2 channels.
Matrix layerLoop(Matrix q, Matrix const& k, LayerWeights const& w, bool self) {
    long const c = q.cols(), d = c / 8;
    Matrix const qn = layerNorm(q, w.n1w, w.n1b);
    // Self-attention reuses the normalised queries as keys and values, so neither k nor the second
    // norm has any influence.
    Matrix const kn = self ? qn : layerNorm(k, w.n2w, w.n2b);
    Matrix const win = w.in_w.cast<double>();
    // Tokens are rows here, so multiplying by the transposed weight applies the projection to each
    // token. The bias is then added to every row.
    Matrix const qq = (qn * win.topRows(c).transpose()).rowwise() + w.in_b.head(c).cast<double>().transpose();
    Matrix const kk = (kn * win.middleRows(c, c).transpose()).rowwise() + w.in_b.segment(c, c).cast<double>().transpose();
    Matrix const vv = (kn * win.bottomRows(c).transpose()).rowwise() + w.in_b.tail(c).cast<double>().transpose();
    Matrix a(q.rows(), c);
    // Head h owns columns h * d to h * d + d - 1 of the queries, keys, values and result.
    for (long h = 0; h < 8; ++h) {
        Matrix s = qq.middleCols(h * d, d) * kk.middleCols(h * d, d).transpose() / std::sqrt(static_cast<double>(d));
        for (long i = 0; i < s.rows(); ++i) {
            // Subtracting the row's largest score keeps exp from overflowing. The common factor
            // cancels when the row is divided by its sum.
            s.row(i) = (s.row(i).array() - s.row(i).maxCoeff()).exp();
            s.row(i) /= s.row(i).sum();
        }
        a.middleCols(h * d, d) = s * vv.middleCols(h * d, d);
    }
    Matrix o = (a * w.out_w.cast<double>().transpose()).rowwise() + w.out_b.cast<double>().transpose();
    // This must come before the feed-forward part, which normalises the tokens with the attention
    // result already added.
    q += (o.array().rowwise() * w.g1.cast<double>().transpose().array()).matrix();
    Matrix hidden = (layerNorm(q, w.n3w, w.n3b) * w.l1w.cast<double>().transpose()).rowwise() +
                    w.l1b.cast<double>().transpose();
    // The exact GELU through erf, not its tanh approximation.
    hidden = hidden.unaryExpr([](double x) { return 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0))); });
    Matrix f2 = (hidden * w.l2w.cast<double>().transpose()).rowwise() + w.l2b.cast<double>().transpose();
    q += (f2.array().rowwise() * w.g2.cast<double>().transpose().array()).matrix();
    // The closing norm differs from layerNorm: one mean and one variance cover all tokens and
    // channels together, 300 * 16 = 4800 values in the first case. Only the scale and bias are per
    // channel.
    double const mean = q.mean();
    double const var = (q.array() - mean).square().sum() / static_cast<double>(q.size() - 1);
    for (long l = 0; l < q.rows(); ++l)
        for (long j = 0; j < c; ++j)
            q(l, j) = (q(l, j) - mean) / std::sqrt(var + 1e-5) * w.now(j) + w.nob(j);
    return q;
}

// Largest absolute difference over the largest reference value, so entries near zero do not
// dominate. The reference must not be all zeros.
double relative(Matrix const& ours, Matrix const& theirs) {
    return (ours - theirs).cwiseAbs().maxCoeff() / theirs.cwiseAbs().maxCoeff();
}

TEST(DemucsEncoderLayer, OneLayerAgainstItsLoop) {
    // 300 queries run in blocks of 256 and 44.
    struct Case {
        char const* what;
        bool self;
        long lq, lk;
        int threads;
        float gamma;
    } const cases[] = {
        {"self-attention over 300 tokens", true, 300, 300, 3, 0.7f},
        {"cross-attention from 300 to 37 tokens", false, 300, 37, 4, 0.7f},
        {"cross-attention from 5 to 300 tokens", false, 5, 300, 1, 0.7f},
        {"no residual paths: the closing norm alone", true, 40, 40, 2, 0.0f},
    };
    test::Random r(17);
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        test::use_pool(c.threads);
        LayerWeights const w = randomLayer(r, 16, 24, c.gamma);
        Tensor3 q = test::random3(r, 1, c.lq, 16);
        // For self-attention k is a copy that only feeds layerLoop's unused argument; the layer
        // itself gets q twice below.
        Tensor3 const k = c.self ? q : test::random3(r, 1, c.lk, 16);
        // The reference has to be computed first, since the layer overwrites q.
        Matrix const expected = layerLoop(tokens(q), tokens(k), w, c.self);
        if (c.self)
            runLayer(q, q, w, true);
        else
            runLayer(q, k, w, false);
        ASSERT_EQ(q.dimensions(), (Eigen::array<long, 3>{1, c.lq, 16}));
        EXPECT_LE(relative(tokens(q), expected), 2e-5);
    }
}

TEST(DemucsEncoderLayer, SelfAttentionDoesNotReadTheSecondNorm) {
    test::use_pool(2);
    test::Random r(19);
    LayerWeights a = randomLayer(r, 16, 24, 0.5f);
    LayerWeights b = a;
    // A NaN that entered the arithmetic would spread to the output, and it compares unequal even
    // to itself. Any use of these weights therefore fails the exact comparison below.
    b.n2w.setConstant(std::nanf(""));
    b.n2b.setConstant(1e30f);
    Tensor3 const x = test::random3(r, 1, 50, 16);
    // Two copies, because each run overwrites its tokens.
    Tensor3 qa = x, qb = x;
    runLayer(qa, qa, a, true);
    runLayer(qb, qb, b, true);
    for (long i = 0; i < qa.size(); ++i)
        ASSERT_EQ(qa.data()[i], qb.data()[i]) << i;
}

TEST(DemucsEmbeddings, TheirValues) {
    // Indexed as channel, frequency row, frame.
    Tensor3 const e = sin_embedding_2d(512, 8, 336);
    // Frame 0, row 0: sines 0, cosines 1.
    for (int c = 0; c < 512; ++c)
        ASSERT_EQ(e(c, 0, 0), c % 2 == 0 ? 0.0f : 1.0f) << c;
    double worst = 0;
    for (int c = 0; c < 512; ++c)
        for (int y : {0, 3, 7})
            for (int x : {0, 1, 100, 335}) {
                // The first half follows the frame alone, the second the row alone.
                int const k = (c % 256) / 2;
                // Channels 2k and 2k + 1 of a half share the rate 10000^(-2k / 256). Channels 2
                // and 3 have k = 1 and a rate of about 0.931.
                double const div = std::exp(2.0 * k * -std::log(10000.0) / 256.0);
                double const phase = (c < 256 ? x : y) * div;
                double const expected = c % 2 == 0 ? std::sin(phase) : std::cos(phase);
                worst = std::max(worst, std::abs(e(c, y, x) - expected));
                // The half that follows one axis must be exactly constant along the other, so this
                // needs no tolerance.
                ASSERT_EQ(e(c, y, x), c < 256 ? e(c, 0, x) : e(c, y, 0)) << c;
            }
    // Phases reach 335, where neighbouring floats are about 3e-5 apart. Single precision alone
    // therefore costs part of this tolerance.
    EXPECT_LE(worst, 2e-4);

    // The time table is laid out differently: positions are rows, cosines fill the first 256
    // columns and sines the last 256 instead of alternating.
    Eigen::MatrixXf const t = sin_embedding_time(1344, 512);
    for (int c = 0; c < 512; ++c)
        ASSERT_EQ(t(0, c), c < 256 ? 1.0f : 0.0f) << c;
    for (int j : {1, 17, 1343})
        for (int k : {0, 100, 255}) {
            // The exponent divides by 255, so the last pair reaches the full 10000. The
            // two-dimensional table divides by 256 and stops just short of it.
            double const phase = j / std::pow(10000.0, k / 255.0);
            EXPECT_NEAR(t(j, k), std::cos(phase), 2e-4);
            EXPECT_NEAR(t(j, 256 + k), std::sin(phase), 2e-4);
        }
}

// A model whose transformer layers change their tokens without matrix work:
// norms near 1, random biases and layer scales, zero matrices.
std::unique_ptr<demucs_model> plainTransformerModel() {
    auto m = std::make_unique<demucs_model>();
    auto t = std::make_unique<demucs_crosstransformer_4s>();
    test::Random r(23);
    auto norm = [&](Tensor1& w, Tensor1& b) {
        w.setConstant(1.0f);
        r.fill(b);
    };
    norm(t->norm_in_weight, t->norm_in_bias);
    norm(t->norm_in_t_weight, t->norm_in_t_bias);
    for (int i = 0; i < 6; ++i) {
        norm(t->sa_norm1_weight[i], t->sa_norm1_bias[i]);
        norm(t->sa_norm2_weight[i], t->sa_norm2_bias[i]);
        norm(t->sa_norm_out_weight[i], t->sa_norm_out_bias[i]);
        // With zero matrices, attention can only add its output bias and the feed-forward part its
        // second bias, both times 0.3. These random values, together with the closing norm's bias,
        // are what makes a layer's effect visible.
        r.fill(t->sa_in_proj_bias[i]), r.fill(t->sa_out_proj_bias[i]), r.fill(t->sa_linear2_bias[i]);
        t->sa_gamma_1_scale[i].setConstant(0.3f), t->sa_gamma_2_scale[i].setConstant(0.3f);
    }
    // Six self-attention and four cross-attention layers match the ten layer reports that the
    // driver test expects.
    for (int i = 0; i < 4; ++i) {
        norm(t->ca_norm1_weight[i], t->ca_norm1_bias[i]);
        norm(t->ca_norm2_weight[i], t->ca_norm2_bias[i]);
        norm(t->ca_norm3_weight[i], t->ca_norm3_bias[i]);
        norm(t->ca_norm_out_weight[i], t->ca_norm_out_bias[i]);
        r.fill(t->ca_in_proj_bias[i]), r.fill(t->ca_out_proj_bias[i]), r.fill(t->ca_linear2_bias[i]);
        t->ca_gamma_1_scale[i].setConstant(0.3f), t->ca_gamma_2_scale[i].setConstant(0.3f);
    }
    m->crosstransformer = std::move(t);
    m->four_sources = true;
    return m;
}

TEST(DemucsCrossTransformer, ItsThirteenReportsAndShapes) {
    test::use_pool(2);
    auto const m = plainTransformerModel();
    test::Random r(29);
    // Two rows of three frames become the 6 tokens checked below; the 5 time tokens keep their
    // shape.
    Tensor3 x = test::random3(r, 512, 2, 3);
    Tensor3 xt = test::random3(r, 1, 512, 5);
    std::vector<std::pair<float, std::string>> reports;
    // The start 0.5 and the span 0.25 differ from 0 and 1, so a report that ignored either one
    // would be caught.
    apply_crosstransformer(*m, x, xt, [&](float f, std::string const& t) { reports.emplace_back(f, t); }, 0.5f, 0.25f);
    EXPECT_EQ(x.dimensions(), (Eigen::array<long, 3>{1, 512, 6}));
    EXPECT_EQ(xt.dimensions(), (Eigen::array<long, 3>{1, 512, 5}));
    std::vector<std::pair<int, std::string>> expected = {{8, "Applying crosstransformer"},
                                                         {8, "Freq (crosstransformer): norm + pos_embed"},
                                                         {8, "Time (crosstransformer): norm + pos_embed"}};
    // Layers alternate between the branches and advance one step each: 9 and 10 for layer 0, up to
    // 17 and 18 for layer 4. The last fraction is 0.5 + 0.25 * 18 / 26, about 0.673, so the
    // transformer does not reach the end of its span.
    for (int k = 0; k < 5; ++k) {
        expected.emplace_back(9 + 2 * k, "Freq (crosstransformer): layer " + std::to_string(k));
        expected.emplace_back(10 + 2 * k, "Time (crosstransformer): layer " + std::to_string(k));
    }
    // Fatal on a mismatch, since the loop indexes both lists together.
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].second, expected[i].second);
        EXPECT_FLOAT_EQ(reports[i].first, 0.5f + 0.25f * static_cast<float>(expected[i].first) / 26.0f)
            << reports[i].second;
    }
    bool finite = true;
    for (long i = 0; i < x.size(); ++i)
        finite = finite && std::isfinite(x.data()[i]);
    EXPECT_TRUE(finite);
}

TEST(DemucsCrossTransformer, ACancelAtFrequencyLayerOneStopsBeforeTimeLayerOne) {
    test::use_pool(1);
    auto const m = plainTransformerModel();
    test::Random r(31);
    Tensor3 x = test::random3(r, 512, 2, 3);
    Tensor3 xt = test::random3(r, 1, 512, 5);
    Tensor3 afterTimeLayer0;
    // A type of its own, so the catch below takes only this cancel and any other exception still
    // fails the test.
    struct Stop {};
    std::vector<std::string> texts;
    try {
        apply_crosstransformer(
            *m, x, xt,
            [&](float, std::string const& t) {
                texts.push_back(t);
                // The callback reads the caller's xt while the driver is running, which works
                // because the driver updates the time tokens in that same tensor.
                if (t == "Time (crosstransformer): layer 0")
                    afterTimeLayer0 = xt;
                if (t == "Freq (crosstransformer): layer 1")
                    throw Stop{};
            },
            0.0f, 1.0f);
        ADD_FAILURE() << "not stopped";
    } catch (Stop) {
    }
    EXPECT_EQ(texts.back(), "Freq (crosstransformer): layer 1");
    // A snapshot that was never taken would have no elements. This stops the test before the loop
    // reads it.
    ASSERT_EQ(afterTimeLayer0.dimensions(), xt.dimensions());
    for (long i = 0; i < xt.size(); ++i)
        ASSERT_EQ(xt.data()[i], afterTimeLayer0.data()[i]) << "the time branch's layer 1 did not run";
    // And that layer does change the time tokens when it runs.
    Tensor3 x2 = test::random3(r, 512, 2, 3), xt2 = test::random3(r, 1, 512, 5);
    // Without this second run the test could pass merely because a time layer leaves its tokens
    // alone. The two snapshots bracket the step that the cancel prevented.
    Tensor3 before, after;
    apply_crosstransformer(
        *m, x2, xt2,
        [&](float, std::string const& t) {
            if (t == "Time (crosstransformer): layer 0")
                before = xt2;
            if (t == "Time (crosstransformer): layer 1")
                after = xt2;
        },
        0.0f, 1.0f);
    Eigen::Tensor<float, 0> const change = (after - before).abs().maximum();
    EXPECT_GT(change(), 0.01f);
}

}  // namespace
}  // namespace demucs
