#pragma once
// The 80 Q-Link assignments as JSON: the "qlinks" array of the project
// document and the user's Q-Link default file.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "files/JsonTree.h"

#include "model/QLink.h"

namespace orvl {

class JsonText;

nlohmann::json qlinksToJson(QLinkSlots const& slots);
void writeQLinks(JsonText& out, QLinkSlots const& slots);
// Reads an array over the slots; also takes the older one-bank forms of 8 and
// 26 elements. Throws the library's type error on a key of the wrong kind.
void qlinksFromJson(jsonread::Json const& array, QLinkSlots& slots);

std::string qlinksToJsonText(QLinkSlots const& slots);
// False, with the slots untouched, when the text is no array or does not read.
bool qlinksFromJsonText(std::string const& text, QLinkSlots& slots);

// The default file: the bank mask and the slots.
std::string qlinkDefaultToJsonText(QLinkSlots const& slots, std::uint16_t banksOn);
// False, with slots and mask untouched, when the text does not read.
bool qlinkDefaultFromJsonText(std::string const& text, QLinkSlots& slots, std::uint16_t& banksOn);

// Bit b set when bank b holds anything other than a new project's
// assignments; bit 0 always set.
std::uint16_t qlinkBanksInUse(QLinkSlots const& slots);

}  // namespace orvl
