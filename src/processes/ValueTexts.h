#pragma once
// Value texts of the built-in processes' parameters, shared with the screens
// that show them. Each takes the value as the wrapper hands it over (already
// clamped to the parameter's range).

#include <string>

#include "fx/EffectDef.h"

namespace orvl::fx {

std::string fadeText(float value);      // "999 ms", "1.0 s"
std::string cutoffText(float value);    // "999 Hz" (truncated), "12.5 kHz"
std::string fractionPct(float value);   // 0.25: "25%"
std::string dbSigned(float value);      // "+0 dB", "-6 dB"
std::string dbInt(float value);         // "-50 dB"
std::string signedOrZero(float value);  // "0", "+12", "-5"
std::string pctText(float value);       // "100%"

// A tempo parameter: 20 to 999 BPM, default 120, in steps of 0.5, shown as
// "120.0 BPM".
ParamDef bpmParam(std::string name);

}  // namespace orvl::fx
