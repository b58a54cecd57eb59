#pragma once
// The parameters the plug-in catalogue lists for a slot's effect, found by
// its id on every call: for the UI thread and offline work. The audio thread
// reads a table made at publish time instead (sequencer/FxSlotTargets.h).

#include "model/FxTargets.h"

namespace orvl {

// The one instance, over FxCatalog::get().
FxTargets const& catalogueTargets();

}  // namespace orvl
