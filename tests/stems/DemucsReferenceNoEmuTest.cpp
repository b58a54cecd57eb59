// The forward pass against the NumPy reference of the network, stage by
// stage on one segment of the generated model, so a fault names its layer;
// and the pass's reports. Each run of the whole network is one test.

#include <gtest/gtest.h>

#include <cstdio>

#include "DemucsReference.h"
#include "stems/DemucsForward.h"
#include "stems/kernels/PoolProbe.h"

namespace demucs {
namespace {

using Tensor3 = Eigen::Tensor<float, 3>;

// Whole passes of the network run here over 343,980-sample segments, checked for values and
// reports against the reference, for silence in giving silence out, and for clean reuse of
// buffers. Each test sets up the pool, builds the segment buffers, sizes the STFT buffers from
// their padded_length, fills the mix and calls model_inference. The pass leaves its intermediate
// stages and sources in those same buffers, where the checks read them. The weights are one const
// model shared by the whole process.
constexpr double kTolerance = 1e-3;  // of each stage's RMS

// One call of the progress callback, kept in order of arrival so that texts and fractions can be
// compared once the pass is over.
struct Report {
    float fraction;
    std::string text;
};

TEST(DemucsForwardPass, EveryStageMatchesTheReference) {
    test::use_pool(4);
    demucs_model const& model = test::generatedModel();
    Eigen::MatrixXf const mix = test::networkInput(test::referenceAudio());
    test::RefStages const ref = test::referenceRun("segment", mix);
    // referenceRun returns an empty map after recording its own failure, so the test ends here
    // rather than run a pass with nothing to compare.
    ASSERT_FALSE(ref.empty());

    // The segment buffers come first, because their padded_length sizes the STFT buffers.
    demucs_segment_buffers b(343980, 4);
    stft_buffers stft(b.padded_length);
    b.mix = mix;
    std::vector<Report> reports;
    model_inference(model, b, stft, [&](float f, std::string const& t) { reports.push_back({f, t}); }, 0.0f, 1.0f);

    // Each stage with its shape (the layers' shape table for a 343,980-sample segment).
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
        {"freq_transformed", b.freq_3_wide, {1, 512, 2688}},  // the tokens of (512, 8, 336)
        {"time_transformed", b.time_3_wide, {1, 512, 1344}},
        {"freq_bottleneck", b.freq_3, {384, 8, 336}},
        {"time_bottleneck", b.time_3, {1, 384, 1344}},
        {"freq_dec_0", b.freq_2, {192, 32, 336}},
        {"time_dec_0", b.time_2, {1, 192, 5375}},
        {"freq_dec_1", b.freq_1, {96, 128, 336}},
        {"time_dec_1", b.time_1, {1, 96, 21499}},
        {"freq_dec_2", b.freq_0, {48, 512, 336}},
        {"time_dec_2", b.time_0, {1, 48, 85995}},
        {"freq_dec_3", b.freq_out, {16, 2048, 336}},
        {"time_dec_3", b.time_out, {1, 8, 343980}},
        {"sources", b.sources_out, {4, 2, 343980}},
    };
    // A fatal assertion inside this helper ends only the helper, so the report checks below still
    // run when a stage is missing or has the wrong size.
    test::expectStagesMatch(ref, stages, kTolerance);

