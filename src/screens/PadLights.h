#pragma once
// A program pad's light as the Main screen and the program screens show it.

#include "pads/PadColor.h"

namespace orvl {

class ScreenHost;
struct Program;

// A program pad's colour and brightness (dark without a program): the block
// of the pad-colour settings' source, or with ownBlock the program's own
// block whenever it is on (the COLORS tab previews it); lit: fully sounding,
// else as loud as the engine's loudest velocity for it while its program is
// the armed one. Main thread, under the UI lock.
PadColor programPadLight(ScreenHost& host, Program const* program, int pad, bool lit, bool ownBlock = false);

}  // namespace orvl
