#pragma once
// Value texts of parameters, the clamp every outside value passes, and the
// reader that turns a shown text back into a value.

#include <cstdint>
#include <string>
#include <string_view>

#include "fx/EffectDef.h"

namespace orvl::fx {

// The text of one value: the parameter's own format (of the clamped value),
// else the kind's text of the value as given.
std::string text(ParamDef const& p, float value);

// Wherever a value enters from outside: clamped to lo..hi (NaN gives lo),
// rounded for choices and whole numbers.
float clampValue(ParamDef const& p, double value);

// Reads a text as the kind writes it: choice names, pan texts ("L25", "C"),
// numbers with the kind's unit ("1.5 kHz", "1.50 s", "-3.0 dB", "50%",
// "4.0:1"); any other trailing text after a number is ignored. False when no
// value is read. The result is clamped and rounded.
bool parseText(ParamDef const& p, std::string_view text, float& out);

// Choices and whole numbers move in whole steps.
inline bool isStepped(ParamDef const& p) { return p.kind == kChoice || p.kind == kInteger; }

// Whether the wrapper glides the parameter to a new target.
bool glides(ParamDef const& p);

// One encoder step: the parameter's own when above 0, else the kind's
// default; 0 leaves it to the host.
double stepOf(ParamDef const& p);
double defaultStep(std::uint8_t kind);

// Rounds to the nearest whole number, halves away from zero.
double roundHalfAway(double v);

}  // namespace orvl::fx
