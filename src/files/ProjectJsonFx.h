#pragma once
// Effect slots in the project document: an object for a slot that holds an
// effect, null for an empty one; chains are arrays of such entries. The
// reader also takes the older array form [effect number, bypass, [values], name].

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/FxSlot.h"

namespace orvl {

class JsonText;

nlohmann::json fxSlotToJson(FxSlot const& slot);
// An object is a slot, an array the older form, anything else an empty slot.
// Throws the library's type error on a key of the wrong kind in the object form.
FxSlot fxSlotFromJson(jsonread::Json const& value);

nlohmann::json fxChainToJson(std::array<FxSlot, 4> const& slots);
void writeFxSlot(JsonText& out, FxSlot const& slot);
// Whether any of the slots holds an effect (a chain is written only then).
bool anyEffect(std::array<FxSlot, 4> const& slots);
void writeFxChain(JsonText& out, std::array<FxSlot, 4> const& slots);
// The first elements of an array replace the slots at their positions; slots
// past the array's end keep what they hold. A value that is not an array
// changes nothing.
void fxChainFromJson(jsonread::Json const& array, std::array<FxSlot, 4>& slots);
void fxPairFromJson(jsonread::Json const& array, std::array<FxSlot, 2>& slots);

// Base64 (RFC 4648, padded) of a slot's saved state; the decoder skips every
// character outside the alphabet.
std::string base64Encode(std::string const& bytes);
std::string base64Decode(std::string const& text);

namespace fxid {
// The plug-in id of an effect number of older documents; empty for 0 and for
// numbers it does not know.
std::string fromLegacy(int number);
}  // namespace fxid

}  // namespace orvl
