#pragma once
// Sample-rate conversion of whole samples with a Blackman-windowed sinc whose
// cut-off follows the lower of the two rates. A plain function: no state,
// safe on any thread; the work runs offline (process worker, stem separation,
// disk jobs), never on the audio thread.

#include "model/AudioPool.h"

namespace orvl::proc {

// `src` at `rate` Hz: llround(rate / src.rate x frames) frames (at least 1)
// with the source's channel count and nothing else of the source carried
// over. Channels from the ninth on come out silent. A rate of 0 or the
// source's own, a source rate of 0, no channels or less than one frame give
// a copy of the whole value. The input is never changed.
SampleAudio resample(SampleAudio const& src, unsigned rate);

}  // namespace orvl::proc
