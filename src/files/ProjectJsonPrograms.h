#pragma once
// Programs in the project document: settings, pads, keygroups, pad notes and
// colours, insert effects and the instrument slot.

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/Program.h"

namespace orvl {

class JsonText;

nlohmann::json programToJson(Program const& program);
void writeProgram(JsonText& out, Program const& program);
// A new program from its object. Throws the library's type error on a value of
// the wrong kind.
Program programFromJson(jsonread::Json const& value);

}  // namespace orvl
