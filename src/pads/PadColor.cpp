/*
 * Scales a pad's colour by one brightness factor taken from the hit mode, the sound level and
 * whether the pad has audio; mode 1 ignores the colour.
 */
#include "pads/PadColor.h"

#include <algorithm>
#include <cmath>

namespace orvl {

PadColor padShade(std::uint32_t colour, int hit, int unused, double level, bool used) {
    bool const sounding = level > 0;
    double const u = unused == 1 ? 0.05 : unused == 2 ? 1.0 : 0.0;
    double b = 0;
    switch (std::min(hit, 5)) {
        case 0: return {};
        case 1:
            if (!sounding)
                return {};
            // Green falls as the level rises: 0.2 gives 204, close to yellow, and 1.0 gives 0,
            // pure red.
            return {255, static_cast<std::uint8_t>(std::lround((1.0 - level) * 255.0)), 0};
        case 2: b = used || sounding ? 1.0 : u; break;
        case 3: b = used || sounding ? level : level * u; break;
        case 4: b = (0.2 + 0.8 * level) * (used || sounding ? 1.0 : u); break;
        default: b = (0.5 + 0.5 * level) * (used || sounding ? 1.0 : u); break;
    }
    auto part = [b](std::uint32_t v) { return static_cast<std::uint8_t>(std::lround(static_cast<double>(v & 255u) * b)); };
    return {part(colour >> 16), part(colour >> 8), part(colour)};
}

}  // namespace orvl
