/*
 * Takes the segment in b.mix through the whole network and leaves the separated sources in
 * b.sources_out. The mix is split into a spectrogram and a waveform, each normalised on its own;
 * both run through their encoders, meet at the deepest levels and return through decoders fed with
 * the saved skip tensors. For each source the spectrogram is turned back into a signal and the
 * time branch's output is added. The steps share the tensors of b, so their order is fixed.
 */
#include "stems/DemucsV3Forward.h"

#include <cmath>
#include <sstream>

#include "stems/DemucsForward.h"
#include "stems/DemucsV3Layers.h"

namespace demucs_v3 {

using Tensor3 = Eigen::Tensor<float, 3>;

void model_v3_inference(demucs_v3_model const& model, demucs_v3_segment_buffers& b, demucs::stft_buffers& stft,
                        std::function<void(float, std::string const&)> progress, float base, float span) {
    // The progress after step k of 22: with base = 0 and span = 1, step 11 reports 0.5 and step 22
    // reports base + span.
    auto at = [&](int k) { return (span * static_cast<float>(k)) / 22.0f + base; };
    std::ostringstream text;
    // Empties text after sending it, otherwise the next message would begin with this one.
    auto report_text = [&](float fraction) {
        progress(fraction, text.str());
        text.str("");
    };

    text << "3., apply_model mix shape: (" << b.mix.rows() << ", " << b.mix.cols() << ")";
    report_text(base);

    demucs::segment_spectrogram(b.mix, b.mix_padded, b.pad_left, b.pad_right, stft, b.z);
    long const frames = b.stft_frames;
    text << "buffers.z: " << b.z.dimension(0) << ", " << b.z.dimension(1) << ", " << b.z.dimension(2);
    report_text(base);

    demucs::spectrogram_channels(b.z, b.x);
    text << "buffers.x: " << b.x.dimension(0) << ", " << b.x.dimension(1) << ", " << b.x.dimension(2);
    report_text(base);

    // Kept until the end, where each branch's output is scaled back with its own mean and
    // deviation.
    float mean_f = 0, std_f = 0, mean_t = 0, std_t = 0;
    demucs::normalise_input(b.x, mean_f, std_f);
    long const s_len = b.segment_length;
    for (long t = 0; t < s_len; ++t)
        for (int c = 0; c < 2; ++c)
            b.time_in(0, c, t) = b.mix(c, t);
    progress(base, "Freq branch: normalized");
    demucs::normalise_input(b.time_in, mean_t, std_t);
    progress(base, "Time branch: normalized");

    apply_time_encoder_v3(model, 0, b.time_in, b.time_0, b.arena);
    progress(at(1), "Time encoder 0");
    apply_freq_encoder_v3(model, 0, b.x, b.freq_0, b.arena);
    progress(at(2), "Freq encoder 0");
    // The learned frequency embedding, twice, added to every frame.
    demucs::add_frequency_embedding(b.freq_0, model.freq_emb_weight);
    // Copies, because the decoders later write their results into freq_0 and time_0. Taken after
    // the embedding was added, so the frequency skip contains it.
    b.freq_skip_0 = b.freq_0;
    b.time_skip_0 = b.time_0;
    progress(at(2), "Freq branch: applied frequency embedding");

    apply_time_encoder_v3(model, 1, b.time_0, b.time_1, b.arena);
    progress(at(3), "Time encoder 1");
    apply_freq_encoder_v3(model, 1, b.freq_0, b.freq_1, b.arena);
    b.freq_skip_1 = b.freq_1;
    b.time_skip_1 = b.time_1;
    progress(at(4), "Freq encoder 1");
    apply_time_encoder_v3(model, 2, b.time_1, b.time_2, b.arena);
    progress(at(5), "Time encoder 2");
    apply_freq_encoder_v3(model, 2, b.freq_1, b.freq_2, b.arena);
    b.freq_skip_2 = b.freq_2;
    b.time_skip_2 = b.time_2;
    progress(at(6), "Freq encoder 2");
    apply_time_encoder_v3(model, 3, b.time_2, b.time_3, b.arena);
    progress(at(7), "Time encoder 3");
    apply_freq_encoder_v3(model, 3, b.freq_2, b.freq_3, b.arena);
    b.freq_skip_3 = b.freq_3;
    b.time_skip_3 = b.time_3;
    progress(at(8), "Freq encoder 3");

    apply_time_encoder_4(model, b.time_3, b.time_4);
    progress(at(9), "Time encoder 4");
    // Takes time_4 as well, so the time encoder has to run before it; from here to the shared
    // decoder there is one common path.
    apply_freq_encoder_4(model, b.freq_3, b.time_4, b.freq_4, b);
    b.freq_skip_4 = b.freq_4;
    progress(at(10), "Freq encoder 4");
    apply_shared_encoder_5(model, b.freq_4, b.shared_5, b);
    progress(at(11), "Shared encoder 5");

    apply_shared_decoder_0(model, b.freq_4, b.shared_5);
    progress(at(12), "Shared decoder 0");
    // freq_4 now carries the shared decoder's result, which is why the encoder's own output comes
    // from freq_skip_4. The returned tensor is what the time branch restarts from in the next
    // step.
    Tensor3 const pre = apply_freq_decoder_1(model, b.freq_4, b.freq_3, b.freq_skip_4);
    progress(at(13), "Freq decoder 1");
    apply_time_decoder_0(model, pre, b.time_3);
    progress(at(14), "Time decoder 1");
    // From here each decoder reads one level, writes the level above and takes the skip of the
    // level it reads: decoder 1 goes from freq_2 to freq_1 with freq_skip_2. The last one writes
    // freq_out or time_out.
    apply_common_decoder(model, 0, 0, b.freq_3, b.freq_2, b.freq_skip_3, b.arena);
    progress(at(15), "Freq decoder 2");
    apply_common_decoder(model, 1, 0, b.time_3, b.time_2, b.time_skip_3, b.arena);
    progress(at(16), "Time decoder 2");
    apply_common_decoder(model, 0, 1, b.freq_2, b.freq_1, b.freq_skip_2, b.arena);
    progress(at(17), "Freq decoder 3");
    apply_common_decoder(model, 1, 1, b.time_2, b.time_1, b.time_skip_2, b.arena);
    progress(at(18), "Time decoder 3");
    apply_common_decoder(model, 0, 2, b.freq_1, b.freq_0, b.freq_skip_1, b.arena);
    progress(at(19), "Freq decoder 4");
    apply_common_decoder(model, 1, 2, b.time_1, b.time_0, b.time_skip_1, b.arena);
    progress(at(20), "Time decoder 4");
    apply_common_decoder(model, 0, 3, b.freq_0, b.freq_out, b.freq_skip_0, b.arena);
    progress(at(21), "Freq decoder 5");
    apply_common_decoder(model, 1, 3, b.time_0, b.time_out, b.time_skip_0, b.arena);
    progress(at(22), "Time decoder 5");

    progress(base + span, "Mask + istft");
    // The de-normalisations use the deviations without the 1e-5.
    for (int s = 0; s < 4; ++s) {
        // The loop below does not write every cell, frames 0 and 1 for example, and those have to
        // be zero for each source's inverse transform.
        stft.spectrogram.setZero();
        for (long t = 0; t < frames; ++t)
            for (long f = 0; f < 2048; ++f)
                for (int c = 0; c < 2; ++c)
                    stft.spectrogram(c, f, t + 2) =
                        std::complex<float>(b.freq_out(4 * s + 2 * c, f, t) * std_f + mean_f,
                                            b.freq_out(4 * s + 2 * c + 1, f, t) * std_f + mean_f);
        demucs::istft(stft);
        // Skips the pad_left mirrored columns: output sample 0 is signal column 1536. Source s,
        // channel c is time channel 2 * s + c and the frequency pair from 4 * s + 2 * c, so s = 2,
        // c = 1 reads 5 and 10, 11.
        for (long t = 0; t < s_len; ++t)
            for (int c = 0; c < 2; ++c)
                b.sources_out(s, c, t) = stft.signal(c, t + b.pad_left) + (b.time_out(0, 2 * s + c, t) * std_t + mean_t);
        text << "mix: " << b.mix.rows() << ", " << b.mix.cols();
        report_text(base + span);
    }
}

}  // namespace demucs_v3
