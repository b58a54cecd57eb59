#pragma once
// A program's pad colours in the maker's form: one object whose settings are
// wrapped as {"value0": v}. Maker projects carry it as "programPads", .xpm
// programs as the JSON text of their "ProgramPads-v2.10" element.

#include <nlohmann/json.hpp>

#include "model/Program.h"

namespace orvl {

// Reads the settings when the object holds "universalPad" (and marks the
// program's colours as set); otherwise leaves the program as it is. A
// setting counts only as object[name]["value0"], else its default applies.
void padColorsFromStock(nlohmann::json const& value, Program& program);
// Makes `value` an object when it is not one and sets every setting,
// "pads" with all 128 members.
void padColorsToStock(Program const& program, nlohmann::json& value);

}  // namespace orvl
