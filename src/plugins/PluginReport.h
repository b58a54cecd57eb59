#pragma once
// What became of every plug-in file in the card's plug-in folders, for a
// computer on the USB link: one line of JSON. Tests, loads and changes nothing.

#include <string>

namespace orvl {

// `cardDataDir` is the program's own folder on the card.
std::string pluginReport(std::string const& cardDataDir);

}  // namespace orvl
