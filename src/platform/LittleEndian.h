#pragma once
// Little-endian integers read from and written into byte buffers, whatever
// the machine's own order: the order of WAV, .SND, .PGM, the older machines'
// sequence files and the effects' state blobs.

#include <cstdint>

namespace orvl {

inline std::uint16_t le16(unsigned char const* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t le24(unsigned char const* p) { return le16(p) | static_cast<std::uint32_t>(p[2]) << 16; }
inline std::uint32_t le32(unsigned char const* p) { return le24(p) | static_cast<std::uint32_t>(p[3]) << 24; }
inline std::uint64_t le64(unsigned char const* p) { return le32(p) | std::uint64_t{le32(p + 4)} << 32; }

inline void putLe16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void putLe32(unsigned char* p, std::uint32_t v) {
    putLe16(p, v);
    putLe16(p + 2, v >> 16);
}

}  // namespace orvl
