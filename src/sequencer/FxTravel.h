#pragma once
// Knob and automation positions of plug-in parameters. Pure functions of one
// parameter description; safe on any thread, the audio thread included.

#include "plugins/FxPlugin.h"

namespace orvl {

// The value at a travel from 0 (bottom) to 1 (top): geometric between the ends
// for a logarithmic parameter with a positive minimum, else linear; whole
// numbers for a stepped parameter.
double fxFromTravel(FxParam const& param, double travel);

}  // namespace orvl
