#pragma once
// Pads, keygroups and their sample layers in the project document, with the
// ten-number envelope arrays and the loop keys shared with samples. The
// reader also takes the older form in which a pad's envelope, filter and
// first send sat on its first layer.

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/Program.h"

namespace orvl {

class JsonText;

// The pad's object with "i" = index (the pad number, or a keygroup's position).
nlohmann::json padToJson(Pad const& pad, int index);
// The same printed; a keygroup's note range comes with `range`.
void writePad(JsonText& out, Pad const& pad, int index, Keygroup const* range);
// Reads the object over the pad: layers are appended (at most 8 in all), keys
// that are missing take their defaults or leave the pad's value as the
// document's tables say. Throws the library's type error on a value of the
// wrong kind.
void padFromJson(jsonread::Json const& value, Pad& pad);

nlohmann::json envelopeToJson(Envelope const& envelope);
void writeEnvelope(JsonText& out, Envelope const& envelope);
// The stored values laid over `current`; anything but an array of at least
// five numbers leaves it as it is.
Envelope envelopeFromJson(jsonread::Json const& value, Envelope current);

// Adds "xf", "xft", "tl" and "ts" where they differ from their defaults.
void writeLoopTail(JsonText& out, LoopShape const& shape);
void loopTailToJson(nlohmann::json& object, LoopShape const& shape);
LoopShape loopTailFromJson(jsonread::Json const& object);

}  // namespace orvl
