#pragma once
// Time stretch and pitch shift of a whole piece of audio in one offline pass
// over the program's own stretcher. Everything lives in the call, so calls
// on several threads do not interfere; never on the audio thread.

#include "model/AudioPool.h"

namespace orvl::proc {

// `src` stretched to llround(ratio x frames) frames (at least 1) and moved by
// `semitones` (fractions allowed, positive is higher), at the input's rate
// and channel count; nothing else of the input is carried over. The first
// result frame lines up with the first input frame. Samples are not limited
// to -1..1. An input without channels or frames gives a copy of itself; a
// ratio that is not a finite number above 0 counts as 1, non-finite
// semitones as 0. The input is never changed.
SampleAudio stretch(SampleAudio const& src, double ratio, double semitones);

}  // namespace orvl::proc
