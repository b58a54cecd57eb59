#pragma once
// Little-endian fields of the older machines' sequence files, and the last
// tick a read sequence holds.

#include <cstdint>
#include <vector>

#include "platform/LittleEndian.h"

namespace orvl {

inline constexpr std::uint32_t kMaxSeqTick = 2147483647u;

inline void putLe(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
    putLe(b.data() + at, v, bytes);
}

}  // namespace orvl
