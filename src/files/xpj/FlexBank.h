#pragma once
// The 16 Flex Beat presets, read from the maker's "Flex Beat Player" state
// that the stock skeleton project carries.

#include <array>
#include <string>

#include <nlohmann/json.hpp>

#include "model/FlexPreset.h"

namespace orvl {

using FlexBank = std::array<flex::Preset, flex::kFlexPatterns>;

// True when the file held a complete bank; a partly filled bank is the
// caller's to throw away.
bool loadFlexBank(std::string const& path, FlexBank& bank);

namespace flex {

// True when exactly 16 slots were read.
bool parseBank(std::string const& text, FlexBank& bank);
// Depth first, members in key order: the first "Flex Beat Player" state.
bool findPlayerState(nlohmann::json const& value, std::string& state);

}  // namespace flex

}  // namespace orvl
