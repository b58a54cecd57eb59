#pragma once
// One 343,980-sample stereo segment through the v3 network: the spectrogram
// and the waveform of the segment, each normalised, go down both encoder
// branches, merge at encoder 4 and the shared encoder 5, come back up through
// the shared decoder and part again at frequency decoder 1; the frequency
// output becomes a waveform by the inverse transform and is added to the time
// output, source by source. Every step reports progress.

#include <functional>
#include <string>

#include "stems/DemucsStft.h"
#include "stems/DemucsV3Buffers.h"
#include "stems/DemucsV3Model.h"

namespace demucs_v3 {

// Reads buffers.mix (2 x 343980) and fills buffers.sources_out (4, 2,
// 343980); everything else in buffers and stft (built for
// buffers.padded_length) is scratch. progress gets progress_base + progress_span
// k / 22 and the stage's text (33 reports); what it throws leaves at once.
void model_v3_inference(demucs_v3_model const& model, demucs_v3_segment_buffers& buffers,
                        demucs::stft_buffers& stft, std::function<void(float, std::string const&)> progress,
                        float progress_base, float progress_span);

}  // namespace demucs_v3
