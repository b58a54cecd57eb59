#pragma once
// Pieces the two built-in wrappers (effects and processes) share.

#include <cstdint>
#include <string>
#include <vector>

#include "fx/EffectDef.h"
#include "plugins/clap/ClapAbi.h"

namespace orvl::fx::clapx {

// Copies text zero-terminated into out, cut to the capacity; false for no room.
bool copyText(std::string const& text, char* out, std::uint32_t capacity);

// A cleared parameter record for the parameter at `index`.
void fillParamInfo(ParamDef const& p, std::uint32_t index, std::uint32_t flags, clap_param_info_t* info);

// Every parameter's default, then each id-value pair whose id is a parameter
// index, clamped and rounded.
std::vector<float> valueList(std::vector<ParamDef> const& params, clap_id const* ids, double const* values,
                             std::uint32_t count);

// A parameter value event from the host, or null when the event is anything
// else (or too short to be one).
clap_event_param_value_t const* paramEvent(clap_event_header_t const* h);

// A load key: a decimal number below `count`.
bool readLoadKey(char const* key, std::size_t count, std::size_t& out);

}  // namespace orvl::fx::clapx
