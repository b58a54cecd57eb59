#pragma once
// Whether the file already at a sample's place in the data folder is the very
// file its audio came from, unchanged and with the sample's slices, so a save
// can leave it alone; and .SND files turned into WAV without decoding.

#include <string>
#include <utility>
#include <vector>

#include "model/AudioPool.h"
#include "model/Sample.h"

namespace orvl {

namespace detail {
// (start, end) frames of each of the sample's slices for `frames` frames.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ownSlices(Sample const& sample, std::uint64_t frames);
// True when the slices the file carries are the sample's own.
bool fileSlicesKept(Sample const& sample, SampleAudio const& audio,
                    std::vector<std::pair<std::uint64_t, std::uint64_t>> const& own);
}  // namespace detail

// The audio's source file is still there and still holds the audio.
bool sourceStillThere(SampleAudio const& audio);

// The target is the audio's unchanged source, slices included.
bool sampleWavInPlace(Sample const& sample, SampleAudio const& audio, std::string const& target);

// A 16-bit WAV of a .SND file, written through a temporary name.
bool sndToWav(std::string const& source, std::string const& destination);

}  // namespace orvl
