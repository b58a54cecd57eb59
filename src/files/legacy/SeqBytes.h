#pragma once
// Little-endian fields of the older machines' sequence files, and the last
// tick a read sequence holds.

#include <cstdint>
#include <vector>

namespace orvl {

inline constexpr std::uint32_t kMaxSeqTick = 2147483647u;

inline std::uint32_t le16(std::uint8_t const* p) { return static_cast<std::uint32_t>(p[0] | p[1] << 8); }
inline std::uint32_t le24(std::uint8_t const* p) { return le16(p) | static_cast<std::uint32_t>(p[2]) << 16; }
inline std::uint32_t le32(std::uint8_t const* p) { return le24(p) | static_cast<std::uint32_t>(p[3]) << 24; }

inline void putLe(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
    putLe(b.data() + at, v, bytes);
}

}  // namespace orvl
