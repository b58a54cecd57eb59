// The v3 forward pass against the NumPy reference of the network, stage by
// stage on one segment of the generated v3 model, so a fault names its
// layer; its reports; a later segment through the same buffers; the deep
// residual branches' state; a second through the driver; a complete file's
// every name in its field; and the generator's pin.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "DemucsReference.h"
#include "Sha256.h"
#include "TempRoots.h"
#include "stems/DemucsV3Branches.h"
#include "stems/DemucsV3Forward.h"
#include "stems/DemucsV3Inference.h"
#include "stems/DemucsV3Loader.h"
#include "stems/kernels/PoolProbe.h"

namespace demucs_v3 {
namespace {

using Tensor3 = Eigen::Tensor<float, 3>;
namespace test = demucs::test;

constexpr double kTolerance = 1e-3;  // of each stage's RMS

// The generated v3 model, loaded once per process.
demucs_v3_model const& generatedV3Model() {
    // The lambda runs at the first call and captures both streams. GoogleTest allows only one
    // capture of a stream at a time, so a test must call this before it starts its own, as the
    // driver test does. The model is shared by the tests and handed out const.
    static std::unique_ptr<demucs_v3_model> const model = [] {
        auto m = std::make_unique<demucs_v3_model>();
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        bool const ok = load_demucs_v3_model(orvl::test::demucsV3ModelPath(), m.get());
        ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStderr();
        // EXPECT and not ASSERT, since ASSERT returns without a value and the lambda must return
        // the model. A failed load is reported in the test that calls first, and not again in
        // later ones.
        EXPECT_TRUE(ok);
        return m;
    }();
    return *model;
}

// One call of the progress callback. The text is copied because the callback only gets a reference
// to it.
struct Report {
    float fraction;
    std::string text;
};

TEST(DemucsV3ForwardPass, EveryStageMatchesTheReference) {
    demucs::test::use_pool(4);
    demucs_v3_model const& model = generatedV3Model();
    Eigen::MatrixXf const mix = test::networkInput(test::referenceAudio());
    // The reference gets the same input and the same model file as the pass below, so a difference
    // between them comes from the computation.
    test::RefStages const ref =
        test::referenceRun("segment", mix, ORVL_DEMUCS_V3_REFERENCE, orvl::test::demucsV3ModelPath());
    // Stops here when the reference gave no stages, as there would be nothing to compare with.
    ASSERT_FALSE(ref.empty());

    // Two channels of 343,980 samples, which is 7.8 seconds at 44,100 Hz. The shapes and report
    // texts below hold for this length only.
    demucs_v3_segment_buffers b(2, 343980, 4);
    // Sized from the padded length that the segment buffers worked out, so those must be made
    // first.
    demucs::stft_buffers stft(b.padded_length);
    b.mix = mix;
    std::vector<Report> reports;
    // With 0 and 1 as the last arguments, the reported fractions run over the whole range from 0
    // to 1.
    model_v3_inference(model, b, stft, [&](float f, std::string const& t) { reports.push_back({f, t}); }, 0.0f, 1.0f);

    // Each stage where the pass leaves it, with its shape.
    std::vector<test::RefStage> const stages = {
        {"x", b.x, {4, 2048, 336}},
        {"time_in", b.time_in, {1, 2, 343980}},
        {"freq_enc_0", b.freq_skip_0, {48, 512, 336}},
        {"time_enc_0", b.time_skip_0, {1, 48, 85995}},
        {"freq_enc_1", b.freq_skip_1, {96, 128, 336}},
        {"time_enc_1", b.time_skip_1, {1, 96, 21499}},
        {"freq_enc_2", b.freq_skip_2, {192, 32, 336}},
        {"time_enc_2", b.time_skip_2, {1, 192, 5375}},
        {"freq_enc_3", b.freq_skip_3, {384, 8, 336}},
        {"time_enc_3", b.time_skip_3, {1, 384, 1344}},
        {"time_enc_4", b.time_4, {1, 768, 336}},
        {"freq_enc_4", b.freq_skip_4, {768, 1, 336}},
        {"shared_enc_5", b.shared_5, {1, 1536, 168}},
        {"shared_dec_0", b.freq_4, {1, 768, 336}},
        {"freq_dec_1", b.freq_3, {384, 8, 336}},
        {"time_dec_1", b.time_3, {1, 384, 1344}},
        {"freq_dec_2", b.freq_2, {192, 32, 336}},
        {"time_dec_2", b.time_2, {1, 192, 5375}},
        {"freq_dec_3", b.freq_1, {96, 128, 336}},
        {"time_dec_3", b.time_1, {1, 96, 21499}},
        {"freq_dec_4", b.freq_0, {48, 512, 336}},
        {"time_dec_4", b.time_0, {1, 48, 85995}},
        {"freq_dec_5", b.freq_out, {16, 2048, 336}},
        {"time_dec_5", b.time_out, {1, 8, 343980}},
        {"sources", b.sources_out, {4, 2, 343980}},
    };
    // Each time level has a quarter of the samples, rounded up: 343980, 85995, 21499, 5375, 1344,
    // 336. The frequency side goes 2048, 512, 128, 32, 8, 1. At level 4 both have 768 channels and
    // 336 frames, which is where the shared layers take over. Encoder and decoder levels have
    // separate buffers, so they can all be read after the pass.
    test::expectStagesMatch(ref, stages, kTolerance);

    // The 33 reports at k / 22, the shapes of a 343,980-sample segment in the first three.
    std::vector<std::pair<std::string, int>> const expected = {
        {"3., apply_model mix shape: (2, 343980)", 0},
        {"buffers.z: 2, 2049, 336", 0},
        {"buffers.x: 4, 2048, 336", 0},
        {"Freq branch: normalized", 0},
        {"Time branch: normalized", 0},
        {"Time encoder 0", 1},
        {"Freq encoder 0", 2},
        {"Freq branch: applied frequency embedding", 2},
        {"Time encoder 1", 3},
        {"Freq encoder 1", 4},
        {"Time encoder 2", 5},
        {"Freq encoder 2", 6},
        {"Time encoder 3", 7},
        {"Freq encoder 3", 8},
        {"Time encoder 4", 9},
        {"Freq encoder 4", 10},
        {"Shared encoder 5", 11},
        {"Shared decoder 0", 12},
        {"Freq decoder 1", 13},
        {"Time decoder 1", 14},
        {"Freq decoder 2", 15},
        {"Time decoder 2", 16},
        {"Freq decoder 3", 17},
        {"Time decoder 3", 18},
        {"Freq decoder 4", 19},
        {"Time decoder 4", 20},
        {"Freq decoder 5", 21},
        {"Time decoder 5", 22},
        {"Mask + istft", 22},
        {"mix: 2, 343980", 22},
        {"mix: 2, 343980", 22},
        {"mix: 2, 343980", 22},
        {"mix: 2, 343980", 22},
    };
    // Must stop the test when the counts differ, because the loop indexes the expected list by the
    // position in the reports.
    ASSERT_EQ(reports.size(), expected.size());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].text, expected[i].first) << i;
        // The 22 steps are ten encoder levels, two shared layers and ten decoder levels. Reports
        // such as the frequency embedding do not advance the fraction. Few values of k / 22 are
        // exact in binary, so the comparison allows the few units in the last place that
        // EXPECT_FLOAT_EQ does.
        EXPECT_FLOAT_EQ(reports[i].fraction, static_cast<float>(expected[i].second) / 22.0f) << reports[i].text;
    }

    // Every deep sub-block left its LSTM state at zero for the next segment.
    float largest = 0;
    // The indices are the encoder (4 or 5), its sub-block, the LSTM layer and, innermost, the
    // direction. The layer's joined output has no direction, so it is looked at outside the inner
    // loop.
    for (int l = 0; l < 2; ++l)
        for (int d = 0; d < 2; ++d)
            for (int k = 0; k < 2; ++k) {
                for (int r = 0; r < 2; ++r)
                    largest = std::max({largest, b.lstm_dir_out[l][d][k][r].cwiseAbs().maxCoeff(),
                                        b.lstm_hidden[l][d][k][r].cwiseAbs().maxCoeff(),
                                        b.lstm_cell[l][d][k][r].cwiseAbs().maxCoeff()});
                largest = std::max(largest, b.lstm_out[l][d][k].cwiseAbs().maxCoeff());
            }
    // Exactly zero and not merely small: a remainder would become the starting state of the next
    // segment.
    EXPECT_EQ(largest, 0.0f);
}

