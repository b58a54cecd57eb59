#pragma once
// The pads' pictures of the pad modes, bank by bank (bank 0..7 shows pads
// 16 x bank to 16 x bank + 15).

#include <array>
#include <vector>

#include "pads/PadColor.h"
#include "pads/PadPerformMap.h"

namespace orvl {

// Pad Perform: a pad with a sounding note green; outside the chord layouts,
// one whose first note shares a sounding note's pitch class in another
// octave dim green; the others in the map's colour, dark without notes.
void padPerformLights(PPMap const& map, PPType type, std::vector<int> const& sounding, int bank,
                      std::array<PadColor, 16>& out);

// 16 Levels: types 0 to 2 shade the pads by their step of the value (the
// first barely lit); type 3 lights dim blue the pads that reach one of the
// source's `slices` slices on bank `sliceBank`.
void sixteenLevelsLights(int type, unsigned slices, int sliceBank, std::array<PadColor, 16>& out);

}  // namespace orvl
