// The v3 network's LSTM and local attention against plain loops in double on
// small shapes, and the segment buffers' sizes and tables.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

#include "stems/DemucsV3Branches.h"
#include "stems/kernels/PoolProbe.h"

namespace demucs_v3 {
namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
using Tensor1 = Eigen::Tensor<float, 1>;

// Works on Eigen matrices and tensors alike through size() and data(). Values are drawn in storage
// order from -scale to scale, so a fixed seed and a fixed order of calls reproduce the same
// weights.
template <class T>
void fillRandom(T& t, std::mt19937& random, float scale) {
    std::uniform_real_distribution<float> u(-scale, scale);
    for (long i = 0; i < t.size(); ++i)
        t.data()[i] = u(random);
}

// One segment's buffers, built once for the file (they are large).
demucs_v3_segment_buffers& sharedBuffers() {
    // The tests that use these buffers share one mutable instance, so what one of them writes is
    // still there for the next. The LSTM test resets its entries to zero at the end of every
    // round.
    static std::unique_ptr<demucs_v3_segment_buffers> const b = std::make_unique<demucs_v3_segment_buffers>(2, 343980, 4);
    return *b;
}

TEST(DemucsV3Buffers, SizesAndTablesOfASegment) {
    demucs_v3_segment_buffers const& b = sharedBuffers();
    EXPECT_EQ(b.segment_length, 343980);
    EXPECT_EQ(b.spec_frames, 336);
    EXPECT_EQ(b.pad_left, 1536);
    // 336 frames of 1024 span 344064 samples, 84 more than the segment. The right side takes these
    // on top of the 1536 of the left.
    EXPECT_EQ(b.pad_right, 1620);
    EXPECT_EQ(b.padded_length, 336 * 1024 + 3072);
    EXPECT_EQ(b.stft_frames, 336);
    EXPECT_EQ(b.z.dimensions(), (Eigen::array<long, 3>{2, 2049, 336}));
    EXPECT_EQ(b.freq_out.dimensions(), (Eigen::array<long, 3>{16, 2048, 336}));
    EXPECT_EQ(b.time_out.dimensions(), (Eigen::array<long, 3>{1, 8, 343980}));
    EXPECT_EQ(b.shared_5.dimensions(), (Eigen::array<long, 3>{1, 1536, 168}));
    // The last two indices are the LSTM layer and its direction. A direction's output has one row
    // per time step and one column per hidden unit.
    EXPECT_EQ(b.lstm_dir_out[0][1][1][1].rows(), 336);
    EXPECT_EQ(b.lstm_dir_out[0][1][1][1].cols(), 192);
    EXPECT_EQ(b.lstm_out[1][0][1].rows(), 168);
    // 768 is twice the hidden size of 384, because the joined output holds both directions side by
    // side.
    EXPECT_EQ(b.lstm_out[1][0][1].cols(), 768);
    EXPECT_EQ(b.lstm_hidden[1][1][0][0].rows(), 384);
    EXPECT_EQ(b.lstm_cell[1][1][0][0].cwiseAbs().maxCoeff(), 0.0f);
    EXPECT_EQ(b.attn_offsets(335), 335);
    // Row minus column: 3 - 10 = -7.
    EXPECT_EQ(b.attn_offset_diff(3, 10), -7);
    // The rates count from 1, so index f holds f + 1.
    EXPECT_EQ(b.attn_decay_rates(3), 4.0f);
    // An entry is -(f + 1) * d / 2; for f = 2 and d = 7 that is -3 * 3.5 = -10.5. The listed
    // values are exact in single precision, so they are compared without tolerance.
    for (auto [f, d, v] : std::initializer_list<std::tuple<int, int, float>>{
             {0, 0, 0.0f}, {0, 1, -0.5f}, {3, 1, -2.0f}, {1, 335, -335.0f}, {2, 7, -10.5f}})
        EXPECT_EQ(b.attn_decay_kernel(f, d), v) << f << " " << d;
}

// ---------------------------------------------------------------- LSTM

struct LstmWeights {
    // The rows of all four stack the input gate, forget gate, cell candidate and output gate, with
    // one block of hidden-size rows for each. Input and recurrent parts have separate biases,
    // which are both added.
    Eigen::MatrixXd wih, whh, bih, bhh;
};

// One direction over rows `order` of x: the hidden state after each of them.
Eigen::MatrixXd lstmLoop(LstmWeights const& w, Eigen::MatrixXd const& x, std::vector<long> const& order) {
    long const hidden = w.whh.cols();
    Eigen::VectorXd h = Eigen::VectorXd::Zero(hidden), c = Eigen::VectorXd::Zero(hidden);
    // Rows are filled by time index, not by the order of visiting, so a backward pass lines up
    // with a forward one.
    Eigen::MatrixXd out = Eigen::MatrixXd::Zero(x.rows(), hidden);
    auto sig = [](double v) { return 1.0 / (1.0 + std::exp(-v)); };
    for (long t : order) {
        // All four blocks are computed from the previous h before the loop below starts replacing
        // it. Computing them inside that loop would mix old and new hidden values.
        Eigen::VectorXd const g = w.wih * x.row(t).transpose() + w.bih + w.whh * h + w.bhh;
        for (long k = 0; k < hidden; ++k) {
            double const i = sig(g(k)), f = sig(g(hidden + k)), n = std::tanh(g(2 * hidden + k)),
                         o = sig(g(3 * hidden + k));
            // The cell is updated first, because the new hidden value is read from the new cell.
            c(k) = f * c(k) + i * n;
            h(k) = o * std::tanh(c(k));
        }
        out.row(t) = h.transpose();
    }
    return out;
}

class DemucsV3Lstm : public ::testing::Test {
protected:
    // One model serves the whole suite. Only the weights under [0][1] are filled, the entry that
    // lstm_forward is asked for below.
    static void SetUpTestSuite() {
        model_ = std::make_unique<demucs_v3_model>();
        std::mt19937 random(7);
        for (int k = 0; k < 2; ++k)
            for (int r = 0; r < 2; ++r) {
                // The small range keeps the gates out of saturation: 192 inputs of up to 1.5 give
                // a weighted sum with a deviation of about 1, where the sigmoid still responds to
                // errors.
                fillRandom(model_->deep_lstm_weight_ih[0][1][k][r], random, 0.15f);
                fillRandom(model_->deep_lstm_weight_hh[0][1][k][r], random, 0.15f);
                fillRandom(model_->deep_lstm_bias_ih[0][1][k][r], random, 0.5f);
                fillRandom(model_->deep_lstm_bias_hh[0][1][k][r], random, 0.5f);
            }
    }
    static void TearDownTestSuite() { model_.reset(); }
    // The braces fill LstmWeights by position, so this order must follow its fields.
    static LstmWeights weights(int k, int r) {
        return {model_->deep_lstm_weight_ih[0][1][k][r].cast<double>(),
                model_->deep_lstm_weight_hh[0][1][k][r].cast<double>(),
                model_->deep_lstm_bias_ih[0][1][k][r].cast<double>(),
                model_->deep_lstm_bias_hh[0][1][k][r].cast<double>()};
    }
    static std::unique_ptr<demucs_v3_model> model_;
};

// The static member is only declared in the class and needs this definition.
std::unique_ptr<demucs_v3_model> DemucsV3Lstm::model_;

double relative(Eigen::MatrixXf const& ours, Eigen::MatrixXd const& ref) {
    // The floor of 1e-12 prevents a division by zero when the reference is all zeros.
    return (ours.cast<double>() - ref).cwiseAbs().maxCoeff() / std::max(1e-12, ref.cwiseAbs().maxCoeff());
}

TEST_F(DemucsV3Lstm, BothLayersAndDirectionsFollowTheirLoops) {
    constexpr int H = 192;
    // With one step both directions visit the same row; two and five steps tell them apart.
    for (long steps : {1L, 2L, 5L}) {
        SCOPED_TRACE(steps);
        std::mt19937 random(static_cast<unsigned>(steps));
        Eigen::MatrixXf input(steps, H);
        fillRandom(input, random, 1.5f);
        demucs_v3_segment_buffers& b = sharedBuffers();
        lstm_forward(*model_, 0, 1, input, b, H);

        std::vector<long> forward(static_cast<std::size_t>(steps)), backward;
        for (long t = 0; t < steps; ++t)
            forward[static_cast<std::size_t>(t)] = t;
        // For five steps this is 4, 3, 2, 1, 0.
        backward.assign(forward.rbegin(), forward.rend());
        Eigen::MatrixXd layer = input.cast<double>();
        for (int k = 0; k < 2; ++k) {
            Eigen::MatrixXd const f = lstmLoop(weights(k, 0), layer, forward);
            Eigen::MatrixXd const r = lstmLoop(weights(k, 1), layer, backward);
            EXPECT_LE(relative(b.lstm_dir_out[0][1][k][0], f), 1e-5) << k;
            EXPECT_LE(relative(b.lstm_dir_out[0][1][k][1], r), 1e-5) << k;
            Eigen::MatrixXd both(steps, 2 * H);
            // Forward columns come first, then backward ones. Swapping them would pair the second
            // layer's input weights with the wrong direction.
            both << f, r;
            EXPECT_LE(relative(b.lstm_out[0][1][k], both), 1e-5) << k;
            // The state left is the last step's: the backward one's is row 0.
            EXPECT_LE(relative(b.lstm_hidden[0][1][k][1], r.row(0).transpose()), 1e-5) << k;
            // The forward direction ends at the last row instead.
            EXPECT_LE(relative(b.lstm_hidden[0][1][k][0], f.row(steps - 1).transpose()), 1e-5) << k;
            // The second layer reads both directions of the first, so its input is 384 columns
            // wide instead of 192.
            layer = both;
        }
        // The backward output row t is the state after steps T - 1 down to t alone.
        for (long t = 0; t < steps; ++t) {
            std::vector<long> tail;
            for (long u = steps - 1; u >= t; --u)
                tail.push_back(u);
            // With five steps and t = 3 the loop visits rows 4 and 3 only. Only layer 0 is checked
            // this way, as its input is known without running another layer.
            Eigen::MatrixXd const alone = lstmLoop(weights(0, 1), input.cast<double>(), tail);
            EXPECT_LE(relative(b.lstm_dir_out[0][1][0][1].row(t), alone.row(t)), 1e-5) << t;
        }
        // The references start from a zero state and the buffers are shared, so the next round
        // must not find this one's state. The reset has to clear the outputs as well as the hidden
        // and cell states.
        lstm_reset_zero(0, 1, b);
        float largest = 0;
        for (int k = 0; k < 2; ++k) {
            for (int r = 0; r < 2; ++r)
                largest = std::max({largest, b.lstm_dir_out[0][1][k][r].cwiseAbs().maxCoeff(),
                                    b.lstm_hidden[0][1][k][r].cwiseAbs().maxCoeff(),
                                    b.lstm_cell[0][1][k][r].cwiseAbs().maxCoeff()});
            largest = std::max(largest, b.lstm_out[0][1][k].cwiseAbs().maxCoeff());
        }
        EXPECT_EQ(largest, 0.0f);
    }
}

// ---------------------------------------------------------------- local attention

struct Attention {
    // 192 channels make four heads of 48. The 16 outputs of dw are four decay terms for each of
    // these heads.
    static constexpr int C = 192;
    // The prefixes stand for content, query, key, decay and projection in the order used by
    // attentionLoop, where the content result supplies the attention's values.
    Tensor3 cw{C, C, 1}, qw{C, C, 1}, kw{C, C, 1}, dw{16, C, 1}, pw{C, C, 1};
    Tensor1 cb{C}, qb{C}, kb{C}, db{16}, pb{C};

