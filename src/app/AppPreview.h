#pragma once
// The App's side of the project preview: what the preview screen reads of the
// App, and SAVE PREVIEW's DO IT.

#include <vector>

#include "app/App.h"
#include "ui/Overlay.h"

namespace orvl {

// DO IT of "SAVE PREVIEW": the row "from" picks the sequence ("seq", in project
// order) or the song ("song", over the song indices the overlay offered); a
// song with a HOLD step before its end is refused, else the preview screen
// starts over the screen on top.
void startSavePreview(App& app, OverlayModel const& model, std::vector<int> const& songs);

}  // namespace orvl
