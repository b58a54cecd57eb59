/*
 * Enters the effect browsers, presets, effect window and mixer in one registry, with a factory
 * that builds a new mixer screen on each call.
 */
#include "screens/mixer/Install.h"

#include <memory>

#include "screens/ScreenHost.h"
#include "screens/ScreenRegistry.h"

#include "screens/mixer/FxBrowse.h"
#include "screens/mixer/FxPresets.h"
#include "screens/mixer/FxSlotScreen.h"
#include "screens/mixer/MixerScreen.h"

namespace orvl {

void installMixerScreens(ScreenRegistry& registry) {
    addFxPickers(registry);
    addFxPresets(registry);
    addFxSlotScreen(registry);
    addMixerScreen(registry);
    registry.setBase(ScreenId::mixer, [](ScreenHost& host) { return std::make_unique<MixerScreenA>(host); },
                     {.undoName = "Edit Effects"});
    // These windows share the mixer's undo name, so their edits go under the same label.
    registry.setUndoName(ScreenId::fxSlot, "Edit Effects");
    registry.setUndoName(ScreenId::compressor, "Edit Effects");
}

}  // namespace orvl
