#pragma once
// Pad-perform settings as a JSON object, the form shared by the program's
// project document ("padPerform") and the maker's projects
// ("padPerformSettings"). Enumerations are stored by name.

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "pads/PadPerformSettings.h"

namespace orvl {

// Sets the settings' keys in `into` (an object; anything else starts as an
// empty one) and returns it; keys of other owners stay.
nlohmann::json ppToJson(PadPerformSettings const& settings, nlohmann::json into);

// Reads the settings from an object; a value that is not an object gives the
// defaults. A key of the wrong kind throws the library's type error.
PadPerformSettings ppFromJson(jsonread::Json const& value);

// A pitch class from a note value: an integer n in the maker's numbering
// (3 is C) gives (n - 3) mod 12; a sharp or flat name gives its class; anything
// else gives 0.
int ppParseNote(jsonread::Json const& value);

}  // namespace orvl
