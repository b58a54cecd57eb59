/*
 * Registers the pad-perform screens, first the opened ones through addPerformScreens(), then the
 * base screen.
 */
#include "screens/perform/Install.h"

#include <memory>

#include "screens/ScreenRegistry.h"
#include "screens/perform/PadPerformScreen.h"

#include "screens/perform/PerformScreens.h"

namespace orvl {

void installPerformScreens(ScreenRegistry& registry, PerformHost& perform) {
    // The registered functions keep a reference to the host, so it must outlive them.
    addPerformScreens(registry, perform);
    // Pad Perform (the double 16 LEVELS press), a base screen.
    registry.setBase(ScreenId::padPerform,
                     [&perform](ScreenHost& host) { return std::make_unique<PadPerformScreenA>(host, perform); },
                     {.undoName = "Pad Perform"});
    // Gives the pick the same undo name as the base screen.
    registry.setUndoName(ScreenId::progressionPick, "Pad Perform");
}

}  // namespace orvl
