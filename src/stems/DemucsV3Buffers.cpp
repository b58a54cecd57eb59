/*
 * Sizes all tensors of a segment's pass and fills the few that need contents from the start. The
 * lengths are derived from the segment length first, then the tensors from those lengths, then the
 * LSTM state is zeroed and the attention's distance tables are computed in the body.
 */
#include "stems/DemucsV3Buffers.h"

#include <cmath>
#include <cstdlib>

namespace demucs_v3 {

// Members are initialised in the order of their declaration, so spec_frames has to stay declared
// before the paddings, and the lengths before the tensors that use them. For s = 343980, 1536 +
// 343980 + 1620 = 347136 = padded_length.
demucs_v3_segment_buffers::demucs_v3_segment_buffers(int nb_channels, int s, int nb_sources)
    : segment_length(s),
      spec_frames(static_cast<int>(std::ceil(static_cast<float>(s) * (1.0f / 1024.0f)))),
      pad_left(1536),
      pad_right(spec_frames * 1024 - s + 1536),
      padded_length(spec_frames * 1024 + 3072),
      stft_frames(s / 1024 + 1),
      stft_bins(2049),
      mix(nb_channels, s),
      sources_out(nb_sources, nb_channels, s),
      mix_padded(nb_channels, padded_length),
      z(nb_channels, stft_bins, stft_frames),
      x(2 * nb_channels, 2048, stft_frames),
      freq_out(2 * nb_channels * nb_sources, 2048, stft_frames),
      freq_0(48, 512, 336),
      freq_1(96, 128, 336),
      freq_2(192, 32, 336),
      freq_3(384, 8, 336),
      freq_4(768, 1, 336),
      shared_5(1, 1536, 168),
      time_in(1, nb_channels, s),
      time_out(1, nb_channels * nb_sources, s),
      time_0(1, 48, 85995),
      time_1(1, 96, 21499),
      time_2(1, 192, 5375),
      time_3(1, 384, 1344),
      time_4(1, 768, 336),
      freq_skip_0(48, 512, 336),
      freq_skip_1(96, 128, 336),
      freq_skip_2(192, 32, 336),
      freq_skip_3(384, 8, 336),
      freq_skip_4(768, 1, 336),
      time_skip_0(1, 48, 85995),
      time_skip_1(1, 96, 21499),
      time_skip_2(1, 192, 5375),
      time_skip_3(1, 384, 1344),
      attn_offsets(336),
      attn_offset_diff(336, 336),
      attn_decay_rates(4),
      attn_decay_kernel(4, 336) {
    for (int l = 0; l < 2; ++l) {
        long const h = l == 0 ? 192 : 384, t = l == 0 ? 336 : 168;
        for (int d = 0; d < 2; ++d)
            for (int k = 0; k < 2; ++k) {
                // Zero is required here, not just a size: the first LSTM pass starts from this
                // state.
                for (int r = 0; r < 2; ++r) {
                    lstm_dir_out[l][d][k][r] = Eigen::MatrixXf::Zero(t, h);
                    lstm_hidden[l][d][k][r] = Eigen::MatrixXf::Zero(h, 1);
                    lstm_cell[l][d][k][r] = Eigen::MatrixXf::Zero(h, 1);
                }
                lstm_out[l][d][k] = Eigen::MatrixXf::Zero(t, 2 * h);
            }
    }
    for (int i = 0; i < 336; ++i) {
        attn_offsets(i) = i;
        for (int j = 0; j < 336; ++j)
            attn_offset_diff(i, j) = i - j;
    }
    for (int f = 0; f < 4; ++f)
        attn_decay_rates(f) = static_cast<float>(f + 1);
    // Row 0 of attn_offset_diff holds 0 - d, so its absolute value is the distance, and the table
    // has to be filled first. For f = 2 and d = 10 the entry is -3 * 10 * 0.5 = -15.
    for (int f = 0; f < 4; ++f)
        for (int d = 0; d < 336; ++d)
            attn_decay_kernel(f, d) =
                -attn_decay_rates(f) * static_cast<float>(std::abs(attn_offset_diff(0, d))) * 0.5f;
}

}  // namespace demucs_v3