    explicit Attention(unsigned seed) {
        std::mt19937 random(seed);
        // About 0.072, which keeps a sum over 192 inputs near the size of one input. Queries and
        // keys get three times that, so their scores vary enough to make the weights uneven.
        float const s = 1.0f / std::sqrt(static_cast<float>(C));
        fillRandom(cw, random, s), fillRandom(qw, random, 3 * s), fillRandom(kw, random, 3 * s);
        fillRandom(dw, random, s), fillRandom(pw, random, s);
        fillRandom(cb, random, 0.1f), fillRandom(qb, random, 0.1f), fillRandom(kb, random, 0.1f);
        fillRandom(db, random, 0.5f), fillRandom(pb, random, 0.1f);
    }
    void run(Tensor3& x, Eigen::Tensor<float, 2> const& kernel) const {
        // The result, with the input already added, replaces x. Callers that need the input must
        // copy it first.
        local_attention(x, cw, cb, qw, qb, kw, kb, dw, db, kernel, pw, pb, C);
    }
};

// The same formula as the table in the segment buffers, with a free number of columns so that
// tests can make it shorter.
Eigen::Tensor<float, 2> decayKernel(long columns) {
    Eigen::Tensor<float, 2> k(4, columns);
    for (long f = 0; f < 4; ++f)
        for (long d = 0; d < columns; ++d)
            k(f, d) = -static_cast<float>(f + 1) * static_cast<float>(d) * 0.5f;
    return k;
}

// 1x1 convolution of x (B, C, T) in double.
std::vector<double> project(Tensor3 const& w, Tensor1 const& b, std::vector<double> const& x, long rows, long in,
                            long steps) {
    // Vectors use the column-major order of Eigen's tensors: row r, channel i, step t lies at r +
    // rows * (i + in * t). With 2 rows and 192 channels, element (1, 3, 2) is at 1 + 2 * 387 =
    // 775.
    long const out = w.dimension(0);
    std::vector<double> y(static_cast<std::size_t>(rows * out * steps));
    for (long r = 0; r < rows; ++r)
        for (long o = 0; o < out; ++o)
            for (long t = 0; t < steps; ++t) {
                double acc = b(o);
                for (long i = 0; i < in; ++i)
                    acc += static_cast<double>(w(o, i, 0)) * x[static_cast<std::size_t>(r + rows * (i + in * t))];
                y[static_cast<std::size_t>(r + rows * (o + out * t))] = acc;
            }
    return y;
}

// The attention written out in double.
std::vector<double> attentionLoop(Attention const& a, Tensor3 const& x) {
    long const rows = x.dimension(0), c = x.dimension(1), steps = x.dimension(2), cd = c / 4;
    std::vector<double> const in(x.data(), x.data() + x.size());
    // ch is the number of channels in the array being read: c for queries, keys and values, 16 for
    // the decay weights.
    auto at = [&](long ch, long r, long ci, long t) { return static_cast<std::size_t>(r + rows * (ci + ch * t)); };
    std::vector<double> const q = project(a.qw, a.qb, in, rows, c, steps), k = project(a.kw, a.kb, in, rows, c, steps),
                              v = project(a.cw, a.cb, in, rows, c, steps);
    std::vector<double> e = project(a.dw, a.db, in, rows, c, steps);
    // Half a sigmoid, so a decay weight lies between 0 and 0.5 and can only lower the score of a
    // distant position.
    for (double& z : e)
        z = 0.5 / (1.0 + std::exp(-z));
    std::vector<double> r(in.size(), 0.0);
    for (long b = 0; b < rows; ++b)
        for (long h = 0; h < 4; ++h)
            for (long s = 0; s < steps; ++s) {
                std::vector<double> score(static_cast<std::size_t>(steps));
                for (long t = 0; t < steps; ++t) {
                    if (t == s) {
                        // This replaces the position's entire score, its dot product included. It
                        // is a low score and not an exclusion, which matters when there is no
                        // other position.
                        score[static_cast<std::size_t>(t)] = -100.0;
                        continue;
                    }
                    double sum = 0;
                    // The decay weights belong to the querying position s, not to t. Term 1 at
                    // distance 3 adds -2 * 3 / 2 = -3 times its weight; head 1's term 2 is channel
                    // 6.
                    for (long f = 0; f < 4; ++f)
                        sum += -(f + 1.0) * static_cast<double>(std::abs(t - s)) / 2.0 * e[at(16, b, 4 * h + f, s)];
                    double dot = 0;
                    // The key is taken at t and the query at s. Exchanging them would transpose
                    // the scores.
                    for (long i = 0; i < cd; ++i)
                        dot += k[at(c, b, h * cd + i, t)] * q[at(c, b, h * cd + i, s)];
                    score[static_cast<std::size_t>(t)] = sum + dot / std::sqrt(static_cast<double>(cd));
                }
                // Shifting by the largest score makes the largest exponential 1, so the total
                // cannot become zero even when the only score is -100.
                double const top = *std::max_element(score.begin(), score.end());
                double total = 0;
                // Each score is replaced by its exponential while the total is summed; the
                // division follows where the values are mixed.
                for (double& z : score)
                    total += (z = std::exp(z - top));
                for (long i = 0; i < cd; ++i) {
                    double acc = 0;
                    for (long t = 0; t < steps; ++t)
                        acc += score[static_cast<std::size_t>(t)] / total * v[at(c, b, h * cd + i, t)];
                    r[at(c, b, h * cd + i, s)] = acc;
                }
            }
    std::vector<double> const p = project(a.pw, a.pb, r, rows, c, steps);
    std::vector<double> y(in.size());
    // The projected result is added to the untouched input, not to the mixed values.
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = in[i] + p[i];
    return y;
}

Tensor3 randomInput(long rows, long steps, unsigned seed) {
    Tensor3 x(rows, Attention::C, steps);
    std::mt19937 random(seed);
    fillRandom(x, random, 1.0f);
    return x;
}

// The two must share one storage order, as elements are compared by flat index.
double worstOf(Tensor3 const& ours, std::vector<double> const& ref) {
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        worst = std::max(worst, std::abs(static_cast<double>(ours.data()[i]) - ref[i]));
        scale = std::max(scale, std::abs(ref[i]));
    }
    return worst / scale;
}

