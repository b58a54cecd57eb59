#pragma once
// The state text of a built-in plug-in: the line "ORVL1", then one line per
// parameter with its index, a space and the value the host set.

#include <string>
#include <string_view>
#include <vector>

#include "fx/EffectDef.h"
#include "clap/ClapAbi.h"

namespace orvl::fx {

std::string stateText(EffectDef const& def, std::vector<float> const& values);

// Writes the whole text; false when the stream refuses bytes.
bool saveState(EffectDef const& def, std::vector<float> const& values, clap_ostream_t const* stream);

// Applies a state text to `values`. False, with nothing changed, for a text
// that does not start with "ORVL1". A malformed pair ends the reading early
// and still counts as success; pairs past the parameter count are skipped.
// `changed` is set when a pair was applied.
bool applyStateText(EffectDef const& def, std::vector<float>& values, std::string_view text, bool& changed);

// Reads the stream to its end, then applies the text. False, with nothing
// changed, on a stream error.
bool loadState(EffectDef const& def, std::vector<float>& values, clap_istream_t const* stream, bool& changed);

}  // namespace orvl::fx
