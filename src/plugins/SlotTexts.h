#pragma once
// The texts a slot shows, and loading a plug-in's own preset into a slot.

#include <string>

#include "model/FxSlot.h"
#include "plugins/FxPlugin.h"

namespace orvl {

namespace fxp {

// The slot's name line: the listed name, else the stored one.
std::string slotName(FxSlot const& slot);
// The line under the name: bypass, "stock", the plug-in's summary or "Not installed".
std::string slotDetail(FxSlot const& slot);

}  // namespace fxp

// Loads the preset into the catalogue instance and reads the values (and a
// card plug-in's state) back into the slot; false leaves the slot as it was.
bool loadPluginPreset(FxPlugin const& plugin, FxPlugin::OwnPreset const& preset, FxSlot& slot);

}  // namespace orvl
