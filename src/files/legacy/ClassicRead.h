#pragma once
// Reading classic .PGM programs (MPC2000, MPC2000XL, MPC3000, MPC1000/2500)
// into a scratch project holding one drum program and the samples it names,
// found beside the program. Runs on a loader thread; touches nothing shared
// but the progress value.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "files/legacy/ClassicFormat.h"
#include "files/legacy/ProgramFile.h"

namespace orvl {

// Level of the programs of the machines that mixed them 12 dB down (MPC3000, MPC1000).
inline constexpr float kClassicQuietLevel = 0.25118864f;

// The program in the bytes; samples are looked for in `folder`. `name`
// names the scratch project and the MPC1000 program (the older layouts
// store a name of their own). `progress` (may be null) moves from 0 to 1.
ProgramFile readClassicPgmBytes(std::vector<std::uint8_t> const& bytes, std::string const& folder,
                                std::string const& name, std::atomic<float>* progress);

// Adds the drum program of an MPC2000, MPC2000XL or MPC3000 layout to the
// file's project, loading every sample it names. The MPC3000 reads with
// envelope curve 0 and filter type 29, the MPC2000(XL) with curve 1 and type 2.
void buildClassicProgram(ClassicProgram const& pgm, ProgramFile& file, int curve, int filterType,
                         std::string const& folder, std::atomic<float>* progress);

}  // namespace orvl