    // 29 reports of the pass and 13 of the transformer, the fractions never falling.
    std::vector<std::pair<std::string, int>> expected = {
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
        {"Freq channels upsampled", 8},
        {"Time channels upsampled", 8},
        {"Applying crosstransformer", 8},
        {"Freq (crosstransformer): norm + pos_embed", 8},
        {"Time (crosstransformer): norm + pos_embed", 8},
    };
    // Layers alternate frequency then time and take steps 9 to 18: k = 4 gives 17 and 18, where
    // the next texts go on.
    for (int k = 0; k < 5; ++k) {
        expected.push_back({"Freq (crosstransformer): layer " + std::to_string(k), 9 + 2 * k});
        expected.push_back({"Time (crosstransformer): layer " + std::to_string(k), 10 + 2 * k});
    }
    // Each number is a count of finished steps out of 26: 8 encoders, 10 transformer layers and 8
    // decoders. Texts that finish no step repeat the number before them, so the last three all
    // arrive at 26/26.
    for (auto const& [text, k] : std::vector<std::pair<std::string, int>>{
             {"Crosstransformer finished", 18}, {"Freq channels downsampled", 18}, {"Time channels downsampled", 18},
             {"Freq: decoder 0", 19}, {"Time: decoder 0", 20}, {"Freq: decoder 1", 21}, {"Time: decoder 1", 22},
             {"Freq: decoder 2", 23}, {"Time: decoder 2", 24}, {"Freq: decoder 3", 25}, {"Time: decoder 3", 26},
             {"Mask + istft", 26}, {"mix", 26}})
        expected.push_back({text, k});
    // Fatal, because the loop indexes expected by the reports' count: 19 listed texts, 10 layers
    // and 13 closing ones make 42.
    ASSERT_EQ(reports.size(), 42u);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        EXPECT_EQ(reports[i].text, expected[i].first) << i;
        EXPECT_FLOAT_EQ(reports[i].fraction, static_cast<float>(expected[i].second) / 26.0f) << reports[i].text;
        if (i > 0) {
            // Unlike the float comparison above, this allows no rounding slack: a fraction even
            // one bit below its predecessor fails.
            EXPECT_GE(reports[i].fraction, reports[i - 1].fraction) << reports[i].text;
        }
    }
}

TEST(DemucsForwardPass, AZeroMixGivesZeroSources) {
    test::use_pool(4);
    demucs_segment_buffers b(343980, 4);
    stft_buffers stft(b.padded_length);
    b.mix.setZero();
    // The output starts at 7, so the zeros found below must have been written by the pass; a pass
    // that left it alone would fail.
    b.sources_out.setConstant(7.0f);
    model_inference(test::generatedModel(), b, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
    Eigen::Tensor<float, 0> const largest = b.sources_out.abs().maximum();
    EXPECT_EQ(largest(), 0.0f);
}

// A later segment through the same buffers: its intermediates come from the
// arena's buffers of the first, none made anew, and nothing of the first
// segment shows in its result (the same bits as through fresh buffers).
TEST(DemucsForwardPass, ALaterSegmentTakesNoNewBufferAndKeepsNothingOfTheLast) {
    test::use_pool(3);
    demucs_model const& model = test::generatedModel();
    Eigen::MatrixXf const mix = test::networkInput(test::referenceAudio());
    // Runs one segment through the given buffers. The arena must have nothing lent out afterwards,
    // since a buffer still on loan could not serve the next segment.
    auto pass = [&](demucs_segment_buffers& b, stft_buffers& stft, Eigen::MatrixXf const& input) {
        b.mix = input;
        model_inference(model, b, stft, [](float, std::string const&) {}, 0.0f, 1.0f);
        EXPECT_EQ(b.arena.lent(), 0);
    };

    demucs_segment_buffers fresh(343980, 4);
    stft_buffers fresh_stft(fresh.padded_length);
    pass(fresh, fresh_stft, mix);

    demucs_segment_buffers reused(343980, 4);
    stft_buffers reused_stft(reused.padded_length);
    // The first segment is the mix reversed in time and halved, so values left over from it would
    // differ from those the second segment should produce.
    pass(reused, reused_stft, mix.rowwise().reverse() * 0.5f);
    long const made = reused.arena.allocations();
    // Without this, an arena that never allocated would pass the equality below as 0 == 0.
    EXPECT_GT(made, 0);
    pass(reused, reused_stft, mix);
    EXPECT_EQ(reused.arena.allocations(), made);

    // Each unequal pair of samples counts 1, so the sum is 0 only when all agree exactly. A NaN is
    // unequal even to itself and would count too.
    Eigen::Tensor<float, 0> const differing = (reused.sources_out != fresh.sources_out).cast<float>().sum();
    EXPECT_EQ(differing(), 0.0f);
}

}  // namespace
}  // namespace demucs
