#pragma once
// A pad LED's colour, the pads' common colours and blink, and how a pad's
// colour shows for its sound: the brightness a hit mode gives a pad that is
// used, sounding or neither.

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvl {

struct PadColor {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(PadColor const&) const = default;
};

namespace padlights {

constexpr PadColor kBlue{0, 90, 255};
constexpr PadColor kDimBlue{0, 36, 102};
constexpr PadColor kGreen{0, 255, 0};
constexpr PadColor kOrange{255, 119, 0};
constexpr PadColor kRed{255, 0, 0};
constexpr PadColor kYellow{255, 255, 0};
constexpr PadColor kWhite{255, 255, 255};
constexpr PadColor kOff{0, 0, 0};

// Blinking pads switch every 250 ms; ms: a millisecond counter.
constexpr bool blinkOn(std::uint32_t ms) { return (ms / 250u) % 2u == 0; }

// Every pad from its colour; true, for the callers' answer.
template <class ColourOf>
bool fill(std::array<PadColor, 16>& out, ColourOf colourOf) {
    for (int i = 0; i < 16; ++i)
        out[static_cast<std::size_t>(i)] = colourOf(i);
    return true;
}

}  // namespace padlights

// colour 0xRRGGBB; hit 0 Off, 1 Red > Yellow (by velocity, dark at rest),
// 2 Bright, 3 Velocity, 4 Dim > Velocity, 5 and above Bright > Velocity;
// unused 0 Off, 1 Dim, 2 Normal (pads with no audio); level 0..1, how
// strongly the pad sounds; used: the pad has audio.
PadColor padShade(std::uint32_t colour, int hit, int unused, double level, bool used);

}  // namespace orvl
