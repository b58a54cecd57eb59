#pragma once
// Cutting and joining audio for the sample processes: plain functions over
// SampleAudio values that never change their input (convertToMono works in
// place on the value it is given). Offline work, never on the audio thread.

#include <algorithm>
#include <cstddef>

#include "model/AudioPool.h"

namespace orvl::edit {

enum class MonoMode : int { Left = 0, Right = 1, Mix = 2 };

// A fresh audio with the source's rate and channel count holding frames
// start to end (end exclusive and limited to the sample); none when start is
// at or past that end or the source has no channels.
SampleAudio extract(SampleAudio const& src, std::size_t start, std::size_t end);

// One channel from several: channel 0, channel 1, or the average of all.
// Fewer than two channels are left as they are.
void convertToMono(SampleAudio& audio, MonoMode mode);

}  // namespace orvl::edit

namespace orvl::proc {

// The source's frames before start, every frame of `insert`, then the
// source's frames from end on, joined without a crossfade. Inserted channel c
// is the insert's channel c, or its channel 0 where it has fewer; channels
// beyond the source's are dropped. The caller keeps start <= end <= frames.
SampleAudio splice(SampleAudio const& src, std::size_t start, std::size_t end, SampleAudio const& insert);

namespace detail {
// A copy of src whose frames from start on are overwritten by `part`
// (channel c from the part's c, or its channel 0), never past src's end.
SampleAudio writeBack(SampleAudio const& src, std::size_t start, SampleAudio const& part);
}  // namespace detail

// The in-place processes' range: fn changes the extracted frames start to end
// in place (keeping their frame and channel counts) and the result is a copy
// of src with them written back; an empty range gives an unchanged copy.
template <class F>
SampleAudio onRange(SampleAudio const& src, std::size_t start, std::size_t end, F fn) {
    SampleAudio part = edit::extract(src, start, end);
    if (part.data.empty())
        return src;
    fn(part);
    return detail::writeBack(src, start, part);
}

}  // namespace orvl::proc
