#pragma once
// The main bus compressor of a maker project: the "Color Compressor" entry on
// the first output, whose state is an XML text or an "ACVS" block.

#include <nlohmann/json.hpp>

#include "model/Mixer.h"

namespace orvl {

// From the first output's "mixable"; values the state lacks stay as they were.
void mainCompFromStock(nlohmann::json const& strip, MainComp& comp);
// Into the project object's first output; throws on a mistyped description.
void mainCompToStock(nlohmann::json& projectObject, MainComp const& comp);

}  // namespace orvl
