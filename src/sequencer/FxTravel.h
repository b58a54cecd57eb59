#pragma once
// Knob and automation positions of plug-in parameters, and encoder steps.
// Pure functions of one parameter description; safe on any thread, the audio
// thread included.

#include "model/FxParam.h"

namespace orvl {

// The value at a travel from 0 (bottom) to 1 (top): geometric between the ends
// for a logarithmic parameter with a positive minimum, else linear; whole
// numbers for a stepped parameter.
double fxFromTravel(FxParam const& param, double travel);

// The travel of a value (clamped into the range first), the inverse of
// fxFromTravel but for the rounding of stepped parameters.
double fxToTravel(FxParam const& param, double value);

namespace fxk {

// The value after turning the encoder by `detents` (negative turns down): a
// stepped parameter moves by whole numbers, one with a step of its own onto
// whole multiples of that step, any other by 1/200 of its travel a detent.
double stepped(FxParam const& param, double value, int detents);

}  // namespace fxk

}  // namespace orvl
