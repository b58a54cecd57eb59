#pragma once
// The host's operations on effect slots that need the catalogue.

#include <string>

#include "model/FxSlot.h"

namespace orvl::fxp {

// A new slot for the plug-in: its id, its name and every parameter at its
// default; with mixFull, a "Mix" or "Dry/Wet" parameter starts at its maximum.
// A plug-in that is not listed keeps its id, which also serves as its name.
FxSlot make(std::string const& id, bool mixFull);

}  // namespace orvl::fxp
