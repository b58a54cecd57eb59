#pragma once
// The pad-perform map: what each pad of each of the 8 banks plays, 128
// entries (entry k: bank k / 16, front-panel pad k % 16, pad 0 bottom left),
// built whole from the settings and the chord progressions. Pure.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pads/PadPerformSettings.h"
#include "pads/Progression.h"

namespace orvl {

inline constexpr std::uint32_t kPPRed = 0xFF0000;     // a root
inline constexpr std::uint32_t kPPYellow = 0xFFFF00;  // another scale note, a Normal chord
inline constexpr std::uint32_t kPPOrange = 0xFF7700;  // a chord of another role

struct PPPad {
    std::vector<int> notes;   // 0 to 127, in the order "As played" plays them; empty: nothing
    std::uint32_t colour = 0; // RGB, 0 none
    std::string name;         // first label line
    std::string quality;      // second label line (chords)

    bool operator==(PPPad const&) const = default;
};

using PPMap = std::array<PPPad, 128>;

PPMap ppBuild(PadPerformSettings const& settings, std::vector<PPProgression> const& progressions);

// The label of a single note: sharp name and octave, C3 for 60, C-2 for 0.
std::string ppNoteLabel(int note);

// The progression a name picks: the last one of that name, else the first; -1 for an empty list.
int ppProgressionIndex(std::vector<PPProgression> const& progressions, std::string const& name);

}  // namespace orvl
