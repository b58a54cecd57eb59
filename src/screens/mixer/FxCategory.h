#pragma once
// The category folder a listed plug-in falls into in the effect and
// instrument browsers: the maker's stock effects by their stock names,
// everything else by its category word.

#include <string>

namespace orvl {

std::string fxCategoryOf(std::string const& id, std::string const& word, bool instrument);

}  // namespace orvl