// A later segment through the same buffers: the levels' intermediates come
// from the arena's buffers of the first, none made anew, and nothing of the
// first segment shows in its result (the same bits as through fresh buffers).
TEST(DemucsV3ForwardPass, ALaterSegmentTakesNoNewBufferAndKeepsNothingOfTheLast) {
    demucs::test::use_pool(3);
    demucs_v3_model const& model = generatedV3Model();
    Eigen::MatrixXf const mix = test::networkInput(test::referenceAudio());
    // Runs one segment through the given buffers and checks that every buffer borrowed from the
    // arena was given back. One still lent could not be used again by the next pass.
    auto pass = [&](demucs_v3_segment_buffers& b, demucs::stft_buffers& stft, Eigen::MatrixXf const& input) {
        b.mix = input;
        model_v3_inference(model, b, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
        EXPECT_EQ(b.arena.lent(), 0);
    };

    // The baseline: the same segment through buffers that have held nothing else.
    demucs_v3_segment_buffers fresh(2, 343980, 4);
    demucs::stft_buffers fresh_stft(fresh.padded_length);
    pass(fresh, fresh_stft, mix);

    demucs_v3_segment_buffers reused(2, 343980, 4);
    demucs::stft_buffers reused_stft(reused.padded_length);
    // The first segment is the same audio with its samples in reverse order and at half the level.
    // It differs from the second, so anything left over from it would change the result.
    pass(reused, reused_stft, mix.rowwise().reverse() * 0.5f);
    long const made = reused.arena.allocations();
    // Makes sure the counter moves at all. Otherwise the equality after the second pass would hold
    // for a pass that never used the arena.
    EXPECT_GT(made, 0);
    pass(reused, reused_stft, mix);
    EXPECT_EQ(reused.arena.allocations(), made);

    // Counts the samples that are not equal, with no tolerance. A NaN differs from itself, so it
    // would be counted too.
    Eigen::Tensor<float, 0> const differing = (reused.sources_out != fresh.sources_out).cast<float>().sum();
    EXPECT_EQ(differing(), 0.0f);
}

// The deep branch of encoder 4 alone: its LSTM state is zero again after it,
// and a second run on the same buffers gives the same result bit for bit.
TEST(DemucsV3DeepBranch, LeavesItsStateAtZeroAndRunsAgainTheSame) {
    demucs::test::use_pool(4);
    demucs_v3_model const& model = generatedV3Model();
    demucs_v3_segment_buffers b(2, 343980, 4);
    // The shape that encoder 4 has in the full pass, one by 768 channels by 336 frames. Filling it
    // with a fixed formula lets the branch run without the layers before it.
    Tensor3 y(1, 768, 336);
    for (long i = 0; i < y.size(); ++i)
        y.data()[i] = std::sin(0.01f * static_cast<float>(i)) + 0.25f * std::cos(0.37f * static_cast<float>(i % 97));
    // The branch works in place, so each run needs its own copy, and y stays as it was for the
    // last check.
    Tensor3 first = y, second = y;
    // The 0 selects encoder 4 and so the buffers under index 0, which are the ones checked next.
    // The 336 is the number of frames in y.
    apply_dconv_v3_encoder_4_5(model, first, 0, 336, b);
    float largest = 0;
    for (int d = 0; d < 2; ++d)
        for (int k = 0; k < 2; ++k) {
            for (int r = 0; r < 2; ++r)
                largest = std::max({largest, b.lstm_hidden[0][d][k][r].cwiseAbs().maxCoeff(),
                                    b.lstm_cell[0][d][k][r].cwiseAbs().maxCoeff(),
                                    b.lstm_dir_out[0][d][k][r].cwiseAbs().maxCoeff()});
            largest = std::max(largest, b.lstm_out[0][d][k].cwiseAbs().maxCoeff());
        }
    EXPECT_EQ(largest, 0.0f);
    // Uses b as the first run left it. State that was not cleared would enter here and make the
    // two results differ.
    apply_dconv_v3_encoder_4_5(model, second, 0, 336, b);
    Eigen::Tensor<float, 0> const diff = (first - second).abs().maximum();
    EXPECT_EQ(diff(), 0.0f);
    Eigen::Tensor<float, 0> const change = (first - y).abs().maximum();
    // A branch that did nothing would pass both checks above, so the result must also differ from
    // its input.
    EXPECT_GT(change(), 1e-3f) << "the branch adds something";
}

// The driver with the network on a second of stereo: one segment, its
// reports from 0 to 1 and its lines, finite sources of the input's length.
TEST(DemucsV3Driver, ASecondRunsOneSegmentFromZeroToOne) {
    demucs::test::use_pool(4);
    demucs_v3_model const& model = generatedV3Model();
    Eigen::MatrixXf const audio = test::networkInput(orvl::test::music(44100, 2, 44100));
    std::vector<Report> reports;
    // The driver draws its shift from std::rand. Seeding comes after the model and the audio are
    // ready, so nothing in their making can take a draw in between.
    std::srand(99);
    ::testing::internal::CaptureStdout();
    Eigen::Tensor<float, 3> const out =
        demucs_v3_inference(model, audio, [&](float f, std::string const& t) { reports.push_back({f, t}); });
    std::string const lines = ::testing::internal::GetCapturedStdout();
    std::srand(99);
    // Seeding again with the same number repeats the driver's first draw, so the test can work out
    // the offset. It lies between 0 and 22049, just under half a second.
    int const offset = std::rand() % 22050;
    // The chunk is the second of audio plus half a second, less the offset: 66,150 samples for
    // offset 0 and 44,101 for offset 22,049. Both are far below the 343,980 of a segment, so one
    // segment is enough.
    EXPECT_EQ(lines, "1., apply model w/ shift, offset: " + std::to_string(offset) +
                         "\n2., apply model w/ split, offset: 0, chunk shape: (2, " +
                         std::to_string(44100 + 22050 - offset) + ")\n");
    // The same 33 reports as one pass of the network makes, so a second segment would show as
    // more. The loops below need this count for their indices.
    ASSERT_EQ(reports.size(), 33u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(reports[i].fraction, 0.0f) << reports[i].text;
    EXPECT_EQ(reports[28].text, "Mask + istft");
    // The mask report and the four mix reports after it come when the last step is done, so they
    // all stand at 1.
    for (std::size_t i = 28; i < 33; ++i)
        EXPECT_EQ(reports[i].fraction, 1.0f) << reports[i].text;
    // The result has the input's 44,100 samples and not the longer chunk's, so the shift's padding
    // is gone again.
    ASSERT_EQ(out.dimensions(), (Eigen::array<long, 3>{4, 2, 44100}));
    // One flag for the 352,800 values, so that a bad result gives one failure and not thousands.
    bool finite = true;
    for (long i = 0; i < out.size(); ++i)
        finite = finite && std::isfinite(out.data()[i]);
    EXPECT_TRUE(finite);
    // Silence would pass as finite, so at least one sample must not be zero.
    Eigen::Tensor<float, 0> const largest = out.abs().maximum();
    EXPECT_GT(largest(), 0.0f);
}

// The generator writes every name with its shape, from its own table: each
// is accepted, so the model's 76 fields take exactly those 395 shapes.
TEST(DemucsV3Loader, EveryNameOfACompleteFileFitsItsField) {
    std::vector<orvl::test::DemucsTensor> const tensors = orvl::test::demucsV3Tensors();
    ASSERT_EQ(tensors.size(), 395u);
    orvl::test::DemucsBytes file(orvl::test::kDemucsV3Magic);
    long long values = 0;
    for (auto const& t : tensors) {
        // Every value written is 1, so a zero found after loading can only be one that no record
        // reached.
        file.tensor(t.name, t.dims, std::vector<float>(static_cast<std::size_t>(t.count()), 1.0f));
        values += t.count();
    }
    orvl::test::TempDir dir;
    std::string const path = (dir / "complete.bin").string();
    std::ofstream(path, std::ios::binary) << file.bytes();
    auto model = std::make_unique<demucs_v3_model>();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    bool const ok = load_demucs_v3_model(path, model.get());
    std::string const out = ::testing::internal::GetCapturedStdout();
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ok) << err;
    EXPECT_EQ(err, "load_demucs_v3_model: loading model\n");
    EXPECT_NE(out.find("Loaded model (395 tensors,"), std::string::npos) << out;

    // Every field is filled: no value the constructor's zero.
    demucs_v3_model const& m = *model;
    long seen = 0, zeros = 0;
    // Takes tensors, matrices and vectors alike, as it needs only their size and data. It adds to
    // both totals, so each field must be passed exactly once.
    auto count = [&](auto const& t) {
        seen += t.size();
        for (long i = 0; i < t.size(); ++i)
            zeros += t.data()[i] == 0.0f;
    };
    // The four levels that share arrays. In the encoders i is the layer number, while in the
    // decoder arrays it stands for decoder i + 2 and time decoder i + 1. The commas only join
    // several calls in one statement.
    for (int i = 0; i < 4; ++i) {
        count(m.encoder_conv_weight[i]), count(m.encoder_conv_bias[i]), count(m.encoder_rewrite_weight[i]);
        count(m.encoder_rewrite_bias[i]), count(m.tencoder_conv_weight[i]), count(m.tencoder_conv_bias[i]);
        count(m.tencoder_rewrite_weight[i]), count(m.tencoder_rewrite_bias[i]);
        // Here b is the branch, frequency or time, and j is the sub-block within its residual
        // branch.
        for (int b = 0; b < 2; ++b)
            for (int j = 0; j < 2; ++j) {
                count(m.dconv_conv1_weight[b][i][j]), count(m.dconv_conv1_bias[b][i][j]);
                count(m.dconv_norm1_weight[b][i][j]), count(m.dconv_norm1_bias[b][i][j]);
                count(m.dconv_conv2_weight[b][i][j]), count(m.dconv_conv2_bias[b][i][j]);
                count(m.dconv_norm2_weight[b][i][j]), count(m.dconv_norm2_bias[b][i][j]);
                count(m.dconv_scale[b][i][j]);
            }
        count(m.decoder_conv_tr_weight[i]), count(m.tdecoder_conv_tr_weight[i]), count(m.decoder_conv_tr_bias[i]);
        count(m.tdecoder_conv_tr_bias[i]), count(m.decoder_rewrite_weight[i]), count(m.tdecoder_rewrite_weight[i]);
        count(m.decoder_rewrite_bias[i]), count(m.tdecoder_rewrite_bias[i]);
    }
    // Level 4 of the time encoder has only a convolution, with no rewrite or residual branch. The
    // convolutions of encoders 4 and 5 are separate fields because one has four dimensions and the
    // other three.
    count(m.tencoder_4_conv_weight), count(m.tencoder_4_conv_bias), count(m.encoder_4_conv_weight);
    count(m.encoder_5_conv_weight);
    for (int l = 0; l < 2; ++l) {
        count(m.encoder_4_5_conv_bias[l]), count(m.encoder_4_5_norm1_weight[l]), count(m.encoder_4_5_norm1_bias[l]);
        count(m.encoder_4_5_rewrite_weight[l]), count(m.encoder_4_5_rewrite_bias[l]);
        count(m.encoder_4_5_norm2_weight[l]), count(m.encoder_4_5_norm2_bias[l]);
        for (int j = 0; j < 2; ++j) {
            count(m.deep_dconv_conv1_weight[l][j]), count(m.deep_dconv_conv1_bias[l][j]);
            count(m.deep_dconv_norm1_weight[l][j]), count(m.deep_dconv_norm1_bias[l][j]);
            // Each sub-block has an LSTM of two layers, k, with two directions, d, and each of
            // these has its own weights and biases.
            for (int k = 0; k < 2; ++k)
                for (int d = 0; d < 2; ++d) {
                    count(m.deep_lstm_weight_ih[l][j][k][d]), count(m.deep_lstm_bias_ih[l][j][k][d]);
                    count(m.deep_lstm_weight_hh[l][j][k][d]), count(m.deep_lstm_bias_hh[l][j][k][d]);
                }
            count(m.deep_lstm_linear_weight[l][j]), count(m.deep_lstm_linear_bias[l][j]);
            count(m.deep_attn_content_weight[l][j]), count(m.deep_attn_content_bias[l][j]);
            count(m.deep_attn_query_weight[l][j]), count(m.deep_attn_query_bias[l][j]);
            count(m.deep_attn_key_weight[l][j]), count(m.deep_attn_key_bias[l][j]);
            count(m.deep_attn_query_decay_weight[l][j]), count(m.deep_attn_query_decay_bias[l][j]);
            count(m.deep_attn_proj_weight[l][j]), count(m.deep_attn_proj_bias[l][j]);
            count(m.deep_dconv_conv2_weight[l][j]), count(m.deep_dconv_conv2_bias[l][j]);
            count(m.deep_dconv_norm2_weight[l][j]), count(m.deep_dconv_norm2_bias[l][j]);
            count(m.deep_dconv_scale[l][j]);
        }
    }
    // Decoders 0 and 1 keep their weights apart for the same reason as encoders 4 and 5, but their
    // biases and norms share arrays, counted in the loop below.
    count(m.decoder_0_conv_tr_weight), count(m.decoder_1_conv_tr_weight), count(m.decoder_0_rewrite_weight);
    count(m.decoder_1_rewrite_weight);
    for (int i = 0; i < 2; ++i) {
        count(m.decoder_0_1_conv_tr_bias[i]), count(m.decoder_0_1_norm2_weight[i]), count(m.decoder_0_1_norm2_bias[i]);
        count(m.decoder_0_1_rewrite_bias[i]), count(m.decoder_0_1_norm1_weight[i]);
        count(m.decoder_0_1_norm1_bias[i]);
    }
    count(m.tdecoder_0_conv_tr_weight), count(m.tdecoder_0_conv_tr_bias), count(m.tdecoder_0_norm2_weight);
    count(m.tdecoder_0_norm2_bias), count(m.freq_emb_weight);
    // The sizes of the listed fields must add up to the values in the file. A field left out of
    // the list or counted twice breaks the sum, so a new field in the model has to be added above
    // as well.
    EXPECT_EQ(seen, values);
    // Together with the sum above, this shows that the records reached every element and that no
    // two of them went to the same field.
    EXPECT_EQ(zeros, 0);
}

TEST(DemucsV3ModelFile, TheGeneratorIsPinned) {
    std::string const bytes = orvl::test::demucsV3ModelBytes(1);
    // The size is compared first, as a changed layout shows there. The hash also catches changed
    // values in a file of the same size.
    EXPECT_EQ(bytes.size(), 167294435u);
    EXPECT_EQ(orvl::test::sha256Hex(bytes), orvl::test::kDemucsV3Sha256) << "a new generator needs a new pin";
}

}  // namespace
}  // namespace demucs_v3
