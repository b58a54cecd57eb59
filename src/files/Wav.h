#pragma once
// WAV samples: the one decoder every loader uses, the writer of 16- and 24-bit
// files with the program's "slic" chunk of slice points, and the copy that
// keeps a source file's own chunks when its audio is unchanged.
//
// None of these run on the audio thread; they are called from loaders, disk
// jobs and export threads and share nothing.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "model/AudioPool.h"
#include "model/Sample.h"

namespace orvl {

// Decodes a RIFF/WAVE file (PCM 8/16/24/32-bit or 32-bit float, also in the
// extensible form) into `audio`, which should be freshly constructed. Also
// takes the first "smpl" loop, the maker's sampler slice data, the "slic"
// chunk, the source path, a content hash and the file's size and time.
// True when at least one whole frame was decoded and nothing fatal followed;
// on false the record holds partial results to be discarded. A data chunk that
// holds less than its header declares is decoded as far as it goes; on true
// *cutShort (when given) tells whether it did.
bool readWav(std::string const& path, SampleAudio& audio, bool* cutShort = nullptr);

// Replaces the sample's slice tables by the slices found in the file; does
// nothing when the file had none.
void takeWavSlices(Sample& sample, SampleAudio const& audio);

// True when the file decodes to exactly these samples with this channel count.
bool wavHoldsAudio(std::string const& path, std::vector<float> const& samples, std::uint16_t channels);

namespace mem {
// Estimated bytes of decoded audio for a file, before loading it; 0 when the
// file's size cannot be read.
std::uint64_t fileAudioBytes(std::string const& path);
}  // namespace mem

using SlicePair = std::pair<std::uint64_t, std::uint64_t>;  // start, end frame

// The body of a "slic" chunk: version 1, the count and one 14-byte record per
// slice (ends capped at frames - 1 when frames is not 0).
std::vector<std::uint8_t> makeSlicChunk(std::vector<SlicePair> const& slices, std::uint64_t frames);

// Encode frames x channels interleaved floats as 16- or 24-bit PCM, with a
// "slic" chunk when `slic` is non-empty, through a temporary file renamed
// over the target.
bool writeWav16(std::string const& path, float const* samples, std::uint64_t frames, std::uint16_t channels,
                std::uint32_t rate, std::vector<std::uint8_t> const* slic = nullptr);
bool writeWav24(std::string const& path, float const* samples, std::uint64_t frames, std::uint16_t channels,
                std::uint32_t rate, std::vector<std::uint8_t> const* slic = nullptr);

// Writes a sample as a WAV file. When its source file (`source`, else the
// audio's own source path) still holds exactly this audio the file is copied
// chunk by chunk, with the "slic" chunk replaced only when the slices changed,
// and nothing is written at all when the source is the target and the slices
// are unchanged. Otherwise the audio is encoded at 16 bits (`sixteenBit`) or 24.
bool writeSampleWav(Sample const& sample, SampleAudio const& audio, std::string const& path, bool sixteenBit,
                    std::string const* source = nullptr);

}  // namespace orvl
