/*
 * Fills the sixteen pad colours of one bank, for Pad Perform from the prebuilt map and the
 * sounding notes, for 16 Levels from the pad index or the slice count. Both go through
 * padlights::fill, which asks a lambda for each pad's colour.
 */
#include "pads/PadModeLights.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace orvl {

void padPerformLights(PPMap const& map, PPType type, std::vector<int> const& sounding, int bank,
                      std::array<PadColor, 16>& out) {
    constexpr PadColor kNearby{0, 85, 34};
    std::array<bool, 128> held{};
    std::array<bool, 12> pitchClass{};
    for (int n : sounding)
        if (n >= 0 && n < 128) {
            held[static_cast<std::size_t>(n)] = true;
            pitchClass[static_cast<std::size_t>(n % 12)] = true;
        }
    bool const byClass = type != PPType::Chords && type != PPType::ChromaticChords && type != PPType::Progressions;
    padlights::fill(out, [&](int i) {
        PPPad const& entry = map[static_cast<std::size_t>(16 * bank + i)];
        if (entry.notes.empty())
            return padlights::kOff;
        for (int n : entry.notes)
            if (n >= 0 && n < 128 && held[static_cast<std::size_t>(n)])
                return padlights::kGreen;
        // Reached when none of the pad's notes sounds, so an exact match wins over the octave
        // match, which looks at the first note alone.
        int const first = entry.notes.front();
        if (byClass && first >= 0 && pitchClass[static_cast<std::size_t>(first % 12)])
            return kNearby;
        std::uint32_t const c = entry.colour;
        return PadColor{static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                        static_cast<std::uint8_t>(c)};
    });
}

void sixteenLevelsLights(int type, unsigned slices, int sliceBank, std::array<PadColor, 16>& out) {
    padlights::fill(out, [&](int i) {
        // Pad 0 would be black at 0 / 16, so it gets 0.02, which leaves 5 of 255; pad 15 gets 239.
        double const f = i == 0 ? 0.02 : i / 16.0;
        auto part = [f](double full) { return static_cast<std::uint8_t>(full * f); };
        switch (type) {
            case 0: return PadColor{part(255), part(255), 0};
            case 1: return PadColor{part(160), 0, part(255)};
            case 2: return PadColor{0, part(255), part(127)};
            default:
                // On bank 2, pad 3 stands for slice 35 and lights from 36 slices up.
                return static_cast<unsigned>(16 * std::clamp(sliceBank, 0, 7) + i) < slices ? padlights::kDimBlue
                                                                                              : padlights::kOff;
        }
    });
}

}  // namespace orvl