TEST(DemucsV3LocalAttention, FollowsItsLoopOnSmallShapes) {
    demucs::test::use_pool(3);
    Attention const a(11);
    // Wider than any case needs: 40 steps reach distance 39 at most.
    Eigen::Tensor<float, 2> const kernel = decayKernel(336);
    struct Case {
        // The case with two rows checks that batches stay apart, which an indexing error could
        // hide when there is only one.
        long rows, steps;
    } const cases[] = {{1, 1}, {1, 2}, {1, 7}, {2, 5}, {1, 40}};
    for (Case const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " x " << c.steps);
        Tensor3 x = randomInput(c.rows, c.steps, 3);
        // Computed from x before the run replaces it.
        std::vector<double> const ref = attentionLoop(a, x);
        a.run(x, kernel);
        EXPECT_LE(worstOf(x, ref), 1e-5);
    }
}

TEST(DemucsV3LocalAttention, ASinglePositionAttendsToItself) {
    // T = 1: its own score, -100, still gets the whole weight, so r = V and
    // the result is x + proj(content(x)).
    Attention const a(5);
    Tensor3 x = randomInput(1, 1, 9);
    std::vector<double> const in(x.data(), x.data() + x.size());
    // With a single weight of 1 the mixing step disappears, so the expected result is just two
    // projections in a row.
    std::vector<double> const v = project(a.cw, a.cb, in, 1, Attention::C, 1);
    std::vector<double> const p = project(a.pw, a.pb, v, 1, Attention::C, 1);
    a.run(x, decayKernel(336));
    for (long c = 0; c < Attention::C; ++c)
        EXPECT_NEAR(x(0, c, 0), in[static_cast<std::size_t>(c)] + p[static_cast<std::size_t>(c)], 1e-5) << c;
}

