/*
 * Runs one segment of stereo audio through the separation network and writes a stereo signal per
 * source. The mix goes two ways, as a spectrogram and as samples; both are normalised, taken
 * through four encoders, joined in the cross-transformer and brought back through four decoders
 * that also read saved encoder outputs. A source is the inverse transform of its spectrogram plus
 * its time output, with the normalisation undone. demucs_segment_buffers holds the state between
 * steps, and several of its buffers are written twice, so the order in model_inference matters.
 */
#include "stems/DemucsForward.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "stems/DemucsLayers.h"
#include "stems/DemucsNorms.h"
#include "stems/DemucsTransformer.h"
#include "stems/kernels/Conv1d.h"
#include "stems/kernels/Permute.h"
#include "stems/kernels/ShapeCheck.h"
#include "stems/kernels/ThreadPool.h"

namespace demucs {

namespace {

using Tensor3 = Eigen::Tensor<float, 3>;

Tensor3 reshaped(Tensor3 const& t, long a, long b, long c) {
    return t.reshape(Eigen::array<long, 3>{a, b, c});
}

// dst = the values of x read as (a, b, c), dst's storage kept when the size is the same.
void assign_reshaped(Tensor3& dst, scratch3 const& x, long a, long b, long c) {
    // The memcpy below moves x.size() floats into a buffer of a * b * c, so the two must agree.
    check_shape(a * b * c == x.size(), "assign_reshaped: size");
    dst.resize(a, b, c);
    if (x.size() > 0)
        std::memcpy(dst.data(), x.data(), sizeof(float) * static_cast<std::size_t>(x.size()));
}

}  // namespace

// The fixed sizes fit s = 343980: each time level is a quarter of the one above, rounded up
// (85995, 21499, 5375, 1344), and there are 343980 / 1024 + 1 = 336 frames. pad_right is then
// 344064 - 343980 + 1536 = 1620, and 1536 + 343980 + 1620 gives padded_length, 347136. Members are
// initialised in declaration order, so spec_frames has to be declared before pad_right and
// padded_length, which read it.
demucs_segment_buffers::demucs_segment_buffers(int s, int sources)
    : segment_length(s),
      spec_frames(static_cast<int>(std::ceil(static_cast<float>(s) * (1.0f / 1024.0f)))),
      pad_left(1536),
      pad_right(spec_frames * 1024 - s + 1536),
      padded_length(spec_frames * 1024 + 3072),
      stft_frames(s / 1024 + 1),
      stft_bins(2049),
      mix(2, s),
      sources_out(sources, 2, s),
      mix_padded(2, padded_length),
      z(2, stft_bins, stft_frames),
      x(4, 2048, stft_frames),
      freq_out(4 * sources, 2048, stft_frames),
      freq_0(48, 512, 336),
      freq_1(96, 128, 336),
      freq_2(192, 32, 336),
      freq_3(384, 8, 336),
      freq_3_wide(512, 8, 336),
      time_in(1, 2, s),
      time_out(1, 2 * sources, s),
      time_0(1, 48, 85995),
      time_1(1, 96, 21499),
      time_2(1, 192, 5375),
      time_3(1, 384, 1344),
      time_3_wide(1, 512, 1344),
      freq_skip_0(48, 512, 336),
      freq_skip_1(96, 128, 336),
      freq_skip_2(192, 32, 336),
      freq_skip_3(384, 8, 336),
      time_skip_0(1, 48, 85995),
      time_skip_1(1, 96, 21499),
      time_skip_2(1, 192, 5375),
      time_skip_3(1, 384, 1344) {}

// z receives a copy of the frames from the third one on, so stft can be reused later for the
// inverse transforms. model_inference matches the two skipped frames by writing its output at t +
// 2.
void segment_spectrogram(Eigen::MatrixXf const& mix, Eigen::MatrixXf& mix_padded, int pad_left, int pad_right,
                         stft_buffers& stft, Eigen::Tensor<std::complex<float>, 3>& z) {
    mirror_pad(mix_padded, mix, pad_left, pad_right);
    stft.signal = mix_padded;
    demucs::stft(stft);
    Eigen::array<long, 3> const offsets{0, 0, 2};
    Eigen::array<long, 3> const extents{2, z.dimension(1), z.dimension(2)};
    z = stft.spectrogram.slice(offsets, extents);
}

// Channel c of z becomes channels 2c (real) and 2c + 1 (imaginary) of x. x has 2048 bins against
// z's 2049, so the highest bin is dropped.
void spectrogram_channels(Eigen::Tensor<std::complex<float>, 3> const& z, Eigen::Tensor<float, 3>& x) {
    ThreadPool::get().run_balanced(static_cast<int>(x.dimension(2)), [&](int t0, int t1) {
        for (long t = t0; t < t1; ++t)
            for (long f = 0; f < x.dimension(1); ++f)
                for (int c = 0; c < 2; ++c) {
                    std::complex<float> const v = z(c, f, t);
                    x(2 * c, f, t) = v.real();
                    x(2 * c + 1, f, t) = v.imag();
                }
    });
}

// One mean and one deviation cover all channels together; the caller keeps them to undo the
// scaling after the decoders.
void normalise_input(Tensor3& x, float& mean, float& deviation) {
    Eigen::Tensor<float, 0> const sum = x.sum();
    mean = sum() / static_cast<float>(x.size());
    deviation = std::sqrt(calculate_variance(x, mean));
    // The small term keeps silent input from dividing by zero: it comes out as zeros. deviation is
    // handed back without it.
    x = (x - x.constant(mean)) / x.constant(deviation + 1e-5f);
}

// The loop bounds are the bins and channels of freq_0, so this fits the output of encoder 0 and no
// other level.
void add_frequency_embedding(Tensor3& freq, Eigen::MatrixXf const& embedding) {
    ThreadPool::get().run_balanced(static_cast<int>(freq.dimension(2)), [&](int t0, int t1) {
        for (long t = t0; t < t1; ++t)
            for (long f = 0; f < 512; ++f)
                for (long c = 0; c < 48; ++c)
                    freq(c, f, t) += 2.0f * embedding(f, c);
    });
}

// Mirrors with the edge sample repeated: a b c d with left 2 and right 1 becomes b a a b c d d.
// dst must already have left + m + right columns, and neither pad may exceed m.
void mirror_pad(Eigen::MatrixXf& dst, Eigen::MatrixXf const& src, int left, int right) {
    long const m = src.cols();
    dst.middleCols(left, m) = src;
    for (int j = 0; j < left; ++j)
        dst.col(left - 1 - j) = src.col(j);
    for (int j = 0; j < right; ++j)
        dst.col(left + m + j) = src.col(m - 1 - j);
}

// Reads b.mix and leaves the result in b.sources_out; the contents of stft are overwritten. report
// is called without a test, so it must hold a function.
void model_inference(demucs_model const& model, demucs_segment_buffers& b, stft_buffers& stft,
                     std::function<void(float, std::string const&)> report, float offset, float span) {
    // Nothing large is allocated, freed or handed back to the system inside
    // the pass: every layer's intermediates live in the segment's arena.
    auto progress = [&report](float fraction, std::string const& stage) { report(fraction, stage); };
    // The 26 steps are 8 encoders, 10 for the transformer and 8 decoders. With offset 0.5 and span
    // 0.26, step 8 reports 0.58.
    auto at = [&](int k) { return offset + (span * static_cast<float>(k)) / 26.0f; };
    std::ostringstream text;
    auto report_text = [&](float fraction) {
        progress(fraction, text.str());
        text.str("");
    };

    text << "3., apply_model mix shape: (" << b.mix.rows() << ", " << b.mix.cols() << ")";
    report_text(offset);

    segment_spectrogram(b.mix, b.mix_padded, b.pad_left, b.pad_right, stft, b.z);
    long const frames = b.stft_frames;
    text << "buffers.z: " << b.z.dimension(0) << ", " << b.z.dimension(1) << ", " << b.z.dimension(2);
    report_text(offset);

    spectrogram_channels(b.z, b.x);
    text << "buffers.x: " << b.x.dimension(0) << ", " << b.x.dimension(1) << ", " << b.x.dimension(2);
    report_text(offset);

    long const s_len = b.segment_length;
    for (long t = 0; t < s_len; ++t)
        for (int c = 0; c < 2; ++c)
            b.time_in(0, c, t) = b.mix(c, t);

    // The branches are normalised separately, so each pair has to be applied to its own branch's
    // output at the end.
    float mean_f = 0, dev_f = 0, mean_t = 0, dev_t = 0;
    normalise_input(b.x, mean_f, dev_f);
    progress(offset, "Freq branch: normalized");
    normalise_input(b.time_in, mean_t, dev_t);
    progress(offset, "Time branch: normalized");

    apply_time_encoder(model, 0, cview(b.time_in), b.time_0, b.arena);
    progress(at(1), "Time encoder 0");
    apply_freq_encoder(model, 0, cview(b.x), b.freq_0, b.arena);
    progress(at(2), "Freq encoder 0");

    // The learned frequency embedding, twice, added to every frame.
    add_frequency_embedding(b.freq_0, model.freq_emb_weight);
    // The skips are copies because the decoders write into freq_0 to freq_2 and time_0 to time_2
    // before the matching skip is read. This one is taken after the embedding, so decoder 3 sees
    // it too.
    copy3(b.freq_skip_0, b.freq_0);
    copy3(b.time_skip_0, b.time_0);
    progress(at(2), "Freq branch: applied frequency embedding");

    apply_time_encoder(model, 1, cview(b.time_0), b.time_1, b.arena);
    progress(at(3), "Time encoder 1");
    apply_freq_encoder(model, 1, cview(b.freq_0), b.freq_1, b.arena);
    progress(at(4), "Freq encoder 1");
    copy3(b.freq_skip_1, b.freq_1);
    copy3(b.time_skip_1, b.time_1);
    apply_time_encoder(model, 2, cview(b.time_1), b.time_2, b.arena);
    progress(at(5), "Time encoder 2");
    apply_freq_encoder(model, 2, cview(b.freq_1), b.freq_2, b.arena);
    progress(at(6), "Freq encoder 2");
    copy3(b.freq_skip_2, b.freq_2);
    copy3(b.time_skip_2, b.time_2);
    apply_time_encoder(model, 3, cview(b.time_2), b.time_3, b.arena);
    progress(at(7), "Time encoder 3");
    apply_freq_encoder(model, 3, cview(b.freq_2), b.freq_3, b.arena);
    progress(at(8), "Freq encoder 3");
    // The transformer section rewrites freq_3 and time_3, so this level is saved first.
    copy3(b.freq_skip_3, b.freq_3);
    copy3(b.time_skip_3, b.time_3);

    long const tokens = b.freq_3.dimension(1) * b.freq_3.dimension(2);
    if (model.four_sources) {
        // The cast is unchecked: four_sources may be true only when crosstransformer really points
        // to this type.
        auto const& t = static_cast<demucs_crosstransformer_4s const&>(*model.crosstransformer);
        // The same memory is read as one row of 384 channels by 8 * 336 = 2688 tokens; channels
        // are the fastest dimension, so no value moves. The 1-tap convolution mixes channels only,
        // and its (1, 512, 2688) result is read back as (512, 8, 336).
        assign_reshaped(b.freq_3_wide,
                        conv1d<384, 512, 1, 1, 0, 1>(b.arena, CView3(b.freq_3.data(), 1, 384, tokens),
                                                     t.channel_upsampler_weight, t.channel_upsampler_bias),
                        512, b.freq_3.dimension(1), b.freq_3.dimension(2));
        progress(at(8), "Freq channels upsampled");
        {
            scratch3 const u = conv1d<384, 512, 1, 1, 0, 1>(b.arena, cview(b.time_3), t.channel_upsampler_t_weight,
                                                            t.channel_upsampler_t_bias);
            assign_reshaped(b.time_3_wide, u, u.dimension(0), u.dimension(1), u.dimension(2));
        }
        progress(at(8), "Time channels upsampled");
        apply_crosstransformer(model, b.freq_3_wide, b.time_3_wide, report, offset, span, b.arena);
        progress(at(18), "Crosstransformer finished");
        assign_reshaped(b.freq_3,
                        conv1d<512, 384, 1, 1, 0, 0>(b.arena, cview(b.freq_3_wide), t.channel_downsampler_weight,
                                                     t.channel_downsampler_bias),
                        384, b.freq_skip_3.dimension(1), b.freq_skip_3.dimension(2));
        progress(at(18), "Freq channels downsampled");
        {
            scratch3 const d = conv1d<512, 384, 1, 1, 0, 0>(b.arena, cview(b.time_3_wide), t.channel_downsampler_t_weight,
                                                            t.channel_downsampler_t_bias);
            assign_reshaped(b.time_3, d, d.dimension(0), d.dimension(1), d.dimension(2));
        }
        progress(at(18), "Time channels downsampled");
    } else {
        long const rows = b.freq_3.dimension(1), cols = b.freq_3.dimension(2);
        apply_crosstransformer(model, b.freq_3, b.time_3, report, offset, span);
        // A reshape only relabels dimensions, so the permute has to bring the second dimension to
        // the front first. rows and cols come from before the transformer call.
        b.freq_3 = reshaped(permute3(b.freq_3, {1, 0, 2}), 384, rows, cols);
        progress(at(18), "Crosstransformer finished");
    }

    // Decoder 0 pairs with encoder 3, and so on to decoder 3 with encoder 0; each output is the
    // next one's input.
    apply_freq_decoder(model, 0, cview(b.freq_3), b.freq_2, cview(b.freq_skip_3), b.arena);
    progress(at(19), "Freq: decoder 0");
    apply_time_decoder(model, 0, cview(b.time_3), b.time_2, cview(b.time_skip_3), b.arena);
    progress(at(20), "Time: decoder 0");
    apply_freq_decoder(model, 1, cview(b.freq_2), b.freq_1, cview(b.freq_skip_2), b.arena);
    progress(at(21), "Freq: decoder 1");
    apply_time_decoder(model, 1, cview(b.time_2), b.time_1, cview(b.time_skip_2), b.arena);
    progress(at(22), "Time: decoder 1");
    apply_freq_decoder(model, 2, cview(b.freq_1), b.freq_0, cview(b.freq_skip_1), b.arena);
    progress(at(23), "Freq: decoder 2");
    apply_time_decoder(model, 2, cview(b.time_1), b.time_0, cview(b.time_skip_1), b.arena);
    progress(at(24), "Time: decoder 2");
    apply_freq_decoder(model, 3, cview(b.freq_0), b.freq_out, cview(b.freq_skip_0), b.arena);
    progress(at(25), "Freq: decoder 3");
    apply_time_decoder(model, 3, cview(b.time_0), b.time_out, cview(b.time_skip_0), b.arena);
    progress(at(26), "Time: decoder 3");

    progress(offset + span, "Mask + istft");
    // One source at a time through the segment's own transform buffers, each
    // step cut over the pool: frames, then samples.
    int const sources = static_cast<int>(b.sources_out.dimension(0));
    long const bins = b.freq_out.dimension(1);
    ThreadPool& pool = ThreadPool::get();
    for (int s = 0; s < sources; ++s) {
        // Frames 0 and 1, frames past the last one written and bin 2048 are not set below, and
        // must be zero rather than left from the previous source.
        stft.spectrogram.setZero();
        // Each source owns four channels of freq_out: source 1, channel 1 reads 6 for the real
        // part and 7 for the imaginary one. mean_f is added to both because normalise_input took
        // one mean over both.
        pool.run_balanced(static_cast<int>(frames), [&](int t0, int t1) {
            for (long t = t0; t < t1; ++t)
                for (long f = 0; f < bins; ++f)
                    for (int c = 0; c < 2; ++c)
                        stft.spectrogram(c, f, t + 2) =
                            std::complex<float>(b.freq_out(4 * s + 2 * c, f, t) * dev_f + mean_f,
                                                b.freq_out(4 * s + 2 * c + 1, f, t) * dev_f + mean_f);
        });
        demucs::istft(stft);
        // Blocks of 4096 samples, rounded up: 343980 samples give 84 blocks, and std::min ends the
        // last one at 343980 instead of 344064.
        pool.run_balanced(static_cast<int>((s_len + 4095) / 4096), [&](int p0, int p1) {
            // Adding pad_left skips the mirrored samples in front, which lines the transform up
            // with the time output. Source 1, channel 1 reads time_out channel 3.
            for (long t = 4096L * p0, end = std::min(s_len, 4096L * p1); t < end; ++t)
                for (int c = 0; c < 2; ++c)
                    b.sources_out(s, c, t) =
                        (b.time_out(0, 2 * s + c, t) * dev_t + mean_t) + stft.signal(c, t + b.pad_left);
        });
    }
    progress(offset + span, "mix");
}

}  // namespace demucs
