#pragma once
// Samples in the project document: identity, file, format figures, trim and
// loop points, chop settings and slice tables (the audio lives in the pool).

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/Sample.h"

namespace orvl {

class JsonText;

nlohmann::json sampleToJson(Sample const& sample);
void writeSample(JsonText& out, Sample const& sample);
// A new sample from its object, with its slice tables made consistent.
// Throws the library's type error on a value of the wrong kind.
Sample sampleFromJson(jsonread::Json const& value);

}  // namespace orvl
