#pragma once
// The 44 bytes a plain PCM WAV file starts with: "RIFF" and its size,
// "WAVE", the format chunk (bytes 0 to 35) and the data chunk's header
// (bytes 36 to 43). Every writer of PCM WAV files builds its header here.

#include <cstdint>
#include <cstring>

#include "platform/LittleEndian.h"

namespace orvl {

inline constexpr std::size_t kWavHeaderBytes = 44;
// Where the data chunk's header starts; a writer that puts chunks of its
// own before the audio writes them between the two parts.
inline constexpr std::size_t kWavDataHeaderAt = 36;

struct WavPcmFormat {
    std::uint16_t channels = 2;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 16;
};

// `dataBytes` is the audio's size (a pad byte follows an odd one),
// `between` the bytes of the chunks written between the two parts. The
// caller keeps the RIFF size within 32 bits.
inline void putWavHeader(unsigned char (&h)[kWavHeaderBytes], WavPcmFormat format, std::uint32_t dataBytes,
                         std::uint32_t between = 0) {
    std::uint32_t const frameBytes = format.channels * ((format.bits + 7u) / 8u);
    std::memcpy(h, "RIFF", 4);
    putLe32(h + 4, 36 + between + dataBytes + (dataBytes & 1u));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    putLe32(h + 16, 16);
    putLe16(h + 20, 1);  // integer PCM
    putLe16(h + 22, format.channels);
    putLe32(h + 24, format.rate);
    putLe32(h + 28, format.rate * frameBytes);
    putLe16(h + 32, frameBytes);
    putLe16(h + 34, format.bits);
    std::memcpy(h + 36, "data", 4);
    putLe32(h + 40, dataBytes);
}

}  // namespace orvl
