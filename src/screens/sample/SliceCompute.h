#pragma once
// A sample's slice table from its audio and chop settings, and the moving of
// a sample's trim, loop and slice points after its audio was edited. UI thread.

#include <cstdint>

#include "model/AudioPool.h"
#include "model/Sample.h"

namespace orvl {

inline constexpr std::size_t kMaxSlices = 128;
inline constexpr std::uint64_t kEnvelopeBlock = 256;  // frames per level of the transient search

// Recomputes `slices` by the chop type (the tempo serves beats when the
// sample has none), clears or trims the per-slice lists and sets `chopEnd`.
void computeSlices(Sample& sample, SampleAudio const& audio, double tempo);

// Moves the points through an edit of the audio from `oldFrames` to `newFrames` frames.
void mapSamplePoints(Sample& sample, PointMap const& map, std::uint64_t oldFrames, std::uint64_t newFrames);

}  // namespace orvl