// With no queries, keys or content weights, the scores are the decay alone:
// query 0 of three positions weighs position 1 (distance 1) against position
// 2 (distance 2) by exp((f + 1) E / 2) when only decay term f is on, E its
// decay weight; its own position, -100, gets nothing.
TEST(DemucsV3LocalAttention, DecayTermFAtDistanceOneAddsMinusHalfFPlusOneTimesE) {
    constexpr int C = Attention::C;
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        Attention a(1);
        // Without queries and keys the dot products vanish. With dw at zero the decay weights
        // depend on db alone, the same at every position.
        a.qw.setZero(), a.qb.setZero(), a.kw.setZero(), a.kb.setZero(), a.dw.setZero();
        a.db.setConstant(-60.0f);  // E = 0.5 / (1 + e^60): no decay
        float const bias = 0.8f;
        a.db(f) = bias;  // term f of head 0
        // About 0.345 for a bias of 0.8.
        float const e = 0.5f / (1.0f + std::exp(-bias));
        a.cw.setZero(), a.cb.setZero();
        a.cw(0, 0, 0) = 1.0f, a.cw(1, 1, 0) = 1.0f, a.cw(2, 2, 0) = 1.0f;  // V = x on channels 0 to 2
        a.pw.setZero(), a.pb.setZero();
        for (int c = 0; c < C; ++c)
            a.pw(c, c, 0) = 1.0f;  // x + r
        Tensor3 x(1, C, 3);
        x.setZero();
        x(0, 0, 0) = 1.0f, x(0, 1, 1) = 1.0f, x(0, 2, 2) = 1.0f;  // channel t marks position t
        Tensor3 const in = x;
        a.run(x, decayKernel(336));
        // Channels 1 and 2 are zero at position 0 in the input, so what stands there afterwards is
        // the attention weight itself. Channel 0 held 1, which has to be taken off.
        double const self = x(0, 0, 0) - in(0, 0, 0), w1 = x(0, 1, 0), w2 = x(0, 2, 0);
        EXPECT_NEAR(self, 0.0, 1e-12);
        EXPECT_NEAR(w1 + w2, 1.0, 1e-6);
        // The scores are -(f + 1) * e / 2 and -(f + 1) * e, and the log of the weights' ratio is
        // their difference. For f = 3 that is 4 * 0.345 / 2, about 0.69.
        EXPECT_NEAR(std::log(w1 / w2), (f + 1) * static_cast<double>(e) / 2.0, 1e-5);
    }
}

