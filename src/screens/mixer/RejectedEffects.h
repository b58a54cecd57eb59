#pragma once
// The message after start-up that names the plug-ins the host left out.

#include <vector>

#include "plugins/FxCatalog.h"
#include "ui/Overlay.h"

namespace orvl {

// "PLUGINS NOT LOADED": the first three left-out plug-ins or files, a count
// of the rest pointing to the log, and OK. The list must not be empty.
OverlayModel rejectedEffectsMessage(std::vector<FxCatalog::ScanResult> const& refused);

}  // namespace orvl
