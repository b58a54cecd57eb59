#pragma once
// Little-endian fields of the older machines' sequence files, their ticks,
// and the last tick a read sequence holds.

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/Sequence.h"
#include "platform/LittleEndian.h"

namespace orvl {

inline constexpr std::uint32_t kMaxSeqTick = 2147483647u;

// The older machines count 96 ticks to a quarter note: each is ten of ours.
inline constexpr std::uint32_t kLegacyTicksPerQuarter = 96;
inline constexpr std::uint32_t kTicksPerLegacyTick = kTicksPerQuarter / kLegacyTicksPerQuarter;
// A whole note (four quarters) in their ticks.
inline constexpr std::uint32_t kLegacyTicksPerBar4 = kTicksPerBar4 / kTicksPerLegacyTick;

// Our ticks for a count of theirs, held at the last tick a read sequence holds.
constexpr std::uint32_t ticksOfLegacy(std::uint64_t legacy) {
    std::uint64_t const t = legacy * kTicksPerLegacyTick;
    return t < kMaxSeqTick ? static_cast<std::uint32_t>(t) : kMaxSeqTick;
}
// Their ticks for ours, the part of a tick dropped.
constexpr std::uint64_t legacyTicksOf(std::uint64_t ticks) { return ticks / kTicksPerLegacyTick; }
// Their ticks for ours, to the nearest.
inline long legacyTicksNearest(double ticks) { return std::lround(ticks / kTicksPerLegacyTick); }

inline void putLe(std::uint8_t* p, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint64_t v, int bytes) {
    putLe(b.data() + at, v, bytes);
}

}  // namespace orvl
