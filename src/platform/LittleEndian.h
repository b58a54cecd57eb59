#pragma once
// Little-endian integers written into byte buffers, whatever the machine's
// own order: the order of WAV, .SND, .PGM and the effects' state blobs.

#include <cstdint>

namespace orvl {

inline void putLe16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putLe32(unsigned char* p, std::uint32_t v) {
    putLe16(p, v);
    putLe16(p + 2, v >> 16);
}

}  // namespace orvl
