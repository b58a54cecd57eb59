#pragma once
// .SND, the sample file of the maker's older machines: a short header (name,
// level, tune, start and end, and in the newest form loop, beats and rate)
// followed by planar 16-bit or packed 12-bit data.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "model/AudioPool.h"

namespace orvl::snd {

struct Layout {
    std::int64_t dataOffset = 0;  // the header length: 39, 38 or 42
    bool packed = false;          // 12-bit packed data
    std::uint32_t frames = 0;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
};

struct Info {
    int form = 4;  // 1, 2 or 4 as read (130 reads as 2); writing: 2 the short form, else form 4
    std::string name;
    int level = 100;  // percent
    int tune = 0;     // tenths of a semitone
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // 0 = up to the last frame
    std::uint32_t loopLength = 0;
    std::uint8_t loopMode = 0;
    int beats = 4;
};

// The name of the 17-byte field at `field`: up to the first zero byte,
// trailing spaces dropped.
std::string nameField(unsigned char const* field);

// True when `file` is a .SND file whose data is all there.
bool layoutOf(std::FILE* file, Layout& layout);

// Reads the planar data at `offset` into `out` (channels * frames floats,
// already sized) as interleaved frames.
bool readStream(std::FILE* file, std::int64_t offset, bool packed, std::uint32_t frames, std::uint16_t channels,
                std::vector<float>& out);

// A whole file. On false `audio` is as it was; on true only its rate,
// channels and data are replaced.
bool read(std::string const& path, SampleAudio& audio, Info* info = nullptr);

// Writes a 16-bit file of form 2 or 4 through a temporary name; an existing
// file at `path` is untouched on failure.
bool write(std::string const& path, SampleAudio const& audio, Info const& info);

}  // namespace orvl::snd