TEST(DemucsV3LocalAttention, OwnPositionGetsAlmostNothingWhateverItsDotProduct) {
    Attention a(2);
    // Queries and keys equal to the input with large values: each position's
    // dot with itself is the largest by far.
    a.qw.setZero(), a.kw.setZero(), a.qb.setZero(), a.kb.setZero(), a.dw.setZero(), a.db.setConstant(-60.0f);
    // Identity matrices make queries and keys equal to x.
    for (int c = 0; c < Attention::C; ++c)
        a.qw(c, c, 0) = 1.0f, a.kw(c, c, 0) = 1.0f;
    a.cw.setZero(), a.cb.setZero(), a.cw(0, 0, 0) = 1.0f;
    a.pw.setZero(), a.pb.setZero(), a.pw(0, 0, 0) = 1.0f;
    Tensor3 x(1, Attention::C, 2);
    x.setZero();
    // Channels 0 to 47 are head 0. Position 0 is 3 throughout and position 1 alternates between -3
    // and 3, so a position's dot with itself is far above the cross product: 48 * 9 = 432 against
    // 15 once the next line is applied.
    for (int c = 0; c < 48; ++c)
        x(0, c, 0) = 3.0f, x(0, c, 1) = (c % 2 ? 3.0f : -3.0f);
    // Channel 0 is the only content passed on. It must differ between the positions, 3 against 2,
    // to show which one was read.
    x(0, 0, 1) = 2.0f;
    Tensor3 const in = x;
    a.run(x, decayKernel(336));
    // Position 0 takes position 1's content, and position 1 position 0's.
    EXPECT_NEAR(x(0, 0, 0) - in(0, 0, 0), in(0, 0, 1), 1e-5);
    EXPECT_NEAR(x(0, 0, 1) - in(0, 0, 1), in(0, 0, 0), 1e-5);
}

TEST(DemucsV3LocalAttention, ReadsOnlyTheDecayColumnsItsLengthReaches) {
    // Encoder 5's 168 steps read columns 0 to 167 of the 336-column table.
    Attention const a(4);
    Eigen::Tensor<float, 2> wide = decayKernel(336);
    // NaN marks the columns that must stay unread: one such entry entering a score would spoil
    // that query's weights.
    for (long f = 0; f < 4; ++f)
        for (long d = 168; d < 336; ++d)
            wide(f, d) = std::numeric_limits<float>::quiet_NaN();
    Tensor3 x = randomInput(1, 168, 21);
    Tensor3 y = x;
    a.run(x, wide);
    // The second table ends at distance 167, the greatest between 168 steps. Equal results show
    // that the table's width does not enter the computation.
    a.run(y, decayKernel(168));
    Eigen::Tensor<float, 0> const diff = (x - y).abs().maximum();
    EXPECT_EQ(diff(), 0.0f);
}

}  // namespace
}  // namespace demucs_v3
